// A definition held in memory is taken apart once and only walked per block; the first pass's
// program is read from disk line by line. Both must write the same bytes, stops included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "language_fixture.h"
#include "platform/files.h"
#include "program/post/language/expressions.h"
#include "program/post/language/reserved_words.h"
#include "program/post/state/post_abort.h"

namespace tarnivex::test {
namespace {

const std::vector<std::string> kWords = {
    "BLOCK_NUMBER1 [P1][CONV=N][FORMAT=D0]",
    "XPOS [M10][CONV=X][FORMAT=D3][TEXT=XT]",
    "YPOS [P11][CONV=Y][FORMAT=D2]",
    "QUIET [M20][CONV=Q]",
    "TWICE [P12][CONV=A][FORMAT=D1]",
    "TWICE [P13][CONV=B][FORMAT=NTZD1]",
    "LABEL [P12][CONV=L][TEXT=LT]",
    "AYPOS [P11][CONV=Z]",
};

// Lines whose walk has a trap: spaces after a word that wrote text and after one that wrote
// nothing, marks without their partner, empty, unfinished and nested names, text uses, kept
// names, a column group, the characters 172 and 226, a NUL.
const std::vector<std::string> kLines = {
    "[BLOCK_NUMBER1] G00 X  Y   Z",
    "[XPOS]  Y  [QUIET]  Z",
    "A ] B [] C",
    "D [XPOS",
    "{[YPOS]} E",
    "[LABEL.text]  [YPOS]",
    "[BLOCK_MEMO_SET] [RESET_PUNCH]  [INCREMENT_SUB]",
    "-9999",
    "\xAC",
    "{[YPOS]}@L012 F",
    "   G   ",
    "[YPOS][XPOS][TWICE]",
    "[QUIET]",
    "H\xE2 I",
    "[A[YPOS]",
    std::string("J\0K  [YPOS] L", 14),  // a NUL is no mark
    // A bracketed name and text: walked at once from disk unless the text holds a mark.
    "[]  EMPTY  NAME",
    "[XPOS]  tail  with  blanks ",
    "[YPOS]=5",
    "[YPOS] * ",
    "[QUIET",
    std::string("[XPOS] M\0N", 10),
    // Single blanks either side of words that write nothing and of one that writes.
    "K [QUIET] L [XPOS] M ",
    " [QUIET] [QUIET] N [QUIET]",
};

std::vector<std::string> Definition() {
    std::vector<std::string> pst{"TRICKY=TRUE"};
    pst.insert(pst.end(), kLines.begin(), kLines.end());
    pst.push_back("******");
    pst.push_back("END");
    return pst;
}

void Registers(RegisterBanks& b) {
    b.P[1] = 10;
    b.P[4] = 5;
    b.M[10] = 12.5f;
    b.P[11] = -3.25f;
    b.P[12] = 7;
    b.P[13] = 0;
}

// The block's first pass, then the finished program, with the definition in memory or on disk.
std::vector<std::string> BothPasses(bool fromDisk, const TempDir& dir) {
    Language l(Definition(), kWords);
    Registers(l.banks);
    if (fromDisk) {
        std::string text;
        for (const std::string& line : Definition()) text += line + "\r\n";
        l.interpreter.SetDefinition(std::make_unique<FileDefinition>(dir.Write("TEST.pst", text)));
    }
    std::vector<std::string> out = l.Block("TRICKY");
    out.push_back("--");
    if (fromDisk) {
        std::string text = "PROGRAM_FORMAT=TRUE\r\n";
        for (std::size_t i = 0; i + 1 < out.size(); ++i) text += out[i] + "\r\n";
        text += "******\r\n";
        l.interpreter.SetDefinition(std::make_unique<FileDefinition>(dir.Write("Progmain.tmp", text)));
        l.interpreter.numberingPass = true;
        for (const std::string& line : l.Block("PROGRAM_FORMAT")) out.push_back(line);
    } else {
        const std::vector<std::string> first(out.begin(), out.end() - 1);
        for (const std::string& line : l.Format(first)) out.push_back(line);
    }
    return out;
}

TEST(CompiledDefinition, LinesTakenApartWriteWhatTheirCharactersWrite) {
    TempDir dir;
    const auto inMemory = BothPasses(false, dir);
    const auto fromDisk = BothPasses(true, dir);
    EXPECT_EQ(inMemory, fromDisk);
    // A few lines pinned, so that both paths cannot drift together.
    const std::vector<std::string> expected = {
        "[BLOCK_NUMBER1] G00 X Y Z",
        "X12.500  Y  Z",
        "A B C",
        "D",
        "{Y-3.25} E",
        "LT  Y-3.25",
        "[BLOCK_MEMO_SET] [RESET_PUNCH]  [INCREMENT_SUB]",
    };
    ASSERT_GE(inMemory.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(inMemory[i], expected[i]) << i;
}

// The same stop, with the same text, whichever way the line was read.
TEST(CompiledDefinition, StopsAreTheSameOnBothPaths) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string line;
    } cases[] = {
        {"a word missing from the word file", "[NOWORD]"},
        {"a text use of a word without [TEXT=", "[YPOS.text]"},
        {"a layout word without a layout reader", "[TOOL_LAYOUT]"},
    };
    for (const auto& c : cases) {
        std::string messages[2];
        for (int disk = 0; disk < 2; ++disk) {
            std::vector<std::string> pst{"W=TRUE", c.line, "******", "END"};
            Language l(pst, kWords);
            Registers(l.banks);
            if (disk) {
                std::string text;
                for (const std::string& line : pst) text += line + "\r\n";
                l.interpreter.SetDefinition(std::make_unique<FileDefinition>(dir.Write("W.pst", text)));
            }
            try {
                l.Block("W");
                ADD_FAILURE() << c.what << ": no stop";
            } catch (const PostAborted& stop) {
                messages[disk] = stop.what();
            }
        }
        EXPECT_EQ(messages[0], messages[1]) << c.what;
        EXPECT_FALSE(messages[0].empty()) << c.what;
    }
}

// A definition read from disk has the lines getline reads: up to each LF, with a CR before it
// dropped, the last one with or without its LF, however the lines fall against the reader's
// 64 kB pieces.
TEST(CompiledDefinition, LinesReadFromDiskAreTheLinesGetlineReads) {
    TempDir dir;
    const std::string piece(65536, 'y');
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"CR LF", "A=TRUE\r\nB\r\n"},
        {"LF, the last line without it", "A\nB"},
        {"empty lines", "\n\r\n\n"},
        {"an empty file", ""},
        {"CR CR LF and a lone CR", "A\r\r\nB\rC\n"},
        {"a NUL inside a line", std::string("A\0B\nC", 5)},
        {"a line longer than a piece", std::string(70000, 'x') + "\r\nEND"},
        {"a line ending with its piece", piece.substr(2) + "\r\nNEXT\r\n"},
        {"CR and LF in two pieces", piece.substr(1) + "\r\nNEXT"},
        {"a file of one piece exactly", piece.substr(3) + "\r\nZ"},
        {"a file of one piece ending with LF", piece.substr(1) + "\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        std::istringstream in(c.bytes);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            expected.push_back(line);
        }
        FileDefinition file(dir.Write("D.pst", c.bytes));
        std::vector<std::string> got;
        while (const BlockLine* line = file.Next()) got.push_back(line->raw);
        EXPECT_EQ(got, expected) << c.what;
        EXPECT_EQ(file.Next(), nullptr) << c.what << ": the end stays";
        file.Close();
        const BlockLine* first = file.Next();  // read again from the top
        EXPECT_EQ(first ? first->raw : "(none)", expected.empty() ? "(none)" : expected[0]) << c.what;
    }
}

