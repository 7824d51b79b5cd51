// Throughput of the stages of a map: draws of the random source, terrain generation with its
// lattice seeding, a window of a map made alone, erosion at the default strength on two threads,
// the water of /rivers on one and two threads, the two conversions to pixels, and the encoding of
// the exact heights as a float TIFF and as EXR. The argument is the side of the square grid in
// points: 4 or 16 sections of 256, except for erosion and the water, which take the same island of
// 4 x 4 sections at both sides.
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/random.h"
#include "core/raster.h"
#include "render/colour.h"
#include "render/heightmap.h"
#include "render/hillshade.h"
#include "render/image_file.h"
#include "render/ramp.h"
#include "render/shading.h"
#include "terrain/drainage.h"
#include "terrain/erode.h"
#include "terrain/field_window.h"
#include "terrain/generate.h"
#include "terrain/lattice.h"
#include "terrain/uplift.h"

namespace zelvo {
namespace {

constexpr uint32_t kSection = 256;

void MakeTerrain(HeightGrid& grid, Random& random, uint32_t seed) {
  const uint32_t sections = (grid.Width() - 1) / kSection;
  random.Reseed(seed);
  SeedLattice(grid, random, sections, sections, kSection, 0.0f, true, true);
  Generate(grid, random, kSection, 0.55f, 0.55f, {}, SilentProgress());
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

// A tile of `side` points made alone: of a map of the same size (argument 0, its whole window, to
// compare with BM_Generate) or of a world of 4096 x 4096 sections (argument 1, a tile in its
// middle): its cost depends on the tile, not on the world.
void BM_GenerateWindow(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  const bool world = state.range(1) != 0;
  const uint32_t sections = world ? 4096 : (side - 1) / kSection;
  const FieldShape shape{sections, sections, kSection, 0.55f, 0.0f, true, true, {}};
  const int64_t at = world ? int64_t{2048} * kSection : 0;
  HeightGrid grid(side, side);
  int32_t seed = 37;
  for (auto _ : state) GenerateWindow(grid, seed++, shape, at, at, SilentProgress());
  state.SetItemsProcessed(state.iterations() * grid.Count());
}
BENCHMARK(BM_GenerateWindow)
    ->Args({1025, 0})
    ->Args({1025, 1})
    ->Args({4097, 0})
    ->Unit(benchmark::kMillisecond);

// Makes the map of seed 37 at 4 x 4 sections, so that the 4097 one is the 1025 one at four
// times the resolution with the same share of sea, which costs next to nothing.
void MakeIsland(HeightGrid& grid) {
  const uint32_t section = (grid.Width() - 1) / 4;
  Random random;
  random.Reseed(37);
  SeedLattice(grid, random, 4, 4, section, 0.0f, true, true);
  Generate(grid, random, section, 0.55f, 0.55f, {}, SilentProgress());
}

// Erodes the same island at the default strength on two threads, from a copy of the terrain
// made outside the timing. The rates are per second of processor time of both threads, which
// other work on the machine hardly changes; the cost per point should not grow with the map.
// "land/s" counts the points at or above sea level, the ones erosion works on.
void BM_Erode(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  HeightGrid terrain(side, side);
  MakeIsland(terrain);
  uint64_t land = 0;
  for (size_t i = 0; i < terrain.Count(); ++i) land += terrain.Data()[i] >= 0.0f ? 1 : 0;
  HeightGrid grid(side, side);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(grid.Data(), terrain.Data(), grid.Count() * sizeof(float));
    state.ResumeTiming();
    Erode(grid, kDefaultErosionStrength, (side - 1) / 4, {}, 2, SilentProgress());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * grid.Count());
  state.counters["land/s"] = benchmark::Counter(static_cast<double>(state.iterations() * land),
                                                benchmark::Counter::kIsRate);
  state.counters["land share"] = static_cast<double>(land) / static_cast<double>(grid.Count());
}
BENCHMARK(BM_Erode)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Raises and carves the same island to its steady state on two threads, as BM_Erode: the cost
// per point at 4097 should stay within a quarter of that at 1025.
void BM_Uplift(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  HeightGrid terrain(side, side);
  MakeIsland(terrain);
  HeightGrid grid(side, side);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(grid.Data(), terrain.Data(), grid.Count() * sizeof(float));
    state.ResumeTiming();
    Uplift(grid, (side - 1) / 4, {}, 2, SilentProgress());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * grid.Count());
}
BENCHMARK(BM_Uplift)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The water of one map: breaching, filling, flow, areas, lakes and beds, from the same island each
// time, on the given number of threads.
void BM_RouteWater(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  const unsigned threads = static_cast<unsigned>(state.range(1));
  HeightGrid terrain(side, side);
  MakeIsland(terrain);
  HeightGrid grid(side, side);
  Drainage drainage(side, side, {}, kDefaultRiverArea);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(grid.Data(), terrain.Data(), grid.Count() * sizeof(float));
    state.ResumeTiming();
    RouteWater(grid, drainage, threads, SilentProgress());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * grid.Count());
}
BENCHMARK(BM_RouteWater)
    ->Args({1025, 1})
    ->Args({1025, 2})
    ->Args({4097, 1})
    ->Args({4097, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
    PaintColours(grid, {}, pixels, SilentProgress());
  });
}
BENCHMARK(BM_Colourise)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

