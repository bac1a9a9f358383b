#pragma once

// A decoded row's buffer and its view: what a pass over the image's scanlines decodes each
// one into (ScanlineReader::Next).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "hdr/format/format.h"

struct DecodedRow {
    // A row of width pixels, kRowSlack bytes past its planes; its bytes hold anything at first.
    explicit DecodedRow(int32_t width)
        : bytes(new uint8_t[size_t(width) * kComponents + kRowSlack]), view(bytes.get(), width) {}

    std::unique_ptr<uint8_t[]> bytes;
    RowView view;
};
