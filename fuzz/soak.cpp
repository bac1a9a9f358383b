// Soak through the plug-in's table: opens, describes, reads every frame of and closes many
// handles over single images, numbered runs and bad files, and shows that neither memory
// (heap in use, resident size) nor open files grow. Prints the figures; exits 1 on growth.
//   soak [handles]   (default 10000)

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/input.h"
#include "settings/settings.h"
#include "tests/support/scratch_folder.h"
#include "tools/rgbe_writer.h"
#include "tools/sample_scene.h"

namespace {

namespace fs = std::filesystem;

// Under AddressSanitizer mallinfo2 sees nothing and freed memory waits in quarantine: leaks are
// LeakSanitizer's to report at exit, and only open files are compared here.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Usage {
    size_t heap;  // bytes malloc has handed out and not had back
    size_t resident;
    int files;
};

Usage Measure() {
    Usage u{mallinfo2().uordblks, 0, 0};
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    u.resident = size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++u.files;
    }
    return u;
}

template <size_t n>
std::string Bytes(const char (&literal)[n]) {
    return std::string(literal, n - 1);
}

// The files of the soak, in the working directory: relative names keep the digits of the
// folder's own path out of sequence detection.
std::vector<std::string> WriteCases() {
    std::vector<rgbe::Pixel> flat_px(20, rgbe::FromFloat(3, 2, 1));
    const std::string damaged = SampleScene(24, 12);
    struct File {
        const char* name;
        std::string bytes;
    } files[] = {
        {"single.hdr", SampleScene(64, 32)},
        {"flat.hdr", rgbe::Image(5, 4, flat_px, rgbe::Encoding::kFlat)},
        {"shot001.hdr", SampleScene(16, 8, 1)},
        {"shot002.hdr", SampleScene(16, 8, 2)},
        {"shot003.hdr", SampleScene(16, 8, 3)},
        {"shot004.hdr", SampleScene(16, 8, 4)},
        {"shot005.hdr", SampleScene(17, 8, 5)},  // another size: refused by the reads
        {"take01.hdr", SampleScene(8, 8, 1)},
        {"take02.hdr", SampleScene(8, 8, 2)},
        {"take04.hdr", SampleScene(8, 8, 4)},  // after a gap: not part of the run
        {"damaged.hdr", damaged.substr(0, damaged.size() - 40)},
        {"claims_rows.hdr", rgbe::Header(16, 100000) + SampleScene(16, 2).substr(30)},
        {"no_resolution.hdr", "#?RADIANCE\n\n+X 4 +X 4\n"},
        {"garbage.hdr", Bytes("\x02\x02\x7f\xff\n\n\n-Y 3 +X 3\n\x01\x01\x01\x09\x00\xff")},
    };
    std::vector<std::string> paths;
    for (const File& f : files) {
        if (!rgbe::WriteFile(f.name, f.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", f.name);
            std::exit(2);
        }
        paths.push_back(f.name);
    }
    paths.push_back("missing.hdr");
    return paths;
}

struct Counts {
    long handles = 0, frames_read = 0, frames_refused = 0, bytes = 0;
};

// One handle's life as the host leads it: open, describe, every frame and one past each end.
void Cycle(const PluginTable& t, const char* path, Counts& c) {
    InputHandlePtr h = t.open(path);
    if (h == nullptr) {
        std::fprintf(stderr, "open returned null for %s\n", path);
        std::exit(1);
    }
    InputInfo info{};
    t.info_get(h, &info);
    const BITMAPINFOHEADER& bitmap = *info.format;
    std::vector<uint32_t> frame(size_t(bitmap.biWidth) * size_t(bitmap.biHeight) + 1);
    for (int f = -1; f <= info.frames; ++f) {
        const int n = t.read_video(h, f, frame.data());
        n > 0 ? ++c.frames_read : ++c.frames_refused;
        c.bytes += n;
    }
    t.close(h);
    // The debugger takes what the plug-in sends it; the stand-in keeps it until asked.
    StandInTakeDebugOutput();
    ++c.handles;
}

}  // namespace

int main(int argc, char** argv) {
    const long handles = argc > 1 ? std::atol(argv[1]) : 10000;
    // The header reader reports every line on standard output; the figures go to a copy.
    std::FILE* report = fdopen(dup(1), "w");
    if (!report || !std::freopen("/dev/null", "w", stdout)) return 2;

    const ScratchFolder folder("soak");
    fs::current_path(folder.path());
    StandInSetModuleFileName(folder.File("host.exe").c_str());
    SaveSettings(Settings{0.0, 0.4545, 2, 0.0, 0, 0});  // two frames an image keeps the run short
    const std::vector<std::string> cases = WriteCases();
    const PluginTable& t = *GetInputPluginTable();

    // Warm up: the C library's buffers and the allocator's caches (which mallinfo counts as in
    // use) settle in the first rounds.
    Counts counts;
    for (int i = 0; i < 1000; ++i) Cycle(t, cases[i % cases.size()].c_str(), counts);
    // The report's first line allocates its stream buffer: print it before the baseline.
    std::fprintf(report, "%8s %14s %14s %6s\n", "handles", "heap in use", "resident", "fds");
    Measure();  // its own first use settles the allocator's caches too
    const Usage base = Measure();
    const auto start = std::chrono::steady_clock::now();
    std::fprintf(report, "%8ld %14zu %14zu %6d  (after warm-up)\n", 0L, base.heap, base.resident,
                 base.files);
    Counts soak;
    Usage now = base;
    for (long i = 0; i < handles; ++i) {
        Cycle(t, cases[size_t(i) % cases.size()].c_str(), soak);
        if ((i + 1) % 1000 == 0 || i + 1 == handles) {
            now = Measure();
            std::fprintf(report, "%8ld %14zu %14zu %6d\n", i + 1, now.heap, now.resident,
                         now.files);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(
        report, "%ld handles over %zu files in %.1f s: %ld frames read (%ld bytes), %ld refused\n",
        soak.handles, cases.size(), seconds, soak.frames_read, soak.bytes, soak.frames_refused);
    const long heap_growth = long(now.heap) - long(base.heap);
    const long resident_growth = long(now.resident) - long(base.resident);
    std::fprintf(report, "growth: heap in use %+ld bytes, resident %+ld bytes, open files %+d\n",
                 heap_growth, resident_growth, now.files - base.files);

    fs::current_path("/");  // the folder goes at the end of main
    // Heap and descriptors must come back exactly; resident pages may move by a little.
    const bool grew = now.files != base.files ||
                      (!kSanitized && (heap_growth > 0 || resident_growth > (1 << 20)));
    std::fprintf(report, "%s\n", grew ? "GROWTH" : "no growth");
    return grew ? 1 : 0;
}
