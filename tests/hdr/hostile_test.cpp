// Files whose header claims far more than their bytes hold: the decoder must decide from the
// file's size, before allocating, and never loop for rows that cannot be there. A counting
// operator new shows the largest allocation a decode makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "hdr_fixture.h"
#include "tests/support/bytes.h"

namespace {
std::atomic<size_t> g_largest{0};

void NoteAllocation(size_t n) {
    size_t seen = g_largest.load();
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
}
}  // namespace

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORAVOZ_TSAN 1
#endif
#endif

#ifdef VORAVOZ_TSAN
// ThreadSanitizer's runtime defines operator new itself: its allocator's hook sees every
// allocation instead.
#include <sanitizer/allocator_interface.h>
namespace {
void AllocationHook(const volatile void*, size_t n) {
    NoteAllocation(n);
}
[[maybe_unused]] const int kHooked =
    __sanitizer_install_malloc_and_free_hooks(AllocationHook, nullptr);
}  // namespace
#else
void* operator new(size_t n) {
    NoteAllocation(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // this operator new is malloc
#endif
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}
#endif

namespace {

constexpr size_t kMiB = 1 << 20;

// A header of the given form for first scanlines of second pixels.
std::string HeaderIn(rgbe::Resolution resolution, int first, int second,
                     const std::string& format = rgbe::kRgbeFormat) {
    rgbe::FileForm form;
    form.resolution = resolution;
    form.format = format;
    return rgbe::Header(form, first, second);
}

// The header of an XYZE image: its pixels take passes of their own, with the same limits.
std::string XyzeHeader(int width, int height) {
    rgbe::FileForm form;
    form.format = rgbe::kXyzeFormat;
    return rgbe::Header(form, height, width);
}

TEST(HostileHeader, DecidesFromTheFileSizeBeforeAllocating) {
    const std::string empty_row = Bytes({2, 2, 0, 0});  // an adaptive scanline of length 0
    const std::string black = Bytes({0, 0, 0, 0});      // a flat pixel, no marker
    using rgbe::Resolution;
    struct Case {
        const char* name;
        std::string file;
        int result;
        Failure failure;
        size_t largest;      // the most one allocation of the decode may take
        size_t frame_words;  // the buffer handed over: the frame, or guard words alone
    } cases[] = {
        // The largest byte count an int holds; as float planes (16 bytes a pixel) these pixels
        // pass a 32-bit address space, which the i686 product refuses first.
        {"rows-claimed-beyond-the-bytes: 536870911 pixels, 3 bytes",
         rgbe::Header(536870911, 1) + Bytes({2, 2, 0}), -2,
         sizeof(void*) == 4 ? Failure::kUnaddressable : Failure::kShorterThanRows, kMiB, 16},
        {"rows-claimed-beyond-the-bytes: 400 rows, 3 present",
         rgbe::Header(100000, 400) + Repeat(empty_row, 3), -2, Failure::kShorterThanRows, kMiB, 16},
        {"rows-claimed-beyond-the-bytes: no bytes after the header", rgbe::Header(1, 1), -2,
         Failure::kShorterThanRows, kMiB, 16},
        {"a byte count one past an int: 536870912 pixels", rgbe::Header(536870912, 1) + empty_row,
         -2, Failure::kByteCountTooLarge, kMiB, 16},
        {"dimensions near 2^31: the byte count overflows no product",
         rgbe::Header(2146384748, 2147483647) + empty_row, -2, Failure::kByteCountTooLarge, kMiB,
         16},
        {"no rows under a huge width", rgbe::Header(536870911, 0), 0, Failure::kNone, kMiB, 16},
        {"width 0: rows of no bytes end the reading", rgbe::Header(0, 2147483647), 0,
         Failure::kNone, kMiB, 16},
        {"width 0: an adaptive scanline of length 0", rgbe::Header(0, 1) + empty_row, 0,
         Failure::kNone, kMiB, 16},
        {"width 0: a marked scanline of length 1 still fails",
         rgbe::Header(0, 1000000000) + empty_row + Bytes({2, 2, 0, 1, 1, 0}), -2,
         Failure::kLengthAboveWidth, kMiB, 16},
        {"4 bytes a row is enough: short scanlines are black",
         rgbe::Header(1000000, 3) + Repeat(empty_row, 3), 12000000, Failure::kNone, 5 * kMiB,
         3000000},
        // A black first pixel is a flat row's, which needs all of its million pixels.
        {"rows-claimed-beyond-the-bytes: flat rows that start black, 4 bytes each",
         rgbe::Header(1000000, 3) + Repeat(black, 3), -2, Failure::kFileEndsEarly, 5 * kMiB, 16},
        {"rows-claimed-beyond-the-bytes: 400 flat black rows, 3 present",
         rgbe::Header(100000, 400) + Repeat(black, 3), -2, Failure::kShorterThanRows, kMiB, 16},
        {"flat black rows of width 1 are black", rgbe::Header(1, 3) + Repeat(black, 3), 12,
         Failure::kNone, kMiB, 3},
        // X first: the first number counts the scanlines, whatever the letters.
        {"rows-claimed-beyond-the-bytes: X first, 400 scanlines, 3 present",
         HeaderIn(Resolution::kPlusXPlusY, 400, 100000) + Repeat(empty_row, 3), -2,
         Failure::kShorterThanRows, kMiB, 16},
        {"X first: a byte count one past an int",
         HeaderIn(Resolution::kMinusXMinusY, 1, 536870912) + empty_row, -2,
         Failure::kByteCountTooLarge, kMiB, 16},
        {"X first: dimensions near 2^31",
         HeaderIn(Resolution::kMinusXPlusY, 2147483647, 2146384748) + empty_row, -2,
         Failure::kByteCountTooLarge, kMiB, 16},
        {"X first: a million scanlines of no pixels",
         HeaderIn(Resolution::kPlusXMinusY, 1000000, 0), 0, Failure::kNone, kMiB, 16},
        // Another kind of pixels fails before its size is even looked at.
        {"unknown format under a size past the address space",
         HeaderIn(Resolution::kMinusYPlusX, 2147483647, 2147483647, "float") + empty_row, -2,
         Failure::kOtherFormat, kMiB, 16},
        {"unknown format with good rows",
         HeaderIn(Resolution::kMinusYPlusX, 3, 1, "ascii") +
             Repeat(Bytes({2, 2, 0, 1, 1, 9, 1, 9, 1, 9, 1, 128}), 3),
         -2, Failure::kOtherFormat, kMiB, 3},
        {"xyze: rows-claimed-beyond-the-bytes: 400 rows, 3 present",
         XyzeHeader(100000, 400) + Repeat(empty_row, 3), -2, Failure::kShorterThanRows, kMiB, 16},
        {"xyze: a byte count one past an int", XyzeHeader(536870912, 1) + empty_row, -2,
         Failure::kByteCountTooLarge, kMiB, 16},
        {"xyze: 4 bytes a row is enough, converted a chunk at a time",
         XyzeHeader(1000000, 3) + Repeat(empty_row, 3), 12000000, Failure::kNone, 5 * kMiB,
         3000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ScratchPath("hostile.hdr");
        ASSERT_TRUE(rgbe::WriteFile(path, c.file));
        Hdr hdr;
        OpenQuietly(hdr, path);
        GuardedFrame frame(c.frame_words);
        g_largest = 0;
        const int result = hdr.Decode(0.0, 0.4545, frame.data());
        EXPECT_LE(g_largest.load(), c.largest);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(DecodeFrame(hdr, {}, frame.data()).failure, c.failure);
        // In bands, each thread's row is its own allocation: the largest stays the same.
        for (int threads : {2, 8}) {
            g_largest = 0;
            EXPECT_EQ(DecodeFrame(hdr, {}, frame.data(), FastestLookupPath(), {}, nullptr, threads)
                          .failure,
                      c.failure);
            EXPECT_LE(g_largest.load(), c.largest);
        }
        EXPECT_TRUE(frame.GuardsIntact()) << "wrote outside the frame";
        const uint32_t expected = c.result > 0 ? 0xFF000000 : kGuardWord;
        const std::vector<uint32_t> words = frame.Words();
        EXPECT_TRUE(
            std::all_of(words.begin(), words.end(), [&](uint32_t w) { return w == expected; }));
    }
}

}  // namespace
