// The module's frames against the native build's, byte for byte, on the images frame_dump wrote
// (tests/windows/frame_images.h: every scanline form, several settings files). In the i686
// build this is the product itself: float rounding, 32-bit sizes and the Windows C runtime must
// not change a byte. Every image but the one made to fail must decode here too: failures
// compared with failures would prove nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/plugin/support.h"
#include "tests/windows/frame_images.h"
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
    for (const FrameImage& image : FrameImages()) {
        for (const FrameSetting& setting : kFrameSettings) {
            const std::string base =
                (dir / (std::string(image.name) + "." + setting.name)).string();
            SCOPED_TRACE(base);
            ASSERT_TRUE(std::filesystem::exists(base + ".frames"));
            std::filesystem::remove(SettingsFile());
            if (setting.ini != nullptr) std::filesystem::copy_file(base + ".ini", SettingsFile());
            const std::string expected = FileBytes(base + ".frames");
            int written = 0;
            const std::string actual = RenderFrames(Table(), base + ".hdr", &written);
            EXPECT_EQ(written, image.fails_with == Failure::kNone ? 3 : 0)
                << "frames written of the three read";
            EXPECT_EQ(actual.size(), expected.size());
            const auto differ =
                std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
            EXPECT_TRUE(actual == expected)
                << "first difference at byte " << (differ.first - actual.begin());
        }
    }
    std::filesystem::remove(SettingsFile());
}

}  // namespace
