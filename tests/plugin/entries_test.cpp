// The host's entries, driven through the plug-in's table as the host drives them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "hdr/header/hdr.h"
#include "settings/settings.h"
#include "tests/plugin/support.h"
#include "tests/support/guarded_frame.h"
#include "tests/support/scratch_folder.h"
#include "tools/rgbe_writer.h"

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 2;
const Settings kDefaults = DefaultSettings();

// Image number mark: one bright pixel at column mark % width of the first row on a dim field,
// so the files of a short run stay apart after normalisation to their maximum.
std::vector<rgbe::Pixel> MarkedPixels(int mark, int width, int height) {
    std::vector<rgbe::Pixel> px(size_t(width) * height, rgbe::FromFloat(40, 60, 80));
    px[size_t(mark % width)] = rgbe::FromFloat(900, 700, 500);
    return px;
}

// MarkedPixels' height scanlines of width pixels, written under resolution's line.
std::string Marked(int mark, int width = kWidth, int height = kHeight,
                   rgbe::Resolution resolution = rgbe::Resolution::kMinusYPlusX) {
    rgbe::FileForm form;
    form.resolution = resolution;
    return rgbe::Image(form, height, width, MarkedPixels(mark, width, height));
}

// What the host must receive for file: the decoder's own frame with the given settings.
std::vector<uint32_t> Expected(const std::string& file, const Settings& s = kDefaults) {
    Hdr hdr;
    hdr.Open(file.c_str());
    std::vector<uint32_t> frame(size_t(hdr.width) * hdr.height);
    EXPECT_EQ(hdr.Decode(s.upper, s.ex, frame.data(), s.clip), int(frame.size() * 4)) << file;
    return frame;
}

class Entries : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::remove(SettingsFile()); }
    void TearDown() override {
        for (InputHandlePtr h : open_) t_.close(h);
        std::filesystem::remove(SettingsFile());
    }

    std::string Path(const std::string& name) const { return scratch_.File(name); }

    // Writes the image marked mark as name; a name ending in '/' becomes a folder.
    void Put(const std::string& name, int mark, int width = kWidth, int height = kHeight) {
        if (name.back() == '/') {
            std::filesystem::create_directories(Path(name));
        } else {
            ASSERT_TRUE(rgbe::WriteFile(Path(name), Marked(mark, width, height)));
        }
    }

    InputHandlePtr OpenHandle(const std::string& path) {
        InputHandlePtr h = t_.open(path.c_str());
        if (h != nullptr) open_.push_back(h);
        return h;
    }

    InputInfo Info(InputHandlePtr h) {
        InputInfo info{};
        EXPECT_EQ(t_.info_get(h, &info), 1);
        return info;
    }

    const PluginTable& t_ = Table();
    const ScratchFolder scratch_{"entries"};
    std::vector<InputHandlePtr> open_;
};

// A frame read into a guarded buffer of pixels words: untouched when nothing was written to it.
struct Frame {
    int result;
    std::vector<uint32_t> words;
    bool untouched;
};

Frame Read(const PluginTable& t, InputHandlePtr h, int frame, int pixels = kWidth * kHeight) {
    GuardedFrame buffer{size_t(pixels)};
    const int result = t.read_video(h, frame, buffer.data());
    EXPECT_TRUE(buffer.GuardsIntact()) << "frame " << frame << ": wrote outside the buffer";
    return {result, buffer.Words(), buffer.Untouched()};
}

TEST_F(Entries, TableIsTheFixedOne) {
    const PluginTable* t = &Table();
    EXPECT_EQ(t, &Table());
    EXPECT_EQ(t->flag, 1);
    EXPECT_STREQ(t->name, "Vesk HDR Reader");
    EXPECT_EQ(std::string(t->filefilter, 24), std::string("HDR File (*.hdr)\0*.hdr\0\0", 24));
    EXPECT_EQ(t->information, nullptr);
    EXPECT_EQ(t->init, t->exit);
    EXPECT_NE(t->open, nullptr);
    EXPECT_NE(t->close, nullptr);
    EXPECT_NE(t->info_get, nullptr);
    EXPECT_NE(t->read_video, nullptr);
    EXPECT_EQ(t->read_audio, nullptr);
    EXPECT_EQ(t->is_keyframe, nullptr);
    EXPECT_NE(t->config, nullptr);
    for (int32_t word : t->reserve) EXPECT_EQ(word, 0);
}

TEST_F(Entries, InitAndExitSucceedEveryTime) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t_.init(), 1);
        EXPECT_EQ(t_.exit(), 1);
    }
}

TEST_F(Entries, SingleImageIsDescribed) {
    Put("still.hdr", 3, 5, 3);
    InputHandlePtr h = OpenHandle(Path("still.hdr"));
    ASSERT_NE(h, nullptr);

    InputInfo info;
    std::memset(&info, 0x5C, sizeof info);
    EXPECT_EQ(t_.info_get(h, &info), 1);
    EXPECT_EQ(info.flag, 1);
    EXPECT_EQ(info.rate, 30);
    EXPECT_EQ(info.scale, 1);
    EXPECT_EQ(info.frames, 60);
    EXPECT_EQ(static_cast<void*>(info.format), h);
    EXPECT_EQ(info.format_size, 40);
    EXPECT_EQ(info.handler, 0u);
    InputInfo host_set;
    std::memset(&host_set, 0x5C, sizeof host_set);
    EXPECT_EQ(info.audio_frames, host_set.audio_frames);
    EXPECT_EQ(info.audio_format, host_set.audio_format);
    EXPECT_EQ(info.audio_format_size, host_set.audio_format_size);

    const BITMAPINFOHEADER& bmi = *info.format;
    EXPECT_EQ(bmi.biSize, 40u);
    EXPECT_EQ(bmi.biWidth, 5);
    EXPECT_EQ(bmi.biHeight, 3);
    EXPECT_EQ(bmi.biPlanes, 1);
    EXPECT_EQ(bmi.biBitCount, 32);
    EXPECT_EQ(bmi.biCompression + bmi.biSizeImage + bmi.biClrUsed + bmi.biClrImportant, 0u);
    EXPECT_EQ(bmi.biXPelsPerMeter, 0);
    EXPECT_EQ(bmi.biYPelsPerMeter, 0);
}

TEST_F(Entries, SingleImageIsHeldForDupnumFrames) {
    Put("still.hdr", 3, 5, 3);
    InputHandlePtr h = OpenHandle(Path("still.hdr"));
    ASSERT_NE(h, nullptr);
    const std::vector<uint32_t> expected = Expected(Path("still.hdr"));
    for (int frame : {0, 59, 60, -7, 2147483647}) {
        const Frame f = Read(t_, h, frame, 15);
        EXPECT_EQ(f.result, 60) << frame;
        EXPECT_EQ(f.words, expected) << frame;
    }
}

struct SequenceCase {
    const char* name;
    std::vector<std::string> files;  // written with marks 0, 1, 2, ...; "x/" is a folder
    const char* open;
    int frames;
    std::vector<std::pair<int, const char*>> shows;  // frame -> file, or null: nothing decoded
};

class Sequences : public Entries, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(Sequences, FramesMapToFiles) {
    const SequenceCase& c = GetParam();
    for (size_t i = 0; i < c.files.size(); ++i) Put(c.files[i], int(i));
    InputHandlePtr h = OpenHandle(Path(c.open));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Info(h).frames, c.frames);
    for (const auto& [frame, file] : c.shows) {
        const Frame f = Read(t_, h, frame);
        if (file != nullptr) {
            EXPECT_EQ(f.result, kWidth * kHeight * 4) << frame;
            EXPECT_EQ(f.words, Expected(Path(file)))
                << "frame " << frame << " should show " << file;
        } else {
            EXPECT_EQ(f.result, 0) << frame;
            EXPECT_TRUE(f.untouched) << "frame " << frame << " should show nothing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Sequences,
    ::testing::Values(
        SequenceCase{"Run",
                     {"shot01.hdr", "shot02.hdr", "shot03.hdr"},
                     "shot01.hdr",
                     180,
                     {{0, "shot01.hdr"},
                      {59, "shot01.hdr"},
                      {60, "shot02.hdr"},
                      {179, "shot03.hdr"},
                      {180, nullptr},
                      {-1, "shot01.hdr"},
                      {-59, "shot01.hdr"},
                      {-60, nullptr}}},
        SequenceCase{"OpenedMidRun",
                     {"shot01.hdr", "shot02.hdr", "shot03.hdr"},
                     "shot02.hdr",
                     120,
                     {{0, "shot02.hdr"}, {60, "shot03.hdr"}, {120, nullptr}, {-60, "shot01.hdr"}}},
        SequenceCase{"GapEndsTheRun",
                     {"shot01.hdr", "shot02.hdr", "shot04.hdr"},
                     "shot01.hdr",
                     120,
                     {{119, "shot02.hdr"}, {120, nullptr}, {180, "shot04.hdr"}}},
        SequenceCase{"NumbersGrowWider",
                     {"shot9.hdr", "shot10.hdr", "shot11.hdr"},
                     "shot9.hdr",
                     180,
                     {{0, "shot9.hdr"}, {60, "shot10.hdr"}, {179, "shot11.hdr"}}},
        SequenceCase{"PaddedNumberIsAnotherName",
                     {"shot9.hdr", "shot010.hdr"},
                     "shot9.hdr",
                     60,
                     {{60, nullptr}}},
        SequenceCase{"FolderCountsAsMember",
                     {"shot01.hdr", "shot02.hdr", "shot03.hdr/"},
                     "shot01.hdr",
                     180,
                     {{60, "shot02.hdr"}, {120, nullptr}}},
        // A folder's digits are never the number: v2.2's shot01.hdr belongs to another take.
        SequenceCase{"InsideVersionFolder",
                     {"v1.2/", "v2.2/", "v1.2/shot01.hdr", "v1.2/shot02.hdr", "v1.2/shot03.hdr",
                      "v2.2/shot01.hdr"},
                     "v1.2/shot01.hdr",
                     180,
                     {{0, "v1.2/shot01.hdr"},
                      {60, "v1.2/shot02.hdr"},
                      {179, "v1.2/shot03.hdr"},
                      {180, nullptr}}},
        SequenceCase{"UnnumberedName",
                     {"still.hdr", "still1.hdr"},
                     "still.hdr",
                     60,
                     {{0, "still.hdr"}, {60, "still.hdr"}, {-1000, "still.hdr"}}},
        SequenceCase{"MissingFile", {}, "absent.hdr", 60, {{0, nullptr}}},
        SequenceCase{"MissingNumberedFile", {"shot02.hdr"}, "shot01.hdr", 60, {{0, nullptr}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Entries, MissingFileOpensAsEmptyImage) {
    InputHandlePtr h = OpenHandle(Path("absent.hdr"));
    ASSERT_NE(h, nullptr);
    const InputInfo info = Info(h);
    EXPECT_EQ(info.format->biWidth, 0);
    EXPECT_EQ(info.format->biHeight, 0);
    EXPECT_EQ(info.format->biSize, 40u);
}

// The host sizes its buffer from the opened file, so a file of another size would not fit it:
// a sequence file of another size, or the opened file rewritten at another size after the
// open. Its frames are refused and the buffer is left alone.
TEST_F(Entries, FileOfAnotherSizeIsRefused) {
    const struct {
        const char* name;
        bool rewritten;  // false: shot02.hdr beside the opened shot01.hdr
        int width, height;
    } cases[] = {
        {"sequence-file-square", false, 4, 4},     {"sequence-file-wider", false, 16, 2},
        {"sequence-file-shorter", false, 8, 1},    {"sequence-file-taller", false, 8, 3},
        {"sequence-file-transposed", false, 2, 8}, {"image-rewritten-wider", true, 16, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = std::string(c.name) + "/";
        const std::string opened = dir + (c.rewritten ? "still.hdr" : "shot01.hdr");
        Put(dir, 0);
        Put(opened, 0);
        if (!c.rewritten) Put(dir + "shot02.hdr", 1, c.width, c.height);
        InputHandlePtr h = OpenHandle(Path(opened));
        ASSERT_NE(h, nullptr);
        if (c.rewritten) Put(opened, 0, c.width, c.height);
        const Frame f = Read(t_, h, c.rewritten ? 0 : 60, 64);
        EXPECT_EQ(f.result, 0);
        EXPECT_TRUE(f.untouched);
        if (!c.rewritten) {
            EXPECT_EQ(Read(t_, h, 0).result, kWidth * kHeight * 4);
        }
    }
}

// Whichever resolution line: A scanlines of B pixels are a clip B wide and A high whose frame
// is the one of the same pixels under "-Y A +X B", the scanlines top to bottom in file order.
TEST_F(Entries, EachResolutionLineOpensAsItsScanlines) {
    const int scanlines = 3, pixels = 7;
    ASSERT_TRUE(rgbe::WriteFile(Path("common.hdr"), Marked(2, pixels, scanlines)));
    const std::vector<uint32_t> expected = Expected(Path("common.hdr"));
    for (rgbe::Resolution resolution : rgbe::kResolutions) {
        const char* name = rgbe::ResolutionName(resolution);
        SCOPED_TRACE(name);
        const std::string file = Path(std::string("resolution-") + name + ".hdr");
        ASSERT_TRUE(rgbe::WriteFile(file, Marked(2, pixels, scanlines, resolution)));
        InputHandlePtr h = OpenHandle(file);
        ASSERT_NE(h, nullptr);
        const InputInfo info = Info(h);
        EXPECT_EQ(info.format->biWidth, pixels);
        EXPECT_EQ(info.format->biHeight, scanlines);
        const Frame f = Read(t_, h, 0, pixels * scanlines);
        EXPECT_EQ(f.result, pixels * scanlines * 4);
        EXPECT_EQ(f.words, expected);
    }
}

// A sequence's files may each have their own resolution line: those of the opened file's size
// play. One whose line gives other dimensions (8 scanlines of 2 pixels, though its numbers are
// those of the others) is refused with the buffer untouched.
TEST_F(Entries, SequenceOfEveryResolutionLinePlays) {
    int number = 1;
    for (rgbe::Resolution resolution : rgbe::kResolutions) {
        const char* name = rgbe::ResolutionName(resolution);
        const std::string file = "shot0" + std::to_string(number) + ".hdr";
        ASSERT_TRUE(rgbe::WriteFile(Path(file), Marked(number, kWidth, kHeight, resolution)));
        ASSERT_TRUE(rgbe::WriteFile(Path(std::string("common-") + name + ".hdr"),
                                    Marked(number, kWidth, kHeight)));
        ++number;
    }
    ASSERT_TRUE(rgbe::WriteFile(Path("shot09.hdr"),
                                Marked(9, kHeight, kWidth, rgbe::Resolution::kMinusXPlusY)));
    InputHandlePtr h = OpenHandle(Path("shot01.hdr"));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Info(h).frames, 9 * 60);
    int frame = 0;
    for (rgbe::Resolution resolution : rgbe::kResolutions) {
        const char* name = rgbe::ResolutionName(resolution);
        SCOPED_TRACE(name);
        const Frame f = Read(t_, h, frame);
        EXPECT_EQ(f.result, kWidth * kHeight * 4);
        EXPECT_EQ(f.words, Expected(Path(std::string("common-") + name + ".hdr")));
        frame += 60;
    }
    const Frame other = Read(t_, h, frame, 64);
    EXPECT_EQ(other.result, 0);
    EXPECT_TRUE(other.untouched);
}

// Pixels of another kind than RGBE or XYZE give the host no frame; a FORMAT line that ends in a
// carriage return (a CRLF header) names RGBE as well as one without.
TEST_F(Entries, AnotherPixelFormatGivesNoFrame) {
    ASSERT_TRUE(rgbe::WriteFile(Path("common.hdr"), Marked(3)));
    const std::string pixels = Marked(3).substr(rgbe::Header(kWidth, kHeight).size());
    const struct {
        const char* name;
        const char* format;
        bool crlf;
        bool shown;
    } cases[] = {
        {"format-rgbe-crlf.hdr", rgbe::kRgbeFormat, true, true},
        {"format-float.hdr", "float", false, false},
        {"format-unknown-crlf.hdr", "32-bit_rle_rgbe_16", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rgbe::FileForm form;
        form.format = c.format;
        form.crlf = c.crlf;
        ASSERT_TRUE(rgbe::WriteFile(Path(c.name), rgbe::Header(form, kHeight, kWidth) + pixels));
        InputHandlePtr h = OpenHandle(Path(c.name));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Info(h).format->biWidth, kWidth);
        const Frame f = Read(t_, h, 0);
        if (c.shown) {
            EXPECT_EQ(f.result, kWidth * kHeight * 4);
            EXPECT_EQ(f.words, Expected(Path("common.hdr")));
        } else {
            EXPECT_EQ(f.result, 0);
            EXPECT_TRUE(f.untouched);
        }
    }
}

TEST_F(Entries, NullBufferReadsNothing) {
    Put("still.hdr", 0);
    EXPECT_EQ(t_.read_video(OpenHandle(Path("still.hdr")), 0, nullptr), 0);
}

TEST_F(Entries, CloseAcceptsNull) {
    EXPECT_EQ(t_.close(nullptr), 1);
}

// The handle holds the path in 4096 chars, and a cut path would name another file: a path that
// is null or does not fit is never opened.
TEST_F(Entries, PathMustFitTheHandle) {
    EXPECT_EQ(t_.open(nullptr), nullptr);
    const std::string longest(4095, 'a');
    InputHandlePtr h = OpenHandle(longest);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Info(h).format->biWidth, 0);
    EXPECT_EQ(t_.open(std::string(4096, 'a').c_str()), nullptr);
}

struct FramesCase {
    const char* name;
    int32_t dupnum;
    int files;  // 0: an unnumbered single image
    int32_t frames;
};

class ClipLength : public Entries, public ::testing::WithParamInterface<FramesCase> {};

// max(1, frame_count) * max(1, dupnum). The host counts frames in an int: a product beyond it is
// clamped, since a wrapped one would be a negative or far too short clip.
TEST_P(ClipLength, FollowsFileCountAndDupnum) {
    const FramesCase& c = GetParam();
    SaveSettings({0.0, 0.4545, c.dupnum, 0.0, 0, 0});
    Put("still.hdr", 0);
    for (int i = 1; i <= c.files; ++i) Put("shot0" + std::to_string(i) + ".hdr", i);
    InputHandlePtr h = OpenHandle(Path(c.files == 0 ? "still.hdr" : "shot01.hdr"));
    EXPECT_EQ(Info(h).frames, c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ClipLength,
    ::testing::Values(FramesCase{"DefaultSingleImage", 60, 0, 60},
                      FramesCase{"ThreeFiles", 24, 3, 72}, FramesCase{"DupnumZero", 0, 3, 3},
                      FramesCase{"DupnumNegative", -5, 3, 3},
                      FramesCase{"DupnumZeroSingleImage", 0, 0, 1},
                      FramesCase{"LargestThatFits", 1073741823, 2, 2147483646},
                      FramesCase{"FirstBeyondInt", 1073741824, 2, 2147483647},
                      FramesCase{"FarBeyondInt", 2147483647, 3, 2147483647},
                      FramesCase{"LargestDupnumSingleImage", 2147483647, 0, 2147483647}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Entries, DupnumBelowOneShowsEachImageOnce) {
    SaveSettings({0.0, 0.4545, 0, 0.0, 0, 0});
    Put("shot01.hdr", 0);
    Put("shot02.hdr", 1);
    InputHandlePtr h = OpenHandle(Path("shot01.hdr"));
    EXPECT_EQ(Read(t_, h, 1).words, Expected(Path("shot02.hdr")));
}

// Image 0 with every value times 2^stops (exact: the exponent bytes move) and the header lines
// given, as a writer that scales its values records it.
std::string Rescaled(int stops, const std::vector<std::string>& lines) {
    std::vector<rgbe::Pixel> px = MarkedPixels(0, kWidth, kHeight);
    for (rgbe::Pixel& p : px) p.e = uint8_t(p.e + stops);
    rgbe::FileForm form;
    form.lines = lines;
    return rgbe::Image(form, kHeight, kWidth, px);
}

// With exposure on and a fixed white point, a file whose values are image 0's times 1/4 with
// EXPOSURE lines whose product is 1/4 shows image 0's frame; with the automatic white point, or
// exposure off, or lines whose product overflows, each frame is the one EXPOSURE ignored gives.
TEST_F(Entries, ExposureScalesAFixedWhitePoint) {
    const struct {
        const char* name;
        const char* settings;  // lines of [settings]
        bool infinite;         // the file's EXPOSURE lines overflow to +inf
        bool scene;            // the frame is image 0's; else the file's with EXPOSURE ignored
    } cases[] = {
        {"fixed-upper", "exposure=1\r\nupper=600", false, true},
        {"fixed-upper-and-exponent", "exposure=3\r\nupper=2000\r\nex=1", false, true},
        {"automatic", "exposure=1", false, false},
        {"automatic-with-clip", "exposure=1\r\nclip=30", false, false},
        {"off", "exposure=0\r\nupper=600", false, false},
        {"no-exposure-line", "upper=600", false, false},
        {"exposure-overflows", "exposure=1\r\nupper=600", true, false},
    };
    Put("scene.hdr", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines =
            c.infinite ? std::vector<std::string>{"EXPOSURE=1e200", "EXPOSURE=1e200"}
                       : std::vector<std::string>{"EXPOSURE=0.5", "EXPOSURE=0.5"};
        ASSERT_TRUE(rgbe::WriteFile(Path("exposed.hdr"), Rescaled(-2, lines)));
        std::ofstream(SettingsFile(), std::ios::binary) << "[settings]\r\n" << c.settings << "\r\n";
        Settings s;
        LoadSettings(s);
        const std::vector<uint32_t> scene = Expected(Path("scene.hdr"), s);
        const std::vector<uint32_t> ignored = Expected(Path("exposed.hdr"), s);
        // The automatic white point follows the values: there both frames are alike.
        if (s.upper > 0.0) {
            ASSERT_NE(scene, ignored) << "the case cannot tell the exposure from its absence";
        }
        InputHandlePtr h = OpenHandle(Path("exposed.hdr"));
        EXPECT_EQ(Read(t_, h, 0).words, c.scene ? scene : ignored);
    }
}

// A handle keeps the settings it loaded at open, clip (which only the file sets) included;
// only later opens see a change of the file.
TEST_F(Entries, HandleKeepsTheSettingsOfItsOpen) {
    const struct {
        const char* name;
        const char* file;  // written between the opens; null: later saved with SaveSettings
        Settings later;    // what the second open loads
    } cases[] = {
        {"clip", "[settings]\r\nclip=50\r\n", {0.0, 0.4545, 60, 50.0, 0, 0}},
        {"saved", nullptr, {512.0, 1.0, 10, 0.0, 0, 0}},
    };
    Put("still.hdr", 0);
    const std::vector<uint32_t> old_frame = Expected(Path("still.hdr"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(SettingsFile());
        InputHandlePtr before = OpenHandle(Path("still.hdr"));
        if (c.file != nullptr)
            std::ofstream(SettingsFile(), std::ios::binary) << c.file;
        else
            SaveSettings(c.later);
        InputHandlePtr after = OpenHandle(Path("still.hdr"));

        EXPECT_EQ(Info(before).frames, 60);
        EXPECT_EQ(Info(after).frames, c.later.dupnum);
        const std::vector<uint32_t> new_frame = Expected(Path("still.hdr"), c.later);
        ASSERT_NE(old_frame, new_frame);
        EXPECT_EQ(Read(t_, before, 0).words, old_frame);
        EXPECT_EQ(Read(t_, after, 0).words, new_frame);
    }
}

}  // namespace
