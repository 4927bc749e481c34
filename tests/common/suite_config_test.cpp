#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/file_lists.h"
#include "common/machine_list.h"
#include "common/suite_config.h"
#include "fixtures/cut_off_restore.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using test::SuiteTree;
using test::TempDir;

class SuiteConfigTest : public ::testing::Test {
protected:
    SuiteConfigTest() : tree(dir) {}

    Suite Fresh(ProgramVariant variant = ProgramVariant::Tarnivex32) const {
        Suite s;
        s.Variant = variant;
        s.StartDirectory = tree.ProgramDirectory();
        return s;
    }
    std::vector<std::string> ConfigLines() const {
        return *ReadTextLines(tree.ProgramDirectory() + "Tarnivex.cfg");
    }
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

    TempDir dir;
    SuiteTree tree;
};

TEST(SuiteConfigText, ConfigValueTakesTextAfterFirstColon) {
    struct Case {
        const char* line;
        const char* value;
    } cases[] = {
        {"Nesting ? (Yes / No)                         : No", "No"},
        {"", ""},
        {"Label ends with colon :", ""},
        {"Path : C:\\Data\\x", "C:\\Data\\x"},  // a value keeps its own colon
        {"C:\\Tarnivex", "\\Tarnivex"},        // a label's drive colon eats the label
        {"   no colon here   ", "no colon here"},
        {"Tab\tkept :\tvalue ", "\tvalue"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConfigValue(c.line), c.value) << "line: " << c.line;
    EXPECT_TRUE(HasColon("A: [Floppy Disk]"));
    EXPECT_FALSE(HasColon("Job 7"));
    EXPECT_EQ(NumberText(12), " 12 ");
    EXPECT_EQ(NumberText(-3), "-3 ");
}

TEST_F(SuiteConfigTest, MachineNumberLineIsRoundedAndBelowOneSelectsMachineOne) {
    tree.Standard();
    struct Case {
        const char* line;
        int number;
    } cases[] = {{"0", 1}, {"-4", 1}, {" 2 ", 2}, {"2.5", 2}, {"3.5", 4}, {"2abc", 2}, {"  7.4xyz", 7}, {"&H3", 3}};
    for (const Case& c : cases) {
        tree.WriteConfig(c.line, "Tarnivex");
        Suite s = Fresh();
        ASSERT_TRUE(ReadSystemConfig(s)) << c.line;
        EXPECT_EQ(s.MachineNumber, c.number) << "line 4: " << c.line;
    }
    tree.WriteConfig("40000", "Tarnivex");
    Suite s = Fresh();
    const Status st = ReadSystemConfig(s);
    EXPECT_FALSE(st);
    EXPECT_NE(st.File.find("Tarnivex.cfg"), std::string::npos);
}

// A damaged configuration is named, with its line, in every program's start: a folder line of
// junk is not reported by the first file the start misses in it, and a machine line without a
// number does not select machine 1 without a word.
TEST_F(SuiteConfigTest, ADamagedConfigurationIsNamedWithItsLine) {
    tree.Standard();
    const std::string junk = "\x01\x9c\xf3 q\x7f\x02";
    const struct {
        const char* what;
        int line;
        std::string text;
        const char* cause;
    } cases[] = {
        {"program folder", 1, junk, "Program Folder Not Found"},
        {"data folder", 2, junk, "Data Folder Not Found"},
        {"job root", 3, tree.DataDirectory() + "no such folder", "Job Folder Not Found"},
        {"machine number", 4, "x2", "Machine Number Is Not A Number"},
        {"no machine number", 4, "", "Machine Number Is Not A Number"},
        {"machine number too large", 4, "40000", "Machine Number Out Of Range"},
    };
    const std::string cfg = tree.ProgramDirectory() + "Tarnivex.cfg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = {tree.ProgramDirectory(), tree.DataDirectory(), tree.JobRoot(), " 2 ",
                                          "Tarnivex", "******"};
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
        SuiteTree::WriteLines(cfg, lines);
        Suite s = Fresh(ProgramVariant::Brevlon);
        const Status st = StartSuite(s);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.File, cfg);
        EXPECT_EQ(st.Line, c.line);
        EXPECT_EQ(StartupMessage(st), std::string(c.cause) + " :\n\n" + cfg + ", line " + std::to_string(c.line) +
                                          "\n\nThe Program Cannot Continue !");
        EXPECT_EQ(*ReadTextLines(cfg), lines) << "the damaged file is left as it is";
    }
}

TEST_F(SuiteConfigTest, PathsGetTrailingSlashAndDriveQualifiedJobIsEmptied) {
    tree.Standard();
    SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cfg",
                          {"  " + tree.ProgramDirectory().substr(0, tree.ProgramDirectory().size() - 1) + "  ",
                           tree.DataDirectory(), "", " 2 ", "A:\\Jobs", "ignored", "also ignored"});
    Suite s = Fresh();
    ASSERT_TRUE(ReadSystemConfig(s));
    EXPECT_EQ(s.ProgramDirectory, tree.ProgramDirectory());
    EXPECT_EQ(s.DataDirectory, tree.DataDirectory());
    EXPECT_EQ(s.JobRoot, "/");
    EXPECT_EQ(s.MachineNumber, 2);
    EXPECT_EQ(s.JobDirectoryName, "");
    EXPECT_EQ(s.RevSubsDirectory, tree.DataDirectory() + "RevSubs/");
    EXPECT_EQ(s.UndoStem, tree.ProgramDirectory() + "Undo/Restore.");
    EXPECT_EQ(s.MachineCount, 2);
    ASSERT_EQ(s.MachineTable.size(), 3u);
    EXPECT_EQ(s.MachineTable[0].Number, 2);
    EXPECT_EQ(s.MachineTable[2].FileStem, "COMBI1");
}

TEST_F(SuiteConfigTest, MissingOrShortConfigurationFailsNamingTheFile) {
    Suite s = Fresh();
    Status st = ReadSystemConfig(s);
    EXPECT_FALSE(st);
    EXPECT_EQ(st.File, tree.ProgramDirectory() + "Tarnivex.cfg");

    SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cfg", {tree.ProgramDirectory(), tree.DataDirectory(),
                                                                     tree.JobRoot(), " 1 "});
    st = ReadSystemConfig(s);
    EXPECT_FALSE(st);
    EXPECT_NE(st.File.find("Tarnivex.cfg"), std::string::npos);
    EXPECT_NE(st.Cause.find("Short"), std::string::npos);
}

