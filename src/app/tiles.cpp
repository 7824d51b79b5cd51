/*
 * Works out a tiled world's grid from the run options, decides whether a tiled run can be made at
 * all, and names each tile's file. TileRefusal must come first: its divisibility, side-length and
 * tile-range checks are what make TileWorldOf's divisions exact and its first and last tiles
 * valid. TileFileName stands apart and only splices a tile's column and row into a file name.
 */
#include "app/tiles.h"

#include <algorithm>

namespace zelvo {

namespace {

// Multiplied in 64 bits, so the product can be compared with kMaxWorldSteps without wrapping
// first.
uint64_t StepsAcross(const RunOptions& o) {
  return uint64_t(o.widthInSections) * uint64_t(o.sectionSize);
}
uint64_t StepsDown(const RunOptions& o) {
  return uint64_t(o.heightInSections) * uint64_t(o.sectionSize);
}

}  // namespace

TileWorld TileWorldOf(const RunOptions& options) {
  TileWorld world;
  world.tileSize = static_cast<uint32_t>(options.tileSize);
  // Exact only because TileRefusal checked divisibility: 4 sections of 32 steps with tiles of 32
  // give 128 / 32 = 4 columns.
  world.columns = static_cast<uint32_t>(StepsAcross(options) / world.tileSize);
  world.rows = static_cast<uint32_t>(StepsDown(options) / world.tileSize);
  const TileChoice& c = options.tiles;
  switch (c.form) {
    case TileChoice::Form::kAll:
      world.first = 0;
      // Every tile: in a 4 x 3 world, tiles 0 to 11.
      world.last = world.Count() - 1;
      break;
    case TileChoice::Form::kNumbers:
      world.first = c.first;
      world.last = c.last;
      break;
    case TileChoice::Form::kColumnRow:
      // Numbered across then down: with 4 columns, column 3 of row 2 is 2 * 4 + 3 = 11.
      world.first = world.last = uint64_t{c.row} * world.columns + c.column;
      break;
  }
  return world;
}

std::string TileRefusal(const RunOptions& options, std::wstring_view* keyword) {
  std::wstring_view refused;
  // Points at a local when no keyword is wanted, so every later write through it needs no null
  // check.
  if (keyword == nullptr) keyword = &refused;
  *keyword = L"tile";
  // Without a tile size, only the all-tiles form without /vrt passes, which is an ordinary untiled
  // run.
  if (options.tileSize == 0) {
    if (options.tiles.form != TileChoice::Form::kAll) {
      return "/tile needs /tilesize=N, the size of the world's tiles";
    }
    *keyword = L"vrt";
    if (options.vrtEnabled) return "/vrt needs /tilesize=N: it is the mosaic of a world's tiles";
    return "";
  }
  *keyword = L"tilesize";
  const uint64_t across = StepsAcross(options), down = StepsDown(options);
  const uint64_t size = static_cast<uint64_t>(options.tileSize);
  // For example, 1024 x 768 steps with tiles of 512 is refused, since 768 % 512 = 256.
  if (across % size != 0 || down % size != 0) {
    return "/tilesize must divide the map's width and height in steps, " + std::to_string(across) +
           " x " + std::to_string(down);
  }
  if (std::max(across, down) > kMaxWorldSteps) {
    return "a world of tiles may be at most " + std::to_string(kMaxWorldSteps) +
           " steps a side, not " + std::to_string(across) + " x " + std::to_string(down);
  }
  // What is made from the whole map at once cannot be a tile's alone yet.
  const struct {
    bool asked;
    const char* refusal;
  } whole[] = {
      {options.riversEnabled, "/rivers needs the whole map: it cannot be made in tiles yet"},
      {options.erosionStrength > 0, "/erode needs the whole map: it cannot be made in tiles yet"},
      {options.uplift, "/uplift needs the whole map: it cannot be made in tiles yet"},
      {options.sheet, "/sheet needs whole maps: it cannot be made from tiles"},
      {options.meshEnabled, "/mesh cannot be made in tiles yet"},
      {ClimateWanted(options),
       "/climate, /biomes and /splat need the whole map: the wind carries the moisture across it"},
      {options.levelsFull,
       "/levels=full would give each tile its own range and put steps at the seams: give "
       "/levels=A:B"},
      {options.customRamp && std::any_of(options.ramp.entries.begin(), options.ramp.entries.end(),
                                         [](const RampEntry& e) { return e.percent; }),
       "a ramp of percentages takes the whole map's range, which a tile does not know: give its "
       "elevations as heights"},
  };
  // The first option asked for, in table order, gives the only reason reported.
  for (const auto& w : whole) {
    if (w.asked) return w.refusal;
  }
  const TileWorld world = TileWorldOf(options);
  const TileChoice& c = options.tiles;
  *keyword = L"tile";
  // A numbered range is checked by its last tile alone.
  if ((c.form == TileChoice::Form::kNumbers && c.last >= world.Count()) ||
      (c.form == TileChoice::Form::kColumnRow &&
       (c.column >= world.columns || c.row >= world.rows))) {
    return "/tile must be a tile of the world of " + std::to_string(world.columns) + " x " +
           std::to_string(world.rows) + " tiles: 0 to " + std::to_string(world.Count() - 1) +
           ", or X,Y from 0,0 to " + std::to_string(world.columns - 1) + "," +
           std::to_string(world.rows - 1);
  }
  return "";
}

// "Map.png" with column 3 and row 1 gives "Map_x3_y1.png". rfind takes the last dot, so "a.b.png"
// becomes "a.b_x3_y1.png". A name with no dot gets the suffix at its end.
std::wstring TileFileName(const std::wstring& fileName, uint32_t column, uint32_t row) {
  const size_t dot = fileName.rfind(L'.');
  const std::wstring tile = L"_x" + std::to_wstring(column) + L"_y" + std::to_wstring(row);
  if (dot == std::wstring::npos) return fileName + tile;
  return fileName.substr(0, dot) + tile + fileName.substr(dot);
}

}  // namespace zelvo
