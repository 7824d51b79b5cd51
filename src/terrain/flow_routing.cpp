#include "terrain/flow_routing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "core/row_bands.h"
#include "terrain/grid_ring.h"

namespace zelvo {

namespace {

// A point waiting in the flood as one 64-bit key: its level's bits mapped so that unsigned order is
// float order, then its index. Lowest level first, then lowest index: a strict order, so the
// points leave the heap in one sequence on every machine.
// The bits of a float and back, through memcpy: not every standard library this builds with has
// std::bit_cast.
uint32_t BitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
float FloatOf(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint64_t WaitingKey(float level, uint32_t index) {
  const uint32_t bits = BitsOf(level);
  const uint32_t ordered = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
  return uint64_t{ordered} << 32 | index;
}

// The next float above `level`, as std::nextafter(level, INFINITY) for the finite levels here.
float NextUp(float level) {
  if (level == 0.0f) return std::numeric_limits<float>::denorm_min();
  const uint32_t bits = BitsOf(level);
  return FloatOf(level > 0.0f ? bits + 1 : bits - 1);
}

}  // namespace

void RouteFlow(const HeightGrid& grid, bool horizontalWrap, bool verticalWrap, unsigned threads,
               FlowRouting& drainage) {
  const GridRing ring = RingOf(grid, horizontalWrap, verticalWrap);
  const float* height = grid.Data();
  const size_t count = grid.Count();
  drainage.receiver.resize(count);
  for (size_t i = 0; i < count; ++i) drainage.receiver[i] = static_cast<uint32_t>(i);
  drainage.area.assign(count, 0);
  drainage.filled.assign(height, height + count);
  drainage.order.clear();

  // Priority flood: the sea along the coast and the land on edges that do not wrap are where
  // water leaves; from them the land is reached lowest first, and a point below the level it is
  // reached at (in a depression) is raised to the next float above that level.
  enum : uint8_t { kUnseen, kSeen, kOutlet };
  std::vector<uint8_t> state(count, kUnseen);
  std::vector<uint64_t> heap;
  const auto push = [&](uint32_t index) {
    heap.push_back(WaitingKey(drainage.filled[index], index));
    std::push_heap(heap.begin(), heap.end(), std::greater<uint64_t>());
  };
  bool land = false;
  uint32_t lowest = 0;
  for (uint32_t y = 0; y < ring.rows; ++y) {
    for (uint32_t x = 0; x < ring.columns; ++x) {
      const uint32_t i = x + y * ring.width;
      if (height[i] < 0.0f) {
        state[i] = kSeen;
        bool coast = false;
        uint32_t n;
        for (int k = 0; k < 8 && !coast; ++k) coast = ring.Neighbour(x, y, k, &n) && height[n] >= 0;
        if (coast) push(i);
        continue;
      }
      if (!land || height[i] < height[lowest]) lowest = i;
      land = true;
      const bool edge = (!ring.horizontalWrap && (x == 0 || x == ring.columns - 1)) ||
                        (!ring.verticalWrap && (y == 0 || y == ring.rows - 1));
      if (edge) {
        state[i] = kOutlet;
        push(i);
      }
    }
  }
  if (!land) return;
  if (heap.empty()) {  // all land, wrapped both ways
    state[lowest] = kOutlet;
    push(lowest);
  }
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<uint64_t>());
    const uint32_t at = static_cast<uint32_t>(heap.back());
    heap.pop_back();
    if (height[at] >= 0.0f) drainage.order.push_back(at);
    const float above = NextUp(drainage.filled[at]);
    const uint32_t x = at % ring.width;
    const uint32_t y = at / ring.width;
    for (int k = 0; k < 8; ++k) {
      uint32_t n;
      if (!ring.Neighbour(x, y, k, &n) || state[n] != kUnseen) continue;
      state[n] = kSeen;
      drainage.filled[n] = std::max(drainage.filled[n], above);
      push(n);
    }
  }

  // Each land point drains to the neighbour of steepest descent on the filled heights, a
  // diagonal's drop divided by its length. The flood reached every point from a strictly lower
  // one, so there is always one, and it comes earlier in the order.
  const double diagonal = std::sqrt(2.0);
  ForRowBands(ring.rows, threads, 64, [&](uint32_t first, uint32_t end) {
    for (uint32_t y = first; y < end; ++y) {
      for (uint32_t x = 0; x < ring.columns; ++x) {
        const uint32_t i = x + y * ring.width;
        if (state[i] != kSeen || height[i] < 0.0f) continue;
        double steepest = 0.0;
        for (int k = 0; k < 8; ++k) {
          uint32_t n;
          if (!ring.Neighbour(x, y, k, &n)) continue;
          const double drop = double{drainage.filled[i]} - drainage.filled[n];
          const double slope = k < 4 ? drop : drop / diagonal;
          if (slope > steepest) {
            steepest = slope;
            drainage.receiver[i] = n;
          }
        }
      }
    }
  });

  for (const uint32_t i : drainage.order) drainage.area[i] = 1;
  for (size_t k = drainage.order.size(); k-- > 0;) {
    const uint32_t i = drainage.order[k];
    const uint32_t r = drainage.receiver[i];
    if (r != i && height[r] >= 0.0f) drainage.area[r] += drainage.area[i];
  }
}

}  // namespace zelvo