// The tests on a line find what they look for wherever it stands, and never look into the
// substitute line's own text.
TEST(CompiledDefinition, TheTestsOnALineFindTheirMarks) {
    const struct {
        std::string line;
        int enabling;
        bool call, end, empty, hasAt, hasEscape;
    } cases[] = {
        {"[BLOCK_NUMBER1] X10.000 Y5.000", 0, false, false, false, false, false},
        {"[CALL TOOL_CHANGE]", 0, true, false, false, false, false},
        {"[TURRET_LAYOUT] x", 0, false, false, false, false, false},
        {"[A] =TRUE", 1, false, false, false, false, false},
        {"A=TRUE IF P1=1", 2, false, false, false, false, false},
        {"[A] ******", 0, false, true, false, false, false},
        {"[A] @L010", 0, false, false, false, true, false},
        {"[A] \x10" "5B", 0, false, false, false, false, true},
        {"[A] \xE2 @ ****** \x10", 0, false, false, false, false, false},
        {std::string("[A] b\0c@", 8), 0, false, false, false, true, false},
        {"-9999", 0, false, false, true, false, false},
        {"-9999 ", 0, false, false, false, false, false},
        {"-999", 0, false, false, false, false, false},
        // Long lines: marks in the first sixteen characters, across the sixteenth and past it.
        {"[BLOCK_NUMBER1] G28 X70.000 I0.250 =TRUE", 1, false, false, false, false, false},
        {"CANNED_GRID_A=TRUE IF [P41=1]", 2, false, false, false, false, false},
        {"0123456789abcd[CALL TOOL_CHANGE]", 0, true, false, false, false, false},
        {"0123456789abcdef[CALL TOOL_CHANGE]", 0, true, false, false, false, false},
        {"0123456789abcdefghijklmnopqrstu[CALL A]", 0, true, false, false, false, false},
        {"0123456789abcdefghijklmnopqrstuvwxyz[CALL", 0, false, false, false, false, false},
        {"[BLOCK_NUMBER1] X10.000 Y5.000 ******", 0, false, true, false, false, false},
        {"[BLOCK_NUMBER1] X10.000 Y5.000 {[A]} @L010", 0, false, false, false, true, false},
        {"[BLOCK_NUMBER1] 0123456789abcde\x10" "5B", 0, false, false, false, false, true},
        {"[BLOCK_NUMBER1] 0123456789 \xE2 @ [CALL X] ******", 0, false, false, false, false, false},
        {std::string("[BLOCK_NUMBER1]\0 X10.000\0 Y5.000 @ =TRUE", 40), 1, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        BlockLine line;
        line.raw = c.line;
        CompileBlockLine(line);
        EXPECT_EQ(line.enabling, c.enabling) << c.line;
        EXPECT_EQ(line.call, c.call) << c.line;
        EXPECT_EQ(line.end, c.end) << c.line;
        EXPECT_EQ(line.empty, c.empty) << c.line;
        EXPECT_EQ(line.hasAt, c.hasAt) << c.line;
        EXPECT_EQ(line.hasEscape, c.hasEscape) << c.line;
    }
    // The call found past the first sixteen characters names the word after it.
    BlockLine call;
    call.raw = "[BLOCK_NUMBER1] x [CALL TOOL_CHANGE] [CALL OTHER]";
    CompileBlockLine(call);
    EXPECT_EQ(call.callName, "TOOL_CHANGE");
}

// The parts of a line, as the block output walks them: literal runs, names, the marks of column
// groups (only on a line with a column, and "@" only once a group waits for it) and escapes.
std::string PartsText(const LineParts& parts) {
    std::string out;
    for (const BlockPart& p : parts) {
        switch (p.kind) {
            case BlockPart::Kind::Literal: out += "'" + p.text + "'"; break;
            case BlockPart::Kind::Name:
                out += "[" + p.text + "]";
                if (p.layoutMode > 0) out += "layout" + std::to_string(p.layoutMode);
                if (p.blockNumbering) out += "#";
                break;
            case BlockPart::Kind::GroupOpen: out += "{"; break;
            case BlockPart::Kind::GroupClose: out += "}"; break;
            case BlockPart::Kind::Column: out += std::string("@") + p.align + std::to_string(p.column); break;
            case BlockPart::Kind::Escaped: out += std::string("E") + p.literal; break;
        }
        out += ' ';
    }
    if (parts.decodes) out += "(decoded)";
    return out;
}

std::string PartsText(std::string_view text, int group, bool decode) {
    LineParts parts;
    CompileLineParts(text, group, decode, parts);
    return PartsText(parts);
}

TEST(CompiledDefinition, ALineIsTakenApartAsTheOutputReadsIt) {
    const struct {
        std::string line;
        int group;
        bool decode;
        std::string parts;
    } cases[] = {
        {"G01 [XPOS] [YPOS]", 0, false, "'G01 ' [XPOS] ' ' [YPOS] "},
        {"[BLOCK_NUMBER1] X1  Y2", 0, false, "[BLOCK_NUMBER1]# ' X1  Y2' "},
        {"a{b}c", 0, false, "'a{b}c' "},  // no column: braces are characters
        {"{[A]}@R010 x", 0, false, "{ [A] } @R8 ' x' "},
        {"x@L005{y}@L020", 0, false, "'xL005' { 'y' } @L18 "},  // the first "@" finds no group waiting
        {"@L005 z", -1, false, "@L3 ' z' "},                 // a group of the line before waits
        {"y}@L020", 1, false, "'y' } @L18 "},
        {"[A[B] c [", 0, false, "[AB] ' c ' "},             // "[" again goes on with the name; an open name is dropped
        {"] x", 0, false, "[] ' x' "},
        {"[TOOL_LAYOUT] rest]", 0, false, "[TOOL_LAYOUT]layout2 [TOOL_LAYOUT rest] "},
        {"a\x10" "5Bb", 0, true, "'a' E[ 'b' (decoded)"},
        {"a\x10" "5Bb", 0, false, "'a' E\x10 '5Bb' "},
        {"[N\x10" "5DM] q", 0, true, "[N]M] ' q' (decoded)"},
        {"", 0, false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PartsText(c.line, c.group, c.decode), c.parts) << c.line;
}

// A line of the usual shape is taken apart as it is read; its parts are those of the walk over
// its text, in every group state and reading, as are those of the lines near that shape.
TEST(CompiledDefinition, ALineTakenApartAsItIsReadHasThePartsOfTheWalk) {
    const std::string lines[] = {
        "[BLOCK_NUMBER1] X1010.000 Y500.000",
        "[BLOCK_NUMBER1]",
        "[BLOCK_NUMBER2]  two  blanks ",
        "[A]    ",
        "[] x",
        "[TOOL_LAYOUT] x",          // a layout word keeps its name open
        "[A] x]",                   // a second "]"
        "[A] [B] x",                // a second name
        "[A] {b} c",                // braces without a column are characters
        "[A] {b}@L010",             // a column
        "[A] \x10" "5B",           // an escape
        "[CALL TOOL_CHANGE]",
        "[A] \xE2",                 // the special line
        "[A] ******",
        "[A] =TRUE",
        std::string("[A] b\0c", 7),
        "x [A] y",
        "[A",
        "[",
        "-9999",
    };
    // What the output does with a literal besides copying it.
    const auto literalFlags = [](const LineParts& parts) {
        std::string flags;
        for (const BlockPart& p : parts)
            if (p.kind == BlockPart::Kind::Literal) flags += std::string(p.nonBlank ? "N" : "-") + (p.doubleBlank ? "D" : "-");
        return flags;
    };
    for (const std::string& text : lines) {
        BlockLine line;
        line.raw = "[OTHER] line read before";  // the room of the line before
        CompileBlockLine(line);
        (void)line.Parts(0, false);
        line.raw = text;
        CompileBlockLine(line);
        for (const int group : {-1, 0, 1})
            for (const bool decode : {false, true}) {
                LineParts walked;
                CompileLineParts(line.Text(), group, decode, walked);
                const LineParts& read = line.Parts(group, decode);
                EXPECT_EQ(PartsText(read), PartsText(walked)) << text << " group " << group << (decode ? " decoded" : "");
                EXPECT_EQ(literalFlags(read), literalFlags(walked)) << text;
            }
    }
}

// A line read again into the same room has the parts of its new text, in each form asked for.
TEST(CompiledDefinition, ALineReadIntoTheSameRoomForgetsTheLastLinesParts) {
    BlockLine line;
    line.raw = "{[A]}@L010 x";
    CompileBlockLine(line);
    EXPECT_EQ(line.Parts(0, false).count, 5u);
    EXPECT_EQ(line.Parts(1, false).count, 5u);
    line.raw = "[B] y";
    CompileBlockLine(line);
    const LineParts& parts = line.Parts(0, false);
    ASSERT_EQ(parts.count, 2u);
    EXPECT_EQ(parts.begin()->text, "B");
    EXPECT_EQ(parts.begin()->use, -1);
}

// A word found on the last line has no block, with or without its LF; else the reading goes on
// after the line found.
TEST(CompiledDefinition, AWordOnTheLastLineOfAFileIsNotFound) {
    TempDir dir;
    for (const char* end : {"", "\r\n"}) {
        FileDefinition file(dir.Write("D.pst", std::string("A=TRUE\r\nB=TRUE\r\nC=TRUE") + end));
        const BlockLine* b = file.FindFromTop("B", false);
        ASSERT_NE(b, nullptr) << end;
        EXPECT_EQ(b->raw, "B=TRUE");
        EXPECT_EQ(b->enabling, 1);
        const BlockLine* next = file.Next();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->raw, "C=TRUE");
        EXPECT_EQ(file.FindFromTop("C", false), nullptr) << "ending " << (*end ? "with" : "without") << " LF";
        EXPECT_NE(file.FindFromTop("A", false), nullptr);
    }
}

// A file read from disk that is missing, or there but unreadable (a folder in its place), stops
// the run naming it: an unreadable one with the system's reason, never taken for an empty file
// whose word is not found.
TEST(CompiledDefinition, AFileThatCannotBeReadStopsNamingTheCause) {
    TempDir dir;
    ASSERT_TRUE(MakeDirectory(dir / "Progsubs.sub"));
    const struct {
        std::string path, stop;
    } cases[] = {
        {dir / "Progsubs.sub", "Cannot Read File : " + (dir / "Progsubs.sub") + "\ncannot be read (Is a directory)"},
        {dir / "Progmain.tmp", "File Not Found : " + (dir / "Progmain.tmp")},
    };
    for (const auto& c : cases) {
        for (const bool find : {true, false}) {
            SCOPED_TRACE(c.path + (find ? " FindFromTop" : " Next"));
            FileDefinition file(c.path);
            try {
                if (find) {
                    file.FindFromTop("SUBROUTINES", false);
                } else {
                    file.Next();
                }
                ADD_FAILURE() << "no stop";
            } catch (const PostAborted& stop) {
                EXPECT_EQ(stop.what(), c.stop);
            }
        }
    }
}

// Register states the expressions must read as their texts read: a Single read back from its
// shortest text (0.1f is 0.1, 1E-06 is written "0"), negative values that meet a minus, a zero
// to divide by, a value beyond ten million.
std::vector<std::function<void(RegisterBanks&)>> States() {
    return {
        [](RegisterBanks& b) {
            b.P[1] = 5, b.P[2] = -3, b.P[3] = 0, b.P[4] = 0.1f, b.P[5] = 1e-6f, b.P[6] = 1e20f;
            b.M[10] = 12.5f, b.VNumber[3] = -0.5f, b.VText[1] = "4";
        },
        [](RegisterBanks& b) {
            b.P[1] = -2.75f, b.P[2] = 0, b.P[3] = 7, b.P[4] = 1.0f / 3.0f, b.P[5] = -1e-7f, b.P[6] = 12345678;
            b.M[10] = -0.001f, b.VNumber[3] = 2, b.VText[1] = "-1.5";
        },
        [](RegisterBanks& b) {
            b.P[1] = 0.1f, b.P[2] = 0.1f, b.P[3] = -0.0f, b.P[4] = 3, b.P[5] = 0.30000001f, b.P[6] = -9999;
            b.M[10] = 0.1f, b.VNumber[3] = 0.1f, b.VText[1] = "";
        },
    };
}

std::string Shown(const std::optional<double>& v) {
    if (!v) return "nothing";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", *v);
    return buf;
}

// Every "CALC=" expression gives the value the suite's evaluator gives for its text with the
// values in place, in every register state. The chains (registers and numbers joined by the
// four operators) are worked without the text: the table says which are, so that both ways are
// really tried, and each way gives the evaluator's value.
TEST(CompiledDefinition, CalcExpressionsGiveWhatTheirTextGives) {
    struct Case {
        const char* expression;
        bool chain;
        const char* values[3];  // in the three states
    } cases[] = {
        {"P1+P2*2", true, {"4", "-5.5", "0.40000000000000002"}},  // left to right: (P1+P2)*2
        {"P1-P2", true, {"8", "-2.75", "0"}},                      // a negative value after a minus
        {"P2*-2", true, {"6", "-0", "-0.20000000000000001"}},      // a minus before a number
        {"-2*P1", true, {"-10", "5.5", "-0.20000000000000001"}},
        {"5--P2", false, {"2", "5", "5.0999999999999996"}},        // "5---3": the second minus reads 0
        {"P1/P3", true, {"nothing", "-0.39285714285714285", "nothing"}},  // division by zero: nothing
        {"P1/0.0", true, {"nothing", "nothing", "nothing"}},
        {"P4*3", true, {"0.30000000000000004", "0.99999989999999994", "9"}},  // 0.1f read as 0.1
        {"P5*1000000", true, {"0", "0", "300000"}},                // 1E-06 is written "0"
        {"P6/2+1", true, {"5e+19", "6172841", "-4998.5"}},
        {"m10 / 4", true, {"3.125", "-0.00025000000000000001", "0.025000000000000001"}},  // lower case, blanks
        {"P1 + 2.5 - .5", true, {"7", "-0.75", "2.1000000000000001"}},
        {"10/4/5", true, {"0.5", "0.5", "0.5"}},
        {"P1", true, {"5", "-2.75", "0.10000000000000001"}},
        {"7", true, {"7", "7", "7"}},
        {"7.", true, {"7", "7", "7"}},
        {"(P1+P2)*2", false, {"4", "-5.5", "0.40000000000000002"}},  // brackets first
        {"((P1+1)*(P2-1))/2", false, {"-12", "0.875", "-0.495"}},
        {"P1*(P2-(P3+1))", false, {"-20", "22", "-0.090000000000000011"}},
        {"P1*(2", false, {"nothing", "nothing", "nothing"}},  // unbalanced
        {"P1)+1", false, {"nothing", "nothing", "nothing"}},
        {"()", false, {"nothing", "nothing", "nothing"}},
        {"V1+2", false, {"6", "0.5", "2"}},  // a text register's text in place
        {"-P1", false, {"-5", "-2.75", "-0.10000000000000001"}},
        {"P1+", false, {"5", "-2.75", "0.10000000000000001"}},
        {"*P1", false, {"5", "-2.75", "0.10000000000000001"}},
        {"2P1", false, {"25", "-0.75", "20.100000000000001"}},  // the digits join the value's text
        {"P1P2+1", true, {"-2", "1", "1.1000000000000001"}},     // the first name is dropped
        {"X5+P1", false, {"10", "2.25", "5.0999999999999996"}},  // letters are dropped
        {"1.2.3+P1", false, {"6.2000000000000002", "-1.55", "1.3"}},
        {"", false, {"nothing", "nothing", "nothing"}},
    };
    for (const auto& c : cases) {
        const CalcForm form = CompileCalc(c.expression, "W");
        EXPECT_EQ(form.chain, c.chain) << c.expression;
        EXPECT_EQ(form.stop, "") << c.expression;
        for (std::size_t s = 0; s < 3; ++s) {
            RegisterBanks banks;
            States()[s](banks);
            const auto value = EvaluateCalc(form, banks);
            EXPECT_EQ(Shown(value), c.values[s]) << c.expression << " in state " << s;
            EXPECT_EQ(Shown(value), Shown(EvaluatePostExpression(CalcText(form, banks)))) << c.expression;
        }
    }
}

// Chains of every shape, in many register states, give what the evaluator gives for their text:
// whole numbers and fractions, signs meeting minus signs, values written as "0", values beyond
// ten million, a zero to divide by.
TEST(CompiledDefinition, ChainsGiveWhatTheEvaluatorGivesForTheirText) {
    const float values[] = {0.0f, -0.0f, 1, -1, 5, -3, 0.1f, -0.25f, 1.0f / 3.0f, 1e-6f, -1e-7f, 12345678, 1e20f,
                            -9999, 0.30000001f, 359.999f, 2.5f};
    const char* const operands[] = {"P1", "M2", "P3", "7", "-2", ".5", "0", "1000000", "M4"};
    const char ops[] = {'+', '-', '*', '/'};
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string expression = operands[next(9)];
        for (std::uint32_t k = next(4); k > 0; --k) {
            expression += ops[next(4)];
            expression += operands[next(9)];
        }
        const CalcForm form = CompileCalc(expression, "W");
        ASSERT_TRUE(form.chain) << expression;
        RegisterBanks banks;
        banks.P[1] = values[next(17)];
        banks.M[2] = values[next(17)];
        banks.P[3] = values[next(17)];
        banks.M[4] = values[next(17)];
        ASSERT_EQ(Shown(EvaluateCalc(form, banks)), Shown(EvaluatePostExpression(CalcText(form, banks))))
            << expression << " with P1 " << banks.P[1] << ", M2 " << banks.M[2] << ", P3 " << banks.P[3] << ", M4 "
            << banks.M[4];
    }
}

