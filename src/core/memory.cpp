#include "core/memory.h"

#include <atomic>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#endif

namespace zelvo {

namespace {
std::atomic<uint64_t> g_allocation_limit{UINT64_MAX};

// Whether a block of this size is refused before any memory is asked for.
bool Refused(uint64_t bytes) {
  return bytes == 0 || bytes > SIZE_MAX / 2 || bytes > g_allocation_limit.load();
}
}  // namespace

void SetAllocationLimit(uint64_t bytes) { g_allocation_limit.store(bytes); }

#if defined(__linux__)

namespace {

constexpr uint64_t kHugePage = uint64_t{2} << 20;

// The system's page size: 4 KiB on most machines, 16 or 64 KiB on some.
uint64_t PageSize() {
  static const uint64_t page = [] {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uint64_t>(size) : uint64_t{4096};
  }();
  return page;
}

// Blocks from this size on are mapped directly, starting on a huge-page boundary. The mapping
// ends at the next small page: the kernel backs the whole 2 MiB stretches with huge pages and the
// tail with small ones, so no memory is touched that the block does not use. Its pages are
// faulted in by one call, where the heap would fault them in one at a time: for a 1 MiB raster
// (a hillshade or a heightmap of a default map) that was 3 to 4 ms on a virtual machine, more
// than the work of filling it.
constexpr uint64_t kMapThreshold = 256 << 10;

// A released mapping is kept for the next block that fits in it: a run makes one pixel raster
// after another of the same or a smaller size, and memory that has been touched once costs
// nothing to touch again.

struct Mapping {
  void* start = nullptr;
  size_t size = 0;
};

// The mappings in use (the height grid and the pixel rasters of the files being made, which may
// be allocated on one thread and released on another) and the one kept for reuse, under one
// lock: a block is allocated a few times per map, so the lock is never contended for long. When
// every slot is in use, a block comes from the heap instead.
std::mutex g_lock;
Mapping g_live[32];
Mapping g_spare;

uint64_t MappedSize(uint64_t bytes) {
  const uint64_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

void* MapBlock(size_t size) {
  // Map one huge page more than needed so that the block can start on a huge-page boundary,
  // then hand the unused head and tail back.
  const size_t span = size + kHugePage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + size;
  if (start + span > tail) munmap(reinterpret_cast<void*>(tail), start + span - tail);
  void* block = reinterpret_cast<void*>(aligned);
  // Huge pages are advice: without them the block works the same, only its first touch is slower.
  // Faulting the pages in with one call (Linux 5.14 and later; older kernels refuse the advice
  // and the pages are faulted in on first touch) costs about half of faulting them one by one.
  // Under overcommit, the mapping succeeds whether or not the memory exists; if faulting it in
  // finds none, the block is refused now, instead of the process being killed when it is used.
  madvise(block, size, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
  if (madvise(block, size, MADV_POPULATE_WRITE) != 0 && errno == ENOMEM) {
    munmap(block, size);
    return nullptr;
  }
#endif
  return block;
}

bool Track(Mapping mapping) {
  for (Mapping& slot : g_live) {
    if (slot.start == nullptr) {
      slot = mapping;
      return true;
    }
  }
  return false;
}

void* HeapBlock(uint64_t bytes, size_t alignment) {
  return ::operator new (static_cast<size_t>(bytes), std::align_val_t{alignment}, std::nothrow);
}

}  // namespace

void* AllocateBlock(uint64_t bytes, size_t alignment) {
  if (Refused(bytes)) return nullptr;
  if (bytes < kMapThreshold) return HeapBlock(bytes, alignment);
  const size_t size = MappedSize(bytes);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_spare.start != nullptr && g_spare.size >= size) {
      Mapping mapping = g_spare;
      g_spare = Mapping{};
      if (Track(mapping)) return mapping.start;
      g_spare = mapping;
      return HeapBlock(bytes, alignment);
    }
  }
  // Mapped and faulted in outside the lock: it may take a while for a large block.
  const Mapping mapping{MapBlock(size), size};
  if (mapping.start == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (Track(mapping)) return mapping.start;
  }
  munmap(mapping.start, mapping.size);
  return HeapBlock(bytes, alignment);
}

void ReleaseBlock(void* block, size_t alignment) {
  if (block == nullptr) return;
  bool mapped = false;
  Mapping released;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    for (Mapping& slot : g_live) {
      if (slot.start != block) continue;
      // Keep the larger of this mapping and the spare one.
      mapped = true;
      released = slot;
      slot = Mapping{};
      if (g_spare.size < released.size) std::swap(g_spare, released);
      break;
    }
  }
  if (!mapped) {
    ::operator delete (block, std::align_val_t{alignment});
  } else if (released.start != nullptr) {
    munmap(released.start, released.size);
  }
}

#else  // no mapping of huge pages: plain aligned allocation

void* AllocateBlock(uint64_t bytes, size_t alignment) {
  if (Refused(bytes)) return nullptr;
  return ::operator new (static_cast<size_t>(bytes), std::align_val_t{alignment}, std::nothrow);
}

void ReleaseBlock(void* block, size_t alignment) {
  ::operator delete (block, std::align_val_t{alignment});
}

#endif

}  // namespace zelvo
