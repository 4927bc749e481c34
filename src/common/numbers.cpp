#include "common/numbers.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/limits.h"
#include "common/text_format.h"

namespace tarnivex {

double LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i + 1 < n && text[i] == '&' && (text[i + 1] == 'H' || text[i + 1] == 'h')) {
        long long v = 0;
        std::size_t j = i + 2;
        bool any = false;
        while (j < n && std::isxdigit(static_cast<unsigned char>(text[j]))) {
            const char c = text[j];
            const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            v = v * 16 + d;
            if (v > 0xFFFFFFFFLL) break;
            any = true;
            ++j;
        }
        if (!any) return 0;
        // Up to four digits are a 16-bit Integer, longer a 32-bit Long, both signed.
        if (j - i - 2 <= 4) return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    std::string s;
    if (i < n && (text[i] == '+' || text[i] == '-')) s += text[i++];
    bool digits = false;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
        s += text[i++];
        digits = true;
    }
    if (i < n && text[i] == '.') {
        s += text[i++];
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            s += text[i++];
            digits = true;
        }
    }
    if (!digits) return 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::string e = "e";
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) e += text[j++];
        bool expDigits = false;
        while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) {
            e += text[j++];
            expDigits = true;
        }
        if (expDigits) s += e;
    }
    const double v = std::strtod(s.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

bool StartsWithNumber(const std::string& text) {
    const auto digit = [&](std::size_t at) { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); };
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i + 2 < text.size() && text[i] == '&' && (text[i + 1] == 'H' || text[i + 1] == 'h'))
        return std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digit(i)) return true;
    return i < text.size() && text[i] == '.' && digit(i + 1);
}

namespace {

constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Below this, in units of the last kept place, two decimals with one more place than kept lie
// further apart than a double's neighbours do, so the shortest text of a double is known from
// the double alone.
constexpr double kExactScaledLimit = 1e14;

// Rounds as the shortest decimal text of the double would round, without making the text. The
// text ends in an exact half ("...5" one place past the kept ones) only when that half, read as
// a double, is this very double; otherwise the text lies on the same side of the half as the
// double does.
double RoundOnTheDecimalHalf(double value, double scale, double scaled) {
    double whole = std::floor(scaled);
    // The product may have been rounded up onto a whole number that it does not reach.
    if (scaled == whole && std::fma(value, scale, -scaled) < 0) whole -= 1;
    // (whole + 1/2) / 10^n, correctly rounded, as reading its text gives it.
    const double half = (2 * whole + 1) / (2 * scale);
    if (value == half) {
        if (std::fmod(whole, 2.0) != 0) whole += 1;
    } else if (value > half) {
        whole += 1;
    }
    // The text's rounding reads back "-0" for a negative value that rounds to nothing.
    if (whole == 0) return value < 0 ? -0.0 : 0.0;
    return whole / scale;
}

// The same on the text itself, for magnitudes beyond the exact decision's reach.
double RoundOnTheDecimalText(double value, int decimals) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const bool negative = text[0] == '-';
    const auto epos = text.find('e');
    const int exp10 = std::atoi(text.c_str() + epos + 1);
    std::string digits;
    for (std::size_t k = 0; k < epos; ++k)
        if (std::isdigit(static_cast<unsigned char>(text[k]))) digits += text[k];
    // digits[0] has the weight 10^exp10; keep the digits down to the 10^-decimals place.
    const long keep = static_cast<long>(exp10) + 1 + decimals;
    if (keep >= static_cast<long>(digits.size())) return value;
    if (keep < 0) return 0.0;
    std::string kept = digits.substr(0, static_cast<std::size_t>(keep));
    const std::string dropped = digits.substr(static_cast<std::size_t>(keep));
    bool up;
    if (dropped[0] != '5') {
        up = dropped[0] > '5';
    } else if (dropped.find_first_not_of('0', 1) != std::string::npos) {
        up = true;
    } else {
        const int last = kept.empty() ? 0 : kept.back() - '0';
        up = (last % 2) == 1;
    }
    if (kept.empty()) kept = "0";
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) kept.insert(kept.begin(), '1');
        else ++kept[static_cast<std::size_t>(i)];
    }
    const std::string out = (negative ? "-" : "") + kept + "e" + std::to_string(-decimals);
    return std::strtod(out.c_str(), nullptr);
}

}  // namespace

