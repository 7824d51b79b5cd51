#include "terrain/drainage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace zelvo {

namespace {

// The eight directions of the flow codes, clockwise from east; row 0 is north.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr double kInverseSqrt2 = 0.70710678118654752;  // 1 / sqrt(2), rounded to double

constexpr uint8_t kUnvisited = 0xFF;  // a flow code no point keeps
constexpr uint32_t kNone = UINT32_MAX;

// The distinct points of a grid and their neighbours. Without wrapping a point on the edge has
// fewer than eight neighbours; with it, the columns (rows) form a ring that leaves out the
// repeated last one, and a neighbour that is the point itself (a ring of one) is left out.
class Neighbourhood {
 public:
  Neighbourhood(uint32_t width, uint32_t height, GridEdges edges)
      : width_(width),
        columns_(edges.horizontalWrap && width > 1 ? width - 1 : width),
        rows_(edges.verticalWrap && height > 1 ? height - 1 : height),
        edges_(edges),
        inverseWidth_(1.0 / width) {
    // Points whose eight neighbours all lie inside the grid: columns and rows 1 to size - 2.
    innerColumns_ = columns_ >= 3 ? columns_ - 2 : 0;
    innerRows_ = rows_ >= 3 ? rows_ - 2 : 0;
    for (int d = 0; d < 8; ++d) {
      offset_[d] = static_cast<uint32_t>(kDx[d]) + static_cast<uint32_t>(kDy[d]) * width;
    }
  }

  uint32_t Columns() const { return columns_; }
  uint32_t Rows() const { return rows_; }
  uint64_t Count() const { return uint64_t{columns_} * rows_; }

  // Whether water leaves the map at (x, y): a column or row on an edge that does not wrap.
  bool OnOpenEdge(uint32_t x, uint32_t y) const {
    return (!edges_.horizontalWrap && (x == 0 || x + 1 == columns_)) ||
           (!edges_.verticalWrap && (y == 0 || y + 1 == rows_));
  }

  // The column and row of point p: p / width by a multiplication. (p + 0.5) / width lies at least
  // half a column's share, 0.5 / width, away from any whole number, far more than the rounding
  // of the product, which stays below row x 2^-52.
  void Place(uint32_t p, uint32_t* x, uint32_t* y) const {
    *y = static_cast<uint32_t>((p + 0.5) * inverseWidth_);
    *x = p - *y * width_;
  }

  // The neighbour of point p, at (x, y), in direction d, or kNone.
  uint32_t Neighbour(uint32_t p, uint32_t x, uint32_t y, int d) const {
    if (x - 1 < innerColumns_ && y - 1 < innerRows_) return p + offset_[d];
    const uint32_t q = EdgeNeighbour(x, y, d);
    return q == p ? kNone : q;
  }

  uint32_t Neighbour(uint32_t p, int d) const {
    uint32_t x, y;
    Place(p, &x, &y);
    return Neighbour(p, x, y, d);
  }

  // The eight neighbours of point p at (x, y), by direction; kNone where there is none.
  void Gather(uint32_t p, uint32_t x, uint32_t y, uint32_t (&n)[8]) const {
    if (x - 1 < innerColumns_ && y - 1 < innerRows_) {
      for (int d = 0; d < 8; ++d) n[d] = p + offset_[d];
      return;
    }
    for (int d = 0; d < 8; ++d) {
      const uint32_t q = EdgeNeighbour(x, y, d);
      n[d] = q == p ? kNone : q;
    }
  }

  void Gather(uint32_t p, uint32_t (&n)[8]) const {
    uint32_t x, y;
    Place(p, &x, &y);
    Gather(p, x, y, n);
  }

 private:
  uint32_t EdgeNeighbour(uint32_t x, uint32_t y, int d) const {
    int64_t nx = int64_t{x} + kDx[d];
    int64_t ny = int64_t{y} + kDy[d];
    if (nx < 0 || nx >= columns_) {
      if (!edges_.horizontalWrap) return kNone;
      nx = nx < 0 ? nx + columns_ : nx - columns_;
    }
    if (ny < 0 || ny >= rows_) {
      if (!edges_.verticalWrap) return kNone;
      ny = ny < 0 ? ny + rows_ : ny - rows_;
    }
    return static_cast<uint32_t>(nx + ny * width_);
  }

