#include "shapes/tooling_options.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/tooling_index.h"
#include "drawing/entity.h"
#include "fixtures/damaged_file.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forked_child.h"
#include "platform/atomic_file.h"
#include "fixtures/status_check.h"
#include "platform/files.h"
#include "shape_tree.h"
#include "shapes/shape_start.h"
#include "shapes/shape_store.h"
#include "fixtures/scripted_ui.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;

// PUNCH1 (punch only) is current; its round shape of size 10, cut outside, has a drawing and a
// picture, and each test gives it the tool-library folders it needs.
class ToolingOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        shapes.Start(suite);
        Put("0.drw", "shape drawing");
        Put("0.bmp", "shape picture");
    }
    std::string Shape() const { return shapes.Shapes("PUNCH1") + "Circle/Outside/10/"; }
    // A drawing is written as a whole one holding the text given, and read back as that text.
    void Put(const std::string& relative, const std::string& bytes) const {
        ASSERT_TRUE(MakeDirectories(ParentPath(Shape() + relative)));
        ASSERT_TRUE(Succeeded(ReplaceFile(Shape() + relative, IsDrawing(relative) ? test::DrawingBytes(bytes) : bytes)));
    }
    static bool IsDrawing(const std::string& relative) {
        return relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".drw") == 0;
    }
    void Index(const std::string& folder, const Lines& lines) const { Put(folder + "/Tooling.lkp", JoinTextLines(lines)); }
    std::string Read(const std::string& relative) const {
        const std::string bytes = shapes.Read(Shape() + relative);
        return IsDrawing(relative) ? test::DrawingMarker(bytes) : bytes;
    }
    Lines IndexLines(const std::string& folder) const { return SplitTextLines(Read(folder + "/Tooling.lkp")); }
    // The names in a folder below the shape, in listing order.
    Lines Files(const std::string& folder) const {
        Lines names;
        for (const DirEntry& e : ListDirectory(Shape() + folder)) names.push_back(e.name);
        return names;
    }
    Result<std::vector<ToolingRow>> Fill(const std::string& material) const {
        return FillToolingList(suite, ui, "PUNCH1", "Circle", "Outside", "10", material);
    }
    // The option of that number as a list read now shows it: the name of its last index line
    // ("" where the folder lists none).
    ToolingRow Listed(const std::string& material, std::int16_t number) const {
        ToolingRow row{"", number};
        const std::string index = Shape() + material + "/Tooling.lkp";
        if (!FileExists(index)) return row;
        for (const ToolingOption& o : ReadToolingEntries(index).value_or(std::vector<ToolingOption>{}))
            if (o.Number == number) row.Name = o.Name;
        return row;
    }
    Result<bool> Delete(const std::string& material, const ToolingRow& row) const {
        return DeleteToolingOption(suite, ui, "PUNCH1", "Circle", "Outside", "10", material, row);
    }
    Result<bool> Copy(const std::string& material, const ToolingRow& row, const std::string& destination) const {
        return CopyToolingOption(suite, ui, "PUNCH1", "Circle", "Outside", "10", material, row, destination);
    }
    Result<bool> Delete(const std::string& material, std::int16_t number) const {
        return Delete(material, Listed(material, number));
    }
    Result<bool> Copy(const std::string& material, std::int16_t number, const std::string& destination) const {
        return Copy(material, Listed(material, number), destination);
    }

    test::ShapeTree shapes;
    Suite suite;
    mutable test::ScriptedUi ui;
};