TEST_F(SuiteConfigTest, InstalledProgramsDecideFlagsAndSharedFolders) {
    struct Case {
        std::vector<std::string> programs;
        bool draw;
        bool reverse;
    } cases[] = {
        {{}, false, false},
        {{"Tarnidrw.exe"}, false, false},
        {{"Tarnidrw", "Tarniprg"}, true, false},  // the executables go without ".exe"
        {{"Tarnidrw.exe", "Tarnirvs.exe"}, false, false},
        {{"Tarnidrw.exe", "Tarniprg.exe", "Tarnirvs.exe"}, true, true},
    };
    for (const Case& c : cases) {
        TempDir local;
        SuiteTree t(local);
        t.WriteConfig();
        t.WriteMachineList({"1, One, PUNCH1, Kalvonis, Brevlon", "******"});
        t.WriteLines(t.ProgramDirectory() + "Reverse.lst", {"1, \"Generic\", GEN, Revgen", "******"});
        t.InstallPrograms(c.programs);
        Suite s;
        s.StartDirectory = t.ProgramDirectory();
        ASSERT_TRUE(ReadSystemConfig(s));
        EXPECT_EQ(s.DrawInstalled, c.draw);
        EXPECT_EQ(s.ReverseInstalled, c.reverse);
        EXPECT_EQ(s.ReverseCount, c.reverse ? 1 : 0);
        EXPECT_EQ(std::filesystem::is_directory(t.DataDirectory() + "Blocks"), c.draw);
        EXPECT_EQ(std::filesystem::is_directory(t.DataDirectory() + "Material"), c.draw);
        EXPECT_EQ(std::filesystem::is_directory(t.ProgramDirectory() + "Undo"), c.draw);
        EXPECT_EQ(std::filesystem::is_directory(t.DataDirectory() + "RevSubs"), c.reverse);
        if (c.reverse) {
            EXPECT_EQ(s.ReverseTable[1].PostProgram, "Revgen");
        }
    }
}

TEST_F(SuiteConfigTest, MissingReverseListFailsOnlyWhenReverseIsInstalled) {
    tree.Standard();
    Suite s = Fresh();
    EXPECT_TRUE(ReadSystemConfig(s));
    tree.InstallPrograms({"Tarnirvs.exe"});
    const Status st = ReadSystemConfig(s);
    EXPECT_FALSE(st);
    EXPECT_NE(st.File.find("Reverse.lst"), std::string::npos);
}

TEST_F(SuiteConfigTest, DefaultDataCopyIsMadeOnceFromPlainFilesOnly) {
    tree.Standard();
    SuiteTree::WriteLines(tree.DataFile("Sub/inner.txt"), {"x"});
    Suite s = Fresh();
    ASSERT_TRUE(ReadSystemConfig(s));
    const std::string def = tree.DataFile("Default/");
    EXPECT_TRUE(Exists(def + "PUNCH1.mch"));
    EXPECT_TRUE(Exists(def + "COMBI1.cms"));
    EXPECT_FALSE(Exists(def + "Sub"));
    EXPECT_EQ(*ReadFileBytes(def + "PUNCH1.mch"), *ReadFileBytes(tree.DataFile("PUNCH1.mch")));

    SuiteTree::WriteLines(tree.DataFile("NEW1.msr"), {"Later"});
    Suite again = Fresh();
    ASSERT_TRUE(ReadSystemConfig(again));
    EXPECT_FALSE(Exists(def + "NEW1.msr"));
}

// The first start is killed while it copies the data files into "Data/Default": the copy is
// whole beside it, about to take the folder's name.
void KillAtTheDefaultCopyOfTheMachineSpecification(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::BeforeRename && BaseName(target) == "Default") std::raise(SIGKILL);
}

// The next start completes the copy, with what the files held when the first start began: a
// file the user changed in between does not become the factory copy.
TEST_F(SuiteConfigTest, AFirstStartKilledWhileCopyingTheDefaultsIsCompletedByTheNextStart) {
    tree.Standard();
    const std::string data = tree.DataDirectory() + "Data/";
    std::map<std::string, std::string> factory;
    for (const DirEntry& e : ListDirectory(data)) factory[e.name] = *ReadFileBytes(data + e.name);
    ASSERT_GT(factory.size(), 8u);

    test::ForkedChild first([&] {
        SetCommitObserver(KillAtTheDefaultCopyOfTheMachineSpecification);
        Suite s = Fresh();
        return ReadSystemConfig(s) ? 0 : 1;
    });
    EXPECT_EQ(first.Wait(), (ProcessEnd{0, SIGKILL}));
    const auto copied = [&] {
        std::map<std::string, std::string> files;
        for (const DirEntry& e : ListDirectory(data + "Default")) files[e.name] = *ReadFileBytes(data + "Default/" + e.name);
        return files;
    };
    ASSERT_LT(copied().size(), factory.size()) << "the kill left the copy incomplete";
    SuiteTree::WriteLines(data + "PUNCH1.mch", {"changed by the user"});

    for (const ProgramVariant variant : {ProgramVariant::Brevlon, ProgramVariant::Tarnivex32}) {
        Suite s = Fresh(variant);
        ASSERT_TRUE(ReadSystemConfig(s));
        EXPECT_EQ(copied(), factory);
    }
    EXPECT_FALSE(PathExists(StepNotePath(data + "Default.jnl")));
}

// The first start is killed once the copy of the defaults has its name, before its note goes.
void KillOnceTheDefaultCopyIsInPlace(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::AfterRename && BaseName(target) == "Default") std::raise(SIGKILL);
}

