// Libraries and turrets made, copied or deleted by a program that is killed half way, or by two
// programs at once: a library or a turret is there whole or not at all, and no change is lost.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/forked_child.h"
#include "fixtures/held_turns.h"
#include "fixtures/rival_saves.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "common/tool_records.h"
#include "platform/files.h"
#include "platform/step_journal.h"
#include "tooling/chosen_tools.h"
#include "tooling/library_dialog.h"
#include "tooling/tool_commit.h"
#include "tooling/tool_library.h"
#include "tooling/turret_actions.h"
#include "tooling/turret_index.h"
#include "tooling/turret_rows.h"

namespace tarnivex {
namespace {

// The kill comes after the n-th rename of a step (a note's copy, or a file put in place).
int killAfter = 0;
int seen = 0;
void KillAfterRename(CommitPoint point, const std::string&) {
    if (point == CommitPoint::AfterRename && ++seen == killAfter) ::raise(SIGKILL);
}

const std::vector<std::string> kToolFiles = {"1", "A", "B", "dft", "lkp"};
const std::vector<std::string> kTurretFiles = {"0", "1", "2", "lkp"};

// A machine "M1" of 24 stations whose current library is "Full Library", with library "Shop"
// (tool files 1, A, B, dft, lkp; turrets 0, 1 "Alpha", 2 "Gamma" and the index).
struct Machine {
    test::TempDir dir;
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;

