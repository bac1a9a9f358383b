#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

// The host's input plug-in records, written from the host's documented layout: every field is
// one 32-bit word in the 32-bit product (the x86_64 twin gets natural pointer sizes).

using InputHandlePtr = void*;  // opaque to the host

struct InputInfo {
    int32_t flag;
    int32_t rate;
    int32_t scale;
    int32_t frames;
    BITMAPINFOHEADER* format;
    int32_t format_size;
    int32_t audio_frames;
    void* audio_format;
    int32_t audio_format_size;
    uint32_t handler;
};

struct PluginTable {
    int32_t flag;
    const char* name;
    const char* filefilter;
    const char* information;
    int (*init)();
    int (*exit)();
    InputHandlePtr (*open)(const char* path);
    int (*close)(InputHandlePtr ih);
    int (*info_get)(InputHandlePtr ih, InputInfo* info);
    int (*read_video)(InputHandlePtr ih, int frame, void* buf);
    int (*read_audio)(InputHandlePtr ih, int start, int length, void* buf);
    int (*is_keyframe)(InputHandlePtr ih, int frame);
    int (*config)(HWND hwnd, HINSTANCE dll_hinst);
    int32_t reserve[16];
};

constexpr int kInputInfoFlagVideo = 1;
constexpr int kPluginFlagVideo = 1;

// The host reads these records word by word; the 32-bit layout is fixed.
static_assert(sizeof(void*) != 4 || sizeof(PluginTable) == 29 * 4, "PluginTable is 29 words");
static_assert(sizeof(void*) != 4 ||
                  (offsetof(InputInfo, flag) == 0 && offsetof(InputInfo, rate) == 4 &&
                   offsetof(InputInfo, scale) == 8 && offsetof(InputInfo, frames) == 12 &&
                   offsetof(InputInfo, format) == 16 && offsetof(InputInfo, format_size) == 20 &&
                   offsetof(InputInfo, audio_frames) == 24 &&
                   offsetof(InputInfo, audio_format) == 28 &&
                   offsetof(InputInfo, audio_format_size) == 32 &&
                   offsetof(InputInfo, handler) == 36),
              "InputInfo offsets");
