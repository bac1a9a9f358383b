#pragma once

// A call made the way the 32-bit editor makes it, checked at the machine level (i686 only).

#include <cstdint>

// What checked_call.S saw around one call.
struct CallRecord {
    uint32_t esp_at_call;  // ESP at the call instruction, before the return address is pushed
    uint32_t esp_after;    // ESP once the entry returned: the same under the default convention
    uint32_t ebx, esi, edi, ebp;  // after the call; each held its kSentinel value before it
};

constexpr uint32_t kSentinelEbx = 0xB0B0B0B1, kSentinelEsi = 0xB0B0B0B2, kSentinelEdi = 0xB0B0B0B3,
                   kSentinelEbp = 0xB0B0B0B4;

// Calls fn(args[0], ..., args[count - 1]) with the default convention: the arguments pushed
// right to left and left on the stack for the caller to remove, ESP at the call instruction
// equal to offset modulo 16 (the editor promises only 4-byte alignment), EBX, ESI, EDI and EBP
// holding the sentinels and ECX and EDX zero (a __fastcall entry would take its first
// arguments from them). Returns fn's EAX. Not reentrant: it keeps its frame in static memory
// while EBP holds a sentinel.
extern "C" uint32_t CheckedCall(const void* fn, const uint32_t* args, uint32_t count,
                                uint32_t offset, CallRecord* record);
