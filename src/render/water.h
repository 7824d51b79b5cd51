// Lakes and rivers drawn from a map's water: every lake floor, and each river as a round brush
// along its course whose width grows with the square root of the water it carries. The same
// water is painted over the colour map and written as a grey mask for engines' splat maps.
#ifndef ZELVO_RENDER_WATER_H_
#define ZELVO_RENDER_WATER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/raster.h"
#include "render/colour.h"
#include "render/picture.h"
#include "terrain/drainage.h"

namespace zelvo {

// The mask's levels.
inline constexpr uint8_t kMaskRiver = 255;
inline constexpr uint8_t kMaskLake = 128;

// A river's width in pixels is the square root of its area divided by kRiverWidthDivisor: 1 pixel
// for an area of 1296 points, 6 for 46656, whatever the river threshold. Its brush covers the
// points within half that width of its course (only the course itself below a width of 2).
inline constexpr double kRiverWidthDivisor = 36.0;

// The water colours, over the ramp.
inline constexpr Colour kRiverColour{200, 72, 24};  // blue, green, red
inline constexpr Colour kLakeColour{208, 96, 40};

// Marks the water of `drainage` in `mask`: kMaskLake on every lake floor, kMaskRiver on the
// land (heights of 0 and above) outside lakes that a river's brush covers, 0 elsewhere. Brushes
// cross wrapped edges and keep the repeated column and row equal to the first. Reports the step
// "Drawing rivers" with a unit per row to `progress`.
// REQUIRES: grid, drainage and mask of one size; drainage made from grid.
void MarkWater(const HeightGrid& grid, const Drainage& drainage, Raster<uint8_t>& mask,
               Progress& progress);

// Paints kLakeColour and kRiverColour over `pixels` where MarkWater marks lakes and rivers, point
// (x, y) at pixel (left + x, top + y). Reports nothing. REQUIRES: grid and drainage of one size,
// drainage made from grid; the map fits `pixels` at (left, top).
void PaintWater(const HeightGrid& grid, const Drainage& drainage, Raster<Colour>& pixels,
                uint32_t left = 0, uint32_t top = 0);

// Makes the water mask, reporting the step of MarkWater and the note "Compressing...": a picture
// that saves as an 8-bit grey PNG file. Returns null, with the reason in *error and nothing
// reported, when there is no memory for it.
std::unique_ptr<Picture> MakeWaterMask(const HeightGrid& grid, const Drainage& drainage,
                                       Progress& progress, std::string* error);

}  // namespace zelvo

#endif  // ZELVO_RENDER_WATER_H_