TEST_F(ToolingOptionsTest, TheListShowsTheOptionsInDescendingKeyOrderWithTheirNumbers) {
    Index("Standard", {"Punch A,4,0,90,A", "Punch C,7,0,90,C", "Punch B,2,0,90,B", "******", "Late,9,0,1,Z"});
    const auto rows = Fill("Standard");
    ASSERT_TRUE(rows.Ok()) << rows.Failure().Text();
    EXPECT_EQ(*rows, (std::vector<ToolingRow>{{"Punch C", 7}, {"Punch B", 2}, {"Punch A", 4}}));

    // No index, no folder or a name that is not one folder: no rows, and nothing is made.
    ASSERT_TRUE(MakeDirectories(Shape() + "Bare"));
    for (const char* material : {"Bare", "Absent", "../Standard", ""}) {
        SCOPED_TRACE(material);
        const auto none = Fill(material);
        ASSERT_TRUE(none.Ok());
        EXPECT_TRUE(none->empty());
    }
    EXPECT_TRUE(Files("Bare").empty());
    EXPECT_FALSE(PathExists(Shape() + "Absent"));

    // A damaged index is told with its line; nothing is listed.
    Index("Damaged", {"Good,1,0,90,a", "Bad,two,0,90,b", "******"});
    const auto damaged = Fill("Damaged");
    ASSERT_FALSE(damaged.Ok());
    EXPECT_EQ(damaged.Failure().File, Shape() + "Damaged/Tooling.lkp");
    EXPECT_EQ(damaged.Failure().Line, 2);
}

TEST_F(ToolingOptionsTest, ARewriteWritesEveryLineBackNormalisedInItsOrder) {
    Index("Standard", {"Zero,1,-90,0,k1", " Neg ,2,450,-45, k2 ", "Small,3,0,0.05,k3", "Plain,4,12.5,7.5,k4",
                       "******", "After the end,5,0,1,k5"});
    Put("Standard/3.drw", "option 3");
    // Option 4 has a line and no files: its line goes, every other one is written back.
    const auto plain = Delete("Standard", 4);
    ASSERT_TRUE(plain.Ok()) << plain.Failure().Text();
    EXPECT_TRUE(*plain);
    EXPECT_EQ(IndexLines("Standard"), (Lines{"Zero,1,270,360,k1", "Neg,2,90,45,k2", "Small,3,0,0.1,k3", "******"}));
    EXPECT_EQ(Files("Standard"), (Lines{"3.drw", "Tooling.lkp"})) << "no working copy is left";
}

