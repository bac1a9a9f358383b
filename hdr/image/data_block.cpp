/*
 * Owns one data buffer, borrowed from a DataBlockSource when it lends one and otherwise allocated
 * with new[]; destruction and move-assignment hand it back to its lender or delete it.
 */
#include "hdr/image/data_block.h"

DataBlock::DataBlock(size_t bytes, DataBlockSource* source) {
    bytes_ = source ? source->Lend(bytes) : nullptr;
    if (bytes_) {
        lender_ = source;
        return;
    }
    // Without a loan, lender_ stays null, so Return deletes this block; new[] throws
    // std::bad_alloc when it cannot allocate.
    bytes_ = new uint8_t[bytes];
}

DataBlock::DataBlock(DataBlock&& other) noexcept : bytes_(other.bytes_), lender_(other.lender_) {
    other.bytes_ = nullptr;
    other.lender_ = nullptr;
}

DataBlock& DataBlock::operator=(DataBlock&& other) noexcept {
    if (this != &other) {
        Return();
        bytes_ = other.bytes_;
        lender_ = other.lender_;
        other.bytes_ = nullptr;
        other.lender_ = nullptr;
    }
    return *this;
}

DataBlock::~DataBlock() {
    Return();
}

void DataBlock::Return() noexcept {
    if (lender_)
        lender_->TakeBack(bytes_);
    else
        delete[] bytes_;
    bytes_ = nullptr;
    lender_ = nullptr;
}