// Every "[SET=" text leaves the registers it names as its text says, in every register state,
// and stops where its text stops, after the assignments before.
TEST(CompiledDefinition, AssignmentsLeaveWhatTheirTextLeaves) {
    auto changes = [](const RegisterBanks& a, const RegisterBanks& b) {
        std::string out;
        char buf[64];
        for (std::size_t i = 0; i < a.P.size(); ++i)
            if (std::memcmp(&a.P[i], &b.P[i], sizeof(float)) != 0)
                out += (std::snprintf(buf, sizeof buf, " P%zu=%.9g", i, static_cast<double>(b.P[i])), buf);
        for (std::size_t i = 0; i < a.M.size(); ++i)
            if (std::memcmp(&a.M[i], &b.M[i], sizeof(float)) != 0)
                out += (std::snprintf(buf, sizeof buf, " M%zu=%.9g", i, static_cast<double>(b.M[i])), buf);
        for (std::size_t i = 0; i < a.MMemory.size(); ++i)
            if (std::memcmp(&a.MMemory[i], &b.MMemory[i], sizeof(float)) != 0)
                out += (std::snprintf(buf, sizeof buf, " MM%zu=%.9g", i, static_cast<double>(b.MMemory[i])), buf);
        for (std::size_t i = 0; i < a.VText.size(); ++i)
            if (a.VText[i] != b.VText[i]) out += " V" + std::to_string(i) + "=\"" + b.VText[i] + "\"";
        return out;
    };
    const struct {
        const char* text;
        const char* left[3];  // in the three states: the registers changed ("MM": an M memory)
        const char* stop;
    } cases[] = {
        {"M11=-999", {" MM11=-999", " MM11=-999", " MM11=-999"}, ""},
        {"M10=-999 M11=-999", {" MM10=-999 MM11=-999", " MM10=-999 MM11=-999", " MM10=-999 MM11=-999"}, ""},
        // In order: P2 takes the new P1.
        {"P1=5 P2=P1 M5=3", {" P2=5 MM5=3", " P1=5 P2=5 MM5=3", " P1=5 P2=5 MM5=3"}, ""},
        {"P2=P1 P1=5", {" P2=5", " P1=5 P2=-2.75", " P1=5"}, ""},
        {"P7=M10", {" P7=12.5", " P7=-0.00100000005", " P7=0.100000001"}, ""},  // M's value, not its memory
        {"M10=P4", {" MM10=0.100000001", " MM10=0.333299994", " MM10=3"}, ""},  // memory rounded to four decimals
        {"M10=P6", {" MM10=1.00000002e+20", " MM10=12345678", " MM10=-9999"}, ""},  // beyond any rounding
        {"M5=3.123456 M6=-0.00005", {" MM5=3.12350011", " MM5=3.12350011", " MM5=3.12350011"}, ""},
        {"P3=1.23456789", {" P3=1.23456788", " P3=1.23456788", " P3=1.23456788"}, ""},
        {"P3= 2.5 ", {" P3=2.5", " P3=2.5", " P3=2.5"}, ""},
        {"P3=x", {"", " P3=0", " P3=0"}, ""},  // no number: 0
        {"P1=5P2=6", {" P2=6", " P1=5 P2=6", " P1=5 P2=6"}, ""},
        {"P 1=5", {"", " P1=5", " P1=5"}, ""},
        {"P300=1 M200=2", {" P300=1 MM200=2", " P300=1 MM200=2", " P300=1 MM200=2"}, ""},  // the last of each bank
        {"P1=5 V2=P1", {" V2=\"5\"", " P1=5 V2=\"5\"", " P1=5 V2=\"5\""}, ""},  // a text register takes the text
        {"V2=3", {" V2=\"3\"", " V2=\"3\"", " V2=\"3\""}, ""},
        {"P1=V1", {" P1=4", " P1=-1.5", " P1=0"}, ""},
        {"P1=5 P301=1", {"", " P1=5", " P1=5"}, "W : register P301 out of range"},  // stops after P1 is set
        {"M201=1", {"", "", ""}, "W : register M201 out of range"},
        {"P1=P", {"", "", ""}, "W : register P out of range"},  // no index
        {"=5", {"", "", ""}, "W : assignment without a register"},
        {"5", {"", "", ""}, ""},  // nothing assigned
        {"", {"", "", ""}, ""},
    };
    for (const auto& c : cases) {
        const AssignmentForm form = CompileAssignment(c.text, "W");
        for (std::size_t s = 0; s < 3; ++s) {
            RegisterBanks before, after;
            States()[s](before);
            States()[s](after);
            std::string stop;
            try {
                EvaluateAssignment(form, after);
            } catch (const PostAborted& e) {
                stop = e.what();
            }
            EXPECT_EQ(changes(before, after), c.left[s]) << c.text << " in state " << s;
            EXPECT_EQ(stop, c.stop) << c.text << " in state " << s;
        }
    }
}

// A "=TRUE IF" line gives the answer its text gives, with the values in place: the operator
// found first in the order "<>", "<=", ">=", "<", ">", "=", each side the number its text begins
// with. The lines that cannot be read stop the run when they are asked.
TEST(CompiledDefinition, ConditionsGiveWhatTheirTextGives) {
    struct Case {
        const char* line;
        const char* answers;  // in the three states
        const char* stop;
    } cases[] = {
        {"W=TRUE IF [P1>3]", "100", ""},
        {"W=TRUE IF [P1<>P2]", "110", ""},
        {"W=TRUE IF [P2<=-3]", "100", ""},
        {"W=TRUE IF [P4=0.1]", "100", ""},  // 0.1f read as 0.1
        {"W=TRUE IF [P5=0]", "110", ""},    // 1E-06 is written "0"
        {"W=TRUE IF [M10>=12.5]", "100", ""},
        {"W=TRUE IF [V3<1]", "101", ""},  // the V register's number
        {"w=true if [p1 > 4]", "100", ""},
        {"W=TRUE IF [5<P1]", "000", ""},
        {"W=TRUE IF [P1=VAL]", "111", ""},
        {"W=TRUE IF [P1<>VAL]", "000", ""},
        {"W=TRUE IF [P1P2<0]", "100", ""},  // the first name is dropped
        {"W=TRUE IF [P1=3=5]", "000", ""},
        {"W=TRUE IF [P1=]", "000", ""},  // nothing on the right reads 0
        {"W=TRUE IF [P1]", "000", ""},   // no operator: never true
        {"W=TRUE IF []", "000", ""},
        {"W=TRUE IF [P6>1E3]", "110", ""},
        {"W=TRUE IF [2P1>5]", "101", ""},      // a number joined to a value's text: "2-2.75" reads 2
        {"W=TRUE IF [P1=<5]", "011", ""},      // "<" is found before "="
        {"W=TRUE IF [P1=P2VAL]", "001", ""},   // VAL joins the last value to the right side
        {"W=TRUE IF [P1 = 3 VAL]", "000", ""},
        {"W=TRUE IF P1>3", "", "W=TRUE IF P1>3 case not found in definition"},  // no bracket
        {"W=TRUE IF [P1+1>5]", "", "W=TRUE IF [P1+1>5] : register P1+1 out of range"},
        {"W=TRUE IF [P301>5]", "", "W=TRUE IF [P301>5] : register P301 out of range"},
        {"W=TRUE IF [V201>5]", "", "W=TRUE IF [V201>5] : register V201 out of range"},  // beyond the V numbers
    };
    for (const auto& c : cases) {
        const ConditionForm form = CompileCondition(c.line);
        std::string answers;
        for (std::size_t s = 0; s < 3; ++s) {
            RegisterBanks banks;
            States()[s](banks);
            try {
                answers += ConditionHolds(form, banks) ? '1' : '0';
            } catch (const PostAborted& stop) {
                EXPECT_EQ(stop.what(), std::string(c.stop)) << c.line;
            }
        }
        EXPECT_EQ(answers, c.answers) << c.line;
    }
}


// A head line's condition is compiled with its definition, and a word line's "CALC=", "[P n="
// and "[NOTWHEN=" with the word file: blocks write what they wrote from the text.
TEST(CompiledDefinition, BlocksWithConditionsAndCalculationsWriteTheirValues) {
    Language l({"HEADA=TRUE IF [P1>3]", "[CX] [CY] [CZ] [PE] [NW]", "******", "HEADB=TRUE IF [P1<>VAL]", "B", "******",
                "HEADC=TRUE IF [P1*2>3]", "C", "******", "HEADD=TRUE", "[NB]", "******", "END"},
               {"CX [P0][CALC=P1+P2*2][CONV=X][FORMAT=D3]", "CY [P0][CALC=(P1+P2)*2][CONV=Y][FORMAT=D3]",
                "CZ [P0][CALC=P1/P3][CONV=Z]", "PE [P7=2][CONV=E]", "NW [P0][CONV=W][NOTWHEN=M10M11]",
                "NB [P0][CONV=V][NOTWHEN=M10M201]"});
    l.banks.P[1] = 5;
    l.banks.P[2] = -3;
    l.banks.P[7] = 2;
    l.banks.M[11] = 0.0004f;
    EXPECT_EQ(l.Block("HEADA"), (std::vector<std::string>{"X4.000 Y4.000 Z E"}));
    l.banks.M[10] = 1;
    EXPECT_EQ(l.Block("HEADA"), (std::vector<std::string>{"X4.000 Y4.000 Z E W0"}));
    EXPECT_EQ(l.Block("HEADB"), (std::vector<std::string>{"<disabled>"}));
    try {
        l.Block("HEADC");
        ADD_FAILURE() << "no stop";
    } catch (const PostAborted& stop) {
        EXPECT_STREQ(stop.what(), "HEADC=TRUE IF [P1*2>3] : register P1*2 out of range");
    }
    try {
        l.Block("HEADD");  // M10 has changed: the list is still read to its end
        ADD_FAILURE() << "no stop";
    } catch (const PostAborted& stop) {
        EXPECT_STREQ(stop.what(), "NB [P0][CONV=V][NOTWHEN=M10M201] : register M201 out of range");
    }
    l.banks.P[1] = 3;
    EXPECT_EQ(l.Block("HEADA"), (std::vector<std::string>{"<disabled>"}));
}

