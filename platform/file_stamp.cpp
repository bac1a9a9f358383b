#include "platform/file_stamp.h"

#ifdef _WIN32
#include <io.h>

#include "platform/win32.h"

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
    stamp.write_time = uint64_t{written.dwHighDateTime} << 32 | written.dwLowDateTime;
    return true;
}

#else
#include <sys/stat.h>

bool GetFileStamp(std::FILE* file, FileStamp& stamp) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return false;
    stamp.size = uint64_t(info.st_size);
    stamp.write_time = uint64_t(info.st_mtim.tv_sec) * 1000000000u + uint64_t(info.st_mtim.tv_nsec);
    return true;
}

#endif
