// The splat map: at each point the weights of four texture layers for an engine's terrain
// shader, 8 bits each, summing to exactly 255: red rock on steep slopes, green grass or forest,
// blue sand on beaches, river banks and in deserts, alpha snow where the land is high and cold.
#ifndef ZELVO_RENDER_SPLAT_H_
#define ZELVO_RENDER_SPLAT_H_

#include <cstdint>

#include "core/raster.h"
#include "render/biomes.h"
#include "render/image_file.h"

namespace zelvo {

// One point's weights, in the order of an RGBA pixel. rock + grass + sand + snow == 255.
struct SplatWeights {
  uint8_t rock;   // red
  uint8_t grass;  // green
  uint8_t sand;   // blue
  uint8_t snow;   // alpha
};
static_assert(sizeof(SplatWeights) == 4 && alignof(SplatWeights) == 1, "RGBA bytes");

template <>
struct PixelFormatOf<SplatWeights> {
  static constexpr PixelFormat value = PixelFormat::kRgba32;
};

// Where each layer comes in: by the slope's tangent, degrees C, heights above the snow line and
// wetness (a moisture level over 255).
inline constexpr double kRockFrom = 0.35, kRockFull = 0.6;      // 19 to 31 degrees
inline constexpr double kSnowFrom = -2, kSnowFull = -8;         // degrees C
inline constexpr double kSnowRise = 0.05;                       // heights above the snow line
inline constexpr double kDesertFrom = 0.25, kDesertFull = 0.1;  // wetness
inline constexpr double kBedSand = 0.8;   // the sand share wanted in the beds of rivers and lakes
inline constexpr double kBankSand = 0.5;  // and on their banks
// The width of the banks a splat map's sand lines, in points: the nearWater mask of its LandCover
// is MarkNearWater's at this radius.
inline constexpr uint32_t kSplatBankRadius = 1;

// The shares of rock, snow and sand at a point, each 0 to 1 and together at most 1; grass has the
// rest.
struct SplatShares {
  double rock, snow, sand;
};

// The weights of the shares: the running totals of 255 x the shares in the order rock, snow, sand
// are rounded to the nearest whole (half up, at most 255) and the weights are their differences,
// grass the rest of 255. So the four always sum to exactly 255 and each is within one of 255 x its
// share. REQUIRES: the shares 0 or more.
SplatWeights WeightsOf(double rock, double snow, double sand);

// Where a point lies to rivers and lakes.
enum class Shore : uint8_t { kDry, kBank, kBed };

// The shares of one point. Rock rises with the slope from kRockFrom to kRockFull. Snow, on what
// rock leaves, rises with the cold from kSnowFrom to kSnowFull, only at and above the snow line,
// and reaches full kSnowRise above it. Sand, on what rock and snow leave, is the most of beach
// (full below kBeachHeight, none from twice it up), water (kBedSand in a bed, kBankSand on a bank)
// and desert (full at kDesertFull and drier, none from kDesertFrom, where it is 3 degrees C or
// warmer, full from 8). The sea is all sand; a NaN height counts as land at sea level.
SplatShares SharesOf(float height, Shore shore, double celsius, double wetness, float slope,
                     float snowLine);

// Writes every point's weights to `splat`. Works on up to `threads` threads, with the same result
// for any number. REQUIRES: splat has the size of the cover's rasters, with storage.
void ComputeSplat(const LandCover& cover, Raster<SplatWeights>& splat, unsigned threads = 1);

}  // namespace zelvo

#endif  // ZELVO_RENDER_SPLAT_H_
