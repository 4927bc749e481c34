#include "common/nc_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnivex {
namespace {

// Every byte value once: only the comment brackets, the end-of-tape mark and the control
// characters are refused; Latin-1 letters and the other punctuation of names pass.
TEST(NcText, RefusesExactlyTheBracketsThePercentSignAndControlCharacters) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool unsafe = b < 32 || b == 127 || c == '(' || c == ')' || c == '%';
        EXPECT_EQ(IsNcUnsafe(c), unsafe) << "byte " << b;
        EXPECT_EQ(IsNcText(std::string(1, c)), !unsafe) << "byte " << b;
    }
}

TEST(NcText, ReplacesEachRefusedCharacterAndKeepsTheRest) {
    struct Case {
        std::string text;
        std::string written;
    } cases[] = {
        {"PLATE-1 & Co. \xE9t\xE9", "PLATE-1 & Co. \xE9t\xE9"},
        {"X) M30 (Y", "X_ M30 _Y"},
        {"12) M30 (", "12_ M30 _"},
        {"Mild (S235)", "Mild _S235_"},
        {"50%", "50_"},
        {std::string("A\r\nB\tC\x7F") + '\0' + "D", "A__B_C__D"},
        {"", ""},
    };
    for (auto c : cases) {
        const bool changed = c.text != c.written;
        std::string text = c.text;
        EXPECT_EQ(MakeNcText(text), changed) << c.text;
        EXPECT_EQ(text, c.written);
        EXPECT_TRUE(IsNcText(text)) << text;
        EXPECT_EQ(text.size(), c.text.size()) << "one character for one";
    }
}

TEST(NcText, ARefusalKeepsItsMessageAndSaysWhatIsNotAllowedOnTheNextLine) {
    EXPECT_EQ(NcTextRefusal("Invalid Directory Name !"),
              "Invalid Directory Name !\n\"(\", \")\", \"%\" And Control Characters Are Not Allowed.");
}

TEST(NcText, TheWarningNamesTheFileTheLineAndWhatIsWritten) {
    EXPECT_EQ(NcTextWarning("/p/Program.pth", 2, "program name", "X_ M30 _Y"),
              "/p/Program.pth, line 2: the program name holds \"(\", \")\", \"%\" or control characters: "
              "written as \"X_ M30 _Y\"");
    EXPECT_EQ(NcTextWarning("/p/Progsplt.drw", 0, "material name", "Mild _S235_"),
              "/p/Progsplt.drw: the material name holds \"(\", \")\", \"%\" or control characters: "
              "written as \"Mild _S235_\"");
}

}  // namespace
}  // namespace tarnivex
