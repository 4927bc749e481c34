// Number texts for display and for the suite's text files, the key filter of text and combo
// boxes, file-name splitters, and the check of a data file's line for control characters.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

namespace tarnivex {

// The text holds a control character (a byte below 32 but the tab, or 127): no line of a text
// data file holds one.
bool HoldsControlCharacter(const std::string& text);

class Ui;
enum class ProgramVariant;  // common/suite.h

// Decimal text of a number. decimals < 0: the general text (15 significant digits for a
// double, 7 for a Single, no digit before the point below 1, trailing zeros dropped).
// decimals >= 0: rounded half to even and written with exactly that many decimals (at most 6),
// 0 giving a whole number without a point. Magnitudes below 0.0001 round to "0".
std::string FormatDecimal(double value, int decimals);
std::string FormatDecimal(float value, int decimals);
template <std::integral T>
std::string FormatDecimal(T value, int decimals) {
    return FormatDecimal(static_cast<double>(value), decimals);
}
// The same in the form of a program: the post processor (Brevlon) rounds through its own
// RoundDecimals (halves to even through a 32-bit whole number of the value as it is stored,
// digits cut beyond that range); every other program rounds as above.
std::string FormatDecimal(double value, int decimals, ProgramVariant program);
std::string FormatDecimal(float value, int decimals, ProgramVariant program);

// A Single in the free-format text of the request files: the general text (at most 7
// significant digits, no blank, no exponent) without the "0" before a leading point: 0.5 is
// ".5", -0.25 "-.25", 1.5 "1.5"; values that would need an exponent, and non-finite ones, "0".
std::string GeneralDecimal(float value);

// "7", "-12".
std::string IntegerText(std::int16_t n);
// A Long in decimal, "-" in front of negative values, no blanks.
std::string LongText(std::int32_t n);
// IntegerText left-padded with "0" to width; never cut. A negative number keeps its sign in
// front of the zeros ("-07" for (-7, 3)).
std::string ZeroPadInteger(std::int16_t n, int width);

// The key a text or combo box lets through under a filter mode (0 swallows it, with a beep).
// text is the box's text with blanks trimmed, selectionLength the characters selected.
// withNameModes = false for the programs whose filter knows no -80 and -83 modes.
int FilterKeyAscii(Ui& ui, int keyCode, int mode, const std::string& text, int selectionLength,
                   bool withNameModes = true);

// A key typed into a name box whose Ok refuses a name with the rule it breaks: a letter outside
// A to Z (a code from 128 to 255, or below 0 for one outside the single-byte texts) and a name
// character past the box's length go into the box without a beep, to be refused there with their
// rule rather than vanish as they are typed ("PLÄTE" was offered as "PLTE"). Any other key as
// FilterKeyAscii in the box's name mode (-32, -321, or a length from 1 up). True: the key goes in.
bool NameKeyPasses(Ui& ui, int keyCode, int mode, const std::string& text, int selectionLength);

// A letter A to Z or a to z, a digit, a blank or one of "&()+-._": what a typed name holds.
bool IsNameCharacter(char c);

// A name typed into a name box, trimmed, as the box's -32 filter would have let it through key
// by key (pasted text passes the filter): 1 to 32 letters, digits, blanks and "&()+-._", no
// blank first, and not "." or ".." (names that would leave their folder).
bool IsTypedName(const std::string& name);

// "Part.1.prg" -> "Part.1"; trimmed.
std::string StripExtension(const std::string& name);
// 0 to 3 characters after a "." among the last four characters ("Page.html" has none).
std::string FileExtension(const std::string& name);
// What follows the last "\", "/" or ":".
std::string FileNameOfPath(const std::string& path);

// Spaces removed from both ends.
std::string TrimBlanks(const std::string& text);

}  // namespace tarnivex
