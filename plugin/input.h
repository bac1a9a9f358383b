#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/host_records.h"
#include "plugin/window.h"
#include "sequence/sequence.h"
#include "settings/settings.h"

// One opened file. The host reads the frame format from the handle's address, so the bitmap
// header comes first. Allocated zero-filled by InputOpen, freed by InputClose.
struct InputHandle {
    BITMAPINFOHEADER bitmap;
    char path[kPathSize];
    Sequence sequence;
    Settings settings;
    SurveyMemory surveys;  // white points of the run's images, for settings.window
};
static_assert(offsetof(InputHandle, bitmap) == 0, "the handle's address is the header's");

// Entries of the host's table. None lets an exception escape. The configuration entry,
// InputConfig, is the settings dialog's (settings/dialog.h).

// Opens path (at most 4095 chars): reads its size, loads the settings, detects a numbered
// sequence. Returns a new handle (even for a missing file, then 0 x 0); null for a null or
// too long path, or when the handle cannot be allocated.
InputHandlePtr InputOpen(const char* path) noexcept;

// Frees the handle; null is allowed. Returns 1.
int InputClose(InputHandlePtr ih) noexcept;

// 30 frames per second, max(1, frame_count) * max(1, dupnum) frames (clamped to INT32_MAX),
// the handle as the format. Leaves the audio fields alone. Returns 1.
int InputInfoGet(InputHandlePtr ih, InputInfo* info) noexcept;

// Decodes the file that shows frame into buf (biWidth * biHeight * 4 bytes). Returns the bytes
// written; 0 when buf is null, the file is missing, its size differs from the handle's bitmap,
// or decoding fails, with buf untouched.
int InputReadVideo(InputHandlePtr ih, int frame, void* buf) noexcept;

// init and exit: nothing to set up or release. Returns 1.
int InputNoop() noexcept;

extern "C" {
// The module's one export: the address of the static table, the same on every call.
PluginTable* GetInputPluginTable();
}
