#include "settings/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// What the "C" locale's isspace accepts; other locales may add bytes.
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

int DigitValue(char c, int base) {
    if (IsDigit(c)) return c - '0';
    if (base == 16 && Lower(c) >= 'a' && Lower(c) <= 'f') return Lower(c) - 'a' + 10;
    return -1;
}

bool StartsWithWord(const char* s, const char* word) {
    for (; *word; ++s, ++word)
        if (Lower(*s) != *word) return false;
    return true;
}

// More significant digits than any halfway point between two doubles has (767 decimal, 14
// hexadecimal), so the digits after them can stand as one nonzero digit without changing how
// the value rounds.
constexpr int kKeptDigits = 800;

// A number as its significant digits (no leading zeros, no point) times base^scale.
struct Mantissa {
    char digits[kKeptDigits + 1];
    int count = 0;
    int64_t scale = 0;
    bool any_digit = false;
    const char* end = nullptr;
};

Mantissa ScanMantissa(const char* p, int base) {
    Mantissa m;
    bool after_point = false;
    bool dropped_nonzero = false;
    for (;; ++p) {
        if (*p == '.' && !after_point) {
            after_point = true;
            continue;
        }
        const int d = DigitValue(*p, base);
        if (d < 0) break;
        m.any_digit = true;
        if (m.count == 0 && d == 0) {
            if (after_point) --m.scale;
        } else if (m.count < kKeptDigits) {
            m.digits[m.count++] = *p;
            if (after_point) --m.scale;
        } else {
            dropped_nonzero = dropped_nonzero || d != 0;
            if (!after_point) ++m.scale;
        }
    }
    if (dropped_nonzero) {
        m.digits[m.count++] = '1';
        --m.scale;
    }
    // A lone '.' belongs to no number.
    m.end = m.any_digit ? p : nullptr;
    return m;
}

// Reads an exponent's optional sign and decimal digits at p, saturating far beyond any
// double's range. Returns false, leaving end, when no digit follows.
bool ScanExponent(const char* p, int64_t& exponent) {
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!IsDigit(*p)) return false;
    int64_t value = 0;
    for (; IsDigit(*p); ++p) value = std::min<int64_t>(value * 10 + (*p - '0'), 1000000000);
    exponent = negative ? -value : value;
    return true;
}

// Hands the number to strtod without a decimal point, the only part of its input that the
// process locale changes, and with an exponent small enough for every runtime.
double Convert(bool negative, const Mantissa& m, int base, int64_t exponent) {
    if (m.count == 0) return negative ? -0.0 : 0.0;
    const int bits_per_digit = base == 16 ? 4 : 1;
    int64_t power = m.scale * bits_per_digit + exponent;
    // Beyond these bounds the result is infinity or zero anyway.
    const int64_t digits_power = int64_t{m.count} * bits_per_digit;
    power = std::max<int64_t>(std::min<int64_t>(power, 100000), -(digits_power + 100000));
    char text[kKeptDigits + 32];
    char* t = text;
    if (negative) *t++ = '-';
    if (base == 16) {
        *t++ = '0';
        *t++ = 'x';
    }
    std::memcpy(t, m.digits, std::size_t(m.count));
    t += m.count;
    *t++ = base == 16 ? 'p' : 'e';
    t = std::to_chars(t, text + sizeof text - 1, power).ptr;
    *t = '\0';
    return std::strtod(text, nullptr);
}

// Rewrites printf's number text with '.' for the locale's decimal point, whatever its bytes.
void CopyWithPoint(const char* from, char* to) {
    bool in_point = false;
    for (; *from; ++from) {
        const char c = *from;
        if (IsDigit(c) || c == '-' || c == '+' || c == 'e') {
            *to++ = c;
            in_point = false;
        } else if (!in_point) {
            *to++ = '.';
            in_point = true;
        }
    }
    *to = '\0';
}

}  // namespace

double TextToDouble(const char* text) {
    if (!text) return 0.0;
    const char* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (StartsWithWord(p, "inf"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (StartsWithWord(p, "nan"))
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    int64_t exponent = 0;
    if (p[0] == '0' && Lower(p[1]) == 'x') {
        const Mantissa hex = ScanMantissa(p + 2, 16);
        if (hex.any_digit) {
            if (Lower(*hex.end) == 'p') ScanExponent(hex.end + 1, exponent);
            return Convert(negative, hex, 16, exponent);
        }
    }
    const Mantissa dec = ScanMantissa(p, 10);
    if (!dec.any_digit) return 0.0;
    if (Lower(*dec.end) == 'e') ScanExponent(dec.end + 1, exponent);
    return Convert(negative, dec, 10, exponent);
}

int32_t TextToInt(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
    int64_t value = 0;
    for (; IsDigit(*p); ++p) value = std::min(value * 10 + (*p - '0'), limit);
    return int32_t(negative ? -value : value);
}

void DoubleToText(double value, char (&out)[kSettingTextSize]) {
    if (std::isnan(value) || std::isinf(value)) {
        const char* word = std::isnan(value) ? "nan" : "inf";
        std::snprintf(out, sizeof out, "%s%s", std::signbit(value) ? "-" : "", word);
        return;
    }
    char fixed[400];  // "%.4f" of the largest double: 309 digits, sign, point, four decimals
    const int n = std::snprintf(fixed, sizeof fixed, "%.4f", value);
    if (n > 0 && n < kSettingTextSize) {
        CopyWithPoint(fixed, out);
        return;
    }
    // 17 significant digits always read back; stop at the first shorter form that does.
    for (int decimals = 0; decimals <= 16; ++decimals) {
        char scientific[64];
        std::snprintf(scientific, sizeof scientific, "%.*e", decimals, value);
        CopyWithPoint(scientific, out);
        if (TextToDouble(out) == value) return;
    }
}

void IntToText(int32_t value, char (&out)[kSettingTextSize]) {
    std::snprintf(out, sizeof out, "%d", int(value));
}
