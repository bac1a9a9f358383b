/*
 * Computes every sky pixel from its coordinates alone: a gradient in y and x, a flat ground banded
 * by a sine in x past 0.7 of the height, all scaled by one hashed factor.
 */
#include "bench/noisy_sky.h"

#include <cmath>
#include <cstdint>

namespace {

// A small hash for repeatable noise.
float Noise(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The top 24 hash bits over 2^24, less 0.5, lie in [-0.5, 0.5), so n stays within 4% of 1.
    return float(h >> 8) / float(1u << 24) - 0.5f;
}

}  // namespace

SkyPixel NoisySky(int x, int y, int width, int height) {
    const float t = float(y) / height, s = float(x) / width;
    float r = 2.0f + 30.0f * t + 4.0f * s, g = 5.0f + 20.0f * t, b = 40.0f - 25.0f * t;
    if (t > 0.7f) r = g = b = 1.5f + 0.5f * std::sin(x * 0.02f);
    const float n = 1.0f + 0.08f * Noise(x, y);
    return {r * n, g * n, b * n, n};
}
