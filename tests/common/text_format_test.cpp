/*
 * Pins down how numbers become text, which typed keys a text box accepts, and how file names are
 * split. Most tests walk a table of inputs and expected results, with the failing row named in the
 * message. The key filters return a result and also report refusals through the user interface, so
 * those tests pass a ScriptedUi and count its beeps. The rows sit mainly on the edges: ties in
 * rounding, length limits, a leading blank and missing extensions.
 */
#include "common/text_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/suite.h"
#include "fixtures/scripted_ui.h"

namespace tarnivex {
namespace {

TEST(TextFormat, FormatDecimalOfDoubles) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    } cases[] = {
        // positive decimals: rounded half to even, padded, cut
        {0.5, 2, "0.50"},          {-0.25, 3, "-0.250"},     {1234.5678, 2, "1234.57"},
        {7, 3, "7.000"},           {0.00003, 4, "0.0000"},   {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},        {0.00004, 6, "0.000000"}, {0.00012, 6, "0.000120"},
        {1.5, 9, "1.500000"},      {-3.14159, 1, "-3.1"},    {-0.001, 2, "0.00"},
        {99.9999, 3, "100.000"},   {123456.0000004, 6, "123456.000000"},
        // zero decimals: whole number, halves to even, no point
        {2.5, 0, "2"},             {3.5, 0, "4"},            {-2.5, 0, "-2"},
        {0.4, 0, "0"},             {-0.4, 0, "0"},           {1234.5678, 0, "1235"},
        {0, 0, "0"},
        // negative decimals: the general text, never padded
        {7, -1, "7"},              {-0.5, -1, "-0.5"},       {0.5, -1, "0.5"},
        {1.25, -1, "1.25"},        {0.00005, -1, "0"},       {0.0001, -1, "0.0001"},
        {-12.5, -1, "-12.5"},      {0.1 + 0.2, -1, "0.3"},   {100, -1, "100"},
        {123456789.123, -1, "123456789.123"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDecimal(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
}

TEST(TextFormat, FormatDecimalOfSinglesHasSevenDigits) {
    struct Case {
        float value;
        int decimals;
        const char* expected;
    } cases[] = {
        {1.1f, -1, "1.1"},           {12345.678f, 6, "12345.680000"}, {0.1f, 3, "0.100"},
        {2.675f, 2, "2.68"},         {12.345f, -1, "12.345"},         {-0.3f, -1, "-0.3"},
        {0.125f, 2, "0.12"},         {1234567.8f, 0, "1234568"},       {3.3f, 0, "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDecimal(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
    // The same value as a double shows its full digits.
    EXPECT_EQ(FormatDecimal(static_cast<double>(1.1f), -1), "1.10000002384186");
    // Whole numbers of any integer type read as doubles.
    EXPECT_EQ(FormatDecimal(7, 2), "7.00");
    EXPECT_EQ(FormatDecimal(static_cast<std::int16_t>(-3), -1), "-3");
}

// The post processor's form rounds with its own rounding: a Single as it is stored (not on its
// shortest digits), halves to even through a 32-bit whole number, and beyond that range the
// digits are cut, not rounded. Everything else is the common form.
TEST(TextFormat, FormatDecimalOfThePostProcessorRoundsThroughItsOwnRounding) {
    // Each row holds the text expected from the common form and from the Brevlon form. 12.345 as a
    // float is stored just above the tie, so Brevlon gives "12.35" while the common form sees a
    // tie and gives "12.34". For 5000.1234567 with six decimals the scaled value is 5000123456.7,
    // above 2147483647, so Brevlon cuts it to "5000.123456".
    struct Case {
        const char* what;
        double value;
        bool single;
        int decimals;
        const char* common;
        const char* post;
    } cases[] = {
        {"a Single above its half-way digits", 12.345, true, 2, "12.34", "12.35"},
        {"a Single below its half-way digits", 2.675, true, 2, "2.68", "2.67"},
        {"a value beyond the Long range is cut", 5000.1234567, false, 6, "5000.123457", "5000.123456"},
        {"a negative one too", -5000.1234567, false, 6, "-5000.123457", "-5000.123456"},
        {"a whole number beyond the Long range is cut", 2147483649.5, false, 0, "2147483650", "2147483649"},
        {"halves go to the even neighbour in both", 2.5, false, 0, "2", "2"},
        {"and below zero", -2.5, false, 0, "-2", "-2"},
        {"an exact half of a Single", 0.125, true, 2, "0.12", "0.12"},
        {"nine decimals are six", 1.5, false, 9, "1.500000", "1.500000"},
        {"a tiny value is 0", 0.00004, false, 6, "0.000000", "0.000000"},
        {"no rounding with -1", 7.25, false, -1, "7.25", "7.25"},
        {"a Single keeps seven digits", 12345.678, true, 6, "12345.680000", "12345.680000"},
    };
    for (const auto& c : cases) {
        // The argument's type chooses between the float and double rules, so the value has to be
        // narrowed to a real float here. Passing c.value directly would test the double form. The
        // call without a variant must agree with Tarniprg.
        if (c.single) {
            const float v = static_cast<float>(c.value);
            EXPECT_EQ(FormatDecimal(v, c.decimals), c.common) << c.what;
            EXPECT_EQ(FormatDecimal(v, c.decimals, ProgramVariant::Tarniprg), c.common) << c.what;
            EXPECT_EQ(FormatDecimal(v, c.decimals, ProgramVariant::Brevlon), c.post) << c.what;
        } else {
            EXPECT_EQ(FormatDecimal(c.value, c.decimals), c.common) << c.what;
            EXPECT_EQ(FormatDecimal(c.value, c.decimals, ProgramVariant::Rodexil), c.common) << c.what;
            EXPECT_EQ(FormatDecimal(c.value, c.decimals, ProgramVariant::Brevlon), c.post) << c.what;
        }
    }
}

// Like the common text with -1 decimals, but "0.5" becomes ".5" and "-0.25" becomes "-.25". Zero
// itself keeps its digit. The cut-off for tiny values lies between 0.00005, which gives "0", and
// 0.0001, which gives ".0001". Seven digits remain, so 1234567.8f reads "1234568".
TEST(TextFormat, GeneralDecimalDropsTheZeroBeforeTheLeadingPoint) {
    struct Case {
        float value;
        const char* expected;
    } cases[] = {
        {0.5f, ".5"},   {-0.25f, "-.25"}, {1.5f, "1.5"},      {2.0f, "2"},       {0.0f, "0"},
        {1.1f, "1.1"},  {0.0001f, ".0001"}, {0.00005f, "0"},   {1234567.8f, "1234568"},
        {100.0f, "100"},
    };
    for (const auto& c : cases) EXPECT_EQ(GeneralDecimal(c.value), c.expected) << c.value;
    // Nothing that a reader would take for another number, and never "inf" or "nan".
    EXPECT_EQ(GeneralDecimal(std::numeric_limits<float>::infinity()), "0");
    EXPECT_EQ(GeneralDecimal(std::numeric_limits<float>::quiet_NaN()), "0");
}

TEST(TextFormat, IntegerTexts) {
    EXPECT_EQ(IntegerText(7), "7");
    EXPECT_EQ(IntegerText(-12), "-12");
    // The lowest 16-bit value, whose magnitude has no positive 16-bit counterpart.
    EXPECT_EQ(IntegerText(-32768), "-32768");
    // The width is a minimum that counts the minus sign: -7 in width 3 is "-07", with one zero. A
    // longer number is never cut, so 12345 in width 3 stays whole.
    struct Case {
        std::int16_t n;
        int width;
        const char* expected;
    } cases[] = {
        {7, 3, "007"}, {12345, 3, "12345"}, {0, 4, "0000"}, {12, 2, "12"},
        {5, 0, "5"},   {-7, 3, "-07"},      {-123, 2, "-123"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZeroPadInteger(c.n, c.width), c.expected) << c.n << "," << c.width;
}

// An accepted key comes back unchanged without a beep; a refused one comes back as 0 with one
// beep. The text already holds "x" so that the rule against a leading blank does not refuse the
// blank that mode -32 accepts.
TEST(TextFormat, FilterKeyAsciiByMode) {
    struct Case {
        int mode;
        const char* accepted;
        const char* refused;
    } cases[] = {
        {-1, "0129", "-.aA "},
        {-2, "09-", ".a+"},
        {-4, "09.", "-a"},
        {-5, "09-.", "a+"},
        {-6, "09()*+-./^", "aPx "},
        {-7, "09()*+-./^Pp", "aQ"},
        {-8, "09()*+-./^azAZ", " _&"},
        {-80, "azAZ09-_", ".& "},
        {-83, "azAZ09-._", "& *"},
        {-32, "aZ09&()+-._ ", "*?/\\:,"},
        {-321, "aZ09&()+-._", "*?"},
        {-322, "aZ09&()+-._*?", "/\\:"},
        {-48, "aZ09&_", "*?"},
        {20, "aZ09&_", "*?"},
    };
    for (const auto& c : cases) {
        for (const char* p = c.accepted; *p; ++p) {
            // A new ScriptedUi for each key keeps the beep count that of this key alone.
            test::ScriptedUi ui;
            EXPECT_EQ(FilterKeyAscii(ui, *p, c.mode, "x", 0), *p) << "mode " << c.mode << " key " << *p;
            EXPECT_EQ(ui.beeps, 0);
        }
        for (const char* p = c.refused; *p; ++p) {
            test::ScriptedUi ui;
            EXPECT_EQ(FilterKeyAscii(ui, *p, c.mode, "x", 0), 0) << "mode " << c.mode << " key " << *p;
            EXPECT_EQ(ui.beeps, 1) << "mode " << c.mode << " key " << *p;
        }
        // Backspace and Enter pass in every mode and state; other control keys and accented
        // letters never do.
        test::ScriptedUi ui;
        // Sixty characters are more than the highest limit tested in this file, 48, so Backspace
        // is shown to work in an overfull box.
        const std::string full(60, 'a');
        EXPECT_EQ(FilterKeyAscii(ui, 8, c.mode, full, 0), 8);
        EXPECT_EQ(FilterKeyAscii(ui, 13, c.mode, "", 0), 13);
        EXPECT_EQ(FilterKeyAscii(ui, 9, c.mode, "x", 0), 0) << c.mode;
        EXPECT_EQ(FilterKeyAscii(ui, 27, c.mode, "x", 0), 0) << c.mode;
        EXPECT_EQ(FilterKeyAscii(ui, 0xE9, c.mode, "x", 0), 0) << c.mode;
    }
}

// Checks a finished name in one go: 1 to 32 characters, no leading blank, no path or wildcard
// sign, no control or accented character. "." and ".." are refused because they mean the current
// and the parent folder, while "..." is an ordinary name.
TEST(TextFormat, TypedNamesAreCheckedWholeAsTheNameFilterWould) {
    struct Case {
        // Held as std::string because two names are built at run time; a pointer to their
        // characters would dangle.
        std::string name;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"Job 1", true}, {"A&B (2)+x-y.z_w", true}, {std::string(32, 'n'), true}, {"...", true},
        {"", false}, {std::string(33, 'n'), false}, {" Job", false}, {".", false}, {"..", false},
        {"a/b", false}, {"a\\b", false}, {"C:", false}, {"Job*", false}, {"Job?", false},
        {"tab\there", false}, {"caf\xE9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsTypedName(c.name), c.valid) << "[" << c.name << "]";
}

TEST(TextFormat, FilterKeyAsciiLengthLimitsAndLeadingBlank) {
    test::ScriptedUi ui;
    // -80 holds 8 characters; a selection lifts the limit because the key replaces it.
    EXPECT_EQ(FilterKeyAscii(ui, 'a', -80, "abcdefgh", 0), 0);
    // The text is full at eight characters, but one is selected and will be replaced, so the key
    // passes.
    EXPECT_EQ(FilterKeyAscii(ui, 'a', -80, "abcdefgh", 1), 'a');
    EXPECT_EQ(FilterKeyAscii(ui, 'a', -80, "abcdefg", 0), 'a');
    EXPECT_EQ(FilterKeyAscii(ui, 8, -80, "abcdefgh", 0), 8);
    // Of the four calls above, the first alone was refused.
    EXPECT_EQ(ui.beeps, 1);
    struct Limit {
        int mode, limit;
    } limits[] = {{-83, 12}, {-32, 32}, {-321, 36}, {-322, 36}, {-48, 48}, {5, 5}};
    // Each limit is tried from both sides: in mode -83, eleven characters take one more and twelve
    // do not. A positive mode is its own limit, so 5 allows five characters.
    for (const auto& l : limits) {
        EXPECT_EQ(FilterKeyAscii(ui, 'k', l.mode, std::string(static_cast<std::size_t>(l.limit - 1), 'a'), 0), 'k') << l.mode;
        EXPECT_EQ(FilterKeyAscii(ui, 'k', l.mode, std::string(static_cast<std::size_t>(l.limit), 'a'), 0), 0) << l.mode;
    }
    // A name never begins with a blank.
    for (int mode : {-32, -321, -322, -48, 2, 40}) {
        // The second call uses one character, which puts the blank in second place and still
        // leaves room under the smallest limit here, 2.
        EXPECT_EQ(FilterKeyAscii(ui, ' ', mode, "", 0), 0) << mode;
        EXPECT_EQ(FilterKeyAscii(ui, ' ', mode, "a", 0), ' ') << mode;
    }
}

// A name box whose Ok refuses a name with the rule it breaks: an accented letter, a letter outside
// the single-byte texts and a character past the box's length go in without a beep (they vanished
// as they were typed); a blank first and a sign no name holds are kept out as before.
TEST(TextFormat, ANameBoxLetsThroughWhatItsOkRefusesWithItsRule) {
    // Exactly the limit of mode -32, so one more character would be the 33rd, which FilterKeyAscii
    // refuses.
    const std::string full(32, 'x');
    // The rules act separately. At full length 'y' and a blank pass, since length is left to the
    // Ok check, but '*' is still refused for its sign. The keys -1 and 0x2126 do not fit in one
    // byte and pass as well.
    struct Case {
        int key, mode;
        std::string text;
        int selected;
        bool passes;
    } cases[] = {
        {'a', -32, "", 0, true},
        {' ', -32, "", 0, false},
        {' ', -32, "Ab", 0, true},
        {'/', -32, "Ab", 0, false},
        {'*', -32, full, 0, false},
        {0xE4, -32, "Ab", 0, true},
        {0xE4, -32, "", 0, true},
        {-1, -32, "Ab", 0, true},
        {0x2126, -32, "Ab", 0, true},
        {'y', -32, full, 0, true},
        {' ', -32, full, 0, true},
        {'y', -32, full, 3, true},
        {8, -32, full, 0, true},
        {13, -32, "", 0, true},
        {1, -32, "Ab", 0, false},  // a control key, as Ctrl+A types it
        {'y', 48, std::string(48, 'x'), 0, true},
        {'y', -321, std::string(36, 'x'), 0, true},
    };
    for (const Case& c : cases) {
        test::ScriptedUi ui;
        EXPECT_EQ(NameKeyPasses(ui, c.key, c.mode, c.text, c.selected), c.passes)
            << "key " << c.key << " mode " << c.mode << " after " << c.text.size();
        EXPECT_EQ(ui.beeps, c.passes ? 0 : 1) << "key " << c.key;
    }
}

// These modes apply neither a character rule nor a length limit: even Tab, Escape and an accented
// letter pass after 100 characters.
TEST(TextFormat, FilterKeyAsciiModesThatLetEverythingThrough) {
    for (int mode : {0, -3, -9, -100, -31}) {
        test::ScriptedUi ui;
        for (int key : {int{' '}, int{'*'}, int{'a'}, 9, 27, 0xE9})
            EXPECT_EQ(FilterKeyAscii(ui, key, mode, std::string(100, 'a'), 0), key) << mode;
        EXPECT_EQ(ui.beeps, 0) << mode;
    }
    // Programs without the short-name modes let every key through in -80 and -83.
    test::ScriptedUi ui;
    // The last argument switches the short-name modes off. With it left at its default, '*' would
    // be refused in -80, both for its sign and because eight characters are already there.
    EXPECT_EQ(FilterKeyAscii(ui, '*', -80, "abcdefgh", 0, false), '*');
    EXPECT_EQ(FilterKeyAscii(ui, '&', -83, "", 0, false), '&');
    EXPECT_EQ(ui.beeps, 0);
}

// The last point splits the name, so "Part.1.prg" gives "Part.1" and "prg". FileExtension reports
// at most three characters: "Page.html" is stripped to "Page" yet has the extension "". Outer
// blanks go, and so does a blank left before the removed point, as "  Part .drw  " shows. Slash,
// backslash and a drive's colon all end the folder part, and a path ending in a slash has an empty
// file name.
TEST(TextFormat, FileNameSplitters) {
    struct Case {
        const char* input;
        const char* stripped;
        const char* extension;
        const char* name;
    } cases[] = {
        {"Part.1.prg", "Part.1", "prg", "Part.1.prg"},
        {".prg", "", "", ".prg"},
        {"Job.prg", "Job", "prg", "Job.prg"},
        {"Job.", "Job", "", "Job."},
        {"Page.html", "Page", "", "Page.html"},
        {"NAME.TXT", "NAME", "TXT", "NAME.TXT"},
        {"A", "A", "", "A"},
        {"  Part .drw  ", "Part", "drw", "Part .drw"},
        {"x.c", "x", "c", "x.c"},
        {"Readme", "Readme", "", "Readme"},
        {"C:\\Jobs\\Part.drw", "C:\\Jobs\\Part", "drw", "Part.drw"},
        {"A:Part", "A:Part", "", "Part"},
        {"/data/Jobs/Part.drw", "/data/Jobs/Part", "drw", "Part.drw"},
        {"Jobs/", "Jobs/", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripExtension(c.input), c.stripped) << c.input;
        EXPECT_EQ(FileExtension(c.input), c.extension) << c.input;
        EXPECT_EQ(FileNameOfPath(c.input), c.name) << c.input;
    }
}

// The two ends of the 32-bit range are included because negating INT32_MIN would overflow.
TEST(LongTextTest, DecimalWithoutBlanks) {
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0, "0"}, {42, "42"}, {-5, "-5"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(LongText(n), text) << n;
}

}  // namespace
}  // namespace tarnivex