// A note of the first start's copy that does not read whole (cut, a byte changed, or an older
// version's) cannot tell what the copy was; nothing is lost with it, since the copy can be made
// again from "Data": the start goes on, keeping a copy that was put in place whole and making
// one that was not, and tells the user, with the note removed. Every start, of every program,
// used to stop on it with "File Is Damaged".
TEST_F(SuiteConfigTest, ADamagedNoteOfTheFirstStartsCopyOfTheDefaultsNeverStopsAStart) {
    struct Damage {
        const char* name;
        std::function<std::string(const std::string&)> make;
        const char* note;  // its name in Data
    } damages[] = {
        {"cut", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }, "\x7f~Default.jnl"},
        {"one byte changed",
         [](const std::string& whole) {
             std::string bytes = whole;
             bytes[bytes.size() / 2] ^= 0x20;
             return bytes;
         },
         "\x7f~Default.jnl"},
        {"of an older version", [](const std::string&) { return std::string("TARNIVEX GROUP 1\r\n12\r\n"); },
         "Default.jnl"},
    };
    for (const bool whole : {false, true}) {
        for (const Damage& damage : damages) {
            const std::string trace = std::string(damage.name) + (whole ? ", the copy in place" : ", no copy in place");
            TempDir own;
            SuiteTree fresh(own);
            fresh.Standard();
            const std::string data = fresh.DataDirectory() + "Data/";
            std::map<std::string, std::string> factory;
            for (const DirEntry& e : ListDirectory(data)) factory[e.name] = *ReadFileBytes(data + e.name);
            test::ForkedChild first([&] {
                SetCommitObserver(whole ? KillOnceTheDefaultCopyIsInPlace : KillAtTheDefaultCopyOfTheMachineSpecification);
                Suite s;
                s.StartDirectory = fresh.ProgramDirectory();
                return ReadSystemConfig(s) ? 0 : 1;
            });
            ASSERT_EQ(first.Wait(), (ProcessEnd{0, SIGKILL})) << trace;
            ASSERT_EQ(PathExists(data + "Default"), whole) << trace;
            const auto note = ReadFileBytes(StepNotePath(data + "Default.jnl"));
            ASSERT_TRUE(note) << trace;
            ASSERT_TRUE(RemoveFile(StepNotePath(data + "Default.jnl")));
            ASSERT_TRUE(ReplaceFile(data + damage.note, damage.make(*note)));

            for (const ProgramVariant variant : {ProgramVariant::Tarnivex32, ProgramVariant::Tarnirvs, ProgramVariant::Tarnishp}) {
                Suite s = Fresh(variant);
                s.StartDirectory = fresh.ProgramDirectory();
                const Status st = ReadSystemConfig(s);
                ASSERT_TRUE(st) << trace << ": " << StartupMessage(st);
                std::map<std::string, std::string> copied;
                for (const DirEntry& e : ListDirectory(data + "Default")) copied[e.name] = *ReadFileBytes(data + "Default/" + e.name);
                EXPECT_EQ(copied, factory) << trace;
                EXPECT_FALSE(PathExists(data + damage.note)) << trace;
                // Told once, by the start that removed the note.
                if (variant != ProgramVariant::Tarnivex32) {
                    EXPECT_TRUE(s.StartNotes.empty()) << trace;
                    continue;
                }
                ASSERT_EQ(s.StartNotes.size(), 1u) << trace;
                const std::string told = s.StartNotes.front();  // a copy: telling clears the notes
                EXPECT_NE(told.find(data + damage.note), std::string::npos) << trace << ": " << told;
                EXPECT_NE(told.find(whole ? "stays as it is" : "was made again from the files of"), std::string::npos)
                    << trace << ": " << told;
                test::ScriptedUi ui;
                ui.AllowUnexpected();
                FolderLock held;
                ASSERT_TRUE(SettleSuiteFolders(s, ui, held));
                ASSERT_EQ(ui.Texts().size(), 1u) << trace;
                EXPECT_EQ(ui.Texts().front(), told) << trace;
                EXPECT_TRUE(s.StartNotes.empty());
            }
            // No note of the dead start is there any more; what it was making, which only its
            // damaged note could have named, stays under its mark, left out of every listing.
            for (const DirEntry& e : ListDirectory(data))
                EXPECT_FALSE(IsJournalFile(e.name) && !IsStepLeftover(e.name)) << trace << ": " << e.name;
        }
    }
}

// A restore of the defaults that a kill cut off between its renames is completed by the next
// program's start before it reads the machine's files, and the user told; a note among them that
// cannot be settled is named, with the offer of its remedy, and the start goes on.
TEST_F(SuiteConfigTest, AStartSettlesTheSuitesFoldersBeforeItReadsTheMachine) {
    tree.Standard();
    {
        Suite first = Fresh();
        ASSERT_TRUE(ReadSystemConfig(first));
    }
    const test::CutOffRestore restore = test::CutOffRestoreOfDefaults(tree);
    test::ScriptedUi ui;
    ui.AllowUnexpected();
    Suite s = Fresh(ProgramVariant::Tarniprg);
    ASSERT_TRUE(StartSuite(s, ui));
    EXPECT_TRUE(test::Restored(restore));
    EXPECT_TRUE(s.Imperial);
    EXPECT_EQ(s.DirectionOption, 2);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_NE(ui.Texts().front().find(restore.Step), std::string::npos) << ui.Texts().front();
    EXPECT_NE(ui.Texts().front().find(tree.DataFile("PUNCH1.mch")), std::string::npos) << ui.Texts().front();

    // A note that does not read: named, its remedy offered; kept when the user says No.
    const std::string damaged = StepNotePath(tree.DataFile("PUNCH1.mch"));
    ASSERT_TRUE(ReplaceFile(damaged, "TARNIVEX STEP 2\r\ncut"));
    test::ScriptedUi asked;
    asked.Answer(MessageAnswer::No);
    Suite again = Fresh(ProgramVariant::Tarnitol);
    ASSERT_TRUE(StartSuite(again, asked));
    ASSERT_EQ(asked.Texts().size(), 1u);
    EXPECT_NE(asked.Texts().front().find(damaged), std::string::npos) << asked.Texts().front();
    EXPECT_EQ(asked.messages.front().buttons, MessageButtons::YesNo);
    EXPECT_TRUE(PathExists(damaged));
    EXPECT_TRUE(again.Imperial);
}

