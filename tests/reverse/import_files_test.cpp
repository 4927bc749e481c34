// Importing programs, drawings and sub-routines into reverse engineering, on fixture folders
// with scripted message boxes.
#include "reverse/import_files.h"

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "drawing/entity.h"
#include "fixtures/damaged_file.h"
#include "fixtures/forked_child.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

using reverse::ImportJobFile;
using reverse::ImportSubRoutine;
using Contents = std::map<std::string, std::string>;

// "src/" is the folder imported from, "job/" the job directory, "subs/" the library.
class ImportTest : public ::testing::Test {
protected:
    // Creates the folder even when no contents are given, so Put("job", {}) yields an empty job
    // directory for the import to find. Files already in the folder and not named in the call
    // stay, which lets a later call add to an earlier one.
    void Put(const std::string& folder, const Contents& files) const {
        ASSERT_TRUE(MakeDirectories(dir / folder));
        for (const auto& [name, bytes] : files) dir.Write(folder + "/" + name, bytes);
    }
    // Every file of a folder with its content.
    Contents In(const std::string& folder) const {
        // The map sorts by name, so a comparison does not depend on the order of the directory
        // listing. Comparing whole maps also catches a file that should have gone and an extra one
        // that should not be there.
        Contents out;
        for (const auto& e : ListDirectory(dir / folder)) out[e.name] = dir.Read(folder + "/" + e.name);
        return out;
    }
    // The result is the count the import adds: 1 when the chosen file was imported, 0 when it was
    // declined, refused or failed. Companions do not raise it. Both folders are passed with a
    // closing slash here, while other tests pass them without one.
    std::int16_t Import(const std::string& name) { return ImportJobFile(ui, dir / "src/", dir / "job/", name); }

    TempDir dir;
    // Answers must be queued before the call that shows the message box. The texts pile up over
    // the whole test, so a check after a second import sees the messages of the first one as well.
    ScriptedUi ui;
};

// The name is what the question shows, which depends on the kind of file: "PART" for a drawing,
// "PART.usr" for a side file, "PART.TAP" for a file stored as a program under its full name.
std::string Overwrite(const std::string& name) { return "\"" + name + "\" Already Exists !\n\nOverwrite It ?"; }

// A whole drawing of its header alone, told apart by the material name it holds.
std::string Drw(const std::string& marker) {
    // The count of 1 covers the header record itself. The marker is padded with blanks to the full
    // text width, so it must not be longer than kTextWidth: the subtraction is unsigned and would
    // wrap round.
    DrawingHeader header;
    header.RecordCount = 1;
    header.Text = marker + std::string(DrawingEntity::kTextWidth - marker.size(), ' ');
    // The buffer starts as zeros at the full record size, so equal markers give equal bytes and
    // two drawings can be compared as plain strings.
    std::string bytes(DrawingEntity::kSize, '\0');
    EncodeEntity(header, bytes.data());
    return bytes;
}

// The source holds its own PART.prg and PART.inf, with contents unlike the job's, to show that
// they are left behind. PARTS.drw begins with the same letters and would come along if companions
// were matched by prefix and not by the whole name.
TEST_F(ImportTest, ADrawingBringsItsCompanionsButNotItsProgramHalf) {
    Put("src", {{"PART.drw", Drw("new drw")}, {"PART.dxf", "dxf"}, {"PART.usr", "usr"}, {"PART.prg", "src prg"},
                {"PART.inf", "src inf"}, {"PARTS.drw", Drw("another part")}});
    Put("job", {{"PART.drw", "old drw"}, {"PART.bmp", "old bmp"}, {"PART.prg", "old prg"}, {"PART.inf", "old inf"},
                {"PART.rpt", "rpt"}, {"PART.stp", "stp"}, {"PART.nst", "nst"}, {"PART", "bare"},
                {"OTHER.drw", "other"}});
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(Import("PART.drw"), 1);
    // One question covers the drawing and its companions, and it names the part without an
    // extension.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{Overwrite("PART")});
    // The old drawing half is gone (the bitmap), the program half, nesting and bare files stay.
    EXPECT_EQ(In("job"), (Contents{{"OTHER.drw", "other"}, {"PART", "bare"}, {"PART.drw", Drw("new drw")},
                                   {"PART.dxf", "dxf"}, {"PART.inf", "old inf"}, {"PART.nst", "nst"},
                                   {"PART.prg", "old prg"}, {"PART.rpt", "rpt"}, {"PART.stp", "stp"},
                                   {"PART.usr", "usr"}}));
}

