#include "app/map_maker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/sha256.h"

namespace zelvo {
namespace {

// What a map's files are made from, as fingerprints: the heights (carved by the rivers), the
// water, the hillshade and the colours that the files share.
struct Fingerprints {
  std::string heights, flow, hillshade, colours;
  bool operator==(const Fingerprints&) const = default;
};

Fingerprints Take(const MapData& map) {
  std::string error;
  const Raster<uint8_t>* shade = map.hillshade->Get(SilentProgress(), &error);
  EXPECT_NE(shade, nullptr) << error;
  const std::shared_ptr<const ColourPng> colours = map.colours->Get(SilentProgress(), &error);
  EXPECT_NE(colours, nullptr) << error;
  return {Sha256Hex(map.grid.Data(), map.grid.Count() * sizeof(float)),
          Sha256Hex(map.drainage->flood.flow.Data(), map.drainage->flood.flow.Count()),
          Sha256Hex(shade->Data(), shade->Count()),
          Sha256Hex(colours->Pixels().Data(), colours->Pixels().Count() * sizeof(Colour))};
}

// A map is the same whatever the maker made before it: nothing of an earlier map (its water, its
// hillshade, its colours, the generator's state) is left in the next one.
TEST(MapMakerTest, EachMapAsIfMadeAlone) {
  RunOptions options;
  options.widthInSections = 3;
  options.heightInSections = 2;
  options.sectionSize = 16;
  options.erosionStrength = 0.5f;
  options.uplift = true;
  options.riversEnabled = true;
  options.riverArea = 4;
  options.shade = true;
  options.meshEnabled = true;  // the colour map is kept for the mesh
  std::string error;
  std::vector<Fingerprints> alone;
  for (const int32_t seed : {5, 6}) {
    const std::unique_ptr<MapMaker> maker = MapMaker::Create(options, &error);
    ASSERT_NE(maker, nullptr) << error;
    const MapData* map = maker->Make(seed, SilentProgress(), &error);
    ASSERT_NE(map, nullptr) << error;
    alone.push_back(Take(*map));
  }
  ASSERT_NE(alone[0].heights, alone[1].heights);

  const std::unique_ptr<MapMaker> maker = MapMaker::Create(options, &error);
  ASSERT_NE(maker, nullptr) << error;
  for (const int32_t seed : {5, 6, 5}) {
    const MapData* map = maker->Make(seed, SilentProgress(), &error);
    ASSERT_NE(map, nullptr) << error;
    EXPECT_EQ(Take(*map), alone[seed - 5]) << "seed " << seed;
  }
}

// A map of 49 x 33 points with its climate, biomes and splat weights.
RunOptions SmallClimateMap() {
  RunOptions options;
  options.widthInSections = 3;
  options.heightInSections = 2;
  options.sectionSize = 16;
  options.climateEnabled = options.biomesEnabled = options.splatEnabled = true;
  return options;
}

// The climate's layers of a map, as the pictures of its files have them, stay as they were while
// the next maps are made: the pictures share them, and are saved while the maker goes on.
TEST(MapMakerTest, ClimateLayersOutliveTheMap) {
  RunOptions options = SmallClimateMap();
  options.riversEnabled = true;
  options.riverArea = 4;
  struct Layers {
    std::shared_ptr<const Raster<uint8_t>> temperature, moisture, biomes;
    std::shared_ptr<const Raster<SplatWeights>> splat;
  };
  const auto layersOf = [](const MapData& map) {
    return Layers{map.climate.temperature, map.climate.moisture, map.climate.biomes,
                  map.climate.splat()};
  };
  const auto fingerprints = [](const Layers& c) {
    return std::vector<std::string>{
        Sha256Hex(c.temperature->Data(), c.temperature->Count()),
        Sha256Hex(c.moisture->Data(), c.moisture->Count()),
        Sha256Hex(c.biomes->Data(), c.biomes->Count()),
        Sha256Hex(c.splat->Data(), c.splat->Count() * sizeof(SplatWeights))};
  };
  std::string error;
  const std::unique_ptr<MapMaker> maker = MapMaker::Create(options, &error);
  ASSERT_NE(maker, nullptr) << error;
  const MapData* first = maker->Make(5, SilentProgress(), &error);
  ASSERT_NE(first, nullptr) << error;
  const Layers kept = layersOf(*first);
  const std::vector<std::string> made = fingerprints(kept);
  for (const int32_t seed : {6, 7}) {
    const MapData* next = maker->Make(seed, SilentProgress(), &error);
    ASSERT_NE(next, nullptr) << error;
    const std::vector<std::string> own = fingerprints(layersOf(*next));
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_NE(own[i], made[i]) << "layer " << i << ", seed " << seed;
    }
    EXPECT_EQ(fingerprints(kept), made) << "seed " << seed;
  }
}

// Each map's climate has layers of its own, while the files of the map before may still hold
// theirs. When there is no memory for the new layers, the maker waits for those files, as far as
// it is told how, and asks once more; the map is then the one it would have been.
TEST(MapMakerTest, ClimateLayersWaitForTheFilesBefore) {
  const RunOptions options = SmallClimateMap();
  const auto moistureOf = [](const MapData& map) {
    return Sha256Hex(map.climate.moisture->Data(), map.climate.moisture->Count());
  };
  std::string error;
  const std::unique_ptr<MapMaker> alone = MapMaker::Create(options, &error);
  ASSERT_NE(alone, nullptr) << error;
  const MapData* made = alone->Make(6, SilentProgress(), &error);
  ASSERT_NE(made, nullptr) << error;
  const std::string expected = moistureOf(*made);

  static const struct {
    bool told;   // how to wait for the files is given
    bool freed;  // the wait gives the memory back
    bool made;
  } cases[] = {{true, true, true}, {true, false, false}, {false, false, false}};
  for (const auto& c : cases) {
    const std::string name = std::string(c.told ? "told" : "not told") + (c.freed ? ", freed" : "");
    const std::unique_ptr<MapMaker> maker = MapMaker::Create(options, &error);
    ASSERT_NE(maker, nullptr) << error;
    ASSERT_NE(maker->Make(5, SilentProgress(), &error), nullptr) << error;
    // As if the files of map 5 held all the memory there is until they are written.
    SetAllocationLimit(0);
    int waits = 0;
    const MapMaker::WaitForFiles wait = [&] {
      ++waits;
      if (c.freed) SetAllocationLimit(UINT64_MAX);
    };
    const MapData* next =
        maker->Make(6, SilentProgress(), &error, nullptr, c.told ? wait : nullptr);
    SetAllocationLimit(UINT64_MAX);
    EXPECT_EQ(waits, c.told ? 1 : 0) << name;
    ASSERT_EQ(next != nullptr, c.made) << name << ": " << error;
    if (c.made) {
      EXPECT_EQ(moistureOf(*next), expected) << name;
    } else {
      EXPECT_EQ(error, "not enough memory for the climate of a map of 49 x 33 points") << name;
    }
  }
}

}  // namespace
}  // namespace zelvo
