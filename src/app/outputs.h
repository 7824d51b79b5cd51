// The table of the files a run is written as. Each row is one kind of file: the option that asks
// for it, the ending of its name, how its picture is made and its line in the help's list of
// files. The run driver, the help and the tests all read this one table, in its order, which is
// the order in which a map's files are made; a new kind of file is one more row and its maker.
// A kind made once for the whole run from all its maps (the contact sheet) is a row too, with a
// RunOutput that takes the maps in as they are made.
#ifndef ZELVO_APP_OUTPUTS_H_
#define ZELVO_APP_OUTPUTS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_options.h"
#include "core/progress.h"
#include "core/raster.h"
#include "render/colour.h"
#include "render/colour_png.h"
#include "render/heightmap.h"
#include "render/mosaic.h"
#include "render/picture.h"
#include "render/splat.h"
#include "terrain/drainage.h"

namespace zelvo {

// The hillshade of one map, computed when an output first asks for it (so that a run whose files
// do not need it pays nothing) and kept for the map's other outputs.
class LazyHillshade {
 public:
  LazyHillshade(const HeightGrid& grid, const RunOptions& options)
      : grid_(grid), options_(options) {}
  // The hillshade of a tile of a larger map: `relief` holds the tile's heights from column
  // reliefX and row reliefY on, with the map's points around it where the map has them (its
  // other sides are the map's own edges), so that the light at the tile's edges reads the
  // neighbouring points as on the whole map.
  LazyHillshade(const HeightGrid& grid, const RunOptions& options, const HeightGrid& relief,
                uint32_t reliefX, uint32_t reliefY)
      : grid_(grid), options_(options), relief_(&relief), reliefX_(reliefX), reliefY_(reliefY) {}

  // The hillshade, computed in the step "Shading" the first time. Returns null, with the reason
  // in *error and nothing reported, when there is no memory for it.
  const Raster<uint8_t>* Get(Progress& progress, std::string* error);

 private:
  const HeightGrid& grid_;
  const RunOptions& options_;
  const HeightGrid* relief_ = nullptr;
  uint32_t reliefX_ = 0;
  uint32_t reliefY_ = 0;
  std::unique_ptr<Raster<uint8_t>> shade_;
};

struct MapData;

// The colours of one map as its colour map shows them, with their PNG file, painted when a file
// first asks for them and, with /mesh, shared by the files that show them (the colour map and the
// mesh's texture), so that they are painted and compressed once.
class LazyColourMap {
 public:
  explicit LazyColourMap(const MapData& map) : map_(map) {}

  // The colours, painted by PaintMapColours the first time. Returns null, with the reason in
  // *error and nothing reported, when there is no memory for them.
  std::shared_ptr<const ColourPng> Get(Progress& progress, std::string* error);