TEST_F(ImportTest, TheDrawingsExclusionComparesTheListedExtensionExactly) {
    // PART.inf is held back as part of the program half, but PART.PRG comes along: its extension
    // in capitals does not equal the excluded one. The job keeps that spelling too.
    Put("src", {{"PART.drw", Drw("drw")}, {"PART.PRG", "upper prg"}, {"PART.inf", "inf"}});
    Put("job", {});
    EXPECT_EQ(Import("PART.drw"), 1);
    EXPECT_TRUE(ui.Texts().empty());
    EXPECT_EQ(In("job"), (Contents{{"PART.PRG", "upper prg"}, {"PART.drw", Drw("drw")}}));
}

// The older report and step files go although the source has nothing to put in their place, since
// they belong to the program being replaced. PART.usr is not brought, because it travels with the
// drawing, and the job's drawing is left alone.
TEST_F(ImportTest, AProgramBringsItsOwnHalfAndReplacesTheJobsOlderOne) {
    Put("src", {{"PART.prg", "prg"}, {"PART.inf", "inf"}, {"PART.usr", "usr"}});
    Put("job", {{"PART.rpt", "old rpt"}, {"PART.stp", "old stp"}, {"PART.drw", "drw"}});
    EXPECT_EQ(Import("PART.prg"), 1);
    EXPECT_TRUE(ui.Texts().empty());  // no program there yet: nothing to ask
    EXPECT_EQ(In("job"), (Contents{{"PART.drw", "drw"}, {"PART.inf", "inf"}, {"PART.prg", "prg"}}));
}

TEST_F(ImportTest, CompanionsAreFoundWhateverTheirLetterCase) {
    Put("src", {{"Gear.prg", "prg"}, {"GEAR.INF", "inf"}, {"Bolt.drw", Drw("drw")}, {"BOLT.DXF", "dxf"}});
    Put("job", {});
    EXPECT_EQ(Import("Gear.prg"), 1);
    EXPECT_EQ(Import("Bolt.drw"), 1);
    // Stored names take the stem of the chosen file, not that of the companion: GEAR.INF arrives
    // as Gear.inf and BOLT.DXF as Bolt.DXF. The program's companion gets its extension in small
    // letters, while the drawing's keeps the one listed.
    EXPECT_EQ(In("job"), (Contents{{"Bolt.DXF", "dxf"}, {"Bolt.drw", Drw("drw")}, {"Gear.inf", "inf"}, {"Gear.prg", "prg"}}));
}

// The suffix is added to the whole name, not put in place of the extension, so PART.TAP becomes
// PART.TAP.prg and its stem is then "PART.TAP".
TEST_F(ImportTest, NamesOutsideTheTableBecomePrograms) {
    struct Case {
        const char* file;
        const char* stored;
    } cases[] = {{"123", "123.prg"}, {"PART.TAP", "PART.TAP.prg"}, {"Page.html", "Page.html.prg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir fresh;
        ASSERT_TRUE(MakeDirectories(fresh / "src"));
        ASSERT_TRUE(MakeDirectories(fresh / "job"));
        fresh.Write(std::string("src/") + c.file, "nc");
        // The report is named after the full file name, for example PART.TAP.rpt. It must go as
        // the older program half even though no program stands beside it yet.
        fresh.Write(std::string("job/") + c.file + ".rpt", "old report");
        EXPECT_EQ(ImportJobFile(ui, fresh / "src", fresh / "job", c.file), 1);
        EXPECT_EQ(fresh.Read(std::string("job/") + c.stored), "nc");
        EXPECT_FALSE(FileExists(fresh / (std::string("job/") + c.file + ".rpt")));
    }
    // The question names the name with its extension.
    Put("src", {{"PART.TAP", "new"}});
    Put("job", {{"PART.TAP.prg", "old"}});
    ui.Answer(MessageAnswer::No);
    EXPECT_EQ(Import("PART.TAP"), 0);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{Overwrite("PART.TAP")});
    EXPECT_EQ(In("job"), (Contents{{"PART.TAP.prg", "old"}}));
}

