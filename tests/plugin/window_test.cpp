// The white point held steady over neighbouring images (the "window" setting), through the
// plug-in's table: each frame must equal the decoder's frame with upper set to the mean, in
// stops, of the white points of the surveyable images around it, whatever was asked before.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "hdr/decode/decode.h"
#include "hdr/header/hdr.h"
#include "settings/settings.h"
#include "tests/plugin/support.h"
#include "tests/support/guarded_frame.h"
#include "tests/support/quiet_open.h"
#include "tests/support/scratch_folder.h"
#include "tools/rgbe_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 4;
constexpr int kHeight = 2;

// W from the mean stops p: 2^floor(p) * (1 + (p - floor(p))), written out here.
double WhiteAt(double stops) {
    const double whole = std::floor(stops);
    return std::ldexp(1.0 + (stops - whole), int(whole));
}

// The pixels of an image whose largest value is peak (exact in RGBE for the values used here),
// with a dim gradient below it so that frames under different white points differ.
std::vector<rgbe::Pixel> PeakedPixels(float peak, int width, int height) {
    std::vector<rgbe::Pixel> px;
    for (int i = 0; i < width * height; ++i) {
        const float v = float(4 + 3 * i);
        px.push_back(rgbe::FromFloat(v, v / 2, v / 4));
    }
    px[1] = rgbe::FromFloat(peak, peak / 2, peak / 4);
    return px;
}

std::string Peaked(float peak, int width = kWidth, int height = kHeight) {
    return rgbe::Image(width, height, PeakedPixels(peak, width, height));
}

// Peaked(peak) as a writer that scales its values by 2^stops records it: every value times
// 2^stops (exact: the exponent bytes move) and an EXPOSURE line of 2^stops, then lines.
std::string Exposed(float peak, int stops, const std::vector<std::string>& lines = {}) {
    std::vector<rgbe::Pixel> px = PeakedPixels(peak, kWidth, kHeight);
    for (rgbe::Pixel& p : px) p.e = uint8_t(p.e + stops);
    rgbe::FileForm form;
    char exposure[64];
    std::snprintf(exposure, sizeof exposure, "EXPOSURE=%.17g", std::ldexp(1.0, stops));
    form.lines = {exposure};
    form.lines.insert(form.lines.end(), lines.begin(), lines.end());
    return rgbe::Image(form, kHeight, kWidth, px);
}

// Seven pixels at base and one at 65536: with clip 50 the white point is base (the fifth
// largest of eight), without it 65536.
std::string Spiked(float base) {
    std::vector<rgbe::Pixel> px(kWidth * kHeight, rgbe::FromFloat(base, base / 2, base / 8));
    px[6] = rgbe::FromFloat(65536, 0, 0);
    return rgbe::Image(kWidth, kHeight, px);
}

// What an image of a case is. A number is the peak of a Peaked image.
struct Member {
    enum Kind {
        kPeak,      // Peaked(value)
        kSpike,     // Spiked(value)
        kNone,      // no file
        kGone,      // a file at open, removed before the frames are read
        kLate,      // no file at open, written before the frames are read
        kDamaged,   // a good header, scanlines cut short
        kNoHeader,  // bytes that are no image
        kWide,      // a good image twice as wide as the opened one
        kBlack,     // every pixel 0: its white point is 0
        kInfinite,  // its largest value overflows float: +inf
    } kind;
    float value;
};

Member P(float peak) {
    return {Member::kPeak, peak};
}

// 35 images for the cap: within 30 of image 0 the stops are 10 and 30 times 8; beyond, 16.
std::vector<Member> CapRun() {
    std::vector<Member> run = {P(1024)};
    run.insert(run.end(), 30, P(256));
    run.insert(run.end(), 4, P(65536));
    return run;
}

struct RuleCase {
    const char* name;
    std::vector<Member> images;  // numbered 0, 1, 2, ... as shot00.hdr, shot01.hdr, ...
    int opened;                  // the number of the file opened
    std::string settings;        // lines of [settings]
    int frame;
    int shown;     // the number of the image the frame shows
    double white;  // W; 0: the image's own white point, as without a window; -1: the read fails
};

