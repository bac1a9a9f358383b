#include "bench/noisy_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/rgbe_writer.h"

namespace {

// A hash of a lattice point and a channel to a value in [0, 1): repeatable, without state.
float Hash(int x, int y, int c) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(c) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) >> 8) / float(1u << 24);
}

// Smooth noise: the lattice values of cells of size cell, blended between their corners.
float ValueNoise(float x, float y, float cell, int c) {
    const float u = x / cell, v = y / cell;
    const int i = int(std::floor(u)), j = int(std::floor(v));
    float fu = u - float(i), fv = v - float(j);
    fu = fu * fu * (3 - 2 * fu);
    fv = fv * fv * (3 - 2 * fv);
    const float top = Hash(i, j, c) + (Hash(i + 1, j, c) - Hash(i, j, c)) * fu;
    const float bottom = Hash(i, j + 1, c) + (Hash(i + 1, j + 1, c) - Hash(i, j + 1, c)) * fu;
    return top + (bottom - top) * fv;
}

// The room's pixels, each from its red, green and blue by encode.
std::vector<rgbe::Pixel> NoisyPixels(int width, int height,
                                     rgbe::Pixel (*encode)(float, float, float)) {
    std::vector<rgbe::Pixel> px;
    px.reserve(size_t(width) * size_t(height));
    const float s = float(height) / 1080.0f;  // the same room at every size
    const struct {
        float x, y, power, r, g, b;
    } lamps[] = {{0.25f, 0.2f, 4e6f, 1.0f, 0.85f, 0.6f},
                 {0.7f, 0.15f, 2.5e6f, 0.7f, 0.8f, 1.0f},
                 {0.9f, 0.75f, 1e6f, 1.0f, 0.5f, 0.3f}};
    const float bulb = 9.0f * s, mortar = 4.0f * s, brick_h = 36.0f * s, brick_w = 90.0f * s;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float fx = float(x), fy = float(y);
            // Bricks in staggered courses, each with its own tint, grain over all of them.
            const int course = int(fy / brick_h);
            const float bx = fx + (course % 2) * brick_w * 0.5f;
            const bool joint = std::fmod(fy, brick_h) < mortar || std::fmod(bx, brick_w) < mortar;
            const float tint = Hash(int(bx / brick_w), course, 7);
            const float grain = 0.55f * ValueNoise(fx, fy, 40.0f * s, 0) +
                                0.3f * ValueNoise(fx, fy, 9.0f * s, 1) +
                                0.15f * ValueNoise(fx, fy, 2.5f * s, 2);
            float albedo[3] = {0.45f + 0.2f * tint, 0.25f + 0.1f * tint, 0.18f + 0.05f * tint};
            for (float& a : albedo) a *= joint ? 0.35f : 0.5f + grain;
            float rgb[3] = {0.0f, 0.0f, 0.0f};
            bool in_bulb = false;
            for (const auto& lamp : lamps) {
                const float dx = fx - lamp.x * width, dy = fy - lamp.y * height;
                const float d2 = dx * dx + dy * dy;
                if (d2 < bulb * bulb) in_bulb = true;
                const float e = lamp.power * s * s / (d2 + 400.0f * s * s);
                rgb[0] += e * lamp.r, rgb[1] += e * lamp.g, rgb[2] += e * lamp.b;
            }
            // An alcove in the lower left that the lamps barely reach.
            const bool alcove = fx < 0.35f * width && fy > 0.6f * height;
            for (int c = 0; c < 3; ++c) {
                float v = (rgb[c] + 2.0f) * albedo[c] * (alcove ? 0.002f : 1.0f);
                // Sampling noise of a renderer, stronger where few samples found light.
                const float n = Hash(x, y, 11 + c) + Hash(x, y, 17 + c) - 1.0f;
                v *= std::max(0.0f, 1.0f + (alcove ? 1.6f : 0.35f) * n);
                rgb[c] = v;
            }
            if (in_bulb) rgb[0] = rgb[1] = rgb[2] = 60000.0f * (1.0f + 0.2f * Hash(x, y, 3));
            px.push_back(encode(rgb[0], rgb[1], rgb[2]));
        }
    }
    return px;
}

}  // namespace

std::string NoisyScene(int width, int height) {
    return rgbe::Image(width, height, NoisyPixels(width, height, rgbe::FromFloat));
}

std::string NoisySceneXyze(int width, int height) {
    rgbe::FileForm form;
    form.format = rgbe::kXyzeFormat;
    return rgbe::Image(form, height, width, NoisyPixels(width, height, rgbe::FromRgbAsXyz));
}