TEST_F(ImportTest, SideFilesArriveAloneUnderTheirOwnName) {
    // The source also holds a drawing and a program of the same part, neither of which may follow
    // a side file. The job's bitmap must stay too, as a side file does not replace the drawing
    // half.
    Put("src", {{"PART.dxf", "dxf"}, {"PART.usr", "usr"}, {"PART.drw", "drw"}, {"PART.prg", "prg"}});
    Put("job", {{"PART.usr", "old usr"}, {"PART.bmp", "bmp"}});
    EXPECT_EQ(Import("PART.dxf"), 1);
    // Queued after the first import because PART.dxf is new to the job and asks nothing. The one
    // question recorded below is therefore the one about PART.usr.
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(Import("PART.usr"), 1);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{Overwrite("PART.usr")});
    EXPECT_EQ(In("job"), (Contents{{"PART.bmp", "bmp"}, {"PART.dxf", "dxf"}, {"PART.usr", "usr"}}));
}

TEST_F(ImportTest, ADeclinedOverwriteTouchesNothing) {
    Put("src", {{"PART.drw", Drw("new")}, {"PART.dxf", "new dxf"}});
    // The bitmap has no counterpart in the source, so an accepted import would remove it. Its
    // survival shows that nothing is cleared away before the answer is known.
    Put("job", {{"PART.drw", "old"}, {"PART.bmp", "bmp"}});
    ui.Answer(MessageAnswer::No);
    EXPECT_EQ(Import("PART.drw"), 0);
    EXPECT_EQ(In("job"), (Contents{{"PART.bmp", "bmp"}, {"PART.drw", "old"}}));
}

TEST_F(ImportTest, AnImportFromTheJobDirectoryItselfLeavesEveryFileAsItWas) {
    Put("job", {{"PART.drw", "drw"}, {"PART.dxf", "dxf"}, {"PART.prg", "prg"}, {"PART.inf", "inf"}, {"PART.usr", "usr"}});
    const Contents before = In("job");
    // One name for each way of importing: a drawing, a program and a side file. If the folder were
    // not recognised as the job itself, clearing the older half would delete the very files to be
    // copied.
    for (const char* name : {"PART.drw", "PART.prg", "PART.usr"}) {
        EXPECT_EQ(ImportJobFile(ui, dir / "job", dir / "job/", name), 0) << name;
        EXPECT_EQ(In("job"), before) << name;
    }
    // The same folder reached by another spelling is still the same folder.
    EXPECT_EQ(ImportJobFile(ui, dir / "JOB", dir / "job/", "part.DRW"), 0);
    EXPECT_EQ(In("job"), before);
    EXPECT_TRUE(ui.Texts().empty());
    // A name outside the table is stored under another name: that copy is made.
    Put("job", {{"123", "nc"}});
    // Source and target differ here, 123 against 123.prg, so the import counts as done even within
    // one folder, and the original stays beside the copy.
    EXPECT_EQ(ImportJobFile(ui, dir / "job", dir / "job", "123"), 1);
    EXPECT_EQ(dir.Read("job/123"), "nc");
    EXPECT_EQ(dir.Read("job/123.prg"), "nc");
}

TEST_F(ImportTest, AFailedCopyLeavesTheJobAsItWasAndSaysWhich) {
    Put("src", {{"PART.drw", Drw("new")}, {"PART.dxf", std::string(4096, 'x')}});
    Put("job", {{"PART.drw", "old"}, {"PART.bmp", "bmp"}});
    // The first answer accepts the overwrite, the second closes the message about the failure.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    {
        // The 4096 bytes of PART.dxf do not fit under the limit of 1024, while the one-record
        // drawing does, so the import fails on a companion and not on the chosen file. The block
        // ends the limit before the folders are read back.
        FileSizeLimit limit(1024);
        EXPECT_EQ(Import("PART.drw"), 0);
    }
    ASSERT_EQ(ui.Texts().size(), 2u);
    EXPECT_EQ(ui.Texts()[1].rfind("Unable To Copy \"" + (dir / "src/PART.dxf") + "\" To \"", 0), 0u) << ui.Texts()[1];
    // PART.bmp would be removed by a completed import. That it is still here shows that the older
    // files are given up after the copies have succeeded, not before.
    EXPECT_EQ(In("job"), (Contents{{"PART.bmp", "bmp"}, {"PART.drw", "old"}}));
}

