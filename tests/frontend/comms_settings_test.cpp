/*
 * Writes settings files into a temporary folder and checks what the readers make of them, line by
 * position. Tests of whole files start from BaseLines, exchange or cut lines by number, store the
 * result through WriteCms and hand the path it returns to ReadCommsSettings or, for the nine-line
 * form, ReadPortSettings. ParseCodeString and ParseCodeList are also called directly with single
 * values. The strict form needs at least the first sixteen lines of a file, while the lenient form
 * takes fewer.
 */
#include "frontend/serial/comms_settings.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::TempDir;

// A full cms file with labels, as a machine's data folder holds it.
std::vector<std::string> BaseLines() {
    return {"Protocol        : Terminal Tarnivex",
            "Port            : 3",
            "Baud Rate       : 9600",
            "Parity          : E",
            "Data Bits       : 7",
            "Stop Bits       : 2",
            "Handshake       : XON/XOFF",
            "Start Mode      : Auto",
            "Start Character : 17",
            "Leader          : 5,0",
            "End Of Block    : 1,13,1,10",
            "End Of Program  : 1,37,1,13,1,10",
            "Fourth          : 1,4",
            "Never Send      : 0,127",
            "Drop On Receive : 19,17",
            "Time Out        : 5000",
            "Start Pause     : 100",
            "Header Pause    : 200",
            "Block Pause     : 30",
            "End Pause       : 400"};
}

// Keys of `change` count lines from 1 and must not exceed the number of lines given, since the
// subscript is unchecked. The lines come in by value, so the caller's own vector stays as it was.
std::string WriteCms(const TempDir& dir, std::vector<std::string> lines, const std::map<int, std::string>& change = {}) {
    // Key 7 replaces lines[6], the handshake. The new text takes the place of the whole line,
    // label included.
    for (const auto& [line, text] : change) lines[static_cast<std::size_t>(line - 1)] = text;
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    // The name is the same at each call, so a second call in one TempDir replaces the file of the
    // first.
    return dir.Write("Data/PUNCH1.cms", bytes);
}

TEST(CommsSettingsTest, ReadsEveryFieldOfALabelledFile) {
    TempDir dir;
    const auto r = ReadCommsSettings(WriteCms(dir, BaseLines()));
    ASSERT_TRUE(r) << r.Failure().Cause;
    const CommsSettings& s = *r;
    EXPECT_EQ(s.Port, 3);
    EXPECT_EQ(s.LineSettings, "9600,E,7,2");
    EXPECT_EQ(s.Handshake, 1);
    EXPECT_EQ(s.StartMode, 1);
    EXPECT_EQ(s.StartCharacter, "\x11");
    // "5,0" is a count and a code, five NULs. The expected string is built by length because a
    // literal would end at its first NUL.
    EXPECT_EQ(s.Leader, std::string(5, '\0'));
    EXPECT_EQ(s.EndOfBlock, "\r\n");
    EXPECT_EQ(s.EndOfProgram, "%\r\n");
    // The fourth code string is made of pairs too: "1,4" is code 4 once, not the two codes 1 and
    // 4.
    EXPECT_EQ(s.FourthCodes, "\x04");
    // This line is a plain list, each number a code of its own, so "0,127" gives two characters.
    // The length 2 is passed because the literal begins with NUL.
    EXPECT_EQ(s.NeverSend, std::string("\0\x7f", 2));
    EXPECT_EQ(s.DropOnReceive, "\x13\x11");
    EXPECT_EQ(s.TimeOutMs, 5000);
    EXPECT_EQ(s.DelayAfterStart, 100);
    EXPECT_EQ(s.DelayAfterHeader, 200);
    EXPECT_EQ(s.DelayAfterBlock, 30);
    EXPECT_EQ(s.DelayAfterEnd, 400);
}

TEST(CommsSettingsTest, BareValuesReadLikeLabelledOnes) {
    TempDir dir;
    std::vector<std::string> bare;
    // ConfigValue takes the label off, so "Port            : 3" goes into the second file as "3".
    for (const auto& l : BaseLines()) bare.push_back(ConfigValue(l));
    const auto a = ReadCommsSettings(WriteCms(dir, BaseLines()));
    // The second file has a name of its own, so it does not replace the labelled one.
    const auto b = ReadCommsSettings(dir.Write("bare.cms", [&] {
        std::string s;
        for (const auto& l : bare) s += l + "\n";  // LF alone as well
        return s;
    }()));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->LineSettings, a->LineSettings);
    EXPECT_EQ(b->EndOfProgram, a->EndOfProgram);
    EXPECT_EQ(b->DelayAfterEnd, a->DelayAfterEnd);
    EXPECT_EQ(b->StartCharacter, a->StartCharacter);
}

