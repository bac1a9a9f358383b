// The fast decoder against the float-plane reference: same result, same frame, byte for byte,
// on every lookup path this processor can run (the scalar one always).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hdr_fixture.h"
#include "reference_decode.h"
#include "tools/sample_scene.h"

namespace {

using rgbe::Pixel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// White points: the image maximum (0, negative, NaN), one whose reciprocal overflows float,
// +inf (scale 0), and ordinary ones; exponents: 0, negative, NaN, infinite and ordinary ones.
const double kUppers[] = {0.0, -1.0, kNaN, 1e-39, kInf, 1.0, 0.4545, 300.0, 1e30};
const double kExponents[] = {0.4545, 1.0, 2.2, 0.0, -1.0, -0.4545, kNaN, kInf, 1e-3};

std::vector<ToneSettings> AllSettings() {
    std::vector<ToneSettings> settings;
    for (double upper : kUppers)
        for (double ex : kExponents) settings.push_back({upper, ex});
    return settings;
}

DecodeResult Reference(const std::string& path, ToneSettings s) {
    Hdr hdr;
    OpenQuietly(hdr, path);
    GuardedFrame frame(size_t(hdr.width) * size_t(hdr.height));
    DecodeResult r;
    r.result = ReferenceDecode(hdr, s, frame.data());
    EXPECT_TRUE(frame.GuardsIntact()) << "wrote outside the frame";
    r.frame = frame.Words();
    return r;
}

DecodeResult Fast(const std::string& path, ToneSettings s, LookupPath lookup, int threads) {
    Hdr hdr;
    OpenQuietly(hdr, path);
    return DecodeOpened(hdr, s, lookup, nullptr, threads);
}

// The thread counts forced in turn beside the decoder's own choice: rows in bands too.
int NextForcedThreads() {
    static const int counts[] = {2, 3, 8};
    static size_t next = 0;
    return counts[next++ % 3];
}

// Comparisons with the reference that passed, by lookup path.
std::map<std::string, int>& Compared() {
    static std::map<std::string, int> counts;
    return counts;
}

// When the program ends with every test passed: a line for each lookup path compared (ctest
// keeps it in its log even for a passing test; the test scripts show it), and a failure for any
// path that VORAVOZ_EXPECT_LOOKUPS names but no comparison took. The test scripts set it to the
// paths the processor the tests run on has, so a path that silently stops running fails.
class LookupPathReport : public ::testing::Environment {
  public:
    void TearDown() override {
        if (Compared().empty() || ::testing::UnitTest::GetInstance()->Failed()) return;
        for (const auto& [path, count] : Compared())
            std::printf("lookup path %s: %d comparisons with the reference passed\n", path.c_str(),
                        count);
        const char* expected = std::getenv("VORAVOZ_EXPECT_LOOKUPS");
        std::istringstream names(expected ? expected : "");
        for (std::string name; names >> name;) {
            EXPECT_EQ(Compared().count(name), 1u)
                << "lookup path " << name << " was not compared, although VORAVOZ_EXPECT_LOOKUPS=\""
                << expected << "\" says this processor runs it";
        }
    }
};
[[maybe_unused]] const auto* const kLookupPathReport =
    ::testing::AddGlobalTestEnvironment(new LookupPathReport);

void ExpectSameAsReference(const std::string& name, const std::string& bytes,
                           const std::vector<ToneSettings>& settings) {
    const std::string path = WriteFixture("diff.hdr", bytes);
    for (ToneSettings s : settings) {
        SCOPED_TRACE(name + " upper " + std::to_string(s.upper) + " ex " + std::to_string(s.ex) +
                     " clip " + std::to_string(s.clip));
        const DecodeResult reference = Reference(path, s);
        for (LookupPath lookup : RunnableLookupPaths()) {
            for (int threads : {kAutoThreads, NextForcedThreads()}) {
                SCOPED_TRACE(std::string(LookupPathWord(lookup)) + ", threads " +
                             std::to_string(threads));
                const DecodeResult fast = Fast(path, s, lookup, threads);
                ASSERT_EQ(fast.result, reference.result);
                ASSERT_TRUE(fast.frame == reference.frame);
            }
            ++Compared()[LookupPathWord(lookup)];
        }
    }
}

// Row e holds every mantissa in each channel with exponent byte e, for e up to last_e, so the
// image maximum is 255 * 2^(last_e - 128) (+inf for 255). Mixed pixels keep a largest mantissa
// of 128 or more, as writers do; grey ones (r = g = b) do not, and take the other maximum path.
std::string AllPairs(int last_e, bool grey, const std::string& format = rgbe::kRgbeFormat) {
    std::vector<Pixel> px;
    for (int e = 0; e <= last_e; ++e)
        for (int m = 0; m < 256; ++m)
            px.push_back(grey ? Pixel{uint8_t(m), uint8_t(m), uint8_t(m), uint8_t(e)}
                              : Pixel{uint8_t(m), uint8_t(255 - m), uint8_t(m * 7), uint8_t(e)});
    rgbe::FileForm form;
    form.format = format;
    return rgbe::Image(form, last_e + 1, 256, px);
}

TEST(Differential, EveryExponentAndMantissaUnderEverySetting) {
    // 86 and 87 rows: the most the SSE2 loop's words hold, and one more.
    for (int last_e : {255, 254, 200, 128, 86, 85, 10, 0}) {
        for (bool grey : {false, true}) {
            ExpectSameAsReference("pairs_" + std::to_string(last_e) + (grey ? "_grey" : ""),
                                  AllPairs(last_e, grey), AllSettings());
        }
    }
}

TEST(Differential, TheMaximumWhereverItLies) {
    const struct {
        const char* name;
        std::vector<Pixel> row;
    } cases[] = {
        {"a lower exponent byte with a larger value", {{1, 1, 1, 130}, {255, 0, 0, 129}}},
        {"black under a large exponent byte", {{0, 0, 0, 200}, {200, 1, 1, 129}, {0, 0, 0, 0}}},
        {"exponent bytes far apart", {{128, 0, 0, 100}, {255, 0, 0, 140}, {0, 9, 200, 120}}},
        {"black only", {{0, 0, 0, 255}, {0, 0, 0, 7}}},
        {"infinite and subnormal", {{2, 0, 0, 255}, {1, 0, 0, 0}, {0, 0, 1, 128}}},
        {"subnormal only", {{1, 0, 0, 0}, {0, 3, 0, 0}}},
    };
    for (const auto& c : cases) {
        ExpectSameAsReference(c.name, rgbe::Image(int(c.row.size()), 1, c.row), AllSettings());
    }
}

// How random content is drawn: exponent bytes 128 to 128 + band - 1; normalised pixels keep a
// largest mantissa of 128 or more (as writers do), others may not. Both decide how the maximum
// is found. Black pixels come with exponent byte 0 or an ordinary one.
struct Style {
    int band;
    bool normalised;
};

// Random content the way scenes have it: runs of equal bytes, smooth steps, noise, black.
std::vector<Pixel> RandomPixels(std::mt19937& rng, int count, Style style) {
    std::vector<Pixel> px;
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 3), length(1, 40);
    auto draw = [&](uint8_t e) {
        Pixel p{uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), e};
        if (style.normalised) p.r |= 128;
        const int shift = style.normalised ? 0 : byte(rng) % 8;  // small mantissas, big exponents
        p = {uint8_t(p.r >> shift), uint8_t(p.g >> shift), uint8_t(p.b >> shift), p.e};
        return p;
    };
    while (int(px.size()) < count) {
        const int k = kind(rng), n = length(rng);
        Pixel p = draw(uint8_t(128 + byte(rng) % style.band));
        if (k == 3) p = {0, 0, 0, uint8_t(byte(rng) % 2 ? 0 : p.e)};
        for (int i = 0; i < n && int(px.size()) < count; ++i) {
            if (k == 1) p.g = uint8_t(p.g + 1);
            if (k == 2) p = draw(p.e);
            px.push_back(p);
        }
    }
    return px;
}

