#pragma once

// The images and settings files on which the Windows modules' frames are compared with the
// native build's (frame_dump writes them, frames_test.cpp compares): every scanline form the
// decoder reads, and an image made to fail.

#include <cstddef>
#include <string>
#include <vector>

#include "hdr/failure.h"
#include "tools/rgbe_writer.h"

struct FrameImage {
    const char* name;
    int width, height;
    std::vector<rgbe::Pixel> pixels;
    rgbe::Encoding encoding;
    std::size_t cut;     // 0: the whole file; else only its first cut bytes
    Failure fails_with;  // kNone: every frame decodes; else why the decoder refuses it

    std::string Bytes() const;
};

std::vector<FrameImage> FrameImages();

struct FrameSetting {
    const char* name;
    const char* ini;  // null: no settings file, the defaults
};

extern const FrameSetting kFrameSettings[4];
