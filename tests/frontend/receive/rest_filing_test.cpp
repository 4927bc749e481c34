// The background receive files the rest of a transfer that did not end beside that transfer,
// under its name, whatever ended it: a lost line and its return, the front end closed and
// started again, another job directory chosen meanwhile. Stepped on a simulated line and a clock
// the test drives, with the filer on the test's thread.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/job_directories.h"
#include "common/files/text_tools.h"
#include "common/suite_config.h"
#include "fixtures/sim_line.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "background_on_com5.h"
#include "frontend/receive/background_receive.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;

std::string Header(const std::string& name) { return test::SendHeader(name); }

// A suite tree, its background settings and a simulated COM5 with its clock: one per case.
class World {
public:
    World() : tree(dir) {
        tree.Standard();
        test::StartWithBackgroundOnCom5(tree, suite);
        other = tree.JobRoot() + "PUNCH1/OTHER/";
        MakeDirectories(other);
    }

    // A front end's background receive, started.
    std::unique_ptr<BackgroundReceive> StartFrontEnd() {
        auto receive = std::make_unique<BackgroundReceive>(suite, line, clock, PortThreading::Stepped);
        receive->OpenBackgroundReceive();
        return receive;
    }
    // The port's turns and the window's, until the clock reads `ms`; `at` acts at its times.
    void RunUntil(BackgroundReceive& receive, std::int64_t ms, std::map<std::int64_t, std::function<void()>> at = {}) {
        while (clock.Now() < clock.At(ms)) {
            if (!at.empty() && clock.Now() >= clock.At(at.begin()->first)) {
                at.begin()->second();
                at.erase(at.begin());
            }
            const auto before = clock.Now();
            receive.Engine().Step(20);
            receive.Service(0);
            if (clock.Now() == before) clock.Advance(20ms);
        }
        receive.WaitUntilFiled();
    }
    // The programs and kept-aside files of a folder, by name.
    static std::map<std::string, std::string> Files(const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const DirEntry& e : ListDirectory(folder))
            if (!e.isDirectory) files[e.name] = ReadFileBytes(folder + e.name).value_or("<unreadable>");
        return files;
    }
    void ChooseJob(BackgroundReceive& receive, const std::string& name) {
        suite.JobDirectoryName = name;
        suite.JobDirectory = tree.JobRoot() + "PUNCH1/" + name + "/";
        receive.FollowSuite();
    }
    std::string Job() const { return tree.JobRoot() + "PUNCH1/Tarnivex/"; }

    test::TempDir dir;
    test::SuiteTree tree;
    Suite suite;
    std::string other;
    test::SimClock clock;
    test::SimLine line{clock};
};

// The line lost 300 ms into a program and back at the receive's next try: what the control goes
// on sending up to its end mark is that program's rest, even after another program was kept aside
// with its rest before, and goes beside it when another job directory was chosen meanwhile.
TEST(RestFilingTest, WhatALostLineBringsWhenBackIsTheRestOfTheProgramItCut) {
    const std::string stalled = Header("OLD") + "%\r\nN1 X";
    const std::string stalledRest = "2\r\nN2 M30\r\n%\r\n";
    const std::string cut = Header("PART") + "%\r\nN1 X1\r\nN2 X";
    const std::string rest = "5\r\nN3 M30\r\n%\r\n";
    const std::string next = "%\r\nN9\r\n%\r\n";
    for (const bool jobChanged : {false, true}) {
        SCOPED_TRACE(jobChanged ? "another job directory chosen while the line was down" : "the same job directory");
        World w;
        w.line.SendAt(10, stalled);
        w.line.SendAt(1200, stalledRest);
        w.line.SendAt(2500, cut);
        w.line.LoseAt(2800, "The device hung up.");
        w.line.SendAt(6500, rest);
        w.line.SendAt(8000, next);
        auto receive = w.StartFrontEnd();
        std::map<std::int64_t, std::function<void()>> at;
        if (jobChanged) at[4000] = [&] { w.ChooseJob(*receive, "OTHER"); };
        w.RunUntil(*receive, 10000, at);
        EXPECT_TRUE(receive->Engine().IsOpen());
        std::map<std::string, std::string> here = {{"OLD.rcv", stalled},
                                                   {"OLD Rest.rcv", stalledRest},
                                                   {"PART.rcv", cut},
                                                   {"PART Rest.rcv", rest}};
        std::map<std::string, std::string> there;
        (jobChanged ? there : here)["New Program 1.prg"] = next;
        EXPECT_EQ(World::Files(w.Job()), here);
        EXPECT_EQ(World::Files(w.other), there);
    }
}