// A scanline form: one of the writer's encodings, or adaptive scanlines of a random length up
// to the width (the rest of the row black).
struct Form {
    rgbe::Encoding encoding;
    bool shortened = false;
};

const Form kAdaptive{rgbe::Encoding::kAdaptive}, kShortened{rgbe::Encoding::kAdaptive, true};
const Form kEveryForm[] = {
    kAdaptive, {rgbe::Encoding::kFlat}, {rgbe::Encoding::kOldRuns}, kShortened};

std::string RandomImage(std::mt19937& rng, int width, int height, Form form,
                        Style style = {20, false}, const std::string& format = rgbe::kRgbeFormat) {
    rgbe::FileForm header;
    header.format = format;
    std::string out = rgbe::Header(header, height, width);
    const std::vector<Pixel> px = RandomPixels(rng, width * height, style);
    for (int y = 0; y < height; ++y) {
        std::vector<Pixel> row(px.begin() + size_t(y) * width, px.begin() + size_t(y + 1) * width);
        if (form.shortened) row.resize(std::uniform_int_distribution<size_t>(0, row.size())(rng));
        out += rgbe::Scanline(row, form.encoding);
    }
    return out;
}

const std::vector<ToneSettings> kFewSettings = {
    {0.0, 0.4545}, {500.0, 2.2}, {-1.0, -1.0}, {0.0, 0.0}, {0.0, 0.4545, 1.0}};

