/*
 * Turns what a plugin table returns for one file into a byte string two builds can compare. open,
 * info_get, the format header, three reads of frame 0, the last frame and one past the end, and
 * close are each appended in a fixed-size native form. A failed open ends the string after its
 * first int.
 */
#include "tests/windows/frame_render.h"

#include <cstdint>
#include <vector>

namespace {

void Append(std::string& out, const void* bytes, size_t size) {
    out.append(static_cast<const char*>(bytes), size);
}

void AppendInt(std::string& out, int32_t value) {
    Append(out, &value, sizeof value);
}

}  // namespace

std::string RenderFrames(const PluginTable& table, const std::string& path, int* frames_written) {
    std::string out;
    if (frames_written != nullptr) *frames_written = 0;
    InputHandlePtr ih = table.open(path.c_str());
    // Records the open as 1 or 0 rather than as a pointer, whose value would differ between
    // builds.
    AppendInt(out, ih != nullptr);
    if (ih == nullptr) return out;
    InputInfo info{};
    AppendInt(out, table.info_get(ih, &info));
    for (int32_t v : {info.flag, info.rate, info.scale, info.frames, info.format_size}) {
        AppendInt(out, v);
    }
    // Only the header struct is copied, not anything that follows it.
    if (info.format != nullptr) Append(out, info.format, sizeof(BITMAPINFOHEADER));
    const int64_t pixels =
        info.format != nullptr ? int64_t{info.format->biWidth} * info.format->biHeight : 0;
    // The 16 extra words catch writes past the frame's end. A zero or negative pixel count leaves
    // only those 16.
    std::vector<uint32_t> frame(size_t(pixels > 0 ? pixels : 0) + 16);
    // With a frame count of 0 the reads are frames 0, -1 and 0.
    for (int f : {0, info.frames - 1, info.frames}) {
        // Refilling with the guard before each read keeps one frame's bytes from showing in the
        // next read's buffer.
        frame.assign(frame.size(), 0xA5A5A5A5u);
        const int bytes = table.read_video(ih, f, frame.data());
        if (bytes > 0 && frames_written != nullptr) ++*frames_written;
        AppendInt(out, bytes);
        Append(out, frame.data(), frame.size() * sizeof(uint32_t));
    }
    AppendInt(out, table.close(ih));
    return out;
}
