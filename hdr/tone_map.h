#pragma once

// Tone mapping of one decoded channel value to an 8-bit byte. The float/double widths of
// every step are part of the output: changing one changes bytes.

#include <cstdint>

// The factor that maps the white point to 1.0: 1/upper when upper > 0 (NaN is not),
// else 1/maximum of the image, or 0 for an image without a value above 0.
float WhiteScale(float maximum, double upper);

// value * scale (float), clamped above at 1, raised to exponent in double, rounded to float,
// times 255 in double, truncated. NaN gives 0; +inf and everything from 255 up give 255.
uint8_t ChannelByte(float value, float scale, float exponent);

inline uint32_t PackBgra(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

// Fills a table of 256 x 256 bytes: table[e * 256 + m] = ChannelByte of mantissa m times
// factors[e], for each exponent byte e marked in seen, and the entry of mantissa 0 in every row
// (0 under any exponent byte). Other entries are left as they are.
void BuildToneTable(const bool* seen, const float* factors, float scale, float exponent,
                    uint8_t* table);

// One decoded row (planes R, G, B, E of width bytes) to width BGRA words through the table.
void ToneMapRow(const uint8_t* row, int32_t width, const uint8_t* table, uint32_t* out);
