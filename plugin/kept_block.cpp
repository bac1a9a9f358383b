#include "plugin/kept_block.h"

#include <atomic>
#include <new>

namespace {

std::atomic<int> open_handles{0};
std::atomic<bool> threads_in_use{false};  // held by the call that uses the threads, or ends them

// A block kept between calls, used by one call at a time.
struct Slot {
    std::atomic<bool> in_use{false};      // held by the call that uses the block, or that frees it
    std::atomic<uint8_t*> kept{nullptr};  // written only while in_use is held
    size_t bytes = 0;                     // likewise
};

// The two blocks: frames take the first where it is free, reads ahead the second (plugin/
// read_ahead.h), each the other where theirs is in use.
Slot slots[2];

bool Take(Slot& slot) {
    return !slot.in_use.exchange(true, std::memory_order_acquire);
}
void GiveBack(Slot& slot) {
    slot.in_use.store(false, std::memory_order_release);
}

// Cleared before it is freed, so that no block allocated at the same address afterwards is ever
// taken for this one.
void FreeKept(Slot& slot) {
    delete[] slot.kept.exchange(nullptr);
    slot.bytes = 0;
}

// With no handle open the block goes. Whichever of the last close and the call that held the
// block comes second frees it: each checks after its own step.
void FreeIfNoHandle(Slot& slot) {
    if (open_handles.load() > 0 || !Take(slot)) return;
    if (open_handles.load() == 0) FreeKept(slot);
    GiveBack(slot);
}

bool Fits(size_t block, size_t asked) {
    return block >= asked && block - asked <= asked / 16;
}

// The slot's block, replaced by one of exactly bytes where it does not fit, held until
// TakeBackTo; null, the slot left as it was, while no handle is open, the slot is in use, or a
// block cannot be allocated.
uint8_t* LendFrom(Slot& slot, size_t bytes) {
    if (open_handles.load() == 0 || !Take(slot)) return nullptr;
    if (!Fits(slot.bytes, bytes)) {
        FreeKept(slot);
        uint8_t* const block = new (std::nothrow) uint8_t[bytes];
        slot.kept = block;
        if (block) slot.bytes = bytes;
    }
    uint8_t* const lent = slot.kept;
    if (!lent) GiveBack(slot);
    return lent;
}

void TakeBackTo(Slot& slot) {
    GiveBack(slot);
    FreeIfNoHandle(slot);
}

// Lends first's block where it can, else second's.
class EitherBlock final : public DataBlockSource {
  public:
    EitherBlock(Slot& first, Slot& second) : first_(first), second_(second) {}

    uint8_t* Lend(size_t bytes) noexcept override {
        uint8_t* const block = LendFrom(first_, bytes);
        return block ? block : LendFrom(second_, bytes);
    }
    // While lent, a block is its slot's, and no other slot holds its address.
    void TakeBack(uint8_t* block) noexcept override {
        TakeBackTo(block == first_.kept.load() ? first_ : second_);
    }

  private:
    Slot& first_;
    Slot& second_;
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
    static EitherBlock block(slots[0], slots[1]);
    return block;
}

DataBlockSource& ModuleAheadBlock() {
    static EitherBlock block(slots[1], slots[0]);
    return block;
}

bool HandleOpen() {
    return open_handles.load() > 0;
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
    for (Slot& slot : slots) FreeIfNoHandle(slot);
    EndThreadsIfNoHandle();
}

size_t KeptBlockBytes() {
    size_t bytes = 0;
    for (Slot& slot : slots) {
        if (!Take(slot)) continue;  // a call holds it
        bytes += slot.bytes;
        GiveBack(slot);
    }
    return bytes;
}

int KeptThreadCount() {
    if (!TakeThreads()) return 0;  // a call holds them
    const int count = Threads().Count();
    GiveBackThreads();
    return count;
}
