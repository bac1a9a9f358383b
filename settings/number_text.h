#pragma once

#include <cstdint>

// The text forms of the settings, identical on every C runtime and in every process locale:
// '.' is always the decimal separator, and no runtime's number conversion decides a result.

constexpr int kSettingTextSize = 260;  // a setting's text: 259 characters and a NUL

// The floating-point rule, that of atof in the "C" locale: skips leading blanks, takes an
// optional sign and the longest prefix that is a decimal or hexadecimal floating-point number,
// "inf", "infinity", "nan" or "nan(chars)" in any case, and ignores the rest. Text without a
// number (or null) gives 0.0, a magnitude beyond the range of double infinity of that sign.
double TextToDouble(const char* text);

// The integer rule, that of atoi: skips leading blanks, takes an optional sign and the decimal
// digits that follow and ignores the rest. No digit (or null) gives 0; values beyond the 32-bit
// range give the nearest limit.
int32_t TextToInt(const char* text);

// Writes value as "%.4f" does in the "C" locale. Infinity and not-a-number are written "inf",
// "-inf", "nan" and "-nan". A value whose "%.4f" text would exceed 259 characters (magnitude
// from about 1e254) is written in the shortest "%.Ne" form that TextToDouble reads back as it.
void DoubleToText(double value, char (&out)[kSettingTextSize]);

// Writes value as "%d" does.
void IntToText(int32_t value, char (&out)[kSettingTextSize]);
