/*
 * Checks the platform layer from the outside: the message and wait interface, the device map, the
 * starting of programs, and the Qt windows and printer. The non-Qt tests run against a ScriptedUi,
 * which hands out queued answers, records messages and waits, and calls hooks at fixed places of a
 * pass. Device and process tests build their files in a TempDir, and the test child program
 * reports back through files it writes there. The Qt tests call FormsApp first, and those that
 * open a modal box queue a timer beforehand, because the call that shows the box does not return
 * until a button is clicked.
 */
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "fixtures/forked_child.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/qt/flood_form.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/qt_ui.h"

namespace tarnivex {
namespace {

using test::ScriptedUi;
using test::TempDir;

// An answer has to be queued before the call that asks for it, since the call returns only with an
// answer. The beep count of 1 after two messages shows that the question stayed silent and only
// the Tell with its last argument true made a sound.
TEST(ScriptedUi, RecordsTitleTextIconButtonsAndAnswersFromQueue) {
    ScriptedUi ui;
    ui.Answer(MessageAnswer::Yes);
    EXPECT_TRUE(AskYesNo(ui, "Delete PART1 ?"));
    ui.Answer(MessageAnswer::Ok);
    Tell(ui, "Drawing Not Found !", true);
    ASSERT_EQ(ui.messages.size(), 2u);
    const Message& q = ui.messages[0];
    EXPECT_EQ(q.title, "Tarnivex");
    EXPECT_EQ(q.text, "Delete PART1 ?");
    EXPECT_EQ(q.icon, MessageIcon::Exclamation);
    EXPECT_EQ(q.buttons, MessageButtons::YesNo);
    EXPECT_EQ(q.defaultButton, MessageAnswer::No);
    EXPECT_TRUE(ui.messages[1].beep);
    EXPECT_EQ(ui.beeps, 1);
}

// No answer is queued here, so the message counts as unforeseen. The ScriptedUi is local, so it is
// created and destroyed within the statement that the test below watches for failures.
void ShowUnforeseenMessage() {
    ScriptedUi ui;
    Tell(ui, "Surprise !");
}

// The macro passes only if the statement raises exactly one non-fatal failure that contains the
// given text. It turns the expected failure of the inner call into a success of this test.
TEST(ScriptedUi, UnexpectedMessageFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(ShowUnforeseenMessage(), "unexpected message box");
}

// The tests that act through the hooks rely on where each one runs in a pass.
TEST(ScriptedUi, EachHookRunsInItsPlaceOfAPass) {
    // All hooks append to one log, so the comparison at the end checks their order across calls
    // and not just that each one ran.
    ScriptedUi ui;
    std::vector<std::string> log;
    // The count is taken inside the hook: 0 for the first message means the hook runs before the
    // message is stored in the list.
    ui.onMessage = [&](const Message& m) { log.push_back(m.text + " before " + std::to_string(ui.messages.size())); };
    ui.onEvents = [&] { log.push_back("events"); };
    ui.beforeWait = [&] { log.push_back("before"); };
    ui.pause = [&](int ms) { log.push_back("pause " + std::to_string(ms)); };
    ui.windowEvents = [&] { log.push_back("window"); };
    ui.onWait = [&] { log.push_back("after"); };
    // The cap cuts a long pause but not the recorded wait. The wait of 20 pauses for 5 and the
    // wait of 3, being under the cap, pauses for 3, while the list of waits still holds 20 and 3.
    ui.longestPause = 5;
    ui.Answer(MessageAnswer::Ok);
    Tell(ui, "Saved");
    ui.ProcessEvents();
    ui.WaitForEvents(20);
    ui.WaitForEvents(3);
    EXPECT_EQ(log, (std::vector<std::string>{"Saved before 0", "window", "events", "before", "pause 5", "window",
                                             "after", "before", "pause 3", "window", "after"}));
    EXPECT_EQ(ui.waits, (std::vector<int>{20, 3}));
    // One pass comes from ProcessEvents and one from each of the two waits, which matches the
    // three "window" entries in the log. The "events" entry appears once, as waits do not call
    // that hook.
    EXPECT_EQ(ui.eventPasses, 3);
}

// Replacing a std::function while it runs destroys the closure it holds, along with the captures.
// A hook that clears itself is therefore sound only if the caller invokes a copy, which is what
// this test pins down.
TEST(ScriptedUi, AHookMayClearItselfAndStartANestedWait) {
    ScriptedUi ui;
    ui.pause = [](int) {};
    std::string seen;
    // The note is captured by value and is 64 characters long, too long for the in-place buffer of
    // the common std::string implementations. It thus lives on the heap, and a destroyed closure
    // would show up when it is read.
    ui.onWait = [&ui, &seen, note = std::string(64, 'n')] {
        // Clearing the hook comes first, as the nested wait below would otherwise call it again
        // and recurse without end.
        ui.onWait = nullptr;
        ui.WaitForEvents(1);
        seen = note;  // still there: the hook ran as a copy
    };
    ui.WaitForEvents(7);
    EXPECT_EQ(seen, std::string(64, 'n'));
    // The outer wait is recorded on entry, before its hook starts the inner one, hence 7 ahead of
    // 1.
    EXPECT_EQ(ui.waits, (std::vector<int>{7, 1}));
}

TEST(TimedWait, NestedWaitsEachWaitTheirFullTime) {
    // A wait started from inside another's event processing keeps the outer deadline.
    ScriptedUi ui;
    // The inner TimedWait also runs the beforeWait hook. This flag lets only the first call start
    // a nested wait; without it each wait would start another.
    bool nested = false;
    std::chrono::steady_clock::duration inner{};
    ui.beforeWait = [&] {
        if (nested) return;
        nested = true;
        const auto t0 = std::chrono::steady_clock::now();
        TimedWait(ui, 200);
        inner = std::chrono::steady_clock::now() - t0;
    };
    const auto t0 = std::chrono::steady_clock::now();
    TimedWait(ui, 500);
    const auto outer = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(outer, std::chrono::milliseconds(500));
    EXPECT_GE(inner, std::chrono::milliseconds(200));
    // The inner 200 ms fall within the outer 500 ms, so the total stays near 500. The upper limit
    // is loose to allow for a slow machine, yet it still catches a wait that runs on far past its
    // deadline.
    EXPECT_LT(outer, std::chrono::milliseconds(1500));
}

// With no Devices.cfg the map still knows drive A: and the serial ports. Port numbers count from 1
// and the device names from 0, so port 4 is ttyS3, and port 0 has no device. A drive is found in
// either letter case and with a trailing backslash, while an unknown drive gives an empty folder
// and is never ready.
TEST(Devices, DefaultsWithoutFile) {
    TempDir dir;
    const DeviceMap map = DeviceMap::Read(dir.Path());
    EXPECT_EQ(map.DriveFolder("A:"), "/media/floppy");
    EXPECT_EQ(map.DriveFolder("a:\\"), "/media/floppy");
    EXPECT_EQ(map.PortDevice(1), "/dev/ttyS0");
    EXPECT_EQ(map.PortDevice(4), "/dev/ttyS3");
    EXPECT_EQ(map.PortDevice(0), "");
    EXPECT_FALSE(DriveReady(map, ""));
    EXPECT_EQ(map.DriveFolder("B:"), "");
    EXPECT_FALSE(DriveReady(map, "B:"));
}

TEST(Devices, FileMapsDrivesAndPortsAndPaths) {
    TempDir dir;
    dir.Write("floppy/.keep", "");
    // The blanks around COM2 and its device are there on purpose: both parts are trimmed before
    // use. D: points to a folder that is never created, so it is mapped but not ready.
    dir.WriteLines("Devices.cfg", {"A:, " + (dir / "floppy"), " COM2 , /dev/pts/9", "D:, " + (dir / "nowhere"),
                                   "******", "COM3, /dev/ignored"});
    const DeviceMap map = DeviceMap::Read(dir.Path());
    EXPECT_EQ(map.DriveFolder("A:"), dir / "floppy");
    EXPECT_TRUE(DriveReady(map, "A:"));
    EXPECT_FALSE(DriveReady(map, "D:")) << "a mapped folder that does not exist is not ready";
    EXPECT_EQ(map.PortDevice(2), "/dev/pts/9");
    EXPECT_EQ(map.PortDevice(3), "/dev/ttyS2") << "lines after ****** are not read";
    // The drive part is replaced by its folder and the backslashes become slashes. A bare "A:"
    // gives the folder with a slash at its end, and a path without a drive comes back unchanged.
    EXPECT_EQ(map.MapPath("A:\\JOB\\P1.PRG"), dir / "floppy/JOB/P1.PRG");
    EXPECT_EQ(map.MapPath("A:"), dir / "floppy/");
    EXPECT_EQ(map.MapPath("/home/x"), "/home/x");
    // This is the way back, from a real path to the root of the drive that holds it. A path under
    // no mapped folder has "/" as its root.
    EXPECT_EQ(map.DriveRootOf(dir / "floppy/JOB"), dir / "floppy/");
    EXPECT_EQ(map.DriveRootOf("/srv/tarnivex/"), "/");
    // The list holds the mapped drives whether or not they are ready, so D: is in it although its
    // folder does not exist.
    EXPECT_EQ(map.Drives(), (std::vector<std::string>{"A:", "D:"}));
}

TEST(Devices, ARelativeMappingIsNoDriveAndAnEmptyOneIsMissing) {
    TempDir dir;
    dir.Write("floppy/P001---.PRG", "x");
    // The relative folder exists under the current folder: it must still not count.
    const auto before = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is changed only around the two
    // DriveReady calls. Their results are kept and checked after it is restored, which also
    // happens before the TempDir goes away.
    std::filesystem::current_path(dir.Path());
    dir.WriteLines("Devices.cfg", {"A:, floppy", "B:, ./floppy", "D:, ", "******"});
    const DeviceMap map = DeviceMap::Read(dir.Path());
    const bool a = DriveReady(map, "A:");
    const bool b = DriveReady(map, "B:");
    std::filesystem::current_path(before);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(map.DriveFolder("D:"), "") << "an empty mapping is no entry";
    EXPECT_FALSE(DriveReady(map, "D:"));

    // For D: above, an empty mapping left no folder at all, because D: has no default. A: does
    // have one, and a line without a folder does not erase it.
    dir.WriteLines("Devices.cfg", {"A:,", "******"});
    EXPECT_EQ(DeviceMap::Read(dir.Path()).DriveFolder("A:"), "/media/floppy") << "an empty mapping keeps the default";
}

// "Disc Not Ready !" named neither the folder nor Devices.cfg: why a drive is not ready now says
// which folder it is, whether Devices.cfg set it or it is the default, and why it cannot be used.
TEST(Devices, WhyADriveIsNotReadyNamesItsFolderAndWhereItIsSet) {
    TempDir dir;
    dir.Write("floppy/.keep", "");
    const std::string cfg = dir / "Devices.cfg";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* drive;
        std::string text;
    };
    // An empty text means the drive is ready. The second case asks for "a:" and expects "Drive
    // A:", so the message uses the capital letter whatever the caller passed.
    const Case cases[] = {
        {"ready", {"A:, " + (dir / "floppy"), "******"}, "A:", ""},
        {"set to a folder that is not there", {"A:, " + (dir / "gone"), "******"}, "a:",
         "Drive A: Is The Folder \"" + (dir / "gone") + "\" (Set In \"" + cfg +
             "\").\nIt cannot be listed (No such file or directory)."},
        {"set relative", {"A:, floppy", "******"}, "A:",
         "Drive A: Is The Folder \"floppy\" (Set In \"" + cfg + "\").\nA Drive's Folder Is Named From The Root (\"/\")."},
        {"no drive at all", {"******"}, "D:", "Drive D: Is No Drive Of This Computer: \"" + cfg + "\" Names No Folder For It."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        // The lines are written with CR and LF ends. The expected texts hold no trace of the CR,
        // so the reader has to strip it from the folder name.
        for (const std::string& line : c.lines) file += line + "\r\n";
        dir.Write("Devices.cfg", file);
        EXPECT_EQ(DriveNotReadyText(DeviceMap::Read(dir.Path()), c.drive), c.text);
    }
    // A: not named in the file keeps the default folder, and says so (that folder set here to
    // one that is not there, whatever the machine that runs the test has).
    dir.WriteLines("Devices.cfg", {"COM2, /dev/pts/9", "******"});
    // SetDrive changes only the map in memory. The text still calls the folder the default,
    // because what counts for that wording is whether the file named the drive.
    DeviceMap map = DeviceMap::Read(dir.Path());
    EXPECT_FALSE(map.NamesDrive("A:"));
    map.SetDrive("A:", dir / "gone");
    EXPECT_EQ(DriveNotReadyText(map, "A:"), "Drive A: Is The Folder \"" + (dir / "gone") + "\" (The Default: \"" + cfg +
                                                 "\" Names No Drive A:).\nIt cannot be listed (No such file or directory).");
}

TEST(Devices, ADamagedMapIsNamedWithItsLineAndNoPortFallsBackFromIt) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // none: "Devices.cfg" is a folder
        std::string cause;               // in the damage's text
        std::int64_t line;
    };
    // Quoted lines are shown trimmed, so "D:, " appears as "D:,". The binary case passes the
    // length 17 to std::string because the literal contains a zero byte, at which a plain C string
    // would end.
    const Case cases[] = {
        {"a folder in the file's place", {}, "cannot be read (Is a directory)", 0},
        {"a port line cut short", {"COM1, /dev/pts/7", "COM2, /dev/"}, "\"COM2, /dev/\" is not a drive or port", 2},
        {"a port without its device", {"COM2,", "******"}, "\"COM2,\" is not a drive or port", 1},
        {"a relative device", {"COM2, ttyUSB0", "******"}, "\"COM2, ttyUSB0\"", 1},
        {"a line without a comma", {"A:, /media/x", "COM2 /dev/pts/7", "******"}, "\"COM2 /dev/pts/7\"", 2},
        {"a name that is no drive or port", {"LPT1, /dev/lp0", "******"}, "\"LPT1, /dev/lp0\"", 1},
        {"an empty drive mapping", {"D:, ", "******"}, "\"D:,\"", 1},
        {"no end line", {"COM1, /dev/pts/7"}, "the end line \"******\" is missing", 2},
        // Binary bytes are shown by their codes, as other messages show them.
        {"binary bytes", {"A:, /media/x", std::string("COM\x01\x00\x1b\r7,\x7f /dev/\xe9", 17), "******"},
         "\"COM<01><00><1B><0D>7,<7F> /dev/\xe9\" is not a drive or port", 2},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.lines.empty()) std::filesystem::create_directory(dir / "Devices.cfg");
        else dir.Write("Devices.cfg", JoinTextLines(c.lines));
        const DeviceMap map = DeviceMap::Read(dir.Path());
        EXPECT_FALSE(map.Damage().Ok) << c.what;
        EXPECT_EQ(map.Damage().File, dir / "Devices.cfg") << c.what;
        EXPECT_EQ(map.Damage().Line, c.line) << c.what;
        EXPECT_NE(map.Damage().Text().find(c.cause), std::string::npos) << c.what << ": " << map.Damage().Text();
        for (const char ch : map.Damage().Text()) {
            // Where char is signed, the byte E9 is negative and would pass for a control character
            // below 32. The cast makes it 233, which the message may contain as it is.
            const auto u = static_cast<unsigned char>(ch);
            EXPECT_FALSE(u < 32 || u == 127) << c.what << ": a control character in the message";
        }
        // A transfer gets the damage, never the default device of the port.
        for (int port : {1, 2, 3}) {
            // The ports include ones the damaged file does not mention or maps properly, such as
            // COM1 in the second case. Any damage blocks every one of them, since a line that
            // could not be read may have been meant for that port.
            const auto device = map.TransferDevice(port);
            EXPECT_FALSE(device.Ok()) << c.what;
            EXPECT_EQ(device.Failure().Text(), map.Damage().Text()) << c.what;
        }
    }
    // The sound lines of a damaged map still map drives: the damage is told where a port opens.
    TempDir dir;
    dir.WriteLines("Devices.cfg", {"A:, /media/x", "COM2, /dev/"});
    EXPECT_EQ(DeviceMap::Read(dir.Path()).DriveFolder("A:"), "/media/x");
}

