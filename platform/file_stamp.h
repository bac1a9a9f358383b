#pragma once

#include <cstdint>
#include <cstdio>

// What tells one version of a file from the next without reading it: its size and its
// last-write time as the file system keeps them. Two versions of the same size with the same
// time look the same: written within the time's resolution, or through a mapping whose stores
// leave the time as it was.
struct FileStamp {
    uint64_t size = 0;
    int64_t write_time = 0;  // ns since 1970-01-01 UTC, negative before it, on every build

    bool operator==(const FileStamp& other) const {
        return size == other.size && write_time == other.write_time;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// Converts a Windows file time, ticks of 100 ns since 1601-01-01 UTC, to ns since 1970-01-01
// UTC: exact (a multiple of 100) from 1677-09-21 00:12:43.1452242 to 2262-04-11 23:47:16.8547758,
// the times that fit; an earlier tick gives INT64_MIN and a later one INT64_MAX, values no
// fitting time has.
int64_t FileTimeToNanoseconds(uint64_t ticks);

// Converts a POSIX time, seconds since 1970-01-01 UTC and the nanoseconds (0 to 999999999)
// after them, to ns since 1970: exact where it fits, else INT64_MIN before and INT64_MAX after.
int64_t PosixTimeToNanoseconds(int64_t seconds, int64_t nanoseconds);

// Reads the stamp of the file open in file (not null) through its handle: GetFileTime and
// GetFileSizeEx on Windows, fstat elsewhere. Returns false, stamp untouched, when a query fails
// (some network file systems do not answer them on Windows).
bool GetFileStamp(std::FILE* file, FileStamp& stamp);

// Reads the stamp of the file or folder at path (a Windows path) without opening it, one query
// of its folder's entry (GetFileAttributesExA, the stand-in's elsewhere, so to 100 ns on every
// build). Returns false, stamp untouched, when nothing is there. Compared only with stamps read
// the same way: a handle's stamp may hold finer nanoseconds.
bool GetFileStampAt(const char* path, FileStamp& stamp);
