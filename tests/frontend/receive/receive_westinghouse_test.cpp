#include "frontend/receive/receive_westinghouse.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "receive_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::ReceiveFixture;
using test::WestinghouseScript;
using namespace std::chrono_literals;

struct WestinghouseFixture : ReceiveFixture {
    WestinghouseFixture() { UseSettings({}, true); }

    // Plays the control's side once the port is open; the wire is checked byte for byte by the
    // control as it goes and by the test against everything it expects.
    Status Receive(ControlScript& control, bool executive, std::function<void()> hook = {}) {
        WestinghouseReceive receiver(session, ui);
        return Run([&] {
            return executive ? receiver.ReceiveExecutive("EXEC1", "unused")
                             : receiver.ReceiveWestinghouseProgram("PART7", "unused");
        }, [&] { control.Start(); }, std::move(hook));
    }
};

std::string Bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) s += static_cast<char>(c);
    return s;
}

TEST(ReceiveWestinghouseTest, CommandsAreAnsweredInCaretNotation) {
    // The answers as the control expects them, byte for byte.
    const std::string crReply = Bytes({13, 13, 10});
    const std::string ack = Bytes({7, 13, 10});
    struct Case {
        const char* what;
        std::vector<ControlScript::Step> steps;
    };
    const Case cases[] = {
        {"CAN and ESC before any command, and unknown codes, get no answer; SUB CR ends",
         {{"\x18", ""}, {"\x1b", ""}, {"Q", ""}, {"\x14", "^T"}, {"X", "X"}, {"\r", crReply + ack},
          {"\x1b", ""}, {"Z", Bytes({94, 91, 32, 94, 88, 7, 13, 10})}, {"@", ""}, {"\x1a", "^X"}, {"\r", crReply}}},
        {"CAN and one character end the transfer",
         {{"\x14", "^T"}, {"\x7f", "\x7f"}, {"\r", crReply + ack}, {"\x18", ""}, {"Y", "^["}}},
        {"ETB and nine characters are echoed, a CR after a CR gets no acknowledgement",
         {{"\r", crReply}, {"\r", crReply}, {"\x17", "^W"}, {"123456789", "123456789"}, {"\x1a", "^X"}, {"\r", crReply}}},
    };
    for (const Case& c : cases) {
        WestinghouseFixture f;
        ControlScript control(f.sim, c.steps);
        const Status status = f.Receive(control, false);
        EXPECT_TRUE(status.Ok) << c.what;
        EXPECT_TRUE(control.WaitFinished(test::kEventWaitMs)) << c.what << ": " << control.Mismatch();
        EXPECT_EQ(f.Wire(), control.Expected()) << c.what;
        // No data came: nothing received.
        EXPECT_TRUE(f.session.Aborted) << c.what;
        EXPECT_FALSE(f.WorkFileExists()) << c.what;
        EXPECT_FALSE(f.line.IsOpen()) << c.what;
        EXPECT_FALSE(f.watchdogFired) << c.what;
        // Data never came, so the status never changed.
        EXPECT_EQ(f.view.statuses, std::vector<std::string>{"Waiting To Receive\n\nPART7"}) << c.what;
    }
}

