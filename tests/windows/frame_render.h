#pragma once

// Frames as the host receives them, in a form two builds can compare byte for byte: the native
// build writes them next to its images (frame_dump), the Windows builds render the same images
// through their module and compare (frames_test.cpp).

#include <string>

#include "plugin/host_records.h"

// Opens path through the table and returns, in order: the open and info_get results, the
// clip's rate, scale, frame count and format header, then for the first frame, the last and
// one past the end the read_video result followed by the buffer (guard-filled before the call).
// frames_written, when given, is set to how many of those three reads wrote a frame.
std::string RenderFrames(const PluginTable& table, const std::string& path,
                         int* frames_written = nullptr);
