#include "app/options.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/outputs.h"
#include "render/ramp.h"
#include "testing/parse.h"

namespace zelvo {
namespace {

using testing::Parse;
using testing::Show;

constexpr const char* kLevels =
    "/levels must be full, or A:B with two numbers, the heights of the lowest and the highest "
    "level (for example /levels=-1:1.5)";
constexpr const char* kLevelsOrder = "/levels must be A:B with A below B";
constexpr const char* kCompression = "/compression must be a whole number from 0 to 9";
constexpr const char* kThreads = "/threads must be a whole number from 1 to 64";
constexpr const char* kRivers = "/rivers must be a whole number from 1 to 999999999";
constexpr const char* kErode = "/erode must be a number from 0.05 to 2";
constexpr const char* kZFactor = "/zfactor must be a number above 0, at most 1000000";
constexpr const char* kAzimuth = "/azimuth must be a number from 0 to 360";
constexpr const char* kWind = "/wind must be a number from 0 to 360";
constexpr const char* kLatitude =
    "/latitude must be A:B with two latitudes from -90 to 90, of the top and the bottom edge "
    "(for example /latitude=60:30)";
constexpr const char* kLatitudeRange = "/latitude must be A:B with A and B from -90 to 90";
constexpr const char* kSeed = "/seed must be a whole number from -2147483648 to 2147483647";
constexpr const char* kWidth = "/width must be a whole number from 1 to 2147483647";
constexpr const char* kMultiple = "/multiple must be a whole number from 1 to 2147483647";
constexpr const char* kRoughness =
    "/roughness must be a number from -3.4028235e+38 to 3.4028235e+38";
constexpr const char* kWaterLevel =
    "/waterlevel must be a number from -3.4028235e+38 to 3.4028235e+38";

// Every row of the table: what its arguments make of the whole record, or the reason they are
// refused. Later options override earlier ones; values are read whole within their ranges but
// for the settings read as their valid beginning, with a warning.
TEST(OptionsTest, Settings) {
  static const struct {
    std::vector<std::wstring> arguments;
    RunOptions expected;  // the defaults with these changes; the seed the clock's unless given
    const char* reason = nullptr;   // not null: refused at the last argument, for this reason
    size_t warnings = 0;            // arguments read otherwise than written
    const wchar_t* ramp = nullptr;  // the ramp of this name, read as the option reads it
  } cases[] = {
      {{L"wrap", L"", L"x=1"}, {}, nullptr, 3},  // not options: skipped
      {{L"/WRAP"}, {.horizontalWrap = true, .verticalWrap = true}},
      {{L"-Wrap"}, {.horizontalWrap = true, .verticalWrap = true}},
      {{L"/wrap", L"/nowrap"}, {}},
      {{L"/hwrap"}, {.horizontalWrap = true}},
      {{L"/hwrap", L"/vwrap"}, {.verticalWrap = true}},
      {{L"/nosea"}, {.seaLeftRight = false, .seaTopBottom = false}},
      {{L"/hsea"}, {.seaTopBottom = false}},
      {{L"/vsea"}, {.seaLeftRight = false}},
      {{L"/nosea", L"/sea"}, {}},
      {{L"/colour"}, {.heightmapEnabled = false}},
      {{L"/COLOR"}, {.heightmapEnabled = false}},
      {{L"/heightmap"}, {.colourMapEnabled = false}},
      {{L"/colour", L"/heightmap"}, {.colourMapEnabled = false}},
      {{L"/seed=-5"}, {.seed = -5}},
      {{L"/seed=12abc"}, {.seed = 12}, nullptr, 1},
      {{L"/seed=99999999999"}, {.seed = INT32_MAX}, nullptr, 1},  // with a warning
      {{L"/strict", L"/seed=99999999999"}, {}, kSeed},
      {{L"/strict", L"/width=99999999999"}, {}, kWidth},
      {{L"/strict", L"/multiple=99999999999"}, {}, kMultiple},
      {{L"/roughness=3.4028235e38"}, {.roughness = FLT_MAX}},
      {{L"/roughness=1e39"}, {}, kRoughness},
      {{L"/waterlevel=-3.5e38"}, {}, kWaterLevel},
      {{L"/Roughness=0.6"}, {.roughness = 0.6f}},
      {{L"/roughness=abc"}, {.roughness = 0.0f}, nullptr, 1},
      {{L"/waterlevel=-0.25"}, {.waterLevel = -0.25f}},
      {{L"/width=3x", L"/height=1"}, {.widthInSections = 3, .heightInSections = 1}, nullptr, 1},
      {{L"/sectionsize=1"}, {.sectionSize = 1}},
      {{L"/sectionsize=1073741824"}, {.sectionSize = 1073741824}},
      {{L"/multiple=10"}, {.imageCount = 10}},
      {{L"/width=5", L"/width=2"}, {.widthInSections = 2}},
      {{L"/bits=16"}, {.sixteenBitHeightmap = true}},
      {{L"-BITS=16", L"/bits=8"}, {}},
      {{L"/bits=8", L"/Bits=16"}, {.sixteenBitHeightmap = true}},
      {{L"/raw"}, {.rawEnabled = true}},
      {{L"-FLOAT", L"/Raw"}, {.rawEnabled = true, .floatEnabled = true}},
      {{L"/colour", L"/float"}, {.heightmapEnabled = false, .floatEnabled = true}},
      {{L"/EXR", L"-mesh"}, {.exrEnabled = true, .meshEnabled = true}},
      {{L"/QUIET", L"-sheet"}, {.quiet = true, .sheet = true}},
      {{L"/out=maps/new", L"/strict"}, {.strict = true, .outFolder = L"maps/new"}},
      {{L"/out=a", L"-OUT=b c/"}, {.outFolder = L"b c/"}},
      {{L"/out=a=b"}, {.outFolder = L"a=b"}},
      // The compression level and the number of files written at once take exactly a whole
      // number in their range, not its valid beginning.
      {{L"/compression=0"}, {.compressionLevel = 0}},
      {{L"-COMPRESSION=9", L"/threads=1"}, {.compressionLevel = 9, .parallelSaves = 1}},
      {{L"/compression=9", L"/compression=3"}, {.compressionLevel = 3}},
      {{L"/threads=64"}, {.parallelSaves = 64}},
      {{L"/compression=10"}, {}, kCompression},
      {{L"/compression="}, {}, kCompression},
      {{L"/compression=1x"}, {}, kCompression},
      {{L"/compression=-1"}, {}, kCompression},
      {{L"/compression=+1"}, {}, kCompression},
      {{L"/compression= 1"}, {}, kCompression},
      {{L"/compression=99999999999"}, {}, kCompression},
      {{L"/threads=0"}, {}, kThreads},
      {{L"/threads=65"}, {}, kThreads},
      {{L"/threads"}, {}, kThreads},
      // The heights of the heightmap's lowest and highest levels: "full" or two numbers.
      {{L"/levels=full"}, {.levelsFull = true}},
      {{L"-LEVELS=Full"}, {.levelsFull = true}},
      {{L"/levels=-1:1.5"}, {.levelsLow = -1.0, .levelsHigh = 1.5}},
      {{L"/levels=0.1:2e1"}, {.levelsLow = 0.1, .levelsHigh = 20.0}},  // the double 0.1
      {{L"/levels=full", L"/levels=-0.5:1"}, {.levelsLow = -0.5}},
      {{L"/levels=-0.5:1", L"/levels=full"}, {.levelsLow = -0.5, .levelsFull = true}},
      {{L"levels=full"}, {}, nullptr, 1},  // not an option: skipped
      {{L"/levels=1:1"}, {}, kLevelsOrder},
      {{L"/levels=2:1"}, {}, kLevelsOrder},
      {{L"/levels=-0:0"}, {}, kLevelsOrder},
      {{L"/levels="}, {}, kLevels},
      {{L"/levels=a:b"}, {}, kLevels},
      {{L"/levels=full2"}, {}, kLevels},
      {{L"/levels=0:1x"}, {}, kLevels},
      {{L"/levels=0:"}, {}, kLevels},
      {{L"/levels=:1"}, {}, kLevels},
      {{L"/levels=0:1:2"}, {}, kLevels},
      {{L"/levels=0,1"}, {}, kLevels},
      {{L"/levels=0:1e999"}, {}, kLevels},  // not finite
      {{L"/levels=inf:nan"}, {}, kLevels},
      {{L"/levels"}, {}, kLevels},
      // /rivers alone takes the default area, /rivers=N a whole number from 1.
      {{L"/rivers"}, {.riversEnabled = true}},
      {{L"-RIVERS=1"}, {.riversEnabled = true, .riverArea = 1}},
      {{L"/rivers=999999999"}, {.riversEnabled = true, .riverArea = 999999999}},
      {{L"/rivers=50", L"/rivers=7000"}, {.riversEnabled = true, .riverArea = 7000}},
      {{L"/rivers=50", L"/rivers"}, {.riversEnabled = true}},
      {{L"/rivers=0"}, {}, kRivers},
      {{L"/rivers="}, {}, kRivers},
      {{L"/rivers=12x"}, {}, kRivers},
      {{L"/rivers=-5"}, {}, kRivers},
      {{L"/rivers=1000000000"}, {}, kRivers},
      {{L"/riversx"}, {}, "\"/riversx\" is not an option"},
      {{L"/rivers:5"}, {}, "\"/rivers:5\" is not an option"},
      // /erode alone takes the default strength, /erode= a number read whole in its range.
      {{L"/erode"}, {.erosionStrength = 0.5f}},
      {{L"-ERODE=0.25", L"/Island"}, {.erosionStrength = 0.25f, .island = true}},
      {{L"/erode=2", L"/erode"}, {.erosionStrength = 0.5f}},
      {{L"/erode=0.05"}, {.erosionStrength = 0.05f}},
      {{L"/erode=1e0"}, {.erosionStrength = 1.0f}},
      {{L"/island", L"/erode=.5"}, {.erosionStrength = 0.5f, .island = true}},
      {{L"/uplift", L"/erode"}, {.erosionStrength = 0.5f, .uplift = true}},
      {{L"/UPLIFT"}, {.uplift = true}},
      {{L"/uplift=1"}, {}, "/uplift takes no value"},
      {{L"/erode=0"}, {}, kErode},
      {{L"/erode=0.04"}, {}, kErode},
      {{L"/erode=2.01"}, {}, kErode},
      {{L"/erode=2.0000001"}, {}, kErode},     // 2 as a float, but not within the range
      {{L"/erode=0.0499999999"}, {}, kErode},  // 0.05 as a float
      {{L"/erode="}, {}, kErode},
      {{L"/erode=0.5x"}, {}, kErode},
      {{L"/erode=nan"}, {}, kErode},
      {{L"/eroded"}, {}, "\"/eroded\" is not an option"},
      {{L"/island=1"}, {}, "/island takes no value"},
      // The light: the last of /azimuth= and /multidirectional counts.
      {{L"/HILLSHADE", L"-shade"}, {.hillshadeEnabled = true, .shade = true}},
      {{L"/zfactor=2.5", L"/azimuth=90"}, {.zFactor = 2.5f, .azimuth = 90}},
      {{L"/zfactor=1e-3", L"/azimuth=0", L"/azimuth=360"}, {.zFactor = 1e-3f, .azimuth = 360}},
      {{L"/azimuth=90", L"/multidirectional"}, {.azimuth = 90, .multidirectional = true}},
      {{L"/multidirectional", L"/azimuth=90"}, {.azimuth = 90}},
      {{L"/zfactor=0"}, {}, kZFactor},
      {{L"/zfactor=-1"}, {}, kZFactor},
      {{L"/zfactor="}, {}, kZFactor},
      {{L"/zfactor=2x"}, {}, kZFactor},
      {{L"/zfactor=1e999"}, {}, kZFactor},
      {{L"/azimuth=360.5"}, {}, kAzimuth},
      {{L"/azimuth=360.0000001"}, {}, kAzimuth},
      {{L"/azimuth=-0.00000001"}, {}, kAzimuth},
      {{L"/zfactor=1000000.01"}, {}, kZFactor},
      {{L"/zfactor=1e-50"}, {}, kZFactor},  // above 0, but 0 as a float
      {{L"/azimuth=-1"}, {}, kAzimuth},
      {{L"/azimuth=nan"}, {}, kAzimuth},
      {{L"/shade=1"}, {}, "/shade takes no value"},
      // The ramp is read with its argument, and one that cannot be used is refused.
      {{L"/ramp=atlas", L"/Ramp=DESERT"}, {.customRamp = true}, nullptr, 0, L"desert"},
      {{L"/ramp"}, {}, "/ramp must name a ramp file or a built-in ramp: atlas, desert, paper"},
      {{L"/ramp=/nonexistent/ramp.txt"},
       {},
       "cannot read the ramp file \"/nonexistent/ramp.txt\": No such file or directory"},
      {{L"/ramp="}, {}, "cannot read the ramp file \"\": No such file or directory"},
      // The climate: its three files, the latitudes of the edges and the wind.
      {{L"/Climate", L"-biomes", L"/SPLAT"},
       {.climateEnabled = true, .biomesEnabled = true, .splatEnabled = true}},
      {{L"/latitude=10:-10.5", L"/wind=90"},
       {.topLatitude = 10, .bottomLatitude = -10.5, .windFrom = 90}},
      {{L"/latitude=-90:90", L"/wind=0", L"/wind=360"},
       {.topLatitude = -90, .bottomLatitude = 90, .windFrom = 360}},
      {{L"/latitude=0:0", L"/latitude=45:45"}, {.topLatitude = 45, .bottomLatitude = 45}},
      {{L"/latitude=90.5:0"}, {}, kLatitudeRange},
      {{L"/latitude=0:-91"}, {}, kLatitudeRange},
      {{L"/latitude=60"}, {}, kLatitude},
      {{L"/latitude=a:b"}, {}, kLatitude},
      {{L"/latitude=0:nan"}, {}, kLatitude},
      {{L"/latitude=60:30:0"}, {}, kLatitude},
      {{L"/latitude"}, {}, kLatitude},
      {{L"/wind=360.5"}, {}, kWind},
      {{L"/wind=-1"}, {}, kWind},
      {{L"/wind="}, {}, kWind},
      {{L"/wind=w"}, {}, kWind},
      {{L"/climate=1"}, {}, "/climate takes no value"},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.arguments);
    if (c.reason != nullptr) {
      EXPECT_EQ(result.stop, ParseResult::Stop::kRejected) << Show(c.arguments);
      EXPECT_EQ(result.rejected, c.arguments.back()) << Show(c.arguments);
      EXPECT_EQ(result.reason, c.reason) << Show(c.arguments);
      continue;
    }
    ASSERT_EQ(result.stop, ParseResult::Stop::kNone) << Show(c.arguments);
    RunOptions expected = c.expected;
    if (result.seedFromClock) expected.seed = result.options.seed;
    if (c.ramp != nullptr) {
      std::string error;
      ASSERT_TRUE(ReadRamp(c.ramp, &expected.ramp, &error)) << error;
    }
    EXPECT_TRUE(result.options == expected) << Show(c.arguments);
    EXPECT_EQ(result.warnings.size(), c.warnings) << Show(c.arguments);
  }
}

// The z-factor, of the hillshade and of the mesh alike: as given, or a tenth of the section size.
TEST(OptionsTest, ZFactor) {
  EXPECT_EQ(ZFactorOf(Parse({}).options), 25.6);
  EXPECT_EQ(ZFactorOf(Parse({L"/sectionsize=16"}).options), 1.6);
  EXPECT_EQ(ZFactorOf(Parse({L"/sectionsize=16", L"/zfactor=3"}).options), 3.0);
  EXPECT_EQ(MeshVerticalScale(Parse({}).options), 25.6f);
  EXPECT_EQ(MeshVerticalScale(Parse({L"/zfactor=3"}).options), 3.0f);
}

// The help is the table's: every row but the other spellings has its lines, the usage text's rows
// first; the lines keep to the width of the usage text, and the mesh's names the z-factor.
TEST(OptionsTest, HelpComesFromTheTable) {
  const std::vector<std::string> usage = TableHelpLines(ProgramOptions(), true);
  const std::vector<std::string> more = TableHelpLines(ProgramOptions(), false);
  ASSERT_EQ(usage.size(), 17u);  // the usage text's 18 option lines but "/?"
  EXPECT_EQ(usage.front(), " /wrap            Horizontal+Vertical wrap.");
  EXPECT_EQ(usage.back(), " /heightmap       Generate only heightmap.");
  std::string help;
  for (const std::string& line : more) {
    EXPECT_LE(line.size(), 96u) << line;
    help += line + "\n";
  }
  for (const Option<RunOptions>& option : ProgramOptions()) {
    const std::string keyword(option.rule.keyword.begin(), option.rule.keyword.end());
    const std::vector<std::string> lines = HelpLines(option.rule);
    EXPECT_EQ(lines.empty(), keyword == "color") << keyword;
    if (!option.rule.inUsage) {
      EXPECT_NE(help.find(" /" + keyword), std::string::npos) << keyword;
    }
  }
  EXPECT_NE(help.find(" /mesh "), std::string::npos);
  const std::string mesh = help.substr(help.find(" /mesh "));
  EXPECT_NE(mesh.substr(0, mesh.find("\n /")).find("y = height x /zfactor"), std::string::npos)
      << mesh;
}

}  // namespace
}  // namespace zelvo