bool BeginsWithNumber(const std::string& text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i + 2 < n && text[i] == '&' && (text[i + 1] == 'H' || text[i + 1] == 'h'))
        return std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (i < n && isDigit(text[i])) return true;
    return i + 1 < n && text[i] == '.' && isDigit(text[i + 1]);
}

double RoundHalfEven(double value, int decimals) {
    if (!std::isfinite(value) || value == 0.0) return value;
    // A value is judged by the shortest decimal text that reads back as it, the decimals it was
    // typed with: 0.125 -> 0.12, 0.375 -> 0.38, 2.5 -> 2.
    if (decimals >= 0 && decimals <= 15) {
        const double scale = kPowers[decimals];
        const double scaled = value * scale;
        // Clearly away from a half, the nearest whole number is the one the text would give, and
        // whole / 10^n is correctly rounded just as the text read back would be.
        if (std::fabs(scaled) < 1e15) {
            const double whole = std::floor(scaled);
            const double frac = scaled - whole;
            const double margin = 1e-9 * (std::fabs(scaled) > 1.0 ? std::fabs(scaled) : 1.0);
            if (std::fabs(frac - 0.5) > margin) {
                // Adding and taking away 2^52 leaves the nearest whole number (ties to even,
                // as nearbyint gives) without a library call: |scaled| is below 2^52.
                constexpr double kTwoToThe52 = 4503599627370496.0;
                const double nearest = scaled >= 0 ? (scaled + kTwoToThe52) - kTwoToThe52
                                                   : (scaled - kTwoToThe52) + kTwoToThe52;
                const double r = nearest / scale;
                return r == 0.0 ? 0.0 : r;  // no negative zero
            }
        }
        if (std::fabs(scaled) < kExactScaledLimit)
            return RoundOnTheDecimalHalf(value, scale, scaled);
    }
    return RoundOnTheDecimalText(value, decimals);
}

double NearestWhole(double value) { return RoundHalfEven(value, 0); }

std::optional<std::int16_t> ToInteger16(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double r = NearestWhole(value);
    if (r < kSmallestInteger || r > kLargestInteger) return std::nullopt;
    return static_cast<std::int16_t>(r);
}

std::optional<std::int32_t> ToLong32(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double r = NearestWhole(value);
    if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(r);
}

std::int32_t IntegerPart(double value) {
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value);
    if (t < static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (t > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(t);
}

bool IsFinite(double value) { return std::isfinite(value); }

double RoundDecimals(double value, int decimals, bool single) {
    if (!IsFinite(value)) return 0.0;
    int d = decimals > 6 ? 6 : decimals;
    if (d < 0) d = 0;
    static constexpr double kScale[7] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double scale = kScale[d];
    if (const auto n = ToLong32(d >= 1 ? value * scale : value)) {
        return d >= 1 ? static_cast<double>(*n) / scale : static_cast<double>(*n);
    }
    // Beyond the Long range: cut the shortest text after d decimals.
    std::string s = single ? FormatDecimal(static_cast<float>(value), -1) : FormatDecimal(value, -1);
    const auto point = s.find('.');
    if (point != std::string::npos) {
        s = s.substr(0, point + 1 + static_cast<std::size_t>(d)) + std::string(static_cast<std::size_t>(d), '0');
    }
    return LeadingNumber(s);
}

std::optional<int> FirstFreeFileNumber(const std::function<bool(int)>& taken) {
    return FirstFreeNumber(1, kLargestFileNumber, taken);
}

std::optional<int> FirstFreeNumber(int first, int last, const std::function<bool(int)>& taken) {
    // Counted wider than the bound, so that a bound at the top of int ends the loop.
    for (long long n = first; n <= last; ++n)
        if (!taken(static_cast<int>(n))) return static_cast<int>(n);
    return std::nullopt;
}

}  // namespace tarnivex
