// File stamps, by handle and by path, in the one unit of every build: nanoseconds since 1970.
// Natively against fstat and the stand-ins; the Windows builds run the same cases against the
// real calls.

#include "platform/file_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "platform/win32.h"
#include "tests/support/scratch_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int64_t kEarliest = std::numeric_limits<int64_t>::min();
constexpr int64_t kLatest = std::numeric_limits<int64_t>::max();
// 1970-01-01 in ticks of 100 ns since 1601-01-01: 134774 days of 86400 s.
constexpr uint64_t kEpochTicks = uint64_t{134774} * 86400 * 10000000;
// The first and last ticks whose nanoseconds since 1970 fit in int64: INT64_MAX / 100 ticks
// on either side of 1970.
constexpr uint64_t kEarliestTick = kEpochTicks - 92233720368547758;
constexpr uint64_t kLatestTick = kEpochTicks + 92233720368547758;

struct FileTimeCase {
    const char* name;
    uint64_t ticks;
    int64_t nanoseconds;
};

const FileTimeCase kFileTimeCases[] = {
    {"1970-01-01, the epoch", kEpochTicks, 0},
    {"one tick after the epoch", kEpochTicks + 1, 100},
    {"one tick before the epoch", kEpochTicks - 1, -100},
    {"1969-12-31 23:59:59", kEpochTicks - 10000000, -1000000000},
    {"2000-01-01", 125911584000000000, 946684800000000000},
    {"the earliest that fits, 1677-09-21", kEarliestTick, -9223372036854775800},
    {"the latest that fits, 2262-04-11", kLatestTick, 9223372036854775800},
    {"one tick before the earliest that fits", kEarliestTick - 1, kEarliest},
    {"one tick after the latest that fits", kLatestTick + 1, kLatest},
    {"0, 1601-01-01, which copies write for no time", 0, kEarliest},
    {"the last Windows converts to a date, year 30828", 0x7FFFFFFFFFFFFFFF, kLatest},
    {"every bit set", 0xFFFFFFFFFFFFFFFF, kLatest},
};

// Exact wherever the time fits; the bounds, which no fitting file time gives (those are
// multiples of 100), stand for the times beyond them.
TEST(FileTimeToNanoseconds, ExactWhereItFitsAndClampedBeyond) {
    EXPECT_EQ(kEpochTicks, 116444736000000000u);
    for (const FileTimeCase& c : kFileTimeCases)
        EXPECT_EQ(FileTimeToNanoseconds(c.ticks), c.nanoseconds) << c.name;
}

struct PosixTimeCase {
    const char* name;
    int64_t seconds, nanoseconds;
    int64_t expected;
};

const PosixTimeCase kPosixTimeCases[] = {
    {"the epoch", 0, 0, 0},
    {"the last nanosecond of the first second", 0, 999999999, 999999999},
    {"half a second before the epoch", -1, 500000000, -500000000},
    {"one nanosecond before the epoch", -1, 999999999, -1},
    {"2000-01-01", 946684800, 0, 946684800000000000},
    {"the latest that fits", 9223372036, 854775807, kLatest},
    {"one nanosecond later", 9223372036, 854775808, kLatest},
    {"a second later", 9223372037, 0, kLatest},
    {"the earliest that fits", -9223372037, 145224192, kEarliest},
    {"one nanosecond after it", -9223372037, 145224193, kEarliest + 1},
    {"one nanosecond before it", -9223372037, 145224191, kEarliest},
    {"the most seconds", kLatest, 999999999, kLatest},
    {"the fewest seconds", kEarliest, 0, kEarliest},
};

TEST(PosixTimeToNanoseconds, ExactWhereItFitsAndClampedBeyond) {
    for (const PosixTimeCase& c : kPosixTimeCases)
        EXPECT_EQ(PosixTimeToNanoseconds(c.seconds, c.nanoseconds), c.expected) << c.name;
}

