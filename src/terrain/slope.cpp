#include "terrain/slope.h"

#include <cmath>
#include <vector>

#include "core/row_bands.h"
#include "terrain/grid_ring.h"

namespace zelvo {

namespace {

// Row r of the ring raised to sea level at indices 1 to columns, with the columns beyond its
// ends at 0 and columns + 1: across a wrapped edge the ring's other end, else the end itself.
void PaddedRow(const HeightGrid& grid, const GridRing& ring, uint32_t r, double* row) {
  const float* heights = grid.Data() + size_t{r} * grid.Width();
  for (uint32_t x = 0; x < ring.columns; ++x) {
    row[x + 1] = heights[x] > 0.0f ? static_cast<double>(heights[x]) : 0.0;
  }
  row[0] = ring.horizontalWrap ? row[ring.columns] : row[1];
  row[ring.columns + 1] = ring.horizontalWrap ? row[1] : row[ring.columns];
}

}  // namespace

void ComputeSlope(const HeightGrid& grid, uint32_t sectionSize, bool horizontalWrap,
                  bool verticalWrap, Raster<float>& slope, unsigned threads) {
  const GridRing ring = RingOf(grid, horizontalWrap, verticalWrap);
  // Horn's gradient is a height difference over 8 steps; a step is 10 / sectionSize heights.
  const double scale = sectionSize / 80.0;
  ForRowBands(ring.rows, threads, 64, [&](uint32_t first, uint32_t end) {
    const size_t stride = size_t{ring.columns} + 2;
    std::vector<double> rows(3 * stride);
    double* north = rows.data();
    double* middle = north + stride;
    double* south = middle + stride;
    for (uint32_t y = first; y < end; ++y) {
      const uint32_t n = ring.row[0][y], s = ring.row[2][y];
      PaddedRow(grid, ring, n == GridRing::kNone ? y : n, north);
      PaddedRow(grid, ring, y, middle);
      PaddedRow(grid, ring, s == GridRing::kNone ? y : s, south);
      float* out = slope.Data() + size_t{y} * slope.Width();
      for (uint32_t x = 0; x < ring.columns; ++x) {
        const double* a = north + x;
        const double* b = middle + x;
        const double* c = south + x;
        const double east = (a[2] + 2.0 * b[2] + c[2]) - (a[0] + 2.0 * b[0] + c[0]);
        const double down = (c[0] + 2.0 * c[1] + c[2]) - (a[0] + 2.0 * a[1] + a[2]);
        out[x] = static_cast<float>(std::sqrt(east * east + down * down) * scale);
      }
      if (ring.horizontalWrap) out[ring.columns] = out[0];
    }
  });
  if (ring.verticalWrap) {
    std::copy_n(slope.Data(), slope.Width(), slope.Data() + size_t{ring.rows} * slope.Width());
  }
}

}  // namespace zelvo
