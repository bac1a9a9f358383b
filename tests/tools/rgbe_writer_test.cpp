// The bytes of every form the test writer knows, pinned on small cases.

#include "tools/rgbe_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace {

using rgbe::Encoding;
using rgbe::FileForm;
using rgbe::Pixel;
using rgbe::Resolution;

// The defaults are the bytes the fixtures of the other tests have always had.
TEST(RgbeWriter, DefaultFormIsTheFirstHeaderAndImage) {
    // Header(5, 3) and Header(FileForm{}, 3, 5) give the same line, so the FileForm overload takes
    // its numbers in the order the resolution line writes them.
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 3 +X 5\n";
    EXPECT_EQ(rgbe::Header(5, 3), header);
    EXPECT_EQ(rgbe::Header(FileForm{}, 3, 5), header);
    const std::vector<Pixel> px = {{1, 2, 3, 128}, {4, 5, 6, 129}};
    // For each encoding, Image(form, 1, 2, px) must match Image(2, 1, px, encoding), so the two
    // overloads order their counts oppositely.
    for (Encoding encoding : {Encoding::kAdaptive, Encoding::kFlat, Encoding::kOldRuns}) {
        FileForm form;
        form.encoding = encoding;
        EXPECT_EQ(rgbe::Image(form, 1, 2, px), rgbe::Image(2, 1, px, encoding));
    }
    // The default is adaptive: 2,2,0,2 announce width 2, then each channel is written separately
    // as a copy of 2 bytes: 1,4 then 2,5 then 3,6 then 128,129.
    EXPECT_EQ(rgbe::Image(2, 1, px),
              "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n" +
                  Bytes({2, 2, 0, 2, 2, 1, 4, 2, 2, 5, 2, 3, 6, 2, 128, 129}));
}

struct ResolutionCase {
    Resolution resolution;
    // For example, kMinusYMinusX with 4 and 7 gives "-Y 4 -X 7".
    const char* text;  // for the numbers 4 and 7 in file order
};

// Eight cases cover both axis orders and every sign.
const ResolutionCase kResolutionCases[] = {
    {Resolution::kMinusYPlusX, "-Y 4 +X 7"}, {Resolution::kMinusYMinusX, "-Y 4 -X 7"},
    {Resolution::kPlusYPlusX, "+Y 4 +X 7"},  {Resolution::kPlusYMinusX, "+Y 4 -X 7"},
    {Resolution::kPlusXPlusY, "+X 4 +Y 7"},  {Resolution::kPlusXMinusY, "+X 4 -Y 7"},
    {Resolution::kMinusXPlusY, "-X 4 +Y 7"}, {Resolution::kMinusXMinusY, "-X 4 -Y 7"},
};

TEST(RgbeWriter, WritesEveryResolutionLine) {
    for (const ResolutionCase& c : kResolutionCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rgbe::ResolutionText(c.resolution, 4, 7), c.text);
        FileForm form;
        form.resolution = c.resolution;
        EXPECT_EQ(rgbe::Header(form, 4, 7),
                  std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n") + c.text + "\n");
    }
}

struct HeaderCase {
    const char* name;
    std::string format;
    std::vector<std::string> lines;
    bool crlf;
    std::string header;  // for 2 scanlines of 3 pixels, "-Y 2 +X 3"
};

// An empty format drops the FORMAT line, extra lines precede FORMAT in the given order, a FORMAT
// text in lines is written like any other line, and crlf ends every line, the blank one included,
// with "\r\n".
const HeaderCase kHeaderCases[] = {
    {"xyze", rgbe::kXyzeFormat, {}, false, "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 2 +X 3\n"},
    {"any-format-text", "weird text", {}, false, "#?RADIANCE\nFORMAT=weird text\n\n-Y 2 +X 3\n"},
    {"no-format-line", "", {}, false, "#?RADIANCE\n\n-Y 2 +X 3\n"},
    {"exposure",
     rgbe::kRgbeFormat,
     {"EXPOSURE=2.5"},
     false,
     "#?RADIANCE\nEXPOSURE=2.5\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n"},
    {"several-lines-in-order",
     rgbe::kXyzeFormat,
     {"EXPOSURE=2", "pfilt -x 3", "EXPOSURE=  0.5e-1"},
     false,
     "#?RADIANCE\nEXPOSURE=2\npfilt -x 3\nEXPOSURE=  0.5e-1\nFORMAT=32-bit_rle_xyze\n\n"
     "-Y 2 +X 3\n"},
    {"lines-after-the-format-line",
     "",
     {"FORMAT=32-bit_rle_rgbe", "EXPOSURE=4"},
     false,
     "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=4\n\n-Y 2 +X 3\n"},
    {"crlf",
     rgbe::kRgbeFormat,
     {},
     true,
     "#?RADIANCE\r\nFORMAT=32-bit_rle_rgbe\r\n\r\n-Y 2 +X 3\r\n"},
    {"crlf-with-exposure",
     rgbe::kXyzeFormat,
     {"EXPOSURE=8"},
     true,
     "#?RADIANCE\r\nEXPOSURE=8\r\nFORMAT=32-bit_rle_xyze\r\n\r\n-Y 2 +X 3\r\n"},
};

