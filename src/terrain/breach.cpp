#include "terrain/breach.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/interrupts.h"
#include "core/row_bands.h"

namespace zelvo {

namespace {

constexpr uint32_t kNone = WrappedGrid::kNone;
constexpr double kDiagonal = 1.4142135623730951;  // the square root of 2, rounded to double

// How long a thread breaching pits waits for another before the rest are breached on one thread,
// in nanoseconds: far longer than the waits while every thread has a processor (microseconds),
// about a time slice of another process. Now and then a virtual machine holds a thread that long.
std::atomic<int64_t> g_patience{3'000'000};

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
// A point's entry is found through its slot, a number that is only believed where the entry it
// names holds that point, so that the slots need no clearing between searches. A search never
// goes more than maxLength steps from its pit, so the slots are those of a window of 2 maxLength
// + 1 points a side about the pit, found by the point's offset from the pit, where no two points
// of the window are one point of the map; on a map too small for that (a ring of no more points
// than the window is wide), or where a window would be larger than the map, there is a slot for
// each point of the map.
class ChannelSearch {
 public:
  // Throws std::bad_alloc when the slots cannot be had.
  ChannelSearch(const float* z, const WrappedGrid& grid, BreachLimits limits)
      : z_(z), grid_(grid), limits_(limits) {
    const uint64_t side = uint64_t{limits.maxLength} * 2 + 1;
    const GridEdges wraps = grid.Edges();
    windowed_ = side * side <= grid.Count() && (!wraps.horizontalWrap || grid.Columns() > side) &&
                (!wraps.verticalWrap || grid.Rows() > side);
    const uint32_t w = windowed_ ? static_cast<uint32_t>(side) : grid.Width();
    const uint32_t h = windowed_ ? static_cast<uint32_t>(side) : grid.Rows();
    slots_ = std::make_unique<Raster<uint32_t>>(w, h);
    if (slots_->Data() == nullptr) throw std::bad_alloc();
    std::fill_n(slots_->Data(), slots_->Count(), kNone);
  }

