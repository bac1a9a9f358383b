// A white point in the scene's units (ToneSettings::exposure_free_upper): a file whose values are
// the scene's times k, with EXPOSURE lines whose product is k, must give the frame of the
// scene's own file (no EXPOSURE line) under the same white point. k is a power of two, so the
// rescaled values and white point are exact and the frames equal byte for byte.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "hdr/tone/exposure.h"
#include "hdr_fixture.h"

namespace {

using rgbe::Pixel;

constexpr int kWidth = 6;
constexpr int kHeight = 3;
constexpr double kEx = 0.4545;

// The scene: mantissas and exponent bytes spread over several stops, one pixel black, so that
// frames under different white points differ.
std::vector<Pixel> Scene() {
    std::vector<Pixel> px;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const uint8_t e = uint8_t(128 + i % 7);
        px.push_back({uint8_t(128 + 7 * i), uint8_t(40 + 11 * i), uint8_t(3 * i), e});
    }
    px[4] = {0, 0, 0, 0};
    return px;
}

// px with every value times 2^stops: the exponent byte moves, black pixels stay black.
std::vector<Pixel> Scaled(std::vector<Pixel> px, int stops) {
    for (Pixel& p : px) {
        if (p.r || p.g || p.b) p.e = uint8_t(p.e + stops);
    }
    return px;
}

std::string File(const std::vector<std::string>& lines, const std::vector<Pixel>& px,
                 bool crlf = false, const std::string& format = rgbe::kRgbeFormat) {
    rgbe::FileForm form;
    form.format = format;
    form.lines = lines;
    form.crlf = crlf;
    return rgbe::Image(form, kHeight, kWidth, px);
}

double ExposureOf(const std::string& bytes) {
    static int counter = 0;
    Hdr hdr;
    OpenQuietly(hdr, WriteFixture("exposure_" + std::to_string(counter++) + ".hdr", bytes));
    return FileExposure(hdr);
}

struct ExposureCase {
    const char* name;
    std::vector<std::string> lines;
    const char* format;
    double exposure;
};

const ExposureCase kExposureCases[] = {
    {"no-line", {}, rgbe::kRgbeFormat, 1.0},
    {"one-line", {"EXPOSURE=0.5"}, rgbe::kRgbeFormat, 0.5},
    {"two-lines-multiply", {"EXPOSURE=8", "pfilt -x 2", "EXPOSURE=0.25"}, rgbe::kRgbeFormat, 2.0},
    {"bad-values-left-out",
     {"EXPOSURE=0", "EXPOSURE=-2", "EXPOSURE=nan", "EXPOSURE=inf", "EXPOSURE=x", "EXPOSURE=4"},
     rgbe::kRgbeFormat,
     4.0},
    {"no-format-line-is-rgbe", {"EXPOSURE=2"}, "", 2.0},
    {"other-format-has-no-efficacy", {"EXPOSURE=2"}, "32-bit_rle_other", 2.0},
    // rpict -pXYZ writes no EXPOSURE line; ra_xyze writes 1/179, which cancels the efficacy.
    {"xyze-counts-the-efficacy", {}, rgbe::kXyzeFormat, 179.0},
    {"xyze-times-its-lines",
     {"EXPOSURE=2", "EXPOSURE=0.5", "EXPOSURE=4"},
     rgbe::kXyzeFormat,
     716.0},
    {"ra-xyze-cancels-it", {"EXPOSURE=5.586592e-03"}, rgbe::kXyzeFormat, 5.586592e-03 * 179.0},
    {"lines-overflow-to-infinity",
     {"EXPOSURE=1e200", "EXPOSURE=1e200"},
     rgbe::kRgbeFormat,
     std::numeric_limits<double>::infinity()},
    {"efficacy-overflows",
     {"EXPOSURE=1e307"},
     rgbe::kXyzeFormat,
     std::numeric_limits<double>::infinity()},
    {"lines-underflow-to-zero", {"EXPOSURE=1e-200", "EXPOSURE=1e-200"}, rgbe::kRgbeFormat, 0.0},
};

TEST(Exposure, FileExposureIsTheLinesProductTimesTheEfficacyForXyze) {
    for (const ExposureCase& c : kExposureCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExposureOf(File(c.lines, Scene(), false, c.format)), c.exposure);
    }
    EXPECT_NEAR(ExposureOf(File({"EXPOSURE=5.586592e-03"}, Scene(), false, rgbe::kXyzeFormat)), 1.0,
                1e-6);
}

struct RescaledCase {
    const char* name;
    std::vector<std::string> lines;  // their product is 2^stops
    int stops;
    bool crlf;
    double upper;  // in the scene's units
};

const RescaledCase kRescaledCases[] = {
    {"half", {"EXPOSURE=0.5"}, -1, false, 64.0},
    {"four", {"EXPOSURE=4"}, 2, false, 64.0},
    {"far-below", {"EXPOSURE=0.0009765625"}, -10, false, 96.0},
    {"two-lines-multiply", {"EXPOSURE=8", "EXPOSURE=0.25"}, 1, false, 64.0},
    {"bad-values-left-out",
     {"EXPOSURE=0", "EXPOSURE=-4", "EXPOSURE=abc", "EXPOSURE=0.25"},
     -2,
     false,
     32.0},
    {"crlf-header", {"EXPOSURE=2"}, 1, true, 80.0},
};

TEST(Exposure, RescaledFileGivesTheSceneFileFrame) {
    for (const RescaledCase& c : kRescaledCases) {
        SCOPED_TRACE(c.name);
        const std::string rescaled = File(c.lines, Scaled(Scene(), c.stops), c.crlf);
        const DecodeResult scene = DecodeBytes(File({}, Scene()), {c.upper, kEx});
        ASSERT_EQ(scene.result, kWidth * kHeight * 4);
        const DecodeResult exposed = DecodeBytes(rescaled, {c.upper, kEx, 0.0, c.upper});
        EXPECT_EQ(exposed.failure, Failure::kNone);
        EXPECT_EQ(exposed.frame, scene.frame);
        EXPECT_NE(DecodeBytes(rescaled, {c.upper, kEx}).frame, scene.frame)
            << "the case cannot tell the exposure from its absence";
        // DecodeFile, the plug-in's entry, reads the lines of the version it decodes.
        GuardedFrame frame(kWidth * kHeight);
        const DecodeOutcome outcome =
            DecodeFile(WriteFixture("rescaled.hdr", rescaled).c_str(), kWidth, kHeight,
                       {c.upper, kEx, 0.0, c.upper}, frame.data());
        EXPECT_EQ(outcome.failure, Failure::kNone);
        EXPECT_EQ(frame.Words(), scene.frame);
    }
}

struct FallbackCase {
    const char* name;
    std::vector<std::string> lines;
    int stops;  // the pixels: the scene's times 2^stops
    ToneSettings settings;
};

const double kNan = std::numeric_limits<double>::quiet_NaN();

// Where the product is not above 0 and finite, or no white point in the scene's units is given,
// the frame is the one of upper alone.
const FallbackCase kFallbackCases[] = {
    {"exposure-infinite", {"EXPOSURE=1e200", "EXPOSURE=1e200"}, 0, {64.0, kEx, 0.0, 64.0}},
    {"exposure-zero", {"EXPOSURE=1e-200", "EXPOSURE=1e-200"}, 0, {64.0, kEx, 0.0, 64.0}},
    {"product-overflows", {"EXPOSURE=1e300"}, 33, {0x1p40, kEx, 0.0, 0x1p40}},
    {"product-underflows", {"EXPOSURE=1e-300"}, -100, {0x1p-94, kEx, 0.0, 0x1p-94}},
    {"exposure-free-upper-infinite", {"EXPOSURE=2"}, 0, {64.0, kEx, 0.0, HUGE_VAL}},
    {"exposure-free-upper-zero-is-off", {"EXPOSURE=2"}, 0, {64.0, kEx, 0.0, 0.0}},
    {"exposure-free-upper-negative-is-off", {"EXPOSURE=2"}, 0, {64.0, kEx, 0.0, -64.0}},
    {"exposure-free-upper-nan-is-off", {"EXPOSURE=2"}, 0, {64.0, kEx, 0.0, kNan}},
    {"automatic-upper-is-off", {"EXPOSURE=2"}, 0, {0.0, kEx, 5.0, 0.0}},
};

TEST(Exposure, UnusableProductFallsBackToTheWhitePointAlone) {
    for (const FallbackCase& c : kFallbackCases) {
        SCOPED_TRACE(c.name);
        const std::string file = File(c.lines, Scaled(Scene(), c.stops));
        ToneSettings off = c.settings;
        off.exposure_free_upper = 0.0;
        const DecodeResult expected = DecodeBytes(file, off);
        ASSERT_EQ(expected.result, kWidth * kHeight * 4);
        EXPECT_EQ(DecodeBytes(file, c.settings).frame, expected.frame);
        // The white point alone, not infinity (a black frame) nor the image's own.
        if (c.settings.upper > 0.0) {
            EXPECT_NE(expected.frame, DecodeBytes(file, {0.0, kEx}).frame);
            EXPECT_NE(expected.frame, std::vector<uint32_t>(expected.frame.size(), 0xFF000000));
        }
    }
}

// A survey takes the white point a frame takes: with the exposed one above 0, clip does not
// decide it.
TEST(Exposure, SurveysTakeTheExposedWhitePoint) {
    std::vector<Pixel> px = Scene();
    px[0] = {255, 255, 255, 140};
    Hdr hdr;
    OpenQuietly(hdr, WriteFixture("survey.hdr", File({"EXPOSURE=2"}, px)));
    float clipped = 0.0f, exposed = 0.0f;
    EXPECT_EQ(ImageWhitePoint(hdr, {0.0, kEx, 50.0}, clipped), Failure::kNone);
    EXPECT_EQ(ImageWhitePoint(hdr, {0.0, kEx, 50.0, 64.0}, exposed), Failure::kNone);
    EXPECT_LT(clipped, exposed);
    ImageSurvey survey;
    EXPECT_EQ(SurveyImage(hdr, {0.0, kEx, 50.0, 64.0}, survey), Failure::kNone);
    EXPECT_EQ(survey.white, exposed);
    EXPECT_EQ(exposed, survey.tone.maximum);
}

}  // namespace
