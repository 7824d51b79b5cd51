/*
 * Checks ParseArguments through tables of cases: which stop a request gives wherever it stands,
 * what each warning carries, which argument is rejected first and as typed, the defaults with no
 * options, and the seed taken from the clock. Each table is a static array of structs walked in a
 * loop. Every case calls Parse on its arguments and checks the ParseResult, labelling each failure
 * with Show's text of those arguments.
 */
#include "app/arguments.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "testing/parse.h"

namespace zelvo {
namespace {

using testing::Parse;
using testing::Show;

// ParseArguments looks for each request across all arguments, usage first, then help, then
// version, before it reads any option, so a request wins even after an argument it would otherwise
// reject. "---help" loses only one extra dash and leaves "-help", which is no request, so it is
// read as an unknown option; "-hh" and "-v" must match a whole keyword; "help" has no "/" or "-",
// so it is only skipped.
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
  // A value that is both cut short and beyond 32 bits, such as "/seed=99999999999x", is reported
  // as cut, with the clamped value.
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
      {L"/seed=99999999999", Kind::kNumberBeyond, L"/seed=", INT32_MAX, false, L""},
      {L"-SEED=-2147483649", Kind::kNumberBeyond, L"-SEED=", INT32_MIN, false, L""},
      {L"/width=2147483648", Kind::kNumberBeyond, L"/width=", INT32_MAX, false, L""},
      {L"/seed=99999999999x", Kind::kNumberCut, L"/seed=", INT32_MAX, false, L""},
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
    // The leading "/seed=1" reads whole and gives no warning, so the one warning expected belongs
    // to the argument under test.
    const ParseResult result = Parse({L"/seed=1", c.argument});
    const std::string shown = Show({c.argument});
    ASSERT_EQ(result.stop, ParseResult::Stop::kNone) << shown;
    ASSERT_EQ(result.warnings.size(), 1u) << shown;
    const ParseWarning& w = result.warnings[0];
    // For an ignored argument, "meant" is filled only when "/" plus the argument would be set or
    // be beyond 32 bits: "seed=3x" would be cut and "width=0" refused, so both stay empty, while
    // "?" and "help" name "--help".
    EXPECT_EQ(w.kind, c.kind) << shown;
    EXPECT_EQ(w.argument, c.argument) << shown;
    EXPECT_EQ(w.keyword, c.keyword) << shown;
    EXPECT_EQ(w.value, c.value) << shown;
    EXPECT_EQ(w.real, c.real) << shown;
    EXPECT_EQ(w.meant, c.meant) << shown;
  }
  // Values read whole give none, also with white space before them; each warning in order.
  EXPECT_TRUE(
      Parse({L"/seed= 3", L"/roughness=+.5", L"/waterlevel=1e-1", L"/width=04"}).warnings.empty());
  // Without /strict, a non-option is warned about and the parse goes on, so the warnings follow
  // the order of the arguments.
  const ParseResult two = Parse({L"x", L"/seed=1y"});
  ASSERT_EQ(two.warnings.size(), 2u);
  EXPECT_EQ(two.warnings[0].argument, L"x");
  EXPECT_EQ(two.warnings[1].argument, L"/seed=1y");
}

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
  // The parse stops at the first bad option and applies options in turn, so "/width=5 /width=0"
  // rejects the later one, and "/width=0 /bogus" never reaches "/bogus".
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.arguments);
    EXPECT_EQ(result.stop, ParseResult::Stop::kRejected) << Show(c.arguments);
    EXPECT_EQ(result.rejected, c.rejected) << Show(c.arguments);
    EXPECT_NE(result.reason, "") << Show(c.arguments);  // its text is tested end to end
  }
}

// The defaults, written out: the table of settings (options_test.cpp) gives each case as its
// changes to them.
TEST(ParseArgumentsTest, DefaultsWithoutOptions) {
  // With no arguments there is no stop, and the options are the RunOptions defaults, except the
  // seed, which comes from the clock.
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

TEST(ParseArgumentsTest, SeedDefaultsToTheClock) {
  // The clock may tick between reads, so the seed must equal the reading taken before or the one
  // taken after, cut to 32 bits and made signed just as ParseArguments does.
  const int32_t before = static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
  const int32_t seed = Parse({}).options.seed;
  const int32_t after = static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
  EXPECT_TRUE(seed == before || seed == after) << seed;
  // A cut value still sets the seed, and setting it turns the clock off: an empty value or one of
  // letters alone reads as 0.
  EXPECT_EQ(Parse({L"/seed=", L"/roughness=1"}).options.seed, 0);
  EXPECT_EQ(Parse({L"/seed=abc"}).options.seed, 0);
}

}  // namespace
}  // namespace zelvo
