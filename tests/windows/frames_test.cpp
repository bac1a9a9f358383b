// The module's frames against the native build's, byte for byte, on the images frame_dump wrote
// (every scanline form, several settings files). In the i686 build this is the product itself:
// float rounding, 32-bit sizes and the Windows C runtime must not change a byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/plugin/support.h"
#include "tests/windows/frame_render.h"
#include "tests/windows/module.h"

namespace {

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Frames, EqualTheNativeBuildsByteForByte) {
    // Wine shows the Linux root as drive Z:.
    const std::filesystem::path dir = "Z:" VORAVOZ_NATIVE_FRAMES;
    ASSERT_TRUE(std::filesystem::is_directory(dir))
        << dir << ": build the native preset's native_frames target first";
    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".hdr") continue;
        ++cases;
        // Names hold several dots (image.setting.hdr): build the neighbours' names by hand.
        const std::string base = entry.path().string().substr(0, entry.path().string().size() - 4);
        SCOPED_TRACE(base);
        std::filesystem::remove(SettingsFile());
        if (std::filesystem::exists(base + ".ini")) {
            std::filesystem::copy_file(base + ".ini", SettingsFile());
        }
        const std::string expected = FileBytes(base + ".frames");
        const std::string actual = RenderFrames(Table(), entry.path().string());
        EXPECT_EQ(actual.size(), expected.size());
        const auto differ =
            std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
        EXPECT_TRUE(actual == expected)
            << "first difference at byte " << (differ.first - actual.begin());
    }
    std::filesystem::remove(SettingsFile());
    EXPECT_GT(cases, 0) << "no images in " << dir;
}

}  // namespace