// A file that is not there is no damage, unlike a file that cannot be read. Blank lines are
// skipped and text after the end line is ignored, so neither counts as damage. Ports the file
// leaves out keep their defaults, and port 0 fails even with a sound map.
TEST(Devices, AMissingFileOrEntryKeepsTheDefaultsForATransfer) {
    TempDir dir;
    EXPECT_TRUE(DeviceMap::Read(dir.Path()).Damage().Ok);
    EXPECT_EQ(DeviceMap::Read(dir.Path()).TransferDevice(1).value_or(""), "/dev/ttyS0");
    dir.WriteLines("Devices.cfg", {"", "COM5, /dev/pts/9", "******", "anything after the end line"});
    const DeviceMap map = DeviceMap::Read(dir.Path());
    EXPECT_TRUE(map.Damage().Ok) << map.Damage().Text();
    EXPECT_EQ(map.TransferDevice(5).value_or(""), "/dev/pts/9");
    EXPECT_EQ(map.TransferDevice(3).value_or(""), "/dev/ttyS2");
    EXPECT_FALSE(map.TransferDevice(0).Ok());
}

// A program is looked up by its name with or without ".exe" and without regard to letter case, so
// that the names of Windows programs find their Linux files.
TEST(Process, ProgramFoundWithOrWithoutExe) {
    TempDir dir;
    const std::string exe = dir.Write("Tarniprg", "#!/bin/sh\n");
    ::chmod(exe.c_str(), 0755);
    dir.Write("Tarnitol.exe", "not executable");
    EXPECT_TRUE(ProgramExists(dir.Path(), "Tarniprg.exe"));
    EXPECT_TRUE(ProgramExists(dir.Path(), "TARNIPRG.EXE"));
    EXPECT_FALSE(ProgramExists(dir.Path(), "Tarnitol.exe")) << "a file that cannot run is no program";
    EXPECT_FALSE(ProgramExists(dir.Path(), "Brevlon.exe"));
}

