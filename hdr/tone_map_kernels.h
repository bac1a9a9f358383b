#pragma once

// The lookups behind ToneMapRow's paths, each with ToneMapRow's contract for its pixels. The
// wide ones are compiled for any x86 processor and run only where CanRun accepts their path.
//
// scalar:  four pixels from one 32-bit load of each plane, three table loads a pixel.
// SSE2:    blocks of up to 128 pixels through the table's words: three loads and two ORs a
//          pixel where the byte table takes three byte loads, two shifts and three ORs. Unpacks
//          make the indices (row * 768 + mantissa) of 16 pixels at once; the whole block's are
//          stored before any is loaded back, red's one a load, green's and blue's two from one
//          load split by a shift, which moves work from the load ports to the integer units.
//          An image whose exponent bytes span more rows than the words hold takes the byte
//          table, 16 pixels at a time, indices (exponent byte * 256 + mantissa) loaded back one
//          by one. The other paths hand it the pixels they do not take.
// AVX2:    128 pixels of one exponent byte with byte shuffles, 32 at a time: the table row as
//          16 groups of 16 bytes (XOR differences of neighbouring groups), 8 shuffles for each
//          half of the row that a channel's mantissas need; no gathers. Every other stretch of
//          the row goes to SSE2, and a row where such stretches are rare goes there whole.
// AVX-512 VBMI: 64 pixels with two-table byte permutes (the row in four registers): one round
//          for a chunk of one exponent byte, one round for each exponent byte of a chunk in
//          64-bit code; in 32-bit code other chunks go to SSE2.

#include <cstdint>

#include "hdr/scanline.h"
#include "hdr/tone_map.h"

// count pixels from the planes r, g, b and e, into out[0, count).
void ToneMapScalar(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* e,
                   int32_t count, const uint8_t* table, uint32_t* out);
void ToneMapSse2(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* e,
                 int32_t count, const ToneTable& table, uint32_t* out);

// The whole row.
void ToneMapAvx2(const RowPlanes& row, const ToneTable& table, uint32_t* out);
// Whether the row has enough stretches of one exponent byte for ToneMapAvx2 to pay: at least a
// quarter of its pixels. A noisy row has few, isolated, that save nothing; SSE2 takes it whole.
bool ToneMapAvx2Pays(const RowPlanes& row);
void ToneMapAvx512Vbmi(const RowPlanes& row, const ToneTable& table, uint32_t* out);
