/*
 * Checks how programs and executives are sent to a Westinghouse control, from the coding of single
 * characters to whole exchanges over a simulated line. A WestinghouseSendScript first lays out
 * what the control sends and what it must get back; ControlScript then plays those steps on f.sim
 * while f.Send runs. Settings, operator answers and line faults are prepared before Send, which
 * returns once the exchange is over. Tests that let the script run out wait for WaitFinished
 * before judging the received bytes or the pauses; those that break the exchange off check the
 * outcome, the line and how far the data got or which message came.
 */
#include "frontend/send_westinghouse.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "westinghouse_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::ExecutiveStream;
using test::ProgramStream;
using test::WestinghouseFixture;
using test::WestinghouseSendScript;

// Codes the control never gets (after upper-casing), as the control's character set has them.
bool Dropped(int u) {
    // Expects a code already upper-cased: 97 to 122 fall through as kept, so a raw lower-case
    // letter would not be turned into its capital here. What stays is LF, CR, space, 40 to 58, 61,
    // 64 to 90 and 92.
    return (u >= 0 && u <= 9) || u == 11 || u == 12 || (u >= 14 && u <= 39 && u != 32) || u == 59 || u == 60 ||
           u == 62 || u == 63 || u == 91 || (u >= 93 && u <= 96) || u >= 123;
}

// Takes just the first count entries, so whatever else the array holds does not matter; a count of
// zero gives an empty vector, which is how a dropped character shows.
std::vector<int> Bytes(const WestinghouseBytes& e) {
    std::vector<int> v;
    for (int i = 0; i < e.count; ++i) v.push_back(e.bytes[static_cast<std::size_t>(i)]);
    return v;
}

// Runs through the 256 byte values, so codes above 127 are covered too; those must come out empty,
// not be sent with the eighth bit stripped.
TEST(WestinghouseEncodingTest, EveryCodeIsDroppedOrSentWithEvenParity) {
    for (int c = 0; c < 256; ++c) {
        const int u = c >= 'a' && c <= 'z' ? c - 32 : c;
        const std::vector<int> got = Bytes(EncodeWestinghouse(static_cast<unsigned char>(c)));
        if (Dropped(u)) {
            EXPECT_TRUE(got.empty()) << c;
        } else if (u == '\r') {
            // CR travels as a NUL, not as 13 with a parity bit (141). Zero has no bits set, so it
            // keeps even parity as well.
            EXPECT_EQ(got, std::vector<int>{0}) << c;
        } else if (u == '(') {
            // The NUL in front of 40 tells the control that a parenthesis follows. It makes "("
            // the one character that takes two bytes, which matters wherever block lengths are
            // counted.
            EXPECT_EQ(got, (std::vector<int>{0, 40})) << c;
        } else {
            // ASSERT rather than EXPECT, because the next two checks read got[0].
            ASSERT_EQ(got.size(), 1u) << c;
            EXPECT_EQ(got[0] & 127, u) << c;
            EXPECT_EQ(std::popcount(static_cast<unsigned>(got[0])) % 2, 0) << c;
        }
    }
}

// Pins literal byte values, where the test above works from the parity rule. For example "1" is 49
// with three bits set, so it goes as 49 + 128 = 177, while "G" is 71 with four bits set and goes
// unchanged.
TEST(WestinghouseEncodingTest, CharactersWithTheEighthBitAndWithout) {
    for (const char c : std::string(" )*,/12478=CEFIJLOQRTWX@"))
        EXPECT_EQ(Bytes(EncodeWestinghouse(static_cast<unsigned char>(c))), std::vector<int>{c + 128}) << c;
    for (const char c : std::string("+-.0359:ABDGHKMNPSUVYZ\\\n"))
        EXPECT_EQ(Bytes(EncodeWestinghouse(static_cast<unsigned char>(c))), std::vector<int>{c}) << c;
    for (const std::string text : {"G1 X(", "g1 x("}) {
        std::vector<int> all;
        for (const char c : text) {
            const auto b = Bytes(EncodeWestinghouse(static_cast<unsigned char>(c)));
            all.insert(all.end(), b.begin(), b.end());
        }
        // Both spellings must give the same bytes: G 71, 1 as 177, space as 160, X as 216, then
        // NUL and 40 for the parenthesis.
        EXPECT_EQ(all, (std::vector<int>{71, 177, 160, 216, 0, 40})) << text;
    }
}

