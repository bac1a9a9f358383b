/*
 * Precomputes where ChannelByte steps from each byte to the next, for an exponent above 0. It
 * binary-searches the non-negative float bit patterns for these steps and fills a coarse
 * byte-per-bin table from them. ValueByte then reads from both.
 */
#include "hdr/tone/steps.h"

#include <cstring>

#include "hdr/tone/channel.h"

namespace {

uint8_t ByteOfBits(uint32_t bits, float scale, float exponent) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return ChannelByte(value, scale, exponent);
}

}  // namespace

void BuildChannelSteps(float scale, float exponent, ChannelSteps& steps) {
    steps.scale = scale;
    steps.exponent = exponent;
    steps.stepped = exponent > 0.0f;
    if (!steps.stepped) return;
    steps.first[0] = 0;
    steps.first[256] = kNoStep;
    // Each step lies at or after the one below it: the smallest bit pattern in [low, +inf]
    // whose byte reaches b, or kNoStep.
    uint32_t low = 0;
    for (int b = 1; b < 256; ++b) {
        uint32_t high = kNoStep;
        // Searching [low, kNoStep) never probes NaN patterns. Starting from the previous byte's
        // step keeps first nondecreasing. A byte no value reaches leaves low at kNoStep.
        while (low < high) {
            const uint32_t middle = low + (high - low) / 2;
            if (ByteOfBits(middle, scale, exponent) >= b)
                high = middle;
            else
                low = middle + 1;
        }
        steps.first[b] = low;
    }
    steps.bins.resize(kStepBins);
    uint32_t byte = 0;
    for (uint32_t i = 0; i < kStepBins; ++i) {
        while (i << kStepShift >= steps.first[byte + 1]) ++byte;
        steps.bins[i] = static_cast<uint8_t>(byte);
    }
}

uint8_t ValueByte(const ChannelSteps& steps, float value) {
    if (!steps.stepped) return ChannelByte(value, steps.scale, steps.exponent);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return SteppedByte(steps, bits);
}
