/*
 * Turns a drainage analysis into water: lakes where the flood's flow code carries kLake, and
 * rivers as round brushes centred on each land point whose drained area reaches the river
 * threshold, wider as the area grows. One walk over the grid feeds three uses: a byte mask of
 * levels, water colours painted into a picture at an offset, and a PNG mask picture built from
 * that byte mask.
 */
#include "render/water.h"

#include <cmath>
#include <cstring>

namespace zelvo {

namespace {

// Calls plot(index, level) for every point of water, kMaskLake or kMaskRiver; a point may be
// plotted more than once, always with the same level, so the order does not matter. With a
// progress, reports "Drawing rivers" with a unit per row.
template <typename Plot>
void ForEachWaterPoint(const HeightGrid& grid, const Drainage& drainage, Progress* progress,
                       Plot plot) {
  const uint32_t width = grid.Width();
  const uint32_t height = grid.Height();
  const WrappedGrid& ring = drainage.flood.grid;
  const bool hwrap = ring.Edges().horizontalWrap;
  const bool vwrap = ring.Edges().verticalWrap;
  const int64_t columns = ring.Columns();
  const int64_t rows = ring.Rows();
  const float* z = grid.Data();
  const uint8_t* code = drainage.flood.flow.Data();
  const uint32_t* area = drainage.area.Data();

  // A river over (x, y), one of the distinct points, and over its repeats.
  const auto river = [&](int64_t x, int64_t y) {
    const size_t p = static_cast<size_t>(x + y * width);
    // Lakes keep their lake level, and sea or NaN heights stay unmarked, so a brush never spills
    // river onto them.
    if ((code[p] & kLake) != 0 || !(z[p] >= 0.0f)) return;
    plot(p, kMaskRiver);
    // On a wrapped grid, column 0 and row 0 are repeated at column `columns` and row `rows`, so a
    // plot there is copied to each repeat, and the corner is copied to all three.
    if (hwrap && x == 0) plot(p + columns, kMaskRiver);
    if (vwrap && y == 0) plot(p + rows * width, kMaskRiver);
    if (hwrap && vwrap && x == 0 && y == 0) plot(p + columns + rows * width, kMaskRiver);
  };

  if (progress != nullptr) progress->Begin("Drawing rivers");
  for (uint32_t y = 0; y < height; ++y) {
    if (progress != nullptr) progress->Unit();
    for (uint32_t x = 0; x < width; ++x) {
      const size_t p = x + size_t{y} * width;
      // Lakes are marked before the repeat check, so repeated lake points are set directly rather
      // than copied.
      if ((code[p] & kLake) != 0) {
        plot(p, kMaskLake);
        continue;
      }
      // A repeated point's brush is drawn from the point it repeats.
      if (x >= columns || y >= rows || area[p] < drainage.riverArea || !(z[p] >= 0.0f)) continue;
      // The radius grows with the square root of the area; for example, half 2.5 gives reach 6.25
      // and r 2, so the 5 x 5 square loses its four corners (8 > 6.25) and 21 points are drawn.
      const double half = 0.5 * std::sqrt(static_cast<double>(area[p])) / kRiverWidthDivisor;
      const double reach = half * half;
      const int64_t r = static_cast<int64_t>(half);
      for (int64_t dy = -r; dy <= r; ++dy) {
        int64_t ny = y + dy;
        if (ny < 0 || ny >= rows) {
          if (!vwrap) continue;
          // Brings an offset past either edge back into range; % alone would leave a negative
          // result for a negative offset.
          ny = (ny % rows + rows) % rows;
        }
        for (int64_t dx = -r; dx <= r; ++dx) {
          if (static_cast<double>(dx * dx + dy * dy) > reach && (dx != 0 || dy != 0)) continue;
          int64_t nx = x + dx;
          if (nx < 0 || nx >= columns) {
            if (!hwrap) continue;
            nx = (nx % columns + columns) % columns;
          }
          river(nx, ny);
        }
      }
    }
  }
  if (progress != nullptr) progress->End();
}

}  // namespace

void MarkWater(const HeightGrid& grid, const Drainage& drainage, Raster<uint8_t>& mask,
               Progress& progress) {
  uint8_t* levels = mask.Data();
  // Zero means no water; the walk writes only water points, so the mask has to be cleared first.
  std::memset(levels, 0, mask.Count());
  ForEachWaterPoint(grid, drainage, &progress,
                    [levels](size_t p, uint8_t level) { levels[p] = level; });
}

void PaintWater(const HeightGrid& grid, const Drainage& drainage, Raster<Colour>& pixels,
                uint32_t left, uint32_t top) {
  Colour* colours = pixels.Data();
  const Colour water[2] = {kRiverColour, kLakeColour};
  // With no offset and equal widths, a grid index is also a pixel index; otherwise each index is
  // split into a column and a row and then shifted.
  if (left == 0 && top == 0 && pixels.Width() == grid.Width()) {
    ForEachWaterPoint(grid, drainage, nullptr, [colours, &water](size_t p, uint8_t level) {
      // Index 1 is the lake colour and 0 the river colour.
      colours[p] = water[level == kMaskLake];
    });
    return;
  }
  const uint32_t width = grid.Width();
  ForEachWaterPoint(grid, drainage, nullptr, [&](size_t p, uint8_t level) {
    pixels.At(left + static_cast<uint32_t>(p % width), top + static_cast<uint32_t>(p / width)) =
        water[level == kMaskLake];
  });
}

std::unique_ptr<Picture> MakeWaterMask(const HeightGrid& grid, const Drainage& drainage,
                                       Progress& progress, std::string* error) {
  std::unique_ptr<RasterPicture<uint8_t>> picture = NewRasterPicture<uint8_t>(
      grid.Width(), grid.Height(), FileFormat::kPng, "not enough memory for the river mask", error);
  // On failure the reason is already in *error and no point is walked.
  if (picture == nullptr) return nullptr;
  MarkWater(grid, drainage, picture->Pixels(), progress);
  progress.Note("Compressing...");
  return picture;
}

}  // namespace zelvo