TEST(Process, AFileThatCannotRunIsFoundAsThereButNotRunnable) {
    TempDir dir;
    const std::string script = dir.Write("Tarniprg", "#!/bin/sh\n");
    ::chmod(script.c_str(), 0755);
    const std::string plain = dir.Write("Tarnitol.exe", "not executable");
    // Both spellings present: the one that runs wins.
    dir.Write("Rodexil.exe", "not executable");
    const std::string rodexil = dir.Write("Rodexil", "#!/bin/sh\n");
    ::chmod(rodexil.c_str(), 0755);
    // Folders normally carry the execute permission, so a lookup that tested only this permission
    // would take this one for a program.
    std::filesystem::create_directory(dir / "Brevlon");
    const struct {
        const char* name;
        std::string path;
        bool runnable;
    } cases[] = {
        {"Tarniprg.exe", script, true},
        {"tarnitol.exe", plain, false},
        {"Rodexil.exe", rodexil, true},
        {"Brevlon.exe", "", false},  // a folder is no program at all
        {"Kalvonis.exe", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FoundProgram found = FindProgram(dir.Path(), c.name);
        EXPECT_EQ(found.Path, c.path);
        EXPECT_EQ(found.Runnable, c.runnable);
        // Missing depends on the path alone. A file that is there but cannot run has a path, so a
        // caller can tell this case from a program that is absent.
        EXPECT_EQ(found.Missing(), c.path.empty());
    }
}

// RunAndPoll keeps passing events to the interface while it looks for the child's end, and then
// gives the child's exit status, which is 7 for the test child.
TEST(Process, ChildStartsWithoutArgumentsInFolderAndEndIsNoticedWhileEventsFlow) {
    TempDir dir;
    dir.Write("child.cfg", "300");
    ScriptedUi ui;
    const auto code = RunAndPoll(ui, TEST_CHILD_PATH, dir.Path());
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 7);
    // The child writes its argument count and then its current folder. The folder has no slash at
    // its end while Path() has one, so the last character is cut off before comparing.
    EXPECT_EQ(dir.Read("child.out"), "0\n" + dir.Path().substr(0, dir.Path().size() - 1) + "\n");
    EXPECT_EQ(dir.Read("child.done"), "done\n");
    EXPECT_GE(ui.eventPasses, 5) << "events must keep flowing while the child runs";
}

