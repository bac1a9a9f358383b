// The window's arithmetic and its memory of surveys, alone: the stops measure on hand-picked
// values, which images a window asks for, and the bounded memory.

#include "plugin/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "plugin/input.h"

namespace {

struct StopsCase {
    double white;
    double stops;
};

// w = f * 2^x, f in [0.5, 1): P = (x - 1) + (2f - 1), linear between powers of two.
const StopsCase kStopsCases[] = {
    {1.0, 0.0},
    {2.0, 1.0},
    {3.0, 1.5},
    {0.75, -0.5},
    {256.0, 8.0},
    {384.0, 8.5},
    {320.0, 8.25},
    {1023.0, 9.0 + 511.0 / 512},
    {std::ldexp(1.0, -149), -149.0},  // the smallest float
    {double(std::numeric_limits<float>::max()), 128.0 - std::ldexp(1.0, -23)},
    {std::ldexp(1.0, -1074), -1074.0},  // the smallest double
};

TEST(WindowRule, StopsOnHandPickedValues) {
    for (const StopsCase& c : kStopsCases) {
        SCOPED_TRACE(c.white);
        EXPECT_EQ(Stops(c.white), c.stops);
        EXPECT_EQ(WhiteAtStops(c.stops), c.white);
    }
    // Between whole stops W is linear: a third of the way from 2^8 to 2^9.
    EXPECT_EQ(WhiteAtStops(25.0 / 3), std::ldexp(1.0 + (25.0 / 3 - 8.0), 8));
    EXPECT_EQ(WhiteAtStops(-0.25), 0.875);
}

TEST(WindowRule, OnlyFiniteWhitePointsAboveZeroContribute) {
    EXPECT_TRUE(Contributes(1e-45f));
    EXPECT_TRUE(Contributes(std::numeric_limits<float>::max()));
    EXPECT_FALSE(Contributes(0.0f));
    EXPECT_FALSE(Contributes(-1.0f));
    EXPECT_FALSE(Contributes(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(Contributes(std::numeric_limits<float>::quiet_NaN()));
}

struct MeanCase {
    const char* name;
    int32_t number, first, last, window;
    std::vector<int32_t> asked;  // the images a survey is asked for, in order
    double white;
};

// Every image j has w_j = 2^j (Stops j), except image 5 (0: not surveyable) and image 6 (+inf).
float PowerOfTwo(int32_t j) {
    if (j == 5) return 0.0f;
    if (j == 6) return std::numeric_limits<float>::infinity();
    return std::ldexp(1.0f, j);
}

const MeanCase kMeanCases[] = {
    {"centre", 2, 0, 9, 1, {1, 2, 3}, 4.0},
    {"cut-at-the-first", 1, 1, 9, 3, {1, 2, 3, 4}, WhiteAtStops(2.5)},
    {"cut-at-the-last", 9, 0, 9, 2, {7, 8, 9}, 256.0},
    {"unsurveyable-left-out", 5, 0, 9, 2, {3, 4, 5, 6, 7}, WhiteAtStops(14.0 / 3)},
    {"window-0", 4, 0, 9, 0, {4}, 16.0},
    {"none-contributes", 5, 5, 6, 3, {5, 6}, 0.0},
    {"near-int32-max", INT32_MAX, 0, INT32_MAX, 2, {INT32_MAX - 2, INT32_MAX - 1, INT32_MAX}, 0.0},
};

TEST(WindowRule, MeanOverTheWindowCutAtTheRun) {
    for (const MeanCase& c : kMeanCases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> asked;
        const double white = WindowWhitePoint(c.number, c.first, c.last, c.window, [&](int32_t j) {
            asked.push_back(j);
            return j > 30 ? 0.0f : PowerOfTwo(j);
        });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(white, c.white);
    }
}

FileStamp Stamp(uint64_t size, int64_t write_time) {
    FileStamp stamp;
    stamp.size = size;
    stamp.write_time = write_time;
    return stamp;
}

// The handle stays a plain block the host frees through the close entry; the memory holds a
// fixed number of surveys, the nearest to the image shown, and never one of another stamp.
TEST(WindowRule, MemoryIsBoundedAndKeepsTheNearest) {
    static_assert(std::is_trivial<InputHandle>::value, "a plain block");
    static_assert(kSurveyMemorySize <= 64, "at most 64 surveys a handle");
    static_assert(2 * kMaxWindow + 1 <= kSurveyMemorySize, "the widest window fits");
    SurveyMemory memory{};
    ImageWhite white = {0.0f, 0.0};
    EXPECT_FALSE(Recall(memory, 0, Stamp(0, 0), white));  // free slots match nothing

    // Playing forward over 100 images: the 64 nearest to the last one shown stay, each with its
    // exposure.
    const auto survey = [](int32_t j) { return ImageWhite{float(j), std::ldexp(1.0, j - 50)}; };
    for (int32_t j = 0; j < 100; ++j) Remember(memory, j, Stamp(10, j), survey(j), j);
    for (int32_t j = 0; j < 100; ++j) {
        SCOPED_TRACE(j);
        const bool kept = Recall(memory, j, Stamp(10, j), white);
        EXPECT_EQ(kept, j >= 36);
        if (kept) {
            EXPECT_EQ(white.white, float(j));
            EXPECT_EQ(white.exposure, std::ldexp(1.0, j - 50));
        }
    }
    // Seeking back to image 0 with a window of 30: the images near it replace the far ones.
    for (int32_t j = 0; j <= 30; ++j) Remember(memory, j, Stamp(10, j), survey(j), 0);
    for (int32_t j = 0; j <= 30; ++j) EXPECT_TRUE(Recall(memory, j, Stamp(10, j), white)) << j;
    for (int32_t j = 36; j <= 68; ++j) EXPECT_TRUE(Recall(memory, j, Stamp(10, j), white)) << j;
    for (int32_t j = 69; j < 100; ++j) EXPECT_FALSE(Recall(memory, j, Stamp(10, j), white)) << j;

    // A new survey of a remembered image replaces its entry; another stamp is never used.
    Remember(memory, 40, Stamp(11, 40), {7.0f, 0.125}, 40);
    EXPECT_FALSE(Recall(memory, 40, Stamp(10, 40), white));
    EXPECT_FALSE(Recall(memory, 40, Stamp(11, 41), white));
    ASSERT_TRUE(Recall(memory, 40, Stamp(11, 40), white));
    EXPECT_EQ(white.white, 7.0f);
    EXPECT_EQ(white.exposure, 0.125);
    int used = 0;
    for (const SurveyEntry& e : memory.entries) used += e.used != 0;
    EXPECT_EQ(used, kSurveyMemorySize);
}

}  // namespace
