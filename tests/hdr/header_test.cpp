/*
 * Tests the header reader: Hdr::ReadHeader splitting a buffer into lines, printing each line's
 * byte range and taking the size, format and exposure from those lines; MatchResolution parsing
 * one resolution line; and Hdr::Open reading the start of a file. ReadHeaderOf gathers one
 * ReadHeader call's return value, printed ranges and filled Hdr into a HeaderRead. Most tests loop
 * over a table of cases, each under SCOPED_TRACE so a failing check names its case.
 */
#include <string>
#include <vector>

#include "hdr/header/resolution.h"
#include "hdr_fixture.h"
#include "tests/support/small_stack.h"

namespace {

struct HeaderRead {
    int result;
    std::string diagnostics;
    Hdr hdr;
};

// Stdout is captured around this call alone, so diagnostics holds only the "start,end" ranges
// ReadHeader prints, one per header line.
void ReadHeaderOf(std::string bytes, HeaderRead& r) {
    testing::internal::CaptureStdout();
    r.result = r.hdr.ReadHeader(bytes.data(), static_cast<unsigned>(bytes.size()));
    r.diagnostics = testing::internal::GetCapturedStdout();
}

// Each range runs from a line's first byte to the byte after its line feed. In the lf case,
// "#?RADIANCE" plus its line feed is 11 bytes, giving 0,11; the 23-byte FORMAT line gives 11,34;
// the blank line gives 34,35; the 14-byte resolution line gives 35,49, which is also data_offset.
// With CRLF, every line is one byte longer.
TEST(ReadHeader, SplitsLinesAndReportsEachByteRange) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string diagnostics;
        int32_t data_offset;
    } cases[] = {
        {"lf", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 512 +X 768\n",
         "0,11\n11,34\n34,35\n35,49\n", 49},
        {"crlf", "#?RADIANCE\r\nFORMAT=32-bit_rle_rgbe\r\n\r\n-Y 512 +X 768\r\n",
         "0,12\n12,36\n36,38\n38,53\n", 53},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderRead r;
        // Pixel bytes follow the header, so a count of four lines shows that reading stops after
        // the resolution line.
        ReadHeaderOf(c.bytes + "pixel data\n", r);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.diagnostics, c.diagnostics);
        EXPECT_EQ(r.hdr.lines.size(), 4u);
        EXPECT_EQ(r.hdr.data_offset, c.data_offset);
        EXPECT_EQ(r.hdr.width, 768);
        EXPECT_EQ(r.hdr.height, 512);
    }
}

// A stored line of one character or none marks the end: the next line is read as the resolution
// line and is the last one read. So in the first case the later "-Y 9 +X 9" is never seen, and
// width is 3. A nul cuts the stored line, though the line still runs to its line feed, so "\0xyz"
// is stored empty and counts as short. Bytes with no line feed after them form no line.
TEST(ReadHeader, EndsAfterTheLineFollowingTheFirstShortLine) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        int32_t width;
    } cases[] = {
        {"one-character line",
         "#?RADIANCE\n#\n-Y 2 +X 3\n\n-Y 9 +X 9\n",
         {"#?RADIANCE", "#", "-Y 2 +X 3"},
         3},
        {"short first line", "\n-Y 2 +X 4\n", {"", "-Y 2 +X 4"}, 4},
        {"nul cuts a line",
         std::string("#?RAD\0IANCE\n\n-Y 2 +X 5\n", 23),
         {"#?RAD", "", "-Y 2 +X 5"},
         5},
        {"line starting with nul",
         std::string("AB\n\0xyz\n-Y 2 +X 6\n", 18),
         {"AB", "", "-Y 2 +X 6"},
         6},
        {"no line feed", "#?RADIANCE", {}, 0},
        {"bytes after the last line feed form no line", "#?RADIANCE\nFORMAT", {"#?RADIANCE"}, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderRead r;
        ReadHeaderOf(c.bytes, r);
        EXPECT_EQ(r.hdr.lines, c.lines);
        EXPECT_EQ(r.hdr.width, c.width);
    }
}

// None of the 300 lines is short, so only the cap ends the reading. data_offset lands on the first
// byte of the 257th line, the one after the last line kept.
TEST(ReadHeader, StopsAfter256Lines) {
    std::string many;
    for (int i = 0; i < 300; ++i) many += "# comment " + std::to_string(i) + "\n";
    HeaderRead r;
    ReadHeaderOf(many, r);
    ASSERT_EQ(r.hdr.lines.size(), 256u);
    EXPECT_EQ(r.hdr.lines.back(), "# comment 255");
    EXPECT_EQ(r.hdr.data_offset, static_cast<int32_t>(many.find("# comment 256")));
}