TEST(CommsSettingsTest, HandshakeAndStartModeWords) {
    struct Case {
        const char* handshake;
        int expectHandshake;
        const char* mode;
        int expectMode;
    };
    // XON or XOFF alone gives 1, RTS or CTS alone gives 2, and one of each gives their sum: "cts
    // xon" is 3. For the start mode the combination counts: "dsr" is 4, "EVENT DSR" is 5, but
    // "AUTO DSR" stays 1 like plain "Auto". Letter case makes no difference.
    const Case cases[] = {
        {"XON/XOFF", 1, "Auto", 1},      {"RTS/CTS", 2, "IMMEDIATE", 6}, {"cts xon", 3, "ANY KEY", 2},
        {"DTR", 0, "MANUAL", 0},         {"xoff", 1, "EVENT DSR", 5},    {"", 0, "AUTO DSR", 1},
        {"RTS", 2, "force", 6},          {"NONE", 0, "dsr", 4},          {"", 0, "Wait CTS", 3},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The label written here is "Start", not "Start Mode", and the value is still found: the
        // line is known by its place.
        const auto r = ReadCommsSettings(WriteCms(dir, BaseLines(), {{7, std::string("Handshake : ") + c.handshake},
                                                                    {8, std::string("Start : ") + c.mode}}));
        ASSERT_TRUE(r) << r.Failure().Cause;
        EXPECT_EQ(r->Handshake, c.expectHandshake) << c.handshake;
        EXPECT_EQ(r->StartMode, c.expectMode) << c.mode;
    }
}

TEST(CommsSettingsTest, StartCharacterForms) {
    // A value that begins with a number is that character's code, so "37abc" gives code 37, a
    // percent sign. Any other value gives its first character: "XON" is the letter X, not the
    // control code, and "A17" is A.
    const std::pair<const char*, std::string> cases[] = {
        {"17", "\x11"}, {"%start", "%"}, {"XON", "X"}, {"", ""}, {"37abc", "%"}, {"Start Character :", ""},
        {"A17", "A"},
    };
    for (const auto& [value, expect] : cases) {
        TempDir dir;
        const auto r = ReadCommsSettings(WriteCms(dir, BaseLines(), {{9, value}}));
        ASSERT_TRUE(r) << r.Failure().Cause;
        EXPECT_EQ(r->StartCharacter, expect) << value;
    }
}

TEST(CommsSettingsTest, CodeStrings) {
    // The numbers go in pairs of count and code: "1,37,2,13" is one percent sign, then two
    // carriage returns.
    const std::pair<const char*, std::string> cases[] = {
        {"1,13,1,10", "\r\n"},
        {"100,0", std::string(100, '\0')},
        {"13,10", std::string(13, '\n')},  // the first number is a count
        {"1,37,2,13", "%\r\r"},
        {"13", ""},                        // a lone number has no partner
        {"1,13,5", "\r"},                  // nor has a last one
        {"2,32,1", "  "},
        {"", ""},
        {"2, 65 , 0,66", "AA"},            // blanks around fields; a count of 0 adds nothing
        {"1,", std::string(1, '\0')},      // a missing code reads as 0
    };
    for (const auto& [text, expect] : cases) {
        const auto got = ParseCodeString(text);
        // An empty result and a refusal differ: "" and "13" give an empty string, while the values
        // after the loop give no string at all.
        ASSERT_TRUE(got.has_value()) << text;
        EXPECT_EQ(*got, expect) << text;
    }
    // A code must fit a byte, so 256 and -1 are refused; in the third value the code is fine and
    // the count of 40000 is too large.
    EXPECT_FALSE(ParseCodeString("1,256").has_value());
    EXPECT_FALSE(ParseCodeString("1,-1").has_value());
    EXPECT_FALSE(ParseCodeString("40000,1").has_value());
}

