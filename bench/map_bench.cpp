// What one map costs before any file is written: its terrain (BuildTerrain) and its colour map
// (the maker of the table of outputs), as a run and the browser page make them, one seed after
// another. The argument is the side of the square map in points, sections of 256.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/map_maker.h"
#include "app/outputs.h"
#include "core/random.h"
#include "core/raster.h"

namespace zelvo {
namespace {

// The options of a square map of `side` points in sections of 256.
RunOptions SquareMap(int64_t side) {
  RunOptions options;
  options.sectionSize = 256;
  options.widthInSections = options.heightInSections =
      static_cast<int32_t>((side - 1) / options.sectionSize);
  return options;
}

// A map's options, its grid and the colour map's row of the table of outputs.
struct Map {
  explicit Map(int64_t side) : options(SquareMap(side)) {
    for (const OutputKind& kind : OutputKinds()) {
      if (kind.option == L"/colour") colour = &kind;
    }
  }

  // Makes the terrain of the next seed and its colour map.
  void Make() {
    BuildTerrain(grid, random, options, seed++, SilentProgress());
    std::string error;
    std::unique_ptr<Picture> picture =
        colour->make(MapData{grid, options, nullptr, nullptr, MapLevels(grid, options)},
                     SilentProgress(), &error);
    benchmark::DoNotOptimize(picture.get());
  }

  RunOptions options;
  const OutputKind* colour = nullptr;
  HeightGrid grid{static_cast<uint32_t>(GridSizeOf(options).width),
                  static_cast<uint32_t>(GridSizeOf(options).height)};
  Random random;
  int32_t seed = 37;
};

void BM_MapAndColourMap(benchmark::State& state) {
  Map map(state.range(0));
  for (auto _ : state) map.Make();
  state.SetItemsProcessed(state.iterations() * map.grid.Count());
}
BENCHMARK(BM_MapAndColourMap)->Arg(513)->Arg(1025)->Unit(benchmark::kMillisecond);

// The same, each map after a pause of 20 ms and timed alone, as the page makes one map per
// change of a control: on a busy machine a process that has just woken is often run sooner and
// longer than one that computes without a break, and the page's times are compared with these.
void BM_MapAfterPause(benchmark::State& state) {
  Map map(state.range(0));
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    map.Make();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * map.grid.Count());
}
BENCHMARK(BM_MapAfterPause)->Arg(513)->Arg(1025)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvo
