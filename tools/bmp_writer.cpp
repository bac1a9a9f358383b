/*
 * Writes a 32-bit frame as an uncompressed .bmp file. It builds a 14-byte file header and a
 * 40-byte info header in little-endian order with Put, then appends the frame's bytes unchanged.
 */
#include "tools/bmp_writer.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Appends the low bytes of value, least significant first. For example, 0x12345678 with 4 bytes
// appends 78 56 34 12.
void Put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

bool WriteBmp(const std::string& path, const uint32_t* frame, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    // Four bytes per pixel, so 192 x 108 gives 82944 bytes.
    const uint32_t image_bytes = uint32_t(width) * uint32_t(height) * 4;
    std::string header;
    header += "BM";
    Put(header, 14 + 40 + image_bytes, 4);
    Put(header, 0, 4);
    Put(header, 14 + 40, 4);
    Put(header, 40, 4);  // BITMAPINFOHEADER: same rows as the frame, positive height = bottom-up
    Put(header, uint32_t(width), 4);
    Put(header, uint32_t(height), 4);
    Put(header, 1, 2);
    Put(header, 32, 2);
    // Compression (0, uncompressed), image size, both resolutions and both palette counts, all
    // zero.
    for (int i = 0; i < 6; ++i) Put(header, 0, 4);
    // The deleter closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) return false;
    return std::fwrite(header.data(), 1, header.size(), f.get()) == header.size() &&
           std::fwrite(frame, 1, image_bytes, f.get()) == image_bytes;
}
