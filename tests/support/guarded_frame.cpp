/*
 * Surrounds a frame with kGuardWords words on each side, all filled with kGuardWord, and later
 * checks which regions still hold only that fill.
 */
#include "tests/support/guarded_frame.h"

#include <algorithm>

namespace {

bool AllGuard(std::vector<uint32_t>::const_iterator begin,
              std::vector<uint32_t>::const_iterator end) {
    return std::all_of(begin, end, [](uint32_t w) { return w == kGuardWord; });
}

}  // namespace

// For 10 words this makes 42 words, and the frame is at indices 16 through 25.
GuardedFrame::GuardedFrame(size_t words) : buffer_(words + 2 * kGuardWords, kGuardWord) {}

bool GuardedFrame::GuardsIntact() const {
    return AllGuard(buffer_.begin(), buffer_.begin() + kGuardWords) &&
           AllGuard(buffer_.end() - kGuardWords, buffer_.end());
}

bool GuardedFrame::Untouched() const {
    return AllGuard(buffer_.begin(), buffer_.end());
}

std::vector<uint32_t> GuardedFrame::Words() const {
    return {buffer_.begin() + kGuardWords, buffer_.end() - kGuardWords};
}
