#include "terrain/flow_routing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/row_bands.h"
#include "terrain/grid_ring.h"

namespace zelvo {

namespace {

// A point waiting in the flood as one 64-bit key: its level's bits mapped so that unsigned order is
// float order, then its index. Lowest level first, then lowest index: a strict order, so the
// points leave the flood in one sequence on every machine.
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

// The level of a key, read back from it rather than from the grid, which on a large map is far
// away in memory.
float LevelOf(uint64_t key) {
  const uint32_t ordered = static_cast<uint32_t>(key >> 32);
  return FloatOf((ordered & 0x80000000u) != 0 ? ordered & 0x7fffffffu : ~ordered);
}

// The next float above `level`, as std::nextafter(level, INFINITY) for the finite levels here.
float NextUp(float level) {
  if (level == 0.0f) return std::numeric_limits<float>::denorm_min();
  const uint32_t bits = BitsOf(level);
  return FloatOf(level > 0.0f ? bits + 1 : bits - 1);
}

// The points waiting in the flood, lowest key first. Every key pushed after a pop is above the
// key popped (a point is reached at a level above the one it is reached from), so the queue can
// be a radix heap: keys go into buckets by the highest bit in which they differ from the last key
// popped, and only the lowest non-empty bucket is ever searched and split. It pops exactly the
// sequence a binary heap would, with far fewer moves and cache misses on a large map.
class WaitingPoints {
 public:
  bool Empty() const { return waiting_ == 0; }

  // REQUIRES: `key` at or above the last key popped.
  void Push(uint64_t key) {
    buckets_[BucketOf(key)].push_back(key);
    ++waiting_;
  }

  // REQUIRES: !Empty().
  uint64_t Pop() {
    if (buckets_[0].empty()) {
      int b = 1;
      while (buckets_[b].empty()) ++b;
      std::vector<uint64_t>& split = buckets_[b];
      last_ = *std::min_element(split.begin(), split.end());
      for (const uint64_t key : split) buckets_[BucketOf(key)].push_back(key);
      split.clear();
    }
    const uint64_t key = buckets_[0].back();
    buckets_[0].pop_back();
    --waiting_;
    return key;
  }

 private:
  int BucketOf(uint64_t key) const {
    const uint64_t differ = key ^ last_;
    return differ == 0 ? 0 : 64 - std::countl_zero(differ);
  }

  uint64_t last_ = 0;
  size_t waiting_ = 0;
  std::vector<uint64_t> buckets_[65];
};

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
  drainage.order.reserve(count);

  // Priority flood: the sea along the coast and the land on edges that do not wrap are where
  // water leaves; from them the land is reached lowest first, and a point below the level it is
  // reached at (in a depression) is raised to the next float above that level. The points reached
  // are kept as a bit a point, small enough to stay in the cache.
  BlockVector<uint64_t> seen((count + 63) / 64, 0);
  const auto see = [&](uint32_t i) { seen[i / 64] |= uint64_t{1} << (i % 64); };
  const auto wasSeen = [&](uint32_t i) { return (seen[i / 64] >> (i % 64) & 1) != 0; };
  WaitingPoints waiting;
  const auto push = [&](uint32_t index) {
    waiting.Push(WaitingKey(drainage.filled[index], index));
  };
  const auto onOpenEdge = [&](uint32_t x, uint32_t y) {
    return (!ring.horizontalWrap && (x == 0 || x == ring.columns - 1)) ||
           (!ring.verticalWrap && (y == 0 || y == ring.rows - 1));
  };
  bool land = false;
  uint32_t lowest = 0;
  for (uint32_t y = 0; y < ring.rows; ++y) {
    for (uint32_t x = 0; x < ring.columns; ++x) {
      const uint32_t i = x + y * ring.width;
      if (height[i] < 0.0f) {
        see(i);
        bool coast = false;
        uint32_t n;
        for (int k = 0; k < 8 && !coast; ++k) coast = ring.Neighbour(x, y, k, &n) && height[n] >= 0;
        if (coast) push(i);
        continue;
      }
      if (!land || height[i] < height[lowest]) lowest = i;
      land = true;
      if (onOpenEdge(x, y)) {
        see(i);
        push(i);
      }
    }
  }
  if (!land) return;
  // On land wrapped both ways the lowest point is the one outlet; otherwise the outlets are the
  // land on the edges that do not wrap.
  const bool oneOutlet = waiting.Empty();
  if (oneOutlet) {
    see(lowest);
    push(lowest);
  }
  // Away from the map's sides the eight neighbours are at fixed offsets.
  const uint32_t width = ring.width;
  const uint32_t offset[8] = {0u - 1,         1,         0u - width, width,
                              0u - width - 1, 1 - width, width - 1,  width + 1};
  while (!waiting.Empty()) {
    const uint64_t key = waiting.Pop();
    const uint32_t at = static_cast<uint32_t>(key);
    const float above = NextUp(LevelOf(key));
    const uint32_t x = at % width;
    const uint32_t y = at / width;
    const auto reach = [&](uint32_t n) {
      if (wasSeen(n)) return;
      see(n);
      drainage.filled[n] = std::max(drainage.filled[n], above);
      push(n);
    };
    if (x > 0 && x + 1 < ring.columns && y > 0 && y + 1 < ring.rows) {
      for (int k = 0; k < 8; ++k) reach(at + offset[k]);
    } else {
      for (int k = 0; k < 8; ++k) {
        uint32_t n;
        if (ring.Neighbour(x, y, k, &n)) reach(n);
      }
    }
  }

