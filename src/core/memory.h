// Storage for the rasters: one aligned block per raster, from any thread. Blocks of a quarter of a
// megabyte and more are mapped, in 2 MiB transparent huge pages where the system offers them, and
// faulted in with one call, because on a virtual machine the first touch of each 4 KiB page costs
// several microseconds and a 1025 x 1025 map touches thousands of them.
#ifndef ZELVO_CORE_MEMORY_H_
#define ZELVO_CORE_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace zelvo {

// Returns a block of `bytes` bytes aligned to `alignment` (a power of two, at most 4096), or
// null when the memory cannot be had (on Linux 5.14 and later, also when the system would grant
// the address space but has not the memory behind it) or `bytes` does not fit the address space.
// REQUIRES: bytes > 0.
void* AllocateBlock(uint64_t bytes, size_t alignment);

// Gives back a block from AllocateBlock, from any thread; `alignment` must be the one it was asked
// with. Does nothing for null. The largest block given back stays mapped for the next one that
// fits in it.
void ReleaseBlock(void* block, size_t alignment);

// For tests of what happens when memory runs out: blocks larger than `bytes` are refused as if
// the memory were exhausted. The default, UINT64_MAX, refuses none.
void SetAllocationLimit(uint64_t bytes);

// A standard allocator over AllocateBlock, for the large working arrays that are read out of
// order (the drainage of a map): in huge pages, a walk across a large map does not miss the
// translation cache at nearly every step. Throws std::bad_alloc when the memory cannot be had.
template <typename T>
struct BlockAllocator {
  using value_type = T;
  BlockAllocator() = default;
  template <typename U>
  explicit BlockAllocator(const BlockAllocator<U>&) {}
  T* allocate(size_t n) {
    void* block =
        n > SIZE_MAX / sizeof(T) ? nullptr : AllocateBlock((n > 0 ? n : 1) * sizeof(T), alignof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { ReleaseBlock(block, alignof(T)); }
  friend bool operator==(const BlockAllocator&, const BlockAllocator&) { return true; }
};

template <typename T>
using BlockVector = std::vector<T, BlockAllocator<T>>;

}  // namespace zelvo

#endif  // ZELVO_CORE_MEMORY_H_