// A restore of the defaults cut off between its renames whose waiting new content of the
// machine's specification is gone: the machine's files are half defaults, half the user's, and
// the note cannot be settled. The start names each file and what it holds, and the box's answer
// decides, each from the same state: Yes puts every file back as it was before the restore, No
// keeps every file as it is (the kept old contents discarded), Cancel leaves everything, the
// note too. Nothing else is left of the step after Yes or No.
TEST_F(SuiteConfigTest, ARestoreThatCannotBeCompletedIsPutBackOrKeptAsTheUserAnswers) {
    tree.Standard();
    {
        Suite first = Fresh();
        ASSERT_TRUE(ReadSystemConfig(first));
    }
    const std::vector<std::string> files = {tree.DataFile("PUNCH1.msr"), tree.DataFile("PUNCH1.mch"),
                                            tree.ProgramDirectory() + "Tarnivex.cms"};
    std::map<std::string, std::string> old;  // "" for none
    for (const std::string& f : files) old[f] = ReadFileBytes(f).value_or("");
    // Everything in the step's two folders, the journal's own files too.
    const auto folders = [&] {
        std::map<std::string, std::string> all;
        for (const std::string& folder : {ParentPath(files[0]), ParentPath(files[2])})
            for (const DirEntry& e : ListDirectory(folder))
                if (!e.isDirectory) all[JoinPath(folder, e.name)] = ReadFileBytes(JoinPath(folder, e.name)).value_or("?");
        return all;
    };
    const auto journalFiles = [&] {
        std::vector<std::string> found;
        for (const auto& [path, bytes] : folders())
            if (IsJournalFile(BaseName(path)) && BaseName(path) != kFolderLockName) found.push_back(path);
        return found;
    };
    const std::map<std::string, std::string> untouched = folders();

    const struct {
        MessageAnswer answer;
        bool putBack;
        bool kept;
    } rows[] = {{MessageAnswer::Yes, true, false}, {MessageAnswer::No, false, false}, {MessageAnswer::Cancel, false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.putBack ? "Yes" : row.kept ? "Cancel" : "No");
        // Each row from the tree as it was before the restore.
        for (const auto& [path, bytes] : folders()) {
            if (!untouched.count(path)) {
                ASSERT_TRUE(RemoveFile(path)) << path;
            }
        }
        for (const auto& [path, bytes] : untouched) {
            ASSERT_TRUE(ReplaceFile(path, bytes));
        }
        const test::CutOffRestore restore = test::CutOffRestoreOfDefaults(tree);
        std::string waiting;
        for (const std::string& path : journalFiles())
            if (BaseName(path).rfind(std::string("PUNCH1.mch") + kLeftoverMark + "new", 0) == 0) waiting = path;
        ASSERT_FALSE(waiting.empty());
        ASSERT_TRUE(RemoveFile(waiting));
        // The step's files and what the journal keeps of it, as the kill left them.
        const auto step = [&] {
            std::map<std::string, std::string> now;
            for (const std::string& path : journalFiles()) now[path] = ReadFileBytes(path).value_or("?");
            for (const std::string& f : files) now[f] = ReadFileBytes(f).value_or("");
            return now;
        };
        const std::map<std::string, std::string> standing = step();

        test::ScriptedUi ui;
        ui.Answer(row.answer);
        Suite s = Fresh(ProgramVariant::Tarnitol);
        ASSERT_TRUE(StartSuite(s, ui));
        ASSERT_EQ(ui.messages.size(), 1u);
        const std::string& text = ui.messages[0].text;
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNoCancel) << text;
        for (const std::string& f : files) {
            EXPECT_NE(text.find(f + " : "), std::string::npos) << "each file and what it holds: " << text;
        }
        EXPECT_NE(text.find(tree.DataFile("PUNCH1.msr") + " : holds the step's new content"), std::string::npos) << text;
        if (row.kept) {
            EXPECT_TRUE(step() == standing) << "everything as it was, the note too";
            EXPECT_TRUE(PathExists(restore.Note));
            continue;
        }
        EXPECT_TRUE(journalFiles().empty()) << "left of the step: " << journalFiles().size();
        if (row.putBack) {
            for (const std::string& f : files) {
                const std::string now = ReadFileBytes(f).value_or("");
                EXPECT_TRUE(now == old[f]) << f << " holds what it held before the restore, not:\n" << now;
            }
            EXPECT_FALSE(s.Imperial) << "the machine read as it was";
        } else {
            EXPECT_TRUE(ReadFileBytes(files[0]).value_or("") == restore.Files.at(files[0]));
            EXPECT_TRUE(ReadFileBytes(files[1]).value_or("") == old[files[1]]);
            EXPECT_TRUE(ReadFileBytes(files[2]).value_or("") == old[files[2]]);
        }
    }
}

// A restore's note of an older version, zeroed (nothing but zero bytes, as a crash leaves a
// file whose length reached the disk and its content did not), is named at the start with the
// offer to remove it, never passed over; a file of that name that holds text is the user's.
TEST_F(SuiteConfigTest, AZeroedNoteOfARestoreIsNamed) {
    tree.Standard();
    {
        Suite first = Fresh();
        ASSERT_TRUE(ReadSystemConfig(first));
    }
    const std::string zeroed = tree.DataFile("PUNCH1.restore");
    ASSERT_TRUE(ReplaceFile(zeroed, std::string(64, '\0')));
    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::No);
    Suite s = Fresh(ProgramVariant::Tarnitol);
    ASSERT_TRUE(StartSuite(s, ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(zeroed), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(PathExists(zeroed)) << "kept when the user says No";

    ASSERT_TRUE(ReplaceFile(zeroed, "the user's own notes"));
    test::ScriptedUi quiet;
    Suite again = Fresh(ProgramVariant::Tarnitol);
    ASSERT_TRUE(StartSuite(again, quiet));
    EXPECT_TRUE(quiet.messages.empty());
}

// A program started while another restores the machine's defaults (the step held between its
// renames, its folders' lock held) read the half-restored files without a word. It waits for the
// step now, as the front end's waits do, then reads the machine as restored.
TEST_F(SuiteConfigTest, AStartWaitsForAStepUnderWayInTheSuitesFoldersThenReadsWhatItLeft) {
    tree.Standard();
    {
        Suite first = Fresh();
        ASSERT_TRUE(ReadSystemConfig(first));
    }
    test::HeldRestore held(tree);
    test::ScriptedUi ui;
    ui.beforeWait = [&] { held.Finish(); };  // the restore ends while the start waits
    Suite s = Fresh(ProgramVariant::Tarniprg);
    const Status started = StartSuite(s, ui);
    ASSERT_TRUE(started) << started.Text();
    EXPECT_TRUE(held.Finished()) << "the start did not wait for the restore";
    EXPECT_TRUE(test::Restored(held.Restore));
    EXPECT_TRUE(s.Imperial);
    EXPECT_EQ(s.DirectionOption, 2);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{});
}

// Waiting, the user is told which program holds the folders and may give up: the start then ends
// having read nothing of the machine, saying why, and the restore goes on whole.
TEST_F(SuiteConfigTest, AStartGivenUpWhileItWaitsForAStepReadsNothing) {
    tree.Standard();
    {
        Suite first = Fresh();
        ASSERT_TRUE(ReadSystemConfig(first));
    }
    test::HeldRestore held(tree);
    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::Cancel);
    Suite s = Fresh(ProgramVariant::Tarnitol);
    const Status started = StartSuite(s, ui);
    ASSERT_FALSE(started);
    EXPECT_FALSE(held.Finished());
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_NE(ui.Texts()[0].find("Restore Defaults Of PUNCH1"), std::string::npos) << ui.Texts()[0];
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::RetryCancel);
    EXPECT_EQ(StartupMessage(started), "Another Program Is Changing The Suite's Files :\n\n" + tree.DataDirectory() +
                                           "Data\n\nThe Program Cannot Continue !");
    EXPECT_EQ(s.MachineStem, "");
    held.Finish();
    EXPECT_TRUE(test::Restored(held.Restore));
}

TEST_F(SuiteConfigTest, MissingDataFolderIsAStartupFailure) {
    tree.Standard();
    std::filesystem::remove_all(tree.DataDirectory() + "Data");
    Suite s = Fresh();
    const Status st = ReadSystemConfig(s);
    EXPECT_FALSE(st);
    EXPECT_NE(st.File.find("Default"), std::string::npos);
}

