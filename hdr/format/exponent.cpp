/*
 * Turns an exponent byte into the power of two that scales its mantissas, either one at a time or
 * from a table built once.
 */
#include "hdr/format/exponent.h"

#include <array>
#include <cmath>

#include "hdr/format/format.h"

float ExponentFactor(int e) {
    // For example, e = 130 gives ldexp(1.0, 2) = 4.
    return static_cast<float>(std::ldexp(1.0, e - kExponentBias));
}

const float* ExponentFactors() {
    static const std::array<float, 256> factors = [] {
        std::array<float, 256> made;
        for (int e = 0; e < 256; ++e) made[e] = ExponentFactor(e);
        return made;
    }();
    return factors.data();
}
