// The pieces of an XYZE frame on their own: the matrix, the conversion of a row against the
// per-value rule, and the channel rule's steps against ChannelByte at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hdr/format/exponent.h"
#include "hdr/kernels/pixel_cache.h"
#include "hdr/kernels/value_loop.h"
#include "hdr/path/lookup_path.h"
#include "hdr/tone/channel.h"
#include "hdr/tone/steps.h"
#include "hdr/tone/xyz.h"
#include "tools/rgbe_writer.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The conversion's lanes this processor runs.
std::vector<XyzLanes> RunnableLanes() {
    std::vector<XyzLanes> lanes = {XyzLanes::kSse2};
    if (FastestXyzLanes() == XyzLanes::kAvx2) lanes.push_back(XyzLanes::kAvx2);
    return lanes;
}

uint32_t Bits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float FromBits(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The coefficients are the inverse of the matrix the primaries give, to within a few units in
// the last place of a double: a literal wrong beyond its last bits shows here.
TEST(Xyze, MatrixInvertsThePrimaries) {
    const std::array<std::array<double, 3>, 3> forward = rgbe::RgbToXyzMatrix();
    const XyzRow inverse[3] = {kXyzToRed, kXyzToGreen, kXyzToBlue};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double product = inverse[i].x * forward[0][j] + inverse[i].y * forward[1][j] +
                                   inverse[i].z * forward[2][j];
            EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 1e-15) << i << " " << j;
        }
    }
    // White stays white: equal X, Y and Z give equal red, green and blue near them.
    EXPECT_NEAR(kXyzToRed.x + kXyzToRed.y + kXyzToRed.z, 1.0, 1e-15);
    EXPECT_NEAR(kXyzToGreen.x + kXyzToGreen.y + kXyzToGreen.z, 1.0, 1e-15);
    EXPECT_NEAR(kXyzToBlue.x + kXyzToBlue.y + kXyzToBlue.z, 1.0, 1e-15);
}

