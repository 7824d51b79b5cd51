// The points of a grid and their eight neighbours, with the map's wrapping: how the edges join
// (one spelling of the wrap flags), one order of the eight directions, and the copy of the
// repeated edges. A wrapped map repeats its first column as its last (its first row as its last):
// its own points form a ring of width - 1 columns (height - 1 rows), a step off one side comes back
// on the other, and the repeated points are copies. Every stage and picture that looks at
// neighbours takes them from here.
#ifndef ZELVO_CORE_WRAPPED_GRID_H_
#define ZELVO_CORE_WRAPPED_GRID_H_

#include <algorithm>
#include <cstdint>

#include "core/raster.h"

namespace zelvo {

// How the grid's edges join.
struct GridEdges {
  bool horizontalWrap = false;  // the left and right edges join: the last column repeats the first
  bool verticalWrap = false;    // the top and bottom edges join: the last row repeats the first
};

// The eight directions, in the one order every stage uses: the four sides west, east, north,
// south, then the diagonals north-west, north-east, south-west, south-east. Row 0 is north.
// Directions 0 to 3 (below kSides) are one grid step long, the others the square root of 2.
inline constexpr int kDirectionDx[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
inline constexpr int kDirectionDy[8] = {0, 0, -1, 1, -1, -1, 1, 1};
inline constexpr int kSides = 4;

// The direction back: west and east, north and south, north-west and south-east, north-east and
// south-west.
constexpr int Opposite(int direction) {
  return direction < kSides ? direction ^ 1 : 11 - direction;
}

// The index `distance` points before (AxisBack) or after (AxisOn) index i along an axis of `count`
// points, the repeated last point of a wrapped axis included: within the axis, that index; beyond
// its ends, across the seam where the axis wraps (a ring of count - 1 points: one point back from
// the first is the last but one) and UINT32_MAX (kNone) where it does not. For the displacement
// and the pictures, which read the repeated points too.
// REQUIRES: distance < count - 1 where the axis wraps; i < count.
inline uint32_t AxisBack(uint32_t i, uint32_t distance, uint32_t count, bool wrap) {
  return i >= distance ? i - distance : wrap ? i + (count - 1) - distance : UINT32_MAX;
}
inline uint32_t AxisOn(uint32_t i, uint32_t distance, uint32_t count, bool wrap) {
  return distance < count - i ? i + distance : wrap ? i + distance - (count - 1) : UINT32_MAX;
}

// The map's own points of a grid of width x height with the given edges, and their neighbours.
// A flag wraps only a grid more than one point across. Cheap to make; holds no storage.
class WrappedGrid {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;  // no neighbour: beyond an edge that does not wrap,
                                                 // as AxisBack and AxisOn

  WrappedGrid(uint32_t width, uint32_t height, GridEdges edges)
      : width_(width),
        columns_(edges.horizontalWrap && width > 1 ? width - 1 : width),
        rows_(edges.verticalWrap && height > 1 ? height - 1 : height),
        edges_{edges.horizontalWrap && width > 1, edges.verticalWrap && height > 1},
        inverseWidth_(1.0 / width),
        innerColumns_(columns_ >= 3 ? columns_ - 2 : 0),
        innerRows_(rows_ >= 3 ? rows_ - 2 : 0) {
    for (int d = 0; d < 8; ++d) {
      offset_[d] =
          static_cast<uint32_t>(kDirectionDx[d]) + static_cast<uint32_t>(kDirectionDy[d]) * width;
    }
  }

  uint32_t Width() const { return width_; }      // of the grid, for indices x + y x width
  uint32_t Columns() const { return columns_; }  // the map's own columns
  uint32_t Rows() const { return rows_; }        // the map's own rows
  uint64_t Count() const { return uint64_t{columns_} * rows_; }  // the map's own points
  GridEdges Edges() const { return edges_; }                     // the edges that wrap

  // Whether (x, y) lies on an edge that does not wrap, where water leaves the map.
  bool OnOpenEdge(uint32_t x, uint32_t y) const {
    return (!edges_.horizontalWrap && (x == 0 || x + 1 == columns_)) ||
           (!edges_.verticalWrap && (y == 0 || y + 1 == rows_));
  }

  // Whether all eight neighbours of (x, y) lie inside the grid, at the fixed offsets.
  bool Inner(uint32_t x, uint32_t y) const { return x - 1 < innerColumns_ && y - 1 < innerRows_; }

  // The index step to the neighbour in direction d away from the edges, modulo 2^32.
  uint32_t Offset(int d) const { return offset_[d]; }

  // The column and row of point p: p / width by a multiplication. (p + 0.5) / width lies at least
  // half a column's share, 0.5 / width, away from any whole number, far more than the rounding
  // of the product, which stays below row x 2^-52.
  void Place(uint32_t p, uint32_t* x, uint32_t* y) const {
    *y = static_cast<uint32_t>((p + 0.5) * inverseWidth_);
    *x = p - *y * width_;
  }

  // The column west and east of column x, the row north and south of row y: across an edge that
  // wraps, kNone beyond one that does not.
  uint32_t West(uint32_t x) const {
    return x > 0 ? x - 1 : edges_.horizontalWrap ? columns_ - 1 : kNone;
  }
  uint32_t East(uint32_t x) const {
    return x + 1 < columns_ ? x + 1 : edges_.horizontalWrap ? 0 : kNone;
  }
  uint32_t North(uint32_t y) const {
    return y > 0 ? y - 1 : edges_.verticalWrap ? rows_ - 1 : kNone;
  }
  uint32_t South(uint32_t y) const {
    return y + 1 < rows_ ? y + 1 : edges_.verticalWrap ? 0 : kNone;
  }

  // The neighbour of point p, at (x, y), in direction d: kNone beyond an edge that does not wrap,
  // and where wrapping leads back to p itself (a ring of one column and one row).
  uint32_t Neighbour(uint32_t p, uint32_t x, uint32_t y, int d) const {
    if (Inner(x, y)) return p + offset_[d];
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
    if (Inner(x, y)) {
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
    const uint32_t c = kDirectionDx[d] < 0 ? West(x) : kDirectionDx[d] > 0 ? East(x) : x;
    const uint32_t r = kDirectionDy[d] < 0 ? North(y) : kDirectionDy[d] > 0 ? South(y) : y;
    return c == kNone || r == kNone ? kNone : c + r * width_;
  }

  uint32_t width_;
  uint32_t columns_;
  uint32_t rows_;
  GridEdges edges_;
  double inverseWidth_;
  uint32_t innerColumns_;
  uint32_t innerRows_;
  uint32_t offset_[8];
};

// Makes the repeated last column (row) of a wrapped map a copy of the first: the columns first,
// then the whole last row.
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

}  // namespace zelvo

#endif  // ZELVO_CORE_WRAPPED_GRID_H_
