// The clip white point by its definition, on small images written with the test writer.
#include "hdr/tone/clip.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hdr_fixture.h"

namespace {

using rgbe::Pixel;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The pixels as one decoded row (planes R, G, B, E) through the counts of the decoder's pass.
float WhitePoint(const std::vector<Pixel>& px, double clip) {
    const int32_t width = int32_t(px.size());
    std::vector<uint8_t> row(px.size() * 4);
    for (int32_t x = 0; x < width; ++x) {
        row[x] = px[x].r;
        row[width + x] = px[x].g;
        row[2 * width + x] = px[x].b;
        row[3 * width + x] = px[x].e;
    }
    PeakCounts counts(width, clip);
    CountRowPeaks(RowView(row.data(), width), counts);
    return ClipWhitePoint(counts, clip);
}

// Values are m * 2^(e - 128): {4, 0, 0, 129} is 8, and so are {0, 2, 0, 130} and {0, 0, 1, 131}.
const std::vector<Pixel> kTies = {{4, 0, 0, 129}, {0, 2, 0, 130}, {1, 0, 0, 129}, {0, 0, 1, 131}};
const std::vector<Pixel> kInfinite = {
    {1, 0, 0, 128}, {2, 0, 0, 255}, {1, 0, 0, 255}, {0, 200, 0, 255}};
const std::vector<Pixel> kBlackAndTwo = {
    {0, 0, 0, 200}, {255, 0, 0, 128}, {0, 0, 0, 0}, {128, 0, 0, 128}, {0, 0, 0, 255}};

// 50 pixels worth 1 to 50: 50 * 58 / 100 is 29 exactly, while 50 * (58 / 100) falls below.
std::vector<Pixel> OneToFifty() {
    std::vector<Pixel> px;
    for (int v = 1; v <= 50; ++v) px.push_back({uint8_t(v), 0, 0, 128});
    return px;
}

struct Case {
    const char* name;
    std::vector<Pixel> pixels;
    double clip;
    float white;
};

const Case kCases[] = {
    {"tiny clip keeps the maximum", kTies, 1e-300, 8.0f},
    {"smallest double keeps the maximum", kTies, 5e-324, 8.0f},
    {"ties across exponent bytes", kTies, 50.0, 8.0f},
    {"k just below the last tie", kTies, 74.99, 8.0f},
    {"k past the ties", kTies, 75.0, 2.0f},
    {"k equal to N gives the smallest", kTies, 100.0, 2.0f},
    {"huge clip gives the smallest", kTies, 1e300, 2.0f},
    {"infinite clip gives the smallest", kTies, kInf, 2.0f},
    {"the largest of the three channels", {{1, 9, 3, 128}, {8, 0, 0, 128}}, 1.0, 9.0f},
    {"infinity is the largest value", kInfinite, 25.0, float(kInf)},
    {"below the infinities", kInfinite, 50.0, std::ldexp(1.0f, 127)},
    {"black pixels are not counted", kBlackAndTwo, 50.0, 128.0f},
    {"one of two is below the k", kBlackAndTwo, 49.0, 255.0f},
    {"all black", {{0, 0, 0, 0}, {0, 0, 0, 255}}, 50.0, 0.0f},
    {"subnormal values", {{3, 0, 0, 0}, {1, 0, 0, 0}}, 50.0, std::ldexp(1.0f, -128)},
    {"the product first, then the division", OneToFifty(), 58.0, 21.0f},
};

TEST(ClipWhitePoint, FollowsTheDefinition) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WhitePoint(c.pixels, c.clip), c.white);
    }
}

// Rows counted in bands, each with its own floor, then merged in any order, give the white point
// of the rows counted as one: random rows of 64 pixels, whose bands raise their floors (every 64
// rows) at different keys, ties of one value under several exponent bytes among them.
TEST(ClipWhitePoint, BandsCountsMergeToTheWholeImages) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> byte(0, 255);
    const int32_t width = 64;
    for (int trial = 0; trial < 40; ++trial) {
        const int rows = 64 + byte(rng) * 2;
        const int top_e = 120 + byte(rng) % 16;
        std::vector<std::vector<uint8_t>> planes(size_t(rows), std::vector<uint8_t>(4 * width));
        for (std::vector<uint8_t>& row : planes) {
            for (int32_t x = 0; x < width; ++x) {
                const int e = top_e - byte(rng) % 6, shift = byte(rng) % 3;
                row[size_t(x)] = uint8_t((128 | byte(rng)) >> shift);
                row[size_t(width + x)] = uint8_t(byte(rng) >> 1);
                row[size_t(3 * width + x)] = uint8_t(e + shift);
            }
        }
        for (double clip : {0.01, 0.5, 2.0, 30.0}) {
            SCOPED_TRACE(std::to_string(trial) + ", clip " + std::to_string(clip));
            const int64_t pixels = int64_t{width} * rows;
            PeakCounts whole(pixels, clip);
            for (std::vector<uint8_t>& row : planes)
                CountRowPeaks(RowView(row.data(), width), whole);
            const int bands = 2 + byte(rng) % 7;
            std::vector<PeakCounts> counts(size_t(bands), PeakCounts(pixels, clip));
            for (int r = 0; r < rows; ++r)
                CountRowPeaks(RowView(planes[size_t(r)].data(), width),
                              counts[size_t(int64_t{r} * bands / rows)]);
            std::shuffle(counts.begin(), counts.end(), rng);
            for (size_t b = 1; b < counts.size(); ++b) MergePeakCounts(counts[b], counts[0]);
            EXPECT_EQ(ClipWhitePoint(counts[0], clip), ClipWhitePoint(whole, clip));
            EXPECT_EQ(counts[0].positive, whole.positive);
        }
    }
}

