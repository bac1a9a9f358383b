#pragma once

#include <cstdint>
#include <functional>

// The most bytes that work held allocated at once, beyond what was allocated before it. Every
// allocation of the process (operator new, stdio, stb) is counted, so a frame's peak working
// memory is read off without touching the code measured. Linked as objects, since the counting
// replaces malloc and its kin for the whole program.
int64_t PeakBytesOf(const std::function<void()>& work);
