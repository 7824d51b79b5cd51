// The model of a run: every setting the command line (or the page) can give, with its default.
// The table of options (app/options.h) reads the arguments into it; the run driver and the
// outputs read it.
#ifndef ZELVO_APP_RUN_OPTIONS_H_
#define ZELVO_APP_RUN_OPTIONS_H_

#include <cstdint>
#include <string>

#include "render/image_file.h"
#include "render/ramp.h"
#include "terrain/drainage.h"

namespace zelvo {

// The most files a run may write at once (/threads=).
inline constexpr int32_t kMaxThreads = 64;

// Which tiles of a world a run makes (/tile=).
struct TileChoice {
  enum class Form {
    kAll,        // every tile of the world
    kNumbers,    // /tile=K or /tile=K0-K1: the tiles first to last, numbered across then down
    kColumnRow,  // /tile=X,Y
  };
  Form form = Form::kAll;
  uint64_t first = 0;
  uint64_t last = 0;
  uint32_t column = 0;
  uint32_t row = 0;

  bool operator==(const TileChoice&) const = default;
};

// Every setting of a run. A record from ParseArguments has widthInSections, heightInSections
// and imageCount >= 1, sectionSize a power of two >= 1, and at least one image kind enabled.
struct RunOptions {
  int32_t seed = 0;         // default: the clock, in seconds, cut to 32 bits
  float roughness = 0.55f;  // starting amplitude and per-level factor; any value
  float waterLevel = 0.0f;  // lowers the land range; any value
  int32_t widthInSections = 4;
  int32_t heightInSections = 4;
  int32_t sectionSize = 256;    // grid steps per section
  int32_t imageCount = 1;       // images from consecutive seeds
  bool horizontalWrap = false;  // the right edge joins the left
  bool verticalWrap = false;    // the bottom edge joins the top
  bool seaLeftRight = true;
  bool seaTopBottom = true;
  bool colourMapEnabled = true;
  bool heightmapEnabled = true;
  bool sixteenBitHeightmap = false;  // /bits=16: the heightmap PNG holds 16-bit levels
  bool rawEnabled = false;           // /raw: also a 16-bit RAW heightmap for every map
  bool floatEnabled = false;         // /float: also a float TIFF of the heights for every map
  int32_t compressionLevel = kDefaultCompressionLevel;  // zlib level of the PNG files, 0 to 9
  int32_t parallelSaves = 0;     // files at once, 1 to kMaxThreads; 0: a processor each, <= 4
  float erosionStrength = 0.0f;  // /erode: 0.5, /erode=S: 0.05 to 2; 0: the map is not eroded
  bool island = false;           // /island: no land within a margin of the sea edges
  bool uplift = false;           // /uplift: the land raised and carved to a steady state
  bool quiet = false;            // /quiet: no progress shown; warnings and errors still are
  bool strict = false;           // /strict: an argument that would be warned about is rejected
  bool sheet = false;            // /sheet: one contact sheet of the run's colour maps
  std::wstring outFolder{};      // /out=: the folder the files go into; empty: the current one
  bool riversEnabled = false;    // /rivers: lakes and rivers, carved into the heights
  int32_t riverArea = kDefaultRiverArea;  // /rivers=N: points draining into a river, 1 to 999999999
  bool hillshadeEnabled = false;          // /hillshade: also an 8-bit hillshade PNG for every map
  bool shade = false;                     // /shade: the colour map's land shaded by the hillshade
  float zFactor = 0;                      // /zfactor=: the hillshade's vertical exaggeration, > 0;
                                          // 0: sectionSize / 10
  float azimuth = 315;            // /azimuth=: the light's direction, degrees from north, 0-360
  bool multidirectional = false;  // /multidirectional: four lights instead of one
  bool customRamp = false;        // /ramp=: the colour map coloured by `ramp`
  RampFile ramp = {};             // read when its argument is, so that a bad one stops the run
  bool exrEnabled = false;        // /exr: also an EXR file of the heights for every map
  bool meshEnabled = false;       // /mesh: also a GLB mesh of the terrain for every map
  // /levels=: the heights that the heightmap's lowest and highest levels (0 and 255, or 65535)
  // stand for, in the PNG and the RAW file alike; between them the levels are spread evenly.
  // With levelsFull each map takes its own lowest and highest finite heights instead.
  double levelsLow = 0.0;
  double levelsHigh = 1.0;  // above levelsLow; both finite
  bool levelsFull = false;  // /levels=full
  // /tilesize=: steps per tile side (a tile is tileSize + 1 points a side), a power of two;
  // 0: the map is made whole.
  int32_t tileSize = 0;
  TileChoice tiles = {};    // /tile=
  bool vrtEnabled = false;  // /vrt: GDAL mosaics of the world's tiles
  // The climate (terrain/climate.h) and what is made from it.
  bool climateEnabled = false;  // /climate: the moisture and temperature maps
  bool biomesEnabled = false;   // /biomes: the biome map, and the colour map coloured by biome
  bool splatEnabled = false;    // /splat: the splat map of four texture layers
  double topLatitude = 60;      // /latitude=A:B: the top edge's latitude, degrees, -90 to 90
  double bottomLatitude = 30;   // the bottom edge's (the middle row's on a map that wraps down)
  float windFrom = 270;         // /wind=: where the wind blows from, degrees from north, 0-360

  bool operator==(const RunOptions&) const = default;
};

// The hillshade's z-factor the options ask for: /zfactor=, or sectionSize / 10 so that the same
// island made at another section size is shaded alike. The mesh's vertical scale is the same.
inline double ZFactorOf(const RunOptions& options) {
  return options.zFactor > 0 ? options.zFactor : options.sectionSize / 10.0;
}

// Whether the options ask for the climate: /climate, /biomes or /splat.
inline bool ClimateWanted(const RunOptions& options) {
  return options.climateEnabled || options.biomesEnabled || options.splatEnabled;
}

}  // namespace zelvo

#endif  // ZELVO_APP_RUN_OPTIONS_H_
