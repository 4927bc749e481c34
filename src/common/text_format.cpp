/*
 * Turns numbers into the suite's decimal text, and checks or takes apart the names a user types.
 * Both FormatDecimal paths run in one order: round the value by the program variant's rule, write
 * it with GeneralText, then let Finish pad and cut it to the wanted decimals. Finish does not
 * round, so that order matters. The key filter judges one keystroke at a time, while IsTypedName
 * judges the whole name. No state is kept between calls; the only side effect is the beep for a
 * refused key.
 */
#include "common/text_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/numbers.h"
#include "common/suite.h"
#include "platform/ui.h"

namespace tarnivex {

bool HoldsControlCharacter(const std::string& text) {
    for (const char c : text) {
        // Compared as unsigned, so bytes from 128 up, such as those of UTF-8 letters, are not
        // mistaken for values below 32. Tab is let through.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 32 && c != '\t') || byte == 127) return true;
    }
    return false;
}

namespace {

// General text with at most `digits` significant digits: "1.5", ".5", "-.25", "5E-05". Large
// magnitudes are written in full rather than with a positive exponent.
std::string GeneralText(double value, int digits) {
    // NaN and infinities also come out as "0", and negative zero loses its sign.
    if (!std::isfinite(value) || value == 0.0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    const std::string text(buf);
    const bool negative = text[0] == '-';
    const auto epos = text.find('e');
    // The exponent is read from the printed text, so a carry made while rounding the digits
    // (9.99... becoming 10) is already in it.
    const int exp10 = std::atoi(text.c_str() + epos + 1);
    std::string mantissa;
    // Keeping digits alone drops the sign and whatever decimal point the locale prints.
    for (std::size_t k = 0; k < epos; ++k)
        if (text[k] >= '0' && text[k] <= '9') mantissa += text[k];
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    std::string out = negative ? "-" : "";
    if (exp10 < -4) {
        out += mantissa.substr(0, 1);
        if (mantissa.size() > 1) out += "." + mantissa.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "E-%02d", -exp10);
        return out + e;
    }
    // 0.05 has exponent -2 and mantissa "5": one zero goes after the point, giving ".05".
    if (exp10 < 0) return out + "." + std::string(static_cast<std::size_t>(-exp10 - 1), '0') + mantissa;
    const auto whole = static_cast<std::size_t>(exp10) + 1;
    // 1500 has mantissa "15" and four whole places, so two zeros are appended.
    if (mantissa.size() <= whole) return out + mantissa + std::string(whole - mantissa.size(), '0');
    return out + mantissa.substr(0, whole) + "." + mantissa.substr(whole);
}

// Completes GeneralText's output: "12.5" at two decimals is padded to "12.5000000" and cut to
// "12.50". Negative decimals leave the length alone and only add the zero before a leading point.
std::string Finish(std::string text, int decimals) {
    // A magnitude written with a negative exponent, below 0.0001, becomes plain zero at any number
    // of decimals.
    if (text.find("E-") != std::string::npos || text.find("D-") != std::string::npos) text = "0";
    if (decimals >= 0) {
        if (text.find('.') == std::string::npos) text += ".000000";
        else if (text[0] == '.') text = "0" + text + "000000";
        else text += "000000";
        const auto point = text.find('.');
        text = decimals == 0 ? text.substr(0, point) : text.substr(0, point + 1 + static_cast<std::size_t>(decimals));
    }
    if (!text.empty() && text[0] == '.') text = "0" + text;
    // "-.25" starts with the sign, so it passes the checks for a leading point and gets its zero
    // here: "-0.25".
    if (text.rfind("-.", 0) == 0) text.insert(1, "0");
    return text;
}

bool IsAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsIn(int c, const char* set) {
    for (const char* p = set; *p; ++p)
        if (c == static_cast<unsigned char>(*p)) return true;
    return false;
}

}  // namespace

std::string FormatDecimal(double value, int decimals) { return FormatDecimal(value, decimals, ProgramVariant::Tarnivex32); }

std::string FormatDecimal(float value, int decimals) { return FormatDecimal(value, decimals, ProgramVariant::Tarnivex32); }

std::string FormatDecimal(double value, int decimals, ProgramVariant program) {
    // Finish supplies six padding zeros, so more decimals could not be filled.
    if (decimals > 6) decimals = 6;
    if (decimals >= 0) {
        value = program == ProgramVariant::Brevlon ? RoundDecimals(value, decimals) : RoundHalfEven(value, decimals);
    }
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0.3" when decimals is
    // negative.
    return Finish(GeneralText(value, 15), decimals);
}

std::string FormatDecimal(float value, int decimals, ProgramVariant program) {
    if (decimals > 6) decimals = 6;
    if (decimals >= 0 && std::isfinite(value)) {
        if (program == ProgramVariant::Brevlon) {
            // The stored Single as it is (12.345f is 12.3450002...), kept a Single.
            value = static_cast<float>(RoundDecimals(static_cast<double>(value), decimals, true));
        } else {
            // Rounded on the Single's own shortest digits (12.345f is 12.345, not 12.3449993...),
            // and kept a Single.
            char buf[32];
            const auto res = std::to_chars(buf, buf + sizeof buf, value);
            // to_chars writes no terminating zero, so the string is built from its end pointer
            // before strtod reads it.
            const double typed = std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
            value = static_cast<float>(RoundHalfEven(typed, decimals));
        }
    }
    return Finish(GeneralText(static_cast<double>(value), 7), decimals);
}

// Unlike FormatDecimal, adds no zero before the point: 0.5 gives ".5".
std::string GeneralDecimal(float value) {
    const std::string text = GeneralText(static_cast<double>(value), 7);
    return text.find('E') == std::string::npos ? text : "0";
}

std::string IntegerText(std::int16_t n) { return std::to_string(n); }

std::string LongText(std::int32_t n) { return std::to_string(n); }

// The width counts the minus sign: -5 at width 4 gives "-005". A number wider than the width is
// returned whole.
std::string ZeroPadInteger(std::int16_t n, int width) {
    // Negated as an int, because 32768 does not fit in 16 bits.
    std::string digits = std::to_string(n < 0 ? -static_cast<int>(n) : static_cast<int>(n));
    const std::string sign = n < 0 ? "-" : "";
    const int pad = width - static_cast<int>(sign.size() + digits.size());
    if (pad > 0) digits.insert(0, static_cast<std::size_t>(pad), '0');
    return sign + digits;
}

// Returns the key code to let a key through, or 0 after a beep to swallow it. A positive mode is
// itself the length limit for a name; negative modes pick a character set, and an unlisted mode
// passes everything.
int FilterKeyAscii(Ui& ui, int keyCode, int mode, const std::string& text, int selectionLength,
                   bool withNameModes) {
    // Backspace and Enter must work in every mode, even when the text is full.
    if (keyCode == 8 || keyCode == 13) return keyCode;
    const int c = keyCode;
    const bool digit = IsDigit(c);
    const bool letter = IsAsciiLetter(c);
    const bool nameKey = letter || digit || IsIn(c, " &()+-._");
    bool allowed = true;
    int limit = 0;  // 0: none
    bool noLeadingBlank = false;
    if (mode >= 1) {
        allowed = nameKey;
        limit = mode;
        noLeadingBlank = true;
    } else {
        switch (mode) {
        case -1: allowed = digit; break;
        case -2: allowed = digit || c == '-'; break;
        case -4: allowed = digit || c == '.'; break;
        case -5: allowed = digit || c == '-' || c == '.'; break;
        case -6: allowed = digit || IsIn(c, "()*+-./^"); break;
        case -7: allowed = digit || IsIn(c, "()*+-./^Pp"); break;
        case -8: allowed = digit || IsIn(c, "()*+-./^") || letter; break;
        case -80:
        case -83:
            if (!withNameModes) return keyCode;
            allowed = letter || digit || c == '-' || c == '_' || (mode == -83 && c == '.');
            limit = mode == -80 ? 8 : 12;
            break;
        case -32: allowed = nameKey; limit = 32; noLeadingBlank = true; break;
        case -321: allowed = nameKey; limit = 36; noLeadingBlank = true; break;
        case -322: allowed = nameKey || c == '*' || c == '?'; limit = 36; noLeadingBlank = true; break;
        case -48: allowed = nameKey; limit = 48; noLeadingBlank = true; break;
        default: return keyCode;  // every key
        }
    }
    // With a selection the key replaces text rather than adding to it, so the limit is not
    // applied.
    if (allowed && limit > 0 && selectionLength == 0 && static_cast<int>(text.size()) >= limit)
        allowed = false;
    // Only a blank typed into an empty box is caught here; IsTypedName refuses a leading blank in
    // the finished name.
    if (allowed && noLeadingBlank && c == ' ' && text.empty()) allowed = false;
    if (!allowed) {
        ui.Beep();
        return 0;
    }
    return keyCode;
}

// Once the box holds text, name characters pass whatever the mode, so the filter decides on the
// first character and on characters outside the name set. Codes outside 0 to 127 pass unfiltered.
bool NameKeyPasses(Ui& ui, int keyCode, int mode, const std::string& text, int selectionLength) {
    if (keyCode < 0 || keyCode >= 128) return true;
    // Past the box's length as well: the name is refused whole at Ok.
    if (keyCode > 0 && IsNameCharacter(static_cast<char>(keyCode)) && !text.empty()) return true;
    return FilterKeyAscii(ui, keyCode, mode, text, selectionLength) != 0;
}

bool IsNameCharacter(char ch) {
    const int c = static_cast<unsigned char>(ch);
    return IsAsciiLetter(c) || IsDigit(c) || IsIn(c, " &()+-._");
}

bool IsTypedName(const std::string& name) {
    if (name.empty() || name.size() > 32 || name[0] == ' ' || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), IsNameCharacter);
}

