// The shape library's steps killed part-way, and what the next start of the shape library leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>

#include "common/machine_list.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"
#include "shape_tree.h"
#include "shapes/shape_start.h"
#include "shapes/shape_store.h"

namespace tarnivex {
namespace {

using test::ScriptedUi;
using test::ShapeTree;

class ShapeKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        shapes.Start(suite);
        // The profiling machine's tree exists as its own start would make it; machine 1 stays current.
        Suite other = suite;
        ASSERT_TRUE(Succeeded(LoadMachine(other, 2, "")));
        ASSERT_TRUE(Succeeded(LoadMachine(suite, 1, "")));
    }
    std::string Data() const { return shapes.tree.DataDirectory(); }

    ShapeTree shapes;
    Suite suite;
    ScriptedUi ui;
};

// Every entry below a folder, relative to it, a folder's with a "/": what a step leaves too, but
// a folder's lock, which a killed holder leaves for the next to take over.
std::map<std::string, std::string> EntriesBelow(const std::string& root) {
    std::map<std::string, std::string> out;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = std::filesystem::relative(it->path(), root).string();
        if (it->path().filename() == kFolderLockName) continue;
        if (it->is_directory()) out[relative + "/"] = "";
        else out[relative] = ReadFileBytes(it->path().string()).value_or("<unreadable>");
    }
    return out;
}

std::string Listed(const std::map<std::string, std::string>& entries) {
    std::string text;
    for (const auto& [path, bytes] : entries) text += "  " + path + "\n";
    return text;
}

int killAt = 0;
int seamsSeen = 0;
void KillAtSeam(CommitPoint, const std::string&) {
    if (++seamsSeen == killAt) std::raise(SIGKILL);
}

