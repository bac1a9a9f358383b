/*
 * Names the lookup paths, finds those the processor runs, and sends each row to its loop.
 * RunnableLookupPaths and FastestLookupPath both filter kLookupPaths through CanRun. FramePath
 * settles a frame's path once, building the table's words or falling back to the byte loop.
 * ToneMapRow then dispatches each row, deciding per row on the AVX2 path whether Avx2Pays.
 */
#include "hdr/path/lookup_path.h"

#include "hdr/kernels/kernels.h"

const char* LookupPathName(LookupPath path) {
    switch (path) {
        case LookupPath::kScalar:
            return "scalar";
        case LookupPath::kSse2Bytes:
            return "SSE2 bytes";
        case LookupPath::kSse2Words:
            return "SSE2 words";
        case LookupPath::kAvx2:
            return "AVX2";
        case LookupPath::kAvx512Vbmi:
            return "AVX-512 VBMI";
    }
    // Reached only by a value outside the enum.
    return "";
}

const char* LookupPathWord(LookupPath path) {
    switch (path) {
        case LookupPath::kScalar:
            return "scalar";
        case LookupPath::kSse2Bytes:
            return "sse2bytes";
        case LookupPath::kSse2Words:
            return "sse2words";
        case LookupPath::kAvx2:
            return "avx2";
        case LookupPath::kAvx512Vbmi:
            return "avx512vbmi";
    }
    return "";
}

bool CanRun(LookupPath path) {
    // libgcc's check covers the system too: the wide paths require their saved register state
    // (XCR0).
    __builtin_cpu_init();
    switch (path) {
        case LookupPath::kScalar:
            return true;
        case LookupPath::kSse2Bytes:
        case LookupPath::kSse2Words:
            return __builtin_cpu_supports("sse2");
        case LookupPath::kAvx2:
            return __builtin_cpu_supports("avx2");
        case LookupPath::kAvx512Vbmi:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi");
    }
    return false;
}

std::vector<LookupPath> RunnableLookupPaths() {
    std::vector<LookupPath> paths;
    for (LookupPath path : kLookupPaths)
        if (CanRun(path)) paths.push_back(path);
    return paths;
}

LookupPath FastestLookupPath() {
    // Later entries are faster, so the last accepted wins; scalar always runs, so the result is at
    // least kScalar.
    LookupPath fastest = LookupPath::kScalar;
    for (LookupPath path : kLookupPaths)
        if (CanRun(path)) fastest = path;
    return fastest;
}

LookupPath FramePath(LookupPath path, const bool* seen, ToneTable& table) {
    // When BuildToneWords fails, the frame's exponents span too many rows for words, and the byte
    // loop, which needs none, takes the frame.
    if (!NeedsToneWords(path) || BuildToneWords(seen, table)) return path;
    return LookupPath::kSse2Bytes;
}

bool Avx2Pays(const RowView& row) {
    // The pixels the stretches cover, times 4, against the width: a row of 1000 pixels pays once
    // they cover 250. int64_t keeps the product from overflowing.
    return int64_t{Avx2Stretches(row)} * kAvx2Stretch * 4 >= row.width;
}

void ToneMapRow(const RowView& row, const ToneTable& table, uint32_t* out, LookupPath path) {
    switch (path) {
        case LookupPath::kScalar:
            return ToneMapScalar(row, table, out);
        case LookupPath::kSse2Bytes:
            return ToneMapSse2Bytes(row, table, out);
        case LookupPath::kSse2Words:
            return ToneMapSse2Words(row, table, out);
        case LookupPath::kAvx2:
            // Rows where AVX2 does not pay take SSE2 words, whose table words FramePath built for
            // this path as well.
            if (Avx2Pays(row)) return ToneMapAvx2(row, table, out);
            return ToneMapSse2Words(row, table, out);
        case LookupPath::kAvx512Vbmi:
            return ToneMapAvx512Vbmi(row, table, out);
    }
}

XyzLanes XyzLanesFor(LookupPath path) {
    // AVX-512 VBMI pairs with AVX2's lanes.
    return path == LookupPath::kAvx2 || path == LookupPath::kAvx512Vbmi ? XyzLanes::kAvx2
                                                                        : XyzLanes::kSse2;
}

XyzLanes FastestXyzLanes() {
    return XyzLanesFor(FastestLookupPath());
}
