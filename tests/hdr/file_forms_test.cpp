// The forms the format's own tools write, each against the same pixels in the common form
// ("-Y H +X W", adaptive scanlines): flat scanlines that start with a black pixel, the eight
// resolution lines, and the FORMAT line.

#include <string>
#include <vector>

#include "hdr_fixture.h"
#include "tests/support/bytes.h"

namespace {

using rgbe::Pixel;

// The image maximum, and a fixed white point under a linear curve: every mantissa shows.
const ToneSettings kSettings[] = {{0.0, 0.4545}, {40.0, 1.0}};

// Opens bytes as the fixture name and decodes it.
DecodeResult DecodeFixture(const std::string& name, const std::string& bytes,
                           const ToneSettings& settings) {
    Hdr hdr;
    OpenQuietly(hdr, WriteFixture(name, bytes));
    return DecodeOpened(hdr, settings);
}

// Where a picture's black pixels lie; each shape blackens the first pixel of the first row.
enum class Black {
    kFirstPixel,  // the first pixel of every row
    kWholeRows,   // rows 0 and 2 of 4
    kLeadingRun,  // the first 5 pixels of every row (an old run after the first, in that form)
};

std::vector<Pixel> WithBlack(Black shape, int width, int height) {
    std::vector<Pixel> px = Gradient(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool black = shape == Black::kFirstPixel  ? x == 0
                               : shape == Black::kWholeRows ? y % 2 == 0
                                                            : x < 5;
            if (black) px[size_t(y) * width + x] = {0, 0, 0, 0};
        }
    return px;
}

// A flat scanline may begin with (0, 0, 0, 0), which is no marker: the row is read flat, not as
// an adaptive one of length 0, and the rows after it from where it ends.
TEST(FileForms, FlatRowsThatStartBlackDecodeLikeTheirAdaptiveTwin) {
    const int height = 4;
    const struct {
        const char* name;
        Black shape;
        rgbe::Encoding encoding;
    } shapes[] = {
        {"flat-first-pixel-black", Black::kFirstPixel, rgbe::Encoding::kFlat},
        {"flat-rows-black", Black::kWholeRows, rgbe::Encoding::kFlat},
        {"flat-black-then-more-black", Black::kLeadingRun, rgbe::Encoding::kFlat},
        {"old-runs-first-pixel-black", Black::kFirstPixel, rgbe::Encoding::kOldRuns},
        {"old-runs-rows-black", Black::kWholeRows, rgbe::Encoding::kOldRuns},
        {"old-runs-black-then-a-run", Black::kLeadingRun, rgbe::Encoding::kOldRuns},
    };
    for (const auto& shape : shapes) {
        for (int width : {1, 7, 8, 9, 300}) {
            const std::string name = std::string(shape.name) + "-w" + std::to_string(width);
            SCOPED_TRACE(name);
            const std::vector<Pixel> px = WithBlack(shape.shape, width, height);
            const std::string flat = rgbe::Image(width, height, px, shape.encoding);
            ASSERT_EQ(flat.substr(rgbe::Header(width, height).size(), 4), Bytes({0, 0, 0, 0}));
            const std::string twin = rgbe::Image(width, height, px);
            for (const ToneSettings& settings : kSettings) {
                const DecodeResult expected = DecodeFixture(name + "-twin.hdr", twin, settings);
                const DecodeResult r = DecodeFixture(name + ".hdr", flat, settings);
                ASSERT_EQ(expected.result, width * height * 4);
                EXPECT_EQ(r.failure, Failure::kNone);
                EXPECT_EQ(r.result, expected.result);
                EXPECT_EQ(r.frame, expected.frame);
            }
        }
    }
}

// Whichever line and whichever signs: 3 scanlines of 5 pixels are a frame 5 wide and 3 high,
// its rows the scanlines in file order, the first at the top.
TEST(FileForms, EachResolutionLineGivesItsScanlinesAsStored) {
    const int scanlines = 3, pixels = 5;
    const std::vector<Pixel> px = Gradient(pixels, scanlines);
    for (rgbe::Encoding encoding : {rgbe::Encoding::kAdaptive, rgbe::Encoding::kFlat}) {
        rgbe::FileForm common;
        common.encoding = encoding;
        const std::string common_bytes = rgbe::Image(common, scanlines, pixels, px);
        for (rgbe::Resolution resolution : rgbe::kResolutions) {
            const std::string name =
                std::string("resolution-") + rgbe::ResolutionName(resolution) +
                (encoding == rgbe::Encoding::kFlat ? "-flat.hdr" : "-adaptive.hdr");
            SCOPED_TRACE(name);
            rgbe::FileForm form = common;
            form.resolution = resolution;
            const std::string bytes = rgbe::Image(form, scanlines, pixels, px);
            Hdr hdr;
            OpenQuietly(hdr, WriteFixture(name, bytes));
            EXPECT_EQ(hdr.width, pixels);
            EXPECT_EQ(hdr.height, scanlines);
            for (const ToneSettings& settings : kSettings) {
                const DecodeResult expected = DecodeFixture("common.hdr", common_bytes, settings);
                const DecodeResult r = DecodeFixture(name, bytes, settings);
                ASSERT_EQ(expected.result, pixels * scanlines * 4);
                EXPECT_EQ(r.failure, Failure::kNone);
                EXPECT_EQ(r.frame, expected.frame);
            }
        }
    }
}

// Only RGBE and XYZE pixels can be shown; a file of any other kind fails each frame before its
// data is read, with the host's buffer untouched. The format's text is read without the white
// space around it, a CRLF header's carriage return included.
TEST(FileForms, AnotherPixelFormatFailsItsFramesUntouched) {
    const int width = 6, height = 2;
    const std::vector<Pixel> px = Gradient(width, height);
    const struct {
        const char* name;
        std::string format;
        bool crlf;
        Failure failure;
    } cases[] = {
        {"format-rgbe", rgbe::kRgbeFormat, false, Failure::kNone},
        {"format-rgbe-crlf-header", rgbe::kRgbeFormat, true, Failure::kNone},
        {"format-rgbe-carriage-return", std::string(rgbe::kRgbeFormat) + "\r", false,
         Failure::kNone},
        {"format-rgbe-trailing-space", std::string(rgbe::kRgbeFormat) + " ", true, Failure::kNone},
        {"no-format-line", "", false, Failure::kNone},
        {"format-float", "float", false, Failure::kOtherFormat},
        {"format-ascii-crlf-header", "ascii", true, Failure::kOtherFormat},
        {"format-rgbe-in-capitals", "32-BIT_RLE_RGBE", false, Failure::kOtherFormat},
    };
    const DecodeResult common = DecodeFixture("common.hdr", rgbe::Image(width, height, px), {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rgbe::FileForm form;
        form.format = c.format;
        form.crlf = c.crlf;
        Hdr hdr;
        OpenQuietly(
            hdr, WriteFixture(std::string(c.name) + ".hdr", rgbe::Image(form, height, width, px)));
        ASSERT_EQ(hdr.width, width);
        GuardedFrame host(size_t(width) * height);
        const int result = hdr.Decode(0.0, 0.4545, host.data());
        if (c.failure == Failure::kNone) {
            EXPECT_EQ(result, width * height * 4);
            EXPECT_EQ(host.Words(), common.frame);
        } else {
            EXPECT_EQ(result, -2);
            EXPECT_TRUE(host.Untouched());
        }
        EXPECT_EQ(DecodeOpened(hdr).failure, c.failure);
    }
}

}  // namespace
