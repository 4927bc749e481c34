#include "common/nc_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnivex {
namespace {

// Every byte value once: the comment brackets, the end-of-tape mark, the control characters
// and every byte above 127 (which a line of 7 data bits turns into another character) are
// refused; the letters, digits and other punctuation of names pass.
TEST(NcText, RefusesTheBracketsThePercentSignControlCharactersAndBytesA7BitLineCannotCarry) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool unsafe = b < 32 || b >= 127 || c == '(' || c == ')' || c == '%';
        EXPECT_EQ(IsNcUnsafe(c), unsafe) << "byte " << b;
        EXPECT_EQ(IsNcText(std::string(1, c)), !unsafe) << "byte " << b;
    }
}

TEST(NcText, ReplacesEachRefusedCharacterAndKeepsTheRest) {
    struct Case {
        std::string text;
        std::string written;
    } cases[] = {
        {"PLATE-1 & Co. +.,;:=", "PLATE-1 & Co. +.,;:="},
        {"\xE9t\xE9", "_t_"},                      // one Latin-1 byte each
        {"Teil\xC2\xA9\xC2\xA5", "Teil____"},        // two bytes each in UTF-8
        {"Q\xC4" "BC", "Q_BC"},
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

const std::string kRule =
    "\"(\", \")\", \"%\", Control Characters And Non-ASCII Characters (Such As Accented Letters) Are Not Allowed.";

TEST(NcText, ARefusalKeepsItsMessageAndSaysWhatIsNotAllowedOnTheNextLine) {
    EXPECT_EQ(NcTextRefusal("Invalid Directory Name !"), "Invalid Directory Name !\n" + kRule);
}

// A name typed into a name box: refused with the rule it breaks, the characters a program cannot
// carry first where the name stands in programs. A sign the box does not take ("*", or the "?"
// that a letter outside Latin-1 becomes) was refused with the message alone; it gets the rule of
// what a name holds. Only an empty name gets the message alone.
TEST(NcText, ATypedNameIsRefusedWithTheRuleItBreaks) {
    const std::string path = "\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.";
    struct Case {
        std::string name;
        bool inPrograms;
        std::string why;  // the line after the message; "-" the message alone, "" passes
    } cases[] = {
        {"PLATE 2", true, ""},
        {std::string(32, 'x'), true, ""},
        {"Part (2)", false, ""},
        {"Part (2)", true, kRule},
        {"Teil\xC2\xA9", true, kRule},
        {"Teil\xC2\xA9", false, TypedNameRule(false)},
        {"../PLATE2", false, path},
        {"..PLATE2", true, path},
        {"PLATE..2", true, path},
        {".", true, path},
        {"A:B", true, path},
        {"a\\b", false, path},
        {std::string(33, 'x'), true, "A Name Has At Most 32 Characters."},
        {"", true, "-"},
        {"50%", false, TypedNameRule(false)},
        {"Say \"Hi\"", true, TypedNameRule(true)},
        {"Job*", true, TypedNameRule(true)},
        {"Teil?", true, TypedNameRule(true)},
        {" Lead", false, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = c.why.empty() ? "" : c.why == "-" ? "Invalid File Name !" : "Invalid File Name !\n" + c.why;
        EXPECT_EQ(TypedNameRefusal("Invalid File Name !", c.name, c.inPrograms), expected);
    }
}

// The rules of a name by what it is for: whether it stands in programs, names a file, how long it
// may be and whether none is a name of its own (a tool's unnamed set, a material without finish).
TEST(NcText, ANameIsRefusedByTheRulesOfWhatItIsFor) {
    const NameRules file{true, true, 32, false};
    const NameRules finish{false, false, 48, true};
    const NameRules turret{true, false, 32, false};
    const std::string path = "\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.";
    struct Case {
        const char* what;
        NameRules rules;
        std::string name;
        std::string why;  // the line after the message; "-" the message alone, "" passes
    } cases[] = {
        {"a file's name", file, "Stahl f\xfcr K\xfc" "che", kRule},
        {"a file's name", file, "A..B", path},
        {"a file's name", file, "", "-"},
        {"a finish", finish, "", ""},
        {"a finish", finish, "Geb\xfcrstet", TypedNameRule(false)},
        {"a finish", finish, "Powder (RAL 7035)", ""},
        {"a finish", finish, "Satin..Brushed", ""},
        {"a finish", finish, std::string(48, 'z'), ""},
        {"a finish", finish, std::string(49, 'z'), "A Name Has At Most 48 Characters."},
        {"a turret", turret, "..", ""},
        {"a turret", turret, "Set (A)", kRule},
        {"a turret", turret, "A,B", TypedNameRule(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.name);
        const std::string expected = c.why.empty() ? "" : c.why == "-" ? "Invalid Name !" : "Invalid Name !\n" + c.why;
        EXPECT_EQ(NameRefusal("Invalid Name !", c.name, c.rules), expected);
    }
}

TEST(NcText, TheWarningNamesTheFileTheLineTheTextAndWhatIsWritten) {
    EXPECT_EQ(NcTextWarning("/p/Program.pth", 2, "program name", "X) M30 (Y"),
              "/p/Program.pth, line 2: the program name \"X) M30 (Y\" holds \"(\", \")\", \"%\", control characters "
              "or non-ASCII characters: written as \"X_ M30 _Y\"");
    // A control character in the message would break its line, or show nothing.
    EXPECT_EQ(NcTextWarning("/p/Progmain.drw", 0, "material name", std::string("Mild\r\n\x7f") + '\0'),
              "/p/Progmain.drw: the material name \"Mild<0D><0A><7F><00>\" holds \"(\", \")\", \"%\", control "
              "characters or non-ASCII characters: written as \"Mild____\"");
    EXPECT_EQ(NcTextWarning("/p/Program.pth", 2, "program name", "Teil\xC2\xA9"),
              "/p/Program.pth, line 2: the program name \"Teil\xC2\xA9\" holds \"(\", \")\", \"%\", control characters "
              "or non-ASCII characters: written as \"Teil__\"");
}

}  // namespace
}  // namespace tarnivex