const RuleCase kRuleCases[] = {
    // Stops: 256 -> 8, 512 -> 9, 2048 -> 11, 384 -> 8.5, 320 -> 8.25, 1024 -> 10, 4096 -> 12.
    {"centre", {P(256), P(512), P(2048)}, 0, "window=1", 60, 1, WhiteAt(28.0 / 3)},
    {"fractions", {P(384), P(256), P(320)}, 0, "window=1", 60, 1, 320},
    {"start-of-run", {P(256), P(1024), P(4096)}, 0, "window=1", 0, 0, 512},
    {"end-of-run", {P(256), P(1024), P(4096)}, 0, "window=1", 120, 2, 2048},
    {"window-31-counts-30", CapRun(), 0, "window=31", 0, 0, WhiteAt(250.0 / 31)},
    {"window-far-above-30", CapRun(), 0, "window=99999999999", 0, 0, WhiteAt(250.0 / 31)},
    {"whole-run-inside", {P(256), P(1024), P(16384)}, 0, "window=30", 60, 1, WhiteAt(32.0 / 3)},
    {"before-the-opened-file", {P(65536), P(256), P(1024)}, 1, "window=1", 0, 1, 512},
    {"after-a-gap", {P(256), P(1024), {Member::kNone, 0}, P(65536)}, 0, "window=2", 60, 1, 512},
    {"added-after-the-open", {P(256), P(1024), {Member::kLate, 0}}, 0, "window=1", 60, 1, 512},
    {"missing-neighbour", {P(256), {Member::kGone, 0}, P(1024)}, 0, "window=2", 0, 0, 512},
    {"damaged-neighbour", {P(256), {Member::kDamaged, 0}, P(1024)}, 0, "window=2", 0, 0, 512},
    {"no-header", {P(256), {Member::kNoHeader, 0}, P(1024)}, 0, "window=2", 0, 0, 512},
    {"other-size", {P(256), {Member::kWide, 0}, P(1024)}, 0, "window=2", 0, 0, 512},
    {"black-neighbour", {P(256), {Member::kBlack, 0}, P(1024)}, 0, "window=2", 0, 0, 512},
    {"infinite-neighbour", {P(256), {Member::kInfinite, 0}, P(1024)}, 0, "window=2", 0, 0, 512},
    // The shown image is decoded as without a window: when that fails, the frame fails.
    {"damaged-shown-image", {P(256), {Member::kDamaged, 0}, P(1024)}, 0, "window=1", 60, 1, -1},
    {"none-contributes", {{Member::kBlack, 0}, {Member::kGone, 0}}, 0, "window=1", 0, 0, 0},
    // N counts images: with 3 frames an image, frames 3 to 5 show image 1 and average 0 to 2.
    {"dupnum-3",
     {P(256), P(1024), P(16384), P(65536)},
     0,
     "window=1\r\ndupnum=3",
     5,
     1,
     WhiteAt(32.0 / 3)},
    {"dupnum-0-counts-1",
     {P(256), P(1024), P(16384)},
     0,
     "window=1\r\ndupnum=0",
     1,
     1,
     WhiteAt(32.0 / 3)},
    {"clip-sets-each-white-point",
     {{Member::kSpike, 256}, {Member::kSpike, 1024}},
     0,
     "window=1\r\nclip=50",
     0,
     0,
     512},
    {"negative-upper", {P(256), P(1024)}, 0, "window=1\r\nupper=-1", 0, 0, 512},
    {"nan-upper", {P(256), P(1024)}, 0, "window=1\r\nupper=nan", 0, 0, 512},
    // Off, or not asked for: each frame is the image's own.
    {"upper-set", {P(256), P(1024)}, 0, "window=1\r\nupper=100", 0, 0, 0},
    {"window-0", {P(256), P(1024)}, 0, "window=0", 0, 0, 0},
    {"window-negative", {P(256), P(1024)}, 0, "window=-4", 0, 0, 0},
    {"window-empty", {P(256), P(1024)}, 0, "window=", 0, 0, 0},
    {"no-window-line", {P(256), P(1024)}, 0, "", 0, 0, 0},
    // Frames that show an image outside the run are decoded with its own white point.
    {"past-the-end", {P(256), P(1024), {Member::kLate, 0}}, 0, "window=1", 120, 2, 0},
    {"before-the-start", {P(65536), P(256), P(1024)}, 1, "window=1", -60, 0, 0},
};

std::string Bytes(const Member& m) {
    switch (m.kind) {
        case Member::kPeak:
            return Peaked(m.value);
        case Member::kSpike:
            return Spiked(m.value);
        case Member::kDamaged: {
            const std::string whole = Peaked(65536);
            return whole.substr(0, whole.size() - 6);
        }
        case Member::kNoHeader:
            return "not an image at all";
        case Member::kWide:
            return Peaked(4096, 2 * kWidth);
        case Member::kBlack:
            return rgbe::Image(kWidth, kHeight, std::vector<rgbe::Pixel>(kWidth * kHeight));
        case Member::kInfinite: {
            std::vector<rgbe::Pixel> px(kWidth * kHeight, rgbe::FromFloat(8, 8, 8));
            px[0] = {255, 0, 0, 255};
            return rgbe::Image(kWidth, kHeight, px);
        }
        default:  // kGone and kLate are written as a plain image while they exist
            return Peaked(65536);
    }
}

class Window : public ::testing::Test {
  protected:
    void SetUp() override { fs::remove(SettingsFile()); }
    void TearDown() override {
        for (InputHandlePtr h : open_) t_.close(h);
        fs::remove(SettingsFile());
    }

    std::string Name(int number, const char* stem = "shot") const {
        char name[32];
        std::snprintf(name, sizeof name, "%s%02d.hdr", stem, number);
        return scratch_.File(name);
    }

    void Settle(const std::string& lines) {
        std::ofstream(SettingsFile(), std::ios::binary) << "[settings]\r\n" << lines << "\r\n";
    }

    InputHandlePtr Open(int number) {
        InputHandlePtr h = t_.open(Name(number).c_str());
        if (h != nullptr) open_.push_back(h);
        return h;
    }

    // The frame through the table; empty when the read failed or wrote outside its buffer.
    std::vector<uint32_t> Read(InputHandlePtr h, int frame) {
        GuardedFrame buffer{size_t(kWidth) * kHeight};
        const int result = t_.read_video(h, frame, buffer.data());
        if (result != kWidth * kHeight * 4 || !buffer.GuardsIntact()) return {};
        return buffer.Words();
    }

    const PluginTable& t_ = Table();
    const ScratchFolder scratch_{"window"};
    std::vector<InputHandlePtr> open_;
};

// The decoder's own frame of file with the given white point and clip.
std::vector<uint32_t> Decoded(const std::string& file, double upper, double clip) {
    Hdr hdr;
    OpenQuietly(hdr, file);
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight);
    if (hdr.Decode(upper, 0.4545, frame.data(), clip) != kWidth * kHeight * 4) return {};
    return frame;
}

TEST_F(Window, FrameIsTheOneOfTheMeanWhitePoint) {
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 40; ++i) fs::remove(Name(i));
        for (size_t i = 0; i < c.images.size(); ++i) {
            const Member::Kind kind = c.images[i].kind;
            if (kind != Member::kNone && kind != Member::kLate) {
                ASSERT_TRUE(rgbe::WriteFile(Name(int(i)), Bytes(c.images[i])));
            }
        }
        Settle(c.settings);
        InputHandlePtr h = Open(c.opened);
        for (size_t i = 0; i < c.images.size(); ++i) {
            const Member::Kind kind = c.images[i].kind;
            if (kind == Member::kGone) fs::remove(Name(int(i)));
            if (kind == Member::kLate) {
                ASSERT_TRUE(rgbe::WriteFile(Name(int(i)), Bytes(c.images[i])));
            }
        }
        Settings s;
        LoadSettings(s);
        if (c.white < 0) {
            GuardedFrame buffer{size_t(kWidth) * kHeight};
            EXPECT_EQ(t_.read_video(h, c.frame, buffer.data()), 0);
            EXPECT_TRUE(buffer.Untouched());
            continue;
        }
        const std::vector<uint32_t> expected =
            Decoded(Name(c.shown), c.white > 0 ? c.white : s.upper, s.clip);
        ASSERT_FALSE(expected.empty());
        if (c.white > 0) {
            ASSERT_NE(expected, Decoded(Name(c.shown), s.upper, s.clip))
                << "the case cannot tell the window from the image's own white point";
        }
        EXPECT_EQ(Read(h, c.frame), expected);
    }
}

// A long run played in several orders on handles that remember their surveys, with a window
// wider than what they can remember ahead: every frame must be the one a fresh handle gives,
// also after neighbours are rewritten (one to the same size with a newer time, one to another
// size).
TEST_F(Window, FramesDoNotDependOnTheOrderOfRequests) {
    constexpr int kImages = 70;
    std::mt19937 random(19);
    const auto write = [&](int number, rgbe::Encoding encoding) {
        // Peaks m * 2^k, exact in RGBE, spread over ten stops.
        const float peak = std::ldexp(float(128 + random() % 128), int(random() % 10));
        std::vector<rgbe::Pixel> px(kWidth * kHeight, rgbe::FromFloat(3, 5, 7));
        px[number % (kWidth * kHeight)] = rgbe::FromFloat(peak, peak / 3, peak / 5);
        return rgbe::WriteFile(Name(number), rgbe::Image(kWidth, kHeight, px, encoding));
    };
    // Flat scanlines: every image has the same size, so a rewrite of one keeps it.
    for (int i = 0; i < kImages; ++i) ASSERT_TRUE(write(i, rgbe::Encoding::kFlat));
    Settle("window=30\r\ndupnum=1");

    const auto fresh = [&] {
        std::vector<std::vector<uint32_t>> frames;
        for (int f = 0; f < kImages; ++f) {
            InputHandlePtr h = t_.open(Name(0).c_str());
            frames.push_back(Read(h, f));
            t_.close(h);
        }
        return frames;
    };
    std::vector<int> forward(kImages);
    for (int f = 0; f < kImages; ++f) forward[f] = f;
    std::vector<int> backward(forward.rbegin(), forward.rend());
    std::vector<int> shuffled = forward;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const std::vector<std::vector<int>> orders = {forward, backward, shuffled};
    std::vector<InputHandlePtr> handles;
    for (size_t o = 0; o < orders.size(); ++o) handles.push_back(Open(0));

    for (int round = 0; round < 2; ++round) {
        const std::vector<std::vector<uint32_t>> expected = fresh();
        for (int f = 0; f < kImages; ++f) ASSERT_FALSE(expected[f].empty()) << f;
        for (size_t o = 0; o < orders.size(); ++o) {
            for (int f : orders[o]) EXPECT_EQ(Read(handles[o], f), expected[f]) << o << " " << f;
        }
        // The window steadies: neighbouring frames differ (the run is not all one picture).
        EXPECT_NE(expected[0], expected[kImages - 1]);

        const fs::file_time_type then = fs::last_write_time(Name(35));
        const uintmax_t size = fs::file_size(Name(35));
        ASSERT_TRUE(write(35, rgbe::Encoding::kFlat));
        ASSERT_EQ(fs::file_size(Name(35)), size);
        fs::last_write_time(Name(35), then + std::chrono::seconds(2 + round));
        const uintmax_t size_36 = fs::file_size(Name(36));
        ASSERT_TRUE(write(36, round == 0 ? rgbe::Encoding::kAdaptive : rgbe::Encoding::kFlat));
        ASSERT_NE(fs::file_size(Name(36)), size_36);
    }
}

// With exposure on, the white points of the window are compared in the scene's units: a run
// whose images hold the scene's values times 2^s_j with EXPOSURE lines of 2^s_j shows, frame for
// frame, what the run of the scene's own values shows, played forward and back through a
// handle's memory.
TEST_F(Window, ExposureComparesTheScenes) {
    const float peaks[] = {256, 2048, 512, 65536, 1024, 256};
    const int stops[] = {-3, 2, 0, 5, -1, 4};
    const int images = int(std::size(peaks));
    for (int j = 0; j < images; ++j) {
        ASSERT_TRUE(rgbe::WriteFile(Name(j), Exposed(peaks[j], stops[j])));
        ASSERT_TRUE(rgbe::WriteFile(Name(j, "scene"), Peaked(peaks[j])));
    }
    Settle("window=1\r\ndupnum=1");
    InputHandlePtr ignored = Open(0);
    Settle("window=1\r\ndupnum=1\r\nexposure=1");
    InputHandlePtr exposed = Open(0);
    InputHandlePtr scene = t_.open(Name(0, "scene").c_str());
    ASSERT_NE(scene, nullptr);
    open_.push_back(scene);
    bool differs = false;
    for (int f : {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0}) {
        SCOPED_TRACE(f);
        const std::vector<uint32_t> expected = Read(scene, f);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Read(exposed, f), expected);
        differs = differs || Read(ignored, f) != expected;
    }
    EXPECT_TRUE(differs) << "the run cannot tell the exposure from its absence";
}

// An image whose exposure overflows to +inf has no white point in the scene's units: as a
// neighbour it is left out of the mean, and shown it takes the white point of the window with
// EXPOSURE ignored.
TEST_F(Window, ExposureThatCannotBeUsed) {
    // Stops with EXPOSURE ignored: 9, 10, 14; in the scene's units 8, none, 12.
    ASSERT_TRUE(rgbe::WriteFile(Name(0), Exposed(256, 1)));
    ASSERT_TRUE(rgbe::WriteFile(Name(1), Exposed(1024, 0, {"EXPOSURE=1e200", "EXPOSURE=1e200"})));
    ASSERT_TRUE(rgbe::WriteFile(Name(2), Exposed(4096, 2)));
    Settle("window=1\r\ndupnum=1\r\nexposure=1");
    InputHandlePtr h = Open(0);
    const struct {
        int frame;
        double white;
    } cases[] = {
        {0, 256 * 2},   // the mean of 8 alone, times E_0 = 2; ignored, it would be 2^9.5
        {1, 2048},      // 2^10 times E_1 = inf: the mean of 9, 10 and 14 instead
        {2, 4096 * 4},  // the mean of 12 alone, times E_2 = 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(Read(h, c.frame), Decoded(Name(c.frame), c.white, 0));
    }
    ASSERT_NE(Decoded(Name(0), 512, 0), Decoded(Name(0), WhiteAt(9.5), 0));
    ASSERT_NE(Decoded(Name(1), 2048, 0), Decoded(Name(1), 1024, 0));
}

// Stops of w on the window's measure, written out here: w = f * 2^x, f in [0.5, 1).
double StopsOf(double white) {
    int x = 0;
    const double f = std::frexp(white, &x);
    return double(x - 1) + (2.0 * f - 1.0);
}

// The image's own white point as the decoder's first pass finds it.
float OwnWhitePoint(const std::string& file, double clip) {
    Hdr hdr;
    OpenQuietly(hdr, file);
    ImageSurvey survey;
    return SurveyImage(hdr, {0.0, 0.4545, clip}, survey) == Failure::kNone ? survey.white : -1.0f;
}

// XYZE neighbours take part with the white points of their converted values, beside RGBE ones,
// with clip and without; the shown image is XYZE too.
TEST_F(Window, XyzeNeighboursTakeTheirConvertedWhitePoints) {
    rgbe::FileForm xyze;
    xyze.format = rgbe::kXyzeFormat;
    const auto as_xyze = [&](const std::string& rgbe_bytes) {
        return rgbe::Header(xyze, kHeight, kWidth) +
               rgbe_bytes.substr(rgbe::Header(kWidth, kHeight).size());
    };
    const std::string images[] = {as_xyze(Peaked(256)), as_xyze(Spiked(1024)), Peaked(4096)};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(rgbe::WriteFile(Name(i), images[i]));
    ASSERT_TRUE(rgbe::WriteFile(Name(9), Spiked(1024)));  // image 1's bytes read as RGBE
    for (double clip : {0.0, 50.0}) {
        SCOPED_TRACE("clip " + std::to_string(clip));
        Settle("window=1\r\nclip=" + std::to_string(clip));
        InputHandlePtr h = Open(0);
        double sum = 0.0;
        for (int i = 0; i < 3; ++i) sum += StopsOf(OwnWhitePoint(Name(i), clip));
        const double white = WhiteAt(sum / 3);
        // Had image 1 been surveyed as RGBE, the window's white point would differ.
        const double as_rgbe = WhiteAt(
            (sum - StopsOf(OwnWhitePoint(Name(1), clip)) + StopsOf(OwnWhitePoint(Name(9), clip))) /
            3);
        const std::vector<uint32_t> expected = Decoded(Name(1), white, clip);
        ASSERT_FALSE(expected.empty());
        ASSERT_NE(expected, Decoded(Name(1), as_rgbe, clip));
        EXPECT_EQ(Read(h, 60), expected);
    }
}

// A handle keeps the window it read at open; a change of the file reaches later opens only.
TEST_F(Window, HandleKeepsItsWindow) {
    ASSERT_TRUE(rgbe::WriteFile(Name(0), Peaked(256)));
    ASSERT_TRUE(rgbe::WriteFile(Name(1), Peaked(1024)));
    Settle("window=1");
    InputHandlePtr before = Open(0);
    Settle("window=0");
    InputHandlePtr after = Open(0);
    const std::vector<uint32_t> steady = Decoded(Name(0), 512, 0), own = Decoded(Name(0), 0, 0);
    ASSERT_NE(steady, own);
    EXPECT_EQ(Read(before, 0), steady);
    EXPECT_EQ(Read(after, 0), own);
}

}  // namespace
