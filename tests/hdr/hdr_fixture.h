#pragma once

// Shared helpers of the decoder tests: fixture files in a scratch folder, and decoding them.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "hdr/decode/decode.h"
#include "hdr/header/hdr.h"
#include "tests/support/guarded_frame.h"
#include "tests/support/quiet_open.h"
#include "tests/support/scratch_folder.h"
#include "tools/rgbe_writer.h"

// Values that differ at every position and grow to the right and down, so that a row read from
// the wrong bytes, or an image read across instead of down, shows.
inline std::vector<rgbe::Pixel> Gradient(int width, int height) {
    std::vector<rgbe::Pixel> px;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px.push_back(rgbe::FromFloat(float(x + 1) * 3.0f, float(y + 1), float(x * y) / 7.0f));
    return px;
}

inline std::string WriteFixture(const std::string& name, const std::string& bytes) {
    const std::string path = ScratchPath(name);
    EXPECT_TRUE(rgbe::WriteFile(path, bytes));
    return path;
}

// A failure reason in test messages: its number in hdr/failure.h.
inline void PrintTo(Failure failure, std::ostream* os) {
    *os << "Failure(" << int(failure) << ")";
}

struct DecodeResult {
    int result;                   // as Hdr::Decode returns it
    std::vector<uint32_t> frame;  // frame.size() words, kGuardWord where nothing was written
    Failure failure = Failure::kNone;
};

// Decodes hdr into a guarded frame of width*height words, so an untouched buffer and a write
// outside it show; the data's buffer lent by blocks where given, on threads as DecodeFrame takes
// them.
inline DecodeResult DecodeOpened(Hdr& hdr, const ToneSettings& settings = {},
                                 LookupPath path = FastestLookupPath(),
                                 DataBlockSource* blocks = nullptr, int threads = kAutoThreads) {
    GuardedFrame frame(size_t(hdr.width) * size_t(hdr.height));
    const DecodeOutcome outcome =
        DecodeFrame(hdr, settings, frame.data(), path, {}, blocks, threads);
    EXPECT_TRUE(frame.GuardsIntact()) << "wrote outside the frame";
    return {HostResult(outcome), frame.Words(), outcome.failure};
}

// Opens bytes as a file and decodes it (DecodeOpened).
inline DecodeResult DecodeBytes(const std::string& bytes, const ToneSettings& settings = {},
                                DataBlockSource* blocks = nullptr) {
    static int counter = 0;
    const std::string path = WriteFixture("decode_" + std::to_string(counter++) + ".hdr", bytes);
    Hdr hdr;
    OpenQuietly(hdr, path);
    return DecodeOpened(hdr, settings, FastestLookupPath(), blocks);
}
