// Times the window setting through the plug-in's table (natively the linked entries), each run
// on a fresh handle, on a generated sequence of 100 images of 1920x1080 (more than 64 + 2 * 15)
// with clip 1 and one frame an image:
//   - playing forward, the mean frame time with window 15 against window off, runs interleaved;
//   - the first frame after a seek to a far image, with window 15;
//   - one survey (the decoder's first pass, which a neighbour costs) against the same image's
//     frame with window off;
//   - the peak working memory of a frame in each case, counted through malloc.
// The header reader reports every header line on standard output; the table goes to stderr.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/noisy_sky.h"
#include "bench/peak_memory.h"
#include "hdr/header/hdr.h"
#include "plugin/input.h"
#include "tests/support/scratch_folder.h"
#include "tools/rgbe_writer.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kImages = 100;
constexpr int kWindow = 15;
constexpr int kRuns = 5;
constexpr int kVariants = 10;  // distinct pictures; image j shows variant j % kVariants

// The benchmarks' sky (bench/noisy_sky.h), with a bright area that grows from variant to variant
// and a small light in every other one, so that the white points differ between images.
std::string Scene(int variant) {
    std::vector<rgbe::Pixel> px;
    px.reserve(size_t(kWidth) * kHeight);
    const float area = 0.02f * variant, light = variant % 2 ? 60000.0f : 0.0f;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const SkyPixel sky = NoisySky(x, y, kWidth, kHeight);
            float r = sky.r, g = sky.g, b = sky.b;
            const float t = float(y) / kHeight, s = float(x) / kWidth;
            if (s > 1.0f - area && t > 0.2f && t < 0.5f) r = g = b = 400.0f * sky.noise;
            const float dx = x - 0.3f * kWidth, dy = y - 0.3f * kHeight;
            if (light > 0 && dx * dx + dy * dy < 100.0f) r = g = b = light;
            px.push_back(rgbe::FromFloat(r, g, b));
        }
    }
    return rgbe::Image(kWidth, kHeight, px);
}

std::string ImagePath(const ScratchFolder& folder, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "seq%03d.hdr", number);
    return folder.File(name);
}

void Settle(int window) {
    char path[kPathSize];
    if (!SettingsFilePath(path)) return;
    WritePrivateProfileStringA("settings", "dupnum", "1", path);
    WritePrivateProfileStringA("settings", "clip", "1", path);
    WritePrivateProfileStringA("settings", "window", std::to_string(window).c_str(), path);
}

// A time in milliseconds: wall-clock, and the process's processor time, which a machine shared
// with other work disturbs less (waiting for the processor is not counted).
struct Cost {
    double wall = 0.0, cpu = 0.0;
};

double CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Cost Measure(const std::function<void()>& work, int divisor = 1) {
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = CpuMs();
    work();
    const double cpu_ms = CpuMs() - cpu;
    const double wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
    return {wall_ms / divisor, cpu_ms / divisor};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median and range of each of a measurement's runs, wall-clock and processor time.
class Series {
  public:
    void Add(const Cost& c) {
        wall_.push_back(c.wall);
        cpu_.push_back(c.cpu);
    }
    void Row(const char* what, const char* unit = "ms") const {
        std::fprintf(stderr, "| %s | %s | %s |\n", what, Text(wall_, unit).c_str(),
                     Text(cpu_, unit).c_str());
    }

  private:
    static std::string Text(std::vector<double> v, const char* unit) {
        std::sort(v.begin(), v.end());
        char text[80];
        std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f) %s", v[v.size() / 2], v.front(),
                      v.back(), unit);
        return text;
    }
    std::vector<double> wall_, cpu_;
};

// The peak working memory of work, in bytes a pixel, beyond what was allocated before it.
double PeakPerPixel(const std::function<void()>& work) {
    return double(PeakBytesOf(work)) / (double(kWidth) * kHeight);
}

}  // namespace

