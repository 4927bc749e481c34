// A step cut off on another computer that shares the folder: settled here where the disk's locks
// reach every computer, otherwise named, and settled here once the user says that computer no
// longer makes it; never left to block the folder, never passed by silently.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/step_trials.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shared_locks.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using Outcome = NoteSettlement::Outcome;
using test::ForkedChild;
using test::TempDir;
using test::Tree;

constexpr const char* kMachineA = "0123456789abcdef0123456789abcdef";
constexpr const char* kMachineB = "fedcba9876543210fedcba9876543210";

// This process named as another computer's for the life of a test (its own number and start).
struct NamedAs {
    NamedAs(const std::string& host, const std::string& machineId) {
        const int self = CurrentProcess();
        SetOwnIdentity(ProcessIdentity{host, self, ProcessStartTime(self), machineId});
    }
    ~NamedAs() { SetOwnIdentity(std::nullopt); }
    NamedAs(const NamedAs&) = delete;
    NamedAs& operator=(const NamedAs&) = delete;
};

// A folder taken for a disk that cannot be known to carry locks between computers.
struct WithoutSharedLocks {
    explicit WithoutSharedLocks(const std::string& folder) { SetFoldersWithoutSharedLocks({folder}); }
    ~WithoutSharedLocks() { SetFoldersWithoutSharedLocks({}); }
    WithoutSharedLocks(const WithoutSharedLocks&) = delete;
    WithoutSharedLocks& operator=(const WithoutSharedLocks&) = delete;
};

const Tree kOld = {{"KEYPLATE.drw", "old drawing"}, {"KEYPLATE.bmp", "old preview"}, {"KEYPLATE.prg", "old program"}};
const Tree kNew = {{"KEYPLATE.drw", "new drawing"}, {"KEYPLATE.bmp", "new preview"}, {"KEYPLATE.prg", "new program"}};

// "Copy File As" PLATE over KEYPLATE, made by a process of the computer `host` (machine id
// `machineId`) and killed between its renames: the drawing new, the preview and program old.
void CopyKilledOn(const TempDir& dir, const std::string& host, const std::string& machineId) {
    for (const auto& [name, bytes] : kOld) dir.Write("Job/" + name, bytes);
    ForkedChild seat([&] {
        const int self = CurrentProcess();
        SetOwnIdentity(ProcessIdentity{host, self, ProcessStartTime(self), machineId});
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::AfterRename && BaseName(target) == "KEYPLATE.drw") std::raise(SIGKILL);
        });
        FileStep step("Copy PLATE To KEYPLATE", dir / "Job/~KEYPLATE.drw.jnl");
        for (const auto& [name, bytes] : kNew) step.Replace(dir / ("Job/" + name), bytes);
        return step.Commit() ? 0 : 1;
    });
    ASSERT_EQ(seat.Wait(), (ProcessEnd{0, SIGKILL}));
    ASSERT_TRUE(PathExists(dir / "Job/~KEYPLATE.drw.jnl"));
    ASSERT_EQ(dir.Read("Job/KEYPLATE.drw") + " | " + dir.Read("Job/KEYPLATE.prg"), "new drawing | old program");
}

// Which computer a note's maker ran on is told by the machine id, which survives a new host
// name; the host name decides only where a computer has no machine id. On a disk that cannot
// tell whether another computer's maker still runs, a note of this computer whose maker has
// ended is settled, another's named and left as it stands.
TEST(OtherComputer, AComputerIsKnownByItsMachineIdWhateverItsHostName) {
    const struct {
        const char* what;
        std::string makerHost, makerId, hereHost, hereId;
        bool thisComputer;
    } rows[] = {
        {"this computer, renamed since", "seat-old", kMachineA, "seat-new", kMachineA, true},
        {"two computers both called localhost", "localhost", kMachineB, "localhost", kMachineA, false},
        {"another host name, no machine id on either", "WS2", "", "WS1", "", false},
        {"the same host name, no machine id on either", "WS1", "", "WS1", "", true},
        {"a note of a computer without a machine id, same host name", "WS1", "", "WS1", kMachineA, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        CopyKilledOn(dir, row.makerHost, row.makerId);
        const WithoutSharedLocks disk(dir.Path());
        const Tree standing = test::FilesBelow(dir / "Job", true);
        const NamedAs here(row.hereHost, row.hereId);
        const FolderSettlement settled = SettleFolder(dir / "Job");
        ASSERT_EQ(settled.Notes.size(), 1u);
        const NoteSettlement& n = settled.Notes[0];
        if (row.thisComputer) {
            EXPECT_EQ(n.What, Outcome::Completed) << SettlementText(n);
            EXPECT_EQ(test::FilesBelow(dir / "Job", true), kNew) << "completed, nothing of the step left";
        } else {
            EXPECT_EQ(n.What, Outcome::Elsewhere) << SettlementText(n);
            EXPECT_FALSE(settled);
            EXPECT_EQ(test::FilesBelow(dir / "Job", true), standing) << "nothing touched";
            EXPECT_NE(SettlementText(n).find(" on " + row.makerHost + " was making"), std::string::npos)
                << "named by its host name: " << SettlementText(n);
        }
    }
}

// Where the disk carries locks between computers (a disk of this computer's own, as every test
// folder is), another computer's step whose maker holds nothing has ended: it is settled here at
// once, and a step in that folder goes on, never waiting for it.
TEST(OtherComputer, AStepKilledOnAnotherComputerIsSettledWhereTheDiskCarriesLocks) {
    TempDir dir;
    ASSERT_TRUE(LocksReachEveryComputer(dir.Path()));
    CopyKilledOn(dir, "seat2", kMachineB);
    const FolderSettlement settled = SettleFolder(dir / "Job");
    ASSERT_EQ(settled.Notes.size(), 1u);
    EXPECT_EQ(settled.Notes[0].What, Outcome::Completed) << SettlementText(settled.Notes[0]);
    EXPECT_EQ(test::FilesBelow(dir / "Job", true), kNew);

    // A step of this computer on the same files after a second kill there.
    TempDir again;
    CopyKilledOn(again, "seat2", kMachineB);
    FileStep step("Copy PLATE To KEYPLATE", again / "Job/~KEYPLATE.drw.jnl");
    step.Replace(again / "Job/KEYPLATE.prg", "this computer's program");
    const StepOutcome made = step.Commit();
    ASSERT_TRUE(made.Failure) << made.Failure.Text();
    Tree expected = kNew;
    expected["KEYPLATE.prg"] = "this computer's program";
    EXPECT_EQ(test::FilesBelow(again / "Job", true), expected);
}

// Where the disk cannot say, the box names the computer, the step and each file's state, in
// visible text; No leaves everything as it stands, Yes settles it here: completed and told, or,
// where a file changed since, its remedy offered next.
TEST(OtherComputer, WhereTheDiskCannotSayTheUserSettlesItHere) {
    const struct {
        const char* what;
        MessageAnswer answer;
        bool changedSince;
        Tree expected;  // "" for: as the kill left it
        std::size_t boxes;
    } rows[] = {
        {"No: left as it stands", MessageAnswer::No, false, {}, 1},
        {"Yes: completed here and told", MessageAnswer::Yes, false, kNew, 2},
        {"Yes, a file changed since: its remedy then puts the old set back", MessageAnswer::Yes, true, kOld, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        CopyKilledOn(dir, "seat2", kMachineB);
        const WithoutSharedLocks disk(dir.Path());
        if (row.changedSince) dir.Write("Job/KEYPLATE.drw", "old drawing");  // given its old content back
        const Tree standing = test::FilesBelow(dir / "Job", true);
        const FolderSettlement settled = SettleFolder(dir / "Job");
        ASSERT_EQ(settled.Notes.size(), 1u);
        const NoteSettlement& n = settled.Notes[0];
        ASSERT_EQ(n.What, Outcome::Elsewhere);
        EXPECT_EQ(test::FilesBelow(dir / "Job", true), standing) << "the settlement touched nothing";

        const std::string text = SettlementText(n);
        const std::string drawing = row.changedSince ? "KEYPLATE.drw : holds what it held before; the step's new content is gone"
                                                     : "KEYPLATE.drw : holds the step's new content";
        for (const std::string& told : {std::string("seat2"), std::string("Copy PLATE To KEYPLATE"), drawing,
                                        std::string("KEYPLATE.prg : holds what it held before; the step's new content "
                                                    "waits beside it")}) {
            EXPECT_NE(text.find(told), std::string::npos) << told << " in:\n" << text;
        }
        EXPECT_EQ(text.find(kLeftoverMark), std::string::npos) << "no name the user cannot see:\n" << text;

        test::ScriptedUi ui;
        ui.Answer(row.answer);
        ui.Answer(MessageAnswer::Yes);  // the remedy's box, where it comes
        ui.AllowUnexpected();
        const RemedyOutcome remedy = OfferRemedy(ui, text, n);
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(ui.messages.size(), row.boxes) << testing::PrintToString(ui.Texts());
        EXPECT_TRUE(remedy.Done) << remedy.Done.Text();
        if (row.expected.empty()) {
            EXPECT_EQ(remedy.Chosen, RemedyChoice::Leave);
            EXPECT_EQ(test::FilesBelow(dir / "Job", true), standing);
            continue;
        }
        EXPECT_EQ(test::FilesBelow(dir / "Job", true), row.expected) << "one whole set, nothing of the step left";
        if (row.changedSince) {
            EXPECT_EQ(remedy.Chosen, RemedyChoice::PutOldBack);
            EXPECT_TRUE(remedy.SettledHere);
            EXPECT_EQ(ui.messages[1].buttons, MessageButtons::YesNoCancel) << ui.messages[1].text;
        } else {
            EXPECT_TRUE(remedy.SettledHere);
            EXPECT_NE(ui.messages[1].text.find("was completed"), std::string::npos) << ui.messages[1].text;
        }
    }
}

// Which disks carry locks between computers: this computer's own disks (every process that
// reaches them runs here) and NFS with its lock manager; not NFS whose locks stay here, nor a
// Windows share, a disk in user space or 9p.
TEST(OtherComputer, OnlyDisksThatCarryLocksBetweenComputersSettleAnotherComputersNote) {
    const struct {
        unsigned long long type;
        const char* options;
        bool carried;
    } rows[] = {
        {0xEF53, "", true},                                     // ext4
        {0x01021994, "", true},                                 // tmpfs
        {0x4D44, "", true},                                     // FAT: a stick plugged in here
        {0x6969, "rw,relatime,vers=3,local_lock=none", true},   // NFS
        {0x6969, "rw,vers=4.2,local_lock=none", true},          // NFS 4
        {0x6969, "rw,vers=3,nolock,local_lock=all", false},     // NFS without its lock manager
        {0x6969, "rw,vers=3,local_lock=posix", false},          // NFS keeping byte locks here
        {0xFF534D42, "", false},                                // a Windows share (CIFS)
        {0xFE534D42, "", false},                                // SMB2
        {0x65735546, "", false},                                // FUSE (sshfs, ...)
        {0x01021997, "", false},                                // 9p
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " " + row.options);
        EXPECT_EQ(LocksReachEveryComputer(row.type, row.options), row.carried);
    }
    TempDir dir;
    EXPECT_TRUE(LocksReachEveryComputer(dir.Path())) << "a test's own folder is on a disk of this computer";
    const WithoutSharedLocks disk(dir.Path());
    EXPECT_FALSE(LocksReachEveryComputer(dir.Path()));
}

}  // namespace
}  // namespace tarnivex
