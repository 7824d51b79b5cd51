// The run's settings and the reading of the command line. ParseArguments only reads: it returns
// the settings of a run or the reason to stop, with warnings about arguments it read otherwise
// than they were written, and the caller prints and exits.
#ifndef ZELVO_CLI_OPTIONS_H_
#define ZELVO_CLI_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "render/ramp.h"

namespace zelvo {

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
  int32_t compressionLevel = 1;      // zlib level of the PNG files, 0 (none) to 9 (smallest)
  int32_t parallelSaves = 0;         // files at once, 1 to 64; 0: one per processor, at most 4
  float erosionStrength = 0.0f;      // /erode: 0.5, /erode=S: 0.05 to 2; 0: the map is not eroded
  bool island = false;               // /island: no land within a margin of the sea edges
  bool quiet = false;                // /quiet: no progress shown; warnings and errors still are
  bool strict = false;               // /strict: an argument that would be warned about is rejected
  bool sheet = false;                // /sheet: one contact sheet of the run's colour maps
  std::wstring outFolder{};          // /out=: the folder the files go into; empty: the current one
  bool riversEnabled = false;        // /rivers: lakes and rivers, carved into the heights
  int32_t riverArea = 300;           // /rivers=N: points draining into a river, 1 to 999999999
  bool hillshadeEnabled = false;     // /hillshade: also an 8-bit hillshade PNG for every map
  bool shade = false;                // /shade: the colour map's land shaded by the hillshade
  float zFactor = 0;                 // /zfactor=: the hillshade's vertical exaggeration, > 0;
                                     // 0: sectionSize / 10
  float azimuth = 315;               // /azimuth=: the light's direction, degrees from north, 0-360
  bool multidirectional = false;     // /multidirectional: four lights instead of one
  bool customRamp = false;           // /ramp=: the colour map coloured by `ramp`
  RampFile ramp = {};
  bool exrEnabled = false;   // /exr: also an EXR file of the heights for every map
  bool meshEnabled = false;  // /mesh: also a GLB mesh of the terrain for every map
  // /levels=: the heights that the heightmap's lowest and highest levels (0 and 255, or 65535)
  // stand for, in the PNG and the RAW file alike; between them the levels are spread evenly.
  // With levelsFull each map takes its own lowest and highest finite heights instead.
  double levelsLow = 0.0;
  double levelsHigh = 1.0;  // above levelsLow; both finite
  bool levelsFull = false;  // /levels=full
};

// The hillshade's z-factor the options ask for: /zfactor=, or sectionSize / 10 so that the same
// island made at another section size is shaded alike.
double ZFactorOf(const RunOptions& options);

// An argument the run goes on with, but not as it was written.
struct ParseWarning {
  enum class Kind {
    kNumberCut,  // the value after `keyword` is not wholly a number; the run uses `value`
    kIgnored,    // not an option, skipped; `meant` is the option probably meant, or empty
  };
  Kind kind;
  std::wstring argument;  // as typed
  std::wstring keyword;   // kNumberCut: the argument up to and including its "=", as typed
  double value = 0;       // kNumberCut: the value as read, an integer unless `real`
  bool real = false;
  std::wstring meant;
};

struct ParseResult {
  enum class Stop {
    kNone,      // run with `options`
    kUsage,     // an option "?" asked for the usage text
    kHelp,      // "--help", "-help" or "-h" (also with "/") asked for the full help
    kVersion,   // "--version" or "-version" (also with "/") asked for the version
    kRejected,  // `rejected` is the argument, as typed, that could not be used
  };
  Stop stop = Stop::kNone;
  RunOptions options;
  std::wstring rejected;
  // kRejected: one line, UTF-8, saying what the rejected option accepts ("/width must be a whole
  // number from 1 to 2147483647") or that it is no option. Every rejection sets it.
  std::string reason;
  std::vector<ParseWarning> warnings;  // in the order of the arguments, when stop is kNone
  bool seedFromClock = true;           // no /seed= was given: options.seed is the clock's
  std::wstring outArgument;            // the /out= argument that counts, as typed
};

// Reads the arguments after argv[0]. Options begin with "/" or "-" and are matched without
// regard to the case of ASCII letters; other arguments are skipped, each with a warning. A
// request for the usage text anywhere wins, then one for the help, then one for the version;
// otherwise the first bad option stops the parse, and later options override earlier ones.
// With /strict anywhere among them, an argument that would be warned about is a bad one.
ParseResult ParseArguments(int argc, const wchar_t* const* argv);

}  // namespace zelvo

#endif  // ZELVO_CLI_OPTIONS_H_
