// The grey heightmap: heights from a floor up to 1 spread linearly over the grey levels, 0 to 255
// in an 8-bit grey PNG file or 0 to 65535 in a 16-bit one; or, on request, the heights of any
// other range, such as the map's own lowest to highest.
#ifndef ZELVO_RENDER_HEIGHTMAP_H_
#define ZELVO_RENDER_HEIGHTMAP_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/raster.h"
#include "render/picture.h"

namespace zelvo {

// The grey level of one height: clamped to [floor, 1], scaled to [0, 1] in double and rounded to
// float, times 255 in double, truncated. Below the floor is 0, from 1 up 255; NaN is 0.
// REQUIRES: floor < 1.
uint8_t GreyLevel(float height, float floor);

// The 16-bit level of one height, computed as the 8-bit one over a floor of 0: clamped to [0, 1]
// in float, times 65535 in double, truncated. Below 0 is 0, from 1 up 65535; NaN is 0.
uint16_t Level16(float height);

// Which heights a heightmap's levels stand for: `low` is level 0, `high` the top level, and the
// levels between are spread evenly over the heights between them. The default is the
// heightmap's own range, from sea level to height 1.
struct LevelRange {
  double low = 0.0;
  double high = 1.0;  // above low, but for a map whose every finite height is the same
  bool operator==(const LevelRange&) const = default;
};

// The level of one height among the levels 0 to `top` (255 or 65535):
// trunc(top x clamp((height - low) / (high - low), 0, 1)), the subtraction and the division in
// double from the float height. NaN gives 0, and so does every height of a range whose low
// equals its high. Over the default range this is GreyLevel(height, 0) for 255 levels and
// Level16(height) for 65535: subtracting 0 and dividing by 1 change no double.
uint16_t RangeLevel(float height, const LevelRange& range, uint32_t top);

// The lowest and highest finite heights of `grid`, the range that keeps every height apart from
// the others; the default range when no height is finite.
LevelRange FullLevelRange(const HeightGrid& grid);

// Makes the heightmap of `grid` with levels of `bits` bits over `range` (by default a floor of
// 0, as GreyLevel and Level16 compute it), reporting the step "Building heightmap" with a unit
// per row and the note "Compressing...": a picture that saves as a grey PNG file of that depth.
// Returns null, with the reason in *error and nothing reported, when there is no memory for the
// levels. REQUIRES: bits is 8 or 16.
std::unique_ptr<Picture> MakeHeightmap(const HeightGrid& grid, unsigned bits,
                                       const LevelRange& range, Progress& progress,
                                       std::string* error);

}  // namespace zelvo

#endif  // ZELVO_RENDER_HEIGHTMAP_H_
