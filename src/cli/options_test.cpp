/*
 * Checks ParseArguments, which turns wide-character program arguments into a ParseResult. That
 * result holds a stop (usage, help, version, rejection or none), the RunOptions read, the
 * warnings, and, on rejection, the argument as typed with a reason. Each test walks a table of
 * cases through Parse, which adds the program name as argv[0]. It compares only the fields that
 * test is about and prints the arguments through Show when a check fails. Together the tables pin
 * down several rules: which request wins, what is warned about and what is rejected, the defaults,
 * that the last of two options setting the same thing counts, and the z-factor ZFactorOf derives.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace zelvo {
namespace {

// Builds argv with the program name first, as a real command line has, so argc is the number of
// test arguments plus one: an empty list gives argc 1. The pointers point into the strings of
// `arguments`, which stays unchanged and alive until ParseArguments returns.
ParseResult Parse(const std::vector<std::wstring>& arguments) {
  std::vector<const wchar_t*> argv{L"zelvo"};
  for (const std::wstring& argument : arguments) argv.push_back(argument.c_str());
  return ParseArguments(static_cast<int>(argv.size()), argv.data());
}

// Narrows each wchar_t to char one by one, so only ASCII shows as typed; the non-ASCII cases below
// show altered in failure messages. Every argument is followed by a space, so {L"/?", L"x"} shows
// as "/? x ".
std::string Show(const std::vector<std::wstring>& arguments) {
  std::string text;
  for (const std::wstring& a : arguments) text += std::string(a.begin(), a.end()) + " ";
  return text;
}

// The whole list is searched for requests before anything is rejected, so /bogus before /version
// still gives kVersion. /? and -? beat everything, help included. Any spelling of --help, -help,
// /help, -h or /h, in any case, beats version and a bad value. Only exact spellings count:
// ---help, -hh and -v are rejected, and a bare "help" is no option, so nothing stops.
TEST(ParseArgumentsTest, RequestsWinWherever) {
  using Stop = ParseResult::Stop;
  static const struct {
    std::vector<std::wstring> arguments;
    Stop stop;
  } cases[] = {
      {{L"/?"}, Stop::kUsage},
      {{L"-?"}, Stop::kUsage},
      {{L"/width=0", L"/?"}, Stop::kUsage},
      {{L"/?", L"/width=0"}, Stop::kUsage},
      {{L"/bogus", L"x", L"-?"}, Stop::kUsage},
      {{L"--help", L"/?"}, Stop::kUsage},  // the usage text stays what "/?" always shows
      {{L"--help"}, Stop::kHelp},
      {{L"-help"}, Stop::kHelp},
      {{L"/Help"}, Stop::kHelp},
      {{L"-h"}, Stop::kHelp},
      {{L"/H"}, Stop::kHelp},
      {{L"/width=0", L"--HELP"}, Stop::kHelp},
      {{L"--version", L"-h"}, Stop::kHelp},
      {{L"--version"}, Stop::kVersion},
      {{L"-Version"}, Stop::kVersion},
      {{L"/bogus", L"/version"}, Stop::kVersion},
      {{L"---help"}, Stop::kRejected},
      {{L"-hh"}, Stop::kRejected},
      {{L"-v"}, Stop::kRejected},
      {{L"help"}, Stop::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.arguments).stop, c.stop) << Show(c.arguments);
  }
}

// What the warnings carry; their wording is the entry point's and is tested end to end.
TEST(ParseArgumentsTest, Warnings) {
  using Kind = ParseWarning::Kind;
  // kNumberCut is for a known option whose number ends early. Its keyword is the option's prefix
  // as typed, its value is what was read before the cut, and real tells whether the option takes a
  // decimal. For example "-Seed=12x" gives 12 with real false, and "/roughness=0,6" gives 0 with
  // real true. kIgnored is for a non-option; meant is the option it most likely stands for, or
  // empty when none fits, as for "seed=3x".
  static const struct {
    std::wstring argument;
    Kind kind;
    std::wstring keyword;
    double value;
    bool real;
    std::wstring meant;
  } cases[] = {
      {L"/seed=abc", Kind::kNumberCut, L"/seed=", 0, false, L""},
      {L"-Seed=12x", Kind::kNumberCut, L"-Seed=", 12, false, L""},
      {L"/seed=", Kind::kNumberCut, L"/seed=", 0, false, L""},
      {L"/seed=5 ", Kind::kNumberCut, L"/seed=", 5, false, L""},
      {L"/width=3x", Kind::kNumberCut, L"/width=", 3, false, L""},
      {L"/roughness=0,6", Kind::kNumberCut, L"/roughness=", 0, true, L""},
      {L"/waterlevel=1e", Kind::kNumberCut, L"/waterlevel=", 1, true, L""},
      {L"seed=3", Kind::kIgnored, L"", 0, false, L"/seed=3"},
      {L"WRAP", Kind::kIgnored, L"", 0, false, L"/WRAP"},
      {L"help", Kind::kIgnored, L"", 0, false, L"--help"},
      {L"?", Kind::kIgnored, L"", 0, false, L"--help"},
      {L"version", Kind::kIgnored, L"", 0, false, L"--version"},
      {L"\u2014nosea", Kind::kIgnored, L"", 0, false, L"-nosea"},  // a dash from a word processor
      {L"seed=3x", Kind::kIgnored, L"", 0, false, L""},            // not a whole option either
      {L"width=0", Kind::kIgnored, L"", 0, false, L""},
      {L"map.png", Kind::kIgnored, L"", 0, false, L""},
      {L"", Kind::kIgnored, L"", 0, false, L""},
  };
  for (const auto& c : cases) {
    // A good option before each case shows that the warning belongs to the case's argument alone
    // and that the parse still goes on to kNone, even for an empty argument.
    const ParseResult result = Parse({L"/seed=1", c.argument});
    const std::string shown = Show({c.argument});
    ASSERT_EQ(result.stop, ParseResult::Stop::kNone) << shown;
    // Asserted, not expected, so warnings[0] below is never read from an empty vector.
    ASSERT_EQ(result.warnings.size(), 1u) << shown;
    const ParseWarning& w = result.warnings[0];
    EXPECT_EQ(w.kind, c.kind) << shown;
    EXPECT_EQ(w.argument, c.argument) << shown;
    EXPECT_EQ(w.keyword, c.keyword) << shown;
    // Compared exactly; each value in the table (0, 1, 3, 5, 12) is held exactly by a double.
    EXPECT_EQ(w.value, c.value) << shown;
    EXPECT_EQ(w.real, c.real) << shown;
    EXPECT_EQ(w.meant, c.meant) << shown;
  }
  // Values read whole give none, also with white space before them; each warning in order.
  EXPECT_TRUE(
      Parse({L"/seed= 3", L"/roughness=+.5", L"/waterlevel=1e-1", L"/width=04"}).warnings.empty());
  // Warnings keep the order of the arguments: the ignored "x" first, then the cut number of
  // /seed=1y.
  const ParseResult two = Parse({L"x", L"/seed=1y"});
  ASSERT_EQ(two.warnings.size(), 2u);
  EXPECT_EQ(two.warnings[0].argument, L"x");
  EXPECT_EQ(two.warnings[1].argument, L"/seed=1y");
}

// rejected is the first failing argument, copied as typed. An earlier good /width=5 does not save
// a later /width=0, and /width=0 is reported ahead of a later /bogus. The rows set these rules:
// width, height and multiple from 1; a section size that is a positive power of 2 (96 fails);
// /bits only exactly 8 or 16; switches take no value; value options need one; names must match
// whole; and case folding ignores non-ASCII letters.
TEST(ParseArgumentsTest, RejectsTheFirstBadArgumentAsTyped) {
  static const struct {
    std::vector<std::wstring> arguments;
    std::wstring rejected;
  } cases[] = {
      {{L"/?x"}, L"/?x"},
      {{L"--wrap"}, L"--wrap"},
      {{L"/seed"}, L"/seed"},
      {{L"/wrap=1"}, L"/wrap=1"},
      {{L"/"}, L"/"},
      {{L"-"}, L"-"},
      {{L"/width=0"}, L"/width=0"},
      {{L"/width=-2"}, L"/width=-2"},
      {{L"/width=abc"}, L"/width=abc"},
      {{L"/height=0"}, L"/height=0"},
      {{L"/sectionsize=96"}, L"/sectionsize=96"},
      {{L"/sectionsize=0"}, L"/sectionsize=0"},
      {{L"/sectionsize=-2147483648"}, L"/sectionsize=-2147483648"},
      {{L"/multiple=0"}, L"/multiple=0"},
      {{L"/width=5", L"/width=0"}, L"/width=0"},
      {{L"/width=0", L"/bogus"}, L"/width=0"},
      {{L"/w\u00C4p"}, L"/w\u00C4p"},
      {{L"/WR\u212AP"}, L"/WR\u212AP"},  // the Kelvin sign is not folded to k
      {{L"/bits=12"}, L"/bits=12"},
      {{L"/bits="}, L"/bits="},
      {{L"/bits"}, L"/bits"},
      {{L"/bits=16x"}, L"/bits=16x"},
      {{L"/bits=016"}, L"/bits=016"},
      {{L"/bits= 8"}, L"/bits= 8"},
      {{L"/bits=16", L"/bits=32"}, L"/bits=32"},
      {{L"/raw=1"}, L"/raw=1"},
      {{L"/floats"}, L"/floats"},
      {{L"/exr=1"}, L"/exr=1"},
      {{L"/meshes"}, L"/meshes"},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.arguments);
    EXPECT_EQ(result.stop, ParseResult::Stop::kRejected) << Show(c.arguments);
    EXPECT_EQ(result.rejected, c.rejected) << Show(c.arguments);
    EXPECT_NE(result.reason, "") << Show(c.arguments);  // its text is tested end to end
  }
}

// The defaults, written out: the table below gives each case as its changes to them.
TEST(ParseArgumentsTest, DefaultsWithoutOptions) {
  // Parse({}) passes only the program name, so these are the values with no option given; the seed
  // is left to SeedDefaultsToTheClock.
  const RunOptions o = Parse({}).options;
  EXPECT_EQ(Parse({}).stop, ParseResult::Stop::kNone);
  EXPECT_EQ(o.roughness, 0.55f);
  EXPECT_EQ(o.waterLevel, 0.0f);
  EXPECT_EQ(o.widthInSections, 4);
  EXPECT_EQ(o.heightInSections, 4);
  EXPECT_EQ(o.sectionSize, 256);
  EXPECT_EQ(o.imageCount, 1);
  EXPECT_FALSE(o.horizontalWrap);
  EXPECT_FALSE(o.verticalWrap);
  EXPECT_TRUE(o.seaLeftRight);
  EXPECT_TRUE(o.seaTopBottom);
  EXPECT_TRUE(o.colourMapEnabled);
  EXPECT_TRUE(o.heightmapEnabled);
}

// Each expected RunOptions is built from designated initializers, which must name fields in
// declaration order. Every field not named keeps its default, so a row states only its changes,
// and all fields are compared. The rows show that the later option wins: /hwrap then /vwrap leaves
// only vertical wrap, and /colour then /heightmap leaves the colour map off. Numbers are read up
// to their first bad character, so 12abc gives 12 and abc gives 0. A seed past the int32 range
// becomes INT32_MAX.
TEST(ParseArgumentsTest, Settings) {
  static const struct {
    std::vector<std::wstring> arguments;
    RunOptions expected;  // the defaults with these changes; seed 0 stands for "not given"
  } cases[] = {
      {{L"wrap", L"", L"x=1"}, {}},  // not options: skipped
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
      {{L"/seed=12abc"}, {.seed = 12}},
      {{L"/seed=99999999999"}, {.seed = INT32_MAX}},
      {{L"/Roughness=0.6"}, {.roughness = 0.6f}},
      {{L"/roughness=abc"}, {.roughness = 0.0f}},
      {{L"/waterlevel=-0.25"}, {.waterLevel = -0.25f}},
      {{L"/width=3x", L"/height=1"}, {.widthInSections = 3, .heightInSections = 1}},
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
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.arguments);
    ASSERT_EQ(result.stop, ParseResult::Stop::kNone) << Show(c.arguments);
    const RunOptions& o = result.options;
    const RunOptions& e = c.expected;
    // The default seed comes from the clock, so it is compared only when the row gives one.
    if (e.seed != 0) {
      EXPECT_EQ(o.seed, e.seed) << Show(c.arguments);
    }
    EXPECT_EQ(o.roughness, e.roughness) << Show(c.arguments);
    EXPECT_EQ(o.waterLevel, e.waterLevel) << Show(c.arguments);
    EXPECT_EQ(o.widthInSections, e.widthInSections) << Show(c.arguments);
    EXPECT_EQ(o.heightInSections, e.heightInSections) << Show(c.arguments);
    EXPECT_EQ(o.sectionSize, e.sectionSize) << Show(c.arguments);
    EXPECT_EQ(o.imageCount, e.imageCount) << Show(c.arguments);
    EXPECT_EQ(o.horizontalWrap, e.horizontalWrap) << Show(c.arguments);
    EXPECT_EQ(o.verticalWrap, e.verticalWrap) << Show(c.arguments);
    EXPECT_EQ(o.seaLeftRight, e.seaLeftRight) << Show(c.arguments);
    EXPECT_EQ(o.seaTopBottom, e.seaTopBottom) << Show(c.arguments);
    EXPECT_EQ(o.colourMapEnabled, e.colourMapEnabled) << Show(c.arguments);
    EXPECT_EQ(o.heightmapEnabled, e.heightmapEnabled) << Show(c.arguments);
    EXPECT_EQ(o.sixteenBitHeightmap, e.sixteenBitHeightmap) << Show(c.arguments);
    EXPECT_EQ(o.rawEnabled, e.rawEnabled) << Show(c.arguments);
    EXPECT_EQ(o.floatEnabled, e.floatEnabled) << Show(c.arguments);
    EXPECT_EQ(o.exrEnabled, e.exrEnabled) << Show(c.arguments);
    EXPECT_EQ(o.meshEnabled, e.meshEnabled) << Show(c.arguments);
    EXPECT_EQ(o.quiet, e.quiet) << Show(c.arguments);
    EXPECT_EQ(o.strict, e.strict) << Show(c.arguments);
    EXPECT_EQ(o.sheet, e.sheet) << Show(c.arguments);
    EXPECT_EQ(o.outFolder, e.outFolder) << Show(c.arguments);
  }
}

// The default seed is the current time cut to 32 bits. Reading the clock before and after the
// parse allows for a second passing in between. A /seed= that reads no number still counts as
// given and yields 0, not the clock.
TEST(ParseArgumentsTest, SeedDefaultsToTheClock) {
  const int32_t before = static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
  const int32_t seed = Parse({}).options.seed;
  const int32_t after = static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
  EXPECT_TRUE(seed == before || seed == after) << seed;
  EXPECT_EQ(Parse({L"/seed=", L"/roughness=1"}).options.seed, 0);
  EXPECT_EQ(Parse({L"/seed=abc"}).options.seed, 0);
}

// The compression level and the number of files written at once take exactly a whole number in
// their range; anything else is rejected, not read as its valid beginning.
TEST(ParseArgumentsTest, CompressionAndThreads) {
  // Unlike /seed, these take only a whole number that is in range, with no sign, no space and no
  // trailing characters: compression 0 to 9, threads 1 to 64. With neither option given,
  // compression is 1 and parallelSaves is 0.
  static const struct {
    std::vector<std::wstring> arguments;
    int32_t compression, threads;  // -1: rejected
  } cases[] = {
      {{}, 1, 0},
      {{L"/compression=0"}, 0, 0},
      {{L"-COMPRESSION=9", L"/threads=1"}, 9, 1},
      {{L"/compression=9", L"/compression=3"}, 3, 0},
      {{L"/threads=64"}, 1, 64},
      {{L"/compression=10"}, -1, -1},
      {{L"/compression="}, -1, -1},
      {{L"/compression=1x"}, -1, -1},
      {{L"/compression=-1"}, -1, -1},
      {{L"/compression=+1"}, -1, -1},
      {{L"/compression= 1"}, -1, -1},
      {{L"/compression=99999999999"}, -1, -1},
      {{L"/threads=0"}, -1, -1},
      {{L"/threads=65"}, -1, -1},
      {{L"/threads"}, -1, -1},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.arguments);
    if (c.compression < 0) {
      EXPECT_EQ(result.stop, ParseResult::Stop::kRejected) << Show(c.arguments);
      // Each rejected row puts its bad argument last, so back() is what must be reported.
      EXPECT_EQ(result.rejected, c.arguments.back()) << Show(c.arguments);
      continue;
    }
    ASSERT_EQ(result.stop, ParseResult::Stop::kNone) << Show(c.arguments);
    EXPECT_EQ(result.options.compressionLevel, c.compression) << Show(c.arguments);
    EXPECT_EQ(result.options.parallelSaves, c.threads) << Show(c.arguments);
  }
}

// The heights of the heightmap's lowest and highest levels: "full" or two whole numbers, the
// first below the second; anything else is rejected with what the option takes.
TEST(ParseArgumentsTest, Levels) {
  constexpr const char* takes =
      "/levels must be full, or A:B with two numbers, the heights of the lowest and the highest "
      "level (for example /levels=-1:1.5)";
  constexpr const char* order = "/levels must be A:B with A below B";
  constexpr const char* accepted = nullptr;
  // Rejected rows give only arguments and reason; low, high and full keep their member defaults
  // there and are never read. The accepted rows show that full keeps the bounds of an earlier A:B
  // while setting full, and that a later A:B clears full. -0:0 fails the order check because -0
  // equals 0.
  const struct {
    std::vector<std::wstring> arguments;
    const char* reason;  // the reason of the rejection; null when accepted
    double low = 0, high = 0;
    bool full = false;
  } cases[] = {
      {{}, accepted, 0.0, 1.0, false},
      {{L"/levels=full"}, accepted, 0.0, 1.0, true},
      {{L"-LEVELS=Full"}, accepted, 0.0, 1.0, true},
      {{L"/levels=-1:1.5"}, accepted, -1.0, 1.5, false},
      {{L"/levels=0.1:2e1"}, accepted, 0.1, 20.0, false},  // the double nearest 0.1, not the float
      {{L"/levels=full", L"/levels=-0.5:1"}, accepted, -0.5, 1.0, false},
      {{L"/levels=-0.5:1", L"/levels=full"}, accepted, -0.5, 1.0, true},
      {{L"levels=full"}, accepted, 0.0, 1.0, false},  // not an option: skipped
      {{L"/levels=1:1"}, order},
      {{L"/levels=2:1"}, order},
      {{L"/levels=-0:0"}, order},
      {{L"/levels="}, takes},
      {{L"/levels=a:b"}, takes},
      {{L"/levels=full2"}, takes},
      {{L"/levels=0:1x"}, takes},
      {{L"/levels=0:"}, takes},
      {{L"/levels=:1"}, takes},
      {{L"/levels=0:1:2"}, takes},
      {{L"/levels=0,1"}, takes},
      {{L"/levels=0:1e999"}, takes},  // not finite
      {{L"/levels=inf:nan"}, takes},
      {{L"/levels"}, takes},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.arguments);
    if (c.reason != accepted) {
      EXPECT_EQ(result.stop, ParseResult::Stop::kRejected) << Show(c.arguments);
      EXPECT_EQ(result.reason, c.reason) << Show(c.arguments);
      continue;
    }
    ASSERT_EQ(result.stop, ParseResult::Stop::kNone) << Show(c.arguments);
    EXPECT_EQ(result.options.levelsLow, c.low) << Show(c.arguments);
    EXPECT_EQ(result.options.levelsHigh, c.high) << Show(c.arguments);
    EXPECT_EQ(result.options.levelsFull, c.full) << Show(c.arguments);
  }
}

// /rivers turns the water on with the default river area; /rivers=N with N points, a whole number
// from 1; the last of them counts, and /rivers after /rivers=N goes back to the default.
TEST(ParseArgumentsTest, Rivers) {
  // With no /rivers, the area is already 300 but rivers stay off. Accepted areas run from 1 to
  // 999999999, and names must match whole, so /riversx and /rivers:5 are rejected.
  static const struct {
    std::vector<std::wstring> arguments;
    bool enabled;
    int32_t area;  // -1: rejected
  } cases[] = {
      {{}, false, 300},
      {{L"/rivers"}, true, 300},
      {{L"-RIVERS=1"}, true, 1},
      {{L"/rivers=999999999"}, true, 999999999},
      {{L"/rivers=50", L"/rivers=7000"}, true, 7000},
      {{L"/rivers=50", L"/rivers"}, true, 300},
      {{L"/rivers=0"}, false, -1},
      {{L"/rivers="}, false, -1},
      {{L"/rivers=12x"}, false, -1},
      {{L"/rivers=-5"}, false, -1},
      {{L"/rivers=1000000000"}, false, -1},
      {{L"/riversx"}, false, -1},
      {{L"/rivers:5"}, false, -1},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.arguments);
    if (c.area < 0) {
      EXPECT_EQ(result.stop, ParseResult::Stop::kRejected) << Show(c.arguments);
      EXPECT_EQ(result.rejected, c.arguments.back()) << Show(c.arguments);
      continue;
    }
    ASSERT_EQ(result.stop, ParseResult::Stop::kNone) << Show(c.arguments);
    EXPECT_EQ(result.options.riversEnabled, c.enabled) << Show(c.arguments);
    EXPECT_EQ(result.options.riverArea, c.area) << Show(c.arguments);
  }
}

// /erode alone takes the default strength; /erode= takes a decimal number read whole within the
// documented range, and anything else is rejected. /island is a plain switch.
TEST(ParseArgumentsTest, ErodeAndIsland) {
  // With no /erode the strength is 0. A bare /erode gives 0.5, also after /erode=2. A given
  // strength must lie from 0.05 to 2 inclusive, so 0.04 and 2.01 fail.
  static const struct {
    std::vector<std::wstring> arguments;
    float strength;  // -1: rejected
    bool island;
  } cases[] = {
      {{}, 0.0f, false},
      {{L"/erode"}, 0.5f, false},
      {{L"-ERODE=0.25", L"/Island"}, 0.25f, true},
      {{L"/erode=2", L"/erode"}, 0.5f, false},
      {{L"/erode=0.05"}, 0.05f, false},
      {{L"/erode=1e0"}, 1.0f, false},
      {{L"/island", L"/erode=.5"}, 0.5f, true},
      {{L"/erode=0"}, -1.0f, false},
      {{L"/erode=0.04"}, -1.0f, false},
      {{L"/erode=2.01"}, -1.0f, false},
      {{L"/erode="}, -1.0f, false},
      {{L"/erode=0.5x"}, -1.0f, false},
      {{L"/erode=nan"}, -1.0f, false},
      {{L"/eroded"}, -1.0f, false},
      {{L"/island=1"}, -1.0f, false},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.arguments);
    if (c.strength < 0) {
      EXPECT_EQ(result.stop, ParseResult::Stop::kRejected) << Show(c.arguments);
      EXPECT_EQ(result.rejected, c.arguments.back()) << Show(c.arguments);
      continue;
    }
    ASSERT_EQ(result.stop, ParseResult::Stop::kNone) << Show(c.arguments);
    EXPECT_EQ(result.options.erosionStrength, c.strength) << Show(c.arguments);
    EXPECT_EQ(result.options.island, c.island) << Show(c.arguments);
    // An accepted /erode= value was read whole, so nothing here may warn.
    EXPECT_TRUE(result.warnings.empty()) << Show(c.arguments);
  }
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

// The light and the ramp: decimals written whole within their range, the last of /azimuth= and
// /multidirectional counts, and a ramp that cannot be used is rejected with its reason.
TEST(ParseArgumentsTest, ReliefOptions) {
  // With no options, zFactor is 0 and azimuth is 315. Azimuth takes 0 and 360 inclusive, and
  // zFactor must be above 0 and at most 1000000, so 0, -1 and 1e999 are rejected. Of /azimuth= and
  // /multidirectional the later counts, so /multidirectional then /azimuth=90 turns the four
  // lights off again. Ramp names ignore case, and an unreadable ramp file's reason carries the
  // system's error text.
  static const struct {
    std::vector<std::wstring> arguments;
    bool hillshade, shade;
    float zFactor, azimuth;
    bool multidirectional, customRamp;
    const char* reason;  // null: accepted; otherwise rejected at the last argument
  } cases[] = {
      {{}, false, false, 0, 315, false, false, nullptr},
      {{L"/HILLSHADE", L"-shade"}, true, true, 0, 315, false, false, nullptr},
      {{L"/zfactor=2.5", L"/azimuth=90"}, false, false, 2.5f, 90, false, false, nullptr},
      {{L"/zfactor=1e-3", L"/azimuth=0", L"/azimuth=360"},
       false,
       false,
       1e-3f,
       360,
       false,
       false,
       nullptr},
      {{L"/azimuth=90", L"/multidirectional"}, false, false, 0, 90, true, false, nullptr},
      {{L"/multidirectional", L"/azimuth=90"}, false, false, 0, 90, false, false, nullptr},
      {{L"/ramp=atlas", L"/Ramp=DESERT"}, false, false, 0, 315, false, true, nullptr},
      {{L"/zfactor=0"},
       false,
       false,
       0,
       315,
       false,
       false,
       "/zfactor must be a number above 0, at most 1000000"},
      {{L"/zfactor=-1"},
       false,
       false,
       0,
       315,
       false,
       false,
       "/zfactor must be a number above 0, at most 1000000"},
      {{L"/zfactor="},
       false,
       false,
       0,
       315,
       false,
       false,
       "/zfactor must be a number above 0, at most 1000000"},
      {{L"/zfactor=2x"},
       false,
       false,
       0,
       315,
       false,
       false,
       "/zfactor must be a number above 0, at most 1000000"},
      {{L"/zfactor=1e999"},
       false,
       false,
       0,
       315,
       false,
       false,
       "/zfactor must be a number above 0, at most 1000000"},
      {{L"/azimuth=360.5"},
       false,
       false,
       0,
       315,
       false,
       false,
       "/azimuth must be a number from 0 to 360"},
      {{L"/azimuth=-1"},
       false,
       false,
       0,
       315,
       false,
       false,
       "/azimuth must be a number from 0 to 360"},
      {{L"/azimuth=nan"},
       false,
       false,
       0,
       315,
       false,
       false,
       "/azimuth must be a number from 0 to 360"},
      {{L"/shade=1"}, false, false, 0, 315, false, false, "/shade takes no value"},
      {{L"/ramp"},
       false,
       false,
       0,
       315,
       false,
       false,
       "/ramp must name a ramp file or a built-in ramp: atlas, desert, paper"},
      {{L"/ramp=/nonexistent/ramp.txt"},
       false,
       false,
       0,
       315,
       false,
       false,
       "cannot read the ramp file \"/nonexistent/ramp.txt\": No such file or directory"},
      {{L"/ramp="},
       false,
       false,
       0,
       315,
       false,
       false,
       "cannot read the ramp file \"\": No such file or directory"},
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
    const RunOptions& o = result.options;
    EXPECT_EQ(o.hillshadeEnabled, c.hillshade) << Show(c.arguments);
    EXPECT_EQ(o.shade, c.shade) << Show(c.arguments);
    EXPECT_EQ(o.zFactor, c.zFactor) << Show(c.arguments);
    EXPECT_EQ(o.azimuth, c.azimuth) << Show(c.arguments);
    EXPECT_EQ(o.multidirectional, c.multidirectional) << Show(c.arguments);
    EXPECT_EQ(o.customRamp, c.customRamp) << Show(c.arguments);
  }
  // The z-factor: as given, or a tenth of the section size.
  EXPECT_EQ(ZFactorOf(Parse({}).options), 25.6);
  // 16 / 10 gives 1.6, and 256 / 10 gives the default 25.6; a /zfactor= given wins over the
  // section size.
  EXPECT_EQ(ZFactorOf(Parse({L"/sectionsize=16"}).options), 1.6);
  EXPECT_EQ(ZFactorOf(Parse({L"/sectionsize=16", L"/zfactor=3"}).options), 3.0);
}

}  // namespace
}  // namespace zelvo
