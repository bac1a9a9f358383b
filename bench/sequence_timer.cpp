// Times a numbered sequence played forward through the plug-in's entries (linked into this
// program, in every build: natively, the i686 product's and its x86_64 twin's), with the next
// image read ahead and without, in rounds that interleave the two (the order alternating from
// round to round), so that each round's ratio pairs plays taken moments apart:
//   sequence_timer [--scene noisy|sample] [--size WIDTHxHEIGHT] [--threads N] [--images N]
//                  [--dupnum N] [--rounds N] [--folder DIR] [--evict COMMAND]
// It writes images copies of the scene (noisy room, 3840x2160 and 8 unless told) as
// seq001.hdr, ... into a scratch folder (or DIR, which must exist), and plays them each on a
// fresh handle while another handle stays open, as a host keeps its clips open: the blocks and
// threads the module keeps are then the ones of playback. --threads decodes each frame on N
// threads (0, the default, lets the decoder choose). --evict runs COMMAND (std::system) before
// each play, which must succeed: scripts/evict.py drops the images from the page cache, under
// Wine through "start /wait /unix".
// The header reader reports every header line on standard output; the table goes to stderr.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/noisy_scene.h"
#include "plugin/input.h"
#include "plugin/kept_block.h"
#include "plugin/read_ahead.h"
#include "tests/support/scratch_folder.h"
#include "tools/rgbe_writer.h"
#include "tools/sample_scene.h"

namespace {

struct Options {
    std::string scene = "noisy";
    int width = 3840, height = 2160;
    int threads = 0;
    int images = 8;
    int dupnum = 1;
    int rounds = 5;
    std::string folder, evict;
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
        } else if (arg == "--folder") {
            o.folder = value;
        } else if (arg == "--evict") {
            o.evict = value;
        } else if (arg == "--rounds") {
            o.rounds = Count(value.c_str(), 1000);
            if (o.rounds < 1) return false;
        } else {
            return false;
        }
    }
    return true;
}

std::string ImagePath(const std::string& folder, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "/seq%03d.hdr", number);
    return folder + name;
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

double Ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

// One play of every frame on a fresh handle, mean frames in ms: of all; of the first frames of
// images 2 to N, which a read ahead serves; of the frames that show an image again (dupnum above
// 1), the last of which reads the next image ahead.
struct Play {
    double all = 0.0, first = 0.0, again = 0.0;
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
                     "[--threads 0-8] [--images 2-999] [--dupnum N] [--rounds N] [--folder DIR] "
                     "[--evict COMMAND]\n");
        return 2;
    }
    const ScratchFolder scratch("sequence-bench");
    const std::string folder = o.folder.empty() ? scratch.path().string() : o.folder;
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
        if (!o.evict.empty() && std::system(o.evict.c_str()) != 0) std::abort();
        InputHandlePtr h = t.open(first.c_str());
        Play sums;
        for (int f = 0; f < frames; ++f) {
            const auto start = std::chrono::steady_clock::now();
            if (t.read_video(h, f, frame.data()) != o.width * o.height * 4) std::abort();
            const double ms = Ms(start);
            sums.all += ms;
            if (f % o.dupnum != 0)
                sums.again += ms;
            else if (f > 0)
                sums.first += ms;
        }
        t.close(h);
        return Play{sums.all / frames, sums.first / (o.images - 1),
                    o.dupnum > 1 ? sums.again / (frames - o.images) : 0.0};
    };
    // The handle a host keeps open: the blocks and threads stay from play to play.
    InputHandlePtr kept = t.open(first.c_str());
    play(true);  // the page cache, the blocks and the threads warm
    play(false);
    const int adopted_before = AdoptedReadAheads();
    std::vector<Play> with, without;
    for (int round = 0; round < o.rounds; ++round) {
        for (bool ahead : {round % 2 == 0, round % 2 != 0})
            (ahead ? with : without).push_back(play(ahead));
    }
    const size_t blocks = KeptBlockBytes();  // both, once a play read ahead
    t.close(kept);
    RemoveSettings();
    std::fprintf(stderr,
                 "%d images of the %s scene at %dx%d, dupnum %d, %s threads, %s, %d rounds: "
                 "median (range); %d frames of %d took the bytes read ahead\n",
                 o.images, o.scene.c_str(), o.width, o.height, o.dupnum,
                 o.threads ? std::to_string(o.threads).c_str() : "the decoder's",
                 o.evict.empty() ? "page cache warm" : ("before each play: " + o.evict).c_str(),
                 o.rounds, AdoptedReadAheads() - adopted_before, o.rounds * frames);
    std::fprintf(stderr, "| frames | read ahead, ms | none, ms | ratio |\n|---|---:|---:|---:|\n");
    const auto row = [&](const char* what, double Play::*kind) {
        std::vector<double> on, off, ratio;
        for (size_t r = 0; r < with.size(); ++r) {
            on.push_back(with[r].*kind);
            off.push_back(without[r].*kind);
            ratio.push_back(with[r].*kind / without[r].*kind);
        }
        const Spread a = SpreadOf(on), b = SpreadOf(off), c = SpreadOf(ratio);
        std::fprintf(stderr, "| %s | %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) |\n",
                     what, a.median, a.low, a.high, b.median, b.low, b.high, c.median, c.low,
                     c.high);
    };
    row("every frame", &Play::all);
    row("first frame of images 2 to N", &Play::first);
    if (o.dupnum > 1) row("an image shown again", &Play::again);
    std::fprintf(stderr,
                 "blocks kept between frames: %zu bytes, %.3f a pixel; the file: %zu bytes\n",
                 blocks, double(blocks) / (double(o.width) * o.height), bytes.size());
    return 0;
}
