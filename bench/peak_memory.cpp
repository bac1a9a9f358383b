/*
 * Replaces malloc, calloc, realloc and free with wrappers that forward to glibc's __libc_ entries
 * and, while PeakBytesOf runs its work, add or subtract each block's malloc_usable_size and keep
 * the highest running total.
 */
#include "bench/peak_memory.h"

#include <malloc.h>

#include <algorithm>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

bool tracking = false;
int64_t current_bytes = 0, peak_bytes = 0;

void Count(void* p, int sign) {
    if (!tracking || !p) return;
    current_bytes += sign * int64_t(malloc_usable_size(p));
    peak_bytes = std::max(peak_bytes, current_bytes);
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Count(p, 1);
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Count(p, 1);
    return p;
}
void* realloc(void* old, size_t n) {
    Count(old, -1);
    void* p = __libc_realloc(old, n);
    // A failed realloc leaves the old block live, so it is counted back.
    Count(p ? p : old, 1);
    return p;
}
void free(void* p) {
    Count(p, -1);
    __libc_free(p);
}
}

int64_t PeakBytesOf(const std::function<void()>& work) {
    current_bytes = peak_bytes = 0;
    tracking = true;
    work();
    tracking = false;
    return peak_bytes;
}