// The control's reading of the data stream: the mark first, "(" after a NUL, a lone NUL a CR,
// the eighth bit taken off, up to the end mark. Every byte must have even parity.
std::string Decode(const std::string& stream) {
    // The length is given because the literal holds a NUL, which would otherwise end the string
    // after one byte. EXPECT is used since ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(stream.substr(0, 2), std::string("\xAA\0", 2));
    std::string text;
    for (std::size_t i = 2; i < stream.size(); ++i) {
        const auto b = static_cast<unsigned char>(stream[i]);
        EXPECT_EQ(std::popcount(static_cast<unsigned>(b)) % 2, 0) << i;
        // 165 is 37 with the eighth bit set, and 37 ("%") is among the dropped codes, so the end
        // mark cannot be mistaken for program text. The fill after it is left unread.
        if (b == 165) break;
        // Looks one byte ahead to tell the two uses of NUL apart. A CR followed by "(" arrives as
        // 0, 0, 40: the first NUL sees another NUL and becomes CR, the second sees 40 and becomes
        // "(". The extra step of i skips the 40 already taken.
        if (b == 0 && i + 1 < stream.size() && stream[i + 1] == '(') {
            text += '(';
            ++i;
        } else {
            text += b == 0 ? '\r' : static_cast<char>(b & 127);
        }
    }
    return text;
}

// The program as the control should read it back: upper case, the dropped characters gone.
std::string Expected(const std::string& program) {
    // Built from the program text alone, without the encoder, so comparing it with Decode checks
    // the stream against the character rules and not against itself.
    std::string out;
    for (const char ch : program) {
        const auto c = static_cast<unsigned char>(ch);
        const int u = c >= 'a' && c <= 'z' ? c - 32 : c;
        if (!Dropped(u)) out += static_cast<char>(u);
    }
    return out;
}

std::string Repeat(const std::string& s, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += s;
    return out;
}

// A control that asks for blocks until the stream is out, then ends with ESC.
WestinghouseSendScript WholeProgram(const std::string& program) {
    // Needs Request to bring Left down, or the loop would not end. No closing code is added here:
    // callers append Esc when the exchange is to finish, and the tests that break it off leave it
    // out.
    WestinghouseSendScript w(false, ProgramStream(program));
    w.Dc4().Cr();
    while (w.Left() > 0) w.Request();
    return w;
}

