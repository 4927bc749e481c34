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

TEST(NcText, TheWarningNamesTheFileTheLineTheTextAndWhatIsWritten) {
    EXPECT_EQ(NcTextWarning("/p/Program.pth", 2, "program name", "X) M30 (Y"),
              "/p/Program.pth, line 2: the program name \"X) M30 (Y\" holds \"(\", \")\", \"%\" or control "
              "characters: written as \"X_ M30 _Y\"");
    // A control character in the message would break its line, or show nothing.
    EXPECT_EQ(NcTextWarning("/p/Progmain.drw", 0, "material name", std::string("Mild\r\n\x7f") + '\0'),
              "/p/Progmain.drw: the material name \"Mild<0D><0A><7F><00>\" holds \"(\", \")\", \"%\" or control "
              "characters: written as \"Mild____\"");
}

}  // namespace
}  // namespace tarnivex
