// Writes the images the product's frames are compared on (tests/windows/frame_images.h) with
// their settings files, and the frames the native build renders from them:
//   frame_dump DIR   ->  DIR/<case>.hdr, DIR/<case>.ini (absent: defaults), DIR/<case>.frames
// tests/windows/frames_test.cpp renders the same files through the Windows module.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/plugin/support.h"
#include "tests/windows/frame_images.h"
#include "tests/windows/frame_render.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const FrameImage& image : FrameImages()) {
        const std::string bytes = image.Bytes();
        for (const FrameSetting& setting : kFrameSettings) {
            const std::string name = std::string(image.name) + "." + setting.name;
            const std::string hdr = (dir / (name + ".hdr")).string();
            std::filesystem::remove(SettingsFile());
            if (setting.ini != nullptr) {
                std::ofstream(dir / (name + ".ini"), std::ios::binary) << setting.ini;
                std::filesystem::copy_file(dir / (name + ".ini"), SettingsFile());
            }
            if (!rgbe::WriteFile(hdr, bytes)) return 1;
            std::ofstream(dir / (name + ".frames"), std::ios::binary) << RenderFrames(Table(), hdr);
        }
    }
    std::filesystem::remove(SettingsFile());
    return 0;
}
