#pragma once

// Shared helpers of the decoder tests: fixture files in a scratch folder, and decoding them.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hdr/hdr.h"
#include "tools/rgbe_writer.h"

// ctest runs each test as its own process, in parallel: each process writes into a folder of
// its own, removed when the process ends.
inline std::string ScratchPath(const std::string& name) {
    struct Folder {
        std::filesystem::path path;
        Folder() {
#ifdef _WIN32
            const int pid = _getpid();
#else
            const int pid = getpid();
#endif
            path = std::filesystem::path(::testing::TempDir()) / ("hdr_" + std::to_string(pid));
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return (folder.path / name).string();
}

inline std::string WriteFixture(const std::string& name, const std::string& bytes) {
    const std::string path = ScratchPath(name);
    EXPECT_TRUE(rgbe::WriteFile(path, bytes));
    return path;
}

constexpr uint32_t kGuard = 0xDEADBEEF;

struct DecodeResult {
    int result;
    std::vector<uint32_t> frame;  // frame.size() words, guard-filled where nothing was written
};

// Opens bytes as a file and decodes it into a buffer of width*height words filled with a
// guard value, so an untouched buffer shows.
inline DecodeResult DecodeBytes(const std::string& bytes, double upper = 0.0, double ex = 0.4545,
                                double clip = 0.0) {
    static int counter = 0;
    const std::string path = WriteFixture("decode_" + std::to_string(counter++) + ".hdr", bytes);
    testing::internal::CaptureStdout();
    Hdr hdr;
    hdr.Open(path.c_str());
    testing::internal::GetCapturedStdout();
    DecodeResult r;
    r.frame.assign(size_t(hdr.width) * size_t(hdr.height) + 1, kGuard);
    r.result = hdr.Decode(upper, ex, r.frame.data(), clip);
    EXPECT_EQ(r.frame.back(), kGuard) << "wrote past the frame";
    r.frame.pop_back();
    return r;
}