TEST_F(SuiteConfigTest, ProgramVariantsDifferInUndoStemExportAndManuals) {
    tree.Standard();
    Suite brevlon = Fresh(ProgramVariant::Brevlon);
    ASSERT_TRUE(ReadSystemConfig(brevlon));
    EXPECT_EQ(brevlon.UndoStem, "");
    EXPECT_FALSE(Exists(tree.ProgramDirectory() + "Undo"));
    EXPECT_FALSE(Exists(tree.ProgramDirectory() + "Acrobat.cfg"));
    EXPECT_FALSE(Exists(tree.ProgramDirectory() + "Manuals.cfg"));
    EXPECT_EQ(*ReadTextLines(tree.ProgramDirectory() + "Export.cfg"), (std::vector<std::string>{"0", "prg"}));

    // An existing Export.cfg is kept.
    SuiteTree::WriteLines(tree.ProgramDirectory() + "Export.cfg", {"1", "nc"});
    ASSERT_TRUE(ReadSystemConfig(brevlon));
    EXPECT_EQ(ReadTextLines(tree.ProgramDirectory() + "Export.cfg")->front(), "1");

    Suite rodexil = Fresh(ProgramVariant::Rodexil);
    ASSERT_TRUE(ReadSystemConfig(rodexil));
    EXPECT_EQ(rodexil.UndoStem, tree.ProgramDirectory() + "Undo/Restore.drw");
    Suite generator = Fresh(ProgramVariant::Tarniprg);
    ASSERT_TRUE(ReadSystemConfig(generator));
    EXPECT_EQ(generator.UndoStem, tree.ProgramDirectory() + "Undo/Restore.");
    EXPECT_TRUE(Exists(tree.ProgramDirectory() + "Acrobat.cfg"));
}

TEST_F(SuiteConfigTest, FrontEndReadsLogoPicture) {
    tree.Standard();
    const std::string picture = dir.Write("logo.bmp", "BM");
    SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnilogo.cfg", {picture});
    Suite s = Fresh();
    ASSERT_TRUE(ReadSystemConfig(s));
    EXPECT_EQ(s.LogoPicturePath, picture);
    SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnilogo.cfg", {dir / "gone.bmp"});
    ASSERT_TRUE(ReadSystemConfig(s));
    EXPECT_EQ(s.LogoPicturePath, "");
}

// ---- Manuals ---------------------------------------------------------------------------

class ManualConfigTest : public SuiteConfigTest {
protected:
    void SetUp() override {
        s = Fresh();
        s.ProgramDirectory = tree.ProgramDirectory();
        reader = dir.Write("viewer/pdfview", "#!/bin/sh\n");
    }
    std::string Cfg(const std::string& name) const { return tree.ProgramDirectory() + name; }
    Suite s;
    std::string reader;
};

TEST_F(ManualConfigTest, ReaderAndManualsWithFrontEndManualMakeThemAvailable) {
    SuiteTree::WriteLines(Cfg("Acrobat.cfg"), {"  " + reader + "  ", "******"});
    dir.Write("manuals/Frontend.pdf", "%PDF");
    SuiteTree::WriteLines(Cfg("Manuals.cfg"), {dir / "manuals", "******"});
    ReadManualConfig(s);
    EXPECT_EQ(s.PdfReaderPath, reader);
    EXPECT_EQ(s.ManualsDirectory, dir / "manuals/");
    EXPECT_TRUE(s.ManualsAvailable);

    std::filesystem::remove(dir / "manuals/Frontend.pdf");
    dir.Write("manuals/Other.PDF", "%PDF");
    ReadManualConfig(s);
    EXPECT_EQ(s.ManualsDirectory, dir / "manuals/");
    EXPECT_FALSE(s.ManualsAvailable) << "without Frontend.pdf";
}

TEST_F(ManualConfigTest, ShortReaderPathIsIgnoredAndFileKept) {
    SuiteTree::WriteLines(Cfg("Acrobat.cfg"), {"/x/ab6", "******"});
    SuiteTree::WriteLines(Cfg("Manuals.cfg"), {"", "******"});
    const std::string before = *ReadFileBytes(Cfg("Acrobat.cfg"));
    ReadManualConfig(s);
    EXPECT_EQ(s.PdfReaderPath, "");
    EXPECT_FALSE(s.ManualsAvailable);
    EXPECT_EQ(*ReadFileBytes(Cfg("Acrobat.cfg")), before);
    // An empty Manuals.cfg line keeps the default folder, which is made, and the file stays.
    EXPECT_EQ(ReadTextLines(Cfg("Manuals.cfg"))->front(), "");
    EXPECT_TRUE(std::filesystem::is_directory(tree.ProgramDirectory() + "Manuals"));
    EXPECT_EQ(s.ManualsDirectory, "") << "no .pdf in the default folder switches the manuals off";

    SuiteTree::WriteLines(Cfg("Acrobat.cfg"), {"/bin/sh", "******"});  // 7 characters is enough
    ReadManualConfig(s);
    EXPECT_EQ(s.PdfReaderPath, "/bin/sh");
}

TEST_F(ManualConfigTest, MissingFilesAreWrittenWithDefaults) {
    ReadManualConfig(s);
    const auto acrobat = *ReadTextLines(Cfg("Acrobat.cfg"));
    ASSERT_EQ(acrobat.size(), 2u);
    EXPECT_EQ(acrobat[0], FindPdfReader());
    EXPECT_EQ(acrobat[1], "******");
    EXPECT_EQ(*ReadTextLines(Cfg("Manuals.cfg")),
              (std::vector<std::string>{tree.ProgramDirectory() + "Manuals/", "******"}));
    EXPECT_NE(ReadFileBytes(Cfg("Manuals.cfg"))->find("\r\n"), std::string::npos);
}

TEST_F(ManualConfigTest, ReaderThatDoesNotExistIsEmptiedAndEmptyConfigSwitchesAllOff) {
    SuiteTree::WriteLines(Cfg("Acrobat.cfg"), {"/no/such/reader/bin", "******"});
    dir.Write("manuals/Frontend.pdf", "%PDF");
    SuiteTree::WriteLines(Cfg("Manuals.cfg"), {dir / "manuals/", "******"});
    ReadManualConfig(s);
    EXPECT_EQ(s.PdfReaderPath, "");
    EXPECT_EQ(s.ManualsDirectory, dir / "manuals/");
    EXPECT_FALSE(s.ManualsAvailable);

    // A configuration file without any line is an error inside: everything off.
    SuiteTree::WriteLines(Cfg("Acrobat.cfg"), {reader});
    dir.Write("program/Manuals.cfg", "");
    ReadManualConfig(s);
    EXPECT_EQ(s.PdfReaderPath, "");
    EXPECT_EQ(s.ManualsDirectory, "");
    EXPECT_FALSE(s.ManualsAvailable);
}

