/*
 * Builds the sample's .hdr files. Sunset paints a 192 x 108 sky, water and sun with the sun at a
 * given spot. WriteSampleScene writes one still and kSampleSequenceLength images with the sun
 * moving right and down, then returns the still's path and the first sequence file's path.
 */
#include "tools/host/sample_scene.h"

#include <cmath>

#include "tools/rgbe_writer.h"

namespace {

constexpr int kWidth = 192;
constexpr int kHeight = 108;

// Sky graded from deep blue to an orange horizon, dark water below, and a sun far brighter than
// the sky, so the frame shows the plug-in's white point and exponent at work.
std::string Sunset(float sun_x, float sun_y) {
    // With a height of 108, rows 0 to 72 are sky and the rows below are water.
    const int horizon = kHeight * 2 / 3;
    std::vector<rgbe::Pixel> px;
    px.reserve(size_t{kWidth} * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // t runs from 0 at the top to 1 at the horizon, so red rises and blue falls toward the
            // horizon.
            const float t = std::fmin(1.0f, float(y) / horizon);
            float r = 20 + 220 * t * t, g = 40 + 100 * t, b = 160 - 110 * t;
            // Water replaces the sky colour and darkens from the horizon downward.
            if (y > horizon) {
                const float depth = float(y - horizon) / (kHeight - horizon);
                r = 30 * (1 - depth) + 4;
                g = 25 * (1 - depth) + 8;
                b = 40 * (1 - depth) + 16;
            }
            const float dx = x - sun_x, dy = y - sun_y;
            const float d2 = dx * dx + dy * dy;
            // The glow falls off with squared distance: 400 at the sun's centre and 200 at d2 =
            // 40.
            const float glow = 400 / (1 + d2 / 40);
            if (y <= horizon) {
                r += glow;
                g += glow * 0.7f;
                b += glow * 0.3f;
            }
            // Sky pixels within 8 pixels of the centre (d2 below 64) become a disc far brighter
            // than the sky's few hundred.
            if (d2 < 64 && y <= horizon) {
                r = 6000;
                g = 5200;
                b = 3600;
            }
            px.push_back(rgbe::FromFloat(r, g, b));
        }
    }
    return rgbe::Image(kWidth, kHeight, px);
}

}  // namespace

std::vector<std::string> WriteSampleScene(const std::string& dir) {
    const std::string still = dir + "/sunset.hdr";
    if (!rgbe::WriteFile(still, Sunset(kWidth * 0.3f, kHeight * 0.45f))) return {};
    for (int i = 1; i <= kSampleSequenceLength; ++i) {
        // Two-digit numbers: sundown01 to sundown04.
        const std::string path = dir + "/sundown" + (i < 10 ? "0" : "") + std::to_string(i) + ".hdr";
        // For i = 3, y is 0.64 * 108, about 69, still above the horizon at 72. For i = 4 it is
        // about 83, so that image shows neither disc nor glow.
        const float sun_y = kHeight * (0.25f + 0.13f * i);
        if (!rgbe::WriteFile(path, Sunset(kWidth * (0.5f + 0.08f * i), sun_y))) return {};
    }
    return {still, dir + "/sundown01.hdr"};
}
