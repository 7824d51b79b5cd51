// Throughput of the climate stages of a map: the temperature and the wind's moisture, the slope,
// the biomes and the splat weights, each alone and all together as /climate /biomes /splat make
// them, on the island of seed 37 at 4 x 4 sections (1025 or 4097 points a side). The argument
// after the side is the number of threads the stages that split their rows may use.
#include <benchmark/benchmark.h>

#include "core/random.h"
#include "core/raster.h"
#include "render/biomes.h"
#include "render/splat.h"
#include "terrain/climate.h"
#include "terrain/generate.h"
#include "terrain/lattice.h"
#include "terrain/slope.h"

namespace zelvo {
namespace {

// The map of seed 37 and every raster the stages write, made once per benchmark.
struct ClimateMap {
  explicit ClimateMap(uint32_t side)
      : grid(side, side),
        temperature(side, side),
        moisture(side, side),
        slope(side, side),
        biomes(side, side),
        splat(side, side) {
    const uint32_t section = (side - 1) / 4;
    settings.sectionSize = section;
    Random random;
    random.Reseed(37);
    SeedLattice(grid, random, 4, 4, section, 0.0f, true, true);
    Generate(grid, random, section, 0.55f, 0.55f, {}, SilentProgress());
    ComputeClimate(grid, settings, nullptr, temperature, moisture, SilentProgress());
    ComputeSlope(grid, section, {}, slope);
  }
  LandCover Cover() const {
    return {&grid, &temperature, &moisture, &slope, nullptr, nullptr, HighestLand(grid) / 2};
  }

  ClimateSettings settings;
  HeightGrid grid;
  Raster<uint8_t> temperature, moisture;
  Raster<float> slope;
  Raster<uint8_t> biomes;
  Raster<SplatWeights> splat;
};

template <typename Stage>
void ClimateBenchmark(benchmark::State& state, Stage stage) {
  ClimateMap map(static_cast<uint32_t>(state.range(0)));
  const unsigned threads = static_cast<unsigned>(state.range(1));
  for (auto _ : state) {
    stage(map, threads);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * map.grid.Count());
}

void BM_Climate(benchmark::State& state) {
  ClimateBenchmark(state, [](ClimateMap& map, unsigned) {
    ComputeClimate(map.grid, map.settings, nullptr, map.temperature, map.moisture,
                   SilentProgress());
  });
}
BENCHMARK(BM_Climate)->Args({1025, 1})->Args({4097, 1})->Unit(benchmark::kMillisecond);

void BM_Slope(benchmark::State& state) {
  ClimateBenchmark(state, [](ClimateMap& map, unsigned threads) {
    ComputeSlope(map.grid, map.settings.sectionSize, {}, map.slope, threads);
  });
}
BENCHMARK(BM_Slope)->Args({1025, 1})->Args({1025, 2})->Unit(benchmark::kMillisecond);

void BM_Biomes(benchmark::State& state) {
  ClimateBenchmark(state, [](ClimateMap& map, unsigned threads) {
    ClassifyBiomes(map.Cover(), map.biomes, threads);
  });
}
BENCHMARK(BM_Biomes)->Args({1025, 1})->Args({1025, 2})->Unit(benchmark::kMillisecond);

void BM_Splat(benchmark::State& state) {
  ClimateBenchmark(state, [](ClimateMap& map, unsigned threads) {
    ComputeSplat(map.Cover(), map.splat, threads);
  });
}
BENCHMARK(BM_Splat)->Args({1025, 1})->Args({1025, 2})->Unit(benchmark::kMillisecond);

// Everything /climate /biomes /splat add to a run, the rasters' storage included.
void BM_ClimateBiomesSplat(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  const unsigned threads = static_cast<unsigned>(state.range(1));
  ClimateMap map(side);
  for (auto _ : state) {
    Raster<uint8_t> temperature(side, side), moisture(side, side), biomes(side, side);
    Raster<float> slope(side, side);
    Raster<SplatWeights> splat(side, side);
    ComputeClimate(map.grid, map.settings, nullptr, temperature, moisture, SilentProgress());
    ComputeSlope(map.grid, map.settings.sectionSize, {}, slope, threads);
    const LandCover cover{
        &map.grid, &temperature, &moisture, &slope, nullptr, nullptr, HighestLand(map.grid) / 2};
    ClassifyBiomes(cover, biomes, threads);
    ComputeSplat(cover, splat, threads);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * map.grid.Count());
}
BENCHMARK(BM_ClimateBiomesSplat)
    ->Args({1025, 1})
    ->Args({1025, 2})
    ->Args({4097, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvo
