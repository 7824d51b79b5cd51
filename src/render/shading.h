// Shaded relief: the colour map's land lit by the hillshade, a step of its own over the finished
// pixels. Each channel is scaled by shade / 181, the hillshade's level for flat ground, and
// clamped to 255: flat land keeps exactly its colour, slopes facing the light are brighter (up to
// 255 / 181, about 1.4 times) and those facing away darker, down to nearly black; the sea, a
// height below 0 (or NaN), keeps its colour.
#ifndef ZELVO_RENDER_SHADING_H_
#define ZELVO_RENDER_SHADING_H_

#include <cstdint>

#include "core/raster.h"
#include "render/colour.h"
#include "render/hillshade.h"

namespace zelvo {

// One channel of a land pixel: (channel x shade + 90) / 181, rounded to nearest, at most 255. In
// whole numbers, so that it is exact on every machine, and in 16 bits (at most 255 x 255 + 90),
// so that a loop of them is done many at a time.
inline uint8_t ShadeChannel(uint8_t channel, uint8_t shade) {
  const uint16_t value = static_cast<uint16_t>(
      static_cast<uint16_t>(static_cast<uint16_t>(channel * shade) + kFlatShade / 2) / kFlatShade);
  return static_cast<uint8_t>(value < 255u ? value : 255u);
}

// Shades every land point of `pixels` by `shade`.
// REQUIRES: grid, shade and pixels have the same width and height and storage.
void ShadeColours(const HeightGrid& grid, const Raster<uint8_t>& shade, Raster<Colour>& pixels);

// ShadeColours for the rows [first, end) alone.
void ShadeRows(const HeightGrid& grid, const Raster<uint8_t>& shade, Raster<Colour>& pixels,
               uint32_t first, uint32_t end);

}  // namespace zelvo

#endif  // ZELVO_RENDER_SHADING_H_
