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
#include "program/post/expressions.h"
#include "program/post/post_abort.h"
#include "program/post/reserved_words.h"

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

// Which lines read from disk are a bracketed name and text alone, walked at once: a call, a
// layout word, a mark or tested character anywhere, an unclosed name or a NUL keep the walk
// character by character.
TEST(CompiledDefinition, ABracketedNameAndTextIsKnownFromItsMarks) {
    const struct {
        std::string line;
        std::size_t simpleName;
    } cases[] = {
        {"[BLOCK_NUMBER1] X10.000 Y5.000", 14}, {"[A]", 2}, {"[] B", 1}, {"[A] b  c ", 2},
        {"[CALL TOOL_CHANGE]", 0},              {"[CALL SUBROUTINES]", 0}, {"[TURRET_LAYOUT] x", 0},
        {"[TOOL_LAYOUT]", 0},                   {"[A] =TRUE", 0},         {"[A] ******", 0},
        {"[A] @L010", 0},                       {"[A] {x}", 0},           {"[A] [B]", 0},
        {"[A] b]", 0},                          {"[A", 0},                {"A [B]", 0},
        {"[A] \xE2", 0},                        {std::string("[A] b\0c", 7), 0}, {"-9999", 0},
    };
    for (const auto& c : cases) {
        BlockLine line;
        line.raw = c.line;
        CompileBlockLine(line, false);
        EXPECT_EQ(line.simpleName, c.simpleName) << c.line;
        // The tests of a line held in memory find the same on it.
        BlockLine held;
        held.raw = c.line;
        CompileBlockLine(held, true);
        EXPECT_EQ(line.enabling, held.enabling) << c.line;
        EXPECT_EQ(line.special, held.special) << c.line;
        EXPECT_EQ(line.call, held.call) << c.line;
        EXPECT_EQ(line.subroutineCall, held.subroutineCall) << c.line;
        EXPECT_EQ(line.callName, held.callName) << c.line;
        EXPECT_EQ(line.end, held.end) << c.line;
        EXPECT_EQ(line.empty, held.empty) << c.line;
        EXPECT_EQ(line.hasAt, held.hasAt) << c.line;
    }
    BlockLine memory;
    memory.raw = "[A] b";
    CompileBlockLine(memory, true);
    EXPECT_EQ(memory.simpleName, 0u);  // a line held in memory has its parts
    EXPECT_FALSE(memory.parts.empty());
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

// Register states the compiled forms must read as the text evaluation reads them: a Single
// read back from its shortest text (0.1f is 0.1, 1E-06 is written "0"), negative values that
// meet a minus, a zero to divide by, a value beyond ten million.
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

// Every "CALC=" expression gives the value its text gives, in every register state; the
// table says which are compiled, so that the compiled form is really the one tried.
TEST(CompiledDefinition, CalcExpressionsGiveWhatTheirTextGives) {
    struct Case {
        const char* expression;
        bool compiled;
    } cases[] = {
        {"P1+P2*2", true},        // left to right: (P1+P2)*2
        {"P1-P2", true},          // a negative value after a minus
        {"P2*-2", true},          // a minus before a number
        {"-2*P1", true},
        {"5--P2", false},         // a minus before a name joins its text
        {"P1/P3", true},          // division by zero gives nothing
        {"P1/0.0", true},
        {"P4*3", true},           // 0.1f read as 0.1
        {"P5*1000000", true},     // 1E-06 is written "0"
        {"P6/2+1", true},
        {"m10 / 4", true},        // lower case and blanks
        {"P1 + 2.5 - .5", true},
        {"10/4/5", true},
        {"P1", true},
        {"7", true},
        {"7.", true},
        {"(P1+P2)*2", false},     // brackets stay with the text evaluation
        {"((P1+1)*(P2-1))/2", false},
        {"P1*(P2-(P3+1))", false},
        {"P1*(2", false},
        {"P1)+1", false},
        {"()", false},
        {"V1+2", false},          // a text register
        {"-P1", false},
        {"P1+", false},
        {"*P1", false},
        {"2P1", false},
        {"P1P2+1", true},         // the first name is dropped, as the text drops it
        {"X5+P1", false},         // letters are dropped
        {"1.2.3+P1", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const CompiledCalc compiled = CompileCalc(c.expression);
        EXPECT_EQ(compiled.compiled, c.compiled) << c.expression;
        for (const auto& state : States()) {
            RegisterBanks banks;
            state(banks);
            const auto fromText = EvaluatePostExpression(EvaluateArithmetic(c.expression, banks, "W"));
            const auto fromForm = compiled.compiled ? EvaluateCalc(compiled, banks) : fromText;
            EXPECT_EQ(Shown(fromForm), Shown(fromText)) << c.expression;
        }
    }
    // Values pinned, so that both cannot drift together.
    RegisterBanks banks;
    States()[0](banks);
    EXPECT_EQ(Shown(EvaluateCalc(CompileCalc("P1+P2*2"), banks)), "4");
    EXPECT_EQ(Shown(EvaluateCalc(CompileCalc("P1-P2"), banks)), "8");
    EXPECT_EQ(Shown(EvaluateCalc(CompileCalc("P1/P3"), banks)), "nothing");
    EXPECT_EQ(Shown(EvaluateCalc(CompileCalc("P5*1000000"), banks)), "0");
    EXPECT_EQ(Shown(EvaluateCalc(CompileCalc("P4*3"), banks)), Shown(0.1 * 3));
}

// Every "[SET=" text leaves the registers its text leaves, in every register state, and stops
// where its text stops; the table says which are compiled.
TEST(CompiledDefinition, AssignmentsLeaveWhatTheirTextLeaves) {
    const struct {
        const char* text;
        bool compiled;
    } cases[] = {
        {"M11=-999", true},
        {"M10=-999 M11=-999", true},
        {"P1=5 P2=P1 M5=3", true},   // in order: P2 takes the new P1
        {"P2=P1 P1=5", true},
        {"P7=M10", true},            // M's value, not its memory
        {"M10=P4", true},            // memory rounded to four decimals
        {"M10=P6", true},            // beyond any rounding
        {"M5=3.123456 M6=-0.00005", true},  // numbers rounded to four decimals for the memory
        {"P3=1.23456789", true},
        {"P3= 2.5 ", true},
        {"P3=x", true},              // no number: 0
        {"P1=5P2=6", true},
        {"P 1=5", true},
        {"P300=1 M200=2", true},     // the last of each bank
        {"P1=5 V2=P1", false},       // a text register
        {"V2=3", false},
        {"P1=V1", false},
        {"P1=5 P301=1", false},      // out of range: stops after P1 is set
        {"M201=1", false},
        {"P1=P", false},             // no index: stops
        {"=5", false},               // no register: stops
        {"5", true},                 // nothing assigned
        {"", true},
    };
    auto same = [](const RegisterBanks& a, const RegisterBanks& b) {
        auto bits = [](const auto& x, const auto& y) { return std::memcmp(x.data(), y.data(), sizeof x) == 0; };
        return bits(a.P, b.P) && bits(a.M, b.M) && bits(a.MMemory, b.MMemory) && a.VText == b.VText;
    };
    for (const auto& c : cases) {
        const CompiledAssignment form = CompileAssignment(c.text);
        EXPECT_EQ(form.compiled, c.compiled) << c.text;
        for (const auto& state : States()) {
            RegisterBanks fromText, fromForm;
            state(fromText);
            state(fromForm);
            std::string textStop, formStop;
            try {
                EvaluateAssignment(c.text, fromText, "W");
            } catch (const PostAborted& stop) {
                textStop = stop.what();
            }
            try {
                EvaluateAssignment(form, c.text, fromForm, "W");
            } catch (const PostAborted& stop) {
                formStop = stop.what();
            }
            EXPECT_EQ(formStop, textStop) << c.text;
            EXPECT_TRUE(same(fromForm, fromText)) << c.text;
        }
    }
    // Values pinned, so that both cannot drift together.
    RegisterBanks banks;
    States()[0](banks);
    EvaluateAssignment(CompileAssignment("P1=5 P2=P1 M10=P4 M11=-999"), "", banks, "W");
    EXPECT_EQ(banks.P[2], 5.0f);
    EXPECT_EQ(banks.MMemory[10], 0.1f);
    EXPECT_EQ(banks.MMemory[11], -999.0f);
    EXPECT_EQ(banks.M[10], 12.5f);  // the register itself is left alone
}

// A "=TRUE IF" line gives the answer its text gives, compiled or not; the lines the compiled
// form cannot hold still stop the run as the text does.
TEST(CompiledDefinition, ConditionsGiveWhatTheirTextGives) {
    struct Case {
        const char* line;
        bool compiled;
        bool stops;
    } cases[] = {
        {"W=TRUE IF [P1>3]", true, false},
        {"W=TRUE IF [P1<>P2]", true, false},
        {"W=TRUE IF [P2<=-3]", true, false},
        {"W=TRUE IF [P4=0.1]", true, false},     // 0.1f read as 0.1
        {"W=TRUE IF [P5=0]", true, false},       // 1E-06 is written "0"
        {"W=TRUE IF [M10>=12.5]", true, false},
        {"W=TRUE IF [V3<1]", true, false},       // the V register's number
        {"w=true if [p1 > 4]", true, false},
        {"W=TRUE IF [5<P1]", true, false},
        {"W=TRUE IF [P1=VAL]", true, false},
        {"W=TRUE IF [P1<>VAL]", true, false},
        {"W=TRUE IF [P1P2<0]", true, false},     // the first name is dropped
        {"W=TRUE IF [P1=3=5]", true, false},
        {"W=TRUE IF [P1=]", true, false},        // nothing on the right reads 0
        {"W=TRUE IF [P1]", true, false},         // no operator: never true
        {"W=TRUE IF []", true, false},
        {"W=TRUE IF [P6>1E3]", true, false},
        {"W=TRUE IF [2P1>5]", false, false},     // a side joining a number and a name
        {"W=TRUE IF [P1=<5]", false, false},
        {"W=TRUE IF [P1=P2VAL]", false, false},  // VAL joins the last value to the right side
        {"W=TRUE IF [P1 = 3 VAL]", false, false},
        {"W=TRUE IF P1>3", false, true},         // no bracket
        {"W=TRUE IF [P1+1>5]", false, true},     // "1+1" is no index
        {"W=TRUE IF [P301>5]", false, true},
        {"W=TRUE IF [V201>5]", false, true},     // beyond the V numbers
    };
    for (const auto& c : cases) {
        const CompiledCondition compiled = CompileCondition(c.line);
        EXPECT_EQ(compiled.compiled, c.compiled) << c.line;
        for (const auto& state : States()) {
            RegisterBanks banks;
            state(banks);
            std::string stops[2];
            bool answers[2] = {false, false};
            for (int form = 0; form < 2; ++form) {
                try {
                    answers[form] = form ? EvaluateCondition(compiled, c.line, banks) : EvaluateCondition(c.line, banks);
                } catch (const PostAborted& stop) {
                    stops[form] = stop.what();
                }
            }
            EXPECT_EQ(answers[1], answers[0]) << c.line;
            EXPECT_EQ(stops[1], stops[0]) << c.line;
            EXPECT_EQ(!stops[0].empty(), c.stops) << c.line;
        }
    }
    RegisterBanks banks;
    States()[0](banks);
    EXPECT_TRUE(EvaluateCondition(CompileCondition("W=TRUE IF [P4=0.1]"), "", banks));
    EXPECT_TRUE(EvaluateCondition(CompileCondition("W=TRUE IF [P5=0]"), "", banks));
    EXPECT_FALSE(EvaluateCondition(CompileCondition("W=TRUE IF [P1<>VAL]"), "", banks));
    EXPECT_FALSE(EvaluateCondition(CompileCondition("W=TRUE IF [P1]"), "", banks));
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

// The reserved words named by number: each has its own name, and a block found by number is
// the block found by name, in each definition it is asked of.
// Plain register words (a register rounded to decimals after its address) are written without
// the general steps: both ways write the same lines and leave the same registers, and the same
// value and write for a line of the word that carries them.
TEST(CompiledDefinition, PlainWordsWriteWhatTheGeneralStepsWrite) {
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
    auto run = [&](bool plain, float value, int memoryState) {
        Language l(pst, words);
        l.interpreter.wordShortcuts = plain;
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
            const Outcome plain = run(true, value, memoryState), general = run(false, value, memoryState);
            EXPECT_TRUE(plain == general) << "value " << value << ", memory state " << memoryState << ": "
                                          << ::testing::PrintToString(plain.lines) << " against "
                                          << ::testing::PrintToString(general.lines);
        }
    }
    // One state pinned, so that both ways cannot drift together.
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
    std::vector<std::string> out[2];
    for (int shortcuts = 0; shortcuts < 2; ++shortcuts) {
        Language l(pst, words);
        l.interpreter.wordShortcuts = shortcuts == 1;
        for (int k = 1; k <= 5; ++k) l.banks.P[static_cast<std::size_t>(k)] = static_cast<float>(k);
        out[shortcuts] = l.Block("W");
    }
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(out[0], (std::vector<std::string>{"A1 b2.0 C3 x2 E5.00 B2 D4 B2 A1 b2.0", "E5.00 B2 D4 B2", "b2.0 C3 x2 B2"}));
}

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
