// Frames decoded with their rows split into bands on threads of their own: every band count gives
// the frame and the failure of one band, which the reference decoder gives too, wherever the
// damage, the white point's pixels or the ties of clip's counts lie.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "hdr/format/format.h"
#include "hdr_fixture.h"
#include "reference_decode.h"
#include "tests/support/bytes.h"

namespace {

using rgbe::Pixel;

const int kBandCounts[] = {1, 2, 3, 8};

DecodeResult InBands(const std::string& path, const ToneSettings& settings, int bands,
                     LookupPath lookup = FastestLookupPath()) {
    Hdr hdr;
    OpenQuietly(hdr, path);
    return DecodeOpened(hdr, settings, lookup, nullptr, bands);
}

DecodeResult Reference(const std::string& path, const ToneSettings& settings) {
    Hdr hdr;
    OpenQuietly(hdr, path);
    GuardedFrame frame(size_t(hdr.width) * size_t(hdr.height));
    DecodeResult r;
    r.result = ReferenceDecode(hdr, settings, frame.data());
    r.frame = frame.Words();
    return r;
}

// The file of bytes at every band count, on the scalar path and the fastest: the reference's
// result and frame (untouched on failure), and failure as the reason.
void ExpectAlikeInEveryBandCount(const std::string& bytes,
                                 const std::vector<ToneSettings>& settings, Failure failure) {
    const std::string path = WriteFixture("bands.hdr", bytes);
    for (const ToneSettings& s : settings) {
        SCOPED_TRACE("upper " + std::to_string(s.upper) + " clip " + std::to_string(s.clip));
        const DecodeResult reference = Reference(path, s);
        for (LookupPath lookup : {LookupPath::kScalar, FastestLookupPath()}) {
            for (int bands : kBandCounts) {
                SCOPED_TRACE(std::to_string(bands) + " bands");
                const DecodeResult r = InBands(path, s, bands, lookup);
                ASSERT_EQ(r.failure, failure);
                ASSERT_EQ(r.result, reference.result);
                ASSERT_TRUE(r.frame == reference.frame);
            }
        }
    }
}

// A good adaptive scanline of width pixels, all of one value.
std::string GoodRow(int width) {
    return rgbe::AdaptiveScanline(std::vector<Pixel>(size_t(width), Pixel{200, 100, 50, 130}));
}

// Each adaptive component of the marker's length: one code string four times.
std::string Components(const std::string& one) {
    return one + one + one + one;
}

// A damaged scanline (or one at a limit) as row k of an image whose other rows are good. Where
// the damage needs the data to end with it (after), good rows come only before it.
struct Damage {
    const char* name;
    int width;
    std::string bytes;  // the scanline and what must follow it
    int rows;           // the scanlines bytes claims
    bool at_end;        // no good rows may follow
    Failure failure;
};

std::vector<Damage> Damages() {
    const std::string marker = Bytes({2, 2, 0, 4});
    const std::string good = marker + Components(Bytes({132, 1}));
    const std::string flat = Bytes({9, 9, 9, 128});
    const std::string copies = Bytes({2, 2, 0, 1, 1, 9, 1, 8, 1, 7, 1, 128});
    return {
        {"length above width", 4, Bytes({2, 2, 0, 5}) + Components(Bytes({133, 1})), 1, false,
         Failure::kLengthAboveWidth},
        {"run past its component", 4, marker + Components(Bytes({133, 1})), 1, false,
         Failure::kRunPastLength},
        {"copy past its component", 4, marker + Components(Bytes({5, 1, 1, 1, 1, 1})), 1, false,
         Failure::kCopyPastLength},
        {"codes of 0 use up the window", 4, marker + std::string(64, '\0'), 1, false,
         Failure::kBeyondBytesRead},
        {"old run with no earlier pixel", 4, Bytes({1, 1, 1, 1}) + Repeat(flat, 3), 1, false,
         Failure::kOldRunFirst},
        {"old run past width", 4, flat + Bytes({1, 1, 1, 4}), 1, false, Failure::kOldRunPastWidth},
        {"shift beyond 32 bits", 4, flat + Repeat(Bytes({1, 1, 1, 0}), 5) + Bytes({1, 1, 1, 1}), 1,
         false, Failure::kOldRunPastWidth},
        {"file ends before its last scanline", 4, good, 2, true, Failure::kFileEndsEarly},
        {"file ends inside a scanline", 4, good.substr(0, good.size() - 1), 1, true,
         Failure::kFileEndsEarly},
        {"flat pixels run out", 4, Repeat(flat, 3), 1, true, Failure::kFileEndsEarly},
        {"file ends three bytes into a marked scanline", 4, good + Bytes({2, 2, 0}), 2, true,
         Failure::kFileEndsEarly},
        // Width 1: one read of a scanline is 12 bytes; a code, a run's value or a copy's values
        // past them.
        {"a code past the bytes read", 1,
         Bytes({2, 2, 0, 1, 129, 9, 129, 9, 129, 9, 0, 0, 1, 128}) + flat, 2, true,
         Failure::kBeyondBytesRead},
        {"a run's value past the bytes read", 1,
         Bytes({2, 2, 0, 1, 129, 9, 129, 9, 129, 9, 0, 129, 128}) + flat, 2, true,
         Failure::kBeyondBytesRead},
        {"a copy's values past the bytes read", 1,
         Bytes({2, 2, 0, 1, 129, 9, 129, 9, 129, 9, 0, 1, 128}) + flat, 2, true,
         Failure::kBeyondBytesRead},
        // Each limit reached exactly decodes.
        {"copies to the last byte of the window", 1, copies, 1, false, Failure::kNone},
        {"a flat pixel to the last byte of the data", 1, flat, 1, true, Failure::kNone},
        {"runs to the length", 4, good, 1, false, Failure::kNone},
        {"copies to the length", 4, marker + Components(Bytes({4, 1, 1, 1, 1})), 1, false,
         Failure::kNone},
        {"a length of the width", 4, Bytes({2, 2, 0, 4}) + Components(Bytes({132, 1})), 1, false,
         Failure::kNone},
        {"an old run to the width", 4, flat + Bytes({1, 1, 1, 3}), 1, false, Failure::kNone},
        {"old runs of 0 after a run", 4, flat + Bytes({1, 1, 1, 1, 1, 1, 1, 0}) + flat + flat, 1,
         false, Failure::kNone},
    };
}

// The damage as row k of nine rows (the last rows where nothing may follow it): in every band of
// two, three and eight.
TEST(Bands, DamageInEveryBandFailsWithItsReason) {
    const std::vector<ToneSettings> settings = {{}, {0.0, 0.4545, 1.0}};
    for (const Damage& d : Damages()) {
        for (int k = 0; k < 9; ++k) {
            SCOPED_TRACE(std::string(d.name) + " at row " + std::to_string(k));
            const int after = d.at_end ? 0 : 8 - k;
            const std::string file = rgbe::Header(d.width, k + d.rows + after) +
                                     Repeat(GoodRow(d.width), k) + d.bytes +
                                     Repeat(GoodRow(d.width), after);
            ExpectAlikeInEveryBandCount(file, settings, d.failure);
        }
    }
}

// Two damaged scanlines: the first in file order names the failure, whichever band holds it,
// and the later one may lie in any band after it.
TEST(Bands, TheFirstDamageInFileOrderDecides) {
    const std::string marker = Bytes({2, 2, 0, 4});
    const std::string run_past = marker + Components(Bytes({133, 1}));
    const std::string long_row = Bytes({2, 2, 0, 5}) + Components(Bytes({133, 1}));
    for (int first = 0; first < 12; ++first) {
        for (int second = first + 1; second < 12; ++second) {
            SCOPED_TRACE(std::to_string(first) + ", " + std::to_string(second));
            std::string rows;
            for (int r = 0; r < 12; ++r)
                rows += r == first ? run_past : r == second ? long_row : GoodRow(4);
            ExpectAlikeInEveryBandCount(rgbe::Header(4, 12) + rows, {{}}, Failure::kRunPastLength);
        }
    }
}

// Where the scanlines of file start, and where its data does.
struct ScanlineStarts {
    size_t data;
    std::vector<size_t> rows;
};

// A noisy image of adaptive scanlines that takes three of the decoder's reads.
std::string NoisyImage(ScanlineStarts& starts) {
    constexpr int kWidth = 100, kHeight = 1500;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string file = rgbe::Header(kWidth, kHeight);
    starts.data = file.size();
    for (int y = 0; y < kHeight; ++y) {
        std::vector<Pixel> row;
        for (int x = 0; x < kWidth; ++x) {
            const bool run = x > 0 && byte(rng) < 100;
            row.push_back(run ? row.back()
                              : Pixel{uint8_t(byte(rng) | 128), uint8_t(byte(rng)),
                                      uint8_t(byte(rng)), uint8_t(120 + byte(rng) % 8)});
        }
        starts.rows.push_back(file.size());
        file += rgbe::AdaptiveScanline(row);
    }
    return file;
}

// The first code at or after byte at of file, in the scanline that holds it or a later one, made
// a run past what is left of its component.
void RunPastItsComponentFrom(std::string& file, const ScanlineStarts& starts, size_t at) {
    auto row = std::upper_bound(starts.rows.begin(), starts.rows.end(), at) - 1;
    for (; row != starts.rows.end(); ++row) {
        const size_t start = *row;
        const int length = uint8_t(file[start + 2]) * 256 + uint8_t(file[start + 3]);
        size_t p = start + kAdaptiveHeaderBytes;
        for (int c = 0; c < kComponents; ++c) {
            for (int left = length; left > 0;) {
                const int code = uint8_t(file[p]);
                if (p >= at) {
                    file[p] = char(kRunBase + left + 1);
                    return;
                }
                const bool run = code > kRunBase;
                left -= run ? code - kRunBase : code;
                p += run ? 2 : size_t(code) + 1;
            }
        }
    }
    FAIL() << "no code at or after " << at;
}

// Damage at the end of a read, the last byte of it, the first after it or the one after that:
// the scan that follows the reads on another thread meets it at the edge of the bytes it was
// given, and gives the reason that one band gives.
TEST(Bands, DamageAtAReadsEndFailsWithItsReason) {
    constexpr size_t kReadBytes = 256 * 1024;  // the decoder's read
    ScanlineStarts starts;
    const std::string good = NoisyImage(starts);
    ASSERT_GT(good.size(), starts.data + 2 * kReadBytes);
    ExpectAlikeInEveryBandCount(good, {{}, {0.0, 0.4545, 1.0}}, Failure::kNone);
    for (size_t read_end : {starts.data + kReadBytes, starts.data + 2 * kReadBytes}) {
        for (int delta : {-1, 0, 1}) {
            const size_t at = read_end + size_t(delta);
            SCOPED_TRACE(std::to_string(at - starts.data) + " bytes into the data");
            ExpectAlikeInEveryBandCount(good.substr(0, at), {{}}, Failure::kFileEndsEarly);
            std::string run_past = good;
            RunPastItsComponentFrom(run_past, starts, at);
            ExpectAlikeInEveryBandCount(run_past, {{}}, Failure::kRunPastLength);
            // The first scanline that starts there or after, its length far above the width.
            std::string long_row = good;
            long_row[*std::lower_bound(starts.rows.begin(), starts.rows.end(), at) + 2] =
                char(0x7F);
            ExpectAlikeInEveryBandCount(long_row, {{}}, Failure::kLengthAboveWidth);
        }
    }
}

// Random rows of every form and width, under white points of the maximum, fixed and clip's.
TEST(Bands, FramesEqualOneBandsAndTheReference) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::vector<ToneSettings> settings = {
        {0.0, 0.4545}, {500.0, 2.2}, {0.0, 0.4545, 1.0}, {0.0, 1.0, 40.0}};
    for (rgbe::Encoding encoding :
         {rgbe::Encoding::kAdaptive, rgbe::Encoding::kFlat, rgbe::Encoding::kOldRuns}) {
        for (auto [width, height] : {std::pair{1, 9}, {7, 3}, {64, 17}, {300, 40}}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            std::vector<Pixel> px;
            for (int i = 0; i < width * height; ++i) {
                const uint8_t e = uint8_t(120 + byte(rng) % 16);
                const bool run = i > 0 && byte(rng) < 160;
                px.push_back(run ? px.back()
                                 : Pixel{uint8_t(byte(rng) | 128), uint8_t(byte(rng)),
                                         uint8_t(byte(rng)), e});
            }
            ExpectAlikeInEveryBandCount(rgbe::Image(width, height, px, encoding), settings,
                                        Failure::kNone);
        }
    }
}

