/*
 * Tests the text–number conversions used for settings values. TextToDouble should follow the
 * strtod floating-point grammar. TextToInt should follow a saturating decimal rule. DoubleToText
 * and IntToText should write four decimals, or a short form that reads back. The read, integer and
 * write tables sit in shared helpers, so the same cases run first in the default locale and then
 * under CommaLocale, which shows the results do not depend on the process decimal separator.
 * Outside Windows, random inputs are also compared with strtod and snprintf "%.4f" in the "C"
 * locale.
 */
#include "settings/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tests/settings/comma_locale.h"
#include "tests/support/bytes.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Same value, same sign of zero and of not-a-number.
bool SameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

struct ReadCase {
    std::string text;
    double expected;
};

// Each row is the value of the longest prefix that forms a number, with the rest of the text
// ignored. "1e" and "1e+" read as 1 because an exponent without digits is not taken. "0,5" reads
// only the "0", since ',' is never a separator. "1e-400" underflows to 0. The thousand-digit rows
// show that every digit counts, so the zeros before "e-1000" still give exactly 1.
const ReadCase kReadCases[] = {
    {"0.4545", 0.4545},
    {" \t\n2.5x", 2.5},
    {"+1.5e1", 15.0},
    {"1.5E1", 15.0},
    {"-0", -0.0},
    {"1e", 1.0},
    {"1e+", 1.0},
    {"1.e2", 100.0},
    {".5", 0.5},
    {".", 0.0},
    {"-.e1", 0.0},
    {"", 0.0},
    {"abc", 0.0},
    {"0,5", 0.0},
    {"1.2.3", 1.2},
    {"1e400", kInf},
    {"-1e400", -kInf},
    {"1e-400", 0.0},
    {"1e99999999999999999999", kInf},
    {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
    {"inf", kInf},
    {"-Infinity", -kInf},
    {"INFx", kInf},
    {"nan", kNan},
    {"NaN(123)", kNan},
    {"-nan", -kNan},
    {"0x1p3", 8.0},
    {"0x1.8p1", 3.0},
    {"0X.8", 0.5},
    {"0x1p", 1.0},
    {"0x", 0.0},
    {"0xg", 0.0},
    {"-0x10", -16.0},
    {"0x1.fffffffffffff8p1023", kInf},  // halfway above the largest double rounds to even
    {"1" + Repeat("0", 1000) + "e-1000", 1.0},
    {"0." + Repeat("0", 1000) + "1e1001", 1.0},
    // 2^53 + 1 is halfway between two doubles: alone it rounds to even, with a 1 a thousand
    // digits further on it must round up.
    {"9007199254740993", 9007199254740992.0},
    {"9007199254740993" + Repeat("0", 1000) + "1e-1001", 9007199254740994.0},
    {"0x1.00000000000008p0", 1.0},
    {"0x1.00000000000008" + Repeat("0", 40) + "1p0", 1.0 + DBL_EPSILON},
};

struct IntCase {
    std::string text;
    int32_t expected;
};

// The integer rule is blanks, then at most one sign directly before decimal digits, then digits up
// to the first non-digit, saturating at the int32 bounds. So "2.5" gives 2, "1e3" gives 1, "0x10"
// stops at the x and gives 0, and "- 5" gives 0. Leading zeros do not overflow: the 27-character
// row still gives 42.
const IntCase kIntCases[] = {
    {"60", 60},
    {"24fps", 24},
    {" \t\n-5", -5},
    {"+7", 7},
    {"- 5", 0},
    {"abc", 0},
    {"", 0},
    {"2.5", 2},
    {"1e3", 1},
    {"0x10", 0},
    {"2147483647", INT32_MAX},
    {"2147483648", INT32_MAX},
    {"99999999999999999999999999", INT32_MAX},
    {"-2147483648", INT32_MIN},
    {"-2147483649", INT32_MIN},
    {"-99999999999999999999999999", INT32_MIN},
    {"000000000000000000000000042", 42},
};

struct WriteCase {
    double value;
    std::string expected;
};

// Finite values take four decimals when that text fits, so 2.5e-5 becomes "0.0000". Values whose
// four-decimal text is too long, such as 1e300 or 1.5e254, fall back to a short form that reads
// back exactly; the double just above 1e254 needs 17 significant digits. Infinities and NaNs keep
// their sign.
const WriteCase kWriteCases[] = {
    {0.0, "0.0000"},
    {-0.0, "-0.0000"},
    {0.4545, "0.4545"},
    {1.23456, "1.2346"},
    {-2.5, "-2.5000"},
    {1e3, "1000.0000"},
    {2.5e-5, "0.0000"},
    {0.03125, "0.0312"},  // an exact tie rounds to even
    {0.09375, "0.0938"},
    {1e300, "1e+300"},
    {-1e300, "-1e+300"},
    {1.5e254, "1.5e+254"},
    {std::nextafter(1e254, kInf), "1.0000000000000001e+254"},
    {std::nextafter(-1e253, -kInf), "-1.0000000000000001e+253"},
    {DBL_MAX, "1.7976931348623157e+308"},
    {kInf, "inf"},
    {-kInf, "-inf"},
    {kNan, "nan"},
    {-kNan, "-nan"},
};

// The trace keeps only the first 60 characters, because some rows are over a thousand characters
// long.
void ExpectReadTable() {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_PRED2(SameDouble, TextToDouble(c.text.c_str()), c.expected);
    }
}