TEST_F(ImportTest, ANameThatIsNotPlainIsStoredUnderASafeNameAndSaidSo) {
    Put("src", {{"A:B.prg", "prg"}, {"A:B.inf", "inf"}, {"x*y", "nc"}, {"sub\\1", "sub"}});
    Put("job", {});
    Put("subs", {});
    // One notice for each of the three imports. Nothing stands in the way of the new names, so no
    // overwrite question is mixed in.
    for (int i = 0; i < 3; ++i) ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(Import("A:B.prg"), 1);
    EXPECT_EQ(Import("x*y"), 1);
    EXPECT_EQ(ImportSubRoutine(ui, dir / "src", dir / "subs", "sub\\1"), 1);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                              "\"A:B.prg\" Is Not A Valid File Name !\n\nIt Is Imported As \"A_B.prg\"",
                              "\"x*y\" Is Not A Valid File Name !\n\nIt Is Imported As \"x_y\"",
                              "\"sub\\1\" Is Not A Valid File Name !\n\nIt Is Imported As \"sub_1\""}));
    // The companion follows the new stem: A:B.inf is looked up under the name in the source and
    // stored as A_B.inf, so the pair stays together in the job.
    EXPECT_EQ(In("job"), (Contents{{"A_B.inf", "inf"}, {"A_B.prg", "prg"}, {"x_y.prg", "nc"}}));
    EXPECT_EQ(In("subs"), (Contents{{"sub_1", "sub"}}));
    // The dot that ends the stem is replaced and the one before the extension is kept. A control
    // character such as a tab is replaced as well, whereas a blank inside a name is accepted.
    EXPECT_EQ(reverse::SafeFileName("a..drw"), "a_.drw");
    EXPECT_EQ(reverse::SafeFileName("tab\there"), "tab_here");
    EXPECT_EQ(reverse::SafeFileName("Plain Name.prg"), "Plain Name.prg");
}

TEST_F(ImportTest, AChosenFileThatVanishedIsReportedAndNotCounted) {
    Put("src", {});
    Put("job", {});
    ui.Answer(MessageAnswer::Ok);
    // The missing source is found out when it is copied, and the message names its full path. The
    // job must stay empty, without a placeholder for the program.
    EXPECT_EQ(Import("GONE.prg"), 0);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.Texts()[0].rfind("Unable To Copy \"" + (dir / "src/GONE.prg") + "\"", 0), 0u);
    EXPECT_TRUE(In("job").empty());
}

TEST_F(ImportTest, SubRoutinesAreCopiedUnchangedAndAskedAboutOnce) {
    Put("src", {{"O1000", "new"}, {"sub.nc", "sub"}});
    // The library spells the name in small letters, so the question appears only if existing files
    // are matched without regard to case.
    Put("subs", {{"o1000", "old"}});
    ui.Answer(MessageAnswer::No);
    // O1000 and sub.nc get no .prg added, unlike files outside the table that are imported into
    // the job.
    EXPECT_EQ(ImportSubRoutine(ui, dir / "src", dir / "subs", "O1000"), 0);
    EXPECT_EQ(ImportSubRoutine(ui, dir / "src", dir / "subs", "sub.nc"), 1);
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(ImportSubRoutine(ui, dir / "src", dir / "subs", "O1000"), 1);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{Overwrite("O1000"), Overwrite("O1000")}));
    // The existing file keeps its spelling.
    EXPECT_EQ(In("subs"), (Contents{{"o1000", "new"}, {"sub.nc", "sub"}}));
    // From the library itself: nothing to do, nothing lost.
    EXPECT_EQ(ImportSubRoutine(ui, dir / "subs", dir / "subs", "sub.nc"), 0);
    EXPECT_EQ(dir.Read("subs/sub.nc"), "sub");
}

