// The next image of a sequence read ahead, through the plug-in's entries (linked into this
// program in every build): its frame takes the bytes read and equals the frame read afresh; a
// file rewritten since, a request for another image, or bytes older than kReadAheadAge make the
// frame read afresh; no file stays open between calls; a single image and a sequence's last image
// read nothing ahead; two clips never get each other's bytes; the reader and its block go with
// the last close.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hdr/decode/decode.h"
#include "plugin/input.h"
#include "plugin/kept_block.h"
#include "plugin/read_ahead.h"
#include "settings/settings.h"
#include "tests/plugin/support.h"
#include "tests/support/guarded_frame.h"
#include "tests/support/quiet_open.h"
#include "tests/support/scratch_folder.h"
#include "tools/rgbe_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 24, kHeight = 16;

// Noise from seed in every pixel, as flat pixels: images of one size are files of one size.
std::string Noisy(unsigned seed, int width = kWidth, int height = kHeight) {
    std::vector<rgbe::Pixel> px(size_t(width) * height);
    for (rgbe::Pixel& p : px) {
        seed = seed * 1103515245u + 12345u;
        p = rgbe::FromFloat(float(seed >> 24) + 1, float(seed >> 16 & 0xFF), float(seed >> 8 & 7));
    }
    return rgbe::Image(width, height, px, rgbe::Encoding::kFlat);
}

// The same size as Noisy, its second scanline damaged: a flat pixel (1, 1, 1, n) first is an old
// run with no pixel before it.
std::string Damaged(unsigned seed) {
    std::string bytes = Noisy(seed);
    const size_t second = bytes.size() - size_t(kWidth) * (kHeight - 1) * 4;
    bytes.replace(second, 4, std::string{1, 1, 1, 1});
    return bytes;
}

// What the host gets for file: the decoder's own frame with the default settings; empty where
// the frame fails.
std::vector<uint32_t> Expected(const std::string& file) {
    const Settings s = DefaultSettings();
    Hdr hdr;
    OpenQuietly(hdr, file);
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight);
    if (hdr.Decode(s.upper, s.ex, frame.data(), s.clip) <= 0) return {};
    return frame;
}

std::atomic<int64_t> test_now{0};
int64_t TestNow() {
    return test_now.load();
}

class ReadAhead : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(ReadAheadThreadRuns()) << "a reader left by another test";
        Settle(1);
    }
    void TearDown() override {
        for (InputHandlePtr h : open_) t_.close(h);
        SetReadAheadOn(true);
        SetReadAheadClock(nullptr);
        SetFrameThreads(kAutoThreads);
        fs::remove(SettingsFile());
    }

    static void Settle(int dupnum) {
        std::ofstream(SettingsFile(), std::ios::binary)
            << "[settings]\r\ndupnum=" << dupnum << "\r\n";
    }

    // Image number of the run shot001.hdr, ... in folder (made when missing), its bytes.
    std::string Put(const std::string& folder, int number, const std::string& bytes) const {
        fs::create_directories(scratch_.path() / folder);
        char name[32];
        std::snprintf(name, sizeof name, "shot%03d.hdr", number);
        const std::string path = scratch_.File(folder + "/" + name);
        EXPECT_TRUE(rgbe::WriteFile(path, bytes));
        return path;
    }

    // A run of count noisy images in folder; their paths.
    std::vector<std::string> Run(const std::string& folder, int count, unsigned seed = 1) const {
        std::vector<std::string> paths;
        for (int n = 1; n <= count; ++n) paths.push_back(Put(folder, n, Noisy(seed + n)));
        return paths;
    }

    InputHandlePtr Open(const std::string& path) {
        InputHandlePtr h = t_.open(path.c_str());
        EXPECT_NE(h, nullptr) << path;
        open_.push_back(h);
        return h;
    }

    void Close(InputHandlePtr h) {
        t_.close(h);
        open_.erase(std::find(open_.begin(), open_.end(), h));
    }

    // The frame's words; empty where it failed, the buffer then untouched.
    std::vector<uint32_t> Frame(InputHandlePtr h, int frame) const {
        GuardedFrame buffer(size_t(kWidth) * kHeight);
        const int result = t_.read_video(h, frame, buffer.data());
        EXPECT_TRUE(buffer.GuardsIntact()) << "frame " << frame;
        if (result == 0) {
            EXPECT_TRUE(buffer.Untouched()) << "frame " << frame;
            return {};
        }
        EXPECT_EQ(result, kWidth * kHeight * 4);
        return buffer.Words();
    }

    const PluginTable& t_ = Table();
    const ScratchFolder scratch_{"read-ahead"};
    std::vector<InputHandlePtr> open_;
};

// Each image after the first is taken from the read made during its predecessor's last frame,
// held over the frames of that image that come before.
TEST_F(ReadAhead, TheNextImageComesFromTheReadAhead) {
    for (int dupnum : {1, 3}) {
        SCOPED_TRACE("dupnum " + std::to_string(dupnum));
        Settle(dupnum);
        const std::vector<std::string> run = Run("dupnum" + std::to_string(dupnum), 4);
        InputHandlePtr h = Open(run[0]);
        const int before = AdoptedReadAheads();
        for (int f = 0; f < 4 * dupnum; ++f) {
            EXPECT_EQ(Frame(h, f), Expected(run[size_t(f / dupnum)])) << "frame " << f;
            const bool last_held = f % dupnum == dupnum - 1 && f / dupnum < 3;
            EXPECT_EQ(ReadAheadBytes() > 0, last_held) << "frame " << f;
            if (dupnum > 1 && last_held) {  // its own image again: kept
                EXPECT_EQ(Frame(h, f - 1), Expected(run[size_t(f / dupnum)]));
            }
        }
        EXPECT_EQ(AdoptedReadAheads() - before, 3);
        Close(h);
    }
}

TEST_F(ReadAhead, FramesAlikeWithAndWithoutItAtEveryBandCount) {
    std::vector<std::string> run = Run("bands", 3);
    run.push_back(Put("bands", 4, Damaged(9)));
    run.push_back(Put("bands", 5, Noisy(10)));
    for (int threads : {kAutoThreads, 1, 2, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        SetFrameThreads(threads);
        for (bool on : {true, false}) {
            SetReadAheadOn(on);
            InputHandlePtr h = Open(run[0]);
            for (int f = 0; f < 5; ++f)
                EXPECT_EQ(Frame(h, f), Expected(run[size_t(f)])) << "frame " << f << ", " << on;
            Close(h);
        }
    }
    EXPECT_TRUE(Expected(run[3]).empty()) << "the damaged image decodes";
}

// The next image rewritten once it was read ahead: its frame shows the new version.
TEST_F(ReadAhead, AFileRewrittenSinceItsReadIsReadAfresh) {
    const std::string same_size = Noisy(77);
    struct Case {
        const char* name;
        std::string bytes;
        bool later;  // last written two seconds after it was
    };
    const Case cases[] = {
        {"another size", Noisy(77, kWidth, kHeight) + "\n", false},
        {"the same size, written later", same_size, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> run = Run(c.name, 2);
        InputHandlePtr h = Open(run[0]);
        Frame(h, 0);
        ASSERT_GT(ReadAheadBytes(), 0u);
        const fs::file_time_type written = fs::last_write_time(run[1]);
        ASSERT_TRUE(rgbe::WriteFile(run[1], c.bytes));
        if (c.later) fs::last_write_time(run[1], written + std::chrono::seconds(2));
        const int before = AdoptedReadAheads();
        EXPECT_EQ(Frame(h, 1), Expected(run[1]));
        EXPECT_FALSE(Expected(run[1]).empty());
        EXPECT_EQ(AdoptedReadAheads(), before);
        Close(h);
    }
}

TEST_F(ReadAhead, DroppedAtARequestForAnotherImage) {
    Settle(2);
    const std::vector<std::string> run = Run("other", 8);
    InputHandlePtr h = Open(run[0]);
    Frame(h, 1);  // image 1's last frame reads image 2
    ASSERT_GT(ReadAheadBytes(), 0u);
    EXPECT_EQ(Frame(h, 10), Expected(run[5]));  // image 6's first frame reads nothing ahead
    EXPECT_EQ(ReadAheadBytes(), 0u);
    const int before = AdoptedReadAheads();
    EXPECT_EQ(Frame(h, 2), Expected(run[1]));
    EXPECT_EQ(AdoptedReadAheads(), before);
}

// A clock that takes 50 ms on any thread but the test's: the reader's read then begins after the
// frame's own decode ended.
std::thread::id test_thread;
std::atomic<bool> reader_began{false};
int64_t SlowOnTheReader() {
    if (std::this_thread::get_id() != test_thread) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reader_began = true;
    }
    return 0;
}

// The read ends before the frame that started it returns: between calls another program may
// delete the next file, which Windows refuses while it is open for reading.
TEST_F(ReadAhead, TheReadEndsBeforeItsFrameReturns) {
    test_thread = std::this_thread::get_id();
    SetReadAheadClock(SlowOnTheReader);
    const std::vector<std::string> run = Run("gone", 2);
    InputHandlePtr h = Open(run[0]);
    EXPECT_EQ(Frame(h, 0), Expected(run[0]));
    EXPECT_TRUE(reader_began) << "returned before the read";
    EXPECT_GT(ReadAheadBytes(), 0u);
    std::error_code error;
    EXPECT_TRUE(fs::remove(run[1], error)) << error.message();
    EXPECT_TRUE(Frame(h, 1).empty()) << "the frame of an image gone";
}

TEST_F(ReadAhead, NothingReadForASingleImageNorAfterTheLastImage) {
    const std::string still = scratch_.File("still.hdr");
    ASSERT_TRUE(rgbe::WriteFile(still, Noisy(3)));
    const std::vector<std::string> run = Run("last", 3);
    struct Case {
        const char* name;
        std::string path;
        std::vector<int> frames;
    };
    const Case cases[] = {
        {"a single image", still, {0, 1, 2, 3}},
        {"the last image", run[0], {2}},
        {"past the run", run[0], {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputHandlePtr h = Open(c.path);
        for (int f : c.frames) Frame(h, f);
        EXPECT_EQ(ReadAheadBytes(), 0u);
        EXPECT_FALSE(ReadAheadThreadRuns());
        Close(h);
    }
}

// Its bytes are taken and fail as the file read afresh does: the buffer untouched.
TEST_F(ReadAhead, ADamagedNextImageFailsWhenRequested) {
    const std::vector<std::string> run = {Put("damaged", 1, Noisy(1)),
                                          Put("damaged", 2, Damaged(2))};
    InputHandlePtr h = Open(run[0]);
    Frame(h, 0);
    ASSERT_GT(ReadAheadBytes(), 0u);
    const int before = AdoptedReadAheads();
    EXPECT_TRUE(Frame(h, 1).empty());
    EXPECT_EQ(AdoptedReadAheads(), before + 1);
    EXPECT_TRUE(Expected(run[1]).empty());
}

TEST_F(ReadAhead, BytesOlderThanItsAgeAreReadAfresh) {
    SetReadAheadClock(TestNow);
    const std::vector<std::string> run = Run("age", 2);
    const struct {
        int64_t age;
        bool taken;
    } cases[] = {{kReadAheadAge, true}, {kReadAheadAge + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        InputHandlePtr h = Open(run[0]);
        Frame(h, 0);
        ASSERT_GT(ReadAheadBytes(), 0u);
        test_now += c.age;
        const int before = AdoptedReadAheads();
        EXPECT_EQ(Frame(h, 1), Expected(run[1]));
        EXPECT_EQ(AdoptedReadAheads() - before, c.taken ? 1 : 0);
        Close(h);
    }
}

// Two runs of the same names in two folders, and a second handle of one of them, their frames
// asked for in turn: each frame is its own file's. Every file has the same size and last-write
// time, so that only the path tells them apart.
TEST_F(ReadAhead, TwoHandlesInTurnNeverMixTheirFiles) {
    const std::vector<std::string> a = Run("a", 4, 100), b = Run("b", 4, 200);
    for (const std::string& path : a) fs::last_write_time(path, fs::last_write_time(a[0]));
    for (const std::string& path : b) fs::last_write_time(path, fs::last_write_time(a[0]));
    InputHandlePtr ha = Open(a[0]), hb = Open(b[0]), ha_again = Open(a[0]);
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(Frame(ha, f), Expected(a[size_t(f)])) << "frame " << f;
        EXPECT_EQ(Frame(hb, f), Expected(b[size_t(f)])) << "frame " << f;
        EXPECT_EQ(Frame(ha_again, f), Expected(a[size_t(f)])) << "frame " << f;
    }
    EXPECT_NE(Expected(a[1]), Expected(b[1]));
}

TEST_F(ReadAhead, ReaderAndBlocksGoWithTheLastClose) {
    const std::vector<std::string> run = Run("close", 3);
    // A larger image, read in many reads: closed while its read may run.
    const std::string large = Put("large", 1, Noisy(5, 1024, 512));
    Put("large", 2, Noisy(6, 1024, 512));
    for (const std::string& path : {run[0], large}) {
        SCOPED_TRACE(path);
        InputHandlePtr first = Open(path), second = Open(path);
        GuardedFrame buffer(size_t(1024) * 512);
        t_.read_video(first, 0, buffer.data());
        EXPECT_TRUE(ReadAheadThreadRuns());
        Close(first);
        EXPECT_TRUE(ReadAheadThreadRuns()) << "ended while a handle is open";
        Close(second);
        EXPECT_FALSE(ReadAheadThreadRuns());
        EXPECT_EQ(ReadAheadBytes(), 0u);
        EXPECT_EQ(KeptBlockBytes(), 0u);
    }
}

}  // namespace