TEST(ReceiveWestinghouseTest, TheFirstTwoDataCharactersAreNotStoredAndCrIsDropped) {
    WestinghouseFixture f;
    WestinghouseScript script(false);
    script.Transfer("ABN10\r\n\xa5", 'P');
    ControlScript control(f.sim, script.Steps());
    EXPECT_TRUE(f.Receive(control, false).Ok);
    EXPECT_TRUE(control.WaitFinished(test::kEventWaitMs)) << control.Mismatch();
    EXPECT_EQ(f.Wire(), control.Expected());
    EXPECT_FALSE(f.session.Aborted);
    EXPECT_EQ(f.WorkFile(), "N10\r\n");
    EXPECT_EQ(f.view.statuses, (std::vector<std::string>{"Waiting To Receive\n\nPART7", "Receiving\n\nPART7"}));
    // Counted from the first data character to the last before the end mark.
    EXPECT_EQ(f.view.counts, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
}

TEST(ReceiveWestinghouseTest, DataCharactersAreConvertedByTheirCodes) {
    WestinghouseFixture f;
    const std::string data = std::string("AB") + "\xb1" + "\xa0" + " " + std::string(1, '\0') + "\x80" + "\xc8" +
                             "\x7f" + "\x11\x13" + "\r\n" + "\xff" + "\x81" + "\xa5" + "LATER";
    WestinghouseScript script(false);
    script.Transfer(data, 'P');
    ControlScript control(f.sim, script.Steps());
    EXPECT_TRUE(f.Receive(control, false).Ok);
    EXPECT_TRUE(control.WaitFinished(test::kEventWaitMs)) << control.Mismatch();
    EXPECT_EQ(f.Wire(), control.Expected());
    // 177 is "1", 160 and 32 blanks, NUL and 128 dropped, 200 "H", codes up to 127 (DEL, DC1,
    // DC3 among them) as they are, CR dropped and LF a line end, 255 DEL, 129 code 1.
    EXPECT_EQ(f.WorkFile(), std::string("1  H\x7f\x11\x13\r\n\x7f\x01"));
}

TEST(ReceiveWestinghouseTest, BlocksAreAcknowledgedAndTheEndMarkStopsTheStoringForGood) {
    WestinghouseFixture f;
    // Three blocks; the end mark in the second, the third still echoed and acknowledged.
    std::string data = "xx";
    while (data.size() < 400) data += "N" + std::to_string(data.size()) + "\n";
    const std::string stored = data.substr(2);
    data += "\xa5";
    data += std::string(700 - data.size(), 'Q');
    WestinghouseScript script(false);
    script.Transfer(data, 'Q');
    ControlScript control(f.sim, script.Steps());
    EXPECT_TRUE(f.Receive(control, false).Ok);
    EXPECT_TRUE(control.WaitFinished(test::kEventWaitMs)) << control.Mismatch();
    EXPECT_EQ(f.Wire(), control.Expected());
    std::string expected;
    for (char c : stored) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(f.WorkFile(), expected);
    EXPECT_EQ(f.view.counter, std::to_string(data.find('\xa5')));
}

TEST(ReceiveWestinghouseTest, CharacterAndBlockPausesHoldTheReplies) {
    WestinghouseFixture f;
    f.UseSettings({{7, "Char Delay : 1"}, {8, "Block Delay : 150"}}, true);
    WestinghouseScript script(false);
    script.Transfer(std::string(2 * 256, 'N'), 'N', true);
    ControlScript control(f.sim, script.Steps());
    EXPECT_TRUE(f.Receive(control, false).Ok);
    EXPECT_TRUE(control.WaitFinished(test::kEventWaitMs)) << control.Mismatch();
    EXPECT_EQ(f.Wire(), control.Expected());
    // Every character sent waits 1 ms after it, every block 150 ms before its acknowledgement.
    const auto& p = f.clock.pauses;
    EXPECT_EQ(static_cast<std::size_t>(std::count(p.begin(), p.end(), 1)), control.Expected().size());
    EXPECT_EQ(std::count(p.begin(), p.end(), 150), 2);
    EXPECT_EQ(p.size(), control.Expected().size() + 2);
    // The first block pause comes after the block's last echo (one character pause for each
    // character before it), right before its acknowledgement.
    const auto block = std::find(p.begin(), p.end(), 150);
    EXPECT_EQ(static_cast<std::size_t>(block - p.begin()), control.Expected().find("N\a\r\n") + 1);
}

TEST(ReceiveWestinghouseTest, AbortInTheMiddleOfABlockStoresNothingAndKeepsTheDataAside) {
    WestinghouseFixture f;
    WestinghouseScript script(false);
    script.Transfer(std::string(1024, 'N'), 'N');
    ControlScript control(f.sim, test::Paced(script.Steps(), 5));
    f.ui.Answer(MessageAnswer::Ok);
    std::string shown;
    const Status status = f.Receive(control, false, [&] {
        if (!f.view.counter.empty() && std::stoi(f.view.counter) >= 300 && !f.view.abort) {
            f.view.abort = true;
            shown = f.view.counter;
        }
    });
    EXPECT_FALSE(status.Ok);
    EXPECT_TRUE(status.AlreadyShown);
    EXPECT_TRUE(f.session.Aborted);
    EXPECT_FALSE(f.WorkFileExists());
    EXPECT_FALSE(f.line.IsOpen());
    EXPECT_FALSE(control.Finished());
    // What had come when Abort was pressed is kept, the first two data characters left out as
    // they are never stored; the message counts what was kept.
    const std::string kept = f.dir.Read("PART7.rcv");
    EXPECT_GE(kept.size(), std::stoul(shown) - 2);
    EXPECT_EQ(kept, std::string(kept.size(), 'N'));
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text.rfind("Incomplete Data Received On COM3 !\n\nThe Receive Was Aborted After " +
                                              std::to_string(kept.size()) + " Characters",
                                          0),
              0u)
        << f.ui.messages[0].text;
}

// Executives: one-byte records behind a 256-byte header that counts the blocks.

std::string AllByteValues(std::size_t size) {
    std::string s;
    for (std::size_t i = 0; i < size; ++i) s += static_cast<char>((i * 7 + 3) % 256);
    return s;
}

