/*
 * Implements the host's open, close, info and video entries over an InputHandle allocated
 * zero-filled with GlobalAlloc. InputOpen rejects paths that would not fit, then fills the
 * handle's size, settings and sequence, and only then counts it as open so the kept block and
 * threads may be lent; InputClose frees and uncounts it. InputReadVideo maps a frame to its file,
 * gets its white points through the window survey, and decodes into the host's buffer. Exceptions
 * never leave an entry: they become a null handle or 0 bytes.
 */
#include "plugin/input.h"

#include <algorithm>
#include <cstring>

#include "hdr/decode/decode.h"
#include "plugin/kept_block.h"

namespace {

// A path of kPathSize chars or more would be cut when copied; such a path is never opened.
bool FitsPathBuffer(const char* path) {
    // Scans at most kPathSize chars, so the terminator must lie inside the buffer the later strcpy
    // into h.path fills.
    for (int i = 0; i < kPathSize; ++i) {
        if (path[i] == '\0') return true;
    }
    return false;
}

void FillHandle(InputHandle& h, const char* path) {
    std::strcpy(h.path, path);
    {
        Hdr hdr;
        hdr.Open(h.path);
        h.bitmap.biSize = sizeof(BITMAPINFOHEADER);
        h.bitmap.biWidth = hdr.width;
        h.bitmap.biHeight = hdr.height;
        h.bitmap.biPlanes = 1;
        h.bitmap.biBitCount = 32;
    }
    LoadSettings(h.settings);
    DetectSequence(h.path, h.sequence);
}

int32_t ClipFrames(const InputHandle& h) {
    // Multiplies in 64 bits so a large count times dupnum cannot overflow; a count of 0 and dupnum
    // 0 give 1 * 1 = 1 frame.
    const int64_t frames =
        int64_t{std::max(1, h.sequence.frame_count)} * std::max(1, h.settings.dupnum);
    return static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX));
}

int ReadFrame(InputHandle& h, int frame, void* buf) {
    char path[kPathSize];
    FrameFilePath(h.sequence, h.path, h.settings.dupnum, frame, path);
    // The host's buffer holds the opened file's size: a file of another size fails.
    const FrameWhite white = FrameWhitePoint(h, frame);
    const ToneSettings tone{white.upper, h.settings.ex, h.settings.clip, white.exposure_free_upper};
    const int bytes = HostResult(DecodeFile(
        path, h.bitmap.biWidth, h.bitmap.biHeight, tone, static_cast<uint32_t*>(buf),
        FastestLookupPath(), {}, &ModuleKeptBlock(), kAutoThreads, &ModuleKeptThreads()));
    // Any result not above 0 is reported as 0.
    return bytes > 0 ? bytes : 0;
}

}  // namespace

InputHandlePtr InputOpen(const char* path) noexcept {
    if (path == nullptr || !FitsPathBuffer(path)) return nullptr;
    auto* h = static_cast<InputHandle*>(GlobalAlloc(GMEM_FIXED, sizeof(InputHandle)));
    if (h == nullptr) return nullptr;
    // Zero-filling leaves every SurveyMemory slot free (used 0) before the first survey.
    std::memset(h, 0, sizeof *h);
    try {
        FillHandle(*h, path);
    } catch (...) {
        GlobalFree(h);
        return nullptr;
    }
    // Counted only after filling succeeds, so a failed open never adds to the count that
    // InputClose takes away.
    KeptBlockHandleOpened();
    return h;
}

int InputClose(InputHandlePtr ih) noexcept {
    if (ih != nullptr) {
        GlobalFree(ih);
        KeptBlockHandleClosed();
    }
    return 1;
}

int InputInfoGet(InputHandlePtr ih, InputInfo* info) noexcept {
    auto& h = *static_cast<InputHandle*>(ih);
    info->flag = kInputInfoFlagVideo;
    info->rate = 30;
    info->scale = 1;
    info->frames = ClipFrames(h);
    info->format = &h.bitmap;
    info->format_size = sizeof(BITMAPINFOHEADER);
    info->handler = 0;
    return 1;
}

int InputReadVideo(InputHandlePtr ih, int frame, void* buf) noexcept {
    try {
        return ReadFrame(*static_cast<InputHandle*>(ih), frame, buf);
    } catch (...) {
        return 0;
    }
}