    Machine() {
        suite.DataDirectory = dir.Path() + "data/";
        suite.MachineStem = "M1";
        suite.Punching = true;
        suite.TurretStationCount = 24;
        EXPECT_TRUE(MakeDirectories(Tools()));
        EXPECT_TRUE(MakeDirectories(Turrets()));
        suite.Material.ToolLibraryName = "Full Library";
        Put(Tools() + "Full Library.lkp", "******\r\n");
        Library("Shop");
        suite.Material.ToolLibraryName = "Shop";
        suite.Material.ToolBase = Tools() + "Shop.";
        suite.Material.TurretBase = Turrets() + "Shop.";
        ui.AllowUnexpected();
    }
    void Library(const std::string& name) {
        for (const std::string& ext : kToolFiles) Put(Tools() + name + "." + ext, "tool file " + ext + "\r\n");
        Put(Tools() + name + ".dft", "");  // no defaults: a whole file of no records
        Put(Tools() + name + ".lkp", "Hook, 1 \r\n******\r\n");
        for (const std::string& ext : kTurretFiles) Put(Turrets() + name + "." + ext, "turret " + ext + "\r\n******\r\n");
        Put(Turrets() + name + ".lkp", "Alpha, 1 \r\nGamma, 2 \r\n******\r\n");
    }
    std::string Tools() const { return suite.DataDirectory + "Tools/M1/"; }
    std::string Turrets() const { return suite.DataDirectory + "Turrets/M1/"; }
    static void Put(const std::string& path, const std::string& content) { ASSERT_TRUE(ReplaceFile(path, content)); }
    static std::string Read(const std::string& path) { return ReadFileBytes(path).value_or("<missing>"); }
    // The libraries the select list offers, as the next start shows them.
    std::vector<std::string> Listed() {
        state.LibraryMode = 1;
        suite.Material.ToolLibraryName = "Full Library";
        LibraryDialog dialog(suite, state, ui);
        dialog.Load();
        return dialog.SelectList.Items;
    }
    // The names of both folders that begin with `prefix`.
    std::vector<std::string> FilesOf(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const std::string& folder : {Tools(), Turrets()})
            for (const DirEntry& e : ListDirectory(folder))
                if (e.name.compare(0, prefix.size(), prefix) == 0) names.push_back(folder + e.name);
        return names;
    }
    // Library `name` holds every file of "Shop" with the same content.
    void ExpectWholeCopy(const std::string& name) const {
        for (const std::string& ext : kToolFiles)
            EXPECT_EQ(Read(Tools() + name + "." + ext), Read(Tools() + "Shop." + ext)) << name << "." << ext;
        for (const std::string& ext : kTurretFiles)
            EXPECT_EQ(Read(Turrets() + name + "." + ext), Read(Turrets() + "Shop." + ext)) << name << "." << ext;
    }
};

bool Contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Runs `step` in a child killed after the n-th point for n = 1, 2, ... until the step ends by
// itself; `check` looks at each machine the kill left (killed: false for the step that ended).
void KillAtEveryPoint(const std::function<void(Machine&)>& step,
                      const std::function<void(Machine&, bool killed)>& check,
                      const std::function<void(Machine&)>& prepare = {}) {
    for (int n = 1; n < 100; ++n) {
        SCOPED_TRACE("killed at point " + std::to_string(n));
        Machine machine;
        if (prepare) prepare(machine);
        test::ForkedChild child([&] {
            killAfter = n;
            seen = 0;
            SetCommitObserver(KillAfterRename);
            step(machine);
            return 0;
        });
        const ProcessEnd end = child.Wait();
        if (end == ProcessEnd{}) {
            EXPECT_GT(n, 1) << "the step was never cut";
            check(machine, false);
            return;
        }
        ASSERT_EQ(end, (ProcessEnd{0, SIGKILL}));
        check(machine, true);
    }
    ADD_FAILURE() << "the step never ended";
}

TEST(LibrarySteps, ACopyKilledBetweenAnyTwoFilesIsListedWholeOrNotAtAll) {
    KillAtEveryPoint(
        [](Machine& m) { (void)CreateLibrary(m.suite, "New", "Shop"); },
        [](Machine& m, bool killed) {
            if (Contains(m.Listed(), "New")) {
                m.ExpectWholeCopy("New");
                // Selected, it has its two turrets.
                { const auto told = SelectLibrary(m.suite, "New"); EXPECT_TRUE(told.empty()) << (told.empty() ? "" : told[0].Text()); }
                EXPECT_EQ(m.suite.Material.TurretCount, 2);
            } else {
                EXPECT_TRUE(killed);
                EXPECT_EQ(m.FilesOf("New."), std::vector<std::string>{}) << "left of a library that is not listed";
            }
            EXPECT_EQ(m.FilesOf("~"), std::vector<std::string>{});
        });
}

TEST(LibrarySteps, ADeleteKilledBetweenAnyTwoFilesLeavesTheLibraryWholeOrGone) {
    KillAtEveryPoint(
        [](Machine& m) { (void)DeleteLibraries(m.suite, {"Old"}); },
        [](Machine& m, bool killed) {
            if (Contains(m.Listed(), "Old")) {
                m.ExpectWholeCopy("Old");
            } else {
                EXPECT_EQ(m.FilesOf("Old."), std::vector<std::string>{}) << "left of a library that is not listed";
            }
            if (!killed) {
                EXPECT_FALSE(Contains(m.Listed(), "Old"));
            }
            EXPECT_EQ(m.FilesOf("~"), std::vector<std::string>{});
        },
        [](Machine& m) { m.Library("Old"); });
}

// A library that is not there whole is not made current with empty files in place of its own.
TEST(LibrarySteps, ALibraryWithoutItsIndexIsNotSelected) {
    Machine m;
    ASSERT_TRUE(RemoveFile(m.Tools() + "Shop.lkp"));
    m.suite.Material.ToolLibraryName = "Full Library";
    const std::vector<Status> failures = SelectLibrary(m.suite, "Shop");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].Text().find("Library \"Shop\" Is Not There Whole"), std::string::npos) << failures[0].Text();
    EXPECT_EQ(m.suite.Material.ToolLibraryName, "Full Library");
    EXPECT_FALSE(PathExists(m.Tools() + "Shop.lkp"));
}

