#include "terrain/flood.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "core/row_bands.h"

namespace zelvo {

namespace {

constexpr uint8_t kUnvisited = 0xFF;  // a flow code no point keeps
constexpr uint32_t kNone = WrappedGrid::kNone;
constexpr double kDiagonal = 1.4142135623730951;  // the square root of 2, rounded to double

// The bits of a float and back, copied rather than std::bit_cast, which the browser page's
// library lacks.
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

// A height as an unsigned key in the same order; both zeros give one key. Not for NaN.
uint32_t HeightKey(float height) {
  uint32_t bits = BitsOf(height);
  if (bits == 0x80000000u) bits = 0;
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The next float above `level`, as std::nextafter(level, INFINITY) for the finite levels here.
float NextUp(float level) {
  if (level == 0.0f) return std::numeric_limits<float>::denorm_min();
  const uint32_t bits = BitsOf(level);
  return FloatOf(level > 0.0f ? bits + 1 : bits - 1);
}

// The points waiting to spill, lowest height first: a radix heap, whose buckets hold the keys by
// the highest bit in which they differ from the last key taken out. The keys taken out never
// decrease, so each point moves down the 33 buckets a few times at most and the cost does not
// grow with the number of waiting points. Of equal keys the one that reached its bucket last
// comes out first.
class SpillQueue {
 public:
  bool Empty() const { return size_ == 0; }

  // REQUIRES: `height` not NaN, with a key at least that of the last taken out.
  void Push(uint32_t point, float height) {
    const uint32_t key = HeightKey(height);
    buckets_[Bucket(key)].push_back({key, point});
    ++size_;
  }

  // REQUIRES: not Empty().
  uint32_t Pop() {
    if (buckets_[0].empty()) {
      int bucket = 1;
      while (buckets_[bucket].empty()) ++bucket;
      std::vector<Entry>& from = buckets_[bucket];
      uint32_t lowest = UINT32_MAX;
      for (const Entry& e : from) lowest = std::min(lowest, e.key);
      last_ = lowest;
      for (const Entry& e : from) buckets_[Bucket(e.key)].push_back(e);
      from.clear();
    }
    const uint32_t point = buckets_[0].back().point;
    buckets_[0].pop_back();
    --size_;
    return point;
  }

 private:
  struct Entry {
    uint32_t key;
    uint32_t point;
  };

  int Bucket(uint32_t key) const { return key == last_ ? 0 : 32 - std::countl_zero(key ^ last_); }

  std::vector<Entry> buckets_[33];
  uint32_t last_ = 0;
  size_t size_ = 0;
};

bool IsSea(float height) { return !(height >= 0.0f); }  // below 0, or not a number

// Work on a grid's rows in fixed bands, whose results are gathered band by band: at most
// `threads` bands of at least kBandRows rows, so that the gathering is the same on any number of
// threads as the work of one thread in raster order.
constexpr uint32_t kBandRows = 64;
constexpr uint32_t kMaxBands = 16;

struct RowSplit {
  RowSplit(uint32_t rows, unsigned threads)
      : rows(rows),
        count(std::clamp<uint32_t>(std::min<uint32_t>(threads, rows / kBandRows), 1, kMaxBands)) {}
  uint32_t Start(uint32_t band) const {
    return static_cast<uint32_t>(uint64_t{rows} * band / count);
  }

  // Runs work(band) for every band, on up to count threads.
  template <typename Work>
  void ForEach(const Work& work) const {
    ForRowBands(count, count, 1, [&](uint32_t first, uint32_t end) {
      for (uint32_t band = first; band < end; ++band) work(band);
    });
  }

  uint32_t rows;
  uint32_t count;
};

// The land outlet that point p of land at (x, y) is, if any: kOutlet on an edge that does not
// wrap, else the first direction in which a neighbour is sea; kUnvisited for none.
uint8_t LandOutlet(const float* z, const WrappedGrid& grid, uint32_t p, uint32_t x, uint32_t y) {
  if (grid.OnOpenEdge(x, y)) return kOutlet;
  if (grid.Inner(x, y)) {
    for (int d = 0; d < 8; ++d) {
      if (IsSea(z[p + grid.Offset(d)])) return static_cast<uint8_t>(d);
    }
    return kUnvisited;
  }
  uint32_t n[8];
  grid.Gather(p, x, y, n);
  for (int d = 0; d < 8; ++d) {
    if (n[d] != kNone && IsSea(z[n[d]])) return static_cast<uint8_t>(d);
  }
  return kUnvisited;
}

// Seeds the flood: the sea first (reached, never worked from), then the land outlets and the land
// beside the sea, each in raster order. The one step that knows where water leaves the map: a
// flood of a window of a larger map would seed its frame here, with the levels the map around it
// gives. Works in bands of rows on up to `threads` threads: each band marks and counts its points,
// then writes them where the bands before it leave off. Returns the number of points seeded; the
// first `*sea` of them are the sea.
uint32_t SeedOutlets(const float* z, const WrappedGrid& grid, unsigned threads, uint8_t* code,
                     uint32_t* fifo, uint32_t* sea) {
  const uint32_t width = grid.Width();
  const uint32_t columns = grid.Columns();
  const RowSplit split(grid.Rows(), threads);
  struct Counts {
    uint32_t sea = 0;
    uint32_t land = 0;
  };
  Counts counts[kMaxBands];
  split.ForEach([&](uint32_t band) {
    Counts c;
    for (uint32_t y = split.Start(band); y < split.Start(band + 1); ++y) {
      for (uint32_t x = 0; x < columns; ++x) {
        const uint32_t p = x + y * width;
        if (IsSea(z[p])) {
          code[p] = kOutlet;
          ++c.sea;
          continue;
        }
        const uint8_t reached = LandOutlet(z, grid, p, x, y);
        if (reached != kUnvisited) {
          code[p] = reached;
          ++c.land;
        }
      }
    }
    counts[band] = c;
  });
  uint32_t seaStart[kMaxBands], landStart[kMaxBands];
  uint32_t seaTotal = 0, landTotal = 0;
  for (uint32_t band = 0; band < split.count; ++band) {
    seaStart[band] = seaTotal;
    landStart[band] = landTotal;
    seaTotal += counts[band].sea;
    landTotal += counts[band].land;
  }
  split.ForEach([&](uint32_t band) {
    uint32_t* seaOut = fifo + seaStart[band];
    uint32_t* landOut = fifo + seaTotal + landStart[band];
    for (uint32_t y = split.Start(band); y < split.Start(band + 1); ++y) {
      for (uint32_t x = 0; x < columns; ++x) {
        const uint32_t p = x + y * width;
        if (code[p] == kUnvisited) continue;
        if (IsSea(z[p])) {
          *seaOut++ = p;
        } else {
          *landOut++ = p;
        }
      }
    }
  });
  *sea = seaTotal;
  uint32_t tail = seaTotal + landTotal;
  if (tail == 0) {
    // No sea and no open edge: the lowest point, the first of equals in raster order.
    uint32_t lowest = 0;
    for (uint32_t y = 0; y < grid.Rows(); ++y) {
      for (uint32_t x = 0; x < columns; ++x) {
        const uint32_t p = x + y * width;
        if (z[p] < z[lowest]) lowest = p;
      }
    }
    code[lowest] = kOutlet;
    fifo[tail++] = lowest;
  }
  return tail;
}

// Each point that is not an outlet drains to its steepest neighbour below it, the first of equal
// slopes in the direction order; with none below it keeps the neighbour that reached it. A drop of
// two floats in double is never 0 unless they are equal, and a NaN slope is never steeper.
void SteepestDescent(const float* z, const WrappedGrid& grid, unsigned threads, uint8_t* code) {
  const uint32_t width = grid.Width();
  ForRowBands(grid.Rows(), threads, 64, [&](uint32_t first, uint32_t end) {
    for (uint32_t y = first; y < end; ++y) {
      for (uint32_t x = 0; x < grid.Columns(); ++x) {
        const uint32_t p = x + y * width;
        if ((code[p] & kDirectionMask) == kOutlet) continue;
        const double level = z[p];
        int steepest = -1;
        double steepestSlope = 0.0;
        const auto consider = [&](int d, uint32_t q) {
          const double drop = level - z[q];
          const double slope = d < kSides ? drop : drop / kDiagonal;
          // Written so that the compiler can pick without branching.
          const bool steeper = slope > steepestSlope;
          steepestSlope = steeper ? slope : steepestSlope;
          steepest = steeper ? d : steepest;
        };
        if (grid.Inner(x, y)) {
          for (int d = 0; d < 8; ++d) consider(d, p + grid.Offset(d));
        } else {
          for (int d = 0; d < 8; ++d) {
            const uint32_t q = grid.Neighbour(p, x, y, d);
            if (q != kNone) consider(d, q);
          }
        }
        if (steepest >= 0) code[p] = static_cast<uint8_t>((code[p] & kFilled) | steepest);
      }
    }
  });
}

// Writes the drainage order from the outlets in rows [first, end) into `order`, which has room
// for `capacity` points: from each outlet in raster order, depth first up the points that drain
// to it (a neighbour in direction d drains to a point when its code is the opposite direction),
// the last such neighbour in the direction order first. The points waiting to be taken are
// stacked at the far end of `order`: a point is in the order or waiting, never both, so the two
// never meet. Returns the length.
uint32_t DrainageOrder(const WrappedGrid& grid, const uint8_t* code, uint32_t first, uint32_t end,
                       uint32_t* order, size_t capacity) {
  uint32_t length = 0;
  size_t top = capacity;
  const auto stackDonors = [&](uint32_t p, uint32_t x, uint32_t y) {
    if (grid.Inner(x, y)) {
      for (int d = 0; d < 8; ++d) {
        const uint32_t q = p + grid.Offset(d);
        if ((code[q] & kDirectionMask) == Opposite(d)) order[--top] = q;
      }
      return;
    }
    for (int d = 0; d < 8; ++d) {
      const uint32_t q = grid.Neighbour(p, x, y, d);
      if (q != kNone && (code[q] & kDirectionMask) == Opposite(d)) order[--top] = q;
    }
  };
  const uint32_t width = grid.Width();
  for (uint32_t y = first; y < end; ++y) {
    for (uint32_t x = 0; x < grid.Columns(); ++x) {
      const uint32_t outlet = x + y * width;
      if ((code[outlet] & kDirectionMask) != kOutlet) continue;
      stackDonors(outlet, x, y);
      while (top < capacity) {
        const uint32_t p = order[top++];
        order[length++] = p;
        uint32_t px, py;
        grid.Place(p, &px, &py);
        stackDonors(p, px, py);
      }
    }
  }
  return length;
}

// The drainage order of the whole grid into `order` (room for every point): the outlets' trees
// band by band, each band's laid out on a thread of its own, the first band's in place and the
// others' in storage of their own that is then copied after it. Storage that is never touched
// costs nothing but address space; where a band's cannot be had (a 32-bit process, a limit on
// address space), the whole order is laid out on this thread, as it would be on one. Returns the
// length.
uint32_t DrainageOrder(const WrappedGrid& grid, const uint8_t* code, unsigned threads,
                       uint32_t* order, size_t capacity) {
  const RowSplit split(grid.Rows(), threads);
  std::unique_ptr<uint32_t[]> aside[kMaxBands];
  bool apart = split.count > 1;
  for (uint32_t band = 1; apart && band < split.count; ++band) {
    aside[band].reset(new (std::nothrow) uint32_t[capacity]);
    apart = aside[band] != nullptr;
  }
  if (!apart) return DrainageOrder(grid, code, 0, grid.Rows(), order, capacity);
  uint32_t length[kMaxBands] = {};
  split.ForEach([&](uint32_t band) {
    uint32_t* out = band == 0 ? order : aside[band].get();
    length[band] =
        DrainageOrder(grid, code, split.Start(band), split.Start(band + 1), out, capacity);
  });
  uint32_t total = length[0];
  for (uint32_t band = 1; band < split.count; ++band) {
    std::copy_n(aside[band].get(), length[band], order + total);
    total += length[band];
  }
  return total;
}

// A priority flood (Barnes, Lehman and Mulla) in the variant of Zhou, Sun and Fu, which keeps
// most points out of the priority queue. Every point reached so far has its final height, and so
// has any point higher than a point reached: its own. Such points, and with flat lakes those a
// lake floor reaches at or below its level (raised to it), go to a plain first-in first-out queue,
// each once, in `fifo` from `head` (the points up to `tail` are seeded). A point of that queue with
// a neighbour not yet reached and not higher waits in the priority queue, by its height: when it
// is the lowest waiting, no unreached point can drain lower than through it, so its neighbours at
// or below it are reached from it and raised. With the next float up, a raised point waits in the
// priority queue at its raised level, since a lower waiting point may yet reach its neighbours
// lower than it would. Each point reached flows back to the point that reached it until its
// steepest descent is known. Throws std::bad_alloc when the queue cannot grow.
template <FillMode kMode>
void Spill(float* z, const WrappedGrid& grid, uint8_t* code, uint32_t* fifo, uint32_t head,
           uint32_t tail, Eighths& eighths) {
  constexpr bool kFlat = kMode == FillMode::kFlatLakes;
  SpillQueue spills;
  const auto reach = [&](uint32_t c, bool spilling) {
    const float level = z[c];
    const float raised = kFlat ? level : NextUp(level);
    uint32_t n[8];
    grid.Gather(c, n);
    bool waits = false;
    for (int d = 0; d < 8; ++d) {
      const uint32_t q = n[d];
      if (q == kNone || code[q] != kUnvisited) continue;
      const float h = z[q];
      const uint8_t back = static_cast<uint8_t>(Opposite(d));
      if (h > level) {
        code[q] = back;
        fifo[tail++] = q;
      } else if (spilling || (kFlat && (code[c] & kFilled) != 0)) {
        const bool rises = h < raised;
        code[q] = static_cast<uint8_t>(back | (rises ? kFilled : 0));
        if (rises) z[q] = raised;
        if (kFlat) {
          fifo[tail++] = q;
        } else {
          spills.Push(q, raised);
        }
      } else {
        waits = true;
      }
    }
    if (waits) spills.Push(c, level);
  };
  for (;;) {
    while (head < tail) {
      if ((head & 0xFFF) == 0) eighths.At(head);
      reach(fifo[head++], false);
    }
    if (spills.Empty()) break;
    reach(spills.Pop(), true);
  }
}

}  // namespace

bool FloodHeights(HeightGrid& heights, FillMode mode, unsigned threads, Flood& flood,
                  Progress& progress) {
  const WrappedGrid& grid = flood.grid;
  float* z = heights.Data();
  uint8_t* code = flood.flow.Data();
  progress.Begin("Filling depressions");
  try {
    flood.order.resize(flood.flow.Count());
  } catch (const std::bad_alloc&) {
    progress.End();
    return false;
  }
  uint32_t* fifo = flood.order.data();
  Eighths eighths(progress, grid.Count());
  std::memset(code, kUnvisited, flood.flow.Count());
  uint32_t sea = 0;
  const uint32_t tail = SeedOutlets(z, grid, threads, code, fifo, &sea);

  try {
    if (mode == FillMode::kFlatLakes) {
      Spill<FillMode::kFlatLakes>(z, grid, code, fifo, sea, tail, eighths);
    } else {
      Spill<FillMode::kNextFloatUp>(z, grid, code, fifo, sea, tail, eighths);
    }
  } catch (const std::bad_alloc&) {
    progress.End();
    return false;
  }

  SteepestDescent(z, grid, threads, code);
  flood.drained = DrainageOrder(grid, code, threads, fifo, flood.order.size());
  CopyRepeatedEdges(heights, grid.Edges());
  CopyRepeatedEdges(flood.flow, grid.Edges());
  eighths.Finish();
  progress.End();
  return true;
}

void CountAreas(const Flood& flood, Raster<uint32_t>& area) {
  const WrappedGrid& grid = flood.grid;
  uint32_t* a = area.Data();
  for (uint32_t y = 0; y < grid.Rows(); ++y) {
    std::fill(a + size_t{y} * grid.Width(), a + size_t{y} * grid.Width() + grid.Columns(), 1u);
  }
  const uint32_t* order = flood.order.data();
  for (uint32_t k = flood.drained; k-- > 0;) {
    const uint32_t p = order[k];
    a[flood.Receiver(p)] += a[p];
  }
  CopyRepeatedEdges(area, grid.Edges());
}

}  // namespace zelvo