TEST(CommsSettingsTest, CodeLists) {
    // No counts here: "9, 37" is a tab and a percent sign, where a code string would read nine
    // percent signs.
    const std::pair<const char*, std::string> cases[] = {
        {"0,127", std::string("\0\x7f", 2)},
        {"", std::string(1, '\0')},  // an empty line still keeps NUL out
        {"10", "\n"},
        {"9, 37", "\t%"},
        {"x,65", std::string("\0A", 2)},  // a field without a number is code 0
    };
    for (const auto& [text, expect] : cases) {
        const auto got = ParseCodeList(text);
        ASSERT_TRUE(got.has_value()) << text;
        EXPECT_EQ(*got, expect) << text;
    }
    // One code above 255 refuses the whole list, though the 0 before it is valid.
    EXPECT_FALSE(ParseCodeList("0,300").has_value());
}

TEST(CommsSettingsTest, PausesMissingAtTheEndCountAsZero) {
    auto lines = BaseLines();
    TempDir dir;
    // Sixteen lines end with the time-out, so all four pauses are gone.
    lines.resize(16);
    auto r = ReadCommsSettings(WriteCms(dir, lines));
    ASSERT_TRUE(r) << r.Failure().Cause;
    EXPECT_EQ(r->DelayAfterStart, 0);
    EXPECT_EQ(r->DelayAfterEnd, 0);

    lines = BaseLines();
    // Eighteen lines keep the first two pauses, 100 and 200, and lose the last two.
    lines.resize(18);
    r = ReadCommsSettings(WriteCms(dir, lines));
    ASSERT_TRUE(r) << r.Failure().Cause;
    EXPECT_EQ(r->DelayAfterStart, 100);
    EXPECT_EQ(r->DelayAfterHeader, 200);
    EXPECT_EQ(r->DelayAfterBlock, 0);
    EXPECT_EQ(r->DelayAfterEnd, 0);
}

TEST(CommsSettingsTest, MissingShortOrOutOfRangeFilesAreRefusedNamingTheFile) {
    TempDir dir;
    const auto missing = ReadCommsSettings(dir / "Data/NONE.cms");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.Failure().Cause.find("NONE.cms"), std::string::npos);
    EXPECT_EQ(missing.Failure().FullCause(), "Communications Settings File " + (dir / "Data/NONE.cms") +
                                                 "\n\nNot Found ! (No such file or directory)");
    // A folder of that name is found but cannot be read as a file, which has to give another
    // message than a missing file.
    ASSERT_TRUE(MakeDirectories(dir / "Data/FOLDER.cms"));
    const auto unreadable = ReadCommsSettings(dir / "Data/FOLDER.cms");
    EXPECT_FALSE(unreadable);
    EXPECT_EQ(unreadable.Failure().FullCause(), "Communications Settings File " + (dir / "Data/FOLDER.cms") +
                                                    "\n\nCannot Be Read ! (Is a directory)");

    auto lines = BaseLines();
    // One line short of the sixteen needed; the message has to name that number as well as the
    // file.
    lines.resize(15);
    const auto shortFile = ReadCommsSettings(WriteCms(dir, lines));
    EXPECT_FALSE(shortFile);
    EXPECT_NE(shortFile.Failure().Cause.find("PUNCH1.cms"), std::string::npos);
    EXPECT_NE(shortFile.Failure().Cause.find("16"), std::string::npos);

    // Each map holds one change, so its first key is the line the message must name. Codes 300,
    // 999 and 256 do not fit a byte; the port and the pause are numbers too large for their
    // fields.
    const std::map<int, std::string> bad[] = {{{2, "Port : 99999"}}, {{9, "300"}}, {{11, "1,999"}},
                                              {{14, "0,256"}},       {{19, "9e12"}}};
    for (const auto& change : bad) {
        const auto r = ReadCommsSettings(WriteCms(dir, BaseLines(), change));
        EXPECT_FALSE(r) << change.begin()->second;
        EXPECT_NE(r.Failure().Cause.find("Line " + std::to_string(change.begin()->first)), std::string::npos) << r.Failure().Cause;
    }
}