// A value written with decimals alone is kept as its digits until a line reads it: every word
// writes the same lines and leaves the same registers as the same word whose format also holds a
// keyword that changes nothing here ("MAX(99)" cuts nothing), which formats the value whole.
TEST(CompiledDefinition, DecimalsAloneWriteWhatTheWholeFormatWrites) {
    const std::vector<std::string> words = {
        "MX [M10][CONV=X][FORMAT=D3]",
        "MX [CONV=Q]",  // writes the value the line before left, when that line wrote
        "MA [M12][CONV=C][FORMAT=ANGD2]",
        "MZ [M13][CONV=*][FORMAT=D0]",
        "P6 [P20][CONV=I][FORMAT=D6]",
        "PL [P300][CONV=L][FORMAT=D1]",
        "ML [M200][CONV=K][FORMAT=D4]",
        "NT [M14][CONV=N][FORMAT=NTZD2]",  // not plain, but quiet while equal to its memory
        "TL [M15][CONV=T][FORMAT=D0P2]",
        "SM [M16][CONV=S][FORMAT=D1][SET=P5=M16]",
        "CM [M17][CALC=M17*2][CONV=R][FORMAT=D1]",  // neither
        // CALC words of a P register: the calculation rounded to decimals after the address.
        "CP [P21][CALC=P21*2][CONV=R][FORMAT=D1][SET=M10=-999]",
        "CD [P0][CALC=5-P21][CONV=G][FORMAT=D0]",
        "CZ [P0][CALC=P21/P0][CONV=Z][FORMAT=D2]",  // a division by zero gives nothing: 0
        "CN [P0][CALC=P21][CONV=*][FORMAT=D1]",     // the no-value number writes nothing
    };
    const std::vector<std::string> pst = {"W=TRUE", "[MX] [MA] [MZ] [P6] [PL] [ML] [NT] [TL] [SM] [CM]",
                                          "[CP] [CD] [CZ] [CN] [MX]", "[MX]", "******", "END"};
    const float values[] = {0.0f, -0.0f, 1.0005f, 2.5f, -2.5f, 0.5f, 1e-5f, -1e-5f, 123456.789f, -9999.0f, -9999.4f, -9999.04f,
                            9999.99f, 1e10f, -3e9f, 359.999f, -90.0f, 725.5f, 0.0125f, std::nanf(""), INFINITY};
    struct Outcome {
        std::vector<std::string> lines;
        std::vector<float> registers;
        bool operator==(const Outcome& o) const {
            if (lines != o.lines || registers.size() != o.registers.size()) return false;
            for (std::size_t i = 0; i < registers.size(); ++i) {
                const float a = registers[i], b = o.registers[i];
                if (!(a == b || (std::isnan(a) && std::isnan(b))) || std::signbit(a) != std::signbit(b)) return false;
            }
            return true;
        }
    };
    std::vector<std::string> whole;
    for (std::string word : words) {
        const auto format = word.find("[FORMAT=");
        if (format != std::string::npos) word.insert(word.find(']', format), "MAX(99)");
        whole.push_back(word);
    }
    auto run = [&](bool decimalsAlone, float value, int memoryState) {
        Language l(pst, decimalsAlone ? words : whole);
        for (const int m : {10, 12, 13, 14, 15, 16, 17, 200}) {
            const auto k = static_cast<std::size_t>(m);
            l.banks.M[k] = value;
            l.banks.MMemory[k] = memoryState == 0 ? value : memoryState == 1 ? value + 0.0004f : 7.0f;
        }
        l.banks.P[20] = value;
        l.banks.P[21] = value;
        l.banks.P[300] = value;
        Outcome o;
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::string& line : l.Block("W")) o.lines.push_back(line);
            o.lines.push_back("--");
        }
        o.registers.assign(l.banks.M.begin(), l.banks.M.end());
        o.registers.insert(o.registers.end(), l.banks.MMemory.begin(), l.banks.MMemory.end());
        o.registers.insert(o.registers.end(), l.banks.P.begin(), l.banks.P.end());
        return o;
    };
    for (const float value : values) {
        for (int memoryState = 0; memoryState < 3; ++memoryState) {
            const Outcome digits = run(true, value, memoryState), formatted = run(false, value, memoryState);
            EXPECT_TRUE(digits == formatted) << "value " << value << ", memory state " << memoryState << ": "
                                           << ::testing::PrintToString(digits.lines) << " against "
                                           << ::testing::PrintToString(formatted.lines);
        }
    }
    // One state pinned, so that both cannot drift together.
    EXPECT_EQ(run(true, 2.5f, 2).lines,
              (std::vector<std::string>{"X2.500Q2.500 C2.50 2 I2.500000 L2.5 K2.5000 N2.50 T02 S2.5 R5.0",
                                        "R5.0 G2 Z0.00 2.5 X2.500Q2.500", "--", "I2.500000 L2.5",
                                        "R5.0 G2 Z0.00 2.5 X2.500Q2.500", "--"}));
}

