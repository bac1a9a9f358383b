#pragma once

#include <string>

#include "hdr/header/hdr.h"

// Hdr::Open with its per-line header report on standard output thrown away, for tests that
// open files for their frames rather than for the report. Returns Open's result.
int OpenQuietly(Hdr& hdr, const std::string& path);
