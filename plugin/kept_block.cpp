#include "plugin/kept_block.h"

#include <atomic>
#include <new>

namespace {

std::atomic<int> open_handles{0};
std::atomic<bool> in_use{false};          // held by the call that uses the block, or that frees it
std::atomic<bool> threads_in_use{false};  // likewise for the threads
uint8_t* kept = nullptr;                  // read and written only while in_use is held
size_t kept_bytes = 0;

bool TakeBlock() {
    return !in_use.exchange(true, std::memory_order_acquire);
}
void GiveBackBlock() {
    in_use.store(false, std::memory_order_release);
}

void FreeKept() {
    delete[] kept;
    kept = nullptr;
    kept_bytes = 0;
}

// With no handle open the block goes. Whichever of the last close and the call that held the
// block comes second frees it: each checks after its own step.
void FreeIfNoHandle() {
    if (open_handles.load() > 0 || !TakeBlock()) return;
    if (open_handles.load() == 0) FreeKept();
    GiveBackBlock();
}

bool Fits(size_t block, size_t asked) {
    return block >= asked && block - asked <= asked / 16;
}

class KeptBlock final : public DataBlockSource {
  public:
    uint8_t* Lend(size_t bytes) noexcept override {
        if (open_handles.load() == 0 || !TakeBlock()) return nullptr;
        if (!Fits(kept_bytes, bytes)) {
            FreeKept();
            kept = new (std::nothrow) uint8_t[bytes];
            if (kept) kept_bytes = bytes;
        }
        uint8_t* const lent = kept;
        if (!lent) GiveBackBlock();
        return lent;
    }

    void TakeBack(uint8_t*) noexcept override {
        GiveBackBlock();
        FreeIfNoHandle();
    }
};

// The kept threads: made in place and never destroyed, so that nothing joins them while the
// module unloads; the last close ends them.
KeptThreads& Threads() {
    alignas(KeptThreads) static unsigned char place[sizeof(KeptThreads)];
    static KeptThreads* const threads = new (place) KeptThreads;
    return *threads;
}

bool TakeThreads() {
    return !threads_in_use.exchange(true, std::memory_order_acquire);
}
void GiveBackThreads() {
    threads_in_use.store(false, std::memory_order_release);
}

// As FreeIfNoHandle, for the threads.
void EndThreadsIfNoHandle() {
    if (open_handles.load() > 0 || !TakeThreads()) return;
    if (open_handles.load() == 0) Threads().End();
    GiveBackThreads();
}

class KeptThreadsLender final : public ThreadSource {
  public:
    KeptThreads* Lend() noexcept override {
        if (open_handles.load() == 0 || !TakeThreads()) return nullptr;
        return &Threads();
    }

    void TakeBack(KeptThreads*) noexcept override {
        GiveBackThreads();
        EndThreadsIfNoHandle();
    }
};

}  // namespace

DataBlockSource& ModuleKeptBlock() {
    static KeptBlock block;
    return block;
}

void KeptBlockHandleOpened() {
    open_handles.fetch_add(1);
}

ThreadSource& ModuleKeptThreads() {
    static KeptThreadsLender lender;
    return lender;
}

void KeptBlockHandleClosed() {
    open_handles.fetch_sub(1);
    FreeIfNoHandle();
    EndThreadsIfNoHandle();
}

size_t KeptBlockBytes() {
    if (!TakeBlock()) return 0;  // a call holds it
    const size_t bytes = kept_bytes;
    GiveBackBlock();
    return bytes;
}

int KeptThreadCount() {
    if (!TakeThreads()) return 0;  // a call holds them
    const int count = Threads().Count();
    GiveBackThreads();
    return count;
}
