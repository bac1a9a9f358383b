#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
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

struct NumberCase {
    int32_t first_number, dupnum, frame;
    bool in_range;
    int32_t expected;  // when in range
};

const NumberCase kNumberCases[] = {
    {1, 0, 5, true, 6},  // dupnum 0 and below hold each image one frame
    {1, -3, 5, true, 6},
    {1, INT32_MIN, 5, true, 6},
    {1, 1, 7, true, 8},
    {1, 60, 59, true, 1},
    {1, 60, 60, true, 2},
    {1, 60, -59, true, 1},  // division truncates toward zero
    {1, 60, -60, true, 0},
    {1, INT32_MAX, INT32_MAX, true, 2},
    {1, INT32_MAX, INT32_MIN, true, 0},
    {2147483600, 1, 47, true, INT32_MAX},
    {2147483600, 1, 48, false, 0},
    {0, 1, INT32_MAX, true, INT32_MAX},
    {1, 1, INT32_MAX, false, 0},
    {1, 2, INT32_MAX, true, 1073741824},
    {0, 1, INT32_MIN, true, INT32_MIN},
    {-1, 1, INT32_MIN, false, 0},
    {INT32_MIN, 2, -1, true, INT32_MIN},
    {INT32_MIN, 2, -2, false, 0},
    {INT32_MAX, 1, INT32_MIN, true, -1},
    {INT32_MIN, 1, INT32_MAX, true, -1},
};

TEST(FrameImageNumber, DividesByDupnumAndRefusesNumbersOutsideInt32) {
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first_number << " dupnum " << c.dupnum
                                        << " frame " << c.frame);
        int32_t number = 12345;
        const bool found =
            FrameImageNumber(MakeSequence(3, c.first_number, "x%d.hdr"), c.dupnum, c.frame, number);
        EXPECT_EQ(found, c.in_range);
        EXPECT_EQ(number, c.in_range ? c.expected : 12345);  // untouched on failure
    }
}

struct ImageCase {
    int32_t frame_count;
    std::string name_format;
    int32_t number;
    std::string expected;  // empty: no path
};

// 99 fills the 4095 bytes a path may have, 100 and -10 need one more.
const std::string kLongFormat = std::string(4095 - 6, 'a') + "%d.hdr";

const ImageCase kImageCases[] = {
    {0, "shot%03d.hdr", 7, ""},  // a single image has no numbered files
    {-1, "shot%03d.hdr", 7, ""},
    {3, "shot%03d.hdr", 7, "shot007.hdr"},  // not clamped to the run
    {3, "shot%03d.hdr", 0, "shot000.hdr"},
    {3, "shot%03d.hdr", -1, "shot-01.hdr"},
    {1, "shot%03d.hdr", 1234, "shot1234.hdr"},
    {1, "x%d.hdr", INT32_MAX, "x2147483647.hdr"},
    {1, "x%d.hdr", INT32_MIN, "x-2147483648.hdr"},
    {2, "100%%\\shot%02d.hdr", 2, "100%\\shot02.hdr"},
    {1, kLongFormat, 99, std::string(4095 - 6, 'a') + "99.hdr"},
    {1, kLongFormat, -1, std::string(4095 - 6, 'a') + "-1.hdr"},
    {1, kLongFormat, 100, ""},
    {1, kLongFormat, -10, ""},
};

TEST(ImageFilePath, NamesImageNumberOfARun) {
    for (const ImageCase& c : kImageCases) {
        SCOPED_TRACE(testing::Message() << c.name_format.substr(0, 16) << " number " << c.number);
        char out[kPathSize];
        std::fill(std::begin(out), std::end(out), 'x');
        const bool named =
            ImageFilePath(MakeSequence(c.frame_count, 1, c.name_format), c.number, out);
        EXPECT_EQ(named, !c.expected.empty());
        EXPECT_EQ(std::string(out), c.expected);
    }
}

// The frame's file is the image its number names: one mapping for the frames and the window.
TEST(FrameFilePath, IsTheImageOfTheFramesNumber) {
    for (const NumberCase& c : kNumberCases) {
        const Sequence run = MakeSequence(3, c.first_number, "x%d.hdr");
        char by_frame[kPathSize], by_number[kPathSize] = "";
        FrameFilePath(run, "single.hdr", c.dupnum, c.frame, by_frame);
        int32_t number = 0;
        if (FrameImageNumber(run, c.dupnum, c.frame, number)) ImageFilePath(run, number, by_number);
        EXPECT_STREQ(by_frame, by_number) << "first " << c.first_number << " frame " << c.frame;
    }
}

}  // namespace