// None of the three lines is short, and the bytes end after the third line feed, so the reading
// stops without a blank line.
TEST(ReadHeader, StopsAtTheLastLineFeed) {
    HeaderRead few;
    ReadHeaderOf("#?RADIANCE\nX=1\n-Y 7 +X 8\n", few);
    EXPECT_EQ(few.hdr.lines.size(), 3u);
    EXPECT_EQ(few.hdr.height, 7);  // the last line read is the one searched
}

// FORMAT's value is trimmed of spaces, tabs and a carriage return, and the key counts only in
// upper case at a line's start. The last FORMAT line wins, and an unknown value gives kOther.
// Valid exposures multiply, so 0.5 and 3 give 1.5. Zero, negative, nan, inf and unparsable values
// are left out, and 0x1p-3 reads as 0.125.
TEST(ReadHeader, ReadsTheFormatAndExposureLines) {
    struct Case {
        const char* name;
        std::string lines;  // between "#?RADIANCE\n" and the blank line
        std::string format;
        PixelFormat pixel_format;
        double exposure;
    } cases[] = {
        {"none", "", "", PixelFormat::kRgbe, 1.0},
        {"rgbe", "FORMAT=32-bit_rle_rgbe\n", "32-bit_rle_rgbe", PixelFormat::kRgbe, 1.0},
        {"rgbe-crlf", "FORMAT=32-bit_rle_rgbe\r\n", "32-bit_rle_rgbe", PixelFormat::kRgbe, 1.0},
        {"xyze-padded", "FORMAT= \t32-bit_rle_xyze \r\n", "32-bit_rle_xyze", PixelFormat::kXyze,
         1.0},
        {"last-format-counts", "FORMAT=32-bit_rle_xyze\nFORMAT=32-bit_rle_rgbe\n",
         "32-bit_rle_rgbe", PixelFormat::kRgbe, 1.0},
        {"other-format", "FORMAT=32-bit_rle_rgbe2\n", "32-bit_rle_rgbe2", PixelFormat::kOther, 1.0},
        {"empty-format", "FORMAT=\n", "", PixelFormat::kRgbe, 1.0},
        {"format-not-at-start", " FORMAT=32-bit_rle_xyze\n", "", PixelFormat::kRgbe, 1.0},
        {"lower-case-key", "format=32-bit_rle_xyze\n", "", PixelFormat::kRgbe, 1.0},
        {"one-exposure", "EXPOSURE=0.25\n", "", PixelFormat::kRgbe, 0.25},
        {"exposures-multiply", "EXPOSURE=0.5\r\nEXPOSURE= 3\n", "", PixelFormat::kRgbe, 1.5},
        {"bad-exposures-left-out",
         "EXPOSURE=0\nEXPOSURE=-2\nEXPOSURE=nan\nEXPOSURE=inf\nEXPOSURE=x\nEXPOSURE=4\n", "",
         PixelFormat::kRgbe, 4.0},
        {"exposure-not-at-start", "\tEXPOSURE=4\nexposure=4\n", "", PixelFormat::kRgbe, 1.0},
        {"hexadecimal-exposure", "EXPOSURE=0x1p-3\n", "", PixelFormat::kRgbe, 0.125},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderRead r;
        // The blank line after the case's lines is the short line, so height 2 shows the
        // resolution line after it was still read.
        ReadHeaderOf("#?RADIANCE\n" + c.lines + "\n-Y 2 +X 3\n", r);
        EXPECT_EQ(r.hdr.format, c.format);
        EXPECT_EQ(r.hdr.pixel_format, c.pixel_format);
        EXPECT_EQ(r.hdr.exposure, c.exposure);
        EXPECT_EQ(r.hdr.height, 2);
    }
}

