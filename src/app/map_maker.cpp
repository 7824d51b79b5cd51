#include "app/map_maker.h"

#include <algorithm>
#include <exception>
#include <new>
#include <thread>

#include "app/tiles.h"
#include "core/interrupts.h"
#include "render/biomes.h"
#include "render/splat.h"
#include "render/water.h"
#include "terrain/climate.h"
#include "terrain/erode.h"
#include "terrain/field_window.h"
#include "terrain/generate.h"
#include "terrain/island.h"
#include "terrain/lattice.h"
#include "terrain/slope.h"
#include "terrain/uplift.h"

namespace zelvo {

GridSize GridSizeOf(const RunOptions& options) {
  const uint64_t section = static_cast<uint64_t>(options.sectionSize);
  return {static_cast<uint64_t>(options.widthInSections) * section + 1,
          static_cast<uint64_t>(options.heightInSections) * section + 1};
}

bool GridSizeSupported(GridSize size) {
  // Each side is below 2^32 first, so that the product cannot wrap.
  return size.width <= UINT32_MAX && size.height <= UINT32_MAX &&
         size.width * size.height <= kMaxGridPoints;
}

bool BuildTerrain(HeightGrid& grid, Random& random, const RunOptions& options, int32_t seed,
                  Progress& progress) {
  const uint32_t w = static_cast<uint32_t>(options.widthInSections);
  const uint32_t h = static_cast<uint32_t>(options.heightInSections);
  const uint32_t S = static_cast<uint32_t>(options.sectionSize);
  random.Reseed(static_cast<uint32_t>(seed));
  SeedLattice(grid, random, w, h, S, options.waterLevel, options.seaLeftRight,
              options.seaTopBottom);
  const GridEdges edges{options.horizontalWrap, options.verticalWrap};
  CopyWrappedEdges(grid, w, h, S, edges);
  Generate(grid, random, S, options.roughness, options.roughness, edges, progress);
  // The island's margin first, so that erosion, which keeps every point on its side of the
  // coast, works on the coast the map will have.
  if (options.island) {
    MakeIsland(grid, S, options.seaLeftRight, options.seaTopBottom, edges);
  }
  if (options.uplift && !Uplift(grid, S, edges, WorkThreads(options), progress)) return false;
  return options.erosionStrength <= 0.0f ||
         Erode(grid, options.erosionStrength, S, edges, WorkThreads(options), progress);
}

// The layers of a map's climate, each had only when a file needs it: the temperature and
// moisture always, the slope with the biomes or the splat map, which read it, and the map's water
// with /rivers. The layers that files are written from go to the map that is made from them, and
// its pictures share them: the next map's are had anew (Renew), so that no picture needs a copy.
// The splat weights go to the map once they are worked out (MapSplat).
struct MapMaker::Climate {
  Climate(uint32_t w, uint32_t h, const RunOptions& o)
      : width(w),
        height(h),
        cover(o.biomesEnabled || o.splatEnabled),
        wantBiomes(o.biomesEnabled),
        wantSplat(o.splatEnabled),
        slope(cover ? w : 0, cover ? h : 0),
        water(o.riversEnabled ? w : 0, o.riversEnabled ? h : 0),
        banks(o.riversEnabled && o.splatEnabled ? w : 0,
              o.riversEnabled && o.splatEnabled ? h : 0) {}
  // Whether every layer that is wanted has its storage; the shared layers are had first.
  bool Ok() {
    const auto had = [](const auto& r) { return r.Count() == 0 || r.Data() != nullptr; };
    return Renew() && had(slope) && had(water) && had(banks);
  }
  // Has each shared layer that is wanted and was handed on. Returns false when one cannot be had.
  bool Renew() {
    return Have(temperature, true) && Have(moisture, true) && Have(biomes, wantBiomes) &&
           Have(splat, wantSplat);
  }
  // The shared layers but the splat weights, for the map made from them: the next map has its
  // own.
  ClimateLayers HandOn() {
    return {std::move(temperature), std::move(moisture), std::move(biomes), nullptr};
  }
  template <typename T>
  bool Have(std::shared_ptr<Raster<T>>& layer, bool wanted) {
    if (!wanted || layer != nullptr) return true;
    try {
      layer = std::make_shared<Raster<T>>(width, height);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (layer->Data() != nullptr) return true;
    layer.reset();
    return false;
  }
  template <typename T>
  static const Raster<T>* Layer(const Raster<T>& r) {
    return r.Count() != 0 ? &r : nullptr;
  }

  uint32_t width, height;
  bool cover;  // the slope, for the biomes or the splat map
  bool wantBiomes, wantSplat;
  float snowLine = 0;  // of the map made last
  std::shared_ptr<Raster<uint8_t>> temperature, moisture;
  std::shared_ptr<Raster<uint8_t>> biomes;
  std::shared_ptr<Raster<SplatWeights>> splat;
  Raster<float> slope;
  Raster<uint8_t> water, banks;  // rivers and lakes, and their banks for the splat map's sand
};

MapMaker::MapMaker(const RunOptions& options, uint32_t width, uint32_t height)
    : options_(options), grid_(width, height) {}

MapMaker::~MapMaker() { WaitForSplat(); }

std::string MapMaker::Dimensions() const {
  return std::to_string(grid_.Width()) + " x " + std::to_string(grid_.Height());
}

std::unique_ptr<MapMaker> MapMaker::Create(const RunOptions& options, std::string* error) {
  const GridSize size = options.tileSize > 0 ? GridSize{uint64_t(options.tileSize) + 1,
                                                        uint64_t(options.tileSize) + 1}
                                             : GridSizeOf(options);
  std::unique_ptr<MapMaker> maker(new (std::nothrow) MapMaker(
      options, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height)));
  if (maker == nullptr || maker->grid_.Data() == nullptr) {
    *error = "not enough memory for a map of " + std::to_string(size.width) + " x " +
             std::to_string(size.height) + " points (" +
             std::to_string(HeightGrid::ByteSize(static_cast<uint32_t>(size.width),
                                                 static_cast<uint32_t>(size.height))) +
             " bytes)";
    return nullptr;
  }
  if (options.riversEnabled) {
    maker->water_.reset(new (std::nothrow) Drainage(maker->grid_.Width(), maker->grid_.Height(),
                                                    {options.horizontalWrap, options.verticalWrap},
                                                    static_cast<uint32_t>(options.riverArea)));
    if (maker->water_ == nullptr || !maker->water_->Ok()) {
      *error = "not enough memory for the rivers of a map of " + maker->Dimensions() + " points";
      return nullptr;
    }
  }
  // A tile has no climate: TileRefusal refuses it.
  if (ClimateWanted(options) && options.tileSize == 0) {
    maker->climate_.reset(new (std::nothrow)
                              Climate(maker->grid_.Width(), maker->grid_.Height(), options));
    if (maker->climate_ == nullptr || !maker->climate_->Ok()) {
      *error = "not enough memory for the climate of a map of " + maker->Dimensions() + " points";
      return nullptr;
    }
  }
  return maker;
}

const MapData* MapMaker::Make(int32_t seed, Progress& progress, std::string* error,
                              const BeforeClimate& beforeClimate,
                              const WaitForFiles& waitForFiles) {
  // The last map's shared pictures go first: their memory is back before the next map is made.
  WaitForSplat();
  colours_.reset();
  map_.reset();
  hillshade_.reset();
  splat_.reset();
  if (!BuildTerrain(grid_, random_, options_, seed, progress)) {
    *error = std::string("not enough memory for the ") + (options_.uplift ? "uplift" : "erosion") +
             " of a map of " + Dimensions() + " points";
    return nullptr;
  }
  if (water_ != nullptr && !RouteWater(grid_, *water_, WorkThreads(options_), progress)) {
    *error = "not enough memory for the rivers of a map of " + Dimensions() + " points";
    return nullptr;
  }
  const LevelRange levels = MapLevels(grid_, options_);
  ClimateLayers climate;
  if (climate_ != nullptr) {
    const auto meanwhile = [&] {
      if (beforeClimate) beforeClimate(MapData{grid_, options_, water_.get(), nullptr, levels});
    };
    if (!MakeClimate(progress, meanwhile, waitForFiles)) {
      *error = "not enough memory for the climate of a map of " + Dimensions() + " points";
      return nullptr;
    }
    climate = climate_->HandOn();
    if (climate_->wantSplat) climate.splat = [this] { return MapSplat(); };
  }
  hillshade_.emplace(grid_, options_);
  map_.emplace(MapData{grid_, options_, water_.get(), &*hillshade_, levels});
  map_->climate = std::move(climate);
  colours_.emplace(*map_);
  map_->colours = &*colours_;
  if (climate_ != nullptr && climate_->wantSplat) StartSplat();
  return &*map_;
}

bool MapMaker::MakeClimate(Progress& progress, const std::function<void()>& meanwhile,
                           const WaitForFiles& waitForFiles) {
  Climate& c = *climate_;
  if (!c.Renew()) {
    // The files of the maps before may still hold their layers: once they are written, there
    // may be room, as there was when they were being made.
    if (!waitForFiles) return false;
    waitForFiles();
    if (!c.Renew()) return false;
  }
  const GridEdges edges{options_.horizontalWrap, options_.verticalWrap};
  const unsigned threads = WorkThreads(options_);
  const Raster<uint8_t>* water = Climate::Layer(c.water);
  if (water != nullptr) MarkWater(grid_, *water_, c.water, SilentProgress());
  ClimateSettings settings;
  settings.topLatitude = options_.topLatitude;
  settings.bottomLatitude = options_.bottomLatitude;
  settings.windFrom = options_.windFrom;
  settings.sectionSize = static_cast<uint32_t>(options_.sectionSize);
  settings.edges = edges;
  // What the biomes and the splat map read besides the climate does not depend on it: with a
  // thread to spare it is worked out beside the wind's sweep, which runs on one.
  const Raster<uint8_t>* banks = Climate::Layer(c.banks);
  bool covered = true;
  float highest = 0;
  // Nothing is thrown out of it: on a thread of its own, that would end the process.
  const auto cover = [&](unsigned coverThreads) {
    try {
      covered = ComputeSlope(grid_, settings.sectionSize, edges, c.slope, coverThreads) &&
                (banks == nullptr || MarkNearWater(*water, kSplatBankRadius, edges, c.banks));
    } catch (const std::bad_alloc&) {
      covered = false;
    }
    highest = HighestLand(grid_);
  };
  std::thread beside;
  if (c.cover && threads > 1) {
    try {
      beside = std::thread(cover, threads - 1);
    } catch (const std::exception&) {
      // No thread (none to be had, or no memory for one): the work is done after the sweep.
    }
  }
  try {
    meanwhile();
  } catch (...) {
    if (beside.joinable()) beside.join();
    throw;
  }
  const bool climate =
      ComputeClimate(grid_, settings, water, *c.temperature, *c.moisture, progress);
  if (beside.joinable()) {
    beside.join();
  } else if (c.cover && climate) {
    cover(threads);
  }
  if (!climate || !covered) return false;
  if (!c.cover) return true;
  c.snowLine = highest / 2;
  const LandCover land{&grid_, c.temperature.get(), c.moisture.get(), &c.slope, water,
                       banks,  c.snowLine};
  if (c.biomes != nullptr) ClassifyBiomes(land, *c.biomes, threads);
  return true;
}

LandCover MapMaker::SplatCover() const {
  const Climate& c = *climate_;
  return {&grid_,    map_->climate.temperature.get(), map_->climate.moisture.get(),
          &c.slope,  Climate::Layer(c.water),         Climate::Layer(c.banks),
          c.snowLine};
}

void MapMaker::StartSplat() {
  splatDone_ = false;
  if (WorkThreads(options_) < 2) return;
  // The splat weights are read by their file alone, which comes after the colour map: they are
  // worked out while the colour map is made and written. Nothing is thrown out of the thread,
  // which would end the process: whatever fails, they are worked out when they are asked for.
  try {
    const InterruptsBlocked forTheThread;
    splatting_ = std::thread([this, land = SplatCover(), splat = climate_->splat.get()] {
      try {
        ComputeSplat(land, *splat, 1);
        splatDone_ = true;
      } catch (...) {
      }
    });
  } catch (const std::exception&) {
    // No thread to be had: they are worked out when they are asked for.
  }
}

void MapMaker::WaitForSplat() {
  if (splatting_.joinable()) splatting_.join();
}

std::shared_ptr<const Raster<SplatWeights>> MapMaker::MapSplat() {
  if (splat_ == nullptr) {
    Climate& c = *climate_;
    WaitForSplat();
    if (!splatDone_) ComputeSplat(SplatCover(), *c.splat, WorkThreads(options_));
    splat_ = std::move(c.splat);
  }
  return splat_;
}

const MapData* MapMaker::MakeTile(int32_t seed, uint32_t column, uint32_t row, Progress& progress,
                                  std::string* error) {
  WaitForSplat();
  colours_.reset();
  map_.reset();
  hillshade_.reset();
  relief_.reset();
  const TileWorld world = TileWorldOf(options_);
  const FieldShape shape{static_cast<uint32_t>(options_.widthInSections),
                         static_cast<uint32_t>(options_.heightInSections),
                         static_cast<uint32_t>(options_.sectionSize),
                         options_.roughness,
                         options_.waterLevel,
                         options_.seaLeftRight,
                         options_.seaTopBottom,
                         {options_.horizontalWrap, options_.verticalWrap}};
  const int64_t x0 = int64_t{column} * world.tileSize, y0 = int64_t{row} * world.tileSize;
  const bool hWrap = options_.horizontalWrap, vWrap = options_.verticalWrap;
  // The light reads a point's eight neighbours: a tile that is lit is made with the points
  // around it that the map has, or that its wrap supplies.
  const bool lit = options_.hillshadeEnabled || options_.shade;
  const uint32_t left = lit && (column > 0 || hWrap) ? 1 : 0;
  const uint32_t right = lit && (column + 1 < world.columns || hWrap) ? 1 : 0;
  const uint32_t top = lit && (row > 0 || vWrap) ? 1 : 0;
  const uint32_t bottom = lit && (row + 1 < world.rows || vWrap) ? 1 : 0;
  HeightGrid* heights = &grid_;
  if (lit) {
    relief_.reset(new (std::nothrow)
                      HeightGrid(grid_.Width() + left + right, grid_.Height() + top + bottom));
    if (relief_ == nullptr || relief_->Data() == nullptr) {
      *error = "not enough memory for the heights around a tile of " + Dimensions() + " points";
      return nullptr;
    }
    heights = relief_.get();
  }
  if (!GenerateWindow(*heights, seed, shape, x0 - left, y0 - top, progress)) {
    *error = "not enough memory for the coarser points of a tile of " + Dimensions() + " points";
    return nullptr;
  }
  if (options_.island) {
    MakeIslandWindow(*heights, shape.sectionSize, options_.seaLeftRight, options_.seaTopBottom,
                     shape.edges, x0 - left, y0 - top, shape.LastX() + 1, shape.LastY() + 1);
  }
  if (lit) {
    for (uint32_t y = 0; y < grid_.Height(); ++y) {
      std::copy_n(&relief_->At(left, top + y), grid_.Width(), &grid_.At(0, y));
    }
    hillshade_.emplace(grid_, options_, *relief_, left, top);
  } else {
    hillshade_.emplace(grid_, options_);
  }
  map_.emplace(MapData{grid_, options_, nullptr, &*hillshade_, MapLevels(grid_, options_)});
  colours_.emplace(*map_);
  map_->colours = &*colours_;
  return &*map_;
}

}  // namespace zelvo
