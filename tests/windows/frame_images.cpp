#include "tests/windows/frame_images.h"

#include <random>

namespace {

using rgbe::Encoding;
using rgbe::Pixel;

// Scene-like content: runs of one value, gradients, noise and black, exponent bytes spread
// over band values from 120. Black keeps an exponent byte of its neighbours: a flat scanline
// that starts with the pixel 0, 0, 0, 0 reads as an empty adaptive one (the adaptive reading
// comes first, hdr/format/format.h), and the flat images must be read as flat.
std::vector<Pixel> Pixels(int count, int band, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Pixel> px;
    while (int(px.size()) < count) {
        const unsigned kind = rng() % 4, n = 1 + rng() % 30;
        Pixel p{uint8_t(rng() | 128), uint8_t(rng()), uint8_t(rng()), uint8_t(120 + rng() % band)};
        for (unsigned i = 0; i < n && int(px.size()) < count; ++i) {
            if (kind == 1) p.g = uint8_t(p.g + 3);
            if (kind == 2) p = {uint8_t(rng() | 128), uint8_t(rng()), uint8_t(rng()), p.e};
            px.push_back(kind == 3 ? Pixel{0, 0, 0, p.e} : p);
        }
    }
    return px;
}

}  // namespace

std::string FrameImage::Bytes() const {
    rgbe::FileForm form;
    form.format = format;
    form.encoding = encoding;
    const std::string whole = rgbe::Image(form, height, width, pixels);
    return cut == 0 ? whole : whole.substr(0, cut);
}

std::vector<FrameImage> FrameImages() {
    return {
        {"adaptive", 67, 23, Pixels(67 * 23, 12, 1), Encoding::kAdaptive, 0, Failure::kNone},
        {"adaptive-wide-range", 300, 7, Pixels(300 * 7, 60, 2), Encoding::kAdaptive, 0,
         Failure::kNone},
        {"flat", 40, 9, Pixels(40 * 9, 12, 3), Encoding::kFlat, 0, Failure::kNone},
        // Under 8 pixels the format's own writer never uses the adaptive form.
        {"flat-narrow", 5, 6, Pixels(5 * 6, 12, 4), Encoding::kFlat, 0, Failure::kNone},
        {"old-runs", 33, 5, Pixels(33 * 5, 12, 5), Encoding::kOldRuns, 0, Failure::kNone},
        {"one-pixel", 1, 1, std::vector<Pixel>(1, rgbe::FromFloat(3.5f, 0.25f, 1e-3f)),
         Encoding::kAdaptive, 0, Failure::kNone},
        {"truncated", 64, 8, Pixels(64 * 8, 12, 6), Encoding::kAdaptive, 300,
         Failure::kFileEndsEarly},
        // Large enough for the decoder to split the rows among threads by itself (1280x720):
        // the frame of every band count is one band's, and damage in a later band fails it.
        {"bands", 1280, 720, Pixels(1280 * 720, 12, 9), Encoding::kAdaptive, 0, Failure::kNone},
        {"bands-truncated", 1280, 720, Pixels(1280 * 720, 12, 10), Encoding::kAdaptive, 1000000,
         Failure::kFileEndsEarly},
        // Converted to red, green and blue; exponent bytes up to 255, whose components overflow
        // float and whose conversions come out infinite or NaN.
        {"xyze", 67, 23, Pixels(67 * 23, 12, 7), Encoding::kAdaptive, 0, Failure::kNone,
         rgbe::kXyzeFormat},
        {"xyze-wide-range-flat", 300, 7, Pixels(300 * 7, 136, 8), Encoding::kFlat, 0,
         Failure::kNone, rgbe::kXyzeFormat},
    };
}