// A damaged drawing was copied in as good ("1 File Imported"), over a part or as a new one,
// and into the sub-routine library; junk inside whole records and a file written over twice
// still were. Each is now refused, naming it, and nothing is copied.
TEST_F(ImportTest, ADamagedDrawingIsRefusedAndNothingIsCopied) {
    std::string whole;
    for (const char* marker : {"header", "first", "second", "third", "fourth"}) whole += Drw(marker);
    {
        // The header counts the records it heads.
        DrawingHeader header;
        // The five blocks joined above each carry a count of 1. The first is encoded again in
        // place with the count 5, itself included, so the drawing is consistent before it is
        // damaged and a refusal can be put down to the damage.
        header.RecordCount = 5;
        EncodeEntity(header, whole.data());
    }
    enum class Where { NewPart, OverAPart, SubRoutine };
    for (Where where : {Where::NewPart, Where::OverAPart, Where::SubRoutine}) {
        for (const DamagedVariant& v : AllDamage()) {
            // The trace gives the destination as a number: 0 for a new part, 1 for over a part, 2
            // for a sub-routine. In the last case the folder "job" plays the part of the library.
            SCOPED_TRACE(std::to_string(static_cast<int>(where)) + ", " + v.Name);
            TempDir fresh;
            ScriptedUi answers;
            ASSERT_TRUE(MakeDirectories(fresh / "src"));
            ASSERT_TRUE(MakeDirectories(fresh / "job"));
            ASSERT_TRUE(PutDamaged(fresh / "src/PART.drw", v.Kind, whole));
            // An intact companion beside the damaged drawing. It must not reach the job on its
            // own, either as a new file or over the old bitmap.
            fresh.Write("src/PART.bmp", "new bmp");
            if (where == Where::OverAPart) {
                fresh.Write("job/PART.drw", Drw("old"));
                fresh.Write("job/PART.bmp", "old bmp");
            }
            Contents before;
            for (const auto& e : ListDirectory(fresh / "job")) before[e.name] = fresh.Read("job/" + e.name);
            answers.Answer(MessageAnswer::Yes);
            answers.Answer(MessageAnswer::Ok);
            const std::int16_t imported = where == Where::SubRoutine
                                              ? ImportSubRoutine(answers, fresh / "src", fresh / "job", "PART.drw")
                                              : ImportJobFile(answers, fresh / "src", fresh / "job", "PART.drw");
            Contents after;
            for (const auto& e : ListDirectory(fresh / "job")) after[e.name] = fresh.Read("job/" + e.name);
            EXPECT_EQ(imported, 0);
            EXPECT_EQ(after, before);
            ASSERT_FALSE(answers.Texts().empty());
            // The last text shown is the refusal, whether or not something was shown before it.
            const std::string told = answers.Texts().back();
            EXPECT_NE(told.find(fresh / "src/PART.drw"), std::string::npos) << told;
            // Refused before the question: nobody is asked to overwrite a part with it.
            if (v.Kind != Damage::Folder) {
                EXPECT_NE(told.find("Damaged"), std::string::npos) << told;
            }
        }
    }
}

// A full disk while an import's files were written said that ".import.journal" could not be
// written, and nothing of what the user still had. A rename refused said "Unable To Copy".
// Now the message names the file and the cause, and what is kept.
std::string refusedTarget;
// Observers are plain functions without captured state, so the path to refuse is passed through
// refusedTarget, which must be set before the import starts. The comparison is on the exact path,
// so the part's other files are put in place as usual.
void FolderInPlaceOfTarget(CommitPoint point, const std::string& target) {
    if (point != CommitPoint::BeforeRename || target != refusedTarget) return;
    ::unlink(target.c_str());
    // A file cannot be renamed over a folder, so the rename that follows fails by itself. The
    // unlink has to come first, since no folder can be made where the old file stands.
    ASSERT_TRUE(MakeDirectories(target + "/inside"));
}

