// The suite's own folders at a start: the first copy of the defaults, and what a dead process
// left there settled, waited for or named before anything is read.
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
#include "suite_config_fixture.h"

namespace tarnivex {
namespace {

using test::SuiteTree;
using test::TempDir;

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
                EXPECT_NE(told.find(PathAsListed(data + damage.note)), std::string::npos) << trace << ": " << told;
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
    EXPECT_NE(asked.Texts().front().find(PathAsListed(damaged)), std::string::npos) << asked.Texts().front();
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

}  // namespace
}  // namespace tarnivex
