// The neighbourhood of a grid point with the map's wrapping: on a wrapped map the last column
// (row) is a copy of the first, so the map's own points form a ring of width - 1 columns
// (height - 1 rows), and a step off one side comes back on the other.
#ifndef ZELVO_TERRAIN_GRID_RING_H_
#define ZELVO_TERRAIN_GRID_RING_H_

#include <cstdint>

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

  // The index of the neighbour of (x, y) in direction k; false beyond an edge that does not
  // wrap, and where wrapping leads back to the point itself (a ring of one column or row).
  bool Neighbour(uint32_t x, uint32_t y, int k, uint32_t* index) const {
    int64_t nx = int64_t{x} + kRingDx[k];
    int64_t ny = int64_t{y} + kRingDy[k];
    if (nx < 0 || nx >= columns) {
      if (!horizontalWrap) return false;
      nx = (nx + columns) % columns;
    }
    if (ny < 0 || ny >= rows) {
      if (!verticalWrap) return false;
      ny = (ny + rows) % rows;
    }
    if (nx == x && ny == y) return false;
    *index = static_cast<uint32_t>(nx) + static_cast<uint32_t>(ny) * width;
    return true;
  }
};

inline GridRing RingOf(const HeightGrid& grid, bool horizontalWrap, bool verticalWrap) {
  const bool h = horizontalWrap && grid.Width() > 1;
  const bool v = verticalWrap && grid.Height() > 1;
  return {grid.Width(), h ? grid.Width() - 1 : grid.Width(), v ? grid.Height() - 1 : grid.Height(),
          h, v};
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
