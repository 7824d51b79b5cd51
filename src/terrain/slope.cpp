#include "terrain/slope.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <new>

#include "core/row_bands.h"

namespace zelvo {

namespace {

// Row r of the map's own points raised to sea level at indices 1 to columns, with the columns
// beyond its ends at 0 and columns + 1: across a wrapped edge the other end, else the end itself.
void PaddedRow(const HeightGrid& grid, const WrappedGrid& ring, uint32_t r, double* row) {
  const float* heights = grid.Data() + size_t{r} * grid.Width();
  const uint32_t columns = ring.Columns();
  for (uint32_t x = 0; x < columns; ++x) {
    row[x + 1] = heights[x] > 0.0f ? static_cast<double>(heights[x]) : 0.0;
  }
  const bool wrap = ring.Edges().horizontalWrap;
  row[0] = wrap ? row[columns] : row[1];
  row[columns + 1] = wrap ? row[1] : row[columns];
}

}  // namespace

bool ComputeSlope(const HeightGrid& grid, uint32_t sectionSize, GridEdges edges,
                  Raster<float>& slope, unsigned threads) {
  std::atomic<bool> failed{false};
  const WrappedGrid ring(grid.Width(), grid.Height(), edges);
  const uint32_t columns = ring.Columns();
  // Horn's gradient is a height difference over 8 steps; a step is 10 / sectionSize heights.
  const double scale = sectionSize / 80.0;
  ForRowBands(ring.Rows(), threads, 64, [&](uint32_t first, uint32_t end) {
    const size_t stride = size_t{columns} + 2;
    const std::unique_ptr<double[]> rows(new (std::nothrow) double[3 * stride]);
    if (rows == nullptr) {
      failed = true;
      return;
    }
    double* north = rows.get();
    double* middle = north + stride;
    double* south = middle + stride;
    for (uint32_t y = first; y < end; ++y) {
      const uint32_t n = ring.North(y), s = ring.South(y);
      PaddedRow(grid, ring, n == WrappedGrid::kNone ? y : n, north);
      PaddedRow(grid, ring, y, middle);
      PaddedRow(grid, ring, s == WrappedGrid::kNone ? y : s, south);
      float* out = slope.Data() + size_t{y} * slope.Width();
      for (uint32_t x = 0; x < columns; ++x) {
        const double* a = north + x;
        const double* b = middle + x;
        const double* c = south + x;
        const double east = (a[2] + 2.0 * b[2] + c[2]) - (a[0] + 2.0 * b[0] + c[0]);
        const double down = (c[0] + 2.0 * c[1] + c[2]) - (a[0] + 2.0 * a[1] + a[2]);
        out[x] = static_cast<float>(std::sqrt(east * east + down * down) * scale);
      }
      if (ring.Edges().horizontalWrap) out[columns] = out[0];
    }
  });
  if (ring.Edges().verticalWrap) {
    std::copy_n(slope.Data(), slope.Width(), slope.Data() + size_t{ring.Rows()} * slope.Width());
  }
  return !failed;
}

}  // namespace zelvo
