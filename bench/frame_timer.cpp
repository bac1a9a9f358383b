// Times frame requests without Google Benchmark, for builds that cannot run it: the i686
// product's compilation under emulation, and its x86_64 twin beside it. Writes the sample
// scene at 1920x1080 and 3840x2160 (or times the files given), then prints for each the median
// and range of five runs of a frame and of the floor (read the file, write the frame).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hdr/decode.h"
#include "tools/rgbe_writer.h"
#include "tools/sample_scene.h"

namespace {

constexpr int kRuns = 5;

template <typename F>
std::vector<double> TimeRuns(F&& frame) {
    std::vector<double> ms;
    frame();  // warm the page cache and the allocator
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

void Report(const char* name, const char* what, const std::vector<double>& ms) {
    std::printf("| %s | %s | %.2f (%.2f-%.2f) |\n", name, what, ms[kRuns / 2], ms.front(),
                ms.back());
}

bool TimeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    std::vector<uint8_t> bytes(size_t(std::ftell(f)));
    std::fclose(f);
    int width = 0, height = 0;
    {
        Hdr hdr;
        hdr.Open(path.c_str());
        width = hdr.width;
        height = hdr.height;
    }
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    auto frame = [&](LookupPath lookup) {
        Hdr hdr;
        hdr.Open(path.c_str());
        return DecodeFrame(hdr, 0.0, 0.4545, out.data(), 0.0, lookup, nullptr);
    };
    auto floor = [&] {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        const size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        std::fill(out.begin(), out.end(), 0xFF000000u | bytes[n / 2]);
    };
    if (frame(LookupPath::kScalar) != width * height * 4) return false;
    const std::string name = std::to_string(width) + "x" + std::to_string(height);
    Report(name.c_str(), "floor", TimeRuns(floor));
    Report(name.c_str(), "frame, scalar lookups", TimeRuns([&] { frame(LookupPath::kScalar); }));
    if (CanRun(LookupPath::kAvx2))
        Report(name.c_str(), "frame, AVX2 lookups", TimeRuns([&] { frame(LookupPath::kAvx2); }));
    if (CanRun(LookupPath::kAvx512Vbmi))
        Report(name.c_str(), "frame, AVX-512 VBMI lookups",
               TimeRuns([&] { frame(LookupPath::kAvx512Vbmi); }));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The header reader reports every header line on standard output; the table goes there too.
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (paths.empty()) {
        for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
            paths.push_back("frame_timer_" + std::to_string(w) + "x" + std::to_string(h) + ".hdr");
            if (!rgbe::WriteFile(paths.back(), SampleScene(w, h))) return 1;
        }
    }
    std::printf("| image | measurement | ms, median (range) of %d |\n|---|---|---:|\n", kRuns);
    for (const std::string& path : paths) {
        if (!TimeFile(path)) {
            std::fprintf(stderr, "cannot decode %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
