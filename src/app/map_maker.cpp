#include "app/map_maker.h"

#include <new>

#include "terrain/erode.h"
#include "terrain/generate.h"
#include "terrain/island.h"
#include "terrain/lattice.h"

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

void BuildTerrain(HeightGrid& grid, Random& random, const RunOptions& options, int32_t seed,
                  Progress& progress) {
  const uint32_t w = static_cast<uint32_t>(options.widthInSections);
  const uint32_t h = static_cast<uint32_t>(options.heightInSections);
  const uint32_t S = static_cast<uint32_t>(options.sectionSize);
  random.Reseed(static_cast<uint32_t>(seed));
  SeedLattice(grid, random, w, h, S, options.waterLevel, options.seaLeftRight,
              options.seaTopBottom);
  CopyWrappedEdges(grid, w, h, S, options.horizontalWrap, options.verticalWrap);
  Generate(grid, random, S, options.roughness, options.roughness, options.horizontalWrap,
           options.verticalWrap, progress);
  // The island's margin first, so that erosion, which keeps every point on its side of the
  // coast, works on the coast the map will have.
  if (options.island) {
    MakeIsland(grid, S, options.seaLeftRight, options.seaTopBottom, options.horizontalWrap,
               options.verticalWrap);
  }
  if (options.erosionStrength > 0.0f) {
    Erode(grid, options.erosionStrength, S, options.horizontalWrap, options.verticalWrap,
          WorkThreads(options), progress);
  }
}

MapMaker::MapMaker(const RunOptions& options, uint32_t width, uint32_t height)
    : options_(options), grid_(width, height) {}

std::string MapMaker::Dimensions() const {
  return std::to_string(grid_.Width()) + " x " + std::to_string(grid_.Height());
}

std::unique_ptr<MapMaker> MapMaker::Create(const RunOptions& options, std::string* error) {
  const GridSize size = GridSizeOf(options);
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
  return maker;
}

const MapData* MapMaker::Make(int32_t seed, Progress& progress, std::string* error) {
  // The last map's shared pictures go first: their memory is back before the next map is made.
  colours_.reset();
  map_.reset();
  hillshade_.reset();
  BuildTerrain(grid_, random_, options_, seed, progress);
  if (water_ != nullptr && !RouteWater(grid_, *water_, progress)) {
    *error = "not enough memory for the rivers of a map of " + Dimensions() + " points";
    return nullptr;
  }
  hillshade_.emplace(grid_, options_);
  map_.emplace(MapData{grid_, options_, water_.get(), &*hillshade_, MapLevels(grid_, options_)});
  colours_.emplace(*map_);
  map_->colours = &*colours_;
  return &*map_;
}

}  // namespace zelvo