TEST_F(ImportTest, AFailedImportSaysWhatFailedAndWhatIsKept) {
    // The sizes are chosen around the limit of 1024: the new preview of 2000 bytes does not fit,
    // the old one of 490 would.
    const Contents source = {{"KEYPLATE.drw", Drw("new")}, {"KEYPLATE.bmp", std::string(2000, 'n')}};
    const Contents old = {{"KEYPLATE.drw", Drw("old")}, {"KEYPLATE.bmp", std::string(490, 'o')}};
    struct Case {
        const char* name;
        bool over;  // an older KEYPLATE is in the job
        bool fullDisk;
    };
    for (const Case c : {Case{"full disk over a part", true, true}, Case{"full disk, new part", false, true},
                         Case{"rename refused", true, false}}) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        ScriptedUi answers;
        ASSERT_TRUE(MakeDirectories(fresh / "src"));
        ASSERT_TRUE(MakeDirectories(fresh / "job"));
        for (const auto& [name, bytes] : source) fresh.Write("src/" + name, bytes);
        if (c.over)
            for (const auto& [name, bytes] : old) fresh.Write("job/" + name, bytes);
        // The question comes up only if an older part is in the job, so its answer is queued only
        // then. Otherwise it would be taken by the failure message.
        if (c.over) answers.Answer(MessageAnswer::Yes);
        answers.Answer(MessageAnswer::Ok);
        std::int16_t imported = -1;
        if (c.fullDisk) {
            // Room for the drawing, not for the preview.
            FileSizeLimit limit(1024);
            imported = ImportJobFile(answers, fresh / "src", fresh / "job", "KEYPLATE.drw");
        } else {
            refusedTarget = fresh / "job/KEYPLATE.bmp";
            SetCommitObserver(&FolderInPlaceOfTarget);
            imported = ImportJobFile(answers, fresh / "src", fresh / "job", "KEYPLATE.drw");
            // The observer is set for the whole process, so it is taken out straight after the
            // import, before later cases or tests write files of their own.
            SetCommitObserver(nullptr);
        }
        EXPECT_EQ(imported, 0);
        ASSERT_FALSE(answers.Texts().empty());
        const std::string told = answers.Texts().back();
        // The journal is an inner working file, and its name would tell the user nothing about the
        // part.
        EXPECT_EQ(told.find("journal"), std::string::npos) << told;
        if (c.fullDisk) {
            // The text is matched up to the dot of the file name, so the failure may be told of
            // the drawing or of the preview.
            EXPECT_EQ(told.rfind("Unable To Copy \"" + (fresh / "src/KEYPLATE."), 0), 0u) << told;
            // This is the system's own wording for a write beyond the file size limit, which shows
            // that the cause is passed on and not replaced by a general phrase.
            EXPECT_NE(told.find("File too large"), std::string::npos) << told;
        } else {
            EXPECT_EQ(told.rfind("Unable To Replace \"" + (fresh / "job/KEYPLATE.bmp") + "\" !", 0), 0u) << told;
        }
        // The closing sentence depends on whether the job had the part before. It is compared with
        // the very end of the message, so nothing may follow it.
        const std::string kept = c.over ? "\"KEYPLATE\" Is Kept As It Was !" : "\"KEYPLATE\" Has Not Been Imported !";
        EXPECT_EQ(told.substr(told.size() - kept.size()), kept) << told;
        Contents after;
        // After the refused rename KEYPLATE.bmp is the folder made by the observer, not a file to
        // read, so folders are passed over.
        for (const auto& e : ListDirectory(fresh / "job"))
            if (!e.isDirectory) after[e.name] = fresh.Read("job/" + e.name);
        // The drawing alone is compared, because the observer itself destroyed the old preview. A
        // drawing that is not there counts as empty text, which is what a new part must leave
        // behind.
        EXPECT_EQ(after.count("KEYPLATE.drw") ? after["KEYPLATE.drw"] : "", c.over ? Drw("old") : "");
    }
}

