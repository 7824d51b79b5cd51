// A default island and everything the climate stages make of it, for the tests of the climate,
// the biomes and the splat map: the heights of 4 x 4 sections of `section` points from `seed` as a
// run makes them, optionally with rivers and lakes, and the rasters of each stage.
#ifndef ZELVO_TESTING_CLIMATE_MAP_H_
#define ZELVO_TESTING_CLIMATE_MAP_H_

#include <cstdint>
#include <memory>

#include "core/random.h"
#include "core/raster.h"
#include "render/biomes.h"
#include "render/splat.h"
#include "render/water.h"
#include "terrain/climate.h"
#include "terrain/drainage.h"
#include "terrain/generate.h"
#include "terrain/lattice.h"
#include "terrain/slope.h"

namespace zelvo::testing {

struct ClimateMap {
  ClimateMap(int32_t seed, uint32_t section, bool hwrap = false, bool vwrap = false,
             bool rivers = false, double windFrom = 270)
      : side(4 * section + 1),
        grid(side, side),
        water(side, side),
        banks(side, side),
        temperature(side, side),
        moisture(side, side),
        slope(side, side) {
    Random random;
    random.Reseed(static_cast<uint32_t>(seed));
    SeedLattice(grid, random, 4, 4, section, 0.0f, !hwrap, !vwrap);
    CopyWrappedEdges(grid, 4, 4, section, {hwrap, vwrap});
    Generate(grid, random, section, 0.55f, 0.55f, {hwrap, vwrap}, SilentProgress());
    settings.sectionSize = section;
    settings.windFrom = windFrom;
    settings.edges = {hwrap, vwrap};
    if (rivers) {
      Drainage drainage(side, side, {hwrap, vwrap}, kDefaultRiverArea);
      RouteWater(grid, drainage, 1, SilentProgress());
      MarkWater(grid, drainage, water, SilentProgress());
      MarkNearWater(water, kSplatBankRadius, {hwrap, vwrap}, banks);
    }
    ComputeClimate(grid, settings, rivers ? &water : nullptr, temperature, moisture,
                   SilentProgress());
    ComputeSlope(grid, section, {hwrap, vwrap}, slope);
    cover = {&grid,
             &temperature,
             &moisture,
             &slope,
             rivers ? &water : nullptr,
             rivers ? &banks : nullptr,
             HighestLand(grid) / 2};
  }

  uint32_t side;
  ClimateSettings settings;
  HeightGrid grid;
  Raster<uint8_t> water, banks;  // rivers and lakes, and their banks, with rivers
  Raster<uint8_t> temperature, moisture;
  Raster<float> slope;
  LandCover cover;
};

}  // namespace zelvo::testing

#endif  // ZELVO_TESTING_CLIMATE_MAP_H_