// A copy into another machine's library made the folders it goes into (the machine's, the
// type's, the compensation's) before its step began: killed at any of its seams, it left them
// empty, and the next start kept them. Now a copy killed anywhere leaves, once the shape library
// has started again, the destination as it was or with the whole shape; a folder the user made
// there stays.
TEST_F(ShapeKillTest, ACopyKilledAtAnySeamLeavesNoFolderOfItAfterTheNextStart) {
    const std::string from = shapes.Shapes("PUNCH1") + "Circle/Inside/8/";
    ASSERT_TRUE(MakeDirectories(from));
    ASSERT_TRUE(Succeeded(ReplaceFile(from + "0.drw", test::DrawingBytes("round"))));
    ASSERT_TRUE(Succeeded(ReplaceFile(from + "0.bmp", "round picture")));
    shapes.AddCustomShape("PUNCH1", "Hook", true);
    const std::string all = Data() + "Shapes/";
    const auto fresh = [&](const std::string& path) { std::filesystem::remove_all(all + path); };
    const auto made = [&](const std::string& path) { ASSERT_TRUE(MakeDirectories(all + path)); };
    struct Case {
        const char* name;
        const char* type;
        const char* compensation;
        const char* size;
        const char* machine;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"a machine without a library", "Circle", "Inside", "8", "NEW1", [&] { fresh("NEW1"); }},
        {"a library without the type", "Circle", "Inside", "8", "NEW2",
         [&] {
             fresh("NEW2");
             made("NEW2/Square");  // the user's, empty
         }},
        {"a type without the compensation", "Circle", "Inside", "8", "NEW3",
         [&] {
             fresh("NEW3");
             made("NEW3/Circle/Outside");
         }},
        {"a custom shape into a library without custom shapes", "Custom", "", "Hook", "NEW4",
         [&] {
             fresh("NEW4");
             made("NEW4/Circle");
         }},
        {"a custom shape beside others", "Custom", "", "Hook", "NEW5",
         [&] {
             fresh("NEW5");
             made("NEW5/Custom/Other");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copy = [&] { return CopyShapeToMachine(suite, ui, "PUNCH1", c.type, c.compensation, c.size, c.machine); };
        c.setup();
        const auto before = EntriesBelow(all);
        ASSERT_TRUE(copy().Ok);
        const auto after = EntriesBelow(all);
        ASSERT_NE(before, after);
        int kills = 0;
        for (int seam = 1; seam < 100; ++seam) {
            SCOPED_TRACE("killed at seam " + std::to_string(seam));
            c.setup();
            test::ForkedChild child([&] {
                killAt = seam;
                seamsSeen = 0;
                SetCommitObserver(KillAtSeam);
                return copy().Ok ? 0 : 1;
            });
            const ProcessEnd end = child.Wait();
            if (end == ProcessEnd{}) break;  // no seam left: the copy was made
            ASSERT_EQ(end, (ProcessEnd{0, SIGKILL}));
            ++kills;
            Suite next;
            next.StartDirectory = suite.StartDirectory;
            ScriptedUi startUi;
            startUi.AllowUnexpected();
            ShapeLibraryState state;
            ASSERT_TRUE(StartShapes(next, startUi, state).Ok);
            const auto now = EntriesBelow(all);
            EXPECT_TRUE(now == before || now == after) << "now:\n" << Listed(now);
        }
        EXPECT_GT(kills, 1);
    }
}

// A shape deleted part-way left its folder under a name of the deleting process, which the next
// start removed by that name's look: a user's folder so named was a shape's leftover too, hidden
// from the lists and removed. Nothing is taken by its name now: the user's folders stay listed
// and kept.
TEST_F(ShapeKillTest, AFolderNamedLikeAStepsLeftoverIsTheUsersListedAndKept) {
    const std::string custom = shapes.Shapes("PUNCH1") + "Custom/";
    shapes.AddCustomShape("PUNCH1", "Hook", false);
    for (const char* name : {".staged.999999", ".staged.1"}) {
        ASSERT_TRUE(MakeDirectories(custom + name));
        ASSERT_TRUE(Succeeded(ReplaceFile(custom + name + "/0.drw", test::DrawingBytes(name))));
    }
    Suite next;
    next.StartDirectory = suite.StartDirectory;
    ShapeLibraryState state;
    ASSERT_TRUE(StartShapes(next, ui, state).Ok);
    for (const char* name : {".staged.999999", ".staged.1"})
        EXPECT_EQ(test::DrawingMarker(shapes.Read(custom + name + "/0.drw")), name);
    EXPECT_EQ(FillSizeList(suite, "PUNCH1", "Custom", ""), (std::vector<std::string>{".staged.1", ".staged.999999", "Hook"}));
}

// The shape of the delete trials: a custom shape with its picture and two tooling folders.
void ToolingShape(const ShapeTree& shapes) {
    const std::string hook = shapes.Shapes("PUNCH1") + "Custom/Hook/";
    shapes.AddCustomShape("PUNCH1", "Hook", true);
    for (const char* library : {"Full Library", "Special"}) {
        ASSERT_TRUE(MakeDirectories(hook + library));
        ASSERT_TRUE(Succeeded(ReplaceFile(hook + library + "/Tooling.lkp", "Ring,2,0,90,a\r\n******\r\n")));
        ASSERT_TRUE(Succeeded(ReplaceFile(hook + library + "/2.drw", test::DrawingBytes(library))));
    }
}

// What differs between two trees: each entry that is in one of them only, or holds other bytes.
std::string Differences(const std::map<std::string, std::string>& now, const std::map<std::string, std::string>& expected) {
    std::string text;
    for (const auto& [path, bytes] : now) {
        const auto it = expected.find(path);
        if (it == expected.end()) text += "  left: " + path + "\n";
        else if (it->second != bytes) text += "  changed: " + path + "\n";
    }
    for (const auto& [path, bytes] : expected)
        if (!now.count(path)) text += "  missing: " + path + "\n";
    return text;
}

// Killed at any seam of its step, a delete leaves the library as it was or exactly as a delete
// that was never killed leaves it (no emptied folder, nothing hidden) once the shape library has
// started again; the next delete, with no start between, leaves it as an unkilled one. The same
// on a disk that links and on one that does not. The folders beside it, the user's empty one
// too, stay.
TEST_F(ShapeKillTest, AShapeDeleteKilledAtAnySeamEndsAsBeforeOrAsAnUnkilledDelete) {
    const std::string all = Data() + "Shapes/";
    const std::string custom = shapes.Shapes("PUNCH1") + "Custom/";
    const auto del = [&] { return DeleteShape(suite, ui, "PUNCH1", "Custom", "", "Hook"); };
    const auto setup = [&] {
        std::filesystem::remove_all(custom + "Hook");
        ToolingShape(shapes);
        ASSERT_TRUE(MakeDirectories(custom + "Mine"));  // the user's, empty
    };
    const auto start = [&] {
        Suite next;
        next.StartDirectory = suite.StartDirectory;
        ScriptedUi startUi;
        startUi.AllowUnexpected();
        ShapeLibraryState state;
        ASSERT_TRUE(StartShapes(next, startUi, state).Ok);
    };
    // The next delete locks every folder of the shape before it settles them: the locks a kill
    // left there are taken over, which changes nothing the step noted.
    const auto deleteAgain = [&] {
        ScriptedUi again;
        again.AllowUnexpected();
        const Result<bool> deleted = DeleteShape(suite, again, "PUNCH1", "Custom", "", "Hook");
        ASSERT_TRUE(deleted.Ok()) << deleted.Failure().Text();
    };
    // Another program's step in a tooling folder of the shape that finds nothing to change there
    // takes over the lock the kill left and lets it go (its file goes): what the shape holds is
    // the same, and the next start completes the delete.
    const auto lockedMeanwhile = [&] {
        if (DirectoryExists(custom + "Hook/Special")) {
            FolderLock lock;
            ASSERT_EQ(lock.TryTake({custom + "Hook/Special"}, "Tarnishp: Copy Tooling Option"), FolderLock::Outcome::Taken);
            lock.Release();
        }
        start();
    };
    const struct {
        const char* name;
        std::function<void()> next;
        bool deletes;  // ends deleted whatever the kill left
    } nexts[] = {{"the next start", start, false},
                 {"the next delete", deleteAgain, true},
                 {"a tooling folder's lock taken and let go, then the next start", lockedMeanwhile, false}};
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "a disk that links" : "a disk without links");
        SetFoldersWithoutLinks(links ? std::vector<std::string>{} : std::vector<std::string>{Data()});
        setup();
        const auto before = EntriesBelow(all);
        ASSERT_TRUE(del().Ok());
        const auto after = EntriesBelow(all);
        ASSERT_NE(before, after);
        ASSERT_EQ(after.count("PUNCH1/Custom/Mine/"), 1u);
        for (const auto& n : nexts) {
            SCOPED_TRACE(n.name);
            int keptWhole = 0;
            int deleted = 0;
            for (int seam = 1; seam < 200; ++seam) {
                SCOPED_TRACE("killed at seam " + std::to_string(seam));
                setup();
                test::ForkedChild child([&] {
                    killAt = seam;
                    seamsSeen = 0;
                    SetCommitObserver(KillAtSeam);
                    return del().Ok() ? 0 : 1;
                });
                const ProcessEnd end = child.Wait();
                if (end == ProcessEnd{}) break;  // no seam left: the delete was made
                ASSERT_EQ(end, (ProcessEnd{0, SIGKILL}));
                // Whether every entry of the shape is still there as it was (a note beside them or not).
                const auto killed = EntriesBelow(all);
                const bool whole = std::all_of(before.begin(), before.end(), [&](const auto& entry) {
                    const auto it = killed.find(entry.first);
                    return it != killed.end() && it->second == entry.second;
                });
                n.next();
                const auto now = EntriesBelow(all);
                if (now == after) ++deleted;
                else if (now == before && !n.deletes) ++keptWhole;
                else ADD_FAILURE() << "unlike an unkilled delete:\n" << Differences(now, after);
                if (!n.deletes && !whole) {
                    EXPECT_TRUE(now == after) << "once anything of the shape went:\n" << Differences(now, after);
                }
            }
            // Seams both before and after the step was taken.
            EXPECT_GT(deleted, 0);
            if (!n.deletes) {
                EXPECT_GT(keptWhole, 0);
            }
        }
    }
    SetFoldersWithoutLinks({});
}

// A link in a shape folder goes as a link: what it points to stays.
TEST_F(ShapeKillTest, DeleteShapeRemovesLinksAndNeverWhatTheyPointTo) {
    ToolingShape(shapes);
    const std::string hook = shapes.Shapes("PUNCH1") + "Custom/Hook/";
    const std::string elsewhere = shapes.tree.DataDirectory() + "Elsewhere/";
    ASSERT_TRUE(MakeDirectories(elsewhere));
    ASSERT_TRUE(Succeeded(ReplaceFile(elsewhere + "keep.drw", "keep")));
    ASSERT_EQ(::symlink((elsewhere + "keep.drw").c_str(), (hook + "linked.drw").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (hook + "Linked Library").c_str()), 0);
    EXPECT_EQ(DeleteShape(suite, ui, "PUNCH1", "Custom", "", "Hook"), true);
    EXPECT_FALSE(PathExists(hook));
    EXPECT_EQ(shapes.Read(elsewhere + "keep.drw"), "keep");
}

}  // namespace
}  // namespace tarnivex
