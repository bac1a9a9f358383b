/*
 * Turns a decoded component into an 8-bit channel: WhiteScale picks the factor that maps the white
 * point to 1, and ChannelByte scales, clamps, raises and truncates.
 */
#include "hdr/tone/channel.h"

#include <cmath>

float WhiteScale(float maximum, double upper) {
    if (upper > 0.0) return static_cast<float>(1.0 / upper);
    const double d = maximum > 0.0f ? 1.0 / static_cast<double>(maximum) : 0.0;
    return static_cast<float>(d);
}

uint8_t ChannelByte(float value, float scale, float exponent) {
    const float v = value * scale;
    // Only clamps from above: a NaN product passes through unchanged and becomes 0 below.
    const float c = 1.0f < v ? 1.0f : v;
    const float q =
        static_cast<float>(std::pow(static_cast<double>(c), static_cast<double>(exponent)));
    const double t = static_cast<double>(q) * 255.0;
    // Converting NaN, infinity or anything from 2^31 up to int is undefined: decide here.
    if (std::isnan(t)) return 0;
    // Catches +inf and anything clamped to 1, e.g. value 3, scale 0.5 gives 1, so exactly 255.
    if (t >= 255.0) return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(t));
}