// A value negative, NaN or infinite: the clamp and the overflow of the components.
TEST(Xyze, ConvertedValueAtTheEdges) {
    const struct {
        const char* name;
        float x, y, z;
        float red, green, blue;  // -1: any value above 0
    } cases[] = {
        {"black", 0, 0, 0, 0, 0, 0},
        {"pure X: green negative", 1, 0, 0, -1, 0, -1},
        {"pure Y: red and blue negative", 0, 1, 0, 0, -1, 0},
        {"infinite X", kInf, 1, 1, kInf, 0, kInf},
        {"infinite X and Y: infinity minus infinity", kInf, kInf, 0, 0, 0, 0},
        {"infinite Z only", 0, 0, kInf, 0, kInf, kInf},
        {"beyond float once converted", 3e38f, 0, 0, kInf, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float got[3] = {ConvertedValue(kXyzToRed, c.x, c.y, c.z),
                              ConvertedValue(kXyzToGreen, c.x, c.y, c.z),
                              ConvertedValue(kXyzToBlue, c.x, c.y, c.z)};
        const float want[3] = {c.red, c.green, c.blue};
        for (int k = 0; k < 3; ++k) {
            if (want[k] < 0)
                EXPECT_GT(got[k], 0.0f) << k;
            else
                EXPECT_EQ(Bits(got[k]), Bits(want[k])) << k;  // +0, never -0
        }
    }
}

// The row's conversion in every lanes (four pixels at a time, then one by one) gives ConvertedValue
// of each pixel's float components, bit for bit, at every exponent byte, the overflowing ones
// included, and its largest value.
TEST(Xyze, RowConversionIsThePerPixelRule) {
    for (XyzLanes lanes : RunnableLanes()) {
        SCOPED_TRACE(lanes == XyzLanes::kAvx2 ? "AVX2" : "SSE2");
        std::mt19937 rng(3);
        for (int32_t width : {1, 3, 4, 5, 8, 31, 256, 1001}) {
            for (int e_low : {0, 100, 120, 200, 245, 250}) {
                std::vector<uint8_t> row(size_t(width) * 4);
                for (int32_t x = 0; x < width; ++x) {
                    for (int c = 0; c < 3; ++c) row[c * width + x] = uint8_t(rng());
                    row[3 * width + x] = uint8_t(e_low + rng() % (256 - e_low));
                }
                const RowView view(row.data(), width);
                std::vector<float> values(size_t(width) * 3, -1.0f);
                const float top = ConvertXyzRow(view, values.data(), lanes);
                float largest = 0.0f;
                for (int32_t x = 0; x < width; ++x) {
                    const float f = ExponentFactor(row[3 * width + x]);
                    const float cx = float(row[x]) * f, cy = float(row[width + x]) * f,
                                cz = float(row[2 * width + x]) * f;
                    const XyzRow rows[3] = {kXyzToRed, kXyzToGreen, kXyzToBlue};
                    for (int c = 0; c < 3; ++c) {
                        const float want = ConvertedValue(rows[c], cx, cy, cz);
                        ASSERT_EQ(Bits(values[c * width + x]), Bits(want))
                            << "width " << width << " pixel " << x << " channel " << c;
                        largest = std::max(largest, want);
                    }
                }
                EXPECT_EQ(Bits(top), Bits(largest));
            }
        }
    }
}

// A row weighed without converting it (MayExceed) may exceed anything below its largest value,
// whatever its bytes: subnormal factors, overflowing components, widths around the SSE2
// blocks. A row of one pixel repeated, its exponent byte 2 or more, weighs exactly: it cannot
// exceed its own largest value unless a component overflows.
TEST(Xyze, WeighingNeverMissesALargerValue) {
    std::mt19937 rng(5);
    for (int32_t width : {1, 3, 4, 15, 16, 17, 64, 100}) {
        for (int e_low : {0, 1, 2, 100, 130, 240, 248, 249}) {
            for (bool repeated : {false, true}) {
                SCOPED_TRACE("width " + std::to_string(width) + " e_low " + std::to_string(e_low) +
                             (repeated ? " repeated" : ""));
                std::vector<uint8_t> row(size_t(width) * 4);
                for (int32_t x = 0; x < width; ++x) {
                    for (int c = 0; c < 4; ++c) {
                        const uint8_t pick =
                            c < 3 ? uint8_t(rng()) : uint8_t(e_low + rng() % (256 - e_low));
                        row[c * width + x] = repeated && x > 0 ? row[c * width] : pick;
                    }
                }
                const RowView view(row.data(), width);
                std::vector<float> values(size_t(width) * 3);
                const float top = ConvertXyzRow(view, values.data(), XyzLanes::kSse2);
                if (top > 0.0f) {
                    EXPECT_TRUE(MayExceed(view, std::nextafter(top, 0.0f)));
                }
                const uint8_t e_top = *std::max_element(row.end() - width, row.end());
                const bool overflows = e_top >= 249;
                if (repeated && e_top >= 2) {
                    EXPECT_EQ(MayExceed(view, top), overflows);
                }
                EXPECT_EQ(MayExceed(view, kInf), overflows);
            }
        }
    }
    EXPECT_FALSE(MayExceed(RowView(nullptr, 0), 0.0f));
}

// Scales: ordinary ones, one from a white point whose reciprocal overflows float (+inf), and 0
// (a white point of +inf). Exponents above 0 take the steps, the others the rule itself.
const float kScales[] = {1.0f / 65536, 1.0f / 1500, 0.5f, 1.0f, 3.0f, 1e-30f, kInf, 0.0f};
const float kExponents[] = {0.4545f, 1.0f, 2.2f, 1e-3f, 40.0f, kInf, 0.0f, -1.0f, kNaN};

// Every step, and one unit in the last place on either side of it, gives ChannelByte's byte;
// so do the values at the ends and random ones.
TEST(Xyze, StepsGiveTheChannelRule) {
    std::mt19937 rng(17);
    for (float scale : kScales) {
        for (float exponent : kExponents) {
            SCOPED_TRACE("scale " + std::to_string(scale) + " exponent " +
                         std::to_string(exponent));
            ChannelSteps steps;
            BuildChannelSteps(scale, exponent, steps);
            EXPECT_EQ(steps.stepped, exponent > 0.0f);
            std::vector<uint32_t> probes = {0, 1, 0x7F7FFFFF, 0x7F800000};
            if (steps.stepped) {
                for (int b = 1; b < 256; ++b) {
                    const uint32_t at = steps.first[b];
                    if (at == kNoStep) continue;
                    for (uint32_t p : {at - 1, at, at + 1})
                        if (p <= 0x7F800000) probes.push_back(p);
                    // A step is where the byte changes: below it, the byte is below b.
                    if (at > 0) {
                        EXPECT_LT(ChannelByte(FromBits(at - 1), scale, exponent), b);
                    }
                    EXPECT_GE(ChannelByte(FromBits(at), scale, exponent), b);
                }
            }
            for (int i = 0; i < 2000; ++i) probes.push_back(rng() % 0x7F800001u);
            for (uint32_t p : probes) {
                const float v = FromBits(p);
                ASSERT_EQ(ValueByte(steps, v), ChannelByte(v, scale, exponent)) << "bits " << p;
            }
        }
    }
}

// Rows through the pixel cache give the words of the conversion and the value loop, bit for
// bit: rows of a few pixels repeated (found), of random pixels (missed, and sent straight past
// the cache for a while), black among them, one row after another through one cache, at widths
// around its blocks.
TEST(Xyze, PixelCacheGivesTheComputedWords) {
    std::mt19937 rng(23);
    for (XyzLanes lanes : RunnableLanes()) {
        for (float exponent : {0.4545f, 0.0f}) {
            ChannelSteps steps;
            BuildChannelSteps(1.0f / 3000, exponent, steps);
            PixelCache cache(steps, lanes);
            std::vector<uint32_t> palette(5);
            for (uint32_t& p : palette) p = rng() | 0x80000000u;
            palette[0] = 0;  // black
            for (int i = 0; i < 60; ++i) {
                const int32_t width = int32_t(rng() % 1500) + 1;
                const bool repeats = i % 3 != 2;
                SCOPED_TRACE("row " + std::to_string(i) + " width " + std::to_string(width));
                std::vector<uint8_t> row(size_t(width) * 4);
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t pixel =
                        repeats ? palette[rng() % palette.size()] : uint32_t(rng());
                    for (int c = 0; c < 4; ++c) row[c * width + x] = uint8_t(pixel >> (8 * c));
                }
                const RowView view(row.data(), width);
                std::vector<float> values(size_t(width) * 3);
                ConvertXyzRow(view, values.data(), XyzLanes::kSse2);
                std::vector<uint32_t> want(width), got(width, 0);
                ToneMapValues(values.data(), width, steps, want.data());
                MapXyzRow(view, cache, got.data());
                ASSERT_EQ(got, want);
            }
        }
    }
}

}  // namespace