TEST(RgbeWriter, WritesTheHeaderLinesOfTheForm) {
    for (const HeaderCase& c : kHeaderCases) {
        SCOPED_TRACE(c.name);
        FileForm form;
        form.format = c.format;
        form.lines = c.lines;
        form.crlf = c.crlf;
        EXPECT_EQ(rgbe::Header(form, 2, 3), c.header);
    }
}

struct ScanlineCase {
    const char* name;
    std::vector<Pixel> row;
    Encoding encoding;
    std::string bytes;
};

// Flat writes the pixels as they are, even a leading black one. In old runs, 1,1,1,n repeats the
// previous pixel n times, so 258 pixels become 1 + 255 + 1 + 1.
const ScanlineCase kScanlineCases[] = {
    {"flat-starting-black",
     {{0, 0, 0, 0}, {9, 8, 7, 130}},
     Encoding::kFlat,
     Bytes({0, 0, 0, 0, 9, 8, 7, 130})},
    {"flat-black-row", std::vector<Pixel>(3, Pixel{0, 0, 0, 0}), Encoding::kFlat,
     std::string(12, '\0')},
    {"old-runs-of-black",
     {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {5, 5, 5, 128}},
     Encoding::kOldRuns,
     Bytes({0, 0, 0, 0, 1, 1, 1, 2, 5, 5, 5, 128})},
    {"old-runs-cut-at-255", std::vector<Pixel>(258, Pixel{3, 2, 1, 128}), Encoding::kOldRuns,
     Bytes({3, 2, 1, 128, 1, 1, 1, 255, 3, 2, 1, 128, 1, 1, 1, 1})},
    {"adaptive-run-and-copy",
     {{7, 1, 0, 128}, {7, 2, 0, 128}, {7, 3, 0, 128}, {7, 4, 0, 128}},
     Encoding::kAdaptive,
     Bytes({2, 2, 0, 4, 132, 7, 4, 1, 2, 3, 4, 132, 0, 132, 128})},
};

TEST(RgbeWriter, WritesTheScanlineForms) {
    for (const ScanlineCase& c : kScanlineCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rgbe::Scanline(c.row, c.encoding), c.bytes);
    }
}

// X first: the first number counts the scanlines (columns), and px lies in file order.
TEST(RgbeWriter, ImageWritesScanlinesInFileOrder) {
    const std::vector<Pixel> px = {{0, 0, 0, 0},   {1, 1, 2, 128}, {3, 3, 3, 129},
                                   {4, 4, 4, 130}, {5, 5, 5, 131}, {6, 6, 6, 132}};
    FileForm form;
    form.format = rgbe::kXyzeFormat;
    form.lines = {"EXPOSURE=2"};
    form.resolution = Resolution::kMinusXPlusY;
    form.crlf = true;
    form.encoding = Encoding::kFlat;
    // "-X 3 +Y 2" makes 3 scanlines of 2 pixels, and the flat form writes all six pixels in the
    // given order as 24 bytes.
    EXPECT_EQ(rgbe::Image(form, 3, 2, px),
              "#?RADIANCE\r\nEXPOSURE=2\r\nFORMAT=32-bit_rle_xyze\r\n\r\n-X 3 +Y 2\r\n" +
                  Bytes({0, 0, 0, 0,   1, 1, 2, 128, 3, 3, 3, 129,
                         4, 4, 4, 130, 5, 5, 5, 131, 6, 6, 6, 132}));
}

}  // namespace
