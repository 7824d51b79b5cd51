// The hillshade: how much light each point of the map receives from a lamp at 45 degrees above
// the horizon, as grey levels 1 to 255 (a flat point 181), by Horn's 3 x 3 gradient with unit
// spacing, the map north-up, the sea raised to sea level. It shades the colour map and is a file
// of its own.
#ifndef ZELVO_RENDER_HILLSHADE_H_
#define ZELVO_RENDER_HILLSHADE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/progress.h"
#include "core/raster.h"
#include "core/wrapped_grid.h"
#include "render/picture.h"

namespace zelvo {

// The level of a flat point: 1 + 254 x sin 45 degrees = 180.6, rounded.
inline constexpr uint8_t kFlatShade = 181;

struct HillshadeLight {
  double zFactor = 1;             // vertical exaggeration, > 0
  double azimuth = 315;           // degrees clockwise from north: 315 is the upper left
  bool multidirectional = false;  // four lights (225, 270, 315, 360) weighted by the aspect
  GridEdges edges{};              // the edges across which the map wraps
};

// Fills `shade` with the hillshade of `grid`, reporting the step "Shading" with a unit per row.
// A height below 0, or NaN, counts as 0. The 3 x 3 window of a point at an edge that does not
// wrap is completed by extrapolation, 2 x edge - next, except that in the first and last row the
// missing column repeats the edge column; across an edge that wraps, the neighbour is the one on
// the other side (the first and last column, or row, are the same points). Each value is
// 1 + 254 x cos(angle of incidence) (1 where the point faces away), rounded to nearest. Works on
// up to `threads` threads, with the same result for any number.
// REQUIRES: shade has the grid's width and height and storage; the grid is at least 2 x 2.
void ComputeHillshade(const HeightGrid& grid, const HillshadeLight& light, Raster<uint8_t>& shade,
                      Progress& progress, unsigned threads = 1);

// An empty picture of width x height that saves as an 8-bit grey PNG file. Returns null, with
// the reason in *error, when there is no memory for it.
std::unique_ptr<RasterPicture<uint8_t>> NewHillshadePicture(uint32_t width, uint32_t height,
                                                            std::string* error);

// Copies `shade` into `picture` and notes "Compressing...".
// REQUIRES: both have the same width and height.
void FillHillshadePicture(const Raster<uint8_t>& shade, RasterPicture<uint8_t>& picture,
                          Progress& progress);

}  // namespace zelvo

#endif  // ZELVO_RENDER_HILLSHADE_H_