void ExpectIntTable() {
    for (const IntCase& c : kIntCases) EXPECT_EQ(TextToInt(c.text.c_str()), c.expected) << c.text;
}

// INT32_MIN is checked apart from the table because its magnitude has no positive int32
// counterpart.
void ExpectWriteTable() {
    for (const WriteCase& c : kWriteCases) {
        char out[kSettingTextSize];
        DoubleToText(c.value, out);
        EXPECT_EQ(std::string(out), c.expected);
    }
    char out[kSettingTextSize];
    IntToText(INT32_MIN, out);
    EXPECT_STREQ(out, "-2147483648");
}

TEST(TextToDouble, ReadsTheFloatingPointRule) {
    ExpectReadTable();
}

// A null pointer reads like empty text.
TEST(TextToDouble, NullIsZero) {
    EXPECT_EQ(TextToDouble(nullptr), 0.0);
}

TEST(TextToInt, ReadsTheSaturatingIntegerRule) {
    ExpectIntTable();
}

TEST(DoubleToText, WritesFourDecimalsOrAShortFormThatReadsBack) {
    ExpectWriteTable();
}

// The largest values whose four-decimal text fits in 259 characters keep that form.
TEST(DoubleToText, KeepsFourDecimalsUpTo259Characters) {
    for (const double value : {1e254, -1e253}) {
        char out[kSettingTextSize];
        DoubleToText(value, out);
        EXPECT_EQ(std::strlen(out), 259u);
        EXPECT_EQ(std::string(out).substr(std::strlen(out) - 5), ".0000");
        EXPECT_EQ(TextToDouble(out), value);
    }
}

// The snprintf probe shows the locale switch really reached the C runtime, so passing all three
// tables afterwards means the conversions ignore LC_NUMERIC.
TEST(NumberTextUnderCommaLocale, GivesTheSameResults) {
    CommaLocale comma;
    ASSERT_TRUE(comma.ok()) << "no locale with ',' as decimal separator; run "
                               "scripts/setup_locales.sh";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5");  // the runtime itself now writes ','
    ExpectReadTable();
    ExpectIntTable();
    ExpectWriteTable();
}

#ifndef _WIN32
// glibc's strtod in the "C" locale is the reference for the floating-point rule.
TEST(TextToDouble, AgreesWithTheCLocaleStrtod) {
    // strtod is a fair reference only in the "C" locale, so the test stops if another locale is
    // still active.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const std::string alphabet = " +-.0123456789eEpPxXabcfinINFty()_";
    // The fixed seed makes failures reproducible. Each text is a fixed start plus up to 13
    // characters drawn from signs, digits, exponent and hex markers, and the letters of inf, nan
    // and infinity.
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const int length = int(random() % 14);
        for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
        // Mostly start like a number so that the grammar's deeper branches are reached.
        const char* starts[] = {"", "0x", "1", "-0x1.", "inf", "nan(", "9e", ".0"};
        text = starts[random() % 8] + text;
        SCOPED_TRACE(text);
        ASSERT_PRED2(SameDouble, TextToDouble(text.c_str()), std::strtod(text.c_str(), nullptr));
    }
}

// Whatever is written reads back: "%.4f" as the C runtime writes it in the "C" locale, the
// short form as the value itself.
TEST(DoubleToText, AgreesWithCLocalePrintfAndReadsBack) {
    // Random bit patterns reach every kind of double: subnormals, huge values, infinities and NaNs
    // of either sign.
    std::mt19937_64 random(11);
    for (int i = 0; i < 100000; ++i) {
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        char out[kSettingTextSize];
        DoubleToText(value, out);
        char reference[400];
        const int n = std::snprintf(reference, sizeof reference, "%.4f", value);
        // When the "%.4f" text fits the buffer with its terminator and the value is finite, the
        // output must match it byte for byte; otherwise the short form must read back to the same
        // value, sign included.
        if (n < kSettingTextSize && std::isfinite(value))
            ASSERT_STREQ(out, reference);
        else
            ASSERT_PRED2(SameDouble, TextToDouble(out), value) << out;
    }
}
#endif

}  // namespace