// Clip's white point where each band's own counts skip different pixels: 600 rows, so that every
// band of two and three raises its floor (every 64 rows), with the brightest pixels in the first
// rows, the last, spread evenly, or as ties of one value in every band (the same value under
// several exponent bytes too), under clip percentages whose white point falls on the ties.
TEST(Bands, ClipsCountsMergeToOneBandsWhitePoint) {
    const int width = 64, height = 600;
    std::vector<ToneSettings> settings;
    for (double clip : {1e-9, 0.01, 0.26, 0.5, 1.0, 3.0, 50.0, 100.0})
        settings.push_back({0.0, 0.4545, clip});
    for (int pattern = 0; pattern < 4; ++pattern) {
        SCOPED_TRACE(pattern);
        std::vector<Pixel> px;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int level = pattern == 0 ? height - y : pattern == 1 ? y : (x * 37 + y) % 97;
                Pixel p{uint8_t(128 + (x * 5 + y) % 128), uint8_t(x), 0, uint8_t(120 + level / 60)};
                // One value four ways: 200 * 2^(140-128) = 100 * 2^(141-128) = 50 * 2^14 ...
                if (pattern == 3 && (x + y) % 23 == 0)
                    p = {uint8_t(200 >> (y % 3)), 0, 0, uint8_t(140 + y % 3)};
                px.push_back(p);
            }
        }
        ExpectAlikeInEveryBandCount(rgbe::Image(width, height, px), settings, Failure::kNone);
    }
}