int main() {
    const ScratchFolder folder("window-bench");
    std::vector<std::string> variants;
    for (int v = 0; v < kVariants; ++v) variants.push_back(Scene(v));
    for (int i = 0; i < kImages; ++i) {
        if (!rgbe::WriteFile(ImagePath(folder, i), variants[i % kVariants])) return 1;
    }
    const PluginTable& t = *GetInputPluginTable();
    const std::string first = ImagePath(folder, 0);
    std::vector<uint32_t> buffer(size_t(kWidth) * kHeight);
    const auto read = [&](InputHandlePtr h, int frame) {
        if (t.read_video(h, frame, buffer.data()) != kWidth * kHeight * 4) std::abort();
    };
    // Mean frame time playing forward over the whole run on a fresh handle.
    const auto play = [&](int window) {
        Settle(window);
        InputHandlePtr h = t.open(first.c_str());
        const Cost cost = Measure(
            [&] {
                for (int f = 0; f < kImages; ++f) read(h, f);
            },
            kImages);
        t.close(h);
        return cost;
    };
    // The first frame after a seek: a fresh handle that has shown nothing, then image 80.
    const auto seek = [&] {
        Settle(kWindow);
        InputHandlePtr h = t.open(first.c_str());
        const Cost cost = Measure([&] { read(h, 80); });
        t.close(h);
        return cost;
    };
    // Image 50's frame with window off, and its survey, each the median of five.
    const std::string middle = ImagePath(folder, 50);
    const auto frame_off = [&] {
        Settle(0);
        InputHandlePtr h = t.open(first.c_str());
        const Cost cost = Measure([&] { read(h, 50); });
        t.close(h);
        return cost;
    };
    const auto survey = [&] {
        return Measure([&] {
            ImageWhite image;
            if (!SurveyWhitePoint(middle.c_str(), kWidth, kHeight, 1.0, image) ||
                !(image.white > 0))
                std::abort();
        });
    };
    const auto median_of_five = [](const std::function<Cost()>& one) {
        std::vector<double> wall, cpu;
        for (int i = 0; i < 5; ++i) {
            const Cost c = one();
            wall.push_back(c.wall);
            cpu.push_back(c.cpu);
        }
        return Cost{Median(wall), Median(cpu)};
    };
    const auto ratio = [](const Cost& a, const Cost& b) {
        return Cost{a.wall / b.wall, a.cpu / b.cpu};
    };

    play(0);  // the page cache and the allocator warm
    Series off, on, forward_ratio, frames, surveys, survey_ratio, seeks, seek_ratio;
    constexpr int kSurveys = 2 * kWindow + 1;
    for (int run = 0; run < kRuns; ++run) {
        const Cost a = play(0), b = play(kWindow);
        off.Add(a);
        on.Add(b);
        forward_ratio.Add(ratio(b, a));
        const Cost f = median_of_five(frame_off), s = median_of_five(survey), k = seek();
        frames.Add(f);
        surveys.Add(s);
        survey_ratio.Add(ratio(s, f));
        seeks.Add(k);
        seek_ratio.Add(ratio(k, {f.wall + kSurveys * s.wall, f.cpu + kSurveys * s.cpu}));
    }
    std::fprintf(stderr, "%d images of %dx%d, clip 1, window %d, %d runs: median (range)\n",
                 kImages, kWidth, kHeight, kWindow, kRuns);
    std::fprintf(stderr, "| measurement | wall clock | processor time |\n|---|---:|---:|\n");
    off.Row("playing forward, window off: mean frame");
    on.Row("playing forward, window 15: mean frame");
    forward_ratio.Row("ratio window 15 / off", "x");
    frames.Row("frame of image 50, window off");
    surveys.Row("survey of image 50");
    survey_ratio.Row("ratio survey / frame", "x");
    seeks.Row("first frame after a seek to image 80, window 15");
    seek_ratio.Row("ratio seek / (frame + 31 surveys)", "x");

    std::fprintf(stderr, "| peak working memory, frame with window off | %.3f B/px |\n",
                 PeakPerPixel([&] { frame_off(); }));
    std::fprintf(stderr,
                 "| peak working memory, first frame after a seek, window 15 | %.3f B/px |\n",
                 PeakPerPixel([&] { seek(); }));
    std::fprintf(stderr, "| peak working memory, one survey | %.3f B/px |\n",
                 PeakPerPixel([&] { survey(); }));
    char path[kPathSize];
    if (SettingsFilePath(path)) {
        std::string file = path;
        std::replace(file.begin(), file.end(), '\\', '/');  // the stand-ins take both
        std::remove(file.c_str());
    }
    return 0;
}