// Block counts follow from 2 mark bytes, the encoded text and 1 end mark, rounded up to 256. The
// repeated line has 25 characters but takes 26 bytes because of its "(", so 60 lines give 2 + 1560
// + 1 = 1563 bytes, which needs 7 blocks.
TEST(SendWestinghouseProgramTest, ControlReadsBackTheProgramBlockByBlock) {
    struct Case {
        const char* what;
        std::string program;
        std::size_t blocks;
    };
    const Case cases[] = {
        {"ends 10 bytes into its block: the end mark and the fill", "N1G1X5\r\n", 1},
        {"lower case is sent upper case", "n10 g01 x(a)\r\n", 1},
        {"characters outside the set never go", "N1 !\"#$%&';<>?[]^_`\t{|}~\x7f\xe9 X2\r\n", 1},
        {"fills its first block exactly: the end mark opens a second", std::string(254, '1'), 2},
        {"several blocks", Repeat("N10 G01 X12.5 Y-3 (CUT)\r\n", 60), 7},
    };
    for (const Case& c : cases) {
        WestinghouseFixture f;
        WestinghouseSendScript w = WholeProgram(c.program);
        w.Esc();
        ControlScript script(f.sim, w.Steps());
        const SendJob job = f.File("PART7.PRG", c.program);
        EXPECT_EQ(f.Send(job, false, &script), SendOutcome::Sent) << c.what;
        EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << c.what << ": " << script.Mismatch();
        EXPECT_EQ(f.sim.Received(), script.Expected()) << c.what;
        const std::string stream = ProgramStream(c.program);
        // ProgramStream is checked on its own here, since the script was built from it: a wrong
        // stream could otherwise match a sender that is wrong in the same way.
        EXPECT_EQ(stream.size(), c.blocks * 256) << c.what;
        EXPECT_EQ(Decode(stream), Expected(c.program)) << c.what;
        EXPECT_FALSE(f.line.IsOpen()) << c.what;
        EXPECT_EQ(f.session.SendState, 0) << c.what;
        EXPECT_FALSE(f.session.Display.LabelVisible) << c.what;
        EXPECT_FALSE(f.timedOut) << c.what;
        // The three-line label, then the name alone while data goes; the bar full, then cleared.
        ASSERT_GE(f.ui.captions.size(), 2u) << c.what;
        // The count is the size of the file, dropped characters included, not the number of bytes
        // sent.
        EXPECT_EQ(f.ui.captions[0], "PART7.PRG\n" + std::to_string(c.program.size()) + "\nCharacters") << c.what;
        EXPECT_EQ(f.ui.captions[1], "PART7.PRG") << c.what;
        EXPECT_NE(std::find(f.ui.progress.begin(), f.ui.progress.end(), 100), f.ui.progress.end()) << c.what;
        EXPECT_EQ(f.ui.progress.back(), 0) << c.what;
        EXPECT_FALSE(f.ui.progressVisible) << c.what;
    }
}

TEST(SendWestinghouseProgramTest, ShortProgramGetsTheEndMarkAndFill) {
    // Mark, 7 characters, CR, LF: 10 bytes, then 165 and 160 to 256.
    const std::string stream = ProgramStream("N1G1X5\r\n");
    // The bytes are the two of the mark, six characters, NUL for CR, and LF. "5" is written as
    // \x35 because a plain 5 after \xD8 would be read as a further hex digit of that escape.
    EXPECT_EQ(stream.substr(0, 10), std::string("\xAA\0N\xB1G\xB1\xD8\x35\0\n", 10));
    EXPECT_EQ(stream[10], '\xA5');
    // 160 is a space with its parity bit. With 10 bytes of text and the end mark gone, 256 - 11 =
    // 245 are left to fill.
    EXPECT_EQ(stream.substr(11), std::string(245, '\xA0'));
}

// The two bytes of "(" may be split between blocks: the sender must neither pad the first block
// nor move the NUL into the second, and has to remember the pending 40 until the next request.
TEST(SendWestinghouseProgramTest, ParenthesisAtTheEndOfABlockOpensTheNext) {
    // The mark and 253 characters leave one byte: the NUL of "(" closes the block.
    const std::string program = std::string(253, 'A') + "(B)";
    const std::string stream = ProgramStream(program);
    ASSERT_EQ(stream[255], '\0');
    ASSERT_EQ(stream[256], '(');
    WestinghouseFixture f;
    WestinghouseSendScript w = WholeProgram(program);
    w.Esc();
    ControlScript script(f.sim, w.Steps());
    EXPECT_EQ(f.Send(f.File("P.PRG", program), false, &script), SendOutcome::Sent);
    EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << script.Mismatch();
    // Each block exactly 256 bytes between the request's CR CR LF and the acknowledgement.
    const std::string wire = f.sim.Received();
    const std::string first = "000000001\r\r\n";
    // Points at the first data byte, just past the answer to the request. Byte 255 from there is
    // the NUL, followed by BEL, CR, LF as the acknowledgement.
    const std::size_t b1 = wire.find(first) + first.size();
    EXPECT_EQ(wire.substr(b1 + 255, 4), std::string("\0\a\r\n", 4));
    // Searching from b1 passes over the first request's answer, so this finds the second one,
    // whose data must begin with the held-back parenthesis.
    const std::size_t b2 = wire.find(first, b1) + first.size();
    EXPECT_EQ(wire.substr(b2, 2), "(B");
    EXPECT_EQ(wire.substr(b2 + 256, 3), "\a\r\n");
}

TEST(SendWestinghouseProgramTest, CodesOutsideTheExchangeAreIgnored) {
    // ESC and CAN before any other code, and codes of no meaning, get no answer.
    const std::string program = Repeat("G1X1\r\n", 50);  // two blocks
    WestinghouseFixture f;
    WestinghouseSendScript w(false, ProgramStream(program));
    // The order matters: ESC and CAN are ignored here because no other code has come yet. In the
    // test below, CAN after a request ends the exchange.
    w.Ignored('\x1b').Ignored('\x18').Ignored('A').Ignored('\x05').Dc4().Cr().Ignored('\x7f').Request();
    // ESC before the end of the file has gone is answered but does not end the exchange.
    w.Esc().Request().Sub().Cr();
    ControlScript script(f.sim, w.Steps());
    EXPECT_EQ(f.Send(f.File("P.PRG", program), false, &script), SendOutcome::Sent);
    EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << script.Mismatch();
    EXPECT_EQ(f.sim.Received(), script.Expected());
    // Unlike the executive exchange, a code without meaning raises no message here.
    EXPECT_TRUE(f.ui.messages.empty());
}

// The outcome hangs on whether the last block has gone, not on which code ends the exchange. 600
// characters with mark and end mark make 603 bytes, so three requests empty the stream and fewer
// leave a rest.
TEST(SendWestinghouseProgramTest, ExchangeEndsByTheControl) {
    const std::string program = Repeat("X1Y2\r\n", 100);  // three blocks
    struct Case {
        const char* what;
        std::size_t blocks;  // requested before the end
        bool can;
        SendOutcome outcome;
    };
    const Case cases[] = {
        {"CAN after the last block", 3, true, SendOutcome::Sent},
        {"SUB and CR after the last block", 3, false, SendOutcome::Sent},
        {"CAN before the end", 1, true, SendOutcome::Failed},
        {"SUB and CR before the end", 2, false, SendOutcome::Failed},
    };
    for (const Case& c : cases) {
        WestinghouseFixture f;
        WestinghouseSendScript w(false, ProgramStream(program));
        w.Dc4().Cr();
        for (std::size_t i = 0; i < c.blocks; ++i) w.Request();
        if (c.can) w.Can();
        else w.Sub().Cr();
        ControlScript script(f.sim, w.Steps());
        // A failed send puts up a message, so the operator's answer has to be ready before Send is
        // called.
        if (c.outcome == SendOutcome::Failed) f.ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(f.Send(f.File("P.PRG", program), false, &script), c.outcome) << c.what;
        EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << c.what << ": " << script.Mismatch();
        EXPECT_EQ(f.sim.Received(), script.Expected()) << c.what;
        EXPECT_FALSE(f.line.IsOpen()) << c.what;
        if (c.outcome == SendOutcome::Failed) {
            ASSERT_EQ(f.ui.messages.size(), 1u) << c.what;
            EXPECT_EQ(f.ui.messages[0].text,
                      "Program P.PRG Was Not Sent Whole !\n\nThe control ended the transfer before the end of the file.");
        }
    }
}