// Strips spaces only; tabs and line ends stay.
std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" ");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" ");
    return text.substr(first, last - first + 1);
}

// Cuts at the last dot: "part.a.nc" gives "part.a", and ".cfg" gives an empty text. A dot in a
// folder name would count too, so pass a bare file name.
std::string StripExtension(const std::string& name) {
    const std::string t = TrimBlanks(name);
    const auto dot = t.rfind('.');
    if (dot == std::string::npos) return t;
    return TrimBlanks(t.substr(0, dot));
}

// Finds extensions of up to three characters: "part.tap" gives "tap", but "a.html" gives an empty
// text because its dot lies outside the last four positions.
std::string FileExtension(const std::string& name) {
    const std::string t = TrimBlanks(name);
    const int n = static_cast<int>(t.size());
    if (n < 2 || t.find('.') == std::string::npos) return "";
    // 1-based positions n down to max(n - 3, 2): never the first character.
    for (int p = n; p >= std::max(n - 3, 2); --p)
        if (t[static_cast<std::size_t>(p - 1)] == '.') return t.substr(static_cast<std::size_t>(p));
    return "";
}

std::string FileNameOfPath(const std::string& path) {
    const std::string t = TrimBlanks(path);
    // The colon counts as a separator, so "A:part" gives "part"; a path ending in a separator
    // gives an empty text.
    const auto cut = t.find_last_of("\\/:");
    return cut == std::string::npos ? t : t.substr(cut + 1);
}

}  // namespace tarnivex
