#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A frame buffer with guard words on both sides, every word filled with kGuardWord at the
// start: a write outside the frame, or any write to a frame that must stay untouched, shows.
// The fill's alpha byte is 0x5A; every pixel a decode writes has alpha 0xFF.
constexpr uint32_t kGuardWord = 0x5A5A5A5A;

class GuardedFrame {
  public:
    explicit GuardedFrame(size_t words);

    // The frame's first word; valid, and guarded, for a frame of no words too.
    uint32_t* data() { return buffer_.data() + kGuardWords; }
    // True while nothing was written before or after the frame.
    bool GuardsIntact() const;
    // True while nothing at all was written.
    bool Untouched() const;
    // The frame's words as they are now.
    std::vector<uint32_t> Words() const;

  private:
    static constexpr size_t kGuardWords = 16;
    std::vector<uint32_t> buffer_;
};