 private:
  const MapData& map_;
  std::shared_ptr<const ColourPng> png_;
};

// The climate of one map and what is made from it, with /climate, /biomes or /splat: the
// levels of terrain/climate.h, each point's biome (render/biomes.h) and its splat weights
// (render/splat.h), all of the map's size. The layers are the map's own, never changed: the
// pictures of its files share them rather than copy them, and keep them until they are saved.
struct ClimateLayers {
  std::shared_ptr<const Raster<uint8_t>> temperature;
  std::shared_ptr<const Raster<uint8_t>> moisture;
  std::shared_ptr<const Raster<uint8_t>> biomes;  // with /biomes
  // With /splat, the splat weights, worked out the first time they are asked for: no file but
  // their own reads them, so the files before theirs are made, and written, meanwhile.
  std::function<std::shared_ptr<const Raster<SplatWeights>>()> splat;
};

// What the files of one finished map are made from.
struct MapData {
  const HeightGrid& grid;
  const RunOptions& options;
  const Drainage* drainage = nullptr;  // the map's water, with /rivers
  LazyHillshade* hillshade = nullptr;  // the map's hillshade; null: worked out for each file
  LevelRange levels;  // the heights of the heightmaps' lowest and highest levels: MapLevels
  LazyColourMap* colours = nullptr;  // the map's colour map; null: painted for each file
  ClimateLayers climate = {};        // with /climate, /biomes or /splat
};

// Colours the map into `pixels` as its colour map shows it: by its ramp, with its water, or with
// /biomes each point in its biome's colour, shaded with /shade, reporting the steps PaintColours
// does (and "Shading" when it makes the hillshade). Returns false, with the reason in *error and
// nothing more reported, when there is no memory for the hillshade. REQUIRES: pixels have the map's
// width and height and storage.
bool PaintMapColours(const MapData& map, Raster<Colour>& pixels, Progress& progress,
                     std::string* error);

// The threads a map's work is shared over: as many as files may be written at once.
unsigned WorkThreads(const RunOptions& options);

// The units of y of a mesh for a unit of height.
float MeshVerticalScale(const RunOptions& options);

// The heights a map's heightmaps spread their levels over: the options' range, or with
// /levels=full the map's own lowest and highest finite heights.
LevelRange MapLevels(const HeightGrid& grid, const RunOptions& options);

// The line that tells a /levels=full run the range of a map, in a form that gives the same
// levels again when passed as the option: "Levels: /levels=-0.9993743896484375:1.0625".
std::string LevelsLine(const LevelRange& levels);

// A file made once for the whole run from all its maps, rather than one for each map.
class RunOutput {
 public:
  virtual ~RunOutput() = default;
  // Takes in map `index` of the run (0 for the first), made from `seed`, reporting its steps
  // to `progress`. Maps come in order, each once. Returns false, with the reason in *error, when
  // the map could not be taken in (no memory for what it needs): the file cannot be made then.
  virtual bool AddMap(const MapData& map, uint32_t index, int32_t seed, Progress& progress,
                      std::string* error) = 0;
  // The file's picture, once every map is in, reporting what is left to `progress`; called once.
  virtual std::unique_ptr<Picture> Finish(Progress& progress) = 0;
};

struct OutputKind {
  std::wstring_view option;  // the option that asks for it, as the help writes it: L"/raw"
  std::wstring_view suffix;  // what follows the description in the file name: L" Heightmap.raw"
  std::string_view help;     // what the file holds, in the help's list of files
  bool byDefault;            // written without its option (unless /colour or /heightmap says not)
  // Why a map of width x height points cannot be this kind of file, as the end of the sentence
  // "a map of W x H points cannot be saved as ...", or empty when it can; null: any size can.
  std::string (*refusal)(uint64_t width, uint64_t height);
  bool (*wanted)(const RunOptions& options);
  // Makes the file's picture from the map, reporting its steps to `progress`. Returns null, with
  // the reason in *error and nothing reported, when there is no memory for it.
  std::unique_ptr<Picture> (*make)(const MapData& map, Progress& progress, std::string* error);
  // Null for a kind with a file for each map. A kind with one file for the whole run (the
  // contact sheet) has no `make` but this: called before the first map is made, with the maps'
  // size in pixels, it checks that the file can be made and gets its memory. Returns null, with
  // the reason in *error, when the file cannot be made: the run is refused then.
  std::unique_ptr<RunOutput> (*begin)(const RunOptions& options, uint32_t mapWidth,
                                      uint32_t mapHeight, std::string* error) = nullptr;
  // Whether its refusal refuses the whole run, before any map is made, rather than this file
  // alone (a mesh, which holds the colour map too).
  bool refusalStopsRun = false;
  // Null for a kind that GDAL's mosaics do not take. Otherwise, what its tiles hold, for the
  // mosaic of a world's tiles that /vrt writes beside them: "<description> Render.vrt".
  MosaicPixels (*mosaic)(const RunOptions& options) = nullptr;
  // Whether its pixels are the colour map's (the colour map, the mesh's texture, the sheet): with
  // /biomes they show the biomes, and its name says so.
  bool showsColourMap = false;
  // Whether it is made from the heights and the water alone, and shares nothing with the map's
  // other files: a map with a climate may have it made and saved while the climate is worked out,
  // ahead of its turn (see MapMaker::Make).
  bool withoutClimate = false;
};

// Every kind of file, in the order a map's files are made.
std::span<const OutputKind> OutputKinds();

// The file name of the mosaic of a world's tiles of that kind: the file name of its tiles with
// ".vrt" for its ending. REQUIRES: kind.mosaic.
std::wstring MosaicFileName(const OutputKind& kind, const RunOptions& options,
                            const std::wstring& description);

// The file name of a map's file of that kind: the description (DescribeRun's for a
// kind with one file for the run), then " Biomes" for a kind that shows the colour map of a run
// with /biomes, then the kind's suffix.
std::wstring OutputFileName(const OutputKind& kind, const RunOptions& options,
                            const std::wstring& description);

// Where a file of that name is written: in the folder of /out=, or else the current folder.
std::wstring OutputPath(const RunOptions& options, const std::wstring& fileName);

// The kinds of file the options ask for, in table order.
std::vector<const OutputKind*> WantedOutputs(const RunOptions& options);

// Why a map of width x height points cannot be a file of this kind (see OutputKind::refusal);
// empty when it can.
std::string OutputRefusal(const OutputKind& kind, uint64_t width, uint64_t height);

// The help's list of files, a line for each kind: its name pattern and what it holds.
std::vector<std::string> OutputHelpLines();

}  // namespace zelvo

#endif  // ZELVO_APP_OUTPUTS_H_
