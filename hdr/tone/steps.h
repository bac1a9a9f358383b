#pragma once

// The channel rule (hdr/tone/channel.h) for values that come one by one rather than as
// (exponent byte, mantissa) pairs: the converted values of XYZE pixels. Under an exponent above
// 0 a channel's byte never decreases as the value grows, so the 255 values where it steps are
// found once a frame and a value's byte is read from them; under any other exponent (0 or
// below, NaN) each value takes the rule itself.

#include <cstdint>
#include <vector>

// Past the bit pattern of +inf: a step that no value reaches.
constexpr uint32_t kNoStep = 0x7F800001;
// Values are placed in bins by their bit pattern's top bits: bins[bits >> kStepShift].
constexpr int kStepShift = 16;
constexpr uint32_t kStepBins = (0x7F800000u >> kStepShift) + 1;  // +inf's bin included

// A frame's steps of the channel rule under scale and exponent.
struct ChannelSteps {
    float scale = 0.0f;
    float exponent = 0.0f;
    bool stepped = false;  // exponent above 0: bytes from first and bins, else the rule itself
    // first[b] for b from 1 to 255: the bit pattern of the smallest value whose byte is b or
    // more, kNoStep where none reaches b; first[0] is 0 and first[256] kNoStep, so a walk up
    // stops at 255 by itself. Only when stepped.
    uint32_t first[257] = {};
    // The byte of the value at each bin's start, for bins 0 to kStepBins - 1. Only when stepped.
    std::vector<uint8_t> bins;
};

// Fills steps for scale and exponent: with an exponent above 0, first by a binary search of
// the bit patterns from 0 to +inf's for each byte, with ChannelByte itself, and bins from first.
void BuildChannelSteps(float scale, float exponent, ChannelSteps& steps);

// ChannelByte(value, steps.scale, steps.exponent) for a value that is neither negative nor NaN
// (+inf included), from the steps where they are built.
uint8_t ValueByte(const ChannelSteps& steps, float value);

// ValueByte on the steps alone, for the value whose bit pattern is bits: steps must be stepped,
// the value neither negative nor NaN. The byte at the start of the value's bin, then up past
// each step within the bin that it reaches.
inline uint8_t SteppedByte(const ChannelSteps& steps, uint32_t bits) {
    uint32_t byte = steps.bins[bits >> kStepShift];
    while (bits >= steps.first[byte + 1]) ++byte;
    return static_cast<uint8_t>(byte);
}
