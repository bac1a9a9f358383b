#pragma once

// The images and settings files on which the Windows modules' frames are compared with the
// native build's (frame_dump writes them, frames_test.cpp compares): every scanline form the
// decoder reads, XYZE pixels, and an image made to fail.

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
    const char* format = rgbe::kRgbeFormat;  // the text of its FORMAT line

    std::string Bytes() const;
};

std::vector<FrameImage> FrameImages();

struct FrameSetting {
    const char* name;
    const char* ini;  // null: no settings file, the defaults
};

inline const FrameSetting kFrameSettings[] = {
    {"defaults", nullptr},
    {"upper-ex-dupnum", "[settings]\r\nupper=500.0\r\nex=2.2\r\ndupnum=3\r\n"},
    {"negative-upper-small-ex", "[settings]\r\nupper=-1\r\nex=0.01\r\ndupnum=0\r\n"},
    {"texts-read-like-atof", "[settings]\r\nupper=1e3\r\nex=0,5\r\ndupnum=2.5\r\n"},
};
