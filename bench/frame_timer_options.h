#pragma once

#include <string>
#include <vector>

#include "hdr/path/lookup_path.h"

// What the frame timer runs, from its command line:
//   frame_timer [--scene sample|xyze|noisy|noisyxyze] [--size WIDTHxHEIGHT] [--path NAME]
//   [--frames N] [--threads N[,N...]] [FILE...]
// Without options it writes the sample scene, the sample scene as XYZE, the noisy room and the
// noisy room as XYZE at 1920x1080 and 3840x2160 and times them on every lookup path the
// processor runs. --scene and --size keep one scene or one size of those; FILE arguments take
// the place of the written images. --path keeps one path (scalar, sse2bytes, sse2words, avx2,
// avx512vbmi). --frames N runs exactly N frames of each image on each path, untimed and without
// a warm-up (0 only writes the images): a run whose instructions can be counted and set against
// a run of another N. --threads times each path at each of the thread counts listed (1 to 8;
// DecodeFrame's threads), interleaved in every round, with each count's time also set against
// the first count's of the same round; without it the decoder chooses.
struct FrameTimerOptions {
    // "sample", "xyze", "noisy", "noisyxyze": all unless --scene
    std::vector<std::string> scenes;
    std::vector<std::pair<int, int>> sizes;  // 1920x1080 and 3840x2160 unless --size
    std::vector<LookupPath> paths;           // empty: every path the processor runs
    int frames = -1;                         // -1: time the frames
    std::vector<int> threads;                // empty: the decoder's choice (kAutoThreads)
    std::vector<std::string> files;          // the images to use instead of the scenes
};

// Reads argv[1] to argv[argc - 1] into options. Returns true on success; false on an unknown
// option, a missing or malformed value (a size outside 1..65535 either way, frames below 0 or
// above 1000000, a thread count outside 1..8), with error set to the reason and options then
// unspecified.
bool ParseFrameTimerOptions(int argc, char** argv, FrameTimerOptions& options, std::string& error);
