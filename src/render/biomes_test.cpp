#include "render/biomes.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "testing/climate_map.h"

namespace zelvo {
namespace {

using testing::ClimateMap;

// The order of the tests: the sea and water first, then cold, then slope, then the beach, then
// Whittaker's table by temperature and wetness. Each case sits just beside a threshold.
TEST(BiomesTest, ClassifyPointTable) {
  constexpr float kLine = 0.5f;  // the snow line
  static const struct {
    float height;
    bool water;
    double celsius, wetness;
    float slope;
    Biome expected;
  } cases[] = {
      {-0.01f, true, -40, 1, 2, Biome::kSea},
      {0.0f, true, -40, 1, 2, Biome::kFreshWater},
      {0.9f, false, -12.5, 0, 2, Biome::kIce},
      {0.9f, false, -12, 0, 2, Biome::kSnow},
      {0.49f, false, -12, 0.5, 0, Biome::kTundra},  // below the snow line
      {0.9f, false, -6, 0, 0.6f, Biome::kBareRock},
      {0.3f, false, 10, 0.5, 0.51f, Biome::kBareRock},
      {0.3f, false, 10, 0.5, 0.5f, Biome::kTemperateForest},
      {0.0f, false, 10, 0.9, 0, Biome::kBeach},
      {0.0079f, false, 0, 0.9, 0, Biome::kBeach},
      {0.0079f, false, -0.1, 0.9, 0, Biome::kTaiga},  // a cold shore is no beach
      {0.008f, false, 10, 0.9, 0, Biome::kTemperateRainForest},
      {0.1f, false, -2.1, 0.9, 0, Biome::kTundra},
      {0.1f, false, -2, 0.24, 0, Biome::kTundra},
      {0.1f, false, -2, 0.25, 0, Biome::kTaiga},
      {0.1f, false, 3.9, 0.9, 0, Biome::kTaiga},
      {0.1f, false, 4, 0.11, 0, Biome::kDesert},
      {0.1f, false, 4, 0.12, 0, Biome::kShrubland},
      {0.1f, false, 10, 0.25, 0, Biome::kGrassland},
      {0.1f, false, 10, 0.42, 0, Biome::kTemperateForest},
      {0.1f, false, 17.9, 0.7, 0, Biome::kTemperateRainForest},
      {0.1f, false, 18, 0.14, 0, Biome::kDesert},
      {0.1f, false, 18, 0.15, 0, Biome::kSavanna},
      {0.1f, false, 25, 0.4, 0, Biome::kTropicalSeasonalForest},
      {0.1f, false, 25, 0.65, 0, Biome::kTropicalRainForest},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyPoint(c.height, c.water, c.celsius, c.wetness, c.slope, kLine), c.expected)
        << "height " << c.height << " water " << c.water << " " << c.celsius << " C wetness "
        << c.wetness << " slope " << c.slope << " -> "
        << kBiomes[static_cast<int>(
                       ClassifyPoint(c.height, c.water, c.celsius, c.wetness, c.slope, kLine))]
               .name;
  }
}

// The table is in index order, each class a name and a colour of its own.
TEST(BiomesTest, TableAndPalette) {
  std::set<std::string> names;
  std::set<uint32_t> colours;
  for (int i = 0; i < kBiomeCount; ++i) {
    EXPECT_EQ(static_cast<int>(kBiomes[i].biome), i);
    names.insert(std::string(kBiomes[i].name));
    const Colour c = kBiomes[i].colour;
    colours.insert(c.red << 16 | c.green << 8 | c.blue);
  }
  EXPECT_EQ(names.size(), size_t{kBiomeCount});
  EXPECT_EQ(colours.size(), size_t{kBiomeCount});
}

// Every point of a map, with rivers, is classed as ClassifyPoint classes it from its levels, on
// any number of threads; each is painted its class's colour, in the colour map's byte order, at
// its place in a larger picture. At least four land classes cover 1 % of the land or more on the
// default island of seed 37 and on others, at the size of the tests and at a run's default size.
TEST(BiomesTest, MapsClassedAndPainted) {
  static const struct {
    int32_t seed;
    uint32_t section;
    bool rivers;
  } cases[] = {{37, 64, true}, {37, 256, false}, {1, 64, false}, {2, 64, false},
               {3, 64, false}, {4, 64, false},   {5, 64, true}};
  for (const auto& c : cases) {
    const ClimateMap map(c.seed, c.section, false, false, c.rivers);
    const std::string name = "seed " + std::to_string(c.seed) + " section " +
                             std::to_string(c.section) + (c.rivers ? " rivers" : "");
    Raster<uint8_t> biomes(map.side, map.side), threaded(map.side, map.side);
    ClassifyBiomes(map.cover, biomes);
    ClassifyBiomes(map.cover, threaded, 4);
    Raster<Colour> pixels(map.side + 3, map.side + 2);
    PaintBiomes(biomes, pixels, 2, 1);
    size_t counts[kBiomeCount] = {};
    size_t land = 0;
    bool same = true;
    for (uint32_t y = 0; y < map.side; ++y) {
      for (uint32_t x = 0; x < map.side; ++x) {
        const Biome expected =
            ClassifyPoint(map.grid.At(x, y), c.rivers && map.water.At(x, y) != 0,
                          CelsiusOfLevel(map.temperature.At(x, y)), map.moisture.At(x, y) / 255.0,
                          map.slope.At(x, y), map.cover.snowLine);
        same = same && biomes.At(x, y) == static_cast<uint8_t>(expected) &&
               threaded.At(x, y) == biomes.At(x, y);
        const Colour p = pixels.At(x + 2, y + 1), e = kBiomes[biomes.At(x, y)].colour;
        same = same && p.red == e.red && p.green == e.green && p.blue == e.blue;
        ++counts[biomes.At(x, y)];
        land += map.grid.At(x, y) >= 0.0f;
      }
    }
    EXPECT_TRUE(same) << name;
    int common = 0;
    std::ostringstream shares;               // per cent of the land
    for (int i = 2; i < kBiomeCount; ++i) {  // the land's own classes
      if (counts[i] * 100 >= land) ++common;
      if (counts[i] > 0) shares << " " << kBiomes[i].name << " " << 100.0 * counts[i] / land;
    }
    EXPECT_GE(common, 4) << name << ":" << shares.str();
  }
}

// A picture's corners show a colour swap or a flipped row order at once.
TEST(BiomesTest, PaintsInBlueGreenRedOrder) {
  Raster<uint8_t> biomes(2, 2);
  biomes.At(0, 0) = static_cast<uint8_t>(Biome::kSea);
  biomes.At(1, 0) = static_cast<uint8_t>(Biome::kDesert);
  biomes.At(0, 1) = static_cast<uint8_t>(Biome::kSnow);
  biomes.At(1, 1) = static_cast<uint8_t>(Biome::kTropicalRainForest);
  Raster<Colour> pixels(2, 2);
  PaintBiomes(biomes, pixels);
  const Colour sea = pixels.At(0, 0), desert = pixels.At(1, 0), forest = pixels.At(1, 1);
  EXPECT_GT(sea.blue, sea.red);        // the sea is blue
  EXPECT_GT(desert.red, desert.blue);  // the desert sandy
  EXPECT_GT(forest.green, forest.red);
  EXPECT_EQ(pixels.At(0, 1).red, 255);
}

// The same bits as when first written, on every machine: a hash of the classes in raster order (h =
// h x 1099511628211 + class, modulo 2^64) of seed 37, and of a map wrapped both ways. Without
// rivers, which have tests of their own.
TEST(BiomesTest, GoldenClasses) {
  static const struct {
    bool wrap;
    uint64_t hash;
  } cases[] = {{false, 9920996081492213614u}, {true, 12682589565113974398u}};
  for (const auto& c : cases) {
    const ClimateMap map(37, 64, c.wrap, c.wrap);
    Raster<uint8_t> biomes(map.side, map.side);
    ClassifyBiomes(map.cover, biomes, 2);
    uint64_t hash = 0;
    for (size_t i = 0; i < biomes.Count(); ++i) hash = hash * 1099511628211u + biomes.Data()[i];
    EXPECT_EQ(hash, c.hash) << "wrap " << c.wrap;
  }
}

}  // namespace
}  // namespace zelvo
