#include <gtest/gtest.h>

#include "language_fixture.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using test::Language;

std::string AbortText(Language& lang, const std::string& word) {
    try {
        lang.Block(word);
    } catch (const PostAborted& e) {
        return e.what();
    }
    return "<no stop>";
}

TEST(PostWords, RegisterCommandsDecideWhatIsWritten) {
    Language lang({"POS=TRUE", "[XPOS]", "******", "MC=TRUE", "[MCODE]", "******", "ABS=TRUE", "[ABSMODE]", "******",
                   "CLAMP=TRUE", "[DEPTH]", "******", "ZERO=TRUE", "[ZERO]", "******", "IFM=TRUE", "[TURN]", "******",
                   "Z"},
                  {"XPOS [P10][CONV=X][FORMAT=D3]", "MCODE [M5][CONV=M]", "ABSMODE [M7=90][CONV=G90]",
                   "DEPTH [P20][CALC=P20-5]NLZ[CONV=Z][FORMAT=D1]", "ZERO [P21][CONV=Q][FORMAT=NTZD2]",
                   "TURN [IF M6=2][CONV=M22]"});
    lang.banks.P[10] = 12.5f;
    EXPECT_EQ(lang.Block("POS"), Lines{"X12.500"});

    lang.banks.M[5] = 3;
    EXPECT_EQ(lang.Block("MC"), Lines{"M3"});
    EXPECT_EQ(lang.Block("MC"), Lines{});  // unchanged M: nothing
    lang.banks.M[5] = 4;
    EXPECT_EQ(lang.Block("MC"), Lines{"M4"});

    EXPECT_EQ(lang.Block("ABS"), Lines{"G90"});
    EXPECT_EQ(lang.Block("ABS"), Lines{});
    EXPECT_EQ(lang.banks.MMemory[7], 90);

    lang.banks.P[20] = 4.5f;  // 4.5 - 5 is negative: NLZ writes 0
    EXPECT_EQ(lang.Block("CLAMP"), Lines{"Z0.0"});
    lang.banks.P[20] = 7;
    EXPECT_EQ(lang.Block("CLAMP"), Lines{"Z2.0"});

    EXPECT_EQ(lang.Block("ZERO"), Lines{});  // NTZ: a zero writes neither address nor value
    lang.banks.P[21] = 1;
    EXPECT_EQ(lang.Block("ZERO"), Lines{"Q1.00"});

    lang.banks.M[6] = 2;  // "[IF M6=2]": only when M6 is 2 and differs from its memory
    EXPECT_EQ(lang.Block("IFM"), Lines{"M22"});
    EXPECT_EQ(lang.Block("IFM"), Lines{});
    EXPECT_EQ(lang.banks.MMemory[6], 2);
}