// Sets the file's last-write time to nanoseconds since 1970, a multiple of 100, through the
// system's own call rather than the conversions under test.
bool SetWriteTime(const std::string& path, int64_t nanoseconds) {
#ifdef _WIN32
    const uint64_t ticks = uint64_t(int64_t(kEpochTicks) + nanoseconds / 100);
    const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const FILETIME written{DWORD(ticks), DWORD(ticks >> 32)};
    const bool set = SetFileTime(file, nullptr, nullptr, &written) != 0;
    return CloseHandle(file) != 0 && set;
#else
    // Floor division: tv_nsec stays in [0, 1e9) before 1970 too.
    constexpr int64_t kBillion = 1000000000;
    int64_t seconds = nanoseconds / kBillion, rest = nanoseconds % kBillion;
    if (rest < 0) --seconds, rest += kBillion;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), long(rest)}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
#endif
}

// Both reads give the time the system was told, in nanoseconds since 1970, on every build and
// on either side of 1970.
TEST(FileStamp, PathAndHandleGiveTheSetTimeSince1970) {
    const ScratchFolder scratch("stamp-unit");
    const std::string file = scratch.File("image.hdr");
    std::ofstream(file, std::ios::binary) << "12345";
    for (const int64_t set :
         {int64_t{0}, int64_t{-1000000000}, int64_t{-1500000000},
          int64_t{-86400} * 365 * 1000000000 + 100, int64_t{946684800123456700}}) {
        SCOPED_TRACE(set);
        ASSERT_TRUE(SetWriteTime(file, set));
        FileStamp by_path, by_handle;
        ASSERT_TRUE(GetFileStampAt(file.c_str(), by_path));
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> held(std::fopen(file.c_str(), "rb"),
                                                                   std::fclose);
        ASSERT_NE(held, nullptr);
        ASSERT_TRUE(GetFileStamp(held.get(), by_handle));
        EXPECT_EQ(by_path.write_time, set);
        EXPECT_EQ(by_handle.write_time, set);
        EXPECT_EQ(by_path.size, 5u);
        EXPECT_EQ(by_path, by_handle);
    }
}

// A path that names nothing has no stamp, and the stamp given is left as it was.
TEST(GetFileStampAt, NothingThereLeavesTheStamp) {
    const ScratchFolder scratch("stamp-none");
    FileStamp stamp;
    stamp.size = 7;
    stamp.write_time = -3;
    EXPECT_FALSE(GetFileStampAt(scratch.File("none.hdr").c_str(), stamp));
    EXPECT_FALSE(GetFileStampAt("", stamp));
    EXPECT_EQ(stamp.size, 7u);
    EXPECT_EQ(stamp.write_time, -3);
}

// Through a handle held open for reading, as the decoder holds its file, while another stream
// rewrites the file: opening it for writing meanwhile works, and each rewrite shows in the
// stamp, a last-write time one second later as that second in the stamp's unit.
TEST(GetFileStamp, SeesEachRewriteThroughTheOpenHandle) {
    const ScratchFolder scratch("stamp");
    const fs::path file = scratch.path() / "image.hdr";
    std::ofstream(file, std::ios::binary) << "12345";
    const auto set_time = fs::last_write_time(file) - std::chrono::hours(1);
    const int64_t ticks_per_second = 1000000000;  // nanoseconds on every build
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> held(
        std::fopen(file.string().c_str(), "rb"), std::fclose);
    ASSERT_NE(held, nullptr);
    std::FILE* read = held.get();
    FileStamp before, after;
    fs::last_write_time(file, set_time);
    ASSERT_TRUE(GetFileStamp(read, before));
    EXPECT_EQ(before.size, 5u);

    fs::last_write_time(file, set_time + std::chrono::seconds(1));
    ASSERT_TRUE(GetFileStamp(read, after));
    EXPECT_EQ(after.size, 5u);
    EXPECT_EQ(after.write_time - before.write_time, ticks_per_second);
    EXPECT_NE(after, before);

    std::FILE* write = std::fopen(file.string().c_str(), "wb");
    ASSERT_NE(write, nullptr) << "the reader's handle must not keep writers out";
    EXPECT_EQ(std::fwrite("1234567", 1, 7, write), 7u);
    EXPECT_EQ(std::fclose(write), 0);
    fs::last_write_time(file, set_time + std::chrono::seconds(1));
    ASSERT_TRUE(GetFileStamp(read, before));
    EXPECT_EQ(before.size, 7u);
    EXPECT_EQ(before.write_time, after.write_time);
    EXPECT_NE(before, after);
}

}  // namespace
