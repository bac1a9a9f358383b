#pragma once

// The frame decode behind Hdr::Decode, with a seam for tests: a hook called after each of its
// steps, where a test can rewrite the file as another program might while a frame is read.

#include <cstdint>
#include <functional>

#include "hdr/hdr.h"
#include "hdr/tone_map.h"

enum class DecodeStep {
    kMeasured,  // the file's size is known, its data not yet read
    kSurveyed,  // the first pass has read the data into memory; the file is not read again
};

using DecodeHook = std::function<void(DecodeStep)>;

// Hdr::Decode's contract on hdr, with its lookups on path (one that CanRun accepts; Hdr::Decode
// takes the fastest); hook, when set, runs after each step.
int DecodeFrame(Hdr& hdr, double upper, double ex, uint32_t* out, double clip, LookupPath path,
                const DecodeHook& hook);
