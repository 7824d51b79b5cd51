#include "terrain/drainage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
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

  // The neighbour of point p in direction d, or kNone.
  uint32_t Neighbour(uint32_t p, int d) const {
    uint32_t x, y;
    Place(p, &x, &y);
    if (x - 1 < innerColumns_ && y - 1 < innerRows_) return p + offset_[d];
    const uint32_t q = EdgeNeighbour(x, y, d);
    return q == p ? kNone : q;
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
  uint32_t bits = std::bit_cast<uint32_t>(height);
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
                         Raster<uint32_t>& order, Progress& progress) {
  const uint32_t width = grid.Width();
  const Neighbourhood hood(width, grid.Height(), edges);
  float* z = grid.Data();
  uint8_t* code = flow.Data();
  uint32_t* out = order.Data();
  progress.Begin("Filling depressions");
  Eighths eighths(progress, hood.Count());
  std::memset(code, kUnvisited, flow.Count());

  // The outlets. The sea is settled from the start, in raster order, and the land beside it waits
  // in the queue, flowing to the sea until settled; so do the points on the open edges, so that
  // each drains into the map where it can.
  FloodQueue queue;
  uint32_t tail = 0;
  for (uint32_t y = 0; y < hood.Rows(); ++y) {
    for (uint32_t x = 0; x < hood.Columns(); ++x) {
      const uint32_t p = x + y * width;
      if (z[p] < 0.0f) {
        code[p] = kOutlet;
        out[tail++] = p;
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
        queue.Push(p, z[p]);
      }
    }
  }
  if (sea == 0 && queue.Empty()) {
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
    out[tail++] = lowest;
  }

  // Barnes, Lehman and Mulla's priority flood, with a plain first-in first-out queue for the points
  // that a flood reaches at or below its level. That queue is `order` itself: points are written
  // to it as they are reached at the flood's level or taken from the priority queue, and
  // settled from `head` on, so `order` ends as the order in which points were settled. Every point
  // is settled after the point that reached it, and the flood's level never falls, so each point
  // comes after the lower neighbour it flows to.
  uint32_t head = sea;
  try {
    for (;;) {
      while (head < tail) {
        if ((head & 0xFFF) == 0) eighths.At(head);
        const uint32_t c = out[head++];
        const float level = z[c];
        uint32_t n[8];
        hood.Gather(c, n);
        int steepest = -1;
        double steepestSlope = 0.0;
        for (int d = 0; d < 8; ++d) {
          const uint32_t q = n[d];
          if (q == kNone) continue;
          const float h = z[q];
          if (code[q] == kUnvisited) {
            // Reached from c: it flows back to c unless it finds a lower neighbour when settled.
            uint8_t reached = static_cast<uint8_t>((d + 4) & 7);
            if (!(h > level)) {
              if (h < level) {
                z[q] = level;
                reached |= kFilled;
              }
              out[tail++] = q;
            } else {
              queue.Push(q, h);
            }
            code[q] = reached;
          } else if (h < level) {
            // A settled point below (heights are final once reached): the slope towards it.
            double slope = static_cast<double>(level) - h;
            if ((d & 1) != 0) slope *= kInverseSqrt2;
            if (slope > steepestSlope) {
              steepest = d;
              steepestSlope = slope;
            }
          }
        }
        if (steepest >= 0) code[c] = static_cast<uint8_t>((code[c] & kFilled) | steepest);
      }
      if (queue.Empty()) break;
      out[tail++] = queue.Pop();
    }
  } catch (const std::bad_alloc&) {
    progress.End();
    return 0;
  }
  CopyRepeatedEdges(grid, edges);
  CopyRepeatedEdges(flow, edges);
  eighths.Finish();
  progress.End();
  return tail;
}

bool RouteWater(HeightGrid& grid, Drainage& drainage, Progress& progress) {
  const GridEdges edges = drainage.edges;
  Raster<uint32_t> order(grid.Width(), grid.Height());
  if (order.Data() == nullptr) return false;
  const uint32_t count = FillDepressions(grid, edges, drainage.flow, order, progress);
  if (count == 0) return false;

  const Neighbourhood hood(grid.Width(), grid.Height(), edges);
  float* z = grid.Data();
  uint8_t* code = drainage.flow.Data();
  uint32_t* area = drainage.area.Data();
  const uint32_t* out = order.Data();
  progress.Begin("Routing water");
  Eighths eighths(progress, uint64_t{count} * 2);

  // Drainage areas, from the sources down: each point hands its area on to its receiver, which
  // comes earlier in the order.
  for (uint32_t k = 0; k < count; ++k) area[out[k]] = 1;
  for (uint32_t k = count; k-- > 0;) {
    eighths.At(count - 1 - k);
    const uint32_t p = out[k];
    const uint32_t r = ReceiverIndex(hood, p, code[p]);
    if (r != kNone) area[r] += area[p];
  }

  // Lakes, from the outlets up: a filled point takes the state of the filled point it drains to,
  // and where it drains out of its depression, it holds water if the point it spills to is a river.
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t p = out[k];
    if ((code[p] & kFilled) == 0) continue;
    const uint32_t r = ReceiverIndex(hood, p, code[p]);
    const bool wet =
        (code[r] & kFilled) != 0 ? (code[r] & kLake) != 0 : area[r] >= drainage.riverArea;
    if (wet) code[p] |= kLake;
  }

  // River beds, from the outlets up, so that each receiver is carved before the points that drain
  // into it. A point that is not carved keeps its filled height, which is at least its receiver's
  // filled height and so at least the receiver's carved height: along the receivers the heights
  // still never rise, and the comparisons below keep that exactly, in float.
  const double threshold = drainage.riverArea;
  for (uint32_t k = 0; k < count; ++k) {
    eighths.At(count + k);
    const uint32_t p = out[k];
    if (area[p] < drainage.riverArea || (code[p] & kFilled) != 0) continue;
    const uint32_t r = ReceiverIndex(hood, p, code[p]);
    if (r == kNone) continue;
    const double depth =
        std::min(kMaxBedDepth, kBedDepth * std::sqrt(static_cast<double>(area[p]) / threshold));
    float bed = static_cast<float>(z[p] - depth);
    if (z[p] >= 0.0f && bed < 0.0f) bed = 0.0f;  // land stays land
    z[p] = std::max(bed, z[r]);
  }
  CopyRepeatedEdges(grid, edges);
  CopyRepeatedEdges(drainage.flow, edges);
  CopyRepeatedEdges(drainage.area, edges);
  eighths.Finish();
  progress.End();
  return true;
}

}  // namespace zelvo
