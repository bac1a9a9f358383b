// Files from independent writers, decoded by an independent reader (stb_image), must give the
// frames our decoder gives.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "hdr/tone/channel.h"
#include "hdr_fixture.h"

#ifdef HAVE_STB
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace {

// The frame that stb_image's floats give: its values times 256 are ours, wherever the exponent
// byte is not 0 (stb reads those as 0; the writers use 0 only for black).
std::vector<uint32_t> FrameFromStb(const std::string& path, int& width, int& height, double upper,
                                   double ex) {
    int channels = 0;
    float* data = stbi_loadf(path.c_str(), &width, &height, &channels, 3);
    if (!data) return {};
    std::vector<float> values(data, data + size_t(width) * height * 3);
    stbi_image_free(data);
    float maximum = 0.0f;
    for (float& v : values) {
        v *= 256.0f;
        if (v > maximum) maximum = v;
    }
    const float scale = WhiteScale(maximum, upper);
    const float exponent = static_cast<float>(ex);
    std::vector<uint32_t> frame;
    for (int o = 0; o < height; ++o) {
        const float* row = values.data() + size_t(height - 1 - o) * width * 3;
        for (int x = 0; x < width; ++x)
            frame.push_back(PackBgra(ChannelByte(row[x * 3], scale, exponent),
                                     ChannelByte(row[x * 3 + 1], scale, exponent),
                                     ChannelByte(row[x * 3 + 2], scale, exponent)));
    }
    return frame;
}

void ExpectSameAsStb(const std::string& path) {
    for (double upper : {0.0, 40.0}) {
        int width = 0, height = 0;
        const std::vector<uint32_t> expected = FrameFromStb(path, width, height, upper, 0.4545);
        ASSERT_FALSE(expected.empty()) << stbi_failure_reason();
        Hdr hdr;
        OpenQuietly(hdr, path);
        ASSERT_EQ(hdr.width, width);
        ASSERT_EQ(hdr.height, height);
        std::vector<uint32_t> frame(expected.size());
        EXPECT_EQ(hdr.Decode(upper, 0.4545, frame.data()), width * height * 4);
        EXPECT_EQ(frame, expected);
    }
}

std::vector<float> Scene(int width, int height) {
    std::vector<float> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            rgb.push_back(0.05f * x);
            rgb.push_back(std::sin(0.3f * y) + 1.0f);
            rgb.push_back(x == y ? 300.0f : 0.0f);
        }
    return rgb;
}

// stb_image_write writes flat scanlines below width 8 and adaptive ones from 8 up.
TEST(Peers, StbImageWriteFiles) {
    for (int width : {1, 5, 7, 8, 33, 300}) {
        SCOPED_TRACE(width);
        const int height = 6;
        const std::string path = ScratchPath("stbw_" + std::to_string(width) + ".hdr");
        const std::vector<float> rgb = Scene(width, height);
        ASSERT_TRUE(stbi_write_hdr(path.c_str(), width, height, 3, rgb.data()));
        ExpectSameAsStb(path);
    }
}

// ImageMagick is a second independent writer (flat below width 8, like stb).
TEST(Peers, ImageMagickFiles) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_FAIL() << "convert missing";
    for (const char* size : {"5x4", "97x13"}) {
        SCOPED_TRACE(size);
        const std::string path = ScratchPath(std::string("im_") + size + ".hdr");
        const std::string command = std::string("convert -size ") + size +
                                    " -define gradient:angle=30 gradient:navy-orange -depth 16 " +
                                    path + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ExpectSameAsStb(path);
    }
}

}  // namespace
#endif
