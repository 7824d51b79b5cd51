#include "render/shading.h"

#include "render/hillshade.h"

namespace zelvo {

uint8_t ShadeChannel(uint8_t channel, uint8_t shade) {
  // In whole numbers, so that it is exact on every machine: at most 255 x 255 + 90.
  const unsigned value = (unsigned{channel} * shade + kFlatShade / 2) / kFlatShade;
  return static_cast<uint8_t>(value < 255u ? value : 255u);
}

void ShadeColours(const HeightGrid& grid, const Raster<uint8_t>& shade, Raster<Colour>& pixels) {
  const float* heights = grid.Data();
  const uint8_t* levels = shade.Data();
  Colour* out = pixels.Data();
  const size_t count = grid.Count();
  for (size_t i = 0; i < count; ++i) {
    // A NaN height fails the test and is left as it is, like the sea.
    if (!(heights[i] >= 0.0f)) continue;
    const uint8_t s = levels[i];
    out[i] = Colour{ShadeChannel(out[i].blue, s), ShadeChannel(out[i].green, s),
                    ShadeChannel(out[i].red, s)};
  }
}

}  // namespace zelvo