TEST_F(ToolingOptionsTest, DeletingAnOptionRemovesExactlyItsFilesAndLines) {
    struct Case {
        const char* name;
        std::int16_t number;
        Lines files;      // besides the index
        Lines index;
        Lines filesLeft;  // besides the index
        Lines indexLeft;
    };
    const std::vector<Case> cases = {
        {"option 3 with two lines",
         3,
         {"3.drw", "3.bmp", "3.old.txt", "3", "13.drw", "30.drw", "3x.drw"},
         {"Three,3,0,90,a", "Two,2,-90,0,b", "Again,3,10,90,c", "******"},
         {"13.drw", "3", "30.drw", "3x.drw"},
         {"Two,2,270,360,b", "******"}},
        {"option 1 leaves 10 and 11 alone",
         1,
         {"1.drw", "1.bmp", "10.drw", "10.bmp", "11.drw"},
         {"One,1,0,90,a", "Ten,10,0,90,b", "Eleven,11,0,90,c", "******"},
         {"10.bmp", "10.drw", "11.drw"},
         {"Ten,10,0,90,b", "Eleven,11,0,90,c", "******"}},
        {"a line without files", 5, {}, {"Five,5,0,90,a", "******"}, {}, {"******"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeDirectories(Shape() + c.name));
        for (const std::string& f : c.files) Put(std::string(c.name) + "/" + f, f);
        Index(c.name, c.index);
        const auto deleted = Delete(c.name, c.number);
        ASSERT_TRUE(deleted.Ok()) << deleted.Failure().Text();
        EXPECT_TRUE(*deleted);
        Lines left = c.filesLeft;
        left.push_back("Tooling.lkp");
        std::sort(left.begin(), left.end(), LessIgnoreCase);
        EXPECT_EQ(Files(c.name), left);
        EXPECT_EQ(IndexLines(c.name), c.indexLeft);
    }
}

TEST_F(ToolingOptionsTest, WithoutAnIndexOnlyTheFilesGo) {
    Put("Standard/3.drw", "option 3");
    Put("Standard/3.bmp", "picture 3");
    const auto deleted = Delete("Standard", 3);
    ASSERT_TRUE(deleted.Ok());
    EXPECT_TRUE(*deleted);
    EXPECT_TRUE(Files("Standard").empty()) << "no index is made";
    // Nothing left to delete.
    EXPECT_FALSE(*Delete("Standard", 3));
    EXPECT_FALSE(*Delete("Absent", 3));
}

TEST_F(ToolingOptionsTest, ADamagedIndexStopsADeleteBeforeAnythingIsGone) {
    Index("Standard", {"Three,3,0,90,a", "Broken,4,0", "******"});
    Put("Standard/3.drw", "option 3");
    const std::string before = Read("Standard/Tooling.lkp");
    const auto deleted = Delete("Standard", 3);
    ASSERT_FALSE(deleted.Ok());
    EXPECT_EQ(deleted.Failure().File, Shape() + "Standard/Tooling.lkp");
    EXPECT_EQ(deleted.Failure().Line, 2);
    EXPECT_EQ(Read("Standard/3.drw"), "option 3");
    EXPECT_EQ(Read("Standard/Tooling.lkp"), before);
}

TEST_F(ToolingOptionsTest, CopiesTakeOneOrTheFirstNumberFromTwoWithoutADrawing) {
    struct Case {
        const char* name;
        std::int16_t number;
        Lines files;  // already in the destination, besides its index
        Lines index;  // the destination's index
        Lines kept;   // its lines as written back, before the new one
        std::int16_t expected;
    };
    const std::vector<Case> cases = {
        {"1 stays 1 where no entry has 1", 1, {"2.drw"}, {"Two,2,0,90,b", "******"}, {"Two,2,0,90,b"}, 1},
        {"1 moves on where an entry has 1", 1, {"1.drw", "2.drw"}, {"One,1,0,90,a", "******"}, {"One,1,0,90,a"}, 3},
        {"an entry of 1 without its drawing still takes 1 away", 1, {}, {"One,1,0,90,a", "******"}, {"One,1,0,90,a"}, 2},
        {"any other number from 2 and the lines there normalised", 4, {"1.drw"}, {"One,1,-90,0,a", "******"},
         {"One,1,270,360,a"}, 2},
        {"a picture alone does not take a number", 4, {"2.bmp"}, {"******"}, {}, 2},
    };
    Index("Standard", {"Four,4,-30,0,k4", "One,1,45,90,k1", "******"});
    Put("Standard/1.drw", "drawing 1");
    Put("Standard/1.bmp", "picture 1");
    Put("Standard/4.drw", "drawing 4");
    Put("Standard/4.bmp", "picture 4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeDirectories(Shape() + c.name));
        for (const std::string& f : c.files) Put(std::string(c.name) + "/" + f, "theirs " + f);
        Index(c.name, c.index);
        const auto copied = Copy("Standard", c.number, c.name);
        ASSERT_TRUE(copied.Ok()) << copied.Failure().Text();
        EXPECT_TRUE(*copied);
        const std::string m = std::to_string(c.expected);
        const std::string n = std::to_string(c.number);
        EXPECT_EQ(Read(std::string(c.name) + "/" + m + ".drw"), "drawing " + n);
        const bool hadPicture = std::find(c.files.begin(), c.files.end(), m + ".bmp") != c.files.end();
        EXPECT_EQ(Read(std::string(c.name) + "/" + m + ".bmp"), hadPicture ? "theirs " + m + ".bmp" : "picture " + n);
        Lines index = c.kept;
        index.push_back(c.number == 1 ? "One," + m + ",45,90,k1" : "Four," + m + ",330,360,k4");
        index.push_back("******");
        EXPECT_EQ(IndexLines(c.name), index);
    }
    // What the destination has is never replaced.
    EXPECT_EQ(Read("1 stays 1 where no entry has 1/2.drw"), "theirs 2.drw");
    // The source is as it was.
    EXPECT_EQ(IndexLines("Standard"), (Lines{"Four,4,-30,0,k4", "One,1,45,90,k1", "******"}));
}

TEST_F(ToolingOptionsTest, CopyingIntoAFolderThatDoesNotExistYetMakesIt) {
    Index("Standard", {"Ring,2,-45,0, ring ", "Other,3,0,90,x", "Ring Again,2,10,15,later", "******"});
    Put("Standard/2.drw", "drawing 2");
    Put("Standard/2.bmp", "picture 2");
    const auto copied = Copy("Standard", 2, "Special");
    ASSERT_TRUE(copied.Ok()) << copied.Failure().Text();
    EXPECT_TRUE(*copied);
    EXPECT_EQ(Files("Special"), (Lines{"0.bmp", "0.drw", "2.bmp", "2.drw", "Tooling.lkp"}));
    EXPECT_EQ(Read("Special/0.drw"), "shape drawing");
    EXPECT_EQ(Read("Special/0.bmp"), "shape picture");
    EXPECT_EQ(Read("Special/2.drw"), "drawing 2");
    // The last entry of that number in the file gives the new one.
    EXPECT_EQ(IndexLines("Special"), (Lines{"Ring Again,2,10,15,later", "******"}));

    // A shape without a picture gives the new folder none; an option without one likewise.
    ASSERT_TRUE(RemoveFile(Shape() + "0.bmp"));
    ASSERT_TRUE(RemoveFile(Shape() + "Standard/2.bmp"));
    ASSERT_TRUE(Copy("Standard", 2, "Plain").Ok());
    EXPECT_EQ(Files("Plain"), (Lines{"0.drw", "2.drw", "Tooling.lkp"}));
}

TEST_F(ToolingOptionsTest, AnOptionWithoutItsDrawingOrItsEntryIsNotCopied) {
    Index("Standard", {"Listed,2,0,90,a", "******"});
    Put("Standard/5.drw", "drawing 5 with no entry");
    struct Case {
        const char* name;
        std::int16_t number;
    };
    for (const Case& c : {Case{"entry without a drawing", 2}, Case{"neither", 8}}) {
        SCOPED_TRACE(c.name);
        const auto copied = Copy("Standard", c.number, "Special");
        ASSERT_TRUE(copied.Ok());
        EXPECT_FALSE(*copied);
        EXPECT_FALSE(PathExists(Shape() + "Special"));
    }
    // A drawing the index does not list is no option a list shows: told, not copied.
    const auto unlisted = Copy("Standard", 5, "Special");
    ASSERT_FALSE(unlisted.Ok());
    EXPECT_NE(unlisted.Failure().Text().find("Is No Longer There As Listed"), std::string::npos);
    EXPECT_FALSE(PathExists(Shape() + "Special"));
    // Nor into a name that is not one folder.
    Put("Standard/2.drw", "drawing 2");
    EXPECT_FALSE(*Copy("Standard", 2, "../Special"));
    EXPECT_FALSE(*Copy("Standard", 2, ""));
}

TEST_F(ToolingOptionsTest, ADamagedIndexOnEitherSideStopsACopyBeforeAnythingIsMade) {
    Put("Standard/2.drw", "drawing 2");
    Index("Standard", {"Ring,2,0,90,a", "******"});
    Index("Special", {"Ring,2,0,90,a", "x", "******"});
    const std::string before = Read("Special/Tooling.lkp");
    auto copied = Copy("Standard", 2, "Special");
    ASSERT_FALSE(copied.Ok());
    EXPECT_EQ(copied.Failure().File, Shape() + "Special/Tooling.lkp");
    EXPECT_EQ(Files("Special"), (Lines{"Tooling.lkp"}));
    EXPECT_EQ(Read("Special/Tooling.lkp"), before);

    Index("Standard", {"Ring,2,0,90,a,extra", "******"});
    copied = Copy("Standard", 2, "Fresh");
    ASSERT_FALSE(copied.Ok());
    EXPECT_EQ(copied.Failure().File, Shape() + "Standard/Tooling.lkp");
    EXPECT_FALSE(PathExists(Shape() + "Fresh"));
}

// A damaged option drawing was copied in as good. It is now refused, naming it, before the
// destination folder gets anything.
TEST_F(ToolingOptionsTest, ADamagedDrawingIsNotCopiedIntoAnotherFolder) {
    Index("Standard", {"Ring,2,0,90,a", "******"});
    const std::string drawing = Shape() + "Standard/2.drw";
    std::string whole = test::DrawingBytes("header") + test::DrawingBytes("ring") + test::DrawingBytes("more");
    {
        DrawingHeader header;
        DecodeEntity(whole.data(), header);
        header.RecordCount = 3;
        EncodeEntity(header, whole.data());
    }
    for (const test::DamagedVariant& v : test::AllDamage()) {
        SCOPED_TRACE(v.Name);
        ASSERT_TRUE(test::PutDamaged(drawing, v.Kind, whole));
        std::filesystem::remove_all(Shape() + "Special");
        const auto copied = Copy("Standard", 2, "Special");
        if (v.Kind == test::Damage::Folder) {  // no drawing: nothing to copy
            ASSERT_TRUE(copied.Ok());
            EXPECT_FALSE(*copied);
            EXPECT_FALSE(PathExists(Shape() + "Special"));
            continue;
        }
        ASSERT_FALSE(copied.Ok());
        EXPECT_EQ(copied.Failure().File, drawing) << copied.Failure().Text();
        EXPECT_FALSE(PathExists(Shape() + "Special"));
    }
}

// Another program deleted option 2 ("Fast") and copied "Slow" in, which took the free number 2:
// a Delete of "Fast" from a list read before deleted "Slow", and a Copy copied it, both saying
// done. Each now finds the option as the list showed it, under the folder's lock, or tells that
// the options changed and does nothing.
TEST_F(ToolingOptionsTest, AnOptionChangedSinceItsListWasReadIsToldAndNothingIsDeletedOrCopied) {
    Index("Standard", {"Fast,2,0,90,a", "******"});
    Put("Standard/2.drw", "fast");
    const auto listed = Fill("Standard");
    ASSERT_TRUE(listed.Ok());
    ASSERT_EQ(*listed, (std::vector<ToolingRow>{{"Fast", 2}}));
    const ToolingRow fast = listed->front();
    Index("Standard", {"Slow,2,0,90,b", "******"});
    Put("Standard/2.drw", "slow");
    Put("Standard/2.bmp", "slow picture");
    const std::string told = Shape() + "Standard/Tooling.lkp: The Tooling Options Have Changed Since Their List Was "
                                       "Read: \"Fast\" Is No Longer There As Listed.\n\nIt Was Not ";
    const auto deleted = Delete("Standard", fast);
    ASSERT_FALSE(deleted.Ok());
    EXPECT_EQ(deleted.Failure().Text(), told + "Deleted. Open The List Again To See The Options As They Are Now.");
    const auto copied = Copy("Standard", fast, "Special");
    ASSERT_FALSE(copied.Ok());
    EXPECT_EQ(copied.Failure().Text(), told + "Copied. Open The List Again To See The Options As They Are Now.");
    EXPECT_EQ(Files("Standard"), (Lines{"2.bmp", "2.drw", "Tooling.lkp"}));
    EXPECT_EQ(Read("Standard/2.drw"), "slow");
    EXPECT_EQ(IndexLines("Standard"), (Lines{"Slow,2,0,90,b", "******"}));
    EXPECT_FALSE(PathExists(Shape() + "Special"));
    EXPECT_TRUE(ui.messages.empty());

    // The option as listed goes, whatever else changed meanwhile.
    Index("Standard", {"Other,3,0,90,c", "Slow,2,0,90,b", "******"});
    const auto slow = Delete("Standard", ToolingRow{"Slow", 2});
    ASSERT_TRUE(slow.Ok()) << slow.Failure().Text();
    EXPECT_TRUE(*slow);
    EXPECT_EQ(IndexLines("Standard"), (Lines{"Other,3,0,90,c", "******"}));
}

// Ends the process at the chosen commit point of the chosen rename.
CommitPoint deathPoint = CommitPoint::AfterRename;
int deathAt = 0;
int commitsSeen = 0;
void DieAtChosenRename(CommitPoint point, const std::string&) {
    if (point == deathPoint && ++commitsSeen == deathAt) _exit(9);
}

// Killed part-way, a copy left an index without the option and drawings that nothing listed.
// The files now arrive together: what a dead copy left is completed by the next look at the
// folder, which says so.
TEST_F(ToolingOptionsTest, ACopyKilledHalfWayIsCompletedByTheNextList) {
    Index("Standard", {"Ring,2,0,90,a", "******"});
    Put("Standard/2.drw", "ring");
    Put("Standard/2.bmp", "ring picture");
    Index("Special", {"******"});
    {
        test::ForkedChild child([&] {
            deathPoint = CommitPoint::AfterRename;
            deathAt = 3;  // the journal, then two of the five files
            SetCommitObserver(&DieAtChosenRename);
            (void)Copy("Standard", 2, "Special");
            return 0;
        });
        ASSERT_EQ(child.Wait().Status, 9);
    }
    ASSERT_NE(Files("Special"), (Lines{"0.bmp", "0.drw", "2.bmp", "2.drw", "Tooling.lkp", "\x7f~Copy.journal.jnl"}));
    ui.Answer(MessageAnswer::Ok);  // what was put in place
    const auto rows = Fill("Special");
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_NE(ui.Texts()[0].find(Shape() + "Special/2.drw"), std::string::npos) << ui.Texts()[0];
    ASSERT_TRUE(rows.Ok()) << rows.Failure().Text();
    EXPECT_EQ(*rows, (std::vector<ToolingRow>{{"Ring", 2}}));
    EXPECT_EQ(Files("Special"), (Lines{"0.bmp", "0.drw", "2.bmp", "2.drw", "Tooling.lkp"}));
    EXPECT_EQ(Read("Special/2.drw"), "ring");
}

// Every file and folder below the shape folder, as paths relative to it.
Lines Tree(const std::string& root, const std::string& relative = "") {
    Lines out;
    for (const DirEntry& e : ListDirectory(root + relative)) {
        out.push_back(relative + e.name);
        if (e.isDirectory) {
            const Lines below = Tree(root, relative + e.name + "/");
            out.insert(out.end(), below.begin(), below.end());
        }
    }
    return out;
}

// Ends the process at the chosen seam, of any kind.
int deathSeam = 0;
int seamsSeen = 0;
void DieAtChosenSeam(CommitPoint, const std::string&) {
    if (++seamsSeen == deathSeam) _exit(9);
}

// A copy into a folder not there yet made the folder first: killed before its files stood, it
// left an empty option folder, or one with temporaries, that the list showed and the next start
// kept. The folder is now put in place whole or not at all, and the next start leaves, killed at
// any seam, the shape as it was or with the whole copy, into a new folder or an existing one.
TEST_F(ToolingOptionsTest, ACopyKilledOnTheWayLeavesNoFolderOrTemporariesAfterTheNextStart) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing folder" : "new folder");
        const auto setUp = [&] {
            std::filesystem::remove_all(Shape() + "Special");
            Index("Standard", {"Ring,2,0,90,a", "******"});
            Put("Standard/2.drw", "ring");
            Put("Standard/2.bmp", "ring picture");
            if (existing) Index("Special", {"******"});
        };
        setUp();
        const Lines before = Tree(Shape());
        ASSERT_TRUE(Copy("Standard", 2, "Special").Ok());
        const Lines after = Tree(Shape());
        int kills = 0;
        for (int seam = 1; seam < 100; ++seam) {
            SCOPED_TRACE("killed at seam " + std::to_string(seam));
            setUp();
            int status = 0;
            {
                test::ForkedChild child([&] {
                    deathSeam = seam;
                    seamsSeen = 0;
                    SetCommitObserver(&DieAtChosenSeam);
                    (void)Copy("Standard", 2, "Special");
                    return 0;
                });
                status = child.Wait().Status;
            }
            if (status == 0) break;  // no seam left: the copy was made
            ASSERT_EQ(status, 9);
            ++kills;
            // What the list shows meanwhile: a new folder whole or not at all.
            const Lines listed = FillToolingFolderList(suite, "PUNCH1", "Circle", "Outside", "10", "");
            if (!existing && listed != Lines{"Standard"}) {
                EXPECT_EQ(listed, (Lines{"Special", "Standard"}));
                EXPECT_EQ(Files("Special"), (Lines{"0.bmp", "0.drw", "2.bmp", "2.drw", "Tooling.lkp"}));
            }
            Suite next;
            test::ScriptedUi startUi;
            startUi.AllowUnexpected();
            ShapeLibraryState state;
            next.StartDirectory = suite.StartDirectory;
            ASSERT_TRUE(StartShapes(next, startUi, state).Ok);
            const Lines now = Tree(Shape());
            ASSERT_TRUE(now == before || now == after) << JoinTextLines(now);
            if (now == after) continue;
            // And the copy goes through when tried again.
            const auto copied = Copy("Standard", 2, "Special");
            ASSERT_TRUE(copied.Ok()) << copied.Failure().Text();
            EXPECT_EQ(Files("Special"), (Lines{"0.bmp", "0.drw", "2.bmp", "2.drw", "Tooling.lkp"}));
        }
        EXPECT_GT(kills, 1);
    }
}