  uint32_t width_;
  uint32_t columns_;
  uint32_t rows_;
  GridEdges edges_;
  double inverseWidth_;
  uint32_t innerColumns_;
  uint32_t innerRows_;
  uint32_t offset_[8];  // index steps, modulo 2^32
};

// A height as an unsigned key in the same order; both zeros give one key. Not for NaN.
uint32_t HeightKey(float height) {
  uint32_t bits;  // copied rather than std::bit_cast, which the browser page's library lacks
  std::memcpy(&bits, &height, sizeof bits);
  if (bits == 0x80000000u) bits = 0;
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The points waiting to be settled by the flood, lowest height first: a radix heap, whose buckets
// hold the keys by the highest bit in which they differ from the last key taken out. The keys
// taken out never decrease, so each point moves down the 33 buckets a few times at most and the
// cost does not grow with the number of waiting points. Of equal keys the one that reached its
// bucket last comes out first.
class FloodQueue {
 public:
  bool Empty() const { return size_ == 0; }

  // REQUIRES: `height` is the point's, not NaN, with a key at least that of the last taken out.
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

// Reports a unit as each eighth of `total` pieces of work begins.
class Eighths {
 public:
  Eighths(Progress& progress, uint64_t total) : progress_(progress), total_(total) {}
  void At(uint64_t done) {
    while (units_ < 8 && done >= total_ * units_ / 8) {
      progress_.Unit();
      ++units_;
    }
  }
  void Finish() { At(total_); }

 private:
  Progress& progress_;
  uint64_t total_;
  uint64_t units_ = 0;
};

// Makes the repeated last column (row) of a wrapped map a copy of the first.
template <typename T>
void CopyRepeatedEdges(Raster<T>& raster, GridEdges edges) {
  const uint32_t w = raster.Width();
  const uint32_t h = raster.Height();
  if (edges.horizontalWrap && w > 1) {
    for (uint32_t y = 0; y < h; ++y) raster.At(w - 1, y) = raster.At(0, y);
  }
  if (edges.verticalWrap && h > 1) {
    std::copy(&raster.At(0, 0), &raster.At(0, 0) + w, &raster.At(0, h - 1));
  }
}

// The point that `point` drains to by its code, or kNone for an outlet.
uint32_t ReceiverIndex(const Neighbourhood& hood, uint32_t point, uint8_t code) {
  const int direction = code & kDirectionMask;
  return direction == kOutlet ? kNone : hood.Neighbour(point, direction);
}

}  // namespace

bool Receiver(const Raster<uint8_t>& flow, GridEdges edges, uint32_t x, uint32_t y,
              uint32_t* receiverX, uint32_t* receiverY) {
  const Neighbourhood hood(flow.Width(), flow.Height(), edges);
  const uint32_t ox = x < hood.Columns() ? x : 0;
  const uint32_t oy = y < hood.Rows() ? y : 0;
  const uint32_t p = ox + oy * flow.Width();
  const uint32_t q = ReceiverIndex(hood, p, flow.Data()[p]);
  if (q == kNone) return false;
  *receiverX = q % flow.Width();
  *receiverY = q / flow.Width();
  return true;
}

uint32_t FillDepressions(HeightGrid& grid, GridEdges edges, Raster<uint8_t>& flow,
                         Raster<uint32_t>& scratch, Progress& progress) {
  const uint32_t width = grid.Width();
  const Neighbourhood hood(width, grid.Height(), edges);
  float* z = grid.Data();
  uint8_t* code = flow.Data();
  uint32_t* fifo = scratch.Data();
  progress.Begin("Filling depressions");
  Eighths eighths(progress, hood.Count());
  std::memset(code, kUnvisited, flow.Count());

  // The outlets. The sea is reached from the start; the land beside it, the points on the open
  // edges, or else the lowest point, are the first points reached at their own height.
  uint32_t tail = 0;
  for (uint32_t y = 0; y < hood.Rows(); ++y) {
    for (uint32_t x = 0; x < hood.Columns(); ++x) {
      const uint32_t p = x + y * width;
      if (z[p] < 0.0f) {
        code[p] = kOutlet;
        fifo[tail++] = p;
      }
    }
  }
  const uint32_t sea = tail;
  for (uint32_t y = 0; y < hood.Rows(); ++y) {
    for (uint32_t x = 0; x < hood.Columns(); ++x) {
      const uint32_t p = x + y * width;
      if (code[p] != kUnvisited || std::isnan(z[p])) continue;
      uint8_t reached = kUnvisited;
      if (sea > 0) {
        uint32_t n[8];
        hood.Gather(p, x, y, n);
        for (int d = 7; d >= 0; --d) {
          if (n[d] != kNone && z[n[d]] < 0.0f) reached = static_cast<uint8_t>(d);
        }
      }
      if (reached == kUnvisited && hood.OnOpenEdge(x, y)) reached = kOutlet;
      if (reached != kUnvisited) {
        code[p] = reached;
        fifo[tail++] = p;
      }
    }
  }
  if (tail == 0) {
    // No sea and no open edge: the lowest point (the first of equals, in raster order) drains
    // the map. NaN heights are passed over.
    uint32_t lowest = 0;
    for (uint32_t y = 0; y < hood.Rows(); ++y) {
      for (uint32_t x = 0; x < hood.Columns(); ++x) {
        const uint32_t p = x + y * width;
        if (z[p] < z[lowest] || std::isnan(z[lowest])) lowest = p;
      }
    }
    code[lowest] = kOutlet;
    fifo[tail++] = lowest;
  }

  // A priority flood (Barnes, Lehman and Mulla) in the variant of Zhou, Sun and Fu, which keeps
  // most points out of the priority queue. A point's filled height is the lowest, over the paths
  // from it to an outlet, of the highest point on the path. Every point reached so far has its
  // final height, and so has any point higher than a point reached: its own. Such points, and
  // those a lake floor reaches at or below its level (raised to it), go to a plain first-in
  // first-out queue, each once, in `scratch`. A point of that queue with a neighbour not yet
  // reached and not higher waits in the priority queue, by its height: when it is the lowest
  // waiting, no unreached point can drain lower than through it, so its neighbours at or below
  // it are reached at its height. Each point reached flows back to the point that reached it
  // until its steepest descent is known.
  FloodQueue spills;
  uint32_t head = sea;
  const auto reach = [&](uint32_t c, bool spilling) {
    const float level = z[c];
    uint32_t n[8];
    hood.Gather(c, n);
    bool waits = false;
    for (int d = 0; d < 8; ++d) {
      const uint32_t q = n[d];
      if (q == kNone || code[q] != kUnvisited) continue;
      const float h = z[q];
      if (h > level) {
        code[q] = static_cast<uint8_t>((d + 4) & 7);
        fifo[tail++] = q;
      } else if (spilling || (code[c] & kFilled) != 0) {
        code[q] = static_cast<uint8_t>(((d + 4) & 7) | (h < level ? kFilled : 0));
        if (h < level) z[q] = level;
        fifo[tail++] = q;
      } else {
        waits = true;
      }
    }
    if (waits) spills.Push(c, level);
  };
  try {
    for (;;) {
      while (head < tail) {
        if ((head & 0xFFF) == 0) eighths.At(head);
        reach(fifo[head++], false);
      }
      if (spills.Empty()) break;
      reach(spills.Pop(), true);
    }
  } catch (const std::bad_alloc&) {
    progress.End();
    return 0;
  }
  const uint32_t reached = tail;

  // Each point's steepest descent, now that every height is final: the drop divided by 1, or by
  // the square root of 2 on a diagonal, the first of equal slopes clockwise from east. A point with
  // no lower neighbour keeps the neighbour that reached it.
  // The comparisons are written so that the compiler can pick without branching; a NaN slope is
  // never steeper.
  constexpr double kWeight[8] = {1.0, kInverseSqrt2, 1.0, kInverseSqrt2,
                                 1.0, kInverseSqrt2, 1.0, kInverseSqrt2};
  for (uint32_t y = 0; y < hood.Rows(); ++y) {
    for (uint32_t x = 0; x < hood.Columns(); ++x) {
      const uint32_t p = x + y * width;
      if (code[p] == kOutlet && z[p] < 0.0f) continue;  // the sea
      const double level = z[p];
      uint32_t n[8];
      hood.Gather(p, x, y, n);
      int steepest = -1;
      double steepestSlope = 0.0;
      for (int d = 0; d < 8; ++d) {
        const float h = n[d] != kNone ? z[n[d]] : std::numeric_limits<float>::infinity();
        // A drop of two floats in double is never 0 unless they are equal.
        double slope = level - h;
        if ((d & 1) != 0) slope *= kWeight[d];
        const bool steeper = slope > steepestSlope;
        steepestSlope = steeper ? slope : steepestSlope;
        steepest = steeper ? d : steepest;
      }
      if (steepest >= 0) code[p] = static_cast<uint8_t>((code[p] & kFilled) | steepest);
    }
  }
  CopyRepeatedEdges(grid, edges);
  CopyRepeatedEdges(flow, edges);
  eighths.Finish();
  progress.End();
  return reached;
}

namespace {

constexpr uint8_t kSettled = 0x40;  // a point whose lake or bed is known, while RouteWater runs

// Settles the points downstream of `start` that `pending` says are not yet settled, from the
// first settled (or not pending) point up: settle(p, r) for each, r its receiver (kNone for an
// outlet), each after its receiver. `chain` is working storage.
template <typename Pending, typename Settle>
void SettleDownstream(const Neighbourhood& hood, uint8_t* code, uint32_t start, Pending pending,
                      Settle settle, std::vector<uint32_t>& chain) {
  chain.clear();
  for (uint32_t p = start; p != kNone && pending(p) && (code[p] & kSettled) == 0;
       p = ReceiverIndex(hood, p, code[p])) {
    chain.push_back(p);
  }
  for (size_t i = chain.size(); i-- > 0;) {
    const uint32_t p = chain[i];
    settle(p, ReceiverIndex(hood, p, code[p]));
    code[p] |= kSettled;
  }
}

}  // namespace

bool RouteWater(HeightGrid& grid, Drainage& drainage, Progress& progress) {
  const GridEdges edges = drainage.edges;
  const uint32_t width = grid.Width();
  Raster<uint32_t> scratch(width, grid.Height());
  if (scratch.Data() == nullptr) return false;
  const uint32_t count = FillDepressions(grid, edges, drainage.flow, scratch, progress);
  if (count == 0) return false;

  const Neighbourhood hood(width, grid.Height(), edges);
  float* z = grid.Data();
  uint8_t* code = drainage.flow.Data();
  uint32_t* area = drainage.area.Data();
  progress.Begin("Routing water");
  Eighths eighths(progress, hood.Count() * 3);

  // Drainage areas: each point's donors are counted, then from every point without donors the
  // water runs downstream, adding up, as far as a point that still waits for other donors. The
  // counts (at most 8) take the first bytes of the scratch storage.
  uint8_t* donors = reinterpret_cast<uint8_t*>(scratch.Data());
  constexpr uint8_t kDone = 0xFF;
  uint64_t done = 0;
  for (uint32_t y = 0; y < hood.Rows(); ++y) {
    for (uint32_t x = 0; x < hood.Columns(); ++x) donors[x + size_t{y} * width] = 0;
  }
  for (uint32_t y = 0; y < hood.Rows(); ++y) {
    eighths.At(done += hood.Columns());
    for (uint32_t x = 0; x < hood.Columns(); ++x) {
      const uint32_t p = x + y * width;
      area[p] = 1;
      const int d = code[p] & kDirectionMask;
      if (d != kOutlet) ++donors[hood.Neighbour(p, x, y, d)];
    }
  }
  for (uint32_t y = 0; y < hood.Rows(); ++y) {
    eighths.At(done += hood.Columns());
    for (uint32_t x = 0; x < hood.Columns(); ++x) {
      uint32_t p = x + y * width;
      if (donors[p] != 0) continue;
      for (;;) {
        donors[p] = kDone;
        const uint32_t r = ReceiverIndex(hood, p, code[p]);
        if (r == kNone) break;
        area[r] += area[p];
        if (--donors[r] != 0) break;
        p = r;
      }
    }
  }

  // Lakes: a filled point takes the state of the filled point it drains to, and where it drains
  // out of its depression, it holds water if the point it spills to is a river. Then the river
  // beds, each after the point it drains to: a point that is not carved keeps its filled height,
  // which is at least its receiver's filled height and so at least the receiver's carved height,
  // so along the receivers the heights still never rise; the comparisons keep that exactly.
  std::vector<uint32_t> chain;
  const uint32_t rivers = drainage.riverArea;
  const double threshold = rivers;
  const auto filled = [&](uint32_t p) { return (code[p] & kFilled) != 0; };
  const auto river = [&](uint32_t p) {
    return area[p] >= rivers && (code[p] & kFilled) == 0 && (code[p] & kDirectionMask) != kOutlet;
  };
  try {
    for (int pass = 0; pass < 2; ++pass) {
      for (uint32_t y = 0; y < hood.Rows(); ++y) {
        if (pass == 1) eighths.At(done += hood.Columns());
        for (uint32_t x = 0; x < hood.Columns(); ++x) {
          const uint32_t p = x + y * width;
          if (pass == 0 && filled(p)) {
            SettleDownstream(
                hood, code, p, filled,
                [&](uint32_t q, uint32_t r) {
                  if (filled(r) ? (code[r] & kLake) != 0 : area[r] >= rivers) code[q] |= kLake;
                },
                chain);
          } else if (pass == 1 && river(p)) {
            SettleDownstream(
                hood, code, p, river,
                [&](uint32_t q, uint32_t r) {
                  const double depth =
                      std::min(kMaxBedDepth,
                               kBedDepth * std::sqrt(static_cast<double>(area[q]) / threshold));
                  float bed = static_cast<float>(z[q] - depth);
                  if (z[q] >= 0.0f && bed < 0.0f) bed = 0.0f;  // land stays land
                  z[q] = std::max(bed, z[r]);
                },
                chain);
          }
        }
      }
      for (uint32_t y = 0; y < hood.Rows(); ++y) {
        for (uint32_t x = 0; x < hood.Columns(); ++x) code[x + y * width] &= ~kSettled;
      }
    }
  } catch (const std::bad_alloc&) {
    progress.End();
    return false;
  }
  CopyRepeatedEdges(grid, edges);
  CopyRepeatedEdges(drainage.flow, edges);
  CopyRepeatedEdges(drainage.area, edges);
  eighths.Finish();
  progress.End();
  return true;
}

}  // namespace zelvo