TEST(CommsSettingsTest, TheLenientFormReadsLinesMissingAtTheEndAsEmpty) {
    // The background receive's file: lines cut off at the end count as empty values, the
    // strict form refuses the same file.
    struct Case {
        std::size_t keep;
        std::int16_t port;
        std::string lineSettings;
        std::string endMark;
        std::string drop;
    };
    const Case cases[] = {
        {0, 0, ",,,", "", std::string(1, '\0')},
        {2, 3, ",,,", "", std::string(1, '\0')},
        {7, 3, "9600,E,7,2", "", std::string(1, '\0')},
        {12, 3, "9600,E,7,2", "%\r\n", std::string(1, '\0')},
        {15, 3, "9600,E,7,2", "%\r\n", "\x13\x11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        TempDir dir;
        auto lines = BaseLines();
        lines.resize(c.keep);
        const std::string path = WriteCms(dir, lines);
        // Even the longest case has fifteen lines, one too few for the strict form.
        EXPECT_FALSE(ReadCommsSettings(path));
        const auto r = ReadCommsSettings(path, CommsLines::Lenient);
        ASSERT_TRUE(r) << r.Failure().Cause;
        EXPECT_EQ(r->Port, c.port);
        EXPECT_EQ(r->LineSettings, c.lineSettings);
        EXPECT_EQ(r->Handshake, c.keep >= 7 ? 1 : 0);
        EXPECT_EQ(r->EndOfProgram, c.endMark);
        EXPECT_EQ(r->DropOnReceive, c.drop);
        EXPECT_EQ(r->TimeOutMs, 0);
    }
    // A value that is there but wrong is still refused.
    TempDir dir;
    auto lines = BaseLines();
    lines.resize(12);
    lines[11] = "End Of Program : 1,300";
    EXPECT_FALSE(ReadCommsSettings(WriteCms(dir, lines), CommsLines::Lenient));
}

TEST(CommsSettingsTest, ReceiveTimeOutIsRoundedAndHeldWithinTheTimersRange) {
    // The send ignores the line, so no value of it refuses the file.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"Time Out : -5", 0},       {"Time Out : 100000", 65535}, {"Time Out : 65535", 65535},
        {"Time Out : 65536", 65535}, {"Time Out : 2.5", 2},       {"Time Out : 3.5", 4},
        {"Time Out : 0", 0},        {"Time Out :", 0},            {"Time Out : none", 0},
        {"Time Out : 1e300", 65535}, {"Time Out : -1e300", 0},    {"750 ms", 750},
    };
    TempDir dir;
    for (const auto& [text, ms] : cases) {
        const auto r = ReadCommsSettings(WriteCms(dir, BaseLines(), {{16, text}}));
        ASSERT_TRUE(r) << text << ": " << r.Failure().Cause;
        EXPECT_EQ(r->TimeOutMs, ms) << text;
        // The pause on the next line must come through unchanged whatever the time-out says.
        EXPECT_EQ(r->DelayAfterStart, 100) << text;
    }
}

TEST(CommsSettingsTest, FoundWhateverTheLetterCaseOfItsName) {
    TempDir dir;
    WriteCms(dir, BaseLines());
    // The file was written as Data/PUNCH1.cms, so the folder, the name and the extension are each
    // asked for in another case.
    EXPECT_TRUE(ReadCommsSettings(dir / "data/punch1.CMS"));
}

TEST(CommsSettingsTest, WestinghouseFormReadsNineLines) {
    TempDir dir;
    auto lines = BaseLines();
    lines[6] = "Character Delay : 2";
    lines[7] = "Block Pause : 150";
    lines[8] = "Segment Pause : 3000";
    lines.resize(9);
    const auto r = ReadPortSettings(WriteCms(dir, lines));
    ASSERT_TRUE(r) << r.Failure().Cause;
    EXPECT_EQ(r->Port, 3);
    EXPECT_EQ(r->LineSettings, "9600,E,7,2");
    EXPECT_EQ(r->CharacterDelay, 2);
    EXPECT_EQ(r->BlockPause, 150);
    EXPECT_EQ(r->SegmentPause, 3000);
    EXPECT_EQ(r->Handshake, 0);
    EXPECT_EQ(r->StartMode, 0);
    EXPECT_EQ(r->StartCharacter, "");
    // The Westinghouse receive has no time-out.
    EXPECT_EQ(r->TimeOutMs, 0);

    lines.resize(8);
    EXPECT_FALSE(ReadPortSettings(WriteCms(dir, lines)));
}

}  // namespace
}  // namespace tarnivex
