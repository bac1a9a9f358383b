#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hdr/scanline/scanline.h"
#include "hdr_fixture.h"
#include "tests/support/bytes.h"

namespace {

using rgbe::Pixel;

std::string OnePixel(Pixel p) {
    return rgbe::Image(1, 1, {p});
}

uint32_t Bgra(int blue, int green, int red) {
    return 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

TEST(Decode, ToneMapsWithTheExactFloatWidths) {
    struct Case {
        const char* name;
        std::string file;
        double upper, ex;
        std::vector<uint32_t> frame;
    } cases[] = {
        {"image maximum", OnePixel({128, 64, 32, 129}), 0.0, 0.4545, {Bgra(135, 186, 255)}},
        {"white point 512", OnePixel({128, 64, 32, 129}), 512.0, 0.4545, {Bgra(99, 135, 186)}},
        {"41 * float(1/41) is 0.99999994", OnePixel({41, 0, 0, 128}), 0.0, 1.0, {Bgra(0, 0, 254)}},
        {"the power rounds up to 1", OnePixel({41, 0, 0, 128}), 0.0, 0.4545, {Bgra(0, 0, 255)}},
        {"above the white point saturates",
         OnePixel({3, 2, 1, 128}),
         2.0,
         1.0,
         {Bgra(127, 255, 255)}},
        {"truncation, not rounding", OnePixel({1, 0, 0, 128}), 2.0, 1.0, {Bgra(0, 0, 127)}},
        {"exponent 0 makes everything white",
         rgbe::Image(2, 1, {{0, 0, 0, 0}, {9, 9, 9, 130}}),
         0.0,
         0.0,
         {0xFFFFFFFF, 0xFFFFFFFF}},
        {"all black", OnePixel({0, 0, 0, 0}), 0.0, 0.4545, {0xFF000000}},
        {"negative white point uses the maximum",
         OnePixel({128, 64, 32, 129}),
         -1.0,
         0.4545,
         {Bgra(135, 186, 255)}},
        {"NaN white point uses the maximum",
         OnePixel({128, 64, 32, 129}),
         std::nan(""),
         0.4545,
         {Bgra(135, 186, 255)}},
        // Exponent byte 255: 2 * 2^127 overflows to +inf.
        {"infinity under a white point",
         OnePixel({2, 1, 0, 255}),
         1.0,
         0.4545,
         {Bgra(0, 255, 255)}},
        {"infinite maximum: finite channels 0, infinite ones NaN (0)",
         OnePixel({2, 1, 0, 255}),
         0.0,
         0.4545,
         {Bgra(0, 0, 0)}},
        // Exponent byte 0 is not zero: 1 * 2^-128, whose reciprocal overflows float.
        {"subnormal maximum: infinite scale",
         OnePixel({1, 0, 0, 0}),
         0.0,
         0.4545,
         {Bgra(0, 0, 255)}},
        {"negative exponent on a zero channel",
         OnePixel({128, 0, 0, 129}),
         0.0,
         -1.0,
         {Bgra(255, 255, 255)}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeResult r = DecodeBytes(c.file, {c.upper, c.ex});
        EXPECT_EQ(r.result, static_cast<int>(c.frame.size() * 4));
        EXPECT_EQ(r.frame, c.frame);
    }
}

TEST(Decode, WritesRowsBottomUpAndReturnsTheByteCount) {
    DecodeResult two = DecodeBytes(rgbe::Image(1, 2, {{0, 0, 0, 0}, {128, 128, 128, 129}}));
    EXPECT_EQ(two.frame, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000}));

    std::vector<Pixel> px(6, Pixel{10, 20, 30, 128});
    px[0] = {200, 0, 0, 128};  // first file row, first pixel: the buffer's second row
    DecodeResult six = DecodeBytes(rgbe::Image(3, 2, px), {200.0, 1.0});
    EXPECT_EQ(six.result, 24);
    EXPECT_EQ(six.frame[3], Bgra(0, 0, 255));
    EXPECT_EQ(six.frame[0], Bgra(38, 25, 12));
}

TEST(Decode, RunAndCopyCodes) {
    // One component each: run of 1 (129), copy of 0, run of 127 (255), copy of 128 (128).
    std::string row = Bytes({2, 2, 1, 0});
    for (int c = 0; c < 4; ++c) {
        row += Bytes({129, 128, 0, 255, c == 3 ? 128 : 64, 128});
        for (int i = 0; i < 128; ++i) row += static_cast<char>(c == 3 ? 128 : i);
    }
    DecodeResult r = DecodeBytes(rgbe::Header(256, 1) + row, {128.0, 1.0});
    ASSERT_EQ(r.result, 256 * 4);
    EXPECT_EQ(r.frame[0], Bgra(255, 255, 255));
    EXPECT_EQ(r.frame[1], Bgra(127, 127, 127));
    EXPECT_EQ(r.frame[127], Bgra(127, 127, 127));
    EXPECT_EQ(r.frame[128], Bgra(0, 0, 0));
    EXPECT_EQ(r.frame[255], Bgra(253, 253, 253));
}

TEST(Decode, ShortScanlineLeavesBlack) {
    // Length 2 of width 4.
    std::string codes;
    for (int c = 0; c < 4; ++c) codes += Bytes({130, 128});
    DecodeResult r = DecodeBytes(rgbe::Header(4, 1) + Bytes({2, 2, 0, 2}) + codes, {0.0, 1.0});
    ASSERT_EQ(r.result, 16);
    EXPECT_EQ(r.frame, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000}));
    // The same bytes after another marker are flat pixels, too few for the width.
    EXPECT_EQ(DecodeBytes(rgbe::Header(4, 1) + Bytes({7, 7, 0, 2}) + codes).failure,
              Failure::kFileEndsEarly);
}

