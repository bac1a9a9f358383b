/*
 * Generates synthetic high-dynamic-range test scenes and returns them as complete RGBE file bytes
 * through rgbe::Image. Each scene computes a float red, green and blue for every pixel, row by row
 * from the top. It encodes each pixel to a shared-exponent value and writes the rows in the
 * default adaptive encoding. SamplePixels is shared by the RGBE and XYZE sky scenes, which differ
 * only in the encode function and the format line.
 */
#include "tools/sample_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/rgbe_writer.h"

namespace {

// The sample scene's pixels, each from its red, green and blue by encode.
std::vector<rgbe::Pixel> SamplePixels(int width, int height, int frame,
                                      rgbe::Pixel (*encode)(float, float, float)) {
    std::vector<rgbe::Pixel> px;
    // The sun moves 0.15 of the width per frame. At width 100, frame 0 centres it at x = 20 and
    // frame 4 at x = 80; from frame 6 (x = 110) its centre lies off the picture.
    const float sun_x = width * (0.2f + 0.15f * frame), sun_y = height * 0.3f;
    const float sun_r = height * 0.08f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float t = float(y) / float(height);
            float r = 60.0f + 300.0f * t, g = 110.0f + 200.0f * t, b = 380.0f - 100.0f * t;
            // In the bottom 30 % of rows, grey ground replaces the gradient, but the sun and halo
            // below still apply.
            if (t > 0.7f) r = g = b = 40.0f + 25.0f * std::sin(x * 0.05f);  // ground
            const float dx = x - sun_x, dy = y - sun_y;
            const float d2 = (dx * dx + dy * dy) / (sun_r * sun_r);
            // Outside the disc, a halo adds to red and green only and falls with distance. At the
            // disc edge (d2 = 1), red gains 100 and green about 67.
            if (d2 < 1.0f)
                r = g = b = 1500.0f;
            else
                r += 900.0f / (1.0f + 8.0f * d2), g += 600.0f / (1.0f + 8.0f * d2);
            px.push_back(encode(r, g, b));
        }
    }
    return px;
}

}  // namespace

std::string SampleScene(int width, int height, int frame) {
    return rgbe::Image(width, height, SamplePixels(width, height, frame, rgbe::FromFloat));
}

std::string SampleSceneXyze(int width, int height, int frame) {
    rgbe::FileForm form;
    form.format = rgbe::kXyzeFormat;
    // Height goes first because this Image overload counts scanlines first; the width/height
    // overload used by SampleScene makes the same swap.
    return rgbe::Image(form, height, width, SamplePixels(width, height, frame, rgbe::FromRgbAsXyz));
}

std::string LampScene(int width, int height) {
    std::vector<rgbe::Pixel> px;
    const float lamp_x = width * 0.62f, lamp_y = height * 0.3f, bulb = height * 0.02f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Distances are measured in image heights, so the light falls to 600 / 61 ≈ 9.8 one
            // height from the lamp. The bulb test scales back to pixels, giving a radius of 4
            // pixels at height 200.
            const float dx = (x - lamp_x) / height, dy = (y - lamp_y) / height;
            const float d2 = dx * dx + dy * dy;
            // Light falling off from the lamp, a floor below the horizon line, shading stripes.
            const float light = 600.0f / (1.0f + 60.0f * d2);
            const bool floor = y > height * 0.68f;
            const float base = floor ? 0.5f + 0.15f * std::sin(x * 0.08f) : 0.8f;
            float r = 6.0f + light * base, g = 8.0f + light * base * 0.8f,
                  b = 12.0f + light * base * 0.55f;
            if (dx * dx * height * height + dy * dy * height * height < bulb * bulb)
                r = g = b = 250000.0f;
            px.push_back(rgbe::FromFloat(r, g, b));
        }
    }
    return rgbe::Image(width, height, px);
}

std::string LightsScene(int width, int height, int image) {
    std::vector<rgbe::Pixel> px;
    // The glint is on when image % 12 is 4 to 7, i.e. images 4–7, 16–19 and so on.
    const bool glint = image % 12 >= 4 && image % 12 < 8;
    const float glint_x = width * (0.25f + 0.004f * image), glint_y = height * 0.55f;
    const float glint_r = height * 0.015f + 0.5f;
    // The window's left edge: off the picture until image 20, then 2 % of the width an image
    // until 70 % across.
    const float window_left = width * std::max(0.7f, 1.0f - 0.02f * float(image - 20));
    const float window_right = window_left + width * 0.2f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float t = float(y) / float(height), s = float(x) / float(width);
            float r = 8.0f + 20.0f * s + 6.0f * t, g = 9.0f + 14.0f * s, b = 12.0f + 8.0f * t;
            if (t > 0.75f) r = g = b = 5.0f + 2.0f * std::sin(x * 0.3f);  // floor boards
            // The window spans rows 15 % to 45 % and 20 % of the width, so it covers 6 % of the
            // picture once fully in. At image 25 its left edge is at 0.9 of the width, so half of
            // it shows.
            if (x >= window_left && x < window_right && t > 0.15f && t < 0.45f) {
                r = 260.0f, g = 290.0f, b = 340.0f;  // daylight through the window
            }
            const float dx = x - glint_x, dy = y - glint_y;
            // The glint is tested last and overrides walls or window. It moves 0.4 % of the width
            // per image, and glint_r adds half a pixel to its radius.
            if (glint && dx * dx + dy * dy < glint_r * glint_r) r = g = b = 60000.0f;
            px.push_back(rgbe::FromFloat(r, g, b));
        }
    }
    return rgbe::Image(width, height, px);
}