// The frame with clip is the frame whose fixed white point is the value clip picks.
TEST(ClipWhitePoint, FrameEqualsTheFixedWhitePoint) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string image = rgbe::Image(int(c.pixels.size()), 1, c.pixels);
        for (double ex : {0.4545, 1.0, 2.2}) {
            const DecodeResult clipped = DecodeBytes(image, {0.0, ex, c.clip});
            // An all-black image keeps today's frame: the white point stays the maximum, 0.
            const DecodeResult fixed = DecodeBytes(image, {c.white > 0.0f ? c.white : 0.0, ex});
            ASSERT_EQ(clipped.result, 4 * int(c.pixels.size()));
            EXPECT_EQ(clipped.frame, fixed.frame);
        }
    }
}

// The first pass on its own gives the white point a frame would be mapped with; without clip,
// the image's largest value.
TEST(ClipWhitePoint, TheFirstPassAloneGivesIt) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Hdr hdr;
        const std::string image = rgbe::Image(int(c.pixels.size()), 1, c.pixels);
        OpenQuietly(hdr, WriteFixture("survey.hdr", image));
        ImageSurvey clipped, plain;
        ASSERT_EQ(SurveyImage(hdr, {0.0, 0.4545, c.clip}, clipped), Failure::kNone);
        EXPECT_EQ(clipped.white, c.white);
        ASSERT_EQ(SurveyImage(hdr, {}, plain), Failure::kNone);
        EXPECT_EQ(plain.white, plain.tone.maximum);
    }
    ImageSurvey survey;
    Hdr ties;
    OpenQuietly(ties, WriteFixture("survey.hdr", rgbe::Image(4, 1, kTies)));
    ASSERT_EQ(SurveyImage(ties, {}, survey), Failure::kNone);
    EXPECT_EQ(survey.white, 8.0f);
}

// clip decides only where the white point is automatic, and only when it is above 0.
TEST(ClipWhitePoint, NoEffectUnlessAutomaticAndPositive) {
    const std::string image = rgbe::Image(4, 1, kTies);
    struct Rule {
        double upper, clip;
    } rules[] = {{512.0, 50.0}, {1e-3, 100.0}, {kInf, 50.0}, {0.0, 0.0},
                 {0.0, -5.0},   {0.0, kNaN},   {-1.0, -kInf}};
    for (const Rule& rule : rules) {
        SCOPED_TRACE(std::to_string(rule.upper) + " " + std::to_string(rule.clip));
        EXPECT_EQ(DecodeBytes(image, {rule.upper, 0.4545, rule.clip}).frame,
                  DecodeBytes(image, {rule.upper, 0.4545}).frame);
    }
}

// Under the image maximum, or a white point that falls back to it, clip picks the white point.
TEST(ClipWhitePoint, DecidesUnderAnAutomaticWhitePoint) {
    const std::string image = rgbe::Image(4, 1, kTies);
    EXPECT_NE(DecodeBytes(image, {0.0, 0.4545, 100.0}).frame,
              DecodeBytes(image, {0.0, 0.4545}).frame);
    EXPECT_EQ(DecodeBytes(image, {kNaN, 0.4545, 100.0}).frame,
              DecodeBytes(image, {2.0, 0.4545}).frame);
}

// A neighbour's survey, ImageWhitePoint, skips what only a frame needs but gives the white
// point and the failure of the frame's own first pass, with clip and without, for the pixels
// as RGBE and as XYZE.
TEST(ClipWhitePoint, ImageWhitePointIsTheFirstPasses) {
    std::vector<std::string> images;
    rgbe::FileForm xyze;
    xyze.format = rgbe::kXyzeFormat;
    for (const Case& c : kCases) {
        images.push_back(rgbe::Image(int(c.pixels.size()), 1, c.pixels));
        images.push_back(rgbe::Image(xyze, 1, int(c.pixels.size()), c.pixels));
    }
    const std::string whole = rgbe::Image(int(kTies.size()), 1, kTies);
    images.push_back(whole.substr(0, whole.size() - 3));  // a scanline cut short
    images.push_back(rgbe::Image(0, 0, {}));              // no rows
    int counter = 0;
    for (const std::string& image : images) {
        const std::string path = WriteFixture("white_" + std::to_string(counter++) + ".hdr", image);
        for (double clip : {0.0, 1e-300, 50.0, 100.0}) {
            SCOPED_TRACE(path + " clip " + std::to_string(clip));
            Hdr survey_hdr, white_hdr;
            OpenQuietly(survey_hdr, path);
            OpenQuietly(white_hdr, path);
            ImageSurvey survey;
            const Failure expected = SurveyImage(survey_hdr, {0.0, 0.4545, clip}, survey);
            float white = -1.0f;
            EXPECT_EQ(ImageWhitePoint(white_hdr, {0.0, 0.4545, clip}, white), expected);
            EXPECT_EQ(white, expected == Failure::kNone ? survey.white : 0.0f);
        }
    }
}

}  // namespace
