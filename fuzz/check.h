#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant: say which and abort, so that libFuzzer keeps the input as a crash and the
// replay test fails. Independent of NDEBUG.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)
