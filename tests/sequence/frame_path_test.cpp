#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "sequence/sequence.h"

namespace {

struct FrameCase {
    int32_t frame_count, first_number;
    const char* name_format;
    int32_t dupnum, frame;
    std::string expected;
};

// The record DetectSequence fills for a run of frame_count files from first_number.
Sequence MakeSequence(int32_t frame_count, int32_t first_number, const std::string& name_format) {
    Sequence s{first_number, frame_count, {}};
    EXPECT_LT(name_format.size(), sizeof s.name_format);
    name_format.copy(s.name_format, sizeof s.name_format - 1);
    return s;
}

// A run of three from shot001 held 60 frames each, unless a case says otherwise.
const FrameCase kFrameCases[] = {
    {0, 0, "", 60, 0, "single.hdr"},
    {0, 0, "", 60, -7, "single.hdr"},
    {0, 0, "", 60, INT32_MAX, "single.hdr"},
    {0, 5, "shot%03d.hdr", 60, 500, "single.hdr"},  // a missing first file plays as one image
    {3, 1, "shot%03d.hdr", 60, 0, "shot001.hdr"},
    {3, 1, "shot%03d.hdr", 60, 59, "shot001.hdr"},
    {3, 1, "shot%03d.hdr", 60, 60, "shot002.hdr"},
    {3, 1, "shot%03d.hdr", 60, 179, "shot003.hdr"},
    {3, 1, "shot%03d.hdr", 60, 180, "shot004.hdr"},  // not clamped to the run
    {3, 1, "shot%03d.hdr", 60, -59, "shot001.hdr"},  // division truncates toward zero
    {3, 1, "shot%03d.hdr", 60, -60, "shot000.hdr"},
    {3, 1, "shot%03d.hdr", 60, -120, "shot-01.hdr"},
    {3, 1, "shot%03d.hdr", 0, 5, "shot006.hdr"},
    {3, 1, "shot%03d.hdr", -3, 5, "shot006.hdr"},
    {3, 9, "shot%01d.hdr", 1, 1, "shot10.hdr"},
    {2, 1, "100%%\\shot%02d.hdr", 1, 1, "100%\\shot02.hdr"},
    {1, 0, "x%d.hdr", 1, INT32_MIN, "x-2147483648.hdr"},
    // Numbers outside the int32 range give the empty path, which opens nothing.
    {1, 2147483600, "x%d.hdr", 1, 100, ""},
    {1, 2147483600, "x%d.hdr", 1, 47, "x2147483647.hdr"},
    {1, -1, "x%d.hdr", 1, INT32_MIN, ""},
};

TEST(FrameFilePath, MapsFramesToFiles) {
    for (const FrameCase& c : kFrameCases) {
        char out[kPathSize];
        FrameFilePath(MakeSequence(c.frame_count, c.first_number, c.name_format), "single.hdr",
                      c.dupnum, c.frame, out);
        EXPECT_EQ(std::string(out), c.expected) << c.name_format << " frame " << c.frame;
    }
}

// A frame path that would not fit in 4095 bytes is the empty path, never a cut one.
TEST(FrameFilePath, PathThatDoesNotFitOpensNothing) {
    // 99 gives 4095 bytes, 100 one more.
    const std::string format = std::string(4095 - 6, 'a') + "%d.hdr";
    const Sequence run = MakeSequence(1, 99, format);
    char out[kPathSize];
    FrameFilePath(run, "single.hdr", 1, 0, out);
    EXPECT_EQ(std::string(out).size(), 4095u);
    FrameFilePath(run, "single.hdr", 1, 1, out);
    EXPECT_STREQ(out, "");
}

}  // namespace
