// A definition held in memory is taken apart once and only walked per block; the first pass's
// program is read from disk line by line. Both must write the same bytes, stops included.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "language_fixture.h"
#include "program/post/post_abort.h"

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
// names, a column group, the characters 172 and 226.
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

}  // namespace
}  // namespace tarnivex::test