// Killed part-way, a delete left the option listed with its files gone. The option now leaves
// the index first: whatever point the process dies at, every option listed has its drawing.
TEST_F(ToolingOptionsTest, ADeleteKilledHalfWayNeverLeavesAnOptionListedWithoutItsDrawing) {
    for (CommitPoint point : {CommitPoint::BeforeRename, CommitPoint::AfterRename}) {
        SCOPED_TRACE(point == CommitPoint::BeforeRename ? "before the index is replaced" : "after it");
        Index("Standard", {"Ring,2,0,90,a", "Disc,3,0,90,b", "******"});
        Put("Standard/2.drw", "ring");
        Put("Standard/2.bmp", "ring picture");
        Put("Standard/3.drw", "disc");
        {
            test::ForkedChild child([&] {
                deathPoint = point;
                deathAt = 1;
                SetCommitObserver(&DieAtChosenRename);
                (void)Delete("Standard", 2);
                return 0;
            });
            ASSERT_EQ(child.Wait().Status, 9);
        }
        ui.AllowUnexpected();
        const auto rows = Fill("Standard");
        ASSERT_TRUE(rows.Ok()) << rows.Failure().Text();
        for (const ToolingRow& row : *rows)
            EXPECT_TRUE(FileExists(Shape() + "Standard/" + std::to_string(row.Number) + ".drw")) << row.Name;
    }
}