TEST(SendWestinghouseProgramTest, PausesAreThoseTheSettingsAskFor) {
    const std::string program = Repeat("N1 X2\r\n", 40);  // two blocks
    WestinghouseFixture f;
    // The three numbers are the character delay, the block pause and the segment pause. They
    // differ so that each can be counted apart in the recorded pauses.
    f.UseSettings(3, 250, 9000);
    WestinghouseSendScript w = WholeProgram(program);
    w.Esc();
    ControlScript script(f.sim, w.Steps());
    EXPECT_EQ(f.Send(f.File("P.PRG", program), false, &script), SendOutcome::Sent);
    EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << script.Mismatch();
    // A character delay after every byte written, a block pause before each acknowledgement.
    const auto& p = f.clock.pauses;
    EXPECT_EQ(static_cast<std::size_t>(std::count(p.begin(), p.end(), 3)), f.sim.Received().size());
    EXPECT_EQ(std::count(p.begin(), p.end(), 250), 2);
    // With the delays and two block pauses counted, the total leaves no room for anything else, so
    // the 9000 segment pause must not occur in a program send.
    EXPECT_EQ(p.size(), f.sim.Received().size() + 2);
}

// Each command with the characters after it up to its CR in one piece, as a quick control
// sends them without waiting for each echo.
std::vector<ControlScript::Step> Pipelined(const std::vector<ControlScript::Step>& steps) {
    // Sends and expected answers are joined in step order, so the control must still get the same
    // bytes in the same sequence. Steps gather until one that sends exactly CR; a tail without CR,
    // such as the closing ESC, becomes a last step of its own.
    std::vector<ControlScript::Step> out;
    ControlScript::Step merged;
    for (const auto& step : steps) {
        merged.send += step.send;
        merged.expect += step.expect;
        if (step.send == "\r") {
            out.push_back(merged);
            merged = {};
        }
    }
    if (!merged.send.empty()) out.push_back(merged);
    return out;
}

// 5200 characters on file become 5203 bytes with the doubled "(" left aside; with its 200 extra
// NULs the stream runs to many blocks, giving a request sent in one piece many chances to lose
// characters.
TEST(SendWestinghouseProgramTest, EveryRunDeliversTheWholeProgram) {
    // Odd runs: the control sends each request in one piece; none of it may be lost.
    const std::string program = Repeat("N10 G01 X12.5 Y-3 (CUT)\r\n", 200);
    for (int run = 0; run < 6; ++run) {
        WestinghouseFixture f;
        WestinghouseSendScript w = WholeProgram(program);
        w.Esc();
        ControlScript script(f.sim, run % 2 ? Pipelined(w.Steps()) : w.Steps());
        EXPECT_EQ(f.Send(f.File("P.PRG", program), false, &script), SendOutcome::Sent) << run;
        EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << run << ": " << script.Mismatch();
        EXPECT_EQ(f.sim.Received(), script.Expected()) << run;
    }
}

TEST(SendWestinghouseProgramTest, AbortInCommandAndInDataMode) {
    const std::string program = Repeat("N1 X2\r\n", 100);
    for (const bool inData : {false, true}) {
        WestinghouseFixture f;
        // Left empty for the command-mode run: the control stays silent and the abort must get the
        // sender out of its wait.
        std::vector<ControlScript::Step> steps;
        if (inData) {
            f.UseSettings(1, 0, 0);  // events between characters
            WestinghouseSendScript w = WholeProgram(program);
            // A control that takes its time: the operator's Abort comes in the middle of it.
            steps = test::Paced(w.Steps(), 5);
        }
        ControlScript script(f.sim, steps);
        int passes = 0;
        // In data: once the control has the first request's answer and a hundred data bytes.
        const auto hook = [&] {
            // The hook runs again and again during Send. Without data there is no byte count to go
            // by, so passes are counted and the abort falls on the 51st.
            if (inData ? f.sim.ReceivedCount() >= 150 : ++passes > 50) SendAbort(f.session);
        };
        EXPECT_EQ(f.Send(f.File("P.PRG", program), false, &script, hook), SendOutcome::Aborted) << inData;
        EXPECT_FALSE(f.timedOut);
        EXPECT_FALSE(f.line.IsOpen()) << inData;
        EXPECT_FALSE(f.session.Display.LabelVisible) << inData;
        EXPECT_TRUE(f.ui.messages.empty()) << inData;
        // The script is cut short, so WaitFinished is not used; waiting for the line to go quiet
        // gives the final count instead. In data it must lie between nothing and the full
        // exchange.
        const std::size_t got = f.sim.WaitForQuiet(200);
        if (inData) {
            EXPECT_GT(got, 0u);
            EXPECT_LT(got, script.Expected().size());
        } else {
            EXPECT_EQ(got, 0u);
        }
    }
}

