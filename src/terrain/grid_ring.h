// The neighbourhood of a grid point with the map's wrapping: on a wrapped map the last column
// (row) is a copy of the first, so the map's own points form a ring of width - 1 columns
// (height - 1 rows), and a step off one side comes back on the other.
#ifndef ZELVO_TERRAIN_GRID_RING_H_
#define ZELVO_TERRAIN_GRID_RING_H_

#include <cstdint>
#include <vector>

#include "core/raster.h"

namespace zelvo {

// The eight directions in a fixed order: west, east, north, south, then the diagonals north-west,
// north-east, south-west, south-east.
inline constexpr int kRingDx[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
inline constexpr int kRingDy[8] = {0, 0, -1, 1, -1, -1, 1, 1};

struct GridRing {
  uint32_t width;    // of the grid, for indices
  uint32_t columns;  // the map's own columns: width, or width - 1 with horizontal wrap
  uint32_t rows;     // the map's own rows: height, or height - 1 with vertical wrap
  bool horizontalWrap;
  bool verticalWrap;
  // The column one step west, here, east of each column (index 0, 1, 2), and the row one step
  // north, here, south of each row, or kNone beyond an edge that does not wrap: looked up rather
  // than computed, for the inner loops.
  static constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> column[3];
  std::vector<uint32_t> row[3];

  // The index of the neighbour of (x, y) in direction k; false beyond an edge that does not
  // wrap, and where wrapping leads back to the point itself (a ring of one column and one row).
  bool Neighbour(uint32_t x, uint32_t y, int k, uint32_t* index) const {
    const uint32_t c = column[kRingDx[k] + 1][x];
    const uint32_t r = row[kRingDy[k] + 1][y];
    if (c == kNone || r == kNone || (c == x && r == y)) return false;
    *index = c + r * width;
    return true;
  }
};

// The steps along one axis of `count` points, wrapping or not.
inline void RingSteps(uint32_t count, bool wrap, std::vector<uint32_t> (&steps)[3]) {
  for (auto& s : steps) s.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    steps[0][i] = i > 0 ? i - 1 : wrap ? count - 1 : GridRing::kNone;
    steps[1][i] = i;
    steps[2][i] = i + 1 < count ? i + 1 : wrap ? 0 : GridRing::kNone;
  }
}

inline GridRing RingOf(const HeightGrid& grid, bool horizontalWrap, bool verticalWrap) {
  const bool h = horizontalWrap && grid.Width() > 1;
  const bool v = verticalWrap && grid.Height() > 1;
  GridRing ring{grid.Width(),
                h ? grid.Width() - 1 : grid.Width(),
                v ? grid.Height() - 1 : grid.Height(),
                h,
                v,
                {},
                {}};
  RingSteps(ring.columns, h, ring.column);
  RingSteps(ring.rows, v, ring.row);
  return ring;
}

// Makes the copies true again: the last column equal to the first with horizontal wrap, the last
// row equal to the first with vertical wrap.
inline void CopyRingEdges(HeightGrid& grid, const GridRing& ring) {
  if (ring.horizontalWrap) {
    for (uint32_t y = 0; y < grid.Height(); ++y) grid.At(ring.columns, y) = grid.At(0, y);
  }
  if (ring.verticalWrap) {
    for (uint32_t x = 0; x < grid.Width(); ++x) grid.At(x, ring.rows) = grid.At(x, 0);
  }
}

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_GRID_RING_H_
