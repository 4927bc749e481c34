// A receive dialog on the background's port takes a program the time-out cuts; the dialog is
// done with it and the background takes the transfer up: what the control goes on sending is
// that program's rest, under the name typed. The front end is killed at a moment after that and
// started again at once: the rest still goes under the typed name while the transfer is open,
// and once the line's quiet or the rest's own end mark has ended it, what comes next is a program
// of its own. Stepped on a simulated line and a clock the test drives.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "background_on_com5.h"
#include "common/suite_config.h"
#include "fixtures/sim_line.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/receive/background_receive.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;

// A suite tree with the background on a simulated COM5 (a time-out of 1 s, "%" ends a program).
class World {
public:
    World() : tree(dir) {
        tree.Standard();
        test::StartWithBackgroundOnCom5(tree, suite);
    }

    void Start() {
        receive = std::make_unique<BackgroundReceive>(suite, line, clock, PortThreading::Stepped);
        receive->OpenBackgroundReceive();
    }
    // The process dies: nothing more is framed, filed or written (a closed engine's end writes
    // nothing).
    void Kill() {
        receive->Engine().Abandon();
        receive.reset();
    }
    // The port's turns and the window's until the clock reads `ms`.
    void RunUntil(std::int64_t ms) {
        while (clock.Now() < clock.At(ms)) {
            const auto before = clock.Now();
            receive->Engine().Step(20);
            receive->Service(0);
            if (clock.Now() == before) clock.Advance(20ms);
        }
        receive->WaitUntilFiled();
    }
    std::map<std::string, std::string> JobFiles() const {
        std::map<std::string, std::string> files;
        const std::string job = tree.JobRoot() + "PUNCH1/Tarnivex/";
        for (const DirEntry& e : ListDirectory(job))
            if (!e.isDirectory) files[e.name] = ReadFileBytes(job + e.name).value_or("<unreadable>");
        return files;
    }

    test::TempDir dir;
    test::SuiteTree tree;
    Suite suite;
    test::SimClock clock;
    test::SimLine line{clock};
    std::unique_ptr<BackgroundReceive> receive;
};

// The claim of a dialog that typed `name`, framed as the background frames the port.
std::uint64_t Claim(World& w, const std::string& name) {
    ClaimRequest request;
    request.Name = name;
    request.WorkFile = w.dir / "typed.nc";
    request.Framing.EndMark = "%";
    request.Framing.TimeOutMs = 1000;
    request.Options = w.line.Options();
    return w.receive->Engine().Claim(request);
}

