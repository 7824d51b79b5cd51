// A map made as a world of tiles (/tilesize=N): square tiles of N + 1 points a side, neighbours
// sharing their edge row and column as engines' tiles do, numbered across then down. Each tile is
// a pure function of the seed, the options and its place: byte for byte the same window of the map
// made whole. Here are the world's arithmetic, what a tiled run refuses and the tiles' names.
#ifndef ZELVO_APP_TILES_H_
#define ZELVO_APP_TILES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_options.h"

namespace zelvo {

// The largest side a tiled world may have, in steps: every point's column and row fit 32 bits.
inline constexpr uint64_t kMaxWorldSteps = UINT32_MAX - 1;

// The tiles of a run's world.
struct TileWorld {
  uint32_t tileSize = 0;  // steps per tile side: a tile is tileSize + 1 points a side
  uint32_t columns = 0;   // tiles across
  uint32_t rows = 0;      // tiles down
  uint64_t first = 0;     // the run makes tiles first to last, numbered y x columns + x
  uint64_t last = 0;

  uint64_t Count() const { return uint64_t{columns} * rows; }
  uint32_t Column(uint64_t tile) const { return static_cast<uint32_t>(tile % columns); }
  uint32_t Row(uint64_t tile) const { return static_cast<uint32_t>(tile / columns); }
};

// The world of options with /tilesize=. REQUIRES: TileRefusal(options) is empty.
TileWorld TileWorldOf(const RunOptions& options);

// Why the options cannot make a world of tiles, as a refusal of the /tilesize= or /tile=
// argument says it ("/tilesize must divide the map's width and height in steps, 1024 x 768");
// empty when they can, and when they ask for no tiles. /tile= and /vrt need /tilesize=; what
// needs the whole map (/rivers, /erode, /sheet, /mesh, /levels=full, a ramp of percentages) is
// refused with the reason. *keyword, when given, is set to the option refused: L"tilesize",
// L"tile" or L"vrt".
std::string TileRefusal(const RunOptions& options, std::wstring_view* keyword = nullptr);

// The file name of a tile's file: the map's file name with "_x<column>_y<row>" before its
// ending, as Unreal's tiled import reads them: "Seed=37 Roughness=0.55 Heightmap_x3_y1.png".
std::wstring TileFileName(const std::wstring& fileName, uint32_t column, uint32_t row);

}  // namespace zelvo

#endif  // ZELVO_APP_TILES_H_
