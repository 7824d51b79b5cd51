#include "terrain/breach.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace zelvo {

namespace {

constexpr uint32_t kNone = WrappedGrid::kNone;
constexpr double kDiagonal = 1.4142135623730951;  // the square root of 2, rounded to double

// A height as an unsigned key in the same order, both zeros one key; for heights of land.
uint32_t HeightKey(float height) {
  uint32_t bits;
  std::memcpy(&bits, &height, sizeof bits);
  return bits == 0x80000000u ? 0x80000000u : bits | 0x80000000u;
}

// Whether point p, of height h, has no neighbour lower (a neighbour that is not a number counts
// as lower). REQUIRES: p has all eight neighbours or none beyond an edge that wraps.
bool IsPit(const float* z, const WrappedGrid& grid, uint32_t p, uint32_t x, uint32_t y) {
  const float h = z[p];
  if (grid.Inner(x, y)) {
    for (int d = 0; d < 8; ++d) {
      if (!(z[p + grid.Offset(d)] >= h)) return false;
    }
    return true;
  }
  uint32_t n[8];
  grid.Gather(p, x, y, n);
  for (int d = 0; d < 8; ++d) {
    if (n[d] != kNone && !(z[n[d]] >= h)) return false;
  }
  return true;
}

// The search from one pit: the points it has reached, each with the cheapest way found to it.
// A point's entry is found through `slot`, a number per point of the grid that is only believed
// where the entry it names holds that point, so that it needs no clearing between searches.
class ChannelSearch {
 public:
  ChannelSearch(const float* z, const WrappedGrid& grid, BreachLimits limits, uint32_t* slot)
      : z_(z), grid_(grid), limits_(limits), slot_(slot) {}

  // Searches from the pit p for the cheapest channel to a lower point and cuts it. Returns whether
  // it found one. Throws std::bad_alloc when its storage cannot grow.
  bool Breach(float* z, uint32_t p) {
    nodes_.clear();
    level_ = z_[p];
    Reach(p, kNone, 0.0, 0);
    while (!queue_.empty()) {
      std::pop_heap(queue_.begin(), queue_.end());
      const Waiting w = queue_.back();
      queue_.pop_back();
      Node& u = nodes_[w.node];
      if (u.done || w.cost != u.cost) continue;  // a cheaper way to it came later
      u.done = true;
      if (u.steps == limits_.maxLength) continue;
      uint32_t n[8];
      grid_.Gather(u.point, n);
      const double cost = u.cost;
      const uint32_t steps = u.steps + 1;
      for (int d = 0; d < 8; ++d) {
        const uint32_t q = n[d];
        if (q == kNone) continue;
        if (!(z_[q] >= level_)) {
          // A point lower than the pit (or not a number), reached at no more cost than the point
          // it is reached from: no channel to a lower point is cheaper, so the search ends.
          nodes_.push_back({q, w.node, cost, steps, true});
          Cut(z, static_cast<uint32_t>(nodes_.size() - 1));
          queue_.clear();
          return true;
        }
        const double above = static_cast<double>(z_[q]) - level_;
        if (above > limits_.maxDepth) continue;
        Reach(q, w.node, cost + (d < kSides ? above : above * kDiagonal), steps);
      }
    }
    return false;
  }

 private:
  struct Node {
    uint32_t point;
    uint32_t from;  // the entry of the point it was reached from; kNone for the pit
    double cost;
    uint32_t steps;
    bool done;
  };
  // A point waiting to be taken: the cheapest first, of equal costs the first to wait (the heap's
  // order puts the greatest first, hence the reversed comparison).
  struct Waiting {
    double cost;
    uint32_t order;
    uint32_t node;
    bool operator<(const Waiting& other) const {
      return cost != other.cost ? cost > other.cost : order > other.order;
    }
  };

  void Reach(uint32_t q, uint32_t from, double cost, uint32_t steps) {
    const uint32_t s = slot_[q];
    if (s < nodes_.size() && nodes_[s].point == q) {
      Node& node = nodes_[s];
      if (node.done || cost >= node.cost) return;
      node = {q, from, cost, steps, false};
      Wait({cost, order_++, s});
      return;
    }
    const uint32_t added = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back({q, from, cost, steps, false});
    slot_[q] = added;
    Wait({cost, order_++, added});
  }

  void Wait(Waiting w) {
    queue_.push_back(w);
    std::push_heap(queue_.begin(), queue_.end());
  }

  // Lowers the channel from the pit to the lower point at entry `end`: the k-th point after the
  // pit to the pit's height less k steps of kBreachStep, or less k n-ths of the drop to the end's
  // height when that is less (n the channel's steps), never below the end nor below 0.
  void Cut(float* z, uint32_t end) {
    const uint32_t n = nodes_[end].steps;
    const float bottom = z_[nodes_[end].point] >= 0.0f ? z_[nodes_[end].point] : 0.0f;
    const double step = std::min(kBreachStep, (level_ - bottom) / n);
    for (uint32_t k = nodes_[end].from; nodes_[k].from != kNone; k = nodes_[k].from) {
      const float lowered = static_cast<float>(level_ - step * nodes_[k].steps);
      z[nodes_[k].point] = std::max(bottom, lowered);
    }
  }

  const float* z_;
  const WrappedGrid& grid_;
  BreachLimits limits_;
  uint32_t* slot_;
  double level_ = 0.0;
  std::vector<Node> nodes_;
  std::vector<Waiting> queue_;  // a heap, the next to take at its front
  uint32_t order_ = 0;
};

}  // namespace

bool BreachDepressions(HeightGrid& heights, const WrappedGrid& grid, BreachLimits limits,
                       Progress& progress, BreachTally* tally) {
  BreachTally counted;
  progress.Begin("Breaching depressions");
  float* z = heights.Data();
  const uint32_t width = grid.Width();
  Raster<uint32_t> slot(heights.Width(), heights.Height());
  if (slot.Data() == nullptr) {
    progress.End();
    return false;
  }
  std::memset(slot.Data(), 0xFF, slot.Count() * sizeof(uint32_t));
  try {
    // The pits, lowest first, by height and then place.
    std::vector<uint64_t> pits;
    for (uint32_t y = 0; y < grid.Rows(); ++y) {
      for (uint32_t x = 0; x < grid.Columns(); ++x) {
        const uint32_t p = x + y * width;
        if (z[p] >= 0.0f && !grid.OnOpenEdge(x, y) && IsPit(z, grid, p, x, y)) {
          pits.push_back(uint64_t{HeightKey(z[p])} << 32 | p);
        }
      }
    }
    std::sort(pits.begin(), pits.end());
    counted.pits = static_cast<uint32_t>(pits.size());
    Eighths eighths(progress, pits.size());
    ChannelSearch search(z, grid, limits, slot.Data());
    for (size_t k = 0; k < pits.size(); ++k) {
      eighths.At(k);
      const uint32_t p = static_cast<uint32_t>(pits[k]);
      uint32_t x, y;
      grid.Place(p, &x, &y);
      if (!IsPit(z, grid, p, x, y)) {
        ++counted.drained;
      } else if (limits.maxLength > 0 && search.Breach(z, p)) {
        ++counted.breached;
      }
    }
    eighths.Finish();
  } catch (const std::bad_alloc&) {
    progress.End();
    return false;
  }
  CopyRepeatedEdges(heights, grid.Edges());
  if (tally != nullptr) *tally = counted;
  progress.End();
  return true;
}

}  // namespace zelvo