TEST(Differential, RandomImagesInEveryScanlineForm) {
    std::mt19937 rng(5);
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {5, 3}, {7, 9}, {16, 4}, {33, 17}, {300, 200}, {5000, 9}, {40000, 2}};
    int n = 0;
    for (auto size : sizes) {
        for (Form form : kEveryForm) {
            for (Style style : {Style{4, true}, Style{4, false}, Style{40, true}}) {
                ExpectSameAsReference("random_" + std::to_string(n++),
                                      RandomImage(rng, size.width, size.height, form, style),
                                      kFewSettings);
            }
        }
    }
}

// Clip percentages from next to nothing to past every pixel, under the white point rules where
// clip decides (0, negative, NaN) and where it must not (500).
std::vector<ToneSettings> ClipSettings() {
    std::vector<ToneSettings> settings;
    for (double upper : {0.0, -1.0, kNaN, 500.0})
        for (double clip : {1e-9, 0.01, 0.5, 1.0, 5.0, 33.3, 99.99, 100.0, 250.0, kInf, -1.0, kNaN})
            settings.push_back({upper, 0.4545, clip});
    return settings;
}

// Wide rows cross many blocks of the histogram's skipping, tall ones many raises of its floor.
TEST(Differential, ClipAgainstTheSortedPixels) {
    std::mt19937 rng(11);
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {7, 9}, {64, 130}, {65, 129}, {300, 200}, {5000, 9}, {3, 700}};
    int n = 0;
    for (auto size : sizes) {
        for (Form form : {kAdaptive, kShortened}) {
            for (Style style : {Style{4, true}, Style{40, false}}) {
                ExpectSameAsReference("clip_" + std::to_string(n++),
                                      RandomImage(rng, size.width, size.height, form, style),
                                      ClipSettings());
            }
        }
    }
}

// Bright rows first raise the floor early; bright rows last arrive after it has risen; small
// mantissas under large exponent bytes sit among normalised pixels of equal value.
TEST(Differential, ClipWhereverTheBrightPixelsLie) {
    const int width = 150, height = 300;
    for (int pattern = 0; pattern < 3; ++pattern) {
        std::vector<Pixel> px;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int level = pattern == 0 ? height - y : y;
                const uint8_t m = uint8_t(128 + (x * 7 + y) % 128);
                if (pattern == 2 && x % 3 == 0)
                    px.push_back({uint8_t(m >> (x % 8)), 0, 1, uint8_t(140 + x % 8)});
                else
                    px.push_back({m, uint8_t(x), 0, uint8_t(120 + level / 10)});
            }
        }
        ExpectSameAsReference("pattern_" + std::to_string(pattern), rgbe::Image(width, height, px),
                              ClipSettings());
    }
}

TEST(Differential, DamagedAndTruncatedImages) {
    std::mt19937 rng(7);
    int n = 0;
    for (Form form : kEveryForm) {
        for (int width : {6, 64, 700}) {
            const std::string good = RandomImage(rng, width, 120, form);
            const size_t header = rgbe::Header(width, 120).size();
            std::uniform_int_distribution<size_t> at(header, good.size() - 1);
            for (int trial = 0; trial < 6; ++trial) {
                std::string bad = good;
                bad[at(rng)] = char(rng());
                ExpectSameAsReference("flipped_" + std::to_string(n++), bad, kFewSettings);
                ExpectSameAsReference("cut_" + std::to_string(n++), good.substr(0, at(rng)),
                                      kFewSettings);
            }
        }
    }
}

// XYZE images: each pixel converted to red, green and blue, then the white point and the
// channel rule as for RGBE, the same whichever lookup path is forced (none of them is used).
const std::string kXyze = rgbe::kXyzeFormat;

// Conversions that come out negative, NaN (infinity minus infinity, from exponent bytes above
// 248) or infinite, under every white point and exponent.
TEST(DifferentialXyze, EveryExponentAndMantissaUnderEverySetting) {
    for (int last_e : {255, 248, 130}) {
        for (bool grey : {false, true}) {
            ExpectSameAsReference("xyze_pairs_" + std::to_string(last_e) + (grey ? "_grey" : ""),
                                  AllPairs(last_e, grey, kXyze), AllSettings());
        }
    }
}

