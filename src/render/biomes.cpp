/*
 * Classes each map point into one of sixteen biome indices and paints those indices with a fixed
 * colour table. ClassifyPoint decides one point by a chain of tests where the first that holds
 * wins. ClassifyBiomes repeats that chain over whole rasters, looking up the part that depends on
 * climate alone from a table built once for every pair of temperature and moisture levels. kBiomes
 * is indexed by class index, so BiomePalette and both painters read colours straight from it.
 */
#include "render/biomes.h"

#include <limits>
#include <vector>

#include "core/row_bands.h"
#include "terrain/climate.h"

namespace zelvo {

// Colours in the order blue, green, red, chosen as an atlas would: the sea dark and fresh water
// bright blue, sand and deserts pale yellow, dry land in tans and olives, forests greener the
// wetter and darker the colder, ice and snow white, rock grey.
const BiomeInfo kBiomes[kBiomeCount] = {
    {Biome::kSea, "sea", {140, 86, 38}},
    {Biome::kFreshWater, "river or lake", {214, 140, 64}},
    {Biome::kBeach, "beach", {168, 222, 238}},
    {Biome::kIce, "ice", {246, 236, 218}},
    {Biome::kSnow, "snow", {255, 255, 255}},
    {Biome::kBareRock, "bare rock", {118, 124, 132}},
    {Biome::kTundra, "tundra", {148, 170, 164}},
    {Biome::kTaiga, "taiga", {88, 116, 62}},
    {Biome::kShrubland, "shrubland", {104, 164, 176}},
    {Biome::kGrassland, "grassland", {88, 190, 158}},
    {Biome::kTemperateForest, "temperate forest", {56, 138, 72}},
    {Biome::kTemperateRainForest, "temperate rain forest", {72, 112, 30}},
    {Biome::kDesert, "desert", {140, 204, 232}},
    {Biome::kSavanna, "savanna", {88, 186, 204}},
    {Biome::kTropicalSeasonalForest, "tropical seasonal forest", {42, 160, 108}},
    {Biome::kTropicalRainForest, "tropical rain forest", {40, 128, 24}},
};

Biome ClassifyPoint(float height, bool water, double celsius, double wetness, float slope,
                    float snowLine) {
  if (height < 0.0f) return Biome::kSea;
  if (water) return Biome::kFreshWater;
  if (celsius < kIceCelsius) return Biome::kIce;
  if (celsius < kSnowCelsius && height >= snowLine) return Biome::kSnow;
  if (slope > kBareRockSlope) return Biome::kBareRock;
  // Only shores at or above 0 degrees C are beach; a colder shore falls through to tundra or
  // taiga.
  if (height < kBeachHeight && celsius >= 0.0) return Biome::kBeach;
  if (celsius < kTundraCelsius) return Biome::kTundra;
  // At -2 C, wetness 0.24 is tundra and 0.25 is taiga.
  if (celsius < kTemperateCelsius) return wetness < 0.25 ? Biome::kTundra : Biome::kTaiga;
  if (celsius < kTropicalCelsius) {
    if (wetness < 0.12) return Biome::kDesert;
    if (wetness < 0.25) return Biome::kShrubland;
    if (wetness < 0.42) return Biome::kGrassland;
    if (wetness < 0.7) return Biome::kTemperateForest;
    return Biome::kTemperateRainForest;
  }
  if (wetness < 0.15) return Biome::kDesert;
  if (wetness < 0.4) return Biome::kSavanna;
  if (wetness < 0.65) return Biome::kTropicalSeasonalForest;
  return Biome::kTropicalRainForest;
}

void ClassifyBiomes(const LandCover& cover, Raster<uint8_t>& biomes, unsigned threads) {
  // What a point's temperature and moisture levels alone decide, ice and Whittaker's classes, is
  // looked up, from ClassifyPoint itself on high, flat, dry land below no snow line; then the
  // height, water and slope decide the rest in ClassifyPoint's order.
  uint8_t byLevels[256 * 256];  // on the stack: nothing to allocate, nothing to run out of
  // Per temperature level, the two temperature tests that come between ice and the climate
  // classes, so no point calls CelsiusOfLevel.
  bool snowCold[256], beachWarm[256];
  for (int t = 0; t < 256; ++t) {
    const double celsius = CelsiusOfLevel(static_cast<uint8_t>(t));
    snowCold[t] = celsius < kSnowCelsius;
    beachWarm[t] = celsius >= 0.0;
    // Each level pair is classed at height 1, dry, flat and below a snow line of float max. Only
    // ice or a climate class can come out of that, so the table holds nothing that height, water
    // or slope decide.
    for (int m = 0; m < 256; ++m) {
      byLevels[t * 256 + m] = static_cast<uint8_t>(
          ClassifyPoint(1.0f, false, celsius, m / 255.0, 0.0f, std::numeric_limits<float>::max()));
    }
  }
  const HeightGrid& heights = *cover.heights;
  const uint8_t ice = static_cast<uint8_t>(Biome::kIce);
  // Each band writes only rows first to end - 1 of `biomes`, so the result does not depend on how
  // the rows are split.
  ForRowBands(heights.Height(), threads, 64, [&](uint32_t first, uint32_t end) {
    for (uint32_t y = first; y < end; ++y) {
      const float* h = heights.Data() + size_t{y} * heights.Width();
      const uint8_t* t = cover.temperature->Data() + size_t{y} * heights.Width();
      const uint8_t* m = cover.moisture->Data() + size_t{y} * heights.Width();
      const float* slope = cover.slope->Data() + size_t{y} * heights.Width();
      // With no water raster, no point is fresh water.
      const uint8_t* water =
          cover.water != nullptr ? cover.water->Data() + size_t{y} * heights.Width() : nullptr;
      uint8_t* out = biomes.Data() + size_t{y} * biomes.Width();
      for (uint32_t x = 0; x < heights.Width(); ++x) {
        // For temperature level 10 and moisture 200, this reads byLevels[10 * 256 + 200], entry
        // 2760.
        const uint8_t byClimate = byLevels[t[x] * 256 + m[x]];
        Biome biome;
        if (h[x] < 0.0f) {
          biome = Biome::kSea;
        } else if (water != nullptr && water[x] != 0) {
          biome = Biome::kFreshWater;
        } else if (byClimate == ice) {
          biome = Biome::kIce;
        } else if (snowCold[t[x]] && h[x] >= cover.snowLine) {
          biome = Biome::kSnow;
        } else if (slope[x] > kBareRockSlope) {
          biome = Biome::kBareRock;
        } else if (h[x] < kBeachHeight && beachWarm[t[x]]) {
          biome = Biome::kBeach;
        } else {
          // Every earlier case is handled, so the looked-up class is what ClassifyPoint would
          // give.
          biome = static_cast<Biome>(byClimate);
        }
        out[x] = static_cast<uint8_t>(biome);
      }
    }
  });
}

// One entry per class in index order, so a level written in a biome map is its palette index. The
// channels are passed red, green, blue.
std::vector<PaletteColour> BiomePalette() {
  std::vector<PaletteColour> palette;
  for (const BiomeInfo& info : kBiomes) {
    palette.push_back({info.colour.red, info.colour.green, info.colour.blue});
  }
  return palette;
}

// Fits ColourRows: a band of rows is painted in place, with no offset, and bands can run at once.
void PaintBiomeRows(const Raster<uint8_t>& biomes, Raster<Colour>& pixels, uint32_t first,
                    uint32_t end) {
  for (uint32_t y = first; y < end; ++y) {
    const uint8_t* classes = biomes.Data() + size_t{y} * biomes.Width();
    Colour* out = pixels.Data() + size_t{y} * pixels.Width();
    // Relies on every class level being below kBiomeCount to index kBiomes.
    for (uint32_t x = 0; x < biomes.Width(); ++x) out[x] = kBiomes[classes[x]].colour;
  }
}

void PaintBiomes(const Raster<uint8_t>& biomes, Raster<Colour>& pixels, uint32_t left,
                 uint32_t top) {
  for (uint32_t y = 0; y < biomes.Height(); ++y) {
    const uint8_t* classes = biomes.Data() + size_t{y} * biomes.Width();
    // Row y lands on pixel row top + y from column left. With left 2 and top 1, point (0, 0) goes
    // to pixel 2 + pixels.Width().
    Colour* out = pixels.Data() + left + size_t{top + y} * pixels.Width();
    for (uint32_t x = 0; x < biomes.Width(); ++x) out[x] = kBiomes[classes[x]].colour;
  }
}

}  // namespace zelvo
