// The images the builds' frames are compared on decode, natively, to the frame of their pixels
// written in the adaptive form, so each scanline form is read as the form it was written in;
// the one made to fail fails for its reason. A fixture that cannot be decoded would otherwise pass
// the comparison as a failure equal to a failure.

#include <gtest/gtest.h>

#include "tests/hdr/hdr_fixture.h"
#include "tests/windows/frame_images.h"

namespace {

TEST(FrameImages, DecodeAsTheirPixelsOrFailAsMadeTo) {
    for (const FrameImage& image : FrameImages()) {
        SCOPED_TRACE(image.name);
        const DecodeResult r = DecodeBytes(image.Bytes());
        EXPECT_EQ(r.failure, image.fails_with);
        if (image.fails_with != Failure::kNone) {
            EXPECT_EQ(r.result, -2);
            continue;
        }
        EXPECT_EQ(r.result, image.width * image.height * 4);
        rgbe::FileForm form;
        form.format = image.format;
        const std::string adaptive = rgbe::Image(form, image.height, image.width, image.pixels);
        EXPECT_TRUE(r.frame == DecodeBytes(adaptive).frame);
    }
}

}  // namespace
