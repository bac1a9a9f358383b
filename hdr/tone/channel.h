#pragma once

// The channel rule: how a component's value becomes an 8-bit channel of the frame, under the
// user's settings. The float/double widths of every step are part of the output: changing one
// changes bytes.
//
// Values reach the rule in red, green and blue: an RGBE file's as decoded, an XYZE file's once
// converted (hdr/tone/xyz.h). The conversion mixes a pixel's three components, so it cannot live
// in a table of one channel: converted values take the rule through steps (hdr/tone/steps.h).

#include <cstdint>

// The user's settings that decide a frame's tone mapping.
struct ToneSettings {
    double upper = 0.0;  // the white point; not above 0 (NaN included): the image's own
    double ex = 0.4545;  // the exponent applied after normalising
    double clip = 0.0;   // with the image's own white point, the percentage of pixels that clip
    // Above 0: the white point in the scene's units, before the file's EXPOSURE lines; a frame
    // uses it times the file's exposure in place of upper, and upper where that product is not
    // above 0 and finite (hdr/tone/exposure.h). Not above 0 (NaN included): upper alone.
    double exposure_free_upper = 0.0;
};

// The factor that maps the white point to 1.0: 1/upper when upper > 0 (NaN is not),
// else 1/maximum of the image, or 0 for an image without a value above 0.
float WhiteScale(float maximum, double upper);

// value * scale (float), clamped above at 1, raised to exponent in double, rounded to float,
// times 255 in double, truncated. NaN gives 0; +inf and everything from 255 up give 255.
uint8_t ChannelByte(float value, float scale, float exponent);

inline uint32_t PackBgra(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}
