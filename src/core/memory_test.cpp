#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace zelvo {
namespace {

// Blocks of the sizes that take each path: the heap, the reused mapping, a fresh mapping.
TEST(MemoryTest, BlocksHoldTheirBytesWhateverTheirNumber) {
  static const struct {
    uint64_t bytes;
    int count;  // live at once: more than the mappings that are tracked
  } cases[] = {
      {100, 50},
      {300 << 10, 50},
      {(2 << 20) + 1, 50},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < c.count; ++i) {
      auto* block = static_cast<unsigned char*>(AllocateBlock(c.bytes, 64));
      ASSERT_NE(block, nullptr) << c.bytes << " block " << i;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u) << c.bytes;
      std::memset(block, i, c.bytes);
      blocks.push_back(block);
    }
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(blocks[i][0], static_cast<unsigned char>(i)) << c.bytes;
      EXPECT_EQ(blocks[i][c.bytes - 1], static_cast<unsigned char>(i)) << c.bytes;
      ReleaseBlock(blocks[i], 64);
    }
  }
}

// Blocks taken and given back on several threads at once, as concurrent encodes do: no block is
// handed out twice, none is refused.
TEST(MemoryTest, BlocksFromManyThreads) {
  constexpr int kThreads = 4, kRounds = 40;
  constexpr uint64_t kBytes = 3 << 20;
  std::vector<int> faults(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        auto* block = static_cast<unsigned char*>(AllocateBlock(kBytes - round * 4096, 16));
        if (block == nullptr) {
          ++faults[t];
          continue;
        }
        std::memset(block, t + 1, 4096);
        std::this_thread::yield();
        for (int i = 0; i < 4096; i += 512) faults[t] += block[i] != t + 1;
        ReleaseBlock(block, 16);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << t;
}

}  // namespace
}  // namespace zelvo
