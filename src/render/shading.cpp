#include "render/shading.h"

#include <algorithm>

#include "render/hillshade.h"

namespace zelvo {

void ShadeRows(const HeightGrid& grid, const Raster<uint8_t>& shade, Raster<Colour>& pixels,
               uint32_t first, uint32_t end) {
  static_assert(sizeof(Colour) == 3, "a colour is three bytes");
  const uint32_t width = grid.Width();
  // A piece of a row at a time: first each byte's shade (the flat level for the sea and NaN,
  // which leaves a channel as it is), then every byte by its shade, in a loop without branches
  // that the compiler does many bytes at a time.
  constexpr uint32_t kPiece = 1024;
  uint8_t factors[3 * kPiece];
  for (uint32_t y = first; y < end; ++y) {
    const float* heights = grid.Data() + size_t{y} * width;
    const uint8_t* levels = shade.Data() + size_t{y} * width;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(pixels.Data() + size_t{y} * width);
    for (uint32_t x0 = 0; x0 < width; x0 += kPiece) {
      const uint32_t n = std::min(kPiece, width - x0);
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t s = heights[x0 + i] >= 0.0f ? levels[x0 + i] : kFlatShade;
        factors[3 * i] = factors[3 * i + 1] = factors[3 * i + 2] = s;
      }
      uint8_t* piece = bytes + 3 * size_t{x0};
      for (uint32_t i = 0; i < 3 * n; ++i) piece[i] = ShadeChannel(piece[i], factors[i]);
    }
  }
}

void ShadeColours(const HeightGrid& grid, const Raster<uint8_t>& shade, Raster<Colour>& pixels) {
  ShadeRows(grid, shade, pixels, 0, grid.Height());
}

}  // namespace zelvo