TEST(Decode, FlatScanlinesDecodeLikeAdaptiveOnes) {
    for (int width : {1, 5, 7, 16, 40}) {
        SCOPED_TRACE(width);
        const std::vector<Pixel> px = Gradient(width, 3);
        DecodeResult adaptive = DecodeBytes(rgbe::Image(width, 3, px));
        DecodeResult flat = DecodeBytes(rgbe::Image(width, 3, px, rgbe::Encoding::kFlat));
        ASSERT_EQ(adaptive.result, width * 3 * 4);
        EXPECT_EQ(flat.result, adaptive.result);
        EXPECT_EQ(flat.frame, adaptive.frame);
    }
}

TEST(Decode, OldRunsRepeatThePreviousPixel) {
    // Blue bytes of 64 and 32 make the adaptive reading's length exceed the width.
    const std::string a = Bytes({128, 0, 64, 129}), b = Bytes({0, 64, 32, 129});
    const std::string run1 = Bytes({1, 1, 1, 1});
    // Row 1: a, run of 2, b, run 1, then run 1 << 8: 1 + 2 + 1 + 1 + 256 = 261 pixels.
    std::string file = rgbe::Header(261, 2) + a + Bytes({1, 1, 1, 2}) + b + run1 + run1;
    // Row 2: a run of 0 covers nothing but still shifts the next: 1 + 0 + 256 + 1 + 2 + 1.
    file += b + Bytes({1, 1, 1, 0}) + run1 + a + Bytes({1, 1, 1, 2}) + b;
    DecodeResult r = DecodeBytes(file, {256.0, 1.0});
    ASSERT_EQ(r.result, 261 * 2 * 4);
    const uint32_t pa = Bgra(127, 0, 255), pb = Bgra(63, 127, 0);
    // Buffer row 0 is the file's second row.
    const std::vector<uint32_t> row0(r.frame.begin(), r.frame.begin() + 261);
    const std::vector<uint32_t> row1(r.frame.begin() + 261, r.frame.end());
    std::vector<uint32_t> expect0(261, pb), expect1(261, pb);
    expect0[257] = expect0[258] = expect0[259] = pa;
    expect1[0] = expect1[1] = expect1[2] = pa;
    EXPECT_EQ(row0, expect0);
    EXPECT_EQ(row1, expect1);
}