TEST(ReceiveExecutiveTest, BlocksAreStoredWholeBehindAHeaderThatCountsThem) {
    WestinghouseFixture f;
    const std::string data = AllByteValues(3 * 256);
    ASSERT_NE(data.find('\x1b'), std::string::npos);
    WestinghouseScript script(true);
    script.Dc4('X').Cr();
    for (int b = 0; b < 3; ++b) script.Etb().Cr().Data(data.substr(b * 256, 256), 16);
    script.Sub().Cr();
    ControlScript control(f.sim, script.Steps());
    EXPECT_TRUE(f.Receive(control, true).Ok);
    EXPECT_TRUE(control.WaitFinished(test::kEventWaitMs)) << control.Mismatch();
    EXPECT_EQ(f.Wire(), control.Expected());
    EXPECT_FALSE(f.session.Aborted);
    const std::string file = f.WorkFile();
    ASSERT_EQ(file.size(), 1024u);
    EXPECT_EQ(file.substr(0, 256), "3" + std::string(255, '\0'));
    EXPECT_TRUE(file.substr(256) == data);  // ESC ESC stored as one ESC
    EXPECT_EQ(f.view.counts, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(f.view.statuses, (std::vector<std::string>{"Waiting To Receive\n\nEXEC1", "Receiving\n\nEXEC1"}));
}

TEST(ReceiveExecutiveTest, AnEscapeThatIsNotEscEscIsReportedAndItsByteStored) {
    WestinghouseFixture f;
    f.ui.Answer(MessageAnswer::Ok);
    std::string block = "AB\x1b" "CD";
    block += std::string(256 - 4, 'z');  // ESC C counts as one byte
    WestinghouseScript script(true);
    script.Dc4('X').Cr().Etb().Cr().Data(block, 8, true).Sub().Cr();
    ControlScript control(f.sim, script.Steps());
    EXPECT_TRUE(f.Receive(control, true).Ok);
    EXPECT_TRUE(control.WaitFinished(test::kEventWaitMs)) << control.Mismatch();
    EXPECT_EQ(f.Wire(), control.Expected());
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].title, "Tarnicom");
    EXPECT_EQ(f.ui.messages[0].text, "Error 27 - Contact Tarnivex");
    EXPECT_EQ(f.ui.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(f.ui.messages[0].buttons, MessageButtons::Ok);
    const std::string file = f.WorkFile();
    ASSERT_EQ(file.size(), 512u);
    EXPECT_EQ(file[0], '1');
    EXPECT_EQ(file.substr(256), "ABCD" + std::string(252, 'z'));
}

TEST(ReceiveExecutiveTest, TheControlEndsWithCanAndCrOrWithEsc) {
    const std::string crReply = Bytes({13, 13, 10});
    for (const bool withEsc : {false, true}) {
        WestinghouseFixture f;
        WestinghouseScript script(true);
        script.Dc4('X').Cr().Etb().Cr().Data(std::string(256, 'E'), 64);
        std::vector<ControlScript::Step> steps = script.Steps();
        if (withEsc) {
            steps.push_back({"\x1b", ""});
            steps.push_back({"0", Bytes({27, 32, 24, 7, 13, 26, 13, 7})});
        } else {
            steps.push_back({"\x18", ""});
            steps.push_back({"0", "^["});
            steps.push_back({"\r", crReply});
        }
        ControlScript control(f.sim, steps);
        EXPECT_TRUE(f.Receive(control, true).Ok) << withEsc;
        EXPECT_TRUE(control.WaitFinished(test::kEventWaitMs)) << withEsc << control.Mismatch();
        EXPECT_EQ(f.Wire(), control.Expected()) << withEsc;
        EXPECT_EQ(f.WorkFile(), "1" + std::string(255, '\0') + std::string(256, 'E')) << withEsc;
        EXPECT_FALSE(f.line.IsOpen()) << withEsc;
    }
}

TEST(ReceiveExecutiveTest, OnlyAbortDiscardsAnExecutive) {
    // With no block at all the header still makes a file.
    {
        WestinghouseFixture f;
        ControlScript control(f.sim, {{"\x14", "^T"}, {"X", "X"}, {"\x1a", "^X"}, {"\r", "\r\r\n"}});
        EXPECT_TRUE(f.Receive(control, true).Ok);
        EXPECT_FALSE(f.session.Aborted);
        EXPECT_EQ(f.WorkFile(), "0" + std::string(255, '\0'));
    }
    // Aborted, it is no executive: kept aside, and told. The control sends two blocks and the
    // start of a third, then nothing: the Abort comes before any end, however late the window
    // gets to it.
    WestinghouseFixture f;
    WestinghouseScript script(true);
    script.Dc4('X').Cr();
    for (int block = 0; block < 2; ++block) script.Etb().Cr().Data(std::string(256, 'E'));
    script.Etb().Cr().Data("EEEE");
    ControlScript control(f.sim, test::Paced(script.Steps(), 5));
    f.ui.Answer(MessageAnswer::Ok);
    const Status status = f.Receive(control, true, [&] {
        if (f.view.counter == "2") f.view.abort = true;
    });
    EXPECT_FALSE(status.Ok);
    EXPECT_TRUE(f.session.Aborted);
    EXPECT_FALSE(f.WorkFileExists());
    const std::string kept = f.dir.Read("EXEC1.rcv");
    EXPECT_GE(kept.size(), 256u + 512u);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text.rfind("Incomplete Data Received On COM3 !\n\nThe Receive Was Aborted After " +
                                              std::to_string(kept.size() - 256) + " Characters",
                                          0),
              0u)
        << f.ui.messages[0].text;
}

}  // namespace
}  // namespace tarnivex