TEST(SendWestinghouseProgramTest, FilesAndPortsThatCannotBeUsed) {
    struct Case {
        const char* what;
        bool missing;
        std::string bytes;
        std::string port;
        std::string message;
    };
    const Case cases[] = {
        {"unreadable", true, "X1", "3", "Cannot Read Program "},
        {"empty", false, "", "3", "Program P.PRG Is Empty !"},
        {"no device for port 0", false, "X1", "0", "No Serial Port Is Set For This Machine !"},
    };
    for (const Case& c : cases) {
        // Program and executive sends must refuse with the same messages, before anything reaches
        // the line.
        for (const bool executive : {false, true}) {
            WestinghouseFixture f;
            f.UseSettings(0, 0, 0, c.port);
            SendJob job = f.File("P.PRG", c.bytes);
            if (c.missing) job.Path += ".gone";
            f.ui.Answer(MessageAnswer::Ok);
            EXPECT_EQ(f.Send(job, executive, nullptr), SendOutcome::Failed) << c.what;
            ASSERT_EQ(f.ui.messages.size(), 1u) << c.what;
            // rfind with position 0 matches only at the start, so this is a prefix test that
            // leaves the rest of the message free.
            EXPECT_EQ(f.ui.messages[0].text.rfind(c.message, 0), 0u) << c.what << ": " << f.ui.messages[0].text;
            EXPECT_FALSE(f.line.IsOpen()) << c.what;
            EXPECT_EQ(f.sim.WaitForQuiet(100), 0u) << c.what;
            EXPECT_FALSE(f.session.Display.LabelVisible) << c.what;
        }
    }
}

TEST(SendWestinghouseProgramTest, PortThatDoesNotOpen) {
    WestinghouseFixture f;
    f.dir.WriteLines("Devices.cfg", {"COM3, " + f.dir.Path() + "no-such-tty", "******"});
    // The device map has to be read again after the file is rewritten, otherwise Send would still
    // use the fixture's working port.
    f.suite.Devices = DeviceMap::Read(f.dir.Path());
    f.ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(f.Send(f.File("P.PRG", "X1\r\n"), false, nullptr), SendOutcome::Failed);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text.rfind("Cannot Open Port COM3\n\n", 0), 0u) << f.ui.messages[0].text;
    EXPECT_FALSE(f.line.IsOpen());
    EXPECT_FALSE(f.session.Display.LabelVisible);
}

TEST(SendWestinghouseProgramTest, ControlThatGoesAwayFailsTheSend) {
    const std::string program = Repeat("N1 X2\r\n", 100);
    WestinghouseFixture f;
    f.UseSettings(1, 0, 0);
    WestinghouseSendScript w = WholeProgram(program);
    ControlScript script(f.sim, test::Paced(w.Steps(), 5));
    bool gone = false;
    // In data: once the control has the first request's answer and some data bytes.
    const auto hook = [&] {
        // The flag makes the hang-up happen once, as the hook may be called again before Send
        // notices that the line is gone.
        if (!gone && f.sim.ReceivedCount() >= 100) {
            gone = true;
            f.sim.HangUp();
        }
    };
    f.ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(f.Send(f.File("P.PRG", program), false, &script, hook), SendOutcome::Failed);
    EXPECT_FALSE(f.timedOut);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text.rfind("Port COM3 Failed During The Send !", 0), 0u) << f.ui.messages[0].text;
    EXPECT_FALSE(f.line.IsOpen());
}