// A window's neighbour is surveyed on one thread (ImageWhitePoint); the frame in bands takes the
// same white point, wherever the image's brightest pixels lie.
TEST(Bands, TheNeighbourSurveysWhitePointIsTheFramesInBands) {
    const int width = 40, height = 24;
    for (int bright_row = 0; bright_row < height; bright_row += 3) {
        std::vector<Pixel> px(size_t(width) * height, Pixel{150, 90, 30, 128});
        for (int x = 0; x < width; x += 4) px[size_t(bright_row) * width + x] = {250, 1, 1, 136};
        const std::string path = WriteFixture("neighbour.hdr", rgbe::Image(width, height, px));
        for (double clip : {0.0, 2.0}) {
            SCOPED_TRACE(std::to_string(bright_row) + ", clip " + std::to_string(clip));
            Hdr hdr;
            OpenQuietly(hdr, path);
            float white = 0.0f;
            ASSERT_EQ(ImageWhitePoint(hdr, {0.0, 0.4545, clip}, white), Failure::kNone);
            const DecodeResult fixed = InBands(path, {double(white), 0.4545}, 1);
            for (int bands : kBandCounts)
                EXPECT_TRUE(InBands(path, {0.0, 0.4545, clip}, bands).frame == fixed.frame)
                    << bands << " bands";
        }
    }
}

}  // namespace
