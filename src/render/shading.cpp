#include "render/shading.h"

#include "render/hillshade.h"

namespace zelvo {

uint8_t ShadeChannel(uint8_t channel, uint8_t shade) {
  // In whole numbers, so that it is exact on every machine: at most 255 x 255 + 90.
  const unsigned value = (unsigned{channel} * shade + kFlatShade / 2) / kFlatShade;
  return static_cast<uint8_t>(value < 255u ? value : 255u);
}

void ShadeRows(const HeightGrid& grid, const Raster<uint8_t>& shade, Raster<Colour>& pixels,
               uint32_t first, uint32_t end) {
  const size_t from = size_t{first} * grid.Width();
  const size_t to = size_t{end} * grid.Width();
  const float* heights = grid.Data();
  const uint8_t* levels = shade.Data();
  Colour* out = pixels.Data();
  for (size_t i = from; i < to; ++i) {
    // A NaN height fails the test and is left as it is, like the sea.
    if (!(heights[i] >= 0.0f)) continue;
    const uint8_t s = levels[i];
    out[i] = Colour{ShadeChannel(out[i].blue, s), ShadeChannel(out[i].green, s),
                    ShadeChannel(out[i].red, s)};
  }
}

void ShadeColours(const HeightGrid& grid, const Raster<uint8_t>& shade, Raster<Colour>& pixels) {
  ShadeRows(grid, shade, pixels, 0, grid.Height());
}

}  // namespace zelvo