// ---- Job directory ---------------------------------------------------------------------

class SaveConfigTest : public SuiteConfigTest {
protected:
    void SetUp() override {
        tree.Standard();
        s = Fresh();
        ASSERT_TRUE(ReadSystemConfig(s));
        s.MachineStem = "PUNCH1";
    }
    void Folders(const std::vector<std::string>& names) const {
        for (const auto& n : names) std::filesystem::create_directories(tree.JobRoot() + "PUNCH1/" + n);
    }
    Suite s;
};

TEST_F(SaveConfigTest, EmptyDotsOrExsubsPickFirstOtherEntry) {
    Folders({"EXSUBS", "Job 2", "Job 1"});
    for (const char* wanted : {"", "  ", "..", ".", "exsubs", "EXSUBS"}) {
        ASSERT_TRUE(SaveSystemConfig(s, wanted));
        EXPECT_EQ(s.JobDirectoryName, "Job 1") << "wanted: '" << wanted << "'";
    }
    EXPECT_EQ(s.JobDirectory, tree.JobRoot() + "PUNCH1/Job 1/");
}

TEST_F(SaveConfigTest, NoOtherEntryLeavesNameEmpty) {
    Folders({"EXSUBS"});
    ASSERT_TRUE(SaveSystemConfig(s, ""));
    EXPECT_EQ(s.JobDirectoryName, "");
    EXPECT_EQ(ConfigLines()[4], "");
}

TEST_F(SaveConfigTest, WithoutMachineStemNoJobRootFolderIsTaken) {
    Folders({"Alpha"});
    s.MachineStem = "";
    ASSERT_TRUE(SaveSystemConfig(s, ""));
    EXPECT_EQ(s.JobDirectoryName, "");
    ASSERT_TRUE(SaveSystemConfig(s, "PUNCH1"));
    EXPECT_EQ(s.JobDirectoryName, "");
}

TEST_F(SaveConfigTest, NameIsStoredAsTheFolderIsSpelled) {
    Folders({"Alpha", "Job 7", "Zulu"});
    ASSERT_TRUE(SaveSystemConfig(s, "  job 7 "));
    EXPECT_EQ(s.JobDirectoryName, "Job 7");
    EXPECT_EQ(ConfigLines(), (std::vector<std::string>{tree.ProgramDirectory(), tree.DataDirectory(), tree.JobRoot(),
                                                       " 1 ", "Job 7", "******"}));
    EXPECT_EQ(*ReadFileBytes(tree.ProgramDirectory() + "Tarnivex.cfg"),
              tree.ProgramDirectory() + "\r\n" + tree.DataDirectory() + "\r\n" + tree.JobRoot() +
                  "\r\n 1 \r\nJob 7\r\n******\r\n");
}

TEST_F(SaveConfigTest, WildcardsAndPathsNeverSelectAFolder) {
    Folders({"Alpha", "Job 7"});
    std::filesystem::create_directories(tree.JobRoot() + "Outside");
    for (const char* wanted : {"J*", "Job ?", "../Outside", "Alpha/..", "Missing"}) {
        ASSERT_TRUE(SaveSystemConfig(s, wanted));
        EXPECT_EQ(s.JobDirectoryName, "Alpha") << "wanted: " << wanted;
    }
}

TEST_F(SaveConfigTest, DriveQualifiedNameStaysOnlyWhenDriveIsReady) {
    Folders({"Alpha"});
    const std::string floppy = dir.Path() + "floppy";
    std::filesystem::create_directories(floppy);
    s.Devices.SetDrive("A:", floppy);
    ASSERT_TRUE(SaveSystemConfig(s, "A: [Floppy Disk]"));
    EXPECT_EQ(s.JobDirectoryName, "A: [Floppy Disk]");
    EXPECT_EQ(ConfigLines()[4], "A: [Floppy Disk]");
    EXPECT_EQ(s.JobDirectory, floppy + "/");

    // Read back on the next start, it is empty.
    Suite next = Fresh();
    ASSERT_TRUE(ReadSystemConfig(next));
    EXPECT_EQ(next.JobDirectoryName, "");

    std::filesystem::remove_all(floppy);
    ASSERT_TRUE(SaveSystemConfig(s, "A: [Floppy Disk]"));
    EXPECT_EQ(s.JobDirectoryName, "Alpha");
}

TEST_F(SaveConfigTest, ConfigurationSpelledOtherwiseIsReplacedInPlace) {
    Folders({"Alpha"});
    std::filesystem::rename(tree.ProgramDirectory() + "Tarnivex.cfg", tree.ProgramDirectory() + "TARNIVEX.CFG");
    ASSERT_TRUE(SaveSystemConfig(s, "Alpha"));
    EXPECT_TRUE(Exists(tree.ProgramDirectory() + "TARNIVEX.CFG"));
    EXPECT_FALSE(Exists(tree.ProgramDirectory() + "Tarnivex.cfg"));
    EXPECT_EQ(ReadTextLines(tree.ProgramDirectory() + "TARNIVEX.CFG")->at(4), "Alpha");
}

TEST(SuiteConfigPaths, FileListsStayInsideTheJobDirectory) {
    TempDir dir;
    Suite s;
    s.JobRoot = dir / "jobs/";
    dir.Write("jobs/PUNCH1/Job/A.drw", "");
    dir.Write("jobs/PUNCH1/B.drw", "");
    dir.Write("jobs/C.drw", "");
    dir.Write("outside/D.drw", "");
    EXPECT_EQ(FillFileList(s, "PUNCH1", " Job ", "", 0, 1, "").Items, std::vector<std::string>{"A"});
    for (const char* name : {"../../outside", "../../../outside", "", " ", "..", "Job/..", "Job/../.."}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(FillFileList(s, "PUNCH1", name, "", 1, 1, "").Items.empty());
        EXPECT_TRUE(FillFileList(s, "PUNCH1", name, "", 1, 4, "*.*").Items.empty());
    }
    EXPECT_TRUE(FillFileList(s, "", "PUNCH1", "", 1, 1, "").Items.empty());
    EXPECT_TRUE(FillFileList(s, "..", "outside", "", 1, 1, "").Items.empty());
}