  // Searches from the pit p for the cheapest channel to a lower point and cuts it. Returns whether
  // it found one. Throws std::bad_alloc when its storage cannot grow.
  bool Breach(float* z, uint32_t p) {
    // Each search on its own: its ties are broken by an order that starts afresh, so that it
    // cannot wrap, and does not depend on the searches that this object made before.
    nodes_.clear();
    order_ = 0;
    level_ = z_[p];
    Reach(p, kNone, 0.0, 0, 0, 0);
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
      const int dx = u.dx, dy = u.dy;
      for (int d = 0; d < 8; ++d) {
        const uint32_t q = n[d];
        if (q == kNone) continue;
        if (!(z_[q] >= level_)) {
          // A point lower than the pit (or not a number), reached at no more cost than the point
          // it is reached from: no channel to a lower point is cheaper, so the search ends.
          nodes_.push_back({q, w.node, cost, steps, 0, 0, true});
          Cut(z, static_cast<uint32_t>(nodes_.size() - 1));
          queue_.clear();
          return true;
        }
        const double above = static_cast<double>(z_[q]) - level_;
        if (above > limits_.maxDepth) continue;
        Reach(q, w.node, cost + (d < kSides ? above : above * kDiagonal), steps,
              dx + kDirectionDx[d], dy + kDirectionDy[d]);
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
    int16_t dx, dy;  // the offset from the pit, within maxLength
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

  // The slot of point q, dx columns and dy rows from the pit.
  uint32_t& Slot(uint32_t q, int dx, int dy) {
    if (!windowed_) return slots_->Data()[q];
    const int r = static_cast<int>(limits_.maxLength);
    return slots_->At(static_cast<uint32_t>(dx + r), static_cast<uint32_t>(dy + r));
  }

  void Reach(uint32_t q, uint32_t from, double cost, uint32_t steps, int dx, int dy) {
    uint32_t& slot = Slot(q, dx, dy);
    const uint32_t s = slot;
    const int16_t x = static_cast<int16_t>(dx), y = static_cast<int16_t>(dy);
    if (s < nodes_.size() && nodes_[s].point == q) {
      Node& node = nodes_[s];
      if (node.done || cost >= node.cost) return;
      node = {q, from, cost, steps, x, y, false};
      Wait({cost, order_++, s});
      return;
    }
    const uint32_t added = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back({q, from, cost, steps, x, y, false});
    slot = added;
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
  bool windowed_ = false;
  std::unique_ptr<Raster<uint32_t>> slots_;
  double level_ = 0.0;
  std::vector<Node> nodes_;
  std::vector<Waiting> queue_;  // a heap, the next to take at its front
  uint32_t order_ = 0;
};

// The pits of the grid, lowest first (of equal heights, the first in raster order), found in
// bands of rows on up to `threads` threads. Throws std::bad_alloc when they cannot be held.
std::vector<uint64_t> FindPits(const float* z, const WrappedGrid& grid, unsigned threads) {
  std::vector<uint64_t> pits;
  std::mutex lock;
  bool failed = false;
  ForRowBands(grid.Rows(), threads, 64, [&](uint32_t first, uint32_t end) {
    try {
      std::vector<uint64_t> found;
      const auto check = [&](uint32_t p, uint32_t x, uint32_t y) {
        if (z[p] >= 0.0f && !grid.OnOpenEdge(x, y) && IsPit(z, grid, p, x, y)) {
          found.push_back(uint64_t{HeightKey(z[p])} << 32 | p);
        }
      };
      const uint32_t w = grid.Width(), columns = grid.Columns();
      for (uint32_t y = first; y < end; ++y) {
        if (!grid.Inner(1, y)) {  // a row on an edge, or too few columns for an inner point
          for (uint32_t x = 0; x < columns; ++x) check(x + y * w, x, y);
          continue;
        }
        check(y * w, 0, y);
        // Away from the edges, every comparison is made, without a branch: few points are pits.
        const float* above = z + (y - 1) * w;
        const float* row = z + y * w;
        const float* below = z + (y + 1) * w;
        for (uint32_t x = 1; x + 1 < columns; ++x) {
          const float h = row[x];
          const bool pit = (h >= 0.0f) & (row[x - 1] >= h) & (row[x + 1] >= h) &
                           (above[x - 1] >= h) & (above[x] >= h) & (above[x + 1] >= h) &
                           (below[x - 1] >= h) & (below[x] >= h) & (below[x + 1] >= h);
          if (pit) found.push_back(uint64_t{HeightKey(h)} << 32 | (x + y * w));
        }
        check(columns - 1 + y * w, columns - 1, y);
      }
      const std::lock_guard<std::mutex> hold(lock);
      pits.insert(pits.end(), found.begin(), found.end());
    } catch (const std::bad_alloc&) {
      const std::lock_guard<std::mutex> hold(lock);
      failed = true;
    }
  });
  if (failed) throw std::bad_alloc();
  std::sort(pits.begin(), pits.end());
  return pits;
}

// The pits breached in lanes, one thread a lane, each lane the pits of a band of rows in their
// order. Two pits more than 2 x maxLength rows or columns apart read and write no point in
// common. So a pit near the band of the lane above (or below) waits until that lane has done the
// pits near this band, and not too far to the side, that come before it: each lane then sees the
// heights that breaching every pit in order would leave, and the result is the same on any number
// of lanes. The waits are few and short while every lane has a processor of its own. When one has
// not (other processes hold them), a wait can last a time slice: the first wait that lasts too
// long stops the lanes, and the pits they leave are breached in order on one thread.
class Lanes {
 public:
  static constexpr uint32_t kMost = 8;

  // The most lanes for `threads` threads: each band of rows at least twice the margin high, so
  // that a pit is near one band besides its own at most.
  static uint32_t MostLanes(const WrappedGrid& grid, BreachLimits limits, unsigned threads) {
    const uint64_t most = grid.Rows() / (2 * Margin(limits));
    return static_cast<uint32_t>(std::clamp<uint64_t>(std::min<uint64_t>(threads, most), 1, kMost));
  }

  // Throws std::bad_alloc when the lanes' lists cannot be held.
  Lanes(const WrappedGrid& grid, BreachLimits limits, const std::vector<uint64_t>& pits,
        uint32_t count)
      : grid_(grid), limits_(limits), pits_(pits), count_(count) {
    const uint64_t margin = Margin(limits);
    const bool wrap = grid.Edges().verticalWrap;
    // The bands share the pits out evenly, each at least twice the margin high.
    const uint32_t rows = grid.Rows();
    const uint64_t least = 2 * margin;
    std::vector<uint32_t> perRow(rows);
    for (const uint64_t pit : pits) ++perRow[static_cast<uint32_t>(pit) / grid.Width()];
    uint64_t before = 0;  // the pits above row y
    uint32_t y = 0;
    for (uint32_t lane = 1; lane < count; ++lane) {
      while (y < rows && before + perRow[y] <= pits.size() * lane / count) before += perRow[y++];
      const uint64_t lowest = start_[lane - 1] + least, highest = rows - (count - lane) * least;
      start_[lane] = static_cast<uint32_t>(std::clamp<uint64_t>(y, lowest, highest));
    }
    start_[count] = rows;
    // Blocks of columns at least a margin wide: pits in blocks that are not side by side (across
    // the seam, where the map wraps) read and write no point in common.
    blocks_ = static_cast<uint32_t>(std::max<uint64_t>(1, grid.Columns() / margin));
    for (size_t k = 0; k < pits.size(); ++k) {
      uint32_t x;
      grid.Place(static_cast<uint32_t>(pits[k]), &x, &y);
      uint32_t lane = 0;
      while (y >= start_[lane + 1]) ++lane;
      uint8_t near = 0;
      if (count > 1 && y - start_[lane] < margin && (lane > 0 || wrap)) near |= kNearUp;
      if (count > 1 && start_[lane + 1] - y <= margin && (lane + 1 < count || wrap)) {
        near |= kNearDown;
      }
      const uint32_t block = static_cast<uint32_t>(uint64_t{x} * blocks_ / grid.Columns());
      mine_[lane].push_back({static_cast<uint32_t>(k), block, near, {}});
    }
    // Each near pit's next in its lane on the same side and in the same block; the first ones are
    // where each lane starts.
    next_.reset(new std::atomic<uint32_t>[size_t{count} * 2 * blocks_]);
    std::vector<uint32_t> following(size_t{2} * blocks_, 0);
    for (uint32_t lane = 0; lane < count; ++lane) {
      std::fill(following.begin(), following.end(), static_cast<uint32_t>(pits.size()));
      for (size_t i = mine_[lane].size(); i-- > 0;) {
        Pit& pit = mine_[lane][i];
        for (int side = 0; side < 2; ++side) {
          if ((pit.near & (1 << side)) == 0) continue;
          uint32_t& after = following[side * blocks_ + pit.block];
          pit.next[side] = after;
          after = pit.index;
        }
      }
      for (int side = 0; side < 2; ++side) {
        for (uint32_t block = 0; block < blocks_; ++block) {
          Next(lane, side, block).store(following[side * blocks_ + block]);
        }
      }
    }
  }

  // Breaches the pits of one lane with a search of its own, reporting its place in the
  // order to `eighths` if not null, until they are done or the lanes stop (Stopped()). Returns
  // false when its storage could not be had, or another lane's could not.
  bool Run(uint32_t lane, float* z, Eighths* eighths, BreachTally* tally) {
    bool ok = false;
    try {
      ok = RunPits(lane, z, eighths, tally);
    } catch (const std::bad_alloc&) {
    }
    if (!ok) {
      // The lanes waiting for this one wait no more.
      failed_.store(true);
      stop_.store(true);
    }
    return ok;
  }

  // Whether the lanes stopped before every pit was done: a lane waited so long that another
  // seemed not to be running. On a machine busy with other work, lanes that wait for each other
  // every few pits would each lose a time slice at nearly every wait.
  bool Stopped() const { return stop_.load(); }

  // Once every lane has returned: breaches the pits that the lanes left, in their order, on this
  // thread. Each pit left comes in the order after every pit done near it (a lane does a pit near
  // another band only after that band's pits near it that come first), so the heights are those
  // of breaching every pit in order. Throws std::bad_alloc when the search's storage cannot be
  // had.
  void Finish(float* z, Eighths& eighths, BreachTally* tally) {
    ChannelSearch search(z, grid_, limits_);
    size_t at[kMost];
    std::copy_n(done_, count_, at);
    for (;;) {
      uint32_t next = UINT32_MAX, from = 0;
      for (uint32_t lane = 0; lane < count_; ++lane) {
        if (at[lane] < mine_[lane].size() && mine_[lane][at[lane]].index < next) {
          next = mine_[lane][at[lane]].index;
          from = lane;
        }
      }
      if (next == UINT32_MAX) return;
      ++at[from];
      eighths.At(next);
      Breach(search, z, next, tally);
    }
  }

 private:
  // The sides of a band: a pit near the band above is near its side 0, one near the band below
  // near its side 1.
  static constexpr uint8_t kNearUp = 1, kNearDown = 2;

  struct Pit {
    uint32_t index;    // in pits_
    uint32_t block;    // of columns
    uint8_t near;      // kNearUp, kNearDown, both or neither
    uint32_t next[2];  // for each side it is near, the lane's next pit near that side in its block
  };

  static uint64_t Margin(BreachLimits limits) { return uint64_t{limits.maxLength} * 2 + 2; }

  // The place in pits_ of the next pit that `lane` will do near `side` in `block`, or
  // pits_.size() when it will do none.
  std::atomic<uint32_t>& Next(uint32_t lane, int side, uint32_t block) const {
    return next_[(size_t{lane} * 2 + side) * blocks_ + block];
  }

  // Waits until `lane` has done its pits near `side` in the blocks beside `block` and in it that
  // come before pit k. The waits are short while every lane has a processor, and taken by
  // spinning; one that lasts longer than the patience stops the lanes. False once they stop.
  bool WaitFor(uint32_t lane, int side, uint32_t block, size_t k) {
    const bool wrap = grid_.Edges().horizontalWrap;
    const std::chrono::nanoseconds patience(g_patience.load());
    std::chrono::steady_clock::time_point since{};
    for (int d = -1; d <= 1; ++d) {
      uint32_t b = block + d;
      if (block == 0 && d < 0) {
        if (!wrap) continue;
        b = blocks_ - 1;
      } else if (b == blocks_) {
        if (!wrap) continue;
        b = 0;
      }
      const std::atomic<uint32_t>& next = Next(lane, side, b);
      while (next.load(std::memory_order_acquire) <= k) {
        if (stop_.load(std::memory_order_relaxed)) return false;
        const auto now = std::chrono::steady_clock::now();
        if (since == std::chrono::steady_clock::time_point{}) {
          since = now;
        } else if (now - since >= patience) {
          stop_.store(true);
          return false;
        }
        Relax();
      }
    }
    return !stop_.load();
  }

  // A pause for a spinning thread, where the processor has one.
  static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }

  // Breaches pit `index` of the order unless a channel cut before has drained it.
  void Breach(ChannelSearch& search, float* z, uint32_t index, BreachTally* tally) const {
    const uint32_t p = static_cast<uint32_t>(pits_[index]);
    uint32_t x, y;
    grid_.Place(p, &x, &y);
    if (!IsPit(z, grid_, p, x, y)) {
      ++tally->drained;
    } else if (search.Breach(z, p)) {
      ++tally->breached;
    }
  }

  bool RunPits(uint32_t lane, float* z, Eighths* eighths, BreachTally* tally) {
    ChannelSearch search(z, grid_, limits_);
    const uint32_t up = (lane + count_ - 1) % count_, down = (lane + 1) % count_;
    for (const Pit& pit : mine_[lane]) {
      if (eighths != nullptr) eighths->At(pit.index);
      // Near the band above, it waits for the lane above's pits near its band below, and the
      // other way round.
      if (((pit.near & kNearUp) != 0 && !WaitFor(up, 1, pit.block, pit.index)) ||
          ((pit.near & kNearDown) != 0 && !WaitFor(down, 0, pit.block, pit.index))) {
        return !failed_.load();
      }
      Breach(search, z, pit.index, tally);
      ++done_[lane];
      for (int side = 0; side < 2; ++side) {
        if ((pit.near & (1 << side)) != 0) {
          Next(lane, side, pit.block).store(pit.next[side], std::memory_order_release);
        }
      }
    }
    return true;
  }

  const WrappedGrid& grid_;
  BreachLimits limits_;
  const std::vector<uint64_t>& pits_;
  uint32_t count_;
  uint32_t start_[kMost + 1] = {};  // each lane's first row
  uint32_t blocks_ = 1;
  std::vector<Pit> mine_[kMost];                   // each lane's pits, in order
  std::unique_ptr<std::atomic<uint32_t>[]> next_;  // see Next()
  size_t done_[kMost] = {};  // each lane's pits done: the first ones of mine_[lane]
  std::atomic<bool> failed_{false};
  std::atomic<bool> stop_{false};
};

}  // namespace

bool BreachDepressions(HeightGrid& heights, const WrappedGrid& grid, BreachLimits limits,
                       unsigned threads, Progress& progress, BreachTally* tally) {
  progress.Begin("Breaching depressions");
  float* z = heights.Data();
  std::vector<uint64_t> pits;
  try {
    pits = FindPits(z, grid, threads);
  } catch (const std::bad_alloc&) {
    progress.End();
    return false;
  }
  BreachTally counted;
  counted.pits = static_cast<uint32_t>(pits.size());
  Eighths eighths(progress, pits.size());
  if (limits.maxLength == 0) {
    eighths.Finish();
    if (tally != nullptr) *tally = counted;
    progress.End();
    return true;
  }
  const uint32_t most = Lanes::MostLanes(grid, limits, threads);
  // The lanes' threads are started first and told how many lanes there are once it is known how
  // many could be started.
  std::atomic<uint32_t> go{0};  // 0 until the lanes are counted, then their count
  std::optional<Lanes> lanes;
  BreachTally laneTally[Lanes::kMost];
  bool laneOk[Lanes::kMost];
  const auto runLane = [&](uint32_t lane) {
    go.wait(0, std::memory_order_acquire);
    if (lane >= go.load(std::memory_order_acquire)) return;
    laneOk[lane] = lanes->Run(lane, z, lane == 0 ? &eighths : nullptr, &laneTally[lane]);
  };
  std::vector<std::thread> helpers;
  {
    const InterruptsBlocked forTheHelpers;
    for (uint32_t lane = 1; lane < most; ++lane) {
      try {
        helpers.emplace_back(runLane, lane);
      } catch (const std::exception&) {
        break;  // no thread to be had, or no memory for one: fewer lanes
      }
    }
  }
  const uint32_t count = static_cast<uint32_t>(helpers.size()) + 1;
  bool ok = true;
  try {
    lanes.emplace(grid, limits, pits, count);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  go.store(ok ? count : 1, std::memory_order_release);
  go.notify_all();
  if (ok) runLane(0);
  for (std::thread& helper : helpers) helper.join();
  for (uint32_t lane = 0; ok && lane < count; ++lane) ok = laneOk[lane];
  if (ok && lanes->Stopped()) {
    try {
      lanes->Finish(z, eighths, &laneTally[0]);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  for (uint32_t lane = 0; ok && lane < count; ++lane) {
    counted.breached += laneTally[lane].breached;
    counted.drained += laneTally[lane].drained;
  }
  eighths.Finish();
  CopyRepeatedEdges(heights, grid.Edges());
  if (tally != nullptr && ok) *tally = counted;
  progress.End();
  return ok;
}

int64_t SetBreachPatienceForTesting(int64_t nanoseconds) {
  return g_patience.exchange(nanoseconds);
}

}  // namespace zelvo
