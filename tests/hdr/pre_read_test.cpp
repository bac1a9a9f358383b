// An image's data read ahead of its frame (hdr/image/pre_read.h): a frame that takes it gives the
// frame and the failure of a frame that reads its own, at every band count; bytes of another
// version of the file, or fewer than the frame reads, are never taken; the reader reads only
// what a frame of the clip's size would, without the header's report, and stops when told.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hdr_fixture.h"
#include "tests/support/bytes.h"

namespace {

namespace fs = std::filesystem;
using rgbe::Pixel;

// Thread counts each fixture is decoded with, once with a read ahead and once without.
const int kBandCounts[] = {1, 2, 3, 8};

// A frame of the file at path as a host asks for it, with its data read ahead first or not.
struct Taken {
    // Shaped like DecodeOpened's result. adopted is copied from the PreRead after the frame, and
    // it is false when no PreRead was given.
    DecodeResult decoded;
    bool adopted = false;
};

// A null ahead makes DecodeFile read the file itself. Either way, the PreRead must hold no bytes
// afterwards, whether the frame took them or refused them.
Taken FrameOf(const std::string& path, int width, int height, int threads, PreRead* ahead) {
    GuardedFrame frame(size_t(width) * size_t(height));
    const DecodeOutcome outcome =
        DecodeFile(path.c_str(), width, height, {}, frame.data(), FastestLookupPath(), {}, nullptr,
                   threads, nullptr, ahead);
    EXPECT_TRUE(frame.GuardsIntact());
    EXPECT_FALSE(ahead && ahead->bytes) << "bytes left after the frame";
    return {{HostResult(outcome), frame.Words(), outcome.failure}, ahead && ahead->adopted};
}

// go_on is false, and a false flag lets the read run to its end, as the "stopped" case of
// ReadsOnlyWhatAFrameOfTheClipsSizeReads shows.
PreRead ReadOf(const std::string& path, int width, int height) {
    const std::atomic<bool> go_on{false};
    PreRead read;
    EXPECT_TRUE(ReadAhead(path.c_str(), width, height, nullptr, go_on, read)) << path;
    return read;
}

// Rows of adaptive scanlines whose pixels are all {90, 60, 30, e}, with the exponent chosen by the
// caller.
std::string Scanlines(int width, int rows, uint8_t e) {
    std::string bytes;
    for (int y = 0; y < rows; ++y)
        bytes += rgbe::AdaptiveScanline(std::vector<Pixel>(size_t(width), Pixel{90, 60, 30, e}));
    return bytes;
}

struct Fixture {
    const char* name;
    int width, height;
    std::string bytes;
    Failure failure;
};

// In the run case, 20 good rows come first. Then a marker gives the length 0*256+40 = 40, and each
// byte 169 is a run of 169-128 = 41 ones, one more than a component holds. The trailing 4096 bytes
// in another case show that extra bytes past the rows change neither the frame nor the failure.
std::vector<Fixture> Fixtures() {
    const std::string good = rgbe::Image(40, 24, Gradient(40, 24));
    const std::string marker = Bytes({2, 2, 0, 40});
    rgbe::FileForm xyze;
    xyze.format = rgbe::kXyzeFormat;
    return {
        {"good", 40, 24, good, Failure::kNone},
        {"run past its component in the last band", 40, 24,
         rgbe::Header(40, 24) + Scanlines(40, 20, 130) + marker + Repeat(Bytes({169, 1}), 4),
         Failure::kRunPastLength},
        {"file ends inside a scanline", 40, 24, good.substr(0, good.size() - 7),
         Failure::kFileEndsEarly},
        {"bytes past the most a frame reads", 8, 2,
         rgbe::Image(8, 2, Gradient(8, 2)) + std::string(4096, '\x7f'), Failure::kNone},
        {"shorter than its rows", 40, 24, rgbe::Header(40, 24) + Bytes({2, 2}),
         Failure::kShorterThanRows},
        {"xyze", 40, 24, rgbe::Image(xyze, 24, 40, Gradient(40, 24)), Failure::kNone},
    };
}

TEST(PreRead, FramesAndFailuresAsReadByTheFrameAtEveryBandCount) {
    for (const Fixture& f : Fixtures()) {
        const std::string path = WriteFixture("pre_read.hdr", f.bytes);
        for (int bands : kBandCounts) {
            SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(bands) + " bands");
            const Taken own = FrameOf(path, f.width, f.height, bands, nullptr);
            // A fresh read ahead is made for each band count, because the frame before leaves its
            // PreRead without bytes.
            PreRead read = ReadOf(path, f.width, f.height);
            const Taken taken = FrameOf(path, f.width, f.height, bands, &read);
            EXPECT_EQ(own.decoded.failure, f.failure);
            EXPECT_EQ(taken.decoded.failure, own.decoded.failure);
            EXPECT_EQ(taken.decoded.result, own.decoded.result);
            EXPECT_TRUE(taken.decoded.frame == own.decoded.frame);
            // Refused before its data is read, a frame takes nothing.
            EXPECT_EQ(taken.adopted, f.failure != Failure::kShorterThanRows);
        }
    }
}