// The first number always counts the scanlines, so "+X 768 -Y 512" gives height 768 and width 512.
// Signs and letter case don't matter, and the pair may start anywhere in the line. Each letter
// needs a space after it, the two letters must differ, exactly one space must join the two parts,
// the first full pair wins, and a number above 2147483647 fails.
TEST(MatchResolution, AcceptsEitherAxisFirst) {
    struct Case {
        const char* line;
        bool match;
        int32_t height, width;
    } cases[] = {
        {"-Y 512 +X 768", true, 512, 768},
        {"+Y 512 -X 768", true, 512, 768},
        {"-y 512 +x 768", true, 512, 768},
        {" -Y 512 +X 768\r", true, 512, 768},
        {"res -Y 512 +X 768 # comment", true, 512, 768},
        {"-Y 0512 +X 0768", true, 512, 768},
        {"-Y     1080 +X     1920", true, 1080, 1920},  // Radiance 5.4's right-aligned columns
        {"-Y 1 +X 2 -Y 3 +X 4", true, 1, 2},
        // X first (what protate writes): 768 scanlines of 512 pixels.
        {"+X 768 -Y 512", true, 768, 512},
        {"-X 768 -Y 512", true, 768, 512},
        {"+x 768 +y 512", true, 768, 512},
        {"-X     1920 +Y     1080\r", true, 1920, 1080},
        {"+X 1 -Y 2 -Y 3 +X 4", true, 1, 2},
        {"+X 768  -Y 512", false, 0, 0},
        {"+X 768 +X 512", false, 0, 0},
        {"-Y 768 -Y 512", false, 0, 0},
        {"-X 2147483648 +Y 1", false, 0, 0},
        {"-Y 512  +X 768", false, 0, 0},
        {"-Y512 +X 768", false, 0, 0},
        {"*Y 512 +X 768", false, 0, 0},
        {"-Y 512 +X", false, 0, 0},
        {"-Y 2147483647 +X 1", true, 2147483647, 1},
        {"-Y 2147483648 +X 1", false, 0, 0},
        {"-Y 1 +X 99999999999999999999", false, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        int32_t height = 0, width = 0;
        EXPECT_EQ(MatchResolution(c.line, height, width), c.match);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(width, c.width);
    }
}

// "+X 768 +X 512" follows the blank line, so it is the last line read even though nothing matches.
// data_offset 26 is 11 + 1 + 14, the bytes of the three lines, which leaves "xx" as data.
TEST(MatchResolution, UnmatchedLineStillEndsTheHeader) {
    HeaderRead r;
    ReadHeaderOf("#?RADIANCE\n\n+X 768 +X 512\nxx", r);
    EXPECT_EQ(r.hdr.width, 0);
    EXPECT_EQ(r.hdr.height, 0);
    EXPECT_EQ(r.hdr.data_offset, 26);
}

// Windows gives a thread 1 MiB of stack; the longest line the reader can see must not crash.
TEST(MatchResolution, LongestLinesOnAOneMegabyteStack) {
    // ok is captured by reference to carry the lambda's outcome out. Runs of 65530 digits overflow
    // an int and fail, and the spaced "-Y 1" fails for lack of an X part. The 65000 spaces between
    // a letter and its number still match.
    bool ok = false;
    ASSERT_TRUE(RunOnOneMebibyteStack([&] {
        std::string digits(65530, '7');
        int32_t h = 0, w = 0;
        ok = !MatchResolution("-Y " + digits, h, w);
        ok = ok && !MatchResolution("-Y " + digits + " +X " + digits, h, w);
        ok = ok && !MatchResolution(std::string(65530, ' ') + "-Y 1", h, w);
        ok = ok && MatchResolution("-Y" + std::string(65000, ' ') + "5 +X 6", h, w) && h == 5 &&
             w == 6;
    }));
    EXPECT_TRUE(ok);
}

// Only a null path gives -1. A missing file gives 1 but holds no file, so the result alone doesn't
// show that a file is open. In the last case the x line's line feed lies past the bytes read, so
// only "#?RADIANCE" forms a line, printed as 0,11, and data_offset stays 11.
TEST(Open, ReadsTheHeaderOfWhatItOpens) {
    enum class Source { kNullPath, kMissingFile, kBytes };
    const struct {
        const char* name;
        Source source;
        std::string bytes;  // the file's, for kBytes
        int result;
        bool holds_file;
        std::string diagnostics;  // what Open prints: each header line's byte range
        size_t lines;
        int32_t width, data_offset;
    } cases[] = {
        {"null path", Source::kNullPath, "", -1, false, "", 0, 0, 0},
        {"missing file", Source::kMissingFile, "", 1, false, "", 0, 0, 0},
        {"empty file", Source::kBytes, "", 1, true, "", 0, 0, 0},
        // Only the first 64 KiB are read: a resolution line beyond them is never seen.
        {"resolution past 64 KiB", Source::kBytes,
         "#?RADIANCE\n" + std::string(65536, 'x') + "\n\n-Y 1 +X 1\n", 1, true, "0,11\n", 1, 0, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.source == Source::kBytes ? WriteFixture("open.hdr", c.bytes)
                                                            : ScratchPath("does-not-exist.hdr");
        Hdr hdr;
        testing::internal::CaptureStdout();
        EXPECT_EQ(hdr.Open(c.source == Source::kNullPath ? nullptr : path.c_str()), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.diagnostics);
        EXPECT_EQ(hdr.file != nullptr, c.holds_file);
        EXPECT_EQ(hdr.lines.size(), c.lines);
        EXPECT_EQ(hdr.width, c.width);
        EXPECT_EQ(hdr.data_offset, c.data_offset);
    }
}

}  // namespace
