// Times one frame request on generated 1920x1080 and 3840x2160 images (page cache warm, the
// host's buffer allocated once) against the floor, stb_image and the float-plane reference,
// measures the peak working memory of each, and ends with a table of ratios on stderr.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "hdr/decode/decode.h"
#include "tests/hdr/reference_decode.h"
#include "tests/support/scratch_folder.h"
#include "bench/noisy_scene.h"
#include "bench/noisy_sky.h"
#include "bench/peak_memory.h"
#include "tools/rgbe_writer.h"

namespace {

struct Image {
    std::string name, path;
    int width, height;
    bool noisy;
    int64_t pixels() const { return int64_t{width} * height; }
};

// Smooth sky and ground gradients with sensor-like noise, a few small suns far brighter than
// the rest, written with the adaptive run-length form.
std::string Scene(int width, int height) {
    std::vector<rgbe::Pixel> px;
    px.reserve(size_t(width) * height);
    const float suns[][2] = {{0.2f, 0.25f}, {0.65f, 0.15f}, {0.85f, 0.6f}};
    const float sun_r = height * 0.01f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const SkyPixel sky = NoisySky(x, y, width, height);
            float r = sky.r, g = sky.g, b = sky.b;
            for (auto& sun : suns) {
                const float dx = x - sun[0] * width, dy = y - sun[1] * height;
                if (dx * dx + dy * dy < sun_r * sun_r) r = g = b = 60000.0f;
            }
            px.push_back(rgbe::FromFloat(r, g, b));
        }
    }
    return rgbe::Image(width, height, px);
}

// In a folder of their own: benchmarks of other checkouts may run at the same time.
// The scene above, then the noisy room (bench/noisy_scene.h), which is timed for the frames and
// the floor only.
std::vector<Image> MakeImages(const ScratchFolder& folder) {
    std::vector<Image> images;
    for (bool noisy : {false, true}) {
        for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
            const std::string name =
                std::to_string(w) + "x" + std::to_string(h) + (noisy ? "-noisy" : "");
            const std::string path = folder.File(std::to_string(w) + (noisy ? "n" : "") + ".hdr");
            if (!rgbe::WriteFile(path, noisy ? NoisyScene(w, h) : Scene(w, h))) std::abort();
            images.push_back({name, path, w, h, noisy});
        }
    }
    return images;
}

int FastFrame(const Image& image, double upper, uint32_t* out, double clip = 0.0) {
    Hdr hdr;
    hdr.Open(image.path.c_str());
    return hdr.Decode(upper, 0.4545, out, clip);
}

// The frame as a processor whose fastest lookups are path's decodes it.
int PathFrame(const Image& image, uint32_t* out, LookupPath path) {
    Hdr hdr;
    hdr.Open(image.path.c_str());
    return HostResult(DecodeFrame(hdr, ToneSettings{}, out, path));
}

int ReferenceFrame(const Image& image, uint32_t* out) {
    Hdr hdr;
    hdr.Open(image.path.c_str());
    return ReferenceDecode(hdr, ToneSettings{}, out);
}

// The least any decoder must do: read the whole file into memory and write every word.
int FloorFrame(const Image& image, std::vector<uint8_t>& bytes, uint32_t* out) {
    std::FILE* f = std::fopen(image.path.c_str(), "rb");
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::fill(out, out + image.pixels(), 0xFF000000u | bytes[n / 2]);
    return int(n);
}

int StbFrame(const Image& image) {
    int w, h, channels;
    float* data = stbi_loadf(image.path.c_str(), &w, &h, &channels, 3);
    stbi_image_free(data);
    return data ? w : 0;
}

// Registers one measurement: a tracked, untimed frame gives the peak working memory in bytes
// per pixel (the host's buffer is allocated before it, so it is not counted); then timing.
void Register(const std::string& name, const Image& image, std::function<int()> frame) {
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=](benchmark::State& state) {
            const int64_t peak = PeakBytesOf([&] { benchmark::DoNotOptimize(frame()); });
            for (auto _ : state) benchmark::DoNotOptimize(frame());
            state.counters["peak_B/px"] = double(peak) / double(image.pixels());
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// The console output, and each measurement's times (one a repetition, in order) and its memory
// kept for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const double ms = run.GetAdjustedRealTime() *
                              benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                              benchmark::GetTimeUnitMultiplier(run.time_unit);
            std::string name = run.benchmark_name();
            name = name.substr(0, name.rfind("/real_time"));
            Result& result = results[name];
            result.ms.push_back(ms);
            result.peak = run.counters.at("peak_B/px").value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Result {
        std::vector<double> ms;
        double peak = NAN;
    };
    std::map<std::string, Result> results;
};