// The dialog listed "Old" as a source; another tool library deleted it before Ok. The copy made
// an empty library and said nothing, as it did from a name that never was a library.
TEST(LibrarySteps, InitialisingAsALibraryThatIsNotThereIsRefusedByName) {
    Machine m;
    m.Library("Old");
    ASSERT_TRUE(DeleteLibraries(m.suite, {"Old"}).empty());
    for (const std::string source : {"Old", "Nowhere"}) {
        SCOPED_TRACE(source);
        const std::vector<Status> failures = CreateLibrary(m.suite, "New", source);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].Text(),
                  m.Tools() + source + ".lkp: Library \"" + source + "\" Is Not There: Library \"New\" Was Not Made From It");
        EXPECT_EQ(m.FilesOf("New"), std::vector<std::string>{});
        EXPECT_FALSE(Contains(m.Listed(), "New"));
    }
    // "Empty" and a library that is there still make one.
    EXPECT_TRUE(CreateLibrary(m.suite, "New", "Shop").empty());
    m.ExpectWholeCopy("New");
}

// A library whose turret index alone was lost used to be selected with an empty index written
// over its turrets, which then were never listed again. It is selected (its tools are whole), the
// index is named, and no step on its turrets writes an index from nothing.
TEST(LibrarySteps, ALostTurretIndexIsNamedAndNoTurretStepMakesItAnew) {
    Machine m;
    ASSERT_TRUE(RemoveFile(m.Turrets() + "Shop.lkp"));
    const std::string lost = m.Turrets() + "Shop.lkp: Turret Index Not Found, Though Saved Turrets Are There";
    const auto namesIt = [&](const std::string& text) { return text.rfind(lost, 0) == 0; };
    m.suite.Material.ToolLibraryName = "Full Library";
    const std::vector<Status> told = SelectLibrary(m.suite, "Shop");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(namesIt(told[0].Text())) << told[0].Text();
    EXPECT_EQ(m.suite.Material.ToolLibraryName, "Shop");
    EXPECT_EQ(m.suite.Material.TurretCount, 0);

    const auto saved = ReadSavedTurrets(m.Turrets() + "Shop.lkp");
    ASSERT_FALSE(saved);
    EXPECT_TRUE(namesIt(saved.Failure().Text())) << saved.Failure().Text();
    TurretWindowState turrets;
    turrets.CurrentTurret = {"Zeta", 0};
    const Status made = SaveTurret(m.suite, turrets, {});
    EXPECT_TRUE(namesIt(made.Text())) << made.Text();
    m.ui.messages.clear();
    EXPECT_EQ(NameTurretCopy(m.suite, m.ui, {"Alpha", 1}, "Beta"), CopyNameOutcome::Done);
    m.ui.Answer(MessageAnswer::Yes);
    DeleteTurrets(m.suite, m.ui, {{"Alpha", 1}});
    ASSERT_EQ(m.ui.Texts().size(), 3u);
    EXPECT_TRUE(namesIt(m.ui.Texts()[0])) << m.ui.Texts()[0];
    EXPECT_EQ(m.ui.Texts()[1], "Delete \"Alpha\" ?");
    EXPECT_TRUE(namesIt(m.ui.Texts()[2])) << m.ui.Texts()[2];
    EXPECT_FALSE(PathExists(m.Turrets() + "Shop.lkp"));
    for (const std::string& ext : kTurretFiles) {
        if (ext != "lkp") {
            EXPECT_EQ(m.Read(m.Turrets() + "Shop." + ext), "turret " + ext + "\r\n******\r\n");
        }
    }
    EXPECT_FALSE(PathExists(m.Turrets() + "Shop.3"));
}

// What both folders hold, file by file.
std::map<std::string, std::string> FolderContents(const Machine& m) {
    std::map<std::string, std::string> contents;
    for (const std::string& folder : {m.Tools(), m.Turrets()})
        for (const DirEntry& e : ListDirectory(folder)) contents[folder + e.name] = Machine::Read(folder + e.name);
    return contents;
}