TEST(SuiteConfigPaths, ProgramDirectoryPathAndDriveReady) {
    TempDir dir;
    Suite s;
    s.JobRoot = "/jobs/";
    const std::string floppy = dir / "floppy";
    std::filesystem::create_directories(floppy);
    s.Devices.SetDrive("A:", floppy);
    EXPECT_EQ(ProgramDirectoryPath(s, " PUNCH1 ", " Job 7 "), "/jobs/PUNCH1/Job 7/");
    EXPECT_EQ(ProgramDirectoryPath(s, "COMBI1", "A: [Floppy Disk]"), floppy + "/");

    EXPECT_EQ(ProgramDirectoryPath(s, "PUNCH1", "a:"), floppy + "/");

    // Names that would leave the machine's job folder, or name the job folder itself, name no
    // job directory; so do drives this machine has not mapped.
    struct Refused {
        const char* group;
        const char* name;
    };
    const Refused refused[] = {
        {"PUNCH1", "../../../outside"}, {"PUNCH1", ".."},   {"PUNCH1", ""},          {"PUNCH1", "   "},
        {"PUNCH1", "Job 7/Sub"},         {"PUNCH1", "Job\\7"}, {"PUNCH1", "Jo*"},   {"PUNCH1", "Job\t7"},
        {"..", "Job 7"},                 {"", "Job 7"},      {"PUNCH1/x", "Job 7"},  {"PUNCH1", "C:"},
        {"PUNCH1", "..:x"},              {"PUNCH1", "/e:"},
    };
    for (const auto& r : refused) EXPECT_EQ(ProgramDirectoryPath(s, r.group, r.name), "") << r.group << "|" << r.name;

    EXPECT_FALSE(DriveReady(s, ""));
    EXPECT_TRUE(DriveReady(s, "A:"));
    s.Devices.SetDrive("A:", dir / "no-disk");
    EXPECT_FALSE(DriveReady(s, "A:"));
    s.Variant = ProgramVariant::Brevlon;
    s.ProgramDrive = "/";
    EXPECT_TRUE(DriveReady(s, "")) << "the post processor tests its own drive for an empty text";
}

// ---- Nesting ---------------------------------------------------------------------------