struct Spread {
    double median, low, high;
};

Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) return {NAN, NAN, NAN};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// One ratio a repetition: the i-th of one measurement to the i-th of the other.
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) r.push_back(a[i] / b[i]);
    return r;
}

void PrintTable(const TableReporter& reporter, const std::vector<Image>& images) {
    const char* rows[][2] = {{"frame, upper 0", "frame/upper0"},
                             {"frame, upper 1000", "frame/upper1000"},
                             {"frame, upper 0, clip 1", "frame/clip1"},
                             {"frame, upper 0, AVX2 lookups", "frame/AVX2"},
                             {"frame, upper 0, SSE2 lookups", "frame/SSE2"},
                             {"frame, upper 0, scalar lookups", "frame/scalar"},
                             {"floor: read file + write frame", "floor"},
                             {"stb_image stbi_loadf", "stbi_loadf"},
                             {"reference (float planes, pow)", "reference"}};
    std::fprintf(stderr,
                 "\nMedian (range) of the repetitions; the ratios pair the i-th repetitions.\n");
    std::fprintf(stderr, "\n| image | measurement | ms | x floor | x stbi_loadf | peak B/px |\n");
    std::fprintf(stderr, "|---|---|---:|---:|---:|---:|\n");
    for (const Image& image : images) {
        auto result = [&](const char* key) {
            auto it = reporter.results.find(std::string(key) + "/" + image.name);
            return it == reporter.results.end() ? TableReporter::Result{} : it->second;
        };
        const std::vector<double> floor_ms = result("floor").ms, stb_ms = result("stbi_loadf").ms;
        for (auto& row : rows) {
            const TableReporter::Result r = result(row[1]);
            if (r.ms.empty()) continue;  // a path this processor cannot run
            const Spread ms = SpreadOf(r.ms), floor = SpreadOf(Ratios(r.ms, floor_ms)),
                         stb = SpreadOf(Ratios(r.ms, stb_ms));
            char versus_stb[64] = "–";  // the noisy room is not timed with stb_image
            if (!stb_ms.empty()) {
                const int n = std::snprintf(versus_stb, sizeof versus_stb, "%.3f (%.3f–%.3f)",
                                            stb.median, stb.low, stb.high);
                if (n < 0 || n >= int(sizeof versus_stb)) std::strcpy(versus_stb, "?");
            }
            std::fprintf(stderr, "| %s | %s | %.2f (%.2f–%.2f) | %.2f (%.2f–%.2f) | %s | %.3f |\n",
                         image.name.c_str(), row[0], ms.median, ms.low, ms.high, floor.median,
                         floor.low, floor.high, versus_stb, r.peak);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const ScratchFolder folder("decode-bench");
    const std::vector<Image> images = MakeImages(folder);
    std::vector<std::vector<uint32_t>> buffers;  // the host's buffers, allocated once
    std::vector<std::vector<uint8_t>> file_bytes;
    for (const Image& image : images) {
        buffers.emplace_back(size_t(image.pixels()));
        file_bytes.emplace_back(std::filesystem::file_size(image.path));
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& image = images[i];
        uint32_t* out = buffers[i].data();
        std::vector<uint8_t>* bytes = &file_bytes[i];
        Register("frame/upper0/" + image.name, image, [=] { return FastFrame(image, 0.0, out); });
        // The paths below the selected one (frame/upper0), as processors without it run them.
        for (LookupPath path : kLookupPaths) {
            if (!CanRun(path) || path == FastestLookupPath()) continue;
            Register(std::string("frame/") + LookupPathName(path) + "/" + image.name, image,
                     [=] { return PathFrame(image, out, path); });
        }
        Register("floor/" + image.name, image, [=] { return FloorFrame(image, *bytes, out); });
        if (image.noisy) continue;
        Register("frame/upper1000/" + image.name, image,
                 [=] { return FastFrame(image, 1000.0, out); });
        Register("frame/clip1/" + image.name, image,
                 [=] { return FastFrame(image, 0.0, out, 1.0); });
        Register("stbi_loadf/" + image.name, image, [=] { return StbFrame(image); });
        Register("reference/" + image.name, image, [=] { return ReferenceFrame(image, out); });
    }
    // The header reader writes a line per header line to stdout; the reports go to stderr.
    TableReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter, images);
    benchmark::Shutdown();
    return 0;
}
