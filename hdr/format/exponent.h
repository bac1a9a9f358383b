#pragma once

// The factor an exponent byte gives its mantissas (hdr/format/format.h).

// 2^(e - kExponentBias) for an exponent byte e: exact in float (2^-128 is a subnormal).
float ExponentFactor(int e);

// ExponentFactor of every byte, [0, 256), made once for the module; never null.
const float* ExponentFactors();