// The front end closed while a program's rest is coming in, or while it is awaited after the
// time-out, and started again at once: what the control goes on sending is still that rest.
TEST(RestFilingTest, AFrontEndClosedWhileARestComesInKeepsWhatFollowsBesideItWhenStartedAgain) {
    const std::string cut = Header("CUTR") + "%\r\nN1 X";
    const std::string next = "%\r\nN9\r\n%\r\n";
    struct Case {
        const char* what;
        std::int64_t closeAt;
        std::vector<std::pair<std::int64_t, std::string>> rest;  // after the time-out at 1010 ms
        std::map<std::string, std::string> kept;
    };
    const Case cases[] = {
        {"part of the rest had come", 1400, {{1200, "2\r\nN2"}, {1600, " X5\r\nN3 M30\r\n%\r\n"}},
         {{"CUTR.rcv", cut}, {"CUTR Rest.rcv", "2\r\nN2"}, {"CUTR Rest 2.rcv", " X5\r\nN3 M30\r\n%\r\n"}}},
        {"none of it had come", 1100, {{1300, "2\r\nN2 M30\r\n%\r\n"}},
         {{"CUTR.rcv", cut}, {"CUTR Rest.rcv", "2\r\nN2 M30\r\n%\r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.line.SendAt(10, cut);
        for (const auto& [ms, bytes] : c.rest) w.line.SendAt(ms, bytes);
        w.line.SendAt(3500, next);
        auto first = w.StartFrontEnd();
        w.RunUntil(*first, c.closeAt);
        first->CloseBackgroundReceive();
        first.reset();
        auto second = w.StartFrontEnd();
        w.RunUntil(*second, 5000);
        std::map<std::string, std::string> files = c.kept;
        files["New Program 1.prg"] = next;
        EXPECT_EQ(World::Files(w.Job()), files);
        second->CloseBackgroundReceive();
    }
}

// The background settings saved again while a program comes in (Setup > Edit Data Files, or the
// front end reloading its settings after a program it started): the port is not opened again.
// The program is filed whole under its name, every byte the control sent is read, nothing is
// told, and the new settings hold once it has ended.
TEST(RestFilingTest, SettingsSavedWhileAProgramComesInWaitForItsEndAndLoseNothing) {
    const std::string first = Header("SLOW") + "%\r\nN1 X1\r\nN2 X";
    const std::string second = "2\r\nN3 X3\r\n";
    const std::string last = "N4 M30\r\n%\r\n";
    struct Case {
        const char* what;
        std::size_t line;  // of "Tarnivex.cms", from 0
        std::string value;
        std::function<void(World&, BackgroundReceive&)> holds;
    };
    const Case cases[] = {
        {"a new time-out", 15, "Time Out : 3000",
         [](World& w, BackgroundReceive& r) {
             EXPECT_EQ(r.BackgroundTimeOut, 3000);
             // A pause past the old time-out no longer cuts a program.
             EXPECT_EQ(World::Files(w.Job())["New Program 1.prg"], "%\r\nN9\r\nN10 M30\r\n%\r\n");
         }},
        {"XON/XOFF", 6, "Handshake : XON/XOFF",
         [](World& w, BackgroundReceive&) { EXPECT_EQ(w.line.Options().handshake, 1); }},
        {"a new line rate", 2, "4800",
         [&](World& w, BackgroundReceive&) {
             EXPECT_EQ(w.line.Options().lineSettings, "4800,E,7,2");
             // Not before the program had come whole.
             ASSERT_FALSE(w.line.Settings().empty());
             EXPECT_GE(w.line.Settings().back().read, (first + second + last).size());
         }},
        {"the same settings (the front end reloads them)", 0, "Protocol : Fanuc", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.line.SendAt(10, first);
        w.line.SendAt(500, second);
        w.line.SendAt(900, last);
        const bool timeOut = c.line == 15;
        w.line.SendAt(3000, "%\r\nN9\r\n");
        w.line.SendAt(timeOut ? 5000 : 3000, "N10 M30\r\n%\r\n");
        auto receive = w.StartFrontEnd();
        w.RunUntil(*receive, 7000, {{700, [&] {
                                         const std::string cms = w.tree.ProgramDirectory() + "Tarnivex.cms";
                                         std::vector<std::string> lines = SplitProgramLines(ReadFileBytes(cms).value_or(""));
                                         ASSERT_GT(lines.size(), c.line);
                                         lines[c.line] = c.value;
                                         test::SuiteTree::WriteLines(cms, lines);
                                         receive->OpenBackgroundReceive();
                                     }}});
        std::map<std::string, std::string> files = {{"SLOW.prg", "%\r\nN1 X1\r\nN2 X2\r\nN3 X3\r\nN4 M30\r\n%\r\n"}};
        if (!timeOut) files["New Program 1.prg"] = "%\r\nN9\r\nN10 M30\r\n%\r\n";
        if (timeOut) EXPECT_EQ(World::Files(w.Job()).count("SLOW.prg"), 1u);
        else EXPECT_EQ(World::Files(w.Job()), files);
        EXPECT_EQ(World::Files(w.Job())["SLOW.prg"], files["SLOW.prg"]);
        for (const std::string& text : receive->PendingMessages) ADD_FAILURE() << "told: " << text;
        for (const test::SimLine::Sent& sent : w.line.Script())
            EXPECT_EQ(sent.fate, test::SimLine::Fate::Read) << "a byte the control sent was not read";
        EXPECT_TRUE(receive->Engine().IsOpen());
        if (c.holds) c.holds(w, *receive);
    }
}

// Another machine chosen while a program comes in: the port stays open, and the program is
// stored whole in the job folder of the machine it began under, read by the header form it began
// under (the machine left was in Intermotion mode 3, the one chosen is not); the next program
// goes to the machine chosen.
TEST(RestFilingTest, AProgramComingInAtAChangeOfMachineIsStoredWholeInTheFolderItBeganIn) {
    const std::string body = "%\r\nN1 X1\r\nN2 X";
    const std::string rest = "5\r\nN3 M30\r\n%\r\n";
    const std::string next = "%\r\nN9\r\n%\r\n";
    for (const bool modeThree : {false, true}) {
        for (const bool turnBetween : {false, true}) {
            SCOPED_TRACE(turnBetween ? "the window had a turn while the machine was loaded" : "the receive opened at once");
            SCOPED_TRACE(modeThree ? "a mode-3 header" : "no header");
            const std::string cut = (modeThree ? "\x01Tarnivex\r\n\x02M3W\r\n" : "") + body;
            const std::string stored = modeThree ? "M3W.prg" : "New Program 1.prg";
            World w;
            if (modeThree) w.suite.IntermotionMode = kIntermotion3;
            const std::string combi = w.tree.JobRoot() + "COMBI1/Tarnivex/";
            MakeDirectories(combi);
            w.line.SendAt(10, cut);
            w.line.SendAt(500, rest);
            w.line.SendAt(2500, next);
            auto receive = w.StartFrontEnd();
            w.RunUntil(*receive, 4000, {{300, [&] {
                                             const Status changed = ChangeMachine(
                                                 w.suite, 2,
                                                 {[&] {
                                                      if (turnBetween) receive->Service(0);
                                                  },
                                                  [&] { receive->OpenBackgroundReceive(); }});
                                             ASSERT_TRUE(changed.Ok) << changed.Text();
                                         }}});
            ASSERT_EQ(w.suite.MachineStem, "COMBI1");
            EXPECT_EQ(World::Files(w.Job()), (std::map<std::string, std::string>{{stored, body + rest}}));
            EXPECT_EQ(World::Files(combi), (std::map<std::string, std::string>{{"New Program 1.prg", next}}));
            EXPECT_EQ(receive->PendingMessages, std::vector<std::string>{});
        }
    }
}

// A transfer of the background's awaits its rest when another machine is chosen; then a receive
// dialog takes a program that the time-out cuts, and the control goes on with that program's
// rest. That rest is the dialog's, under its typed name in the folder of the machine chosen: not
// taken for the rest of what the background kept before the change.
TEST(RestFilingTest, ADialogsRestAfterAChangeOfMachineIsNotTakenForTheBackgroundsEarlierCut) {
    World w;
    const std::string combi = w.tree.JobRoot() + "COMBI1/Tarnivex/";
    MakeDirectories(combi);
    const std::string stalled = "%\r\nN1 X";
    const std::string dialogs = Header("DLG") + "%\r\nN1 X";
    const std::string rest = "5\r\nN2 M30\r\n%\r\n";
    w.line.SendAt(10, stalled);
    w.line.SendAt(1600, dialogs);
    w.line.SendAt(3000, rest);
    auto receive = w.StartFrontEnd();
    std::uint64_t tag = 0;
    std::map<std::int64_t, std::function<void()>> at;
    // The stalled program was kept aside at its time-out; its rest is awaited.
    at[1300] = [&] {
        const Status changed = ChangeMachine(w.suite, 2, {[] {}, [&] { receive->OpenBackgroundReceive(); }});
        ASSERT_TRUE(changed.Ok) << changed.Text();
    };
    at[1500] = [&] {
        ClaimRequest request;
        request.Name = "TYPED";
        request.WorkFile = w.dir / "typed.nc";
        // As the background frames the port: "%" ends a program, a time-out of 1 s.
        request.Framing.EndMark = "%";
        request.Framing.TimeOutMs = 1000;
        request.Options = w.line.Options();
        tag = receive->Engine().Claim(request);
    };
    at[2800] = [&] {
        // The dialog has what came of its program, cut by the time-out, and is done.
        const ClaimStatus status = receive->Engine().Progress(tag);
        ASSERT_EQ(status.stage, ClaimStatus::Stage::Done);
        ASSERT_EQ(status.Units.size(), 1u);
        EXPECT_EQ(status.Units[0].span.Kind, SpanKind::Incomplete);
        receive->Engine().EndClaim(tag);
    };
    w.RunUntil(*receive, 5000, at);
    ASSERT_EQ(w.suite.MachineStem, "COMBI1");
    EXPECT_EQ(World::Files(w.Job()), (std::map<std::string, std::string>{{"Received.rcv", stalled}}));
    EXPECT_EQ(World::Files(combi), (std::map<std::string, std::string>{{"TYPED Rest.rcv", rest}}));
}

// The front end dies while whole programs wait to be filed and one is coming in: at the next
// start each whole program is filed under its own name, told in one short message; only what was
// really cut is told as cut, and what the control goes on sending is its rest, under its name.
TEST(RestFilingTest, WholeProgramsADeathLeftAreFiledUnderTheirNamesAtTheNextStart) {
    const std::vector<std::string> names = {"PA", "PB", "PC", "PD", "PE"};
    std::string whole;
    for (const std::string& name : names) whole += Header(name) + "%\r\nN1 X1\r\nN2 M30\r\n%\r\n";
    const std::string cut = Header("CUTK") + "%\r\nN1 X";
    const std::string rest = "5\r\nN3 M30\r\n%\r\n";
    const std::string next = "%\r\nN9\r\n%\r\n";
    World w;
    w.line.SendAt(10, whole + cut);
    w.line.SendAt(600, rest);
    w.line.SendAt(2500, next);
    auto first = w.StartFrontEnd();
    // The port's turns alone: what it hands over waits for the filer's turn, which never comes.
    while (w.clock.Now() < w.clock.At(300)) {
        const auto before = w.clock.Now();
        first->Engine().Step(20);
        if (w.clock.Now() == before) w.clock.Advance(20ms);
    }
    ASSERT_FALSE(FileExists(w.Job() + "PA.prg"));
    first->Engine().Abandon();
    first.reset();
    auto second = w.StartFrontEnd();
    w.RunUntil(*second, 4000);
    std::map<std::string, std::string> files = {{"CUTK.rcv", cut}, {"CUTK Rest.rcv", rest}, {"New Program 1.prg", next}};
    for (const std::string& name : names) files[name + ".prg"] = "%\r\nN1 X1\r\nN2 M30\r\n%\r\n";
    EXPECT_EQ(World::Files(w.Job()), files);
    int cutTold = 0;
    int storedTold = 0;
    for (const std::string& text : second->PendingMessages) {
        if (text.find("Cut Off When The Front End Ended") != std::string::npos) {
            ++cutTold;
            EXPECT_NE(text.find("CUTK.rcv"), std::string::npos) << text;
            // The folder's path is the test's temporary one and may hold any two letters.
            std::string said = text;
            for (std::size_t at; (at = said.find(w.Job())) != std::string::npos;) said.erase(at, w.Job().size());
            for (const std::string& name : names) EXPECT_EQ(said.find(name), std::string::npos) << text;
        }
        if (text.find("\"PA\"") != std::string::npos) {
            ++storedTold;
            // Counted, a few named, never a line per program.
            EXPECT_NE(text.find("5 Programs"), std::string::npos) << text;
            EXPECT_EQ(text.find("PE"), std::string::npos) << text;
            EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 3) << text;
        }
    }
    EXPECT_EQ(cutTold, 1);
    EXPECT_EQ(storedTold, 1);
}

// A whole program that found no place (its folder could not be made) is kept whole under its
// name and filed there at the next start once it can be.
TEST(RestFilingTest, AWholeProgramThatFoundNoPlaceKeepsItsNameAndIsFiledAtTheNextStart) {
    World w;
    const std::string blocked = w.tree.JobRoot() + "PUNCH1/BLOCKED";
    ASSERT_TRUE(ReplaceFile(blocked, "not a folder").Ok);
    w.line.SendAt(10, "\x17PUNCH1\r\n\x18" "BLOCKED\r\n\x19" "FULL\r\n%\r\nN1 X1\r\n%\r\n");
    auto first = w.StartFrontEnd();
    w.RunUntil(*first, 500);
    ASSERT_EQ(first->PendingMessages.size(), 1u);
    EXPECT_NE(first->PendingMessages[0].find("Received Program Not Stored !"), std::string::npos) << first->PendingMessages[0];
    first->CloseBackgroundReceive();
    first.reset();
    ASSERT_TRUE(RemoveFile(blocked));
    auto second = w.StartFrontEnd();
    w.RunUntil(*second, 1000);
    EXPECT_EQ(World::Files(blocked + "/"), (std::map<std::string, std::string>{{"FULL.prg", "%\r\nN1 X1\r\n%\r\n"}}));
    EXPECT_TRUE(World::Files(w.Job()).empty());
    for (const std::string& text : second->PendingMessages)
        EXPECT_EQ(text.find("Cut Off"), std::string::npos) << text;
}

}  // namespace
}  // namespace tarnivex