TEST(Decode, DamagedScanlinesFailWithTheBufferUntouched) {
    const std::string marker = Bytes({2, 2, 0, 4});
    auto components = [](const std::string& one) {
        std::string s;
        for (int c = 0; c < 4; ++c) s += one;
        return s;
    };
    const std::string good = marker + components(Bytes({132, 1}));
    const std::string flat = Bytes({9, 9, 9, 128});
    // An unmarked scanline is only ever read flat, so it reports a flat reason.
    struct Case {
        const char* name;
        std::string file;
        Failure failure;
    } cases[] = {
        {"length above width",
         rgbe::Header(4, 1) + Bytes({2, 2, 0, 5}) + components(Bytes({133, 1})),
         Failure::kLengthAboveWidth},
        {"run past its component", rgbe::Header(4, 1) + marker + components(Bytes({133, 1})),
         Failure::kRunPastLength},
        {"copy past its component",
         rgbe::Header(4, 1) + marker + components(Bytes({5, 1, 1, 1, 1, 1})),
         Failure::kCopyPastLength},
        {"codes of 0 use up the block", rgbe::Header(4, 1) + marker + std::string(64, '\0'),
         Failure::kBeyondBytesRead},
        {"file ends before its last scanline", rgbe::Header(4, 2) + good, Failure::kFileEndsEarly},
        {"file ends inside a scanline", rgbe::Header(4, 1) + good.substr(0, good.size() - 1),
         Failure::kFileEndsEarly},
        {"flat pixels run out", rgbe::Header(4, 1) + Bytes({9, 9, 9, 128, 9, 9, 9, 128}),
         Failure::kFileEndsEarly},
        {"old run with no earlier pixel", rgbe::Header(2, 1) + Bytes({1, 1, 1, 1, 9, 9, 9, 128}),
         Failure::kOldRunFirst},
        {"old run past width",
         rgbe::Header(3, 1) + Bytes({9, 9, 9, 128, 1, 1, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0}),
         Failure::kOldRunPastWidth},
        // Width 1: one read of a scanline is its largest encoding, 12 bytes; after it come one
        // more code and value, then a flat pixel that would end the image.
        {"a code past the bytes read",
         rgbe::Header(1, 2) + Bytes({2, 2, 0, 1, 129, 9, 129, 9, 129, 9, 0, 0, 1, 128}) + flat,
         Failure::kBeyondBytesRead},
        {"a run's value past the bytes read",
         rgbe::Header(1, 2) + Bytes({2, 2, 0, 1, 129, 9, 129, 9, 129, 9, 0, 129, 128}) + flat,
         Failure::kBeyondBytesRead},
        {"a copy's values past the bytes read",
         rgbe::Header(1, 2) + Bytes({2, 2, 0, 1, 129, 9, 129, 9, 129, 9, 0, 1, 128}) + flat,
         Failure::kBeyondBytesRead},
        // 2, 2 without a third byte is no marker: a flat pixel cut short.
        {"file ends two bytes into a scanline",
         rgbe::Header(1, 2) + Bytes({2, 2, 0, 1, 1, 9, 1, 9, 1, 9, 1, 128, 2, 2}),
         Failure::kFileEndsEarly},
        {"file ends three bytes into a marked scanline",
         rgbe::Header(1, 2) + Bytes({2, 2, 0, 1, 1, 9, 1, 9, 1, 9, 1, 128, 2, 2, 0}),
         Failure::kFileEndsEarly},
        {"shift beyond 32 bits",
         rgbe::Header(3, 1) + Bytes({9, 9, 9, 128}) + Bytes({1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0}) +
             Bytes({1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1}),
         Failure::kOldRunPastWidth},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeResult r = DecodeBytes(c.file);
        EXPECT_EQ(r.result, -2);
        EXPECT_EQ(r.failure, c.failure);
        for (uint32_t word : r.frame) ASSERT_EQ(word, kGuardWord);
    }
    EXPECT_EQ(DecodeBytes(rgbe::Header(4, 1) + good).result, 16);
}