// An executive: a 256-byte header that stays behind, then the bytes.
std::string ExecutiveFile(std::size_t body, char fill = 'E') {
    std::string file(256, 'H');
    for (std::size_t i = 0; i < body; ++i) file += static_cast<char>(fill + static_cast<char>(i % 7));
    return file;
}

TEST(SendExecutiveTest, BytesPastTheHeaderGoOutAsTheyAre) {
    struct Case {
        const char* what;
        std::string file;
        std::string stream;
    };
    std::string withBel = ExecutiveFile(0) + std::string("A\aB\0\xFF", 5);
    const Case cases[] = {
        {"header alone: nothing", ExecutiveFile(0), ""},
        {"one byte past the header", ExecutiveFile(1), "E"},
        {"a BEL goes out twice", withBel, std::string("A\a\aB\0\xFF", 6)},
        {"several blocks", ExecutiveFile(1000), ExecutiveStream(ExecutiveFile(1000))},
    };
    for (const Case& c : cases) {
        // The hand-written streams check the helper before scripts rely on it: the header is left
        // out, BEL is doubled, and NUL and 255 pass unchanged with no parity or character set
        // applied.
        ASSERT_EQ(ExecutiveStream(c.file), c.stream) << c.what;
        WestinghouseFixture f;
        WestinghouseSendScript w(true, c.stream);
        w.Request().Sub().Cr().Esc();
        ControlScript script(f.sim, w.Steps());
        EXPECT_EQ(f.Send(f.File("EXEC.BIN", c.file), true, &script), SendOutcome::Sent) << c.what;
        EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << c.what << ": " << script.Mismatch();
        EXPECT_EQ(f.sim.Received(), script.Expected()) << c.what;
        // The record number ends at the file size, header included. The extra BEL on the line does
        // not count: that file has 261 bytes and the number stays 261, though 6 bytes go out for
        // its 5 past the header.
        EXPECT_EQ(f.session.RecordNumber, std::max<std::int32_t>(256, static_cast<std::int32_t>(c.file.size())))
            << c.what;
        EXPECT_FALSE(f.line.IsOpen()) << c.what;
        EXPECT_FALSE(f.timedOut) << c.what;
    }
}

// If the doubled BELs were counted, 510 + 2 = 512 bytes would make two blocks and two pauses.
// Counted by file bytes, the 256th is "Z", and "Q" begins a block that is never filled and so
// brings no pause.
TEST(SendExecutiveTest, BelCountsOnceInTheBlock) {
    // 255 BELs and one more byte fill one block: one block pause, after the 256th byte.
    std::string file = ExecutiveFile(0) + std::string(255, '\a') + "Z" + "Q";
    WestinghouseFixture f;
    f.UseSettings(0, 40, 0);
    WestinghouseSendScript w(true, ExecutiveStream(file));
    w.Request().Esc();
    ControlScript script(f.sim, w.Steps());
    EXPECT_EQ(f.Send(f.File("EXEC.BIN", file), true, &script), SendOutcome::Sent);
    EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << script.Mismatch();
    EXPECT_EQ(f.clock.pauses, std::vector<int>{40});
}

// One request yields at most 65536 bytes, so the last 10 need a second. The first segment gives
// 65536 / 256 = 256 block pauses, then the segment pause; the short rest adds neither.
TEST(SendExecutiveTest, SegmentPauseAfterEach64KiB) {
    const std::string file = ExecutiveFile(65536 + 10);
    WestinghouseFixture f;
    f.UseSettings(0, 7, 900);
    WestinghouseSendScript w(true, ExecutiveStream(file));
    w.Request().Request().Esc();
    ControlScript script(f.sim, w.Steps());
    EXPECT_EQ(f.Send(f.File("EXEC.BIN", file), true, &script), SendOutcome::Sent);
    EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << script.Mismatch();
    EXPECT_EQ(f.sim.Received(), script.Expected());
    std::vector<int> expected(256, 7);
    expected.push_back(900);
    EXPECT_EQ(f.clock.pauses, expected);
}

