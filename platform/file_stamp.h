#pragma once

#include <cstdint>
#include <cstdio>

// What tells one version of a file from the next without reading it: its size and its
// last-write time as the file system keeps them. Two versions of the same size written within
// the file system's timestamp resolution look the same.
struct FileStamp {
    uint64_t size = 0;
    uint64_t write_time = 0;  // Windows: 100 ns ticks since 1601; elsewhere: ns since 1970

    bool operator==(const FileStamp& other) const {
        return size == other.size && write_time == other.write_time;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// Reads the stamp of the file open in file (not null) through its handle: GetFileTime and
// GetFileSizeEx on Windows, fstat elsewhere. Returns false, stamp untouched, when a query fails
// (some network file systems do not answer them on Windows).
bool GetFileStamp(std::FILE* file, FileStamp& stamp);
