#include "platform/file_stamp.h"

#ifdef _WIN32
#include <io.h>

#include "platform/win32.h"

bool GetFileStamp(std::FILE* file, FileStamp& stamp) {
    const intptr_t handle = _get_osfhandle(_fileno(file));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == -1 || !GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &info))
        return false;
    stamp.size = uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    stamp.write_time = uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                       info.ftLastWriteTime.dwLowDateTime;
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
