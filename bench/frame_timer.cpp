// Times frame requests without Google Benchmark, so it builds for every target: natively, and
// for the i686 product (scripts/bench.sh runs it where the kernel runs 32-bit code) and its
// x86_64 twin under Windows. Writes the sample scene and the noisy room at 1920x1080 and
// 3840x2160, and each as XYZE (or times the files given), then for each prints the
// floor (read the file, write the frame) and a frame on every lookup path this processor can run
// (XYZE frames take their own value loop whatever the path): five rounds, each timing the floor
// and every path once, so that the ratios to the floor pair measurements taken moments apart;
// median and range of the five. Last, the two file stamps that a frame takes. Its options
// (bench/frame_timer_options.h) pick images and paths, or run an exact count of frames untimed:
// scripts/count_instructions.sh counts the product's instructions a frame that way.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/frame_timer_options.h"
#include "bench/noisy_scene.h"
#include "hdr/decode/decode.h"
#include "plugin/kept_block.h"
#include "platform/file_stamp.h"
#include "tools/rgbe_writer.h"
#include "tools/sample_scene.h"

namespace {

constexpr int kRounds = 5;
constexpr int kStampPairs = 1000;

template <typename F>
double TimeOnce(F&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

struct Spread {
    double median, low, high;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// An image's size, read from its header: false when it does not open or has no pixels.
bool ImageSize(const std::string& path, int& width, int& height) {
    Hdr hdr;
    if (hdr.Open(path.c_str()) != 1 || hdr.width <= 0 || hdr.height <= 0) return false;
    width = hdr.width;
    height = hdr.height;
    return true;
}

// One way to decode a frame: a lookup path and a thread count (DecodeFrame's threads).
struct FrameRun {
    LookupPath lookup;
    int threads;
};

// Every path at every thread count of threads (the decoder's choice when none is listed).
std::vector<FrameRun> FrameRuns(const std::vector<LookupPath>& paths,
                                const std::vector<int>& threads) {
    const std::vector<int> counts = threads.empty() ? std::vector<int>{kAutoThreads} : threads;
    std::vector<FrameRun> runs;
    for (LookupPath p : paths)
        for (int count : counts) runs.push_back({p, count});
    return runs;
}

// "AVX2 lookups", with the thread count where one is chosen: "AVX2 lookups, 4 threads".
std::string RunName(const FrameRun& run) {
    std::string name = std::string(LookupPathName(run.lookup)) + " lookups";
    if (run.threads != kAutoThreads)
        name += ", " + std::to_string(run.threads) + (run.threads == 1 ? " thread" : " threads");
    return name;
}

// One frame as the host asks for it: open the file, decode and tone-map it into out as run
// says. Returns the bytes written (HostResult).
int Frame(const std::string& path, uint32_t* out, const FrameRun& run) {
    Hdr hdr;
    hdr.Open(path.c_str());
    return HostResult(DecodeFrame(hdr, ToneSettings{}, out, run.lookup, {}, &ModuleKeptBlock(),
                                  run.threads, &ModuleKeptThreads()));
}

// Runs exactly frames frames of the image at path each way of runs, untimed. False when one
// fails.
bool RunFrames(const std::string& path, const std::string& name, const std::vector<FrameRun>& runs,
               int frames) {
    int width = 0, height = 0;
    if (!ImageSize(path, width, height)) return false;
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    for (const FrameRun& run : runs) {
        for (int i = 0; i < frames; ++i)
            if (Frame(path, out.data(), run) != width * height * 4) return false;
        std::printf("| %s | %s | frames: %d |\n", name.c_str(), RunName(run).c_str(), frames);
    }
    return true;
}

// Whether the image at path holds XYZE pixels.
bool IsXyze(const std::string& path) {
    Hdr hdr;
    hdr.Open(path.c_str());
    return hdr.pixel_format == PixelFormat::kXyze;
}

// Times the floor and every way of asked_runs in each round; where runs of several thread
// counts are asked, each is also set against the first count's frame on its path in the same
// round.
bool TimeFile(const std::string& path, const std::string& name,
              const std::vector<FrameRun>& asked_runs) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    std::vector<uint8_t> bytes(size_t(std::ftell(f)));
    std::fclose(f);
    int width = 0, height = 0;
    if (!ImageSize(path, width, height)) return false;
    const bool xyze = IsXyze(path);
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    const auto frame = [&](const FrameRun& run) { return Frame(path, out.data(), run); };
    const auto floor = [&] {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        const size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        std::fill(out.begin(), out.end(), 0xFF000000u | bytes[n / 2]);
    };
    // XYZE frames take their own value loop on one thread whatever the path and the count: time
    // it once.
    const std::vector<FrameRun> runs =
        xyze ? std::vector<FrameRun>{{FastestLookupPath(), asked_runs.front().threads}}
             : asked_runs;
    // The run each is set against: the first of its path.
    std::vector<size_t> first_of_path(runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        first_of_path[i] = i > 0 && runs[i - 1].lookup == runs[i].lookup ? first_of_path[i - 1] : i;
    const bool counts = runs.size() > 1 && first_of_path.back() != runs.size() - 1;
    // A warm-up round fills the page cache and the allocator's lists.
    floor();
    for (const FrameRun& run : runs)
        if (frame(run) != width * height * 4) return false;
    std::vector<double> floor_ms;
    std::vector<std::vector<double>> ms(runs.size()), ratios(runs.size()), paired(runs.size());
    for (int round = 0; round < kRounds; ++round) {
        floor_ms.push_back(TimeOnce(floor));
        for (size_t i = 0; i < runs.size(); ++i) {
            ms[i].push_back(TimeOnce([&] { frame(runs[i]); }));
            ratios[i].push_back(ms[i].back() / floor_ms.back());
            paired[i].push_back(ms[i].back() / ms[first_of_path[i]].back());
        }
    }
    // The file's stamp, taken twice by every frame (before the header, after the last read):
    // timed over kStampPairs pairs on the open file, reported for one pair.
    const auto stamps = [&] {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        FileStamp stamp;
        for (int i = 0; i < kStampPairs; ++i) GetFileStamp(in, stamp), GetFileStamp(in, stamp);
        std::fclose(in);
    };
    std::vector<double> pair_ms;
    for (int round = 0; round < kRounds; ++round) pair_ms.push_back(TimeOnce(stamps) / kStampPairs);
    const Spread fl = SpreadOf(floor_ms);
    std::printf("| %s | floor: read file + write frame | %.2f (%.2f-%.2f) | 1.00 |\n", name.c_str(),
                fl.median, fl.low, fl.high);
    for (size_t i = 0; i < runs.size(); ++i) {
        const Spread t = SpreadOf(ms[i]), r = SpreadOf(ratios[i]), c = SpreadOf(paired[i]);
        const std::string loop =
            xyze ? std::string("XYZE value loop")
                 : RunName(runs[i]) + (runs[i].lookup == FastestLookupPath() ? " (selected)" : "");
        std::printf("| %s | frame, %s | %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) |", name.c_str(),
                    loop.c_str(), t.median, t.low, t.high, r.median, r.low, r.high);
        if (counts) std::printf(" %.2f (%.2f-%.2f) |", c.median, c.low, c.high);
        std::printf("\n");
    }
    const Spread p = SpreadOf(pair_ms);
    std::printf("| %s | the frame's two file stamps | %.4f (%.4f-%.4f) | |\n", name.c_str(),
                p.median, p.low, p.high);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    FrameTimerOptions options;
    std::string error;
    if (!ParseFrameTimerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "frame_timer: %s\n", error.c_str());
        return 2;
    }
    const std::vector<LookupPath> paths =
        options.paths.empty() ? RunnableLookupPaths() : options.paths;
    for (LookupPath p : paths) {
        if (!CanRun(p)) {
            std::fprintf(stderr, "frame_timer: this processor cannot run the %s lookups\n",
                         LookupPathName(p));
            return 2;
        }
    }
    // The header reader reports every header line on standard output; the table's lines go
    // there too and are the ones that start with "|".
    std::vector<std::pair<std::string, std::string>> files;  // path, name in the table
    for (const std::string& file : options.files) files.emplace_back(file, file);
    if (files.empty()) {
        for (auto [w, h] : options.sizes) {
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            for (const std::string& scene : options.scenes) {
                const std::string path = "frame_timer_" + scene + "_" + size + ".hdr";
                const std::string bytes = scene == "noisy"       ? NoisyScene(w, h)
                                          : scene == "noisyxyze" ? NoisySceneXyze(w, h)
                                          : scene == "xyze"      ? SampleSceneXyze(w, h)
                                                                 : SampleScene(w, h);
                if (!rgbe::WriteFile(path, bytes)) return 1;
                const char* title = scene == "noisy"       ? " noisy room"
                                    : scene == "noisyxyze" ? " noisy room as XYZE"
                                    : scene == "xyze"      ? " sample scene as XYZE"
                                                           : " sample scene";
                files.emplace_back(path, size + title);
            }
        }
    }
    // Frames are timed as the host reads them: with a handle of the module open, which keeps the
    // block of a frame's data between frames and lends it to each.
    KeptBlockHandleOpened();
    const std::vector<FrameRun> runs = FrameRuns(paths, options.threads);
    if (options.frames < 0 && options.threads.size() > 1) {
        std::printf(
            "| image | measurement | ms, median (range) of %d | x floor | x %d thread%s |\n",
            kRounds, options.threads.front(), options.threads.front() == 1 ? "" : "s");
        std::printf("|---|---|---:|---:|---:|\n");
    } else if (options.frames < 0) {
        std::printf("| image | measurement | ms, median (range) of %d | x floor |\n", kRounds);
        std::printf("|---|---|---:|---:|\n");
    }
    for (const auto& [path, name] : files) {
        const bool done = options.frames < 0 ? TimeFile(path, name, runs)
                                             : RunFrames(path, name, runs, options.frames);
        if (!done) {
            std::fprintf(stderr, "cannot decode %s\n", path.c_str());
            return 1;
        }
    }
    KeptBlockHandleClosed();
    return 0;
}
