/*
 * Holds the table of the program's options. Each row pairs a keyword and its description (kind,
 * range, example, help, whether the usage text shows it) with a small function that writes the
 * value into RunOptions. Plain switches and numbers use templates over member pointers (Switch,
 * Pair, Integer, Real); values with a form of their own (/levels, /latitude, /tile, /ramp) are
 * parsed by functions here. A function returns false to refuse the value, and fills *reason only
 * when the form was read but breaks a rule. Later rows of one group overwrite what earlier ones
 * set, so the last option given counts.
 */
#include "app/options.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "cli/numbers.h"
#include "render/ramp.h"
#include "terrain/erode.h"

namespace zelvo {

namespace {

using Kind = OptionKind;

// The small functions by which rows set the run's options.
template <auto Field, bool kValue>
bool Switch(RunOptions& options, const OptionValue&, std::string*) {
  // Field is a pointer to a bool member fixed at compile time, so each row gets its own
  // instantiation; the value is ignored because these keywords take none.
  options.*Field = kValue;
  return true;
}

// Options that set a pair of switches together: of "hwrap" and "vwrap" only the later counts.
template <auto First, bool kFirst, auto Second, bool kSecond>
bool Pair(RunOptions& options, const OptionValue&, std::string*) {
  // Both members are written every time, so a row sets its group wholly: "/wrap /hwrap" ends with
  // horizontal wrap on and vertical wrap off.
  options.*First = kFirst;
  options.*Second = kSecond;
  return true;
}

template <auto Field>
bool Integer(RunOptions& options, const OptionValue& value, std::string*) {
  // The value is stored as it is: this function checks no range, and the row carries its own low
  // and high (and powerOfTwo for the sizes).
  options.*Field = value.integer;
  return true;
}

template <auto Field>
bool Real(RunOptions& options, const OptionValue& value, std::string*) {
  // As with Integer, the value is stored unchecked; /zfactor's row excludes its low end of 0, and
  // /roughness and /waterlevel set no bounds in their rows.
  options.*Field = value.real;
  return true;
}

bool Bits(RunOptions& options, const OptionValue& value, std::string*) {
  // The comparison is exact, so only "16" gives 16 bits; "8", the row's other word, clears the
  // flag, so "/bits=16 /bits=8" ends at 8 bits.
  options.sixteenBitHeightmap = value.text == L"16";
  return true;
}

bool Rivers(RunOptions& options, const OptionValue& value, std::string*) {
  options.riversEnabled = true;
  // value.alone means the keyword came without "=N": "/rivers" takes the default area,
  // "/rivers=50" takes 50. Either way the rivers are switched on.
  options.riverArea = value.alone ? static_cast<int32_t>(kDefaultRiverArea) : value.integer;
  return true;
}

bool Erode(RunOptions& options, const OptionValue& value, std::string*) {
  // "/erode" alone takes the default strength; "/erode=1.2" takes 1.2, within the row's
  // kMinErosionStrength to kMaxErosionStrength.
  options.erosionStrength = value.alone ? kDefaultErosionStrength : value.real;
  return true;
}

// One light's azimuth replaces the four lights; the later of the two counts.
bool Azimuth(RunOptions& options, const OptionValue& value, std::string*) {
  options.azimuth = value.real;
  // /multidirectional sets the flag back to true, so whichever of the two comes later decides
  // between one light and four.
  options.multidirectional = false;
  return true;
}

bool Out(RunOptions& options, const OptionValue& value, std::string*) {
  // The text is kept as given; nothing here checks that the folder exists.
  options.outFolder = value.text;
  return true;
}

// Whether `text` is wholly a finite decimal number, read into *value.
bool ReadWholeNumber(std::wstring_view text, double* value) {
  // used receives how many characters ReadDouble consumed.
  size_t used = 0;
  *value = ReadDouble(text, &used);
  // Requiring the whole text to be consumed refuses "" and "1.5x"; isfinite refuses infinities and
  // NaN. For "1.5", used is 3, equal to the size, so it passes.
  return used != 0 && used == text.size() && std::isfinite(*value);
}

// "full", or "A:B" with A below B.
bool Levels(RunOptions& options, const OptionValue& value, std::string* reason) {
  // The size check and the folded comparison together accept "full" in any letter case but not
  // "fuller".
  if (value.text.size() == 4 && StartsWithFolded(value.text, L"full")) {
    options.levelsFull = true;
    return true;
  }
  // The text is split at the first colon: "-1:1.5" gives low -1 and high 1.5. A second colon ends
  // up in the high part and fails ReadWholeNumber.
  const size_t colon = value.text.find(L':');
  double low = 0;
  double high = 0;
  if (colon == std::wstring_view::npos || !ReadWholeNumber(value.text.substr(0, colon), &low) ||
      !ReadWholeNumber(value.text.substr(colon + 1), &high)) {
    // No reason is set, so a text that is not of the form leaves *reason as it was.
    return false;
  }
  // Both numbers are finite here, so this refuses low >= high: "1:1" and "2:1" are refused.
  if (!(low < high)) {
    *reason = "/levels must be A:B with A below B";
    return false;
  }
  // levelsFull is cleared so that an A:B given after "full" replaces it.
  options.levelsFull = false;
  options.levelsLow = low;
  options.levelsHigh = high;
  return true;
}

// The ramp is read now, so that a file that cannot be used stops the run before any map.
bool Ramp(RunOptions& options, const OptionValue& value, std::string* reason) {
  // The ramp is read into a local first and options change only on success, so a file that fails
  // leaves any earlier ramp in place.
  RampFile ramp;
  if (!ReadRamp(value.text, &ramp, reason)) return false;
  options.customRamp = true;
  options.ramp = std::move(ramp);
  return true;
}

// "A:B", the latitudes of the top and bottom edges, each from -90 to 90.
bool Latitude(RunOptions& options, const OptionValue& value, std::string* reason) {
  // As in Levels, the first colon splits the text. Top and bottom need not be in order: "30:60"
  // passes as well as "60:30".
  const size_t colon = value.text.find(L':');
  double top = 0;
  double bottom = 0;
  if (colon == std::wstring_view::npos || !ReadWholeNumber(value.text.substr(0, colon), &top) ||
      !ReadWholeNumber(value.text.substr(colon + 1), &bottom)) {
    return false;
  }
  // Each bound is inclusive, so "90:-90" passes and "91:0" is refused with the reason.
  if (!(top >= -90 && top <= 90 && bottom >= -90 && bottom <= 90)) {
    *reason = "/latitude must be A:B with A and B from -90 to 90";
    return false;
  }
  options.topLatitude = top;
  options.bottomLatitude = bottom;
  return true;
}

// A whole number of decimal digits alone, as a tile's number or column or row.
bool ReadTileNumber(std::wstring_view text, uint64_t* value) {
  // At most 19 digits keeps the sum below 2^64: the largest, 9999999999999999999, is under
  // 18446744073709551616, so number * 10 + digit cannot wrap.
  if (text.empty() || text.size() > 19) return false;
  uint64_t number = 0;
  for (const wchar_t c : text) {
    // Only the digits 0 to 9 count: a sign, a space or a plus makes the text fail.
    if (c < L'0' || c > L'9') return false;
    number = number * 10 + static_cast<uint64_t>(c - L'0');
  }
  *value = number;
  return true;
}

// "K", "K0-K1" with K0 at most K1, or "X,Y". Whether the tiles are in the world is known once
// every option is read.
bool Tile(RunOptions& options, const OptionValue& value, std::string* reason) {
  const std::wstring_view text = value.text;
  TileChoice choice;
  uint64_t a = 0, b = 0;
  // Both separators are looked for at the start.
  const size_t comma = text.find(L',');
  const size_t dash = text.find(L'-');
  // The comma is tested first, so a text with both, such as "3-4,1", is read as X,Y, and its "3-4"
  // side then fails as digits.
  if (comma != std::wstring_view::npos) {
    // Each side may have 19 digits, but column and row are 32-bit, so a value above UINT32_MAX is
    // refused here rather than cut short.
    if (!ReadTileNumber(text.substr(0, comma), &a) || !ReadTileNumber(text.substr(comma + 1), &b) ||
        a > UINT32_MAX || b > UINT32_MAX) {
      return false;
    }
    choice.form = TileChoice::Form::kColumnRow;
    choice.column = static_cast<uint32_t>(a);
    choice.row = static_cast<uint32_t>(b);
  } else if (dash != std::wstring_view::npos) {
    if (!ReadTileNumber(text.substr(0, dash), &a) || !ReadTileNumber(text.substr(dash + 1), &b)) {
      return false;
    }
    // Equal ends are allowed ("3-3" is one tile); "5-3" is refused with the reason.
    if (b < a) {
      *reason = "/tile must be K0-K1 with K0 at most K1";
      return false;
    }
    // The K0-K1 form keeps the full 64-bit numbers; whether they lie within the world is checked
    // later, once every option is read.
    choice = {TileChoice::Form::kNumbers, a, b};
  } else {
    if (!ReadTileNumber(text, &a)) return false;
    // A single K is stored as the range K to K, so later code handles one form of numbers.
    choice = {TileChoice::Form::kNumbers, a, a};
  }
  // The whole choice is replaced, so a later /tile overrides an earlier one of any form.
  options.tiles = choice;
  return true;
}

// What /ramp= takes, naming the built-in ramps.
std::string_view RampAccepts() {
  // Built once, on the first call, from BuiltInRampNames: after the colon a space, then ", "
  // between names, so the names "a" and "b" give "...ramp: a, b".
  static const std::string accepts = [] {
    std::string text = "must name a ramp file or a built-in ramp:";
    const char* separator = " ";
    for (const std::string_view name : BuiltInRampNames()) {
      text += separator;
      text += name;
      separator = ", ";
    }
    return text;
  }();
  // The view points into the static string, which lasts to the end of the program, so the /ramp
  // row may keep it.
  return accepts;
}

// The words /bits accepts; Bits tells them apart by text.
constexpr std::wstring_view kBits[] = {L"8", L"16"};

using Row = Option<RunOptions>;
// The bounds of a 32-bit signed integer as doubles, -2^31 and 2^31 - 1, both held exactly; /seed
// takes the whole range, and the sizes and counts take 1 up to the top.
constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;

// The rows in the order of the usage text, then of the help. The help's texts keep their line
// breaks ("\n"); a line of the help is at most 96 characters.
const Row kOptions[] = {
    {{.keyword = L"wrap", .group = "wrap", .help = "Horizontal+Vertical wrap.", .inUsage = true},
     Pair<&RunOptions::horizontalWrap, true, &RunOptions::verticalWrap, true>},
    {{.keyword = L"nowrap", .group = "wrap", .help = "No wrapping (default).", .inUsage = true},
     Pair<&RunOptions::horizontalWrap, false, &RunOptions::verticalWrap, false>},
    {{.keyword = L"hwrap", .group = "wrap", .help = "Horizontal wrap.", .inUsage = true},
     Pair<&RunOptions::horizontalWrap, true, &RunOptions::verticalWrap, false>},
    {{.keyword = L"vwrap", .group = "wrap", .help = "Vertical wrap.", .inUsage = true},
     Pair<&RunOptions::horizontalWrap, false, &RunOptions::verticalWrap, true>},
    {{.keyword = L"sea",
      .group = "sea",
      .help = "Sea edges (generate island), default, recommended.",
      .inUsage = true},
     Pair<&RunOptions::seaLeftRight, true, &RunOptions::seaTopBottom, true>},
    {{.keyword = L"nosea",
      .group = "sea",
      .help = "No sea edges, recommended with /wrap.",
      .inUsage = true},
     Pair<&RunOptions::seaLeftRight, false, &RunOptions::seaTopBottom, false>},
    {{.keyword = L"hsea",
      .group = "sea",
      .help = "Sea on left and right, recommended with /vwrap.",
      .inUsage = true},
     Pair<&RunOptions::seaLeftRight, true, &RunOptions::seaTopBottom, false>},
    {{.keyword = L"vsea",
      .group = "sea",
      .help = "Sea on top and bottom, recommended with /hwrap.",
      .inUsage = true},
     Pair<&RunOptions::seaLeftRight, false, &RunOptions::seaTopBottom, true>},
    {{.keyword = L"seed",
      .kind = Kind::kInteger,
      .low = kInt32Min,
      .high = kInt32Max,
      .example = "37",
      .help = "Generate with a specific seed.",
      .inUsage = true},
     Integer<&RunOptions::seed>},
    {{.keyword = L"roughness",
      .kind = Kind::kReal,
      .example = "0.55",
      .help = "Change roughness value. 0.55 default, 0.50 to 0.65 recommended.",
      .inUsage = true},
     Real<&RunOptions::roughness>},
    {{.keyword = L"waterlevel",
      .kind = Kind::kReal,
      .example = "0.0",
      .help = "Change water level. 0.0 default.",
      .inUsage = true},
     Real<&RunOptions::waterLevel>},
    {{.keyword = L"width",
      .kind = Kind::kInteger,
      .low = 1,
      .high = kInt32Max,
      .example = "4",
      .help = "Width in sections. Default 4, 2 to 6 recommended.",
      .inUsage = true},
     Integer<&RunOptions::widthInSections>},
    {{.keyword = L"height",
      .kind = Kind::kInteger,
      .low = 1,
      .high = kInt32Max,
      .example = "4",
      .help = "Height in sections. Default 4, 2 to 6 recommended.",
      .inUsage = true},
     Integer<&RunOptions::heightInSections>},
    {{.keyword = L"sectionsize",
      .kind = Kind::kInteger,
      .low = 1,
      .high = 1073741824,
      .powerOfTwo = true,
      .example = "256",
      .help = "Size of each section. Default 256, must be a power of 2.",
      .inUsage = true},
     Integer<&RunOptions::sectionSize>},
    {{.keyword = L"multiple",
      .kind = Kind::kInteger,
      .low = 1,
      .high = kInt32Max,
      .example = "10",
      .help = "Generate multiple images. First uses the given seed (or random), rest increment "
              "from that.",
      .inUsage = true},
     Integer<&RunOptions::imageCount>},
    {{.keyword = L"colour",
      .group = "images",
      .help = "Generate only colourized map.",
      .inUsage = true},
     Pair<&RunOptions::colourMapEnabled, true, &RunOptions::heightmapEnabled, false>},
    // The usage text leaves out this spelling, and the "-" form of every option.
    {{.keyword = L"color", .group = "images", .inUsage = true},
     Pair<&RunOptions::colourMapEnabled, true, &RunOptions::heightmapEnabled, false>},
    {{.keyword = L"heightmap",
      .group = "images",
      .help = "Generate only heightmap.",
      .inUsage = true},
     Pair<&RunOptions::colourMapEnabled, false, &RunOptions::heightmapEnabled, true>},

    {{.keyword = L"bits",
      .kind = Kind::kWord,
      .words = kBits,
      .example = "8",
      .help = "Bit depth of the heightmap PNG: 8 (default) or 16. A 16-bit level is\n"
              "trunc(65535 x clamp(height, 0, 1))."},
     Bits},
    {{.keyword = L"raw",
      .help = "Also writes \"<description> Heightmap.raw\": 16-bit little-endian levels,\n"
              "top row first, no header (RAW heightmap import, as in Unity or Unreal)."},
     Switch<&RunOptions::rawEnabled, true>},
    {{.keyword = L"float",
      .help = "Also writes \"<description> Heights.tif\": a 32-bit float TIFF of the exact\n"
              "heights (sea negative)."},
     Switch<&RunOptions::floatEnabled, true>},
    {{.keyword = L"rivers",
      .kind = Kind::kCount,
      .low = 1,
      .high = 999'999'999,
      .alone = true,
      .example = "300",
      .help = "Cuts channels through shallow hollows, fills the deeper ones into flat\n"
              "lakes, lets the water flow to the sea or the map's edge, and draws rivers\n"
              "where 300 points or more drain; their beds are carved into the heights.\n"
              "/rivers=N: rivers from N points."},
     Rivers},
    {{.keyword = L"exr",
      .help = "Also writes \"<description> Heights.exr\": the exact heights, 32-bit float,\n"
              "one channel Y (for engines and 3D tools that read EXR)."},
     Switch<&RunOptions::exrEnabled, true>},
    {{.keyword = L"mesh",
      .help = "Also writes \"<description> Terrain.glb\": the terrain as a glTF mesh, one\n"
              "vertex a point, one unit apart, y = height x /zfactor (default the section\n"
              "size / 10), textured."},
     Switch<&RunOptions::meshEnabled, true>},
    {{.keyword = L"levels",
      .kind = Kind::kForm,
      .accepts = "must be full, or A:B with two numbers, the heights of the lowest and the "
                 "highest level (for example /levels=-1:1.5)",
      .example = "0:1",
      .help = "Heights of the lowest and highest heightmap level, PNG and RAW alike.\n"
              "A:B, A below B, or full: each map's own lowest and highest, printed\n"
              "after its files. Default 0:1: sea level is 0, height 1 and up the top."},
     Levels},
    {{.keyword = L"compression",
      .kind = Kind::kCount,
      .low = 0,
      .high = 9,
      .example = "1",
      .help = "zlib level 0 to 9 of the PNG files, 0 none. Default 1; pixels never change."},
     Integer<&RunOptions::compressionLevel>},
    {{.keyword = L"threads",
      .kind = Kind::kCount,
      .low = 1,
      .high = kMaxThreads,
      .example = "4",
      .help = "How many files are written at once. Default: one per processor, at most 4."},
     Integer<&RunOptions::parallelSaves>},
    {{.keyword = L"erode",
      .kind = Kind::kNumber,
      .low = kMinErosionStrength,
      .high = kMaxErosionStrength,
      .alone = true,
      .example = "0.5",
      .help = "Erodes the land: rivers cut valleys, steep slopes slide (strength 0.50).",
      .valueHelp = "Erosion strength 0.05 to 2, 40 steps per unit. Same map on any machine and\n"
                   "thread count; the sea and the coast are left as they are."},
     Erode},
    {{.keyword = L"uplift",
      .help = "Raises the land where the map has it while rivers carve it, until the two\n"
              "balance: branching valleys, sharp ridges. The sea and the coast stay; the\n"
              "highest point keeps its height. Before /erode; same map on any thread count."},
     Switch<&RunOptions::uplift, true>},
    {{.keyword = L"island",
      .help = "Keeps the land an eighth of a section (at least 3 points) away from every\n"
              "sea edge that does not wrap; the rest of the map is unchanged."},
     Switch<&RunOptions::island, true>},
    {{.keyword = L"sheet",
      .help = "Also writes one contact sheet of every map's colour map, each labelled\n"
              "with its seed; a map's own PNG files then only with /colour or /heightmap."},
     Switch<&RunOptions::sheet, true>},
    {{.keyword = L"out",
      .kind = Kind::kText,
      .accepts = "must name a folder",
      .example = "maps",
      .help = "Writes every file into this folder, made if missing in an existing one."},
     Out},
    {{.keyword = L"quiet", .help = "Shows no progress; warnings and errors are still shown."},
     Switch<&RunOptions::quiet, true>},
    {{.keyword = L"strict",
      .help = "Rejects what would only be warned about: a non-option argument, or a\n"
              "value that is not wholly a number or is beyond 32 bits."},
     Switch<&RunOptions::strict, true>},
    {{.keyword = L"hillshade",
      .help = "Also writes \"<description> Hillshade.png\": the relief lit from the\n"
              "north-west at 45 degrees, 8-bit grey, as gdaldem hillshade -compute_edges."},
     Switch<&RunOptions::hillshadeEnabled, true>},
    {{.keyword = L"shade",
      .help = "Shades the colour map's land with the same light; flat land keeps its\n"
              "colour, the sea is not shaded."},
     Switch<&RunOptions::shade, true>},
    {{.keyword = L"zfactor",
      .kind = Kind::kNumber,
      .low = 0,
      .high = 1e6,
      .lowExcluded = true,
      .example = "25.6",
      .help = "Vertical exaggeration of the shading. Default: the section size / 10."},
     Real<&RunOptions::zFactor>},
    {{.keyword = L"azimuth",
      .kind = Kind::kNumber,
      .low = 0,
      .high = 360,
      .example = "315",
      .help = "Where the light comes from, in degrees clockwise from north, 0 to 360."},
     Azimuth},
    {{.keyword = L"multidirectional",
      .help = "Four lights (225, 270, 315 and 360 degrees), each weighted by the slopes\n"
              "facing it, instead of one."},
     Switch<&RunOptions::multidirectional, true>},
    {{.keyword = L"tilesize",
      .kind = Kind::kInteger,
      .low = 1,
      .high = 16384,
      .powerOfTwo = true,
      .example = "1024",
      .help = "Makes the map as a world of tiles of N + 1 points a side, sharing their edges,\n"
              "each equal to the map's window there: names end in _x<column>_y<row>.\n"
              "Without /tile, every tile. N must divide the width and height in steps."},
     Integer<&RunOptions::tileSize>},
    {{.keyword = L"tile",
      .kind = Kind::kForm,
      .accepts = "must be a tile's number K (across, then down, from 0), a range K0-K1, or its "
                 "column and row X,Y",
      .example = "3,1",
      .help = "Makes only this tile of the world (/tilesize=): X,Y, its number K = Y x\n"
              "columns + X (for job arrays), or the range K0-K1 on this process."},
     Tile},
    {{.keyword = L"vrt",
      .help = "With /tilesize=, also writes GDAL mosaics of the world's tiles: \"<description>\n"
              "Render.vrt\", \"... Heightmap.vrt\", \"... Heights.vrt\", \"... Hillshade.vrt\"."},
     Switch<&RunOptions::vrtEnabled, true>},
    {{.keyword = L"ramp",
      .kind = Kind::kForm,
      .accepts = RampAccepts(),
      .example = "atlas",
      .help = "Colours the map from a colour-relief file: \"height red green blue\" lines,\n"
              "heights 0 (sea level) to 1 or percentages (50%) of the map's range. Built\n"
              "in: atlas, desert, paper."},
     Ramp},
    {{.keyword = L"climate",
      .help = "Also writes \"<description> Moisture.png\" and \"... Temperature.png\": 8-bit\n"
              "grey, 0 dry or cold (-30 C) to 255 wet or hot (+30 C), 128 is 0 C."},
     Switch<&RunOptions::climateEnabled, true>},
    {{.keyword = L"biomes",
      .help = "Also writes \"<description> Biomes.png\", each point's biome as an index with a\n"
              "palette, and colours the colour map by biome (its name then has \" Biomes\")."},
     Switch<&RunOptions::biomesEnabled, true>},
    {{.keyword = L"splat",
      .help = "Also writes \"<description> Splat.png\": RGBA 8-bit weights of four texture\n"
              "layers summing to 255, red rock, green grass, blue sand, alpha snow."},
     Switch<&RunOptions::splatEnabled, true>},
    {{.keyword = L"latitude",
      .kind = Kind::kForm,
      .accepts = "must be A:B with two latitudes from -90 to 90, of the top and the bottom "
                 "edge (for example /latitude=60:30)",
      .example = "60:30",
      .help = "Latitudes of the map's top and bottom edges for the climate, degrees, south\n"
              "negative. Default 60:30, the temperate north. In the names when not 60:30."},
     Latitude},
    {{.keyword = L"wind",
      .kind = Kind::kNumber,
      .low = 0,
      .high = 360,
      .example = "270",
      .help = "Where the wind blows from, degrees clockwise from north, 0 to 360. Default\n"
              "270, from the west. In the names when not 270."},
     Real<&RunOptions::windFrom>},
};

}  // namespace

// The span covers the whole array in table order, the order of the usage text and the help.
std::span<const Option<RunOptions>> ProgramOptions() { return kOptions; }

// The description is produced from the same table the parser reads, so the help and the accepted
// keywords stay in step.
std::string DescribeProgramOptions() { return DescribeTable(ProgramOptions()); }

}  // namespace zelvo