// Each limit that a scanline can reach exactly: copies that end at the last byte of the one read
// of the largest encoding (width 1: 12 bytes, with the next scanline after them), and the same
// scanline as the end of the data.
TEST(Decode, ScanlinesThatReachALimitExactlyDecode) {
    const std::string copies = Bytes({2, 2, 0, 1, 1, 9, 1, 8, 1, 7, 1, 128});
    const std::string expected = rgbe::Image(1, 2, {{9, 8, 7, 128}, {9, 8, 7, 128}});
    for (const std::string& data : {copies + copies, copies + Bytes({9, 8, 7, 128})}) {
        const DecodeResult r = DecodeBytes(rgbe::Header(1, 2) + data);
        EXPECT_EQ(r.failure, Failure::kNone);
        EXPECT_EQ(r.result, 8);
        EXPECT_EQ(r.frame, DecodeBytes(expected).frame);
    }
}

TEST(Decode, NegativeSizesFailBeforeAnything) {
    for (int32_t Hdr::*size : {&Hdr::width, &Hdr::height}) {
        Hdr hdr;
        OpenQuietly(hdr, WriteFixture("negative.hdr", OnePixel({1, 2, 3, 128})));
        hdr.*size = -1;
        GuardedFrame frame(1);
        EXPECT_EQ(DecodeFrame(hdr, {}, frame.data()).failure, Failure::kNegativeSize);
        EXPECT_EQ(hdr.Decode(0.0, 0.4545, frame.data()), -2);
        EXPECT_TRUE(frame.Untouched());
    }
}

TEST(Decode, SizesThatCannotBeRepresentedFailBeforeAnyWrite) {
    for (const char* res : {"-Y 32768 +X 32768", "-Y 1 +X 2147483647", "-Y 2147483647 +X 2"}) {
        SCOPED_TRACE(res);
        const std::string path =
            WriteFixture("huge.hdr", std::string("#?RADIANCE\n\n") + res + "\n" + "\x02\x02");
        Hdr hdr;
        OpenQuietly(hdr, path);
        GuardedFrame frame(1);
        EXPECT_EQ(hdr.Decode(0.0, 0.4545, frame.data()), -2);
        EXPECT_EQ(DecodeFrame(hdr, {}, frame.data()).failure, Failure::kByteCountTooLarge);
        EXPECT_TRUE(frame.Untouched());
    }
}

TEST(Decode, NullBufferGetsNothing) {
    Hdr hdr;
    OpenQuietly(hdr, WriteFixture("one.hdr", OnePixel({1, 2, 3, 128})));
    EXPECT_EQ(hdr.Decode(0.0, 0.4545, nullptr), 0);
}

TEST(Decode, WithoutAFileLeavesTheBufferUntouched) {
    Hdr missing;
    OpenQuietly(missing, ScratchPath("missing.hdr"));
    GuardedFrame frame(1);
    EXPECT_EQ(missing.Decode(0.0, 0.4545, frame.data()), 0);
    EXPECT_TRUE(frame.Untouched());
}

TEST(Decode, SecondDecodeSeeksBackAndGivesTheSameFrame) {
    Hdr hdr;
    OpenQuietly(hdr, WriteFixture("one.hdr", OnePixel({1, 2, 3, 128})));
    uint32_t first = kGuardWord, second = kGuardWord;
    EXPECT_EQ(hdr.Decode(0.0, 1.0, &first), 4);
    EXPECT_EQ(hdr.Decode(0.0, 1.0, &second), 4);
    EXPECT_EQ(second, first);
}