  // Each land point drains to the neighbour of steepest descent on the filled heights, a
  // diagonal's drop divided by its length. The flood reached every point from a strictly lower
  // one, so there is always one.
  const double diagonal = std::sqrt(2.0);
  const float* filled = drainage.filled.data();
  uint32_t* receiver = drainage.receiver.data();
  ForRowBands(ring.rows, threads, 64, [&](uint32_t first, uint32_t end) {
    for (uint32_t y = first; y < end; ++y) {
      for (uint32_t x = 0; x < ring.columns; ++x) {
        const uint32_t i = x + y * width;
        if (height[i] < 0.0f) continue;
        if (onOpenEdge(x, y) || (oneOutlet && i == lowest)) continue;
        double steepest = 0.0;
        const auto consider = [&](int k, uint32_t n) {
          const double drop = double{filled[i]} - filled[n];
          const double slope = k < 4 ? drop : drop / diagonal;
          if (slope > steepest) {
            steepest = slope;
            receiver[i] = n;
          }
        };
        if (x > 0 && x + 1 < ring.columns && y > 0 && y + 1 < ring.rows) {
          for (int k = 0; k < 8; ++k) consider(k, i + offset[k]);
        } else {
          for (int k = 0; k < 8; ++k) {
            uint32_t n;
            if (ring.Neighbour(x, y, k, &n)) consider(k, n);
          }
        }
      }
    }
  });

  // The drainage order: from each point that drains to the sea or out of the map, depth first up
  // the points that drain to it, so that a river and its branches come together in memory. The
  // points that drain to a point are among its neighbours: those whose receiver it is.
  const auto drainsOnLand = [&](uint32_t i) {
    const uint32_t r = drainage.receiver[i];
    return r != i && height[r] >= 0.0f;
  };
  std::vector<uint32_t> path;
  for (uint32_t y = 0; y < ring.rows; ++y) {
    for (uint32_t i = y * width; i < y * width + ring.columns; ++i) {
      if (height[i] < 0.0f || drainsOnLand(i)) continue;
      path.push_back(i);
      while (!path.empty()) {
        const uint32_t at = path.back();
        path.pop_back();
        drainage.order.push_back(at);
        const uint32_t ax = at % width;
        const uint32_t ay = at / width;
        if (ax > 0 && ax + 1 < ring.columns && ay > 0 && ay + 1 < ring.rows) {
          for (int k = 0; k < 8; ++k) {
            const uint32_t n = at + offset[k];
            if (drainage.receiver[n] == at) path.push_back(n);
          }
        } else {
          // On a narrow wrapped map two directions can lead to the same point.
          const size_t before = path.size();
          for (int k = 0; k < 8; ++k) {
            uint32_t n;
            if (ring.Neighbour(ax, ay, k, &n) && drainage.receiver[n] == at &&
                std::find(path.begin() + before, path.end(), n) == path.end()) {
              path.push_back(n);
            }
          }
        }
      }
    }
  }

  for (const uint32_t i : drainage.order) drainage.area[i] = 1;
  for (size_t k = drainage.order.size(); k-- > 0;) {
    const uint32_t i = drainage.order[k];
    if (drainsOnLand(i)) drainage.area[drainage.receiver[i]] += drainage.area[i];
  }
}

}  // namespace zelvo