// A word of one line is found without the search, which goes on past the line after it as it
// does for every word: words of several lines after it are found where the search finds them.
TEST(CompiledDefinition, WordsOfOneLineLeaveTheSearchWhereTheSearchLeavesIt) {
    const std::vector<std::string> words = {
        "A [P1][CONV=A][FORMAT=D0]", "B [P2][CONV=B][FORMAT=D0]", "C [P3][CONV=C][FORMAT=D0]",
        "B [P2][CONV=b][FORMAT=D1]", "D [P4][CONV=D]",            "B [P2][CONV=x]",
        "E [P5][CONV=E][FORMAT=D2]",
    };
    const std::vector<std::string> pst = {"W=TRUE", "[A] [B] [C] [B] [E] [B] [D] [B] [A] [B]", "[E] [B] [D] [B]",
                                          "[B] [C] [B] [B]", "******", "END"};
    Language l(pst, words);
    for (int k = 1; k <= 5; ++k) l.banks.P[static_cast<std::size_t>(k)] = static_cast<float>(k);
    EXPECT_EQ(l.Block("W"), (std::vector<std::string>{"A1 b2.0 C3 x2 E5.00 B2 D4 B2 A1 b2.0", "E5.00 B2 D4 B2", "b2.0 C3 x2 B2"}));
}

