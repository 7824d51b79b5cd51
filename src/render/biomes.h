// Biomes: each point of a map classed from its temperature and moisture in the manner of
// Whittaker's diagram (cold to hot across, dry to wet up), with the sea, fresh water, beaches,
// ice, snow and bare rock as classes of their own; one colour a class, to paint a map by.
#ifndef ZELVO_RENDER_BIOMES_H_
#define ZELVO_RENDER_BIOMES_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/raster.h"
#include "render/colour.h"
#include "render/image_file.h"

namespace zelvo {

// The classes, by their index in a biome map: the index is the level written for the point.
enum class Biome : uint8_t {
  kSea,
  kFreshWater,  // rivers and lakes
  kBeach,
  kIce,
  kSnow,
  kBareRock,
  kTundra,
  kTaiga,
  kShrubland,
  kGrassland,
  kTemperateForest,
  kTemperateRainForest,
  kDesert,
  kSavanna,
  kTropicalSeasonalForest,
  kTropicalRainForest,
};
inline constexpr int kBiomeCount = 16;

struct BiomeInfo {
  Biome biome;
  std::string_view name;  // in words, for a legend: "temperate rain forest"
  Colour colour;          // its colour on the map
};

// Every class in index order: kBiomes[i].biome has index i.
extern const BiomeInfo kBiomes[kBiomeCount];

// The thresholds. Temperatures are means in degrees C, wetness a moisture level over 255.
inline constexpr float kBeachHeight = 0.008f;   // land below it by the sea is beach (24 m)
inline constexpr double kBareRockSlope = 0.5;   // the tangent above which no soil holds: 27 deg
inline constexpr double kIceCelsius = -12;      // colder land is ice
inline constexpr double kSnowCelsius = -6;      // colder land above the snow line is snow
inline constexpr double kTundraCelsius = -2;    // colder land is tundra
inline constexpr double kTemperateCelsius = 4;  // warmer land is temperate...
inline constexpr double kTropicalCelsius = 18;  // ...and warmer still, tropical

// What the classes, and the splat map's layers, are worked out from; all of one size.
struct LandCover {
  const HeightGrid* heights;
  const Raster<uint8_t>* temperature;  // levels, as ComputeClimate writes them
  const Raster<uint8_t>* moisture;     // levels, as ComputeClimate writes them
  const Raster<float>* slope;          // tangents, as ComputeSlope writes them
  const Raster<uint8_t>* water;        // rivers and lakes, any level but 0; may be null
  const Raster<uint8_t>* nearWater;    // their banks (see kSplatBankRadius); may be null
  float snowLine;                      // no snow below it: half the highest land (HighestLand)
};

// The class of one point. The first that holds: the sea below height 0; fresh water on water;
// ice below kIceCelsius; snow below kSnowCelsius at or above the snow line; bare rock steeper than
// kBareRockSlope; beach below kBeachHeight unless below 0 degrees C; then by temperature and
// wetness (0 to 1): tundra below kTundraCelsius; below kTemperateCelsius taiga, or tundra where
// wetness is under 0.25; below kTropicalCelsius desert, shrubland, grassland, temperate forest and
// temperate rain forest from wetness 0, 0.12, 0.25, 0.42 and 0.7; above it desert, savanna,
// tropical seasonal forest and tropical rain forest from 0, 0.15, 0.4 and 0.65. NaN counts as
// land at height 0.
Biome ClassifyPoint(float height, bool water, double celsius, double wetness, float slope,
                    float snowLine);

// Writes the index of every point's class to `biomes`. Works on up to `threads` threads, with the
// same result for any number. REQUIRES: biomes has the size of the cover's rasters, with storage.
void ClassifyBiomes(const LandCover& cover, Raster<uint8_t>& biomes, unsigned threads = 1);

// The classes' colours in index order, the palette of a biome map's PNG file.
std::vector<PaletteColour> BiomePalette();

// Paints rows first to end - 1 of `pixels`, each point in its class's colour, for a colour map
// coloured by biome. REQUIRES: as PaintBiomes; biomes and pixels of one size, end <= the height.
void PaintBiomeRows(const Raster<uint8_t>& biomes, Raster<Colour>& pixels, uint32_t first,
                    uint32_t end);

// Paints each point with its class's colour, point (x, y) at pixel (left + x, top + y).
// REQUIRES: every level of `biomes` is below kBiomeCount; the map fits `pixels` at (left, top).
void PaintBiomes(const Raster<uint8_t>& biomes, Raster<Colour>& pixels, uint32_t left = 0,
                 uint32_t top = 0);

}  // namespace zelvo

#endif  // ZELVO_RENDER_BIOMES_H_