void BM_BuildHeightmap(benchmark::State& state) {
  RenderBenchmark<uint8_t>(state, [](const HeightGrid& grid, Raster<uint8_t>& levels) {
    ConvertRows(grid, levels, SilentProgress(), "Building heightmap",
                [](float height) { return GreyLevel(height, 0.0f); });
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
      PaintColours(grid, {}, pixels, SilentProgress());
    }
    ShadeColours(grid, *shade, pixels);
  });
}
BENCHMARK(BM_ShadeColours)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

// Colouring by a ramp file, percentages resolved once per map.
void ColourByRamp(benchmark::State& state, const RampFile& ramp) {
  RenderBenchmark<Colour>(state, [&ramp](const HeightGrid& grid, Raster<Colour>& pixels) {
    const MapRamp colours(ramp, grid);
    PaintColours(grid, {.ramp = &colours}, pixels, SilentProgress());
  });
}

// The built-in atlas ramp: graded colours from the sea floor to the peaks.
void BM_ColourByRampFile(benchmark::State& state) {
  RampFile ramp;
  std::string error;
  if (!ReadRamp(L"atlas", &ramp, &error)) state.SkipWithError(error.c_str());
  ColourByRamp(state, ramp);
}
BENCHMARK(BM_ColourByRampFile)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

// The built-in ramp's own bands and colours as a ramp file (bench/classic-ramp.txt): against
// BM_Colourise, what looking up a ramp file costs on the same picture.
void BM_ColourByClassicRampFile(benchmark::State& state) {
  constexpr std::string_view kClassic =
      "-0.2 0 0 128\n0 32 180 160\n0 180 180 0\n0.05 240 220 0\n0.05 32 128 0\n"
      "0.5 32 220 0\n0.5 64 64 64\n0.8 200 200 200\n0.8 240 240 240\n1 255 255 255\n";
  RampFile ramp;
  std::string error;
  if (!ParseRamp(kClassic, &ramp, &error)) state.SkipWithError(error.c_str());
  ColourByRamp(state, ramp);
}
BENCHMARK(BM_ColourByClassicRampFile)->Arg(1025)->Unit(benchmark::kMillisecond);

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

// The same heights through the image library's lossless EXR compressions for floats, zip (0) and
// piz (1), into memory: what the EXR file would cost compressed, against BM_EncodeExr and
// BM_EncodeFloatTiff, and how many bytes it would save.
void BM_EncodeExrCompressed(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  const int flags = EXR_FLOAT | (state.range(1) == 0 ? EXR_ZIP : EXR_PIZ);
  HeightGrid grid(side, side);
  Random random;
  MakeTerrain(grid, random, 37);
  FIBITMAP* bitmap = FreeImage_AllocateT(FIT_FLOAT, static_cast<int>(side), static_cast<int>(side));
  if (bitmap == nullptr) {
    state.SkipWithError("no bitmap");
    return;
  }
  for (uint32_t y = 0; y < side; ++y) {
    std::memcpy(FreeImage_GetScanLine(bitmap, static_cast<int>(side - 1 - y)),
                grid.Data() + size_t{y} * side, side * sizeof(float));
  }
  DWORD bytes = 0;
  for (auto _ : state) {
    FIMEMORY* memory = FreeImage_OpenMemory();
    if (!FreeImage_SaveToMemory(FIF_EXR, bitmap, memory, flags)) state.SkipWithError("not saved");
    BYTE* data = nullptr;
    FreeImage_AcquireMemory(memory, &data, &bytes);
    FreeImage_CloseMemory(memory);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  FreeImage_Unload(bitmap);
  state.SetItemsProcessed(state.iterations() * grid.Count());
}
BENCHMARK(BM_EncodeExrCompressed)->Args({1025, 0})->Args({1025, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvo
