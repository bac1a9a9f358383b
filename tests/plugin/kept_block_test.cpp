// The block kept between calls: when it is reused, replaced and released, that two calls never
// share it, and that a frame never depends on what it held. The threads kept alike: while a handle
// is open, for one call at a time, frames as on threads of their own.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plugin/kept_block.h"
#include "tests/hdr/hdr_fixture.h"
#include "tests/support/thread_starts.h"

namespace {

// An open handle of the module for the test's length; closing releases the block with the last.
struct OpenHandle {
    OpenHandle() { KeptBlockHandleOpened(); }
    ~OpenHandle() { KeptBlockHandleClosed(); }
};

// A block for one call, lent by the module's kept block where it can.
DataBlock Block(size_t bytes) {
    return DataBlock(bytes, &ModuleKeptBlock());
}

uint8_t* BlockOf(size_t bytes) {
    return Block(bytes).get();
}

TEST(KeptBlock, NothingIsKeptWithoutAnOpenHandle) {
    { const DataBlock block = Block(1000); }
    EXPECT_EQ(KeptBlockBytes(), 0u);
}

TEST(KeptBlock, ReusedOnlyFromTheSizeAskedToASixteenthMore) {
    struct Case {
        size_t second;
        bool reused;
    };
    const Case cases[] = {
        {1600, true},  {1506, true},  // 1600 is at most 1506 + 1506 / 16
        {1505, false}, {1601, false}, {100, false},
    };
    for (const Case& c : cases) {
        const OpenHandle handle;
        uint8_t* const first = BlockOf(1600);
        ASSERT_EQ(KeptBlockBytes(), 1600u);
        uint8_t* const second = BlockOf(c.second);
        // A replacement may come at the address just freed: the size kept tells them apart.
        EXPECT_EQ(KeptBlockBytes(), c.reused ? 1600u : c.second) << c.second;
        if (c.reused) {
            EXPECT_EQ(second, first) << c.second;
        }
    }
    EXPECT_EQ(KeptBlockBytes(), 0u);
}

TEST(KeptBlock, ACallThatFindsItInUseHasItsOwn) {
    const OpenHandle handle;
    uint8_t* const kept = BlockOf(4096);
    {
        const DataBlock first = Block(4096);
        const DataBlock second = Block(4096);
        EXPECT_EQ(first.get(), kept);
        EXPECT_NE(second.get(), kept);
    }
    EXPECT_EQ(BlockOf(4096), kept);  // handed back by its user, not by the other
}

TEST(KeptBlock, ReleasedWithTheLastHandle) {
    auto* first = new OpenHandle;
    {
        const OpenHandle second;
        BlockOf(512);
        delete first;
        EXPECT_EQ(KeptBlockBytes(), 512u);  // one handle still open
    }
    EXPECT_EQ(KeptBlockBytes(), 0u);

    // Closed while a call holds it: it goes when that call hands it back.
    auto* handle = new OpenHandle;
    {
        const DataBlock block = Block(512);
        delete handle;
    }
    EXPECT_EQ(KeptBlockBytes(), 0u);
}

TEST(KeptBlock, ThreadsNeverShareIt) {
    const OpenHandle handle;
    std::atomic<int> clashes{0};
    const auto work = [&clashes](uint8_t mark) {
        for (int i = 0; i < 2000; ++i) {
            const DataBlock block = Block(256);
            std::memset(block.get(), mark, 256);
            std::this_thread::yield();
            for (int k = 0; k < 256; ++k)
                if (block.get()[k] != mark) ++clashes;
        }
    };
    std::thread a(work, uint8_t{1}), b(work, uint8_t{2});
    a.join();
    b.join();
    EXPECT_EQ(clashes.load(), 0);
}

std::string Noisy(int width, int height, unsigned seed) {
    std::vector<rgbe::Pixel> px(size_t(width) * height);
    for (auto& p : px) {
        seed = seed * 1103515245u + 12345u;
        p = rgbe::FromFloat(float(seed >> 24), float(seed >> 16 & 0xFF), float(seed >> 8 & 0xFF));
    }
    return rgbe::Image(width, height, px);
}

// Each second file decoded after the first left its bytes in the block gives what it gives
// decoded alone: the data it reads, and the zeros after a file that ends early, are its own.
TEST(KeptBlock, FramesDoNotDependOnWhatItHeld) {
    const std::string first = Noisy(64, 64, 1);
    const std::string same_size = Noisy(64, 64, 2);
    struct Case {
        const char* name;
        std::string second;
    };
    const Case cases[] = {
        {"another image of the same size", same_size},
        {"the image cut short", same_size.substr(0, same_size.size() - 200)},
        {"the first cut short", first.substr(0, first.size() - 40)},
    };
    for (const Case& c : cases) {
        const DecodeResult alone = DecodeBytes(c.second, {}, &ModuleKeptBlock());
        const OpenHandle handle;
        DecodeBytes(first, {}, &ModuleKeptBlock());
        const size_t kept = KeptBlockBytes();
        ASSERT_GT(kept, 0u);
        const DecodeResult after = DecodeBytes(c.second, {}, &ModuleKeptBlock());
        EXPECT_EQ(KeptBlockBytes(), kept) << c.name << ": the block was not reused";
        EXPECT_EQ(after.failure, alone.failure) << c.name;
        EXPECT_EQ(after.result, alone.result) << c.name;
        EXPECT_EQ(after.frame, alone.frame) << c.name;
    }
}

// A frame of 64 rows from path in threads bands, on threads kept lends where it does: its words,
// or none where it failed. Opened with its header's report, which two threads at once may write,
// where OpenQuietly's redirection of standard output may not.
std::vector<uint32_t> FrameInBands(const std::string& path, int threads, ThreadSource* kept,
                                   const ToneSettings& settings = {}) {
    Hdr hdr;
    hdr.Open(path.c_str());
    GuardedFrame frame(size_t(64) * 64);
    const DecodeOutcome outcome = DecodeFrame(hdr, settings, frame.data(), FastestLookupPath(), {},
                                              &ModuleKeptBlock(), threads, kept);
    EXPECT_TRUE(frame.GuardsIntact());
    return outcome.failure == Failure::kNone ? frame.Words() : std::vector<uint32_t>{};
}

TEST(KeptThreads, StartedByAFrameKeptWhileAHandleIsOpenEndedWithTheLast) {
    const std::string image = Noisy(64, 64, 3);
    const std::string path = WriteFixture("kept_threads.hdr", image);
    const std::string cut =
        WriteFixture("kept_threads_cut.hdr", image.substr(0, image.size() - 90));
    const std::vector<uint32_t> alone = FrameInBands(path, 1, nullptr);
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(FrameInBands(path, 4, &ModuleKeptThreads()), alone);
    EXPECT_EQ(KeptThreadCount(), 0) << "kept without a handle";
    {
        const OpenHandle handle;
        EXPECT_EQ(KeptThreadCount(), 0) << "started before a frame needed them";
        // More threads when a frame needs more; as many kept when one needs fewer.
        const struct { int threads, kept; } frames[] = {{4, 3}, {2, 3}, {8, 7}, {3, 7}, {1, 7}};
        for (const auto& f : frames) {
            EXPECT_EQ(FrameInBands(path, f.threads, &ModuleKeptThreads()), alone) << f.threads;
            EXPECT_EQ(KeptThreadCount(), f.kept) << f.threads;
            EXPECT_TRUE(FrameInBands(cut, f.threads, &ModuleKeptThreads()).empty()) << f.threads;
        }
    }
    EXPECT_EQ(KeptThreadCount(), 0) << "kept after the last close";
    const OpenHandle again;
    EXPECT_EQ(FrameInBands(path, 4, &ModuleKeptThreads()), alone);
    EXPECT_EQ(KeptThreadCount(), 3);
}

// Two calls at once: one on the kept threads, the other on threads of its own.
TEST(KeptThreads, TwoCallsNeverShareThem) {
    const std::string path = WriteFixture("kept_threads_shared.hdr", Noisy(64, 64, 4));
    const std::vector<uint32_t> alone = FrameInBands(path, 1, nullptr);
    const OpenHandle handle;
    std::atomic<int> wrong{0};
    const auto work = [&] {
        for (int i = 0; i < 40; ++i)
            if (FrameInBands(path, 2 + i % 7, &ModuleKeptThreads()) != alone) ++wrong;
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Where threads cannot be started, a frame in 8 bands runs on fewer, on the module's kept threads
// and on threads of its own: the one-band frame still, white point of clip's included, and a
// damaged file's failure; the kept threads grow to the frame's once threads start again.
TEST(KeptThreads, ThreadsThatCannotStartMeanFewerNeverAFailedFrame) {
    const std::string image = Noisy(64, 64, 5);
    const std::string path = WriteFixture("kept_threads_unstartable.hdr", image);
    const std::string cut =
        WriteFixture("kept_threads_unstartable_cut.hdr", image.substr(0, image.size() - 90));
    for (const ToneSettings& settings : {ToneSettings{}, ToneSettings{0.0, 0.4545, 1.0}}) {
        SCOPED_TRACE("clip " + std::to_string(settings.clip));
        const std::vector<uint32_t> alone = FrameInBands(path, 1, nullptr, settings);
        ASSERT_FALSE(alone.empty());
        for (int startable : {0, 1, 3}) {
            SCOPED_TRACE(std::to_string(startable) + " threads startable");
            {
                const LimitedThreadStarts starts(startable);
                EXPECT_EQ(FrameInBands(path, 8, nullptr, settings), alone) << "own threads";
                EXPECT_EQ(starts.Started(), startable);
                EXPECT_EQ(starts.Refused(), 1);
                EXPECT_TRUE(FrameInBands(cut, 8, nullptr, settings).empty());
            }
            const OpenHandle handle;
            {
                const LimitedThreadStarts starts(startable);
                EXPECT_EQ(FrameInBands(path, 8, &ModuleKeptThreads(), settings), alone) << "kept";
                EXPECT_EQ(KeptThreadCount(), startable);
                EXPECT_TRUE(FrameInBands(cut, 8, &ModuleKeptThreads(), settings).empty());
            }
            EXPECT_EQ(FrameInBands(path, 8, &ModuleKeptThreads(), settings), alone);
            EXPECT_EQ(KeptThreadCount(), 7);
        }
    }
}

}  // namespace
