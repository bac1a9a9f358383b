#pragma once

// The one block of memory the module keeps between calls: the buffer of a frame's image data,
// its largest allocation by far. Windows' heap takes blocks of that size straight from the system
// and returns them on release, so without it every frame faults the pages of its data in anew.
//
// The block is kept only while a handle of the module is open, and released with the last one.
// It serves one call at a time: a call that finds it in use allocates its own, so a second thread
// never shares it. It is reused only where it is at least the size asked and at most a sixteenth
// larger; otherwise it is replaced by one of exactly the size asked, so it is never larger than
// one frame's working memory. Its bytes are only ever read after the call wrote them.

#include <cstddef>
#include <cstdint>

// A buffer of at least the bytes asked for one call: the kept block where it is free and fits,
// else one of its own. Throws std::bad_alloc when neither can be had.
struct DataBlock {
    explicit DataBlock(size_t bytes);
    DataBlock(DataBlock&& other) noexcept;
    DataBlock& operator=(DataBlock&& other) noexcept;
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;
    ~DataBlock();

    uint8_t* get() const { return bytes_; }

  private:
    void Return() noexcept;

    uint8_t* bytes_;
    bool kept_ = false;  // bytes_ is the kept block, to be handed back rather than freed
};

// The module's open handles: the block is kept while there is one.
void KeptBlockHandleOpened();
void KeptBlockHandleClosed();

// Between calls, the bytes of the block kept; 0 for none.
size_t KeptBlockBytes();
