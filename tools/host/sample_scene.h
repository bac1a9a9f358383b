#pragma once

#include <string>
#include <vector>

constexpr int kSampleSequenceLength = 4;

// The built-in sample: a still sunset and a short numbered sequence of the sun going down,
// written as .hdr files by our RGBE writer. Returns the clip paths to open (the still, then the
// sequence's first file); empty when a file cannot be written.
std::vector<std::string> WriteSampleScene(const std::string& dir);