// "[P n=x]" writes its line when P(n) equals x taken as a Single: 0.1 is the Single 0.1f.
TEST(PostWords, AnEqualityCommandComparesTheRegisterAsASingle) {
    const struct {
        float p12;
        const char* x;
        Lines written;
    } cases[] = {
        {5.0f, "5", {"E"}}, {5.5f, "5", {}}, {5.0f, "5.5", {}}, {0.1f, "0.1", {"E"}}, {0.0f, "", {"E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Language lang({"W=TRUE", "[EQ]", "******", "Z"}, {std::string("EQ [P12=") + c.x + "][CONV=E]"});
        lang.banks.P[12] = c.p12;
        EXPECT_EQ(lang.Block("W"), c.written);
    }
}

// "ANG" turns a computed angle into 0 to 360 like any other value, also where the word's value
// is its calculation alone.
TEST(PostWords, ACalculatedAngleIsTurnedIntoItsCircle) {
    Language lang({"W=TRUE", "[TURN] [TURNS]", "******", "Z"},
                  {"TURN [P0][CALC=P1-90][CONV=A][FORMAT=ANGD3]", "TURNS [P1][CALC=P1*3][CONV=B][FORMAT=ANGD1]"});
    lang.banks.P[1] = 0;
    EXPECT_EQ(lang.Block("W"), Lines{"A270.000 B0.0"});
    lang.banks.P[1] = 150;
    EXPECT_EQ(lang.Block("W"), Lines{"A60.000 B90.0"});
}

TEST(PostWords, TextRegistersReplaceTheAddressAndEmptyAfterUse) {
    Language lang({"T=TRUE", "[STN] [VT]", "******", "USE_TEXT=TRUE", "[NAME.text]", "******", "W=TRUE", "[WHEN]", "******", "Z"},
                  {"STN [S25][CONV=*]", "VT [V3][CONV=*][FORMAT=UCS]", "-", "NAME [P1=0][TEXT=(FIRST)]",
                   "NAME [P1=1][TEXT=(SECOND)]", "-", "WHEN [M10][NOTWHEN=M11][CONV=A]", "WHEN [P2][CONV=B][SET=P2=7 M11=4]"});
    lang.banks.S[25] = "T12";
    lang.banks.VText[3] = "abc";
    EXPECT_EQ(lang.Block("T"), Lines{"T12 ABC"});
    EXPECT_EQ(lang.banks.S[25], "");
    EXPECT_EQ(lang.Block("T"), Lines{"ABC"});
    // Text use writes the [TEXT= text of the lines whose condition holds.
    EXPECT_EQ(lang.Block("USE_TEXT"), Lines{"(FIRST)"});
    lang.banks.P[1] = 1;
    EXPECT_EQ(lang.Block("USE_TEXT"), Lines{"(SECOND)"});
    // NOTWHEN overrides the M decision and undoes its memory change.
    lang.banks.M[10] = 5;
    lang.banks.M[11] = 4;
    lang.banks.P[2] = 3;
    EXPECT_EQ(lang.Block("W"), Lines{"A5B3"});
    EXPECT_EQ(lang.banks.P[2], 7);
    EXPECT_EQ(lang.banks.MMemory[11], 4);
    lang.banks.M[10] = 6;
    EXPECT_EQ(lang.Block("W"), Lines{"B7"});  // M11 unchanged: the A line is left out
    EXPECT_EQ(lang.banks.MMemory[10], 5);
}

TEST(PostWords, SearchWrapsOnceAndMissingWordsStop) {
    Language lang({"A=TRUE", "[SECOND][FIRST]", "******", "B=TRUE", "[NOPE]", "******", "Z"},
                  {"FIRST [P1][CONV=F]", "SECOND [P2][CONV=S]", "XFIRST [P3][CONV=X]"});
    lang.banks.P[1] = 1;
    lang.banks.P[2] = 2;
    EXPECT_EQ(lang.Block("A"), Lines{"S2F1"});
    EXPECT_EQ(AbortText(lang, "B"), "Reserved Word - NOPE not found in file /data/Data/TEST.wrd");
}

TEST(PostWords, OutOfRangeRegistersStopWithTheLine) {
    const struct {
        const char* wordLine;
        const char* message;
    } cases[] = {
        {"BAD [P301][CONV=X]", "BAD [P301][CONV=X] : register P301 out of range"},
        {"BAD [M201][CONV=X]", "BAD [M201][CONV=X] : register M201 out of range"},
        {"BAD [S41][CONV=X]", "BAD [S41][CONV=X] : register S41 out of range"},
        {"BAD [V202][CONV=X]", "BAD [V202][CONV=X] : register V202 out of range"},
        {"BAD [P1X][CONV=X]", "BAD [P1X][CONV=X] : register P1X out of range"},
        {"BAD [P1][CONV=X][SET=P999=1]", "BAD [P1][CONV=X][SET=P999=1] : register P999 out of range"},
        {"BAD [P1][CONV=X][CALC=M300+1]", "BAD [P1][CONV=X][CALC=M300+1] : register M300 out of range"},
        {"BAD [P1]", "BAD [P1] : CONV= not found in definition"},
        {"BAD [P1][CONV=X] CALC=P1+1", "Reserved Word - end of CALC expression ] not found in file /data/Data/TEST.wrd"},
        {"BAD [P1][CONV=X][FORMAT=D3", "Reserved Word - end of FORMAT expression ] not found in file /data/Data/TEST.wrd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wordLine);
        Language lang({"W=TRUE", "[BAD]", "******", "Z"}, {c.wordLine});
        EXPECT_EQ(AbortText(lang, "W"), c.message);
    }
}

TEST(PostWords, FormatWidthBeyondAnyControlStopsWithTheLine) {
    Language lang({"W=TRUE", "[WIDE]", "******", "Z"}, {"WIDE [P1][CONV=N][FORMAT=P32]"});
    lang.banks.P[1] = 7;
    EXPECT_EQ(lang.Block("W"), Lines{"N" + std::string(31, '0') + "7"});
    for (const char* width : {"P33", "P99999999", "P2147483647", "D2P99999999999"}) {
        SCOPED_TRACE(width);
        const std::string line = std::string("WIDE [P1][CONV=N][FORMAT=") + width + "]";
        Language wide({"W=TRUE", "[WIDE]", "******", "Z"}, {line});
        const std::string digits = std::string(width).substr(std::string(width).find('P') + 1);
        EXPECT_EQ(AbortText(wide, "W"),
                  line + " : FORMAT width P" + (digits.size() > 10 ? "2147483647" : digits) + " is beyond 32");
    }
}

TEST(PostBlocks, SpacesAndEmptyLines) {
    Language lang({"SPACES=TRUE", "G00 X  Y", "-9999", "[XPOS]  Y", "G00 X  Y", "A{B}C", "45\xB0 \xACX", "END \xE2", "******", "Z"},
                  {"XPOS [P10][CONV=X]"});
    lang.banks.P[10] = 1;
    // Two spaces collapse, unless a word wrote text on the line (or earlier, until the next
    // word); without "@" braces are plain text.
    // Single-byte characters stand for themselves; a line holding character 226 becomes the
    // single character 26.
    EXPECT_EQ(lang.Block("SPACES"), (Lines{"G00 X Y", "X1  Y", "G00 X  Y", "A{B}C", "45\xB0 \xACX", "\x1A"}));
}

TEST(PostBlocks, GroupsArePlacedAtTheirColumn) {
    Language lang({"G=TRUE", "AB{[TOOL]}@L020|", "AB{[FEED]}@R020|", "******", "Z"},
                  {"TOOL [P1][CONV=T]", "FEED [P2][CONV=F]"});
    lang.banks.P[1] = 7;
    lang.banks.P[2] = 150;
    EXPECT_EQ(lang.Block("G"), (Lines{"AB                T7|", "AB            F150|"}));
}

TEST(PostBlocks, ReportLinesKeepTheirSpaces) {
    Language lang({"R=TRUE", "  A  B", "-9999", "******", "Z"}, {});
    lang.interpreter.reportOutput = true;
    ASSERT_TRUE(lang.interpreter.ReservedWordEnabled("R"));
    lang.interpreter.OutputReservedWord();
    EXPECT_EQ(lang.output.On(OutputChannel::Report), (Lines{"  A  B", ""}));
}

TEST(PostBlocks, OutputChannelsFollowP9AndP80) {
    Language lang({"B=TRUE", "G01", "******", "Z"}, {});
    lang.interpreter.subroutineOutput = true;
    lang.Block("B");
    EXPECT_EQ(lang.output.On(OutputChannel::Subroutines), Lines{"G01"});
    lang.banks.P[80] = 1;
    EXPECT_EQ(lang.Block("B"), Lines{"G01"});
    lang.banks.P[9] = 100;
    lang.Block("B");
    EXPECT_EQ(lang.output.On(OutputChannel::Secondary), Lines{"G01"});
}

TEST(PostBlocks, BlockNumbersAreGivenInTheSecondPass) {
    Language lang({"B=TRUE", "[BLOCK_NUMBER1] G00 [XPOS]", "[BLOCK_NUMBER1][XPOS]", "[BLOCK_MEMO_SET] M99",
                   "\xAC", "[BLOCK_NUMBER1] G01", "******", "Z"},
                  {"BLOCK_NUMBER1 [P1][CONV=N][FORMAT=P3]", "XPOS [M10][CONV=X]"});
    lang.banks.P[1] = 10;
    lang.banks.P[4] = 10;
    lang.banks.M[10] = 5;
    const Lines first = lang.Block("B");
    // The second line's word wrote nothing the first time (M10 unchanged): only the number stays.
    EXPECT_EQ(first, (Lines{"[BLOCK_NUMBER1] G00 X5", "[BLOCK_NUMBER1]", "[BLOCK_MEMO_SET] M99", "\xAC",
                            "[BLOCK_NUMBER1] G01"}));
    const Lines second = lang.Format(first);
    // The line holding only a number is dropped and its number given to the next numbered line.
    EXPECT_EQ(second, (Lines{"N010 G00 X5", "[BLOCK_MEMO_SET] M99", std::string(1, '\0'), "N020 G01"}));
    EXPECT_EQ(lang.banks.P[1], 30);
}

TEST(PostCalls, CalledBlocksNestUpToThreeLevels) {
    Language lang({"MAIN=TRUE", "A", "[CALL ONE]", "E", "******", "ONE=TRUE", "B", "[CALL TWO]", "******", "TWO=TRUE",
                   "C", "[CALL THREE]", "[CALL OFF]", "******", "THREE=TRUE", "D", "******", "OFF", "X", "******",
                   "DEEP=TRUE", "[CALL FOUR]", "******", "FOUR=TRUE", "[CALL TWO]", "******", "Z"},
                  {});
    EXPECT_EQ(lang.Block("MAIN"), (Lines{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(lang.interpreter.NestingLevel(), 0);
    // DEEP -> FOUR -> TWO -> THREE is fine; DEEP -> FOUR -> TWO -> THREE ... one more is not.
    Language deeper({"MAIN=TRUE", "[CALL L1]", "******", "L1=TRUE", "[CALL L2]", "******", "L2=TRUE", "[CALL L3]",
                     "******", "L3=TRUE", "[CALL L4]", "******", "L4=TRUE", "X", "******", "Z"},
                    {});
    EXPECT_EQ(AbortText(deeper, "MAIN"), "[CALL L4] - Too many levels of nesting in File : Post.sub");
}

TEST(PostCalls, LookupRulesOfReservedAndCalledWords) {
    Language lang({"PUNCH_X=TRUE", "P", "******", "CANNED_PUNCH=TRUE IF [P12>0]", "[CALL DRILL_CYCLE]", "******",
                   "DRILL_CYCLE=TRUE", "G81", "******", "PUNCH=TRUE", "LAST=TRUE"},
                  {});
    // The first line that contains the name counts, wherever the name stands: PUNCH is found
    // in "PUNCH_X=TRUE", and a line with the bare name declares the word disabled.
    EXPECT_EQ(lang.Block("PUNCH"), Lines{"P"});
    EXPECT_FALSE(lang.interpreter.ReservedWordEnabled("CANNED_PUNCH"));
    lang.banks.P[12] = 1;
    // A called head line never contains "CALL": the call line itself is skipped in the search.
    EXPECT_EQ(lang.Block("CANNED_PUNCH"), Lines{"G81"});
    EXPECT_EQ(AbortText(lang, "LAST"), "Reserved Word - LAST not found in file /data/Data/TEST.pst");
    EXPECT_EQ(AbortText(lang, "GONE"), "Reserved Word - GONE not found in file /data/Data/TEST.pst");
    Language remark({"A=TRUE", "[CALL DRILL]", "X", "******", "REM DRILL", "DRILL=TRUE", "D", "******", "Z"}, {});
    EXPECT_EQ(remark.Block("A"), Lines{"X"});  // the remark line is the head: disabled, skipped
    Language missingCall({"A=TRUE", "[CALL NOWHERE]", "******", "Z"}, {});
    EXPECT_EQ(AbortText(missingCall, "A"), "Reserved Word - NOWHERE not found in file /prog/Program.sb1");
}

}  // namespace
}  // namespace tarnivex