TEST(Process, StartFailureIsReported) {
    TempDir dir;
    const auto missing = StartProcess(dir / "missing", {}, dir.Path());
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.Failure().File, dir / "missing");
    // The failure to run the program carries the system's own error text, so it reaches the caller
    // as a failed start and not as a child that ended with some status.
    EXPECT_EQ(missing.Failure().SystemCause, std::strerror(ENOENT));
    ScriptedUi ui;
    EXPECT_FALSE(ShellAndWait(ui, dir / "missing", {}, dir.Path()));
    // Here the program exists and only the working folder is missing. That alone must make the
    // start fail, or the child would run in the wrong folder.
    EXPECT_FALSE(RunAndPoll(ui, TEST_CHILD_PATH, dir / "no-such-folder"));
}

// The file child.done must already be there when ShellAndWait returns, without further polling.
// The child's first output line is its argument count, 2 for "one" and "two".
TEST(Process, ShellAndWaitBlocksUntilEnd) {
    TempDir dir;
    dir.Write("child.cfg", "100");
    ScriptedUi ui;
    const auto end = ShellAndWait(ui, TEST_CHILD_PATH, {"one", "two"}, dir.Path());
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, (ProcessEnd{7, 0}));
    EXPECT_EQ(dir.Read("child.done"), "done\n");
    EXPECT_EQ(dir.Read("child.out").substr(0, 2), "2\n");
}