// Each case changes the file after the read ahead, or what the read ahead holds: the frame reads
// the file as it is then and gives that version's frame.
TEST(PreRead, NeverTakenForAnotherVersionNorFewerBytesThanTheFrameReads) {
    // Flat scanlines take four bytes a pixel, so raising each exponent keeps the size and changes
    // the bytes, as the ASSERT below checks.
    const std::string first = rgbe::Image(40, 24, Gradient(40, 24), rgbe::Encoding::kFlat);
    std::vector<Pixel> other_pixels = Gradient(40, 24);
    for (Pixel& p : other_pixels) p.e = uint8_t(p.e + 1);
    const std::string other = rgbe::Image(40, 24, other_pixels, rgbe::Encoding::kFlat);
    ASSERT_EQ(first.size(), other.size());
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> rewrite;
        std::function<void(PreRead&)> change;
    };
    // Moves the write time two seconds on, so a rewrite of the same size still carries another
    // time.
    const auto later = [](const std::string& path) {
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
    };
    // Each case either rewrites the file after the read or changes a field of the PreRead. "only
    // written later" leaves the bytes equal, so the write time alone must make the frame refuse
    // the read.
    const Case cases[] = {
        {"rewritten at another size",
         [&](const std::string& path) { rgbe::WriteFile(path, other + "\n"); }, [](PreRead&) {}},
        {"rewritten at the same size, written later",
         [&](const std::string& path) {
             rgbe::WriteFile(path, other);
             later(path);
         },
         [](PreRead&) {}},
        {"only written later", later, [](PreRead&) {}},
        {"another data offset", [](const std::string&) {}, [](PreRead& r) { ++r.data_offset; }},
        {"another width", [](const std::string&) {}, [](PreRead& r) { ++r.width; }},
        {"another height", [](const std::string&) {}, [](PreRead& r) { --r.height; }},
        {"bytes short of the file's end", [](const std::string&) {},
         [](PreRead& r) {
             r.size -= 4;
             r.ended = false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFixture("pre_read_version.hdr", first);
        PreRead read = ReadOf(path, 40, 24);
        c.rewrite(path);
        c.change(read);
        // This decode runs after the rewrite, so it gives the frame of the file as it is now,
        // which the taken frame must equal.
        const Taken own = FrameOf(path, 40, 24, 2, nullptr);
        ASSERT_EQ(own.decoded.failure, Failure::kNone);
        const Taken taken = FrameOf(path, 40, 24, 2, &read);
        EXPECT_FALSE(taken.adopted);
        EXPECT_EQ(taken.decoded.failure, Failure::kNone);
        EXPECT_TRUE(taken.decoded.frame == own.decoded.frame);
    }
}

// ReadAhead gives bytes only for an existing file whose size matches the width and height asked,
// whose pixels are readable, that has rows, and whose read was not stopped. Unlike Open, it prints
// nothing.
TEST(PreRead, ReadsOnlyWhatAFrameOfTheClipsSizeReads) {
    const std::string good = WriteFixture("pre_read_good.hdr", rgbe::Image(8, 4, Gradient(8, 4)));
    rgbe::FileForm other_form;
    other_form.format = "32-bit_rle_other";
    const std::string other =
        WriteFixture("pre_read_other_form.hdr", rgbe::Image(other_form, 4, 8, Gradient(8, 4)));
    const std::string no_rows = WriteFixture("pre_read_no_rows.hdr", rgbe::Header(8, 0));
    struct Case {
        const char* name;
        std::string path;
        int width, height;
        bool stop;
        bool read;
    };
    const Case cases[] = {
        {"the clip's size", good, 8, 4, false, true},
        {"stopped", good, 8, 4, true, false},
        {"another width", good, 9, 4, false, false},
        {"another height", good, 8, 3, false, false},
        {"missing", ScratchPath("pre_read_missing.hdr"), 8, 4, false, false},
        {"pixels of another kind", other, 8, 4, false, false},
        {"no rows", no_rows, 8, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the call, so the "stopped" case ends with false and no bytes.
        const std::atomic<bool> stop{c.stop};
        PreRead read;
        testing::internal::CaptureStdout();
        EXPECT_EQ(ReadAhead(c.path.c_str(), c.width, c.height, nullptr, stop, read), c.read);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the header was reported";
        EXPECT_EQ(bool(read.bytes), c.read);
        if (!c.read) continue;
        Hdr hdr;
        OpenQuietly(hdr, c.path);
        EXPECT_TRUE(ReadOfVersion(read, hdr));
        EXPECT_TRUE(read.ended);
        // The read holds every byte from data_offset to the file's end.
        EXPECT_EQ(read.size, FileBytes(c.path).size() - size_t(hdr.data_offset));
    }
}

}  // namespace
