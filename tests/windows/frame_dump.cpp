// Writes the images the product's frames are compared on, each scanline form the decoder reads,
// with settings files, and the frames the native build renders from them:
//   frame_dump DIR   ->  DIR/<case>.hdr, DIR/<case>.ini (absent: defaults), DIR/<case>.frames
// tests/windows/frames_test.cpp renders the same files through the Windows module.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/plugin/support.h"
#include "tests/windows/frame_render.h"
#include "tools/rgbe_writer.h"

namespace {

using rgbe::Pixel;

// Scene-like content: runs of one value, gradients, noise and black, exponent bytes spread
// over band values from 120.
std::vector<Pixel> Pixels(int count, int band, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Pixel> px;
    while (int(px.size()) < count) {
        const unsigned kind = rng() % 4, n = 1 + rng() % 30;
        Pixel p{uint8_t(rng() | 128), uint8_t(rng()), uint8_t(rng()), uint8_t(120 + rng() % band)};
        for (unsigned i = 0; i < n && int(px.size()) < count; ++i) {
            if (kind == 1) p.g = uint8_t(p.g + 3);
            if (kind == 2) p = {uint8_t(rng() | 128), uint8_t(rng()), uint8_t(rng()), p.e};
            px.push_back(kind == 3 ? Pixel{0, 0, 0, 0} : p);
        }
    }
    return px;
}

// The flat form with the older run marker for repeats: pixel, then 1, 1, 1, count.
std::string OldRuns(int width, int height, const std::vector<Pixel>& px) {
    std::string out = rgbe::Header(width, height);
    for (size_t x = 0; x < px.size();) {
        out += rgbe::FlatScanline({px[x]});
        size_t n = 1;
        while (x + n < px.size() && n < 256 && std::memcmp(&px[x + n], &px[x], 4) == 0) ++n;
        if (n > 1) out += std::string{1, 1, 1, char(n - 1)};
        x += n;
    }
    return out;
}

struct Image {
    const char* name;
    std::string bytes;
};

std::vector<Image> Images() {
    return {
        {"adaptive", rgbe::Image(67, 23, Pixels(67 * 23, 12, 1))},
        {"adaptive-wide-range", rgbe::Image(300, 7, Pixels(300 * 7, 60, 2))},
        {"flat", rgbe::Image(40, 9, Pixels(40 * 9, 12, 3), rgbe::Encoding::kFlat)},
        {"flat-narrow", rgbe::Image(5, 6, Pixels(5 * 6, 12, 4))},  // under 8: never adaptive
        {"old-runs", OldRuns(33, 5, Pixels(33 * 5, 12, 5))},
        {"one-pixel", rgbe::Image(1, 1, {rgbe::FromFloat(3.5f, 0.25f, 1e-3f)})},
        {"truncated", rgbe::Image(64, 8, Pixels(64 * 8, 12, 6)).substr(0, 300)},
    };
}

struct Setting {
    const char* name;
    const char* ini;  // null: no settings file, the defaults
};

const Setting kSettings[] = {
    {"defaults", nullptr},
    {"upper-ex-dupnum", "[settings]\r\nupper=500.0\r\nex=2.2\r\ndupnum=3\r\n"},
    {"negative-upper-small-ex", "[settings]\r\nupper=-1\r\nex=0.01\r\ndupnum=0\r\n"},
    {"texts-read-like-atof", "[settings]\r\nupper=1e3\r\nex=0,5\r\ndupnum=2.5\r\n"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const Image& image : Images()) {
        for (const Setting& setting : kSettings) {
            const std::string name = std::string(image.name) + "." + setting.name;
            const std::string hdr = (dir / (name + ".hdr")).string();
            std::filesystem::remove(SettingsFile());
            if (setting.ini != nullptr) {
                std::ofstream(dir / (name + ".ini"), std::ios::binary) << setting.ini;
                std::filesystem::copy_file(dir / (name + ".ini"), SettingsFile());
            }
            if (!rgbe::WriteFile(hdr, image.bytes)) return 1;
            std::ofstream(dir / (name + ".frames"), std::ios::binary) << RenderFrames(Table(), hdr);
        }
    }
    std::filesystem::remove(SettingsFile());
    return 0;
}
