#pragma once

#include <cstdint>
#include <string>

// Writes a 32-bit bottom-up BGRA frame (the plug-in's frame layout) as a .bmp file.
bool WriteBmp(const std::string& path, const uint32_t* frame, int32_t width, int32_t height);