TEST_F(ToolingOptionsTest, AnIndexThatCannotBeWrittenStaysWholeAndSaysWhy) {
    Lines many;
    for (int i = 1; i <= 40; ++i) many.push_back("A Long Option Name " + std::to_string(i) + "," + std::to_string(i) + ",0,90,k");
    many.push_back("******");
    Index("Standard", many);
    Index("Special", many);
    Put("Standard/1.drw", "d");
    const std::string before = Read("Special/Tooling.lkp");
    ASSERT_GT(before.size(), 1000u);
    {
        // Room for the drawings, not for a whole index.
        test::FileSizeLimit limit(600);
        const auto deleted = Delete("Standard", 12);
        ASSERT_FALSE(deleted.Ok());
        EXPECT_EQ(deleted.Failure().File, Shape() + "Standard/Tooling.lkp") << deleted.Failure().Text();
        EXPECT_FALSE(deleted.Failure().SystemCause.empty()) << deleted.Failure().Text();
        const auto copied = Copy("Standard", 1, "Special");
        ASSERT_FALSE(copied.Ok());
        EXPECT_EQ(copied.Failure().File, Shape() + "Special/Tooling.lkp") << copied.Failure().Text();
    }
    EXPECT_EQ(Read("Standard/Tooling.lkp"), before);
    EXPECT_EQ(Read("Special/Tooling.lkp"), before);
    // No working copy is left beside either index, and the copy brought no drawing without
    // its entry.
    EXPECT_EQ(Files("Standard"), (Lines{"1.drw", "Tooling.lkp"}));
    EXPECT_EQ(Files("Special"), (Lines{"Tooling.lkp"}));
}

}  // namespace
}  // namespace tarnivex