TEST(Decode, WithoutAResolutionLineGivesNoFrame) {
    DecodeResult no_resolution = DecodeBytes("#?RADIANCE\n\n+X 1 +X 1\n\x02\x02\x00\x01");
    EXPECT_EQ(no_resolution.result, 0);
}

}  // namespace

namespace {

// The looser reading of the adaptive form: a run or copy is checked against the width only, so
// it may pass the scanline's length. True when block reads as one whole scanline that way.
bool LooserReadingAccepts(const std::string& block, int64_t width) {
    const auto byte = [&](size_t k) { return uint8_t(block[k]); };
    const int64_t length = byte(2) * 256 + byte(3);
    if (length > width) return false;
    size_t k = 4;
    for (int c = 0; c < 4; ++c) {
        for (int64_t m = 0; m < length;) {
            if (k >= block.size()) return false;
            const int code = byte(k++);
            const int64_t count = code > 128 ? code - 128 : code;
            const size_t bytes = code > 128 ? 1 : size_t(code);
            if (m + count > width || bytes > block.size() - k) return false;
            k += bytes;
            m += count;
        }
    }
    return true;
}

// Some writers use the flat form at every width. Read as adaptive, a flat scanline whose first
// pixel has a blue mantissa of 0 has its exponent byte for a length; the looser reading takes
// it as adaptive data and decodes garbage, and ours finds a run past that length. Unmarked, it
// is read flat in any case.
TEST(Decode, FlatScanlineThatTheLooserReadingTakesForAdaptive) {
    const int width = 640, height = 2;
    std::vector<Pixel> px = Gradient(width, height);
    px[0] = {200, 40, 0, 130};  // read as adaptive: marker bytes 200 and 40, length 130
    const std::string file = rgbe::Image(width, height, px, rgbe::Encoding::kFlat);
    const std::string first = file.substr(rgbe::Header(width, height).size());
    ASSERT_TRUE(LooserReadingAccepts(first, width));
    std::string padded = first + std::string(kDataSlack, '\0');  // the slack the decoder may load
    std::vector<uint8_t> row(size_t(width) * 4 + kRowSlack);
    const size_t available = std::min(size_t(MaxScanlineBytes(width)), first.size());
    size_t used = 0;
    EXPECT_NE(DecodeAdaptiveRow(reinterpret_cast<const uint8_t*>(padded.data()), available,
                                RowView(row.data(), width), used),
              Failure::kNone);

    const DecodeResult flat = DecodeBytes(file);
    const DecodeResult adaptive = DecodeBytes(rgbe::Image(width, height, px));
    ASSERT_EQ(flat.result, width * height * 4);
    EXPECT_EQ(flat.frame, adaptive.frame);
}

}  // namespace

namespace {

// The host asks for the size that it was told when the file was opened; a file that now gives
// another (or none: a file that cannot be opened is 0 x 0) fails with the buffer untouched.
TEST(DecodeFile, AnotherSizeThanAskedFailsUntouched) {
    const std::string path =
        WriteFixture("sized.hdr", rgbe::Image(3, 2, std::vector<Pixel>(6, Pixel{9, 9, 9, 128})));
    const std::string missing = ScratchPath("absent.hdr");
    const struct {
        const char* name;
        const std::string& path;
        int32_t width, height;
        Failure failure;
    } cases[] = {
        {"the size asked", path, 3, 2, Failure::kNone},
        {"width and height swapped", path, 2, 3, Failure::kOtherSize},
        {"fewer rows", path, 3, 1, Failure::kOtherSize},
        {"the same pixels in one row", path, 6, 1, Failure::kOtherSize},
        {"no file", missing, 3, 2, Failure::kOtherSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedFrame frame(size_t(c.width) * size_t(c.height));
        const DecodeOutcome outcome =
            DecodeFile(c.path.c_str(), c.width, c.height, {}, frame.data());
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_TRUE(c.failure == Failure::kNone ? frame.GuardsIntact() : frame.Untouched());
    }
}

}  // namespace
