// Times a numbered sequence played forward through the plug-in's entries (linked into this
// program, in every build: natively, the i686 product's and its x86_64 twin's), with the next
// image read ahead and without, in rounds that interleave the two (the order alternating from
// round to round), so that each round's ratio pairs plays taken moments apart:
//   sequence_timer [--scene noisy|sample] [--size WIDTHxHEIGHT] [--threads N] [--images N]
//                  [--dupnum N] [--rounds N] [--uncached]
// It writes images copies of the scene (noisy room, 3840x2160 and 8 unless told) as
// seq001.hdr, ..., and plays them each on a fresh handle while another handle stays open, as a
// host keeps its clips open: the blocks and threads the module keeps are then the ones of
// playback. --threads decodes each frame on N threads (0, the default, lets the decoder choose).
// --uncached (not on Windows) evicts the images from the page cache before each play.
// The header reader reports every header line on standard output; the table goes to stderr.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/noisy_scene.h"
#include "plugin/input.h"
#include "plugin/read_ahead.h"
#include "tests/support/scratch_folder.h"
#include "tools/rgbe_writer.h"
#include "tools/sample_scene.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

struct Options {
    std::string scene = "noisy";
    int width = 3840, height = 2160;
    int threads = 0;
    int images = 8;
    int dupnum = 1;
    int rounds = 5;
    bool uncached = false;
    int pace = 0;  // ms from the start of one frame to the next; 0: back to back
};

// A whole number from 0 to max, or -1.
int Count(const char* text, int max) {
    if (!*text || std::strlen(text) > 7) return -1;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9') return -1;
    const int value = std::atoi(text);
    return value <= max ? value : -1;
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--uncached") {
            o.uncached = true;
            continue;
        }
        if (i + 1 == argc) return false;
        const std::string value = argv[++i];
        if (arg == "--scene" && (value == "noisy" || value == "sample")) {
            o.scene = value;
        } else if (arg == "--size") {
            const size_t x = value.find('x');
            if (x == std::string::npos) return false;
            o.width = Count(value.substr(0, x).c_str(), 65535);
            o.height = Count(value.substr(x + 1).c_str(), 65535);
            if (o.width < 1 || o.height < 1) return false;
        } else if (arg == "--threads") {
            o.threads = Count(value.c_str(), 8);
            if (o.threads < 0) return false;
        } else if (arg == "--images") {
            o.images = Count(value.c_str(), 999);
            if (o.images < 2) return false;
        } else if (arg == "--dupnum") {
            o.dupnum = Count(value.c_str(), 1000);
            if (o.dupnum < 1) return false;
        } else if (arg == "--pace") {
            o.pace = Count(value.c_str(), 1000);
            if (o.pace < 0) return false;
        } else if (arg == "--rounds") {
            o.rounds = Count(value.c_str(), 1000);
            if (o.rounds < 1) return false;
        } else {
            return false;
        }
    }
    return true;
}

std::string ImagePath(const ScratchFolder& folder, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "seq%03d.hdr", number);
    return folder.File(name);
}

void WriteSettings(int dupnum) {
    char path[kPathSize];
    if (SettingsFilePath(path))
        WritePrivateProfileStringA("settings", "dupnum", std::to_string(dupnum).c_str(), path);
}

void RemoveSettings() {
    char path[kPathSize];
    if (!SettingsFilePath(path)) return;
    std::string file = path;
    std::replace(file.begin(), file.end(), '\\', '/');  // the stand-ins take both
    std::remove(file.c_str());
}

// Drops the file's pages from the page cache (they were written back when it was written).
bool Evict(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool done = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    return done;
#endif
}

double Ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

// One play of every frame on a fresh handle: the mean frame, and the mean frame of the images
// after the first (the frames that a read ahead can serve).
struct Play {
    double mean = 0.0, after_first = 0.0;
};

struct Spread {
    double median, low, high;
};

Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: sequence_timer [--scene noisy|sample] [--size WIDTHxHEIGHT] "
                     "[--threads 0-8] [--images 2-999] [--dupnum N] [--rounds N] [--uncached]\n");
        return 2;
    }
    const ScratchFolder folder("sequence-bench");
    const std::string bytes =
        o.scene == "noisy" ? NoisyScene(o.width, o.height) : SampleScene(o.width, o.height);
    for (int i = 1; i <= o.images; ++i)
        if (!rgbe::WriteFile(ImagePath(folder, i), bytes)) return 1;
    WriteSettings(o.dupnum);
    SetFrameThreads(o.threads);
    const PluginTable& t = *GetInputPluginTable();
    const std::string first = ImagePath(folder, 1);
    std::vector<uint32_t> frame(size_t(o.width) * o.height);
    const int frames = o.images * o.dupnum;
    const auto play = [&](bool ahead) {
        SetReadAheadOn(ahead);
        if (o.uncached)
            for (int i = 1; i <= o.images; ++i)
                if (!Evict(ImagePath(folder, i))) std::abort();
        InputHandlePtr h = t.open(first.c_str());
        double total = 0.0, later = 0.0;
        for (int f = 0; f < frames; ++f) {
            const auto start = std::chrono::steady_clock::now();
            if (t.read_video(h, f, frame.data()) != o.width * o.height * 4) std::abort();
            const double ms = Ms(start);
            if (o.pace > 0)
                std::this_thread::sleep_until(start + std::chrono::milliseconds(o.pace));
            total += ms;
            if (f >= o.dupnum) later += ms;
        }
        t.close(h);
        return Play{total / frames, later / (frames - o.dupnum)};
    };
    // The handle a host keeps open: the blocks and threads stay from play to play.
    InputHandlePtr kept = t.open(first.c_str());
    play(true);  // the page cache, the blocks and the threads warm
    play(false);
    std::vector<double> on, off, on_later, off_later, ratio, ratio_later;
    for (int round = 0; round < o.rounds; ++round) {
        Play with, without;
        if (round % 2 == 0) {
            with = play(true);
            without = play(false);
        } else {
            without = play(false);
            with = play(true);
        }
        on.push_back(with.mean);
        off.push_back(without.mean);
        on_later.push_back(with.after_first);
        off_later.push_back(without.after_first);
        ratio.push_back(with.mean / without.mean);
        ratio_later.push_back(with.after_first / without.after_first);
    }
    t.close(kept);
    RemoveSettings();
    const auto row = [](const char* what, const std::vector<double>& v, const char* unit) {
        const Spread s = SpreadOf(v);
        std::fprintf(stderr, "| %s | %.2f (%.2f-%.2f)%s |\n", what, s.median, s.low, s.high, unit);
    };
    std::fprintf(stderr,
                 "%d images of the %s scene at %dx%d, dupnum %d, %s threads, %s, %d rounds: "
                 "median (range)\n",
                 o.images, o.scene.c_str(), o.width, o.height, o.dupnum,
                 o.threads ? std::to_string(o.threads).c_str() : "the decoder's",
                 o.uncached ? "evicted from the page cache before each play" : "page cache warm",
                 o.rounds);
    std::fprintf(stderr, "| measurement | value |\n|---|---:|\n");
    row("mean frame, read ahead, ms", on, "");
    row("mean frame, no read ahead, ms", off, "");
    row("ratio read ahead / none", ratio, "");
    row("mean frame after the first image, read ahead, ms", on_later, "");
    row("mean frame after the first image, no read ahead, ms", off_later, "");
    row("ratio after the first image", ratio_later, "");
    std::fprintf(stderr, "| frames that took the bytes read ahead | %d of %d |\n",
                 AdoptedReadAheads(), (o.rounds + 1) * frames);
    return 0;
}
