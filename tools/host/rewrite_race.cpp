// A file rewritten in place while its frames are requested, live, as when a user re-renders a
// clip that the editor plays. One process rewrites the file over and over as renderers do:
// truncate, then 256 KiB writes with short pauses. Another requests a frame of it N times
// through the plug-in's table and sorts each result: version A's frame, version B's, a failure
// (0 with the buffer untouched), or mixed (any other frame, or a failure that wrote).
//   rewrite_race make DIR                   writes DIR/a.hdr, DIR/b.hdr and DIR/live.hdr (= a)
//   rewrite_race write DIR SECONDS WRITE_PAUSE_US VERSION_PAUSE_MS
//                                           rewrites DIR/live.hdr as b, a, b, ... meanwhile
//   rewrite_race read [--module FILE] DIR N    requests frame 0 of DIR/live.hdr N times
// The writer may be a native program while a Windows build reads: the file system is shared.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/host/plugin_module.h"
#include "tools/rgbe_writer.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr size_t kWriteChunk = 256 * 1024;

bool ReadAll(const std::string& path, std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
    return true;
}

// A render-like image: smooth light with noise in every pixel, so that most scanline bytes are
// copies (8 MiB at 1920 x 1080). Version B is version A with red and blue swapped: a file of the
// same size whose scanlines start at the same offsets, so mixed bytes still parse.
std::string Version(bool swapped) {
    std::vector<rgbe::Pixel> px;
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            const float grain = 1.0f + float(noise >> 24) / 1024.0f;
            const float r = (40.0f + 0.2f * x) * grain, g = (60.0f + 0.3f * y) * grain,
                        b = (200.0f - 0.05f * x) * grain;
            rgbe::Pixel p = rgbe::FromFloat(r, g, b);
            if (swapped) std::swap(p.r, p.b);
            px.push_back(p);
        }
    }
    return rgbe::Image(kWidth, kHeight, px);
}

int Make(const std::string& dir) {
    const std::string a = Version(false), b = Version(true);
    if (!rgbe::WriteFile(dir + "/a.hdr", a) || !rgbe::WriteFile(dir + "/b.hdr", b) ||
        !rgbe::WriteFile(dir + "/live.hdr", a)) {
        std::fprintf(stderr, "cannot write the versions into %s\n", dir.c_str());
        return 1;
    }
    std::printf("version A: %zu bytes, version B: %zu bytes, %d x %d\n", a.size(), b.size(), kWidth,
                kHeight);
    return 0;
}

// Rewrites live.hdr in place, each version in kWriteChunk writes with write_pause_us between
// writes and version_pause_ms after each version, until seconds have passed.
int Write(const std::string& dir, double seconds, int write_pause_us, int version_pause_ms) {
    std::string versions[2];
    if (!ReadAll(dir + "/b.hdr", versions[0]) || !ReadAll(dir + "/a.hdr", versions[1])) return 1;
    const std::string live = dir + "/live.hdr";
    const auto write_pause = std::chrono::microseconds(write_pause_us);
    const auto version_pause = std::chrono::milliseconds(version_pause_ms);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long rewrites = 0;
    while (std::chrono::steady_clock::now() < end) {
        const std::string& bytes = versions[rewrites++ % 2];
        std::FILE* f = std::fopen(live.c_str(), "wb");  // truncates
        if (!f) return 1;
        for (size_t at = 0; at < bytes.size(); at += kWriteChunk) {
            const size_t n = std::min(kWriteChunk, bytes.size() - at);
            if (std::fwrite(bytes.data() + at, 1, n, f) != n || std::fflush(f) != 0) return 1;
            std::this_thread::sleep_for(write_pause);
        }
        std::fclose(f);
        std::this_thread::sleep_for(version_pause);
    }
    std::printf("%ld rewrites\n", rewrites);
    return 0;
}

// Frame 0 of path, through the table; empty when it does not decode.
std::vector<uint32_t> Frame(const PluginTable& t, const std::string& path) {
    InputHandlePtr ih = t.open(path.c_str());
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight);
    const int got = ih ? t.read_video(ih, 0, frame.data()) : 0;
    if (ih) t.close(ih);
    if (got != kWidth * kHeight * 4) frame.clear();
    return frame;
}

int Read(const std::string& module, const std::string& dir, long requests) {
    Plugin plugin;
    if (!LoadPlugin(module, plugin)) return 1;
    const PluginTable& t = *plugin.table;
    t.init();
    const std::vector<uint32_t> a = Frame(t, dir + "/a.hdr"), b = Frame(t, dir + "/b.hdr");
    if (a.empty() || b.empty() || a == b) {
        std::fprintf(stderr, "the two versions must decode to two frames\n");
        return 1;
    }
    // The clip is opened once, as the editor does; the writer may have just truncated it.
    InputHandlePtr ih = nullptr;
    for (int tries = 0; tries < 1000 && !ih; ++tries) {
        ih = t.open((dir + "/live.hdr").c_str());
        InputInfo info{};
        t.info_get(ih, &info);
        if (info.format->biWidth != kWidth || info.format->biHeight != kHeight) {
            t.close(ih);
            ih = nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (!ih) return 1;
    const std::vector<uint32_t> untouched(a.size(), 0xA5A5A5A5u);
    std::vector<uint32_t> frame;
    long version_a = 0, version_b = 0, failed = 0, mixed = 0, failed_written = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < requests; ++i) {
        frame = untouched;
        const int got = t.read_video(ih, 0, frame.data());
        if (got == 0) {
            ++(frame == untouched ? failed : failed_written);
        } else if (got == kWidth * kHeight * 4 && frame == a) {
            ++version_a;
        } else if (got == kWidth * kHeight * 4 && frame == b) {
            ++version_b;
        } else {
            ++mixed;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    t.close(ih);
    t.exit();
    std::printf(
        "%ld requests in %.1f s: version A %ld, version B %ld, failed %ld, mixed %ld, "
        "failed after writing %ld\n",
        requests, took.count(), version_a, version_b, failed, mixed, failed_written);
    return mixed == 0 && failed_written == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "make") return Make(args[1]);
    if (args.size() == 5 && args[0] == "write")
        return Write(args[1], std::atof(args[2].c_str()), std::atoi(args[3].c_str()),
                     std::atoi(args[4].c_str()));
    if (args.size() == 3 && args[0] == "read") return Read("", args[1], std::atol(args[2].c_str()));
    if (args.size() == 5 && args[0] == "read" && args[1] == "--module")
        return Read(args[2], args[3], std::atol(args[4].c_str()));
    std::fputs(
        "usage: rewrite_race make DIR | write DIR SECONDS WRITE_PAUSE_US VERSION_PAUSE_MS | "
        "read [--module FILE] DIR N\n",
        stderr);
    return 2;
}