// The reserved words named by number: each has its own name, and a block found by number is
// the block found by name, in each definition it is asked of.
TEST(CompiledDefinition, ReservedWordsByNumberAreTheWordsByName) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < kReservedWordCount; ++i) {
        const std::string& name = ReservedWordName(static_cast<ReservedWord>(i));
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(ReservedWordName(ReservedWord::CannedPunch), "CANNED_PUNCH");
    EXPECT_EQ(ReservedWordName(ReservedWord::ShapeRadsquarePunched), "SHAPE_RADSQUARE_PUNCHED");

    Language one({"CANNED_PUNCH=TRUE", "ONE", "******", "CANNED_DWELL=FALSE", "******", "END"}, kWords);
    Language two({"CANNED_MOVE=TRUE", "M", "******", "CANNED_PUNCH=TRUE IF [P1>3]", "TWO", "******", "END"}, kWords);
    Registers(one.banks);
    Registers(two.banks);
    for (int round = 0; round < 2; ++round) {  // the second time from what the first resolved
        one.output.Clear();
        EXPECT_TRUE(one.interpreter.OutputIfEnabled(ReservedWord::CannedPunch));
        EXPECT_EQ(one.output.Tagged(OutputChannel::Program), (std::vector<std::string>{"CANNED_PUNCH: ONE"})) << round;
        two.output.Clear();
        EXPECT_TRUE(two.interpreter.OutputIfEnabled(ReservedWord::CannedPunch));
        EXPECT_EQ(two.output.Tagged(OutputChannel::Program), (std::vector<std::string>{"CANNED_PUNCH: TWO"})) << round;
        EXPECT_FALSE(one.interpreter.OutputIfEnabled(ReservedWord::CannedDwell));
    }
    two.banks.P[1] = 0;
    EXPECT_FALSE(two.interpreter.ReservedWordEnabled(ReservedWord::CannedPunch));

    // The stops name the word as the stops by name do.
    struct Stop {
        std::function<void(PostInterpreter&)> byNumber, byName;
    } stops[] = {
        {[](PostInterpreter& p) { p.OutputMandatory(ReservedWord::CannedDwell); },
         [](PostInterpreter& p) { p.OutputMandatory("CANNED_DWELL"); }},
        {[](PostInterpreter& p) { p.OutputMandatory(ReservedWord::CannedDwell, "no dwell"); },
         [](PostInterpreter& p) { p.OutputMandatory("CANNED_DWELL", "no dwell"); }},
        {[](PostInterpreter& p) { p.OutputIfEnabled(ReservedWord::CannedGridA); },
         [](PostInterpreter& p) { p.OutputIfEnabled("CANNED_GRID_A"); }},
    };
    for (const Stop& s : stops) {
        std::string messages[2];
        for (int byName = 0; byName < 2; ++byName) {
            try {
                (byName ? s.byName : s.byNumber)(one.interpreter);
                ADD_FAILURE() << "no stop";
            } catch (const PostAborted& stop) {
                messages[byName] = stop.what();
            }
        }
        EXPECT_EQ(messages[0], messages[1]);
        EXPECT_FALSE(messages[0].empty());
    }
}

}  // namespace
}  // namespace tarnivex::test
