/*
 * Turns the frame timer's command line into FrameTimerOptions. ParseFrameTimerOptions walks argv
 * once: each word not starting with "--" is a file, and every other word is an option that takes
 * the next word as its value, checked by ParseCount, ParseSize or ParseThreads. Scenes and sizes
 * still empty once the whole line is read get their defaults.
 */
#include "bench/frame_timer_options.h"

#include <cstdlib>
#include <cstring>

#include "hdr/decode/decode.h"

namespace {

constexpr int kMaxSide = 65535;
constexpr int kMaxFrames = 1000000;

// A whole decimal number from 0 to max, or -1.
int ParseCount(const char* text, int max) {
    // Seven digits at most keeps atoi within int (9999999 at most), so the range check below never
    // sees an overflowed value.
    if (!*text || std::strlen(text) > 7) return -1;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9') return -1;
    const int value = std::atoi(text);
    return value <= max ? value : -1;
}

bool ParseSize(const std::string& text, std::pair<int, int>& size) {
    // The split is at the first 'x': "1920x1080" gives 1920 and 1080, while "x1080" leaves an
    // empty width that ParseCount turns into -1.
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const int width = ParseCount(text.substr(0, x).c_str(), kMaxSide);
    const int height = ParseCount(text.substr(x + 1).c_str(), kMaxSide);
    if (width < 1 || height < 1) return false;
    size = {width, height};
    return true;
}

// Thread counts separated by commas, each 1 to kMaxFrameThreads.
bool ParseThreads(const std::string& text, std::vector<int>& threads) {
    threads.clear();
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        // On the last piece comma is npos, so the length wraps and substr takes the rest; an empty
        // piece, as in "2,,4" or a trailing comma, fails ParseCount.
        const int count = ParseCount(text.substr(from, comma - from).c_str(), kMaxFrameThreads);
        if (count < 1) return false;
        threads.push_back(count);
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

}  // namespace

bool ParseFrameTimerOptions(int argc, char** argv, FrameTimerOptions& options, std::string& error) {
    // Reset first so nothing from an earlier call survives, and the defaults at the end can be
    // chosen by what is still empty.
    options = FrameTimerOptions{};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            options.files.push_back(arg);
            continue;
        }
        // Every option takes a value, so an option as the last word fails instead of reading past
        // argv.
        if (i + 1 == argc) {
            error = arg + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--scene") {
            if (value != "sample" && value != "xyze" && value != "noisy" && value != "noisyxyze") {
                error = "--scene takes sample, xyze, noisy or noisyxyze, not " + value;
                return false;
            }
            // A repeated --scene, --size or --path replaces the earlier value instead of adding to
            // it.
            options.scenes = {value};
        } else if (arg == "--size") {
            std::pair<int, int> size;
            if (!ParseSize(value, size)) {
                error = "--size takes WIDTHxHEIGHT, each 1 to 65535, not " + value;
                return false;
            }
            options.sizes = {size};
        } else if (arg == "--path") {
            options.paths.clear();
            // Each known path's word is compared in turn; no match leaves paths empty, which is
            // what the check below tests.
            for (LookupPath path : kLookupPaths)
                if (value == LookupPathWord(path)) options.paths = {path};
            if (options.paths.empty()) {
                error =
                    "--path takes scalar, sse2bytes, sse2words, avx2 or avx512vbmi, not " + value;
                return false;
            }
        } else if (arg == "--frames") {
            options.frames = ParseCount(value.c_str(), kMaxFrames);
            if (options.frames < 0) {
                error = "--frames takes a count from 0 to 1000000, not " + value;
                return false;
            }
        } else if (arg == "--threads") {
            if (!ParseThreads(value, options.threads)) {
                error = "--threads takes counts from 1 to 8 separated by commas, not " + value;
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (options.scenes.empty()) options.scenes = {"sample", "xyze", "noisy", "noisyxyze"};
    if (options.sizes.empty()) options.sizes = {{1920, 1080}, {3840, 2160}};
    return true;
}