TEST(DialogTakeUpTest, AKillAfterTheTakeUpKeepsTheRestUnderTheNameTypedUntilTheTransferIsOver) {
    // Before the dialog: a program of the background's own, cut by the time-out at 1010 ms and
    // kept aside; the line's quiet ends its transfer at 2010 ms with nothing of a rest.
    const std::string earlier = "%\r\nN1 X";
    // The dialog's program, cut by the time-out at 3600 ms; the dialog ends its claim at 3700 ms.
    const std::string dialogs = "%\r\nN1 X1\r\nN2 X";
    // No "%" opens it: only the framer's state tells whether it is a rest or a program.
    const std::string next = "N9 X9\r\nN10 M30\r\n%\r\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, std::string>> after;  // what the control sends after the take-up
        std::int64_t killAt;
        std::map<std::string, std::string> filed;  // besides the earlier program kept aside
    };
    const Case cases[] = {
        {"killed before any of the rest came", {{4000, "5\r\nN3 M30\r\n%\r\n"}}, 3800,
         {{"TYPED Rest.rcv", "5\r\nN3 M30\r\n%\r\n"}}},
        {"killed while the rest came, in the port's file",
         {{3900, "5\r\nN3"}, {4100, " X1\r\nN4 M30\r\n%\r\n"}}, 4000,
         {{"TYPED Rest.rcv", "5\r\nN3"}, {"TYPED Rest 2.rcv", " X1\r\nN4 M30\r\n%\r\n"}}},
        {"killed after a quiet kept part of the rest, the transfer open",
         {{3900, "5\r\nN3\r\n"}, {5400, "N4 M30\r\n%\r\n"}}, 5200,
         {{"TYPED Rest.rcv", "5\r\nN3\r\n"}, {"TYPED Rest 2.rcv", "N4 M30\r\n%\r\n"}}},
        {"killed once the line's quiet ended the transfer", {{5500, next}}, 5000, {{"New Program 1.prg", next}}},
        {"killed once the rest's own end mark ended the transfer",
         {{3900, "5\r\nN3 M30\r\n%\r\n"}, {5000, next}}, 4500,
         {{"TYPED Rest.rcv", "5\r\nN3 M30\r\n%\r\n"}, {"New Program 1.prg", next}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.line.SendAt(10, earlier);
        w.line.SendAt(2600, dialogs);
        for (const auto& [ms, bytes] : c.after) w.line.SendAt(ms, bytes);
        w.Start();
        w.RunUntil(2500);
        ASSERT_EQ(w.JobFiles(), (std::map<std::string, std::string>{{"Received.rcv", earlier}}));
        const std::uint64_t tag = Claim(w, "TYPED");
        w.RunUntil(3700);
        const ClaimStatus status = w.receive->Engine().Progress(tag);
        ASSERT_EQ(status.stage, ClaimStatus::Stage::Done);
        ASSERT_EQ(status.Units.size(), 1u);
        ASSERT_EQ(status.Units[0].span.Kind, SpanKind::Incomplete);
        // The dialog keeps its part aside itself (in the folder the user chose), and is done.
        ASSERT_EQ(ReadFileBytes(status.Units[0].file).value_or(""), dialogs);
        ASSERT_TRUE(RemoveFile(status.Units[0].file));
        w.receive->Engine().EndClaim(tag);
        w.RunUntil(c.killAt);
        w.Kill();
        w.Start();
        w.RunUntil(8000);
        std::map<std::string, std::string> files = c.filed;
        files["Received.rcv"] = earlier;
        EXPECT_EQ(w.JobFiles(), files);
        w.receive->CloseBackgroundReceive();
    }
}

// Without a dialog: the background's own cut program, then a kill. What the control sends after
// the next start goes beside it while its rest is awaited; once the line's quiet has ended its
// transfer, the same bytes are a program of their own, never that cut's rest: also where the
// front end was closed and started again while the rest was awaited, and the quiet came after.
TEST(DialogTakeUpTest, AKillAfterTheQuietEndedTheBackgroundsCutLeavesNoRestAwaited) {
    const std::string cut = "%\r\nN1 X";
    const std::string more = "N2 X2\r\nN3 M30\r\n%\r\n";
    struct Case {
        const char* what;
        std::int64_t killAt;
        std::map<std::string, std::string> filed;
        std::int64_t closedAt = 0;  // closed and started again (0: never)
    };
    const Case cases[] = {
        {"killed while its rest was awaited", 1500, {{"Received.rcv", cut}, {"Received Rest.rcv", more}}},
        {"killed after the quiet ended its transfer", 2500, {{"Received.rcv", cut}, {"New Program 1.prg", more}}},
        {"closed while its rest was awaited, killed after the quiet", 3000,
         {{"Received.rcv", cut}, {"New Program 1.prg", more}}, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.line.SendAt(10, cut);
        w.line.SendAt(c.killAt + 200, more);
        w.Start();
        if (c.closedAt > 0) {
            w.RunUntil(c.closedAt);
            w.receive->CloseBackgroundReceive();
            w.Start();
        }
        w.RunUntil(c.killAt);
        w.Kill();
        w.Start();
        w.RunUntil(c.killAt + 2000);
        EXPECT_EQ(w.JobFiles(), c.filed);
        w.receive->CloseBackgroundReceive();
    }
}

// A kill cuts a transfer; at the next start the control goes on sending its rest and the line is
// lost before the rest's end mark: the part of the rest heard goes beside the transfer it
// continues, as one the quiet ended would.
TEST(DialogTakeUpTest, ARestTheLostLineEndsAfterAKillGoesBesideItsTransfer) {
    const std::string cut = "%\r\nN1 X1\r\nN2 X";
    const std::string rest = "5\r\nN3 X1";
    struct Case {
        const char* what;
        bool claimed;  // a dialog's claim took the transfer, named "TYPED"
        std::map<std::string, std::string> filed;
    };
    const Case cases[] = {
        {"the background's own transfer", false, {{"Received.rcv", cut}, {"Received Rest.rcv", rest}}},
        {"a dialog's transfer", true, {{"TYPED.rcv", cut}, {"TYPED Rest.rcv", rest}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.line.SendAt(100, cut);
        w.line.SendAt(700, rest);
        w.line.LoseAt(900, "The device hung up.");
        w.Start();
        if (c.claimed) (void)Claim(w, "TYPED");
        w.RunUntil(300);
        w.Kill();
        w.Start();
        w.RunUntil(3000);
        EXPECT_EQ(w.JobFiles(), c.filed);
        w.receive->CloseBackgroundReceive();
    }
}

}  // namespace
}  // namespace tarnivex
