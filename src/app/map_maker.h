// The one pipeline of a map: the data of the map that the options make from a seed, its heights
// and what later steps add to them, made by the same steps in the same order for the command
// line's run and for the page. A front end asks a MapMaker for each map and reads the MapData it
// hands back; it calls no step itself. The steps, in order:
//   terrain  the lattice of section corners, the wrapped edges and the displacement
//   island   the margin of sea around the land, with /island
//   uplift   the land raised and carved to a steady state, with /uplift
//   erosion  with /erode
//   water    the flow, the lakes and the rivers carved in, with /rivers
//   climate  the temperature and moisture, then the slope, the biomes and the splat weights, with
//            /climate, /biomes or /splat (a whole map's only: the wind crosses the map)
// A new stage is one more step here (uplift before the erosion, breached lakes within the water,
// climate and biomes after it), its memory had by Create and its layer handed on in MapData for
// the files to read; a tile of a larger world is the same steps on a window of it.
#ifndef ZELVO_APP_MAP_MAKER_H_
#define ZELVO_APP_MAP_MAKER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/outputs.h"
#include "app/run_options.h"
#include "core/progress.h"
#include "core/random.h"
#include "core/raster.h"
#include "terrain/drainage.h"

namespace zelvo {

// The largest grid: its heights, 4 bytes a point, must fit a 32-bit byte count.
inline constexpr uint64_t kMaxGridPoints = 1'073'741'823;

// The grid's columns and rows, sections x section size + 1, in 64 bits so that no option
// value wraps around.
struct GridSize {
  uint64_t width;
  uint64_t height;
};
GridSize GridSizeOf(const RunOptions& options);

// Whether a grid of this size is within the program's 32-bit sizes.
bool GridSizeSupported(GridSize size);

// The steps of the heights, terrain to erosion: reseeds `random` with `seed`, seeds the lattice,
// copies the wrapped edges and runs the displacement with the options' roughness, then makes the
// island's margin and erodes as the options ask, reporting its steps to `progress`. Returns false
// when the memory for erosion cannot be had. REQUIRES: grid has the size GridSizeOf(options).
bool BuildTerrain(HeightGrid& grid, Random& random, const RunOptions& options, int32_t seed,
                  Progress& progress);

class MapMaker {
 public:
  // Has the memory of a map of the options' size (of a tile with /tilesize=): its heights, its
  // water with /rivers, and its climate's layers with /climate, /biomes or /splat.
  // Returns null, with the reason in *error ("not enough memory for a map of 1025 x 1025 points
  // (4202500 bytes)"), when there is none. The maker works on up to WorkThreads(options) threads.
  // REQUIRES: GridSizeSupported(GridSizeOf(options)); the options outlive the maker.
  static std::unique_ptr<MapMaker> Create(const RunOptions& options, std::string* error);

  // With a climate to work out: called once the map's heights and water are final, as the climate
  // step begins (beside the first of its work), with the map's data so far (no climate, and no
  // hillshade or colours to share). What it makes from them (the files that need no climate) may
  // read them while the climate is worked out, on other threads too: the heights and the water do
  // not change until the next map.
  using BeforeClimate = std::function<void(const MapData& heights)>;

  // Waits until the files of the maps made before are written, and so no longer hold their
  // climate's layers.
  using WaitForFiles = std::function<void()>;

  // Makes the map of `seed` in place of the last one, every step in order, reporting each to
  // `progress`. Returns the map's data, valid until the next call, whose hillshade and colours
  // are made when a file first asks for them and then kept for the map's other files; or null,
  // with the reason in *error, when memory ran out on the way (the steps so far are reported).
  // Each map has climate layers of its own: when there is no memory for them, `waitForFiles` (if
  // given) is called and they are asked for once more.
  const MapData* Make(int32_t seed, Progress& progress, std::string* error,
                      const BeforeClimate& beforeClimate = nullptr,
                      const WaitForFiles& waitForFiles = nullptr);

  // With /tilesize=: makes the tile at `column` and `row` of the world of `seed` in place of the
  // last map or tile, reporting its steps to `progress`: its heights are the whole map's there,
  // bit for bit, made in memory and time that depend on the tile alone. Returns its data, as
  // Make does, or null with the reason in *error when memory ran out.
  const MapData* MakeTile(int32_t seed, uint32_t column, uint32_t row, Progress& progress,
                          std::string* error);

  ~MapMaker();

 private:
  struct Climate;  // the climate's layers and working rasters

  MapMaker(const RunOptions& options, uint32_t width, uint32_t height);
  std::string Dimensions() const;
  // The climate step: the layers of climate_ from the finished heights and water, calling
  // `meanwhile` once, before the wind's sweep, while the work that may run beside the sweep
  // already runs. Returns false (`meanwhile` called or not) when working memory cannot be had.
  bool MakeClimate(Progress& progress, const std::function<void()>& meanwhile,
                   const WaitForFiles& waitForFiles);
  // The splat weights of the map made last: worked out on a thread of their own, when one can
  // be had, from the end of Make (StartSplat), and here the first time if they were not.
  std::shared_ptr<const Raster<SplatWeights>> MapSplat();
  void StartSplat();
  // What the splat weights of the map made last are worked out from.
  LandCover SplatCover() const;
  // Waits for the splat weights of the map made last, if they are being worked out.
  void WaitForSplat();

  const RunOptions& options_;
  Random random_;
  HeightGrid grid_;
  std::unique_ptr<Drainage> water_;     // with /rivers
  std::unique_ptr<Climate> climate_;    // with /climate, /biomes or /splat
  std::unique_ptr<HeightGrid> relief_;  // a tile's heights and their neighbours, for the light
  // The data of the map made last, and what its files share.
  std::optional<LazyHillshade> hillshade_;
  std::optional<MapData> map_;
  std::optional<LazyColourMap> colours_;
  std::shared_ptr<const Raster<SplatWeights>> splat_;  // once worked out
  std::thread splatting_;   // working out the splat weights, until joined
  bool splatDone_ = false;  // by splatting_, read once it is joined
};

}  // namespace zelvo

#endif  // ZELVO_APP_MAP_MAKER_H_