TEST(Process, HowAChildEndedTellsASignalFromAnExitStatus) {
    TempDir dir;
    ScriptedUi ui;
    // A ProcessEnd holds a status and a signal, and one of them is 0 in each case. In the last
    // script, exec replaces the shell with head, so the signal hits the started process itself;
    // otherwise the shell would survive and report the death as an exit status. The 10000 bytes
    // exceed the one-block limit, which raises the signal.
    const struct {
        const char* script;
        ProcessEnd end;
        const char* text;
    } cases[] = {
        {"exit 0", {0, 0}, "ended with status 0"},
        {"exit 3", {3, 0}, "ended with status 3"},
        // The status a shell reports for a killed child is still an exit status.
        {"exit 137", {137, 0}, "ended with status 137"},
        {"kill -9 $$", {0, SIGKILL}, "was stopped by signal 9 ("},
        {"ulimit -f 1; exec head -c 10000 /dev/zero > big", {0, SIGXFSZ}, "was stopped by signal 25 ("},
    };
    // A child that ends with its starter runs under a keeper, which ends as the child ended.
    for (const ChildLifetime lifetime : {ChildLifetime::Independent, ChildLifetime::EndsWithStarter}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.script) + (lifetime == ChildLifetime::Independent ? "" : ", ending with its starter"));
            const auto end = ShellAndWait(ui, "/bin/sh", {"-c", c.script}, dir.Path(), lifetime);
            ASSERT_TRUE(end);
            EXPECT_EQ(*end, c.end);
            EXPECT_EQ(end->Failed(), c.end.Status != 0 || c.end.Signal != 0);
            // Finding the text by rfind from position 0 is a test for "starts with". The system's
            // description of the signal follows in brackets and is left unchecked, as its wording
            // can differ.
            EXPECT_EQ(end->Text().rfind(c.text, 0), 0u) << end->Text();
        }
        // A program that is not there is told as such, whichever way it is started.
        EXPECT_FALSE(StartProcess(dir / "missing", {}, dir.Path(), lifetime));
    }
}