TEST(DifferentialXyze, RandomImagesInEveryScanlineForm) {
    std::mt19937 rng(23);
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {5, 3}, {7, 9}, {33, 17}, {300, 200}, {5000, 9}};
    int n = 0;
    for (auto size : sizes) {
        for (Form form : kEveryForm) {
            for (Style style : {Style{4, true}, Style{40, false}}) {
                ExpectSameAsReference("xyze_random_" + std::to_string(n++),
                                      RandomImage(rng, size.width, size.height, form, style, kXyze),
                                      kFewSettings);
            }
        }
    }
}

// Many pixels of equal value (ties) and values a few units in the last place apart, all in a
// few bins of the high halves, so that the clip white point comes from the low halves.
std::string CloseValues(int width, int height) {
    std::vector<Pixel> px;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t m = uint8_t(200 + (x * 3 + y) % 7);
            px.push_back(x % 5 == 0 ? Pixel{m, m, m, 131} : Pixel{m, uint8_t(m - x % 2), m, 131});
        }
    }
    rgbe::FileForm form;
    form.format = kXyze;
    return rgbe::Image(form, height, width, px);
}

TEST(DifferentialXyze, ClipAgainstTheSortedPixels) {
    std::mt19937 rng(29);
    ExpectSameAsReference("xyze_close_values", CloseValues(150, 40), ClipSettings());
    const struct { int width, height; } sizes[] = {{1, 1}, {7, 9}, {65, 129}, {300, 200}, {3, 700}};
    int n = 0;
    for (auto size : sizes) {
        for (Style style : {Style{4, true}, Style{40, false}}) {
            ExpectSameAsReference(
                "xyze_clip_" + std::to_string(n++),
                RandomImage(rng, size.width, size.height, kShortened, style, kXyze),
                ClipSettings());
        }
    }
}

// The sample scene written as XYZE, under the default, a fixed white point, exponents on both
// sides of 1 and clip.
TEST(DifferentialXyze, TheSampleScene) {
    std::vector<ToneSettings> settings = kFewSettings;
    for (ToneSettings s : {ToneSettings{1000.0, 0.4545}, ToneSettings{0.0, 1.0, 0.5},
                           ToneSettings{0.0, 2.2, 5.0}, ToneSettings{0.0, 0.4545, 100.0}})
        settings.push_back(s);
    ExpectSameAsReference("xyze_sample_scene", SampleSceneXyze(320, 180), settings);
}

TEST(DifferentialXyze, DamagedAndTruncatedImages) {
    std::mt19937 rng(31);
    int n = 0;
    for (Form form : kEveryForm) {
        const std::string good = RandomImage(rng, 64, 60, form, {20, false}, kXyze);
        rgbe::FileForm header;
        header.format = kXyze;
        std::uniform_int_distribution<size_t> at(rgbe::Header(header, 60, 64).size(),
                                                 good.size() - 1);
        for (int trial = 0; trial < 6; ++trial) {
            std::string bad = good;
            bad[at(rng)] = char(rng());
            ExpectSameAsReference("xyze_flipped_" + std::to_string(n++), bad, kFewSettings);
            ExpectSameAsReference("xyze_cut_" + std::to_string(n++), good.substr(0, at(rng)),
                                  kFewSettings);
        }
    }
}

// Pixels of another kind fail in both, the frame untouched, for that reason.
TEST(Differential, OtherPixelFormatsFail) {
    rgbe::FileForm form;
    form.format = "32-bit_rle_rgbe2";
    const std::string bytes = rgbe::Image(form, 2, 3, std::vector<Pixel>(6, {9, 8, 7, 130}));
    ExpectSameAsReference("other_format", bytes, kFewSettings);
    const DecodeResult fast = DecodeBytes(bytes);
    EXPECT_EQ(fast.result, -2);
    EXPECT_EQ(fast.failure, Failure::kOtherFormat);
}

// Sizes whose byte count does not fit the int result fail in both before anything is
// allocated, the largest ones too (their pixels * 4 overflows 64 bits).
TEST(Differential, SizesPastTheIntResult) {
    for (const char* size : {"-Y 8192 +X 65536", "-Y 2147483647 +X 2147483647"}) {
        SCOPED_TRACE(size);
        const std::string path = WriteFixture(
            "too-large.hdr", std::string("#?RADIANCE\n\n") + size + "\n" + std::string(64, 'x'));
        Hdr hdr;
        OpenQuietly(hdr, path);
        GuardedFrame frame(0);
        EXPECT_EQ(ReferenceDecode(hdr, {}, frame.data()), -2);
        EXPECT_EQ(DecodeFrame(hdr, {}, frame.data()).failure, Failure::kByteCountTooLarge);
        EXPECT_TRUE(frame.Untouched());
    }
}

}  // namespace