TEST(SendExecutiveTest, CommandsAndUnexpectedCodes) {
    const std::string file = ExecutiveFile(20);
    WestinghouseFixture f;
    WestinghouseSendScript w(true, ExecutiveStream(file));
    // ESC before any other code is ignored; CAN is always answered; DC4 has no place here.
    w.Ignored('\x1b').Can().Ignored('\x14').Request().Sub().Cr().Esc();
    ControlScript script(f.sim, w.Steps());
    f.ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(f.Send(f.File("EXEC.BIN", file), true, &script), SendOutcome::Sent);
    EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << script.Mismatch();
    EXPECT_EQ(f.sim.Received(), script.Expected());
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].title, "Tarnicom");
    EXPECT_EQ(f.ui.messages[0].icon, MessageIcon::Exclamation);
    // The number is the received code in decimal, 0x14 being 20; that the body is also 20 bytes
    // long plays no part. The send carries on after the message and still counts as sent.
    EXPECT_EQ(f.ui.messages[0].text, "Westinghouse Has Sent \"20\" Unexpectedly \n\nContact Tarnivex");
}

TEST(SendExecutiveTest, AbortWhileWaitingAndWhileSending) {
    const std::string file = ExecutiveFile(5000);
    for (const bool inData : {false, true}) {
        WestinghouseFixture f;
        std::vector<ControlScript::Step> steps;
        if (inData) {
            f.UseSettings(1, 0, 0);
            WestinghouseSendScript w(true, ExecutiveStream(file));
            w.Request();
            steps = w.Steps();
        }
        ControlScript script(f.sim, steps);
        int passes = 0;
        const auto hook = [&] {
            // The data case waits until the session is in data mode with 300 characters counted,
            // well short of the 5000, so the abort lands in the middle of the segment.
            if (inData ? f.session.DataMode && f.session.TotalCount >= 300 : ++passes > 50) SendAbort(f.session);
        };
        EXPECT_EQ(f.Send(f.File("EXEC.BIN", file), true, &script, hook), SendOutcome::Aborted) << inData;
        EXPECT_FALSE(f.timedOut);
        EXPECT_FALSE(f.line.IsOpen()) << inData;
        EXPECT_TRUE(f.ui.messages.empty()) << inData;
        const std::size_t got = f.sim.WaitForQuiet(200);
        if (inData) EXPECT_LT(got, script.Expected().size());
        else EXPECT_EQ(got, 0u);
    }
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

TEST(SendExecutiveTest, ALineThatTakesNothingFailsTheSend) {
    // The control asks for a segment and stops reading 2000 bytes into it, far from the
    // segment's end even with all the line holds on its way: the output queue stays full past its
    // time-out.
    const std::string file = std::string(256, 'H') + std::string(200000, 'D');
    WestinghouseFixture f;
    // Shortened so that the test ends quickly; the message quotes this value, 300 ms as 0.3
    // seconds.
    f.session.OutputTimeOut = std::chrono::milliseconds(300);
    WestinghouseSendScript w(true, ExecutiveStream(file));
    w.Request();
    ControlScript script(f.sim, w.Steps());
    // Guards the setup: if the line could buffer the rest of the 65536-byte segment, the sender
    // would never block and the time-out would not be reached.
    ASSERT_LT(2000 + test::SimControl::PseudoTerminalCapacity(64), std::size_t{65536});
    f.sim.StopReadingAfter(2000);
    f.ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(f.Send(f.File("EXEC.BIN", file), true, &script), SendOutcome::Failed);
    EXPECT_FALSE(f.timedOut);
    EXPECT_FALSE(f.line.IsOpen());
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, "Port COM3 Failed During The Send !\n\nthe line took no character for 0.3 seconds");
}

}  // namespace
}  // namespace tarnivex