// A job road's children end when the road ends, however it ends, and so does what they started
// themselves (a wrapper script's program: it used to run on, only the script being killed);
// other children run on.
TEST(Process, AChildThatEndsWithItsStarterEndsWhenTheStarterIsKilledAndTakesItsOwnChildren) {
    TempDir dir;
    // The starter is a forked process of its own, so it can be killed outright while the test
    // lives on to watch what becomes of its children.
    test::ForkedChild starter([&] {
        SilentUi silent;
        for (const ChildLifetime lifetime : {ChildLifetime::EndsWithStarter, ChildLifetime::Independent}) {
            // The shell writes its own number and its child's, then waits for that child.
            const std::string pids = dir / (lifetime == ChildLifetime::Independent ? "independent" : "ends");
            // The numbers go to a temporary file that is then renamed, so the awaited file appears
            // only with its full content. The final wait keeps the shell alive as long as its
            // sleep runs.
            auto child = StartProcess("/bin/sh", {"-c", "sleep 1000 & echo $$ $! > '" + pids + ".tmp'; mv '" + pids +
                                                            ".tmp' '" + pids + "'; wait"},
                                      dir.Path(), lifetime);
            if (!child) return 2;
        }
        // The starter must still be alive with both shells running when the test kills it, so it
        // stops here and does not return.
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(starter.WaitPaused());
    // Each shell has written its numbers once it has started its child.
    std::vector<int> watched;
    for (const char* name : {"ends", "independent"}) {
        const std::string path = dir / name;
        // The limit is 20000 looks with 1 ms between them, about 20 seconds at least. It ends the
        // test if a shell never writes its file, and costs nothing when the file appears at once.
        for (int look = 0; look < 20000 && !PathExists(path); ++look) ::usleep(1000);
        const auto numbers = SplitTextLines(dir.Read(name));
        ASSERT_EQ(numbers.size(), 1u) << name;
        const auto blank = numbers[0].find(' ');
        ASSERT_NE(blank, std::string::npos);
        for (const std::string& pid : {numbers[0].substr(0, blank), numbers[0].substr(blank + 1)}) {
            // A process number can be given to a new process once the old one is gone, but a pidfd
            // keeps referring to the same one. It is therefore opened while all four processes are
            // still running, before the kill.
            watched.push_back(static_cast<int>(::syscall(SYS_pidfd_open, std::atoi(pid.c_str()), 0)));
            ASSERT_GE(watched.back(), 0) << name << " " << pid;
        }
    }
    ASSERT_EQ(::kill(starter.Pid(), SIGKILL), 0);
    EXPECT_EQ(starter.Wait(), (ProcessEnd{0, SIGKILL}));
    const char* what[] = {"the child", "the child's own child", "the independent child", "the independent child's child"};
    for (std::size_t i = 0; i < watched.size(); ++i) {
        // A pidfd becomes readable when its process ends, so poll returns 1 for an ended process
        // and 0 on a timeout. The list is filled in the order of the names above, which puts the
        // two that must end at 0 and 1.
        pollfd watch{watched[i], POLLIN, 0};
        // A watchdog for the fault only: those that end with the starter end at once.
        if (i < 2) {
            EXPECT_EQ(::poll(&watch, 1, 20000), 1) << what[i] << " runs on after its starter was killed";
        } else {
            // The time limit of 0 only asks for the present state. These are looked at last, after
            // the first two have been waited for.
            EXPECT_EQ(::poll(&watch, 1, 0), 0) << what[i] << " ended with the starter";
        }
    }
    // The independent shell and its sleep are still running and would outlive the test, so they
    // are killed here. For those already gone the call fails, and its result is ignored.
    for (const int fd : watched) {
        (void)::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
        ::close(fd);
    }
}

// The file name holds blanks and a semicolon, which a shell would split into several arguments or
// even commands. The viewer writes one line per argument, so a single line with the whole name
// shows that it arrived in one piece.
TEST(Process, OpenDocumentPassesFileAsOneArgument) {
    TempDir dir;
    // A viewer script that records its arguments, one per line.
    const std::string viewer = dir.Write("viewer.sh",
                                         "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> \"" + (dir / "args") +
                                             "\"; done\n");
    ::chmod(viewer.c_str(), 0755);
    ASSERT_TRUE(OpenDocument(viewer, dir / "a file; rm -rf x.txt"));
    // The viewer may still be running when OpenDocument returns, so its output is polled: up to
    // 200 looks 10 ms apart, about 2 seconds.
    for (int i = 0; i < 200 && dir.Read("args").empty(); ++i) ::usleep(10000);
    EXPECT_EQ(dir.Read("args"), dir / "a file; rm -rf x.txt\n");
}

TEST(QtUi, MessageBoxShowsTitleTextAndButtons) {
    test::FormsApp();
    QtUi ui;
    QString seenTitle, seenText;
    int buttons = 0;
    // ShowMessage runs the box's own event loop, and the code after it has to wait for the answer.
    // The timer is set beforehand and fires inside that loop, where it reads the open box and
    // clicks a button to end it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenTitle = box->windowTitle();
        seenText = box->text();
        buttons = static_cast<int>(box->standardButtons());
        box->button(QMessageBox::Yes)->click();
    });
    Message m;
    // Message texts are Latin-1 bytes: B0 is the degree sign, and in the text read from the box
    // A0, the no-break space, stands before the question mark.
    m.text = "Overwrite \xB0 ?";
    m.buttons = MessageButtons::YesNo;
    m.defaultButton = MessageAnswer::No;
    EXPECT_EQ(ui.ShowMessage(m), MessageAnswer::Yes);
    EXPECT_EQ(seenTitle, "Tarnivex");
    // The blank before "?" does not break: the mark stays with its word.
    EXPECT_EQ(seenText, QString::fromLatin1("Overwrite \xB0\xA0?"));
    EXPECT_EQ(buttons, static_cast<int>(QMessageBox::Yes | QMessageBox::No));
}