// An older version of the suite noted a library's or a turret's step as "Shop.journal" beside
// it, in a form this one no longer reads. Delete Tool went on past such a note as if it were not
// there, and so did every other step on the library. Each stops at it now, naming it with what
// the user can do, as at any note that cannot be settled, and nothing changes.
TEST(LibrarySteps, AnOlderVersionsNoteBesideALibraryStopsEveryStepNamingIt) {
    const std::string older = "TARNIVEX GROUP 1\n4242\n1\nA\n-\n3\nnew\nEND\n";
    const auto tool = [](float size) {
        ToolRecord t;
        t.ShapeCode = "A";
        t.ShapeName = FixedName(ShapeNameOf('A'));
        t.Dims = {size, 0, 0, 0};
        t.Stations[0] = {1, 10};
        t.SettingsIndex = 1;
        return t;
    };
    const struct {
        const char* what;
        bool turrets;  // the note is beside the turrets, else beside the tools
        std::function<std::string(Machine&)> step;  // what the user is told
    } cases[] = {
        {"Delete Tool", false,
         [](Machine& m) {
             std::array<DefaultToolRecord, 4> defaults{};
             return DeleteTools(m.suite.Material.ToolBase, 'A', test::Listed(m.Tools() + "Shop.A", {1}), defaults)
                 .Text();
         }},
        {"Add Tool", false,
         [&](Machine& m) {
             std::array<DefaultToolRecord, 4> defaults{};
             const auto added = InsertOrReplaceTool(m.suite.Material.ToolBase, 'A', tool(7), nullptr,
                                                    ToolInsertionRule::FirstDimension, true, defaults);
             return added ? std::string() : added.Failure().Text();
         }},
        {"Default Tools", false,
         [](Machine& m) {
             std::array<DefaultToolRecord, 4> defaults{};
             return SetDefaultTool(m.suite.Material.ToolBase, 'A', test::ListedOne(m.Tools() + "Shop.A", 2), kNibbling,
                                   {1, 10}, defaults)
                 .Text();
         }},
        {"Delete Library", false,
         [](Machine& m) {
             const std::vector<Status> failures = DeleteLibraries(m.suite, {"Old"});
             return failures.empty() ? std::string() : failures.front().Text();
         }},
        {"Duplicate Turret", true,
         [](Machine& m) {
             (void)NameTurretCopy(m.suite, m.ui, {"Alpha", 1}, "Beta");
             return m.ui.Texts().empty() ? std::string() : m.ui.Texts().front();
         }},
        {"Delete Turret", true,
         [](Machine& m) {
             m.ui.Answer(MessageAnswer::Yes);
             DeleteTurrets(m.suite, m.ui, {{"Alpha", 1}});
             return m.ui.Texts().size() < 2 ? std::string() : m.ui.Texts()[1];
         }},
        {"Save Turret", true,
         [](Machine& m) {
             TurretWindowState turrets;
             turrets.CurrentTurret = {"Zeta", 0};
             return SaveTurret(m.suite, turrets, {}).Text();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        m.Library("Old");
        ASSERT_TRUE(WriteToolFile(m.Tools() + "Shop.A", {tool(5), tool(10), tool(20)}));
        const std::string note = (c.turrets ? m.Turrets() : m.Tools()) + "Shop.journal";
        m.Put(note, older);
        const auto before = FolderContents(m);
        const std::string told = c.step(m);
        EXPECT_NE(told.find(note + ": was written by an older version of the suite"), std::string::npos) << told;
        EXPECT_NE(told.find("Keep the files you want"), std::string::npos) << told;
        std::vector<std::string> changed;
        const auto after = FolderContents(m);
        for (const auto& [path, bytes] : before)
            if (!after.count(path) || after.at(path) != bytes) changed.push_back(path);
        for (const auto& [path, bytes] : after)
            if (!before.count(path)) changed.push_back(path);
        EXPECT_EQ(changed, std::vector<std::string>{});
    }
    // The start names it too, and lets it go only when the user says so.
    Machine m;
    m.Put(m.Tools() + "Shop.journal", older);
    m.ui.Answer(MessageAnswer::No);
    EXPECT_FALSE(SettleToolingFoldersTold(m.suite.DataDirectory, "M1", m.ui));
    ASSERT_EQ(m.ui.Texts().size(), 1u);
    EXPECT_NE(m.ui.Texts()[0].find(m.Tools() + "Shop.journal"), std::string::npos) << m.ui.Texts()[0];
    EXPECT_TRUE(PathExists(m.Tools() + "Shop.journal"));
}

// One tool library deletes "Shop" while another makes it current. The select looked at the
// library before the deletion had taken it, said nothing, and the second program went on with a
// library that was gone. Now it waits for the deletion, then finds the library gone and says so,
// and its current library stays.
TEST(LibrarySteps, ALibrarySelectedWhileAnotherProgramDeletesItIsRefusedByName) {
    Machine m;
    m.suite.Material.ToolLibraryName = "Full Library";
    const test::RivalEnds ends = test::RunRivalSaves(
        [&] { return DeleteLibraries(m.suite, {"Shop"}).empty() ? 0 : 1; },
        [&] {
            const std::vector<Status> told = SelectLibrary(m.suite, "Shop");
            if (m.suite.Material.ToolLibraryName != "Full Library") return 1;
            return told.size() == 1 && told[0].Text() == m.Tools() + "Shop.lkp: Library \"Shop\" Is Not There Whole: It Was Not Selected" ? 0 : 2;
        });
    EXPECT_EQ(ends.First, ProcessEnd{});
    EXPECT_EQ(ends.Second, ProcessEnd{}) << "1: selected a library being deleted; 2: not told why";
    EXPECT_EQ(m.FilesOf("Shop."), std::vector<std::string>{});
}

// The delete list showed "Old"; another tool library deleted it before Ok. Nothing is left to
// delete: the user is told so, not left to think this deletion did it.
TEST(LibrarySteps, ALibraryListedForDeletionThatAnotherProgramDeletedIsTold) {
    Machine m;
    m.Library("Old");
    m.state.LibraryMode = kDeleteLibrary;
    LibraryDialog dialog(m.suite, m.state, m.ui);
    dialog.Load();
    ASSERT_EQ(dialog.DeleteList.Items, (std::vector<std::string>{"Full Library", "Old"}));
    test::ForkedChild other([&] { return DeleteLibraries(m.suite, {"Old"}).empty() ? 0 : 1; });
    ASSERT_EQ(other.Wait(), ProcessEnd{});
    dialog.DeleteSelected = {false, true};
    m.ui.messages.clear();
    m.ui.Answer(MessageAnswer::Yes);
    m.ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(dialog.Ok());
    EXPECT_EQ(m.ui.Texts(), (std::vector<std::string>{
                                "Delete \"Old\" ?",
                                m.Tools() + "Old.lkp: The Libraries Have Changed Since Their List Was Read: Library "
                                            "\"Old\" Is No Longer There: Another Program Has Deleted It."}));
    EXPECT_TRUE(PathExists(m.Tools() + "Full Library.lkp"));
    EXPECT_TRUE(PathExists(m.Tools() + "Shop.lkp"));
}

// Every turret the index lists has its file, and no numbered file is left unlisted.
void ExpectTurretsAgree(Machine& m) {
    const auto entries = ReadTurretEntries(m.Turrets() + "Shop.lkp");
    ASSERT_TRUE(entries);
    std::set<int> listed;
    for (const TurretIndexEntry& e : *entries) listed.insert(e.Number);
    for (int n = 1; n < 10; ++n)
        EXPECT_EQ(PathExists(m.Turrets() + "Shop." + std::to_string(n)), listed.count(n) == 1) << "turret " << n;
    EXPECT_FALSE(PathExists(m.Turrets() + "\x7f~Shop.journal.jnl"));
    EXPECT_FALSE(PathExists(m.Turrets() + "Shop.deleting"));
}

TEST(TurretSteps, ACopyDeletionOrNewTurretKilledAtAnyRenameLeavesTheIndexAndFilesAgreeing) {
    const struct {
        const char* what;
        std::function<void(Machine&)> step;
        std::vector<std::string> done;  // the index once the step ended
    } cases[] = {
        {"copy Alpha as Beta",
         [](Machine& m) { (void)NameTurretCopy(m.suite, m.ui, {"Alpha", 1}, "Beta"); },
         {"Alpha", "Beta", "Gamma"}},
        {"delete Alpha",
         [](Machine& m) {
             m.ui.Answer(MessageAnswer::Yes);
             DeleteTurrets(m.suite, m.ui, {{"Alpha", 1}});
         },
         {"Gamma"}},
        {"save a new turret",
         [](Machine& m) {
             TurretWindowState turrets;
             turrets.CurrentTurret = {"Zeta", 0};
             (void)SaveTurret(m.suite, turrets, {});
         },
         {"Alpha", "Gamma", "Zeta"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KillAtEveryPoint(c.step, [&](Machine& m, bool killed) {
            // The next start.
            m.suite.Material.ToolLibraryName = "Full Library";
            EXPECT_TRUE(SelectLibrary(m.suite, "Shop").empty());
            ExpectTurretsAgree(m);
            const auto entries = ReadTurretEntries(m.Turrets() + "Shop.lkp");
            ASSERT_TRUE(entries);
            std::vector<std::string> names;
            for (const TurretIndexEntry& e : *entries) names.push_back(e.Name);
            if (!killed) {
                EXPECT_EQ(names, c.done);
            }
            if (Contains(names, "Beta")) {
                EXPECT_EQ(m.Read(m.Turrets() + "Shop.3"), m.Read(m.Turrets() + "Shop.1"));
            }
        });
    }
}

// Two tool libraries on one turret library: the other deletes Alpha (number 1) and duplicates
// Gamma as Delta, which takes Alpha's free number. This one's list, read before, still shows
// Alpha: its Delete, Duplicate and an edit's save of Alpha acted on Delta by the number. Now they find that
// number no longer Alpha's, say so by name, and leave Delta as it is.
TEST(TurretSteps, ATurretChosenFromAListIsActedOnOnlyWhileTheIndexStillListsIt) {
    const struct {
        const char* what;
        std::function<void(Machine&)> step;
        const char* notDone;
    } cases[] = {
        {"delete", [](Machine& m) {
             m.ui.Answer(MessageAnswer::Yes);
             DeleteTurrets(m.suite, m.ui, {{"Alpha", 1}});
         }, "Deleted"},
        {"duplicate", [](Machine& m) { (void)NameTurretCopy(m.suite, m.ui, {"Alpha", 1}, "Beta"); }, "Duplicated"},
        // Edit Turret's Ok wrote Alpha's stations over Delta's file.
        {"save an edit",
         [](Machine& m) {
             TurretWindowState turrets;
             turrets.CurrentTurret = {"Alpha", 1};
             if (const Status saved = SaveTurret(m.suite, turrets, {}); !saved) Tell(m.ui, saved.Text());
         },
         "Saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        test::ForkedChild other([&] {
            m.ui.Answer(MessageAnswer::Yes);
            DeleteTurrets(m.suite, m.ui, {{"Alpha", 1}});
            (void)NameTurretCopy(m.suite, m.ui, {"Gamma", 2}, "Delta");
            return 0;
        });
        ASSERT_EQ(other.Wait(), ProcessEnd{});
        const std::string index = m.Read(m.Turrets() + "Shop.lkp");
        ASSERT_EQ(index, "Gamma, 2\r\nDelta, 1 \r\n******\r\n");
        const std::string delta = m.Read(m.Turrets() + "Shop.1");
        ASSERT_EQ(delta, m.Read(m.Turrets() + "Shop.2"));
        c.step(m);
        EXPECT_EQ(m.Read(m.Turrets() + "Shop.lkp"), index);
        EXPECT_EQ(m.Read(m.Turrets() + "Shop.1"), delta);
        ExpectTurretsAgree(m);
        const std::string told = m.ui.Texts().back();
        EXPECT_NE(told.find("Turret \"Alpha\" Is No Longer There As Listed"), std::string::npos) << told;
        EXPECT_NE(told.find(std::string("It Was Not ") + c.notDone), std::string::npos) << told;
    }
}

// A deletion killed once the index no longer listed the turret, its note then cut: the next
// start dropped the cut note without a word and the station file stayed, listed by nothing.
void KillAfterTheIndex(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::AfterRename && BaseName(target) == "Shop.lkp") ::raise(SIGKILL);
}

TEST(TurretSteps, ADeletionCutAfterTheIndexWithItsNoteDamagedIsNamedNotDropped) {
    Machine m;
    test::ForkedChild child([&] {
        SetCommitObserver(KillAfterTheIndex);
        m.ui.Answer(MessageAnswer::Yes);
        DeleteTurrets(m.suite, m.ui, {{"Alpha", 1}});
        return 0;
    });
    ASSERT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
    std::vector<std::string> notes;
    for (const DirEntry& e : ListDirectory(m.Turrets()))
        if (IsStepNote(e.name) || e.name.find("deleting") != std::string::npos) notes.push_back(m.Turrets() + e.name);
    ASSERT_FALSE(notes.empty());
    for (const std::string& note : notes) {
        const std::string bytes = m.Read(note);
        m.Put(note, bytes.substr(0, bytes.size() / 2));
    }
    const Status settled = FinishTurretSteps(m.suite.Material.TurretBase);
    ASSERT_FALSE(settled) << "the cut note was dropped";
    const std::string text = settled.Text();
    EXPECT_NE(text.find(notes.front()), std::string::npos) << text;
    EXPECT_NE(text.find("Keep the files you want"), std::string::npos) << text;
    for (const std::string& note : notes) EXPECT_TRUE(PathExists(note)) << note;
    // The turret's station file is still there, and the index no longer lists it: both named
    // until the user settles it.
    EXPECT_TRUE(PathExists(m.Turrets() + "Shop.1"));
    EXPECT_TRUE(SelectLibrary(m.suite, "Shop").size() >= 1u);
}

// A note that cannot be settled is named with what to do, and its remedy is offered: No keeps
// it (and stops the step), Yes removes it and keeps every file as it is.
TEST(TurretSteps, ANoteThatCannotBeSettledIsNamedAndClearedOnlyWhenTheUserSaysSo) {
    Machine m;
    const std::string note = m.Turrets() + "\x7f~Shop.journal.jnl";
    m.Put(note, "junk, not a note");
    const std::string index = m.Read(m.Turrets() + "Shop.lkp");
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        m.ui.messages.clear();
        m.ui.Answer(answer);
        const bool clear = TellToolingSettlement(SettleToolingFolders(m.suite.DataDirectory, "M1"), m.ui);
        EXPECT_EQ(clear, answer == MessageAnswer::Yes);
        ASSERT_EQ(m.ui.Texts().size(), 1u);
        EXPECT_NE(m.ui.Texts()[0].find(PathAsListed(note)), std::string::npos) << m.ui.Texts()[0];
        EXPECT_NE(m.ui.Texts()[0].find("Remove The Note Now"), std::string::npos) << m.ui.Texts()[0];
        EXPECT_EQ(PathExists(note), answer == MessageAnswer::No);
        EXPECT_EQ(m.Read(m.Turrets() + "Shop.lkp"), index);
    }
}

// A message left open while the index's turn was held kept every other program that numbers or
// lists a turret waiting, for as long as the user took to read it.
TEST(TurretSteps, NoMessageIsShownWhileTheIndexTurnIsHeld) {
    const struct {
        const char* what;
        std::function<void(Machine&)> step;
        std::size_t messages;
    } cases[] = {
        {"a copy done", [](Machine& m) { (void)NameTurretCopy(m.suite, m.ui, {"Alpha", 1}, "Beta"); }, 1},
        {"a copy whose source cannot be read",
         [](Machine& m) {
             ASSERT_TRUE(RemoveFile(m.Turrets() + "Shop.1"));
             ASSERT_TRUE(MakeDirectories(m.Turrets() + "Shop.1"));
             (void)NameTurretCopy(m.suite, m.ui, {"Alpha", 1}, "Beta");
         },
         1},
        {"a deletion done",
         [](Machine& m) {
             m.ui.Answer(MessageAnswer::Yes);
             DeleteTurrets(m.suite, m.ui, {{"Alpha", 1}, {"Gamma", 2}});
         },
         2},
        {"a deletion whose station file cannot go",
         [](Machine& m) {
             ASSERT_TRUE(RemoveFile(m.Turrets() + "Shop.2"));
             ASSERT_TRUE(MakeDirectories(m.Turrets() + "Shop.2/held"));
             m.ui.Answer(MessageAnswer::Yes);
             DeleteTurrets(m.suite, m.ui, {{"Gamma", 2}});
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        std::vector<std::string> heldAt;
        m.ui.onMessage = [&](const Message& message) {
            if (test::HoldsATurn()) heldAt.push_back(message.text);
        };
        c.step(m);
        EXPECT_EQ(m.ui.messages.size(), c.messages);
        EXPECT_EQ(heldAt, std::vector<std::string>{});
    }
}

// Two programs duplicating a turret each at once, meeting at the replace: each copy gets a
// number of its own and its entry, and each entry's file holds its own source's stations.
TEST(TurretSteps, TwoCopiesMadeAtOnceAreBothKept) {
    Machine m;
    const auto copy = [&](TurretIndexEntry source, std::string name) {
        return [&m, source, name] {
            // The second waits for the turrets folder the first holds: it holds still there once.
            bool held = false;
            m.ui.beforeWait = [&held] {
                if (held) return;
                held = true;
                SetCommitObserver(nullptr);
                test::ForkedChild::Pause();
            };
            return NameTurretCopy(m.suite, m.ui, source, name) == CopyNameOutcome::Done ? 0 : 1;
        };
    };
    const test::RivalEnds ends = test::RunRivalSaves(copy({"Alpha", 1}, "Beta"), copy({"Gamma", 2}, "Delta"));
    EXPECT_EQ(ends.First, ProcessEnd{});
    EXPECT_EQ(ends.Second, ProcessEnd{});
    const auto entries = ReadTurretEntries(m.Turrets() + "Shop.lkp").value();
    std::vector<std::string> names;
    for (const TurretIndexEntry& e : entries) names.push_back(e.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Delta"}));
    const auto number = [&](const std::string& name) { return FindTurretNumber(entries, name, true); };
    EXPECT_NE(number("Beta"), number("Delta"));
    EXPECT_EQ(m.Read(TurretFilePath(m.Turrets() + "Shop.", number("Beta"))), m.Read(m.Turrets() + "Shop.1"));
    EXPECT_EQ(m.Read(TurretFilePath(m.Turrets() + "Shop.", number("Delta"))), m.Read(m.Turrets() + "Shop.2"));
    ExpectTurretsAgree(m);
}

}  // namespace
}  // namespace tarnivex
