#pragma once
// Large pixel buffers kept from one Edge clip (or one dropped undo record) to the next.
//
// An Edge clip allocates several buffers of the crop's size at the lasso's release (the label
// and result images, the flood's queue, the first undo record) and one record per stroke.
// Memory touched for the first time is what costs there, not the copying: taking the pages of a
// finished clip instead of new ones saves most of the time those buffers would take. Whatever
// a buffer held before is not cleared: every user overwrites what it takes.
//
// Process-wide and guarded by a lock; what is kept is bounded (kKeptBytes): over it, the oldest
// kept buffers are freed first.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace edge {

class SpareBuffers {
public:
    static constexpr size_t kKeptBytes = size_t{32} << 20;

    // A buffer of exactly `size` elements whose contents are unspecified (a kept one whose
    // capacity suffices, otherwise a new one). Throws std::bad_alloc like a vector.
    static std::vector<uint8_t> TakeBytes(size_t size);
    static std::vector<uint32_t> TakeWords(size_t size);
    // Keeps the buffer's storage for a later Take (or frees it when over the limit). The
    // argument is left empty.
    static void Give(std::vector<uint8_t>& buffer) noexcept;
    static void Give(std::vector<uint32_t>& buffer) noexcept;
    // Frees everything kept. Returns the bytes that were kept.
    static size_t Release() noexcept;
    static size_t KeptBytes() noexcept;
};

}  // namespace edge
