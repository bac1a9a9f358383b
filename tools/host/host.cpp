// Stand-in host: loads the input plug-in the way the editor does (LoadLibrary,
// GetInputPluginTable, init, open, info_get, read_video, close, exit; or config), prints each
// clip's description and writes the chosen frames as .bmp files. Built natively it takes the
// table straight from the linked entries.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "plugin/host_records.h"
#include "settings/settings.h"
#include "tools/bmp_writer.h"
#include "tools/host/plugin_module.h"
#include "tools/rgbe_writer.h"
#include "tools/sample_scene.h"
#include "version.h"

namespace {

const char kUsage[] =
    "usage: plugin_host [--module FILE] [SETTINGS] [--out DIR] CLIP [FRAME...]\n"
    "         describe CLIP and write the chosen frames (default: first and last) as .bmp\n"
    "       plugin_host [--module FILE] [SETTINGS] --grey CLIP [FRAME...]\n"
    "         print the mean grey of the chosen frames (default: every frame), the mean of\n"
    "         their 8-bit red, green and blue values\n"
    "       plugin_host [--module FILE] [SETTINGS] --sample DIR\n"
    "         write the built-in sample scene into DIR and play it (frames into DIR/frames)\n"
    "       plugin_host [--module FILE] [SETTINGS] --config\n"
    "         show the plug-in's settings dialog\n"
    "       plugin_host --help\n"
    "         the module's version and this text\n"
    "FILE is the module to load (default: voravoz_orera.aui beside this program); native builds\n"
    "call the linked entries and ignore it.\n"
    "SETTINGS preview settings without the editor: the module reads them only from\n"
    "voravoz_orera.ini beside the program that loads it, so these write that file (and keep\n"
    "what they wrote) before the module is loaded:\n"
    "  --defaults       remove the file first: every key not given below takes its default\n"
    "  --upper VALUE    white point (0: the image maximum)\n"
    "  --ex VALUE       exponent\n"
    "  --dupnum N       frames each image is held\n"
    "  --clip PERCENT   with the automatic white point, the share of pixels let clip to white\n"
    "  --window N       with the automatic white point in a sequence, the images on each side\n"
    "                   whose white points are averaged (0: off, at most 30)\n"
    "  --exposure N     0: a file's EXPOSURE= header lines are ignored; any other value: they\n"
    "                   count\n";

std::string Stem(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

// A buffer for one frame of the size bmi announces, and its size in bytes; null, with a
// message, when there are no pixels, when the frame's bytes pass what read_video's int result
// counts, or when the buffer cannot be allocated (a 32-bit process runs short well before that).
std::unique_ptr<uint32_t[]> FrameBuffer(const BITMAPINFOHEADER& bmi, int& bytes) {
    const int32_t width = bmi.biWidth, height = bmi.biHeight;
    if (width <= 0 || height <= 0) {
        std::printf("  no frame to read: %d x %d pixels\n", int(width), int(height));
        return nullptr;
    }
    // Compared by division: two dimensions near 2^31 make width * height * 4 overflow 64 bits.
    if (int64_t{width} * height > INT32_MAX / 4) {
        std::printf("  a frame of %d x %d pixels is more than the %d bytes a read can give\n",
                    int(width), int(height), INT32_MAX);
        return nullptr;
    }
    bytes = width * height * 4;
    std::unique_ptr<uint32_t[]> buffer(new (std::nothrow) uint32_t[size_t(width) * height]);
    if (!buffer)
        std::printf("  cannot allocate %d bytes for a frame of %d x %d pixels\n", bytes, int(width),
                    int(height));
    return buffer;
}

// The mean of the 8-bit red, green and blue values of a frame of pixels words.
double MeanGrey(const uint32_t* frame, int64_t pixels) {
    uint64_t sum = 0;
    for (int64_t i = 0; i < pixels; ++i)
        sum += (frame[i] >> 16 & 0xFF) + (frame[i] >> 8 & 0xFF) + (frame[i] & 0xFF);
    return pixels > 0 ? double(sum) / (3.0 * double(pixels)) : 0.0;
}

// Opens clip, prints its description, writes the given frames (all of frames_wanted that lie
// in the clip; empty means first and last) into out_dir, or with grey prints their mean grey
// (empty means every frame). Returns false when anything failed.
bool Play(const PluginTable& t, const std::string& clip, std::vector<int> frames_wanted,
          const std::string& out_dir, bool grey = false) {
    InputHandlePtr ih = t.open(clip.c_str());
    if (ih == nullptr) {
        std::printf("%s: the plug-in gave no handle\n", clip.c_str());
        return false;
    }
    InputInfo info{};
    t.info_get(ih, &info);
    const BITMAPINFOHEADER bmi = *info.format;
    std::printf("%s: %d x %d, %d bits, %d/%d fps, %d frames (%.2f s), %s\n", clip.c_str(),
                int(bmi.biWidth), int(bmi.biHeight), int(bmi.biBitCount), int(info.rate),
                int(info.scale), int(info.frames), double(info.frames) * info.scale / info.rate,
                info.flag == 1 ? "video only" : "no video");
    if (frames_wanted.empty() && grey) {
        for (int frame = 0; frame < info.frames; ++frame) frames_wanted.push_back(frame);
    }
    if (frames_wanted.empty()) frames_wanted = {0, info.frames - 1};
    int bytes = 0;
    const std::unique_ptr<uint32_t[]> buffer = FrameBuffer(bmi, bytes);
    bool ok = buffer != nullptr;
    for (int frame : frames_wanted) {
        if (!ok) break;
        const int got = t.read_video(ih, frame, buffer.get());
        if (got != bytes) {
            std::printf("  frame %d: not decoded (%d bytes)\n", frame, got);
            ok = false;
            continue;
        }
        if (grey) {
            std::printf("  frame %d: mean grey %.3f\n", frame, MeanGrey(buffer.get(), bytes / 4));
            continue;
        }
        char name[64];
        std::snprintf(name, sizeof name, "_%06d.bmp", frame);
        const std::string out = out_dir + "/" + Stem(clip) + name;
        const bool written = WriteBmp(out, buffer.get(), bmi.biWidth, bmi.biHeight);
        std::printf("  frame %d -> %s%s\n", frame, out.c_str(), written ? "" : " (write failed)");
        ok = ok && written;
    }
    t.close(ih);
    return ok;
}

constexpr int kSampleWidth = 192;
constexpr int kSampleHeight = 108;
constexpr int kSampleSequenceLength = 4;
constexpr int kLightsLength = 60;

// The built-in sample: a still (sunset.hdr), a short numbered sequence of a moving sun
// (sunmove01.hdr ...), a room lit by a lamp (lamp.hdr) and a sequence whose lights make the
// automatic white point flicker (lights01.hdr ... lights60.hdr), written by our RGBE writer.
// Returns the clips to open; empty on failure.
std::vector<std::string> WriteSampleScene(const std::string& dir) {
    const std::string still = dir + "/sunset.hdr", lamp = dir + "/lamp.hdr";
    if (!rgbe::WriteFile(still, SampleScene(kSampleWidth, kSampleHeight))) return {};
    if (!rgbe::WriteFile(lamp, LampScene(kSampleWidth, kSampleHeight))) return {};
    for (int i = 1; i <= kSampleSequenceLength; ++i) {
        const std::string path = dir + "/sunmove0" + std::to_string(i) + ".hdr";
        if (!rgbe::WriteFile(path, SampleScene(kSampleWidth, kSampleHeight, i))) return {};
    }
    for (int i = 0; i < kLightsLength; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/lights%02d.hdr", i + 1);
        if (!rgbe::WriteFile(dir + name, LightsScene(kSampleWidth, kSampleHeight, i))) return {};
    }
    return {still, dir + "/sunmove01.hdr", lamp, dir + "/lights01.hdr"};
}

// Plays the sample: the still's first and last frames, one frame of each sequence image and
// the lamp's first frame.
bool PlaySample(const PluginTable& t, const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::vector<std::string> clips = WriteSampleScene(dir);
    if (clips.empty()) {
        std::fprintf(stderr, "cannot write the sample scene into %s\n", dir.c_str());
        return false;
    }
    const std::string out = dir + "/frames";
    std::filesystem::create_directories(out, error);
    bool ok = Play(t, clips[0], {}, out);
    InputHandlePtr ih = t.open(clips[1].c_str());
    InputInfo info{};
    if (ih != nullptr) t.info_get(ih, &info);
    t.close(ih);
    std::vector<int> frames;
    for (int i = 0; i < kSampleSequenceLength; ++i) {
        frames.push_back(int(int64_t{info.frames} * i / kSampleSequenceLength));
    }
    frames.push_back(info.frames - 1);
    ok = Play(t, clips[1], frames, out) && ok;
    ok = Play(t, clips[2], {0}, out) && ok;
    return Play(t, clips[3], {0}, out) && ok;
}

// Where the module looks for its settings (beside this program, which loads it); empty when
// the path does not fit.
std::string SettingsPath() {
    char path[kPathSize];
    return SettingsFilePath(path) ? path : "";
}

// Writes each key's text as given (the module reads it by its own rules); with fresh, the file
// is removed first. Returns false when the file cannot be written.
bool WriteSettings(bool fresh, const std::vector<std::pair<std::string, std::string>>& values) {
    if (!fresh && values.empty()) return true;
    const std::string path = SettingsPath();
    if (path.empty()) return false;
    if (fresh) {
        std::string file = path;
#ifndef _WIN32
        for (char& c : file)
            if (c == '\\') c = '/';  // the profile stand-ins read '\\' as '/' as well
#endif
        std::remove(file.c_str());
    }
    for (const auto& [key, text] : values) {
        if (!WritePrivateProfileStringA("settings", key.c_str(), text.c_str(), path.c_str()))
            return false;
    }
    std::printf("settings: %s\n", path.c_str());
    return true;
}

bool IsNumber(const std::string& s) {
    const size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
    if (s.size() == start || s.size() > 10) return false;
    for (size_t i = start; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string module, out_dir = ".", clip, sample_dir;
    std::vector<int> frames;
    bool config = false, fresh_settings = false, grey = false;
    std::vector<std::pair<std::string, std::string>> settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if ((arg == "--upper" || arg == "--ex" || arg == "--dupnum" || arg == "--clip" ||
             arg == "--window" || arg == "--exposure") &&
            has_value) {
            settings.emplace_back(arg.substr(2), argv[++i]);
        } else if (arg == "--defaults") {
            fresh_settings = true;
        } else if (arg == "--module" && has_value) {
            module = argv[++i];
        } else if (arg == "--out" && has_value) {
            out_dir = argv[++i];
        } else if (arg == "--sample" && has_value) {
            sample_dir = argv[++i];
        } else if (arg == "--grey") {
            grey = true;
        } else if (arg == "--config") {
            config = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("stand-in host for voravoz_orera.aui %s\n", kModuleVersion);
            std::fputs(kUsage, stdout);
            return 0;
        } else if (clip.empty() && !arg.empty() && arg[0] != '-') {
            clip = arg;
        } else if (!clip.empty() && IsNumber(arg)) {
            frames.push_back(std::atoi(arg.c_str()));
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!config && clip.empty() == sample_dir.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!WriteSettings(fresh_settings, settings)) {
        std::fprintf(stderr, "cannot write the settings file %s\n", SettingsPath().c_str());
        return 1;
    }
    Plugin plugin;
    if (!LoadPlugin(module, plugin)) return 1;
    const PluginTable& t = *plugin.table;
    std::printf("plug-in: %s, filter \"%s\" \"%s\"\n", t.name, t.filefilter,
                t.filefilter + std::strlen(t.filefilter) + 1);
    t.init();
    bool ok = true;
    if (config) {
        t.config(nullptr, plugin.instance);
    } else if (!sample_dir.empty()) {
        ok = PlaySample(t, sample_dir);
    } else {
        ok = Play(t, clip, frames, out_dir, grey);
    }
    t.exit();
    return ok ? 0 : 1;
}
