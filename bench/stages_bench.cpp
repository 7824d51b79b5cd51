// Throughput of the stages of a map: draws of the random source, terrain generation with its
// lattice seeding, erosion at the default strength on two threads, the water of /rivers, the
// two conversions to pixels, and the encoding of the exact heights as a float TIFF and as EXR.
// The argument is the side of the square grid in points (4 or 16 sections of 256).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/random.h"
#include "core/raster.h"
#include "render/colour.h"
#include "render/heightmap.h"
#include "render/hillshade.h"
#include "render/ramp.h"
#include "render/save_png.h"
#include "render/shading.h"
#include "terrain/drainage.h"
#include "terrain/erode.h"
#include "terrain/generate.h"
#include "terrain/lattice.h"

namespace zelvo {
namespace {

constexpr uint32_t kSection = 256;

void MakeTerrain(HeightGrid& grid, Random& random, uint32_t seed) {
  const uint32_t sections = (grid.Width() - 1) / kSection;
  random.Reseed(seed);
  SeedLattice(grid, random, sections, sections, kSection, 0.0f, true, true);
  Generate(grid, random, kSection, 0.55f, 0.55f, false, false, SilentProgress());
}

void BM_RandomRange(benchmark::State& state) {
  Random random;
  random.Reseed(37);
  float sink = 0.0f;
  for (auto _ : state) {
    for (int i = 0; i < 4096; ++i) sink += RandomRange(random, -0.55f, 0.55f);
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_RandomRange);

void BM_Generate(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  HeightGrid grid(side, side);
  Random random;
  uint32_t seed = 37;
  for (auto _ : state) MakeTerrain(grid, random, seed++);
  state.SetItemsProcessed(state.iterations() * grid.Count());
}
BENCHMARK(BM_Generate)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

// Erodes a fresh map at the default strength on two threads; the map is made outside the timing.
void BM_Erode(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  HeightGrid grid(side, side);
  Random random;
  uint32_t seed = 37;
  for (auto _ : state) {
    state.PauseTiming();
    MakeTerrain(grid, random, seed++);
    state.ResumeTiming();
    Erode(grid, kDefaultErosionStrength, kSection, false, false, 2, SilentProgress());
  }
  state.SetItemsProcessed(state.iterations() * grid.Count());
}
BENCHMARK(BM_Erode)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

// The water of one map: filling, flow, areas, lakes and beds, from the same terrain each time.
// The map is 4 x 4 sections at both sizes, the 4097 one the 1025 one at four times the
// resolution, so that the share of sea, which costs next to nothing, stays the same: the time
// per point should not grow with the map.
void BM_RouteWater(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  const uint32_t section = (side - 1) / 4;
  HeightGrid terrain(side, side);
  Random random;
  random.Reseed(37);
  SeedLattice(terrain, random, 4, 4, section, 0.0f, true, true);
  Generate(terrain, random, section, 0.55f, 0.55f, false, false, SilentProgress());
  HeightGrid grid(side, side);
  Drainage drainage(side, side, {}, kDefaultRiverArea);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(grid.Data(), terrain.Data(), grid.Count() * sizeof(float));
    state.ResumeTiming();
    RouteWater(grid, drainage, SilentProgress());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * grid.Count());
}
BENCHMARK(BM_RouteWater)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

// Converts one finished map into pixels, again and again.
template <typename Pixel, typename Convert>
void RenderBenchmark(benchmark::State& state, Convert convert) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  HeightGrid grid(side, side);
  Random random;
  MakeTerrain(grid, random, 37);
  Raster<Pixel> pixels(side, side);
  for (auto _ : state) {
    convert(grid, pixels);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * grid.Count());
}

void BM_Colourise(benchmark::State& state) {
  RenderBenchmark<Colour>(state, [](const HeightGrid& grid, Raster<Colour>& pixels) {
    Colourise(grid, pixels, SilentProgress());
  });
}
BENCHMARK(BM_Colourise)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

void BM_BuildHeightmap(benchmark::State& state) {
  RenderBenchmark<uint8_t>(state, [](const HeightGrid& grid, Raster<uint8_t>& levels) {
    BuildHeightmap(grid, levels, 0.0f, SilentProgress());
  });
}
BENCHMARK(BM_BuildHeightmap)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

void BM_Hillshade(benchmark::State& state) {
  RenderBenchmark<uint8_t>(state, [](const HeightGrid& grid, Raster<uint8_t>& shade) {
    ComputeHillshade(grid, {.zFactor = 25.6}, shade, SilentProgress());
  });
}
BENCHMARK(BM_Hillshade)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

void BM_HillshadeMultidirectional(benchmark::State& state) {
  RenderBenchmark<uint8_t>(state, [](const HeightGrid& grid, Raster<uint8_t>& shade) {
    ComputeHillshade(grid, {.zFactor = 25.6, .multidirectional = true}, shade, SilentProgress());
  });
}
BENCHMARK(BM_HillshadeMultidirectional)->Arg(1025)->Unit(benchmark::kMillisecond);

// The shading pass alone, over colours and a hillshade made once.
void BM_ShadeColours(benchmark::State& state) {
  RenderBenchmark<Colour>(state, [](const HeightGrid& grid, Raster<Colour>& pixels) {
    static Raster<uint8_t>* shade = nullptr;
    if (shade == nullptr || shade->Width() != grid.Width()) {
      delete shade;
      shade = new Raster<uint8_t>(grid.Width(), grid.Height());
      ComputeHillshade(grid, {.zFactor = 25.6}, *shade, SilentProgress());
      Colourise(grid, pixels, SilentProgress());
    }
    ShadeColours(grid, *shade, pixels);
  });
}
BENCHMARK(BM_ShadeColours)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

// Colouring by the built-in atlas ramp file, percentages resolved once per map.
void BM_ColourByRampFile(benchmark::State& state) {
  RampFile ramp;
  std::string error;
  if (!ReadRamp(L"atlas", &ramp, &error)) state.SkipWithError(error.c_str());
  RenderBenchmark<Colour>(state, [&ramp](const HeightGrid& grid, Raster<Colour>& pixels) {
    const MapRamp colours(ramp, grid);
    colours.Colourise(grid, pixels, SilentProgress());
  });
}
BENCHMARK(BM_ColourByRampFile)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

// Encodes the exact heights of one map into a temporary file, again and again: the float TIFF
// and the EXR file, which should cost no more than it.
void EncodeHeights(benchmark::State& state, FileFormat format) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  HeightGrid grid(side, side);
  Random random;
  MakeTerrain(grid, random, 37);
  FILE* stream = std::tmpfile();
  std::string error;
  for (auto _ : state) {
    std::rewind(stream);
    if (ftruncate(fileno(stream), 0) != 0) {
      state.SkipWithError("could not empty the file");
      break;
    }
    if (!WriteImage({grid.Data(), side, side, PixelFormat::kFloat32}, format, 0, stream, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(std::ftell(stream));
  std::fclose(stream);
  state.SetItemsProcessed(state.iterations() * grid.Count());
}

void BM_EncodeFloatTiff(benchmark::State& state) { EncodeHeights(state, FileFormat::kTiff); }
BENCHMARK(BM_EncodeFloatTiff)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

void BM_EncodeExr(benchmark::State& state) { EncodeHeights(state, FileFormat::kExr); }
BENCHMARK(BM_EncodeExr)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
  zelvo::ConsoleUseDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC));  // no progress dots
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
