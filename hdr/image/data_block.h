#pragma once

// The buffer of an image's data, a frame's largest allocation by far, and where it comes from.
// The decoder keeps none between calls: a caller that does (the plug-in keeps one while a handle
// is open) lends it through a DataBlockSource; without one each call allocates its own.

#include <cstddef>
#include <cstdint>

// Lends blocks to one call at a time; the lender decides which and how many it keeps.
class DataBlockSource {
  public:
    // A block of at least bytes for the caller alone until it is taken back, or null when none
    // can be lent now (then the caller allocates its own). Its bytes may hold anything.
    virtual uint8_t* Lend(size_t bytes) noexcept = 0;
    // Takes back a block that Lend gave; the caller no longer touches it.
    virtual void TakeBack(uint8_t* block) noexcept = 0;

  protected:
    ~DataBlockSource() = default;
};

// A buffer of at least the bytes asked for one call: lent by source where it has one to lend,
// else one of its own. Throws std::bad_alloc when neither can be had.
struct DataBlock {
    DataBlock(size_t bytes, DataBlockSource* source);
    DataBlock(DataBlock&& other) noexcept;
    DataBlock& operator=(DataBlock&& other) noexcept;
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;
    ~DataBlock();

    uint8_t* get() const { return bytes_; }

  private:
    void Return() noexcept;

    uint8_t* bytes_;
    DataBlockSource* lender_ = nullptr;  // set when bytes_ is lent, to be taken back, not freed
};