TEST_F(SuiteConfigTest, NestingStateFollowsConfigurationPackageAndMachineSwitch) {
    tree.Standard();
    const std::string target = dir.Write("nest/target.dat", "x");
    const std::string nst = tree.DataFile("PUNCH1.nst");
    const std::vector<std::string> defaults = {"Nesting ? (Yes / No)                         : No", "******"};
    struct Case {
        const char* name;
        bool cfg;
        bool package;
        std::string cfgLine;
        const char* nstContent;  // nullptr: no switch file
        int state;
        bool switchWrittenWithDefaults;
    } cases[] = {
        {"no configuration", false, true, target, nullptr, 0, false},
        {"package missing", true, false, target, nullptr, 1, false},
        {"target missing", true, true, dir / "nest/none", nullptr, 1, false},
        {"target line is end", true, true, "******", nullptr, 1, false},
        {"switch file missing", true, true, target, nullptr, 1, true},
        {"switch file empty", true, true, target, "", 1, true},
        {"switch says no", true, true, target, "Nesting ? (Yes / No) : no\r\n******\r\n", 1, false},
        {"switch says yes", true, true, target, "Nesting ? (Yes / No) : Yes\r\n******\r\n", 2, false},
        {"switch says No with words", true, true, target, "Nesting : No thanks\r\n", 2, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(tree.ProgramDirectory() + "Nesting.cfg");
        std::filesystem::remove(tree.ProgramDirectory() + "Tarninst.exe");
        std::filesystem::remove(nst);
        std::filesystem::remove_all(tree.ProgramDirectory() + "Nesting");
        if (c.cfg) SuiteTree::WriteLines(tree.ProgramDirectory() + "Nesting.cfg", {c.cfgLine, "******"});
        if (c.package) tree.InstallPrograms({"Tarninst.exe"});
        if (c.nstContent) dir.Write("data/Data/PUNCH1.nst", c.nstContent);
        Suite s = Fresh();
        ASSERT_TRUE(ReadSystemConfig(s));
        s.DataPrefix = tree.DataFile("PUNCH1.");
        ASSERT_TRUE(ReadNestingConfig(s)) << c.name;
        EXPECT_EQ(s.NestingState, c.state) << c.name;
        EXPECT_EQ(std::filesystem::is_directory(tree.ProgramDirectory() + "Nesting"), c.state == 2) << c.name;
        if (c.switchWrittenWithDefaults) {
            EXPECT_EQ(*ReadTextLines(nst), defaults) << c.name;
        } else if (!c.nstContent) {
            EXPECT_FALSE(Exists(nst)) << c.name;
        }
    }
}

// ---- Start-up failure ------------------------------------------------------------------

TEST_F(SuiteConfigTest, StartWithoutMachineListShowsOneMessageNamingIt) {
    tree.WriteConfig();
    Suite s = Fresh();
    const Status st = StartSuite(s);
    ASSERT_FALSE(st);
    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::Ok);
    EXPECT_NE(ReportStartupFailure(ui, st), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Tarnivex");
    EXPECT_NE(ui.messages[0].text.find(tree.ProgramDirectory() + "Machine.lst"), std::string::npos);
    EXPECT_NE(ui.messages[0].text.find("Not Found"), std::string::npos);
}

// A start that cannot read a file that is there, or make a folder, says the system's reason
// besides its own words, so that an unreadable file is never taken for a missing one.
TEST_F(SuiteConfigTest, AStartThatCannotReadAFileOrMakeAFolderSaysWhy) {
    struct Case {
        const char* name;
        std::string path;  // made a folder, or a plain file where a folder belongs
        bool folder;
        const char* cause;
        const char* reason;
    };
    const Case cases[] = {
        {"configuration", tree.ProgramDirectory() + "Tarnivex.cfg", true, "Cannot Read File", "Is a directory"},
        {"machine list", tree.ProgramDirectory() + "Machine.lst", true, "Cannot Read File", "Is a directory"},
        {"machine specification", tree.DataFile("PUNCH1.mch"), true, "Cannot Read File", "Is a directory"},
        {"station types", tree.DataFile("PUNCH1.stn"), true, "Cannot Read File", "Is a directory"},
        {"shared folder", tree.DataDirectory() + "Blocks", false, "Cannot Create Folder", "File exists"},
        {"undo folder", tree.ProgramDirectory() + "Undo", false, "Cannot Create Folder", "File exists"},
        {"machine's tool folder", tree.DataDirectory() + "Tools", false, "Cannot Create Folder", "File exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.Standard();
        std::filesystem::remove_all(c.path);
        if (c.folder) {
            ASSERT_TRUE(MakeDirectory(c.path));
        }
        else dir.Write(c.path.substr(dir.Path().size()), "in the way");
        Suite s = Fresh();
        const Status st = StartSuite(s);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.File, c.path);
        EXPECT_EQ(st.Cause, c.cause);
        EXPECT_EQ(st.SystemCause, c.reason);
        EXPECT_EQ(StartupMessage(st),
                  std::string(c.cause) + " (" + c.reason + ") :\n\n" + c.path + "\n\nThe Program Cannot Continue !");
        std::filesystem::remove_all(c.path);
    }
}

// Nesting.cfg names the file that switches nesting on: one that is there but cannot be read
// stops the start with the reason, where an empty one is too short.
TEST_F(SuiteConfigTest, AnUnreadableNestingConfigurationIsNotAShortOne) {
    tree.Standard();
    tree.InstallPrograms({"Tarninst.exe"});
    const std::string cfg = tree.ProgramDirectory() + "Nesting.cfg";
    ASSERT_TRUE(MakeDirectory(cfg));
    Suite s = Fresh();
    ASSERT_TRUE(ReadSystemConfig(s));
    Status st = ReadNestingConfig(s);
    EXPECT_EQ(st.Cause, "Cannot Read File");
    EXPECT_EQ(st.SystemCause, "Is a directory");

    std::filesystem::remove(cfg);
    dir.Write("program/Nesting.cfg", "");
    st = ReadNestingConfig(s);
    EXPECT_EQ(st.Cause, "File Is Too Short");
    EXPECT_EQ(st.File, cfg);
}

TEST_F(SuiteConfigTest, StandardTreeStartsOnConfiguredMachine) {
    tree.Standard();
    tree.WriteConfig(" 2 ", "Tarnivex");
    Suite s = Fresh();
    ASSERT_TRUE(StartSuite(s));
    EXPECT_EQ(s.MachineNumber, 2);
    EXPECT_EQ(s.MachineStem, "COMBI1");
    EXPECT_EQ(s.JobDirectory, tree.JobRoot() + "COMBI1/Tarnivex/");
    EXPECT_TRUE(s.PunchAndProfile);
}

// ---- Two programs and one configuration ----

// A program that starts reads the configuration, and its start ends by rewriting it. When the
// user chose another machine in the front end in between, that choice stays.
TEST_F(SuiteConfigTest, AStartedProgramsRewriteKeepsTheMachineChosenMeanwhile) {
    tree.Standard();
    test::ForkedChild starting([&] {
        Suite s = Fresh(ProgramVariant::Kalvonis);
        if (!ReadSystemConfig(s)) return 2;
        test::ForkedChild::Pause();
        return LoadMachine(s, s.MachineNumber, s.JobDirectoryName) && s.MachineNumber == 1 ? 0 : 3;
    });
    ASSERT_TRUE(starting.WaitPaused());

    Suite frontEnd = Fresh();
    ASSERT_TRUE(StartSuite(frontEnd));
    ASSERT_TRUE(LoadMachine(frontEnd, 2, frontEnd.JobDirectoryName));
    ASSERT_EQ(ConfigLines()[3], " 2 ");

    starting.Resume();
    EXPECT_EQ(starting.Wait(), ProcessEnd{});
    EXPECT_EQ(ConfigLines(), (std::vector<std::string>{tree.ProgramDirectory(), tree.DataDirectory(), tree.JobRoot(),
                                                       " 2 ", "Tarnivex", "******"}));
}

// What another program rewrites in between: the machine stays as chosen, the job directory
// this program chose is written only while the file names its machine.
TEST_F(SuiteConfigTest, ARewriteChangesOnlyWhatThisProgramChanged) {
    tree.Standard();
    for (const char* folder : {"PUNCH1/Tarnivex", "PUNCH1/Job 7", "COMBI1/Tarnivex"})
        std::filesystem::create_directories(tree.JobRoot() + folder);
    Suite s = Fresh();
    ASSERT_TRUE(StartSuite(s));
    const struct {
        const char* what;
        std::string machine, job;  // the file's lines 4 and 5 as another program left them
        std::string wanted;        // this program's job directory
        std::string expectedJob;
    } cases[] = {
        {"same machine, other job: this program's new choice", " 1 ", "Tarnivex", "Job 7", "Job 7"},
        {"same machine: another program's choice of job stays", " 1 ", "Job 7", "Tarnivex", "Job 7"},
        {"another machine: its job directory stays", " 2 ", "Tarnivex", "Job 7", "Tarnivex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree.WriteConfig(" 1 ", "Tarnivex");
        ASSERT_TRUE(ReadSystemConfig(s));
        s.MachineStem = "PUNCH1";
        tree.WriteConfig(c.machine, c.job);
        ASSERT_TRUE(SaveSystemConfig(s, c.wanted));
        EXPECT_EQ(s.JobDirectoryName, c.wanted) << "this program works on in its own job directory";
        EXPECT_EQ(ConfigLines()[3], c.machine);
        EXPECT_EQ(ConfigLines()[4], c.expectedJob);
    }
    // A program that selects another machine writes it, with its job directory.
    tree.WriteConfig(" 1 ", "Job 7");
    ASSERT_TRUE(ReadSystemConfig(s));
    ASSERT_TRUE(LoadMachine(s, 2, "Tarnivex"));
    EXPECT_EQ(ConfigLines()[3], " 2 ");
    EXPECT_EQ(ConfigLines()[4], "Tarnivex");
}

// While one program reads, changes and writes the configuration, another that does the same
// waits: it then reads what the first wrote, so the machine it selects is not undone.
TEST_F(SuiteConfigTest, TwoProgramsRewritingTheConfigurationTakeTurns) {
    tree.Standard();
    for (const char* folder : {"PUNCH1/Tarnivex", "PUNCH1/Job 7"}) std::filesystem::create_directories(tree.JobRoot() + folder);
    Suite frontEnd = Fresh();
    ASSERT_TRUE(StartSuite(frontEnd));

    test::ForkedChild rewriting([&] {
        Suite s = Fresh(ProgramVariant::Tarniprg);
        if (!StartSuite(s)) return 2;
        // Stops inside its rewrite, its new content written, before it replaces the file.
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::BeforeRename && BaseName(target) == "Tarnivex.cfg") test::ForkedChild::Pause();
        });
        return SaveSystemConfig(s, "Job 7") ? 0 : 3;
    });
    ASSERT_TRUE(rewriting.WaitPaused());
    const int fd = ::open((tree.ProgramDirectory() + "Tarnivex.cfg").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the rewrite holds the configuration";
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(fd);

    Status selected;
    std::thread choice([&] { selected = LoadMachine(frontEnd, 2, frontEnd.JobDirectoryName); });
    rewriting.Resume();
    choice.join();
    EXPECT_EQ(rewriting.Wait(), ProcessEnd{});
    EXPECT_TRUE(selected);
    EXPECT_EQ(ConfigLines()[3], " 2 ");
    EXPECT_EQ(ConfigLines()[4], "Tarnivex");
}

}  // namespace
}  // namespace tarnivex
