#include "platform/file_stamp.h"

#include <limits>

#include "platform/win32.h"

namespace {

constexpr int64_t kEarliest = std::numeric_limits<int64_t>::min();
constexpr int64_t kLatest = std::numeric_limits<int64_t>::max();
constexpr int64_t kNanosecondsPerSecond = 1000000000;
// From 1601-01-01 to 1970-01-01: 369 years with 89 leap days, in ticks of 100 ns.
constexpr int64_t kTicksTo1970 = 11644473600 * 10000000;
// The most ticks on either side of 1970 whose nanoseconds fit.
constexpr int64_t kFittingTicks = kLatest / 100;

uint64_t Join(DWORD high, DWORD low) {
    return uint64_t{high} << 32 | low;
}

}  // namespace

int64_t FileTimeToNanoseconds(uint64_t ticks) {
    if (ticks > uint64_t{kTicksTo1970 + kFittingTicks}) return kLatest;
    const int64_t since_1970 = int64_t(ticks) - kTicksTo1970;
    if (since_1970 < -kFittingTicks) return kEarliest;
    return since_1970 * 100;
}

int64_t PosixTimeToNanoseconds(int64_t seconds, int64_t nanoseconds) {
    // Before 1970 the seconds lend one to the nanoseconds, so that the product overflows only
    // where the sum does not fit either.
    if (seconds < 0) {
        ++seconds;
        nanoseconds -= kNanosecondsPerSecond;
    }
    int64_t whole = 0, total = 0;
    if (__builtin_mul_overflow(seconds, kNanosecondsPerSecond, &whole) ||
        __builtin_add_overflow(whole, nanoseconds, &total))
        return seconds < 0 ? kEarliest : kLatest;
    return total;
}

// The same call on both builds: natively the stand-in answers from the file system.
bool GetFileStampAt(const char* path, FileStamp& stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    stamp.size = Join(data.nFileSizeHigh, data.nFileSizeLow);
    stamp.write_time = FileTimeToNanoseconds(
        Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime));
    return true;
}

#ifdef _WIN32
#include <io.h>

// Two queries of one attribute each. GetFileInformationByHandle answers both at once but also
// asks for the volume's serial number: under Wine that made it about 2 ms a call, against 7 us
// for these two together. Read apart, the two still tell every change: a write after the first
// query moves the last-write time that the next stamp reads.
bool GetFileStamp(std::FILE* file, FileStamp& stamp) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    FILETIME written;
    LARGE_INTEGER size;
    if (handle == INVALID_HANDLE_VALUE || !GetFileTime(handle, nullptr, nullptr, &written) ||
        !GetFileSizeEx(handle, &size))
        return false;
    stamp.size = uint64_t(size.QuadPart);
    stamp.write_time = FileTimeToNanoseconds(Join(written.dwHighDateTime, written.dwLowDateTime));
    return true;
}

#else
#include <sys/stat.h>

bool GetFileStamp(std::FILE* file, FileStamp& stamp) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return false;
    stamp.size = uint64_t(info.st_size);
    stamp.write_time = PosixTimeToNanoseconds(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    return true;
}

#endif