TEST(QtUi, AWrappedBoxNeverPutsALoneMarkOnALineOfItsOwn) {
    test::FormsApp();
    QtUi ui;
    QString seenText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    Message m;
    // The run of 120 letters makes the line far too long for a box, so it has to wrap. That is the
    // situation in which a mark after an ordinary blank could drop to a line of its own.
    const std::string path = "/srv/tarnivex/jobs/PUNCH1/" + std::string(120, 'J') + "/PART7.rcv";
    m.text = "Incomplete Data Received On COM3 !\n\nThe Data Received Was Kept As " + path + " !";
    ui.ShowMessage(m);
    EXPECT_FALSE(seenText.contains(QStringLiteral(" !")));
    // Both marks are changed, the one before the line breaks and the one at the very end, and the
    // empty line between the paragraphs is kept.
    EXPECT_EQ(seenText, QString::fromStdString("Incomplete Data Received On COM3\u00A0!\n\nThe Data Received Was Kept As " +
                                               path + "\u00A0!"));
}

TEST(QtUi, BusyPointerNestsAndIsRestoredWhenAScopeIsLeftByAnException) {
    test::FormsApp();
    QtUi ui;
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        BusyPointer outer(ui);
        try {
            // Unwinding destroys this inner scope before the handler runs. The outer scope still
            // holds the wait pointer afterwards, so leaving one level must not restore the normal
            // pointer.
            BusyPointer inner(ui);
            throw std::runtime_error("stopped");
        } catch (const std::runtime_error&) {
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // An "off" without its "on" leaves nothing to restore and does no harm.
    ui.SetBusyPointer(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A wait whose end nobody knows shows a running bar, not one stuck at 0, and Cancel ends it;
// so does closing the window.
TEST(QtUi, TheWaitingWindowRunsItsBarAndCancelStopsTheWait) {
    test::FormsApp();
    QtUi ui;
    ui.ShowWaiting("Waiting For The Job On Punch One To End");
    // The same window serves both waits: the pointer taken here is used again after HideWaiting
    // and the second ShowWaiting, so hiding must not delete the form.
    auto* form = dynamic_cast<WaitForm*>(ui.WaitingWindow());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Waiting For The Job On Punch One To End");
    EXPECT_EQ(form->WaitLabel->text(), "Waiting For The Job On Punch One To End");
    // In Qt a progress bar whose minimum and maximum are both 0 shows a moving busy indicator in
    // place of a percentage.
    EXPECT_EQ(form->WaitBar->minimum(), 0);
    EXPECT_EQ(form->WaitBar->maximum(), 0);
    EXPECT_EQ(form->CancelButton->text(), "Cancel");
    EXPECT_TRUE(form->CancelButton->isVisible());
    EXPECT_FALSE(ui.WaitCancelled());
    // The click only sets a state that the waiting code reads through WaitCancelled. Taking the
    // window down is left to HideWaiting, and the next ShowWaiting clears the state.
    form->CancelButton->click();
    EXPECT_TRUE(ui.WaitCancelled());
    ui.HideWaiting();
    EXPECT_FALSE(form->isVisible());

    // A new wait starts uncancelled; the window's close button cancels it and leaves the
    // window to the program.
    ui.ShowWaiting("Waiting For The Running Job To End");
    EXPECT_FALSE(ui.WaitCancelled());
    form->close();
    EXPECT_TRUE(ui.WaitCancelled());
    EXPECT_TRUE(form->isVisible());
    ui.HideWaiting();
}

// Given a file name, the printer writes a PDF there and needs no real device. The file is read
// only after End has succeeded, as it is not complete before that, and the check looks just at the
// "%PDF" signature that opens every such file.
TEST(QtPrinter, PrintsLinesToPdf) {
    test::FormsApp();
    TempDir dir;
    QtPrinter printer(dir / "out.pdf");
    printer.SetOrientation(PageOrientation::Landscape);
    EXPECT_EQ(printer.Orientation(), PageOrientation::Landscape);
    for (int i = 0; i < 60; ++i) printer.PrintLine({{1, "Line " + std::to_string(i)}});
    ASSERT_TRUE(printer.End());
    EXPECT_EQ(dir.Read("out.pdf").substr(0, 4), "%PDF");
}

}  // namespace
}  // namespace tarnivex