// Where the folders' locks could not be made (a full disk: no lock can name its holder), the
// import ended by a signal, the failure naming none of its copies. It now says which folder and
// why, and keeps every file.
TEST_F(ImportTest, AnImportWhoseFoldersCannotBeLockedSaysWhyAndKeepsEveryFile) {
    struct Case {
        const char* name;
        const char* file;
        bool subRoutine;
        bool over;  // the job already has that part
        const char* kept;
    };
    const Case cases[] = {
        {"a drawing over a part", "KEYPLATE.drw", false, true, "\"KEYPLATE\" Is Kept As It Was !"},
        {"a new program", "KEYPLATE.prg", false, false, "\"KEYPLATE\" Has Not Been Imported !"},
        {"a sub-routine", "O1000", true, false, "\"O1000\" Has Not Been Imported !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        ScriptedUi answers;
        ASSERT_TRUE(MakeDirectories(fresh / "src"));
        ASSERT_TRUE(MakeDirectories(fresh / "job"));
        // All three sources are written for each case, and the case picks the one to import.
        fresh.Write("src/KEYPLATE.drw", Drw("new"));
        fresh.Write("src/KEYPLATE.prg", "new prg");
        fresh.Write("src/O1000", "new sub");
        if (c.over) {
            fresh.Write("job/KEYPLATE.drw", Drw("old"));
            fresh.Write("job/KEYPLATE.bmp", "old bmp");
            answers.Answer(MessageAnswer::Yes);
        }
        answers.Answer(MessageAnswer::Ok);
        Contents before;
        for (const auto& e : ListDirectory(fresh / "job")) before[e.name] = fresh.Read("job/" + e.name);
        std::int16_t imported = -1;
        {
            // With a limit of 0 not a single byte can be written, so a lock file cannot take the
            // name of its holder. The fixture files have to be written before this point.
            FileSizeLimit full(0);
            imported = c.subRoutine ? ImportSubRoutine(answers, fresh / "src", fresh / "job", c.file)
                                    : ImportJobFile(answers, fresh / "src", fresh / "job", c.file);
        }
        EXPECT_EQ(imported, 0);
        ASSERT_FALSE(answers.Texts().empty());
        const std::string told = answers.Texts().back();
        EXPECT_EQ(told.rfind("Unable To Copy \"" + (fresh / "src/") + c.file + "\" To \"" + (fresh / "job/"), 0), 0u)
            << told;
        // The job's, the folder changed: the source, only read, is read without a lock.
        EXPECT_NE(told.find("\n\n" + (fresh / "job") + ": cannot be written (File too large)\n\n"), std::string::npos)
            << told;
        EXPECT_FALSE(PathExists(fresh / "src/~Folder.lck"));
        EXPECT_EQ(told.substr(told.size() - std::string(c.kept).size()), c.kept) << told;
        Contents after;
        for (const auto& e : ListDirectory(fresh / "job")) after[e.name] = fresh.Read("job/" + e.name);
        EXPECT_EQ(after, before);
    }
}

// The observer that ends the process once the first of the part's files is in place.
void DieAfterTheFirstFile(CommitPoint point, const std::string& target) {
    // _exit ends the process without running destructors, so no clean-up gets a chance and the
    // folder is left as a kill would leave it. The status 9 differs from the 0 returned when the
    // import runs to its end.
    if (point == CommitPoint::AfterRename && BaseName(target).rfind("PART.", 0) == 0) _exit(9);
}

// Killed while an import over a part put its files in place, the job held the new drawing
// beside the old preview. The next import into the job completes the first one, and says so.
TEST_F(ImportTest, AnImportKilledHalfWayIsCompletedByTheNextImport) {
    Put("src", {{"PART.drw", Drw("new")}, {"PART.bmp", "new bmp"}, {"OTHER.prg", "other"}});
    Put("job", {{"PART.drw", Drw("old")}, {"PART.bmp", "old bmp"}});
    {
        // The child works on its own copy of memory but on the same folders. Its observer, its
        // queued answer and its message texts do not reach the parent, which is why the parent
        // later counts a single text.
        ForkedChild child([&] {
            SetCommitObserver(&DieAfterTheFirstFile);
            ui.Answer(MessageAnswer::Yes);
            (void)Import("PART.drw");
            return 0;
        });
        const ProcessEnd end = child.Wait();
        ASSERT_EQ(end.Status, 9) << end.Text();
    }
    // One of the two is new, the other old: the step was cut in two.
    ASSERT_NE(dir.Read("job/PART.drw") == Drw("new"), dir.Read("job/PART.bmp") == "new bmp");
    ui.Answer(MessageAnswer::Ok);  // what was put in place
    // OTHER.prg has nothing to do with the cut import and is new to the job, so it asks no
    // question. The one text is the notice about the files of PART, and the count covers OTHER.prg
    // alone.
    EXPECT_EQ(Import("OTHER.prg"), 1);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_NE(ui.Texts()[0].find(dir / "job/PART."), std::string::npos) << ui.Texts()[0];
    EXPECT_EQ(dir.Read("job/PART.drw"), Drw("new"));
    EXPECT_EQ(dir.Read("job/PART.bmp"), "new bmp");
    // Working files carry a tilde in their names, as the lock ~Folder.lck does. None may be left
    // once the cut import has been completed.
    for (const auto& e : ListDirectory(dir / "job")) EXPECT_EQ(e.name.find('~'), std::string::npos) << e.name;
}

TEST(ImportTexts, QuestionsAndNoticesByKindAndCount) {
    using reverse::ImportPrograms;
    using reverse::ImportSubRoutines;
    // A single file is named, several are counted. The job's name appears for programs but not for
    // sub-routines, whose question ignores the third argument.
    EXPECT_EQ(reverse::ImportQuestion(ImportPrograms, {"PART.drw"}, "Tarnivex"), "Import \"PART.drw\"\nTo \"Tarnivex\" ?");
    EXPECT_EQ(reverse::ImportQuestion(ImportPrograms, {"a", "b", "c"}, "Job 2"), "Import 3 Files\nTo \"Job 2\" ?");
    EXPECT_EQ(reverse::ImportQuestion(ImportSubRoutines, {"O1000"}, "x"), "Import \"O1000\" ?");
    EXPECT_EQ(reverse::ImportQuestion(ImportSubRoutines, {"a", "b"}, "x"), "Import 2 Sub-Routines ?");
    struct Case {
        std::int16_t kind;
        // The count is wider than the 16 bits of the kind. The row with 40000 lies above 32767, so
        // it would show a wrong number if the count were narrowed on the way.
        int count;
        const char* text;
    } cases[] = {{ImportPrograms, 0, "No Files Imported !"},
                 {ImportPrograms, 1, "1 File Imported !"},
                 {ImportPrograms, 2, "2 Files Imported !"},
                 {ImportPrograms, 40000, "40000 Files Imported !"},
                 {ImportSubRoutines, 0, "No Sub-Routines Imported !"},
                 {ImportSubRoutines, 1, "1 Sub-Routine Imported !"},
                 {ImportSubRoutines, 12, "12 Sub-Routines Imported !"}};
    for (const Case& c : cases) EXPECT_EQ(reverse::ImportedNotice(c.kind, c.count), c.text);
}

TEST_F(ImportTest, TheDialogsOkNeedsASelectionAsksOnceAndRemembersTheFolder) {
    using reverse::ImportDialogField;
    // An empty result means that the selection is acceptable. Otherwise it holds the message and
    // the field that gets the focus.
    const auto none = reverse::CheckImportSelection(reverse::ImportPrograms, {});
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->Message, "No Files Selected !");
    EXPECT_EQ(none->Focus, ImportDialogField::FileList);
    EXPECT_EQ(reverse::CheckImportSelection(reverse::ImportSubRoutines, {})->Message, "No Sub-Routines Selected !");
    EXPECT_FALSE(reverse::CheckImportSelection(reverse::ImportPrograms, {"A.prg"}).has_value());

    Put("src", {{"A.prg", "A"}, {"B.nc", "B"}});
    Put("job", {});
    Suite suite;
    suite.JobDirectoryName = "Tarnivex";
    suite.JobDirectory = dir / "job/";
    std::string remembered = "before";
    ui.Answer(MessageAnswer::No);
    // Declining gives no field to go back to and copies nothing, yet the source folder is
    // remembered all the same.
    EXPECT_FALSE(reverse::ImportSelection(suite, ui, reverse::ImportPrograms, dir / "src/", {"A.prg"}, remembered));
    EXPECT_TRUE(In("job").empty());
    EXPECT_EQ(remembered, dir / "src/");

    // One Yes serves for both files, and the Ok closes the closing notice. B.nc becomes B.nc.prg,
    // as in a single import.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(
        reverse::ImportSelection(suite, ui, reverse::ImportPrograms, dir / "src/", {"A.prg", "B.nc"}, remembered));
    EXPECT_EQ(In("job"), (Contents{{"A.prg", "A"}, {"B.nc.prg", "B"}}));
    EXPECT_EQ(ui.messages.back().text, reverse::ImportedNotice(reverse::ImportPrograms, 2));

    // A source gone after the choice keeps the dialog on the drive list and remembers nothing.
    remembered = "before";
    // The question is answered with Yes before the folder is found to be gone, and the Ok closes
    // the message about it.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(reverse::ImportSelection(suite, ui, reverse::ImportPrograms, dir / "gone/", {"A.prg"}, remembered),
              ImportDialogField::DriveList);
    EXPECT_EQ(ui.messages.back().text, "Disc Not Ready !");
    EXPECT_EQ(remembered, "before");
}

}  // namespace
}  // namespace tarnivex::test
