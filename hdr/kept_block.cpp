#include "hdr/kept_block.h"

#include <atomic>
#include <new>

namespace {

std::atomic<int> open_handles{0};
std::atomic<bool> in_use{false};  // held by the call that uses the block, or that frees it
uint8_t* kept = nullptr;          // read and written only while in_use is held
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

}  // namespace

DataBlock::DataBlock(size_t bytes) {
    if (open_handles.load() > 0 && TakeBlock()) {
        if (!Fits(kept_bytes, bytes)) {
            FreeKept();
            kept = new (std::nothrow) uint8_t[bytes];
            if (kept) kept_bytes = bytes;
        }
        if (kept) {
            bytes_ = kept;
            kept_ = true;
            return;
        }
        GiveBackBlock();
    }
    bytes_ = new uint8_t[bytes];
}

DataBlock::DataBlock(DataBlock&& other) noexcept : bytes_(other.bytes_), kept_(other.kept_) {
    other.bytes_ = nullptr;
    other.kept_ = false;
}

DataBlock& DataBlock::operator=(DataBlock&& other) noexcept {
    if (this != &other) {
        Return();
        bytes_ = other.bytes_;
        kept_ = other.kept_;
        other.bytes_ = nullptr;
        other.kept_ = false;
    }
    return *this;
}

DataBlock::~DataBlock() {
    Return();
}

void DataBlock::Return() noexcept {
    if (!kept_) {
        delete[] bytes_;
    } else {
        GiveBackBlock();
        FreeIfNoHandle();
    }
    bytes_ = nullptr;
    kept_ = false;
}

void KeptBlockHandleOpened() {
    open_handles.fetch_add(1);
}

void KeptBlockHandleClosed() {
    open_handles.fetch_sub(1);
    FreeIfNoHandle();
}

size_t KeptBlockBytes() {
    if (!TakeBlock()) return 0;  // a call holds it
    const size_t bytes = kept_bytes;
    GiveBackBlock();
    return bytes;
}
