// End-to-end tests of what the program says besides its maps: the help and the version, the
// pointer to the help after a rejected argument, the warnings about misread arguments, and the
// live status on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/run_binary.h"
#include "testing/terminal.h"

namespace zelvo {
namespace {

using testing::Result;
using testing::Tiny;

class ZelvoMainTest : public testing::BinaryTest {};

std::string Show(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) text += a + " ";
  return text;
}

TEST_F(ZelvoMainTest, HelpAndVersionWinOverTheRest) {
  const std::string usage = Run({"/?"}).out;
  ASSERT_EQ(usage.substr(0, 15), "\nUsage: Zelvo\n ");  // its exact bytes are tested elsewhere
  const std::string version = std::string("zelvo ") + ZELVO_VERSION + "\n";
  enum Shows { kHelp, kUsage, kVersion };
  static const struct {
    std::vector<std::string> arguments;
    Shows shows;
  } cases[] = {
      {{"--help"}, kHelp},
      {{"-help"}, kHelp},
      {{"-h"}, kHelp},
      {{"/H"}, kHelp},
      {{"--HELP"}, kHelp},
      {{"/width=0", "--help"}, kHelp},  // a rejected argument does not count
      {{"-h", "/bogus", "/seed=3"}, kHelp},
      {{"help", "/seed=x", "-h"}, kHelp},  // no warnings either
      {{"--version", "--help"}, kHelp},
      {{"--help", "/?"}, kUsage},  // "/?" still shows exactly the usage text
      {{"/?", "--version"}, kUsage},
      {{"--version"}, kVersion},
      {{"/seed=1", "-VERSION", "/width=0"}, kVersion},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.arguments);
    const std::string name = Show(c.arguments);
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.err, "") << name;
    switch (c.shows) {
      case kHelp:
        ASSERT_GT(r.out.size(), usage.size()) << name;
        EXPECT_EQ(r.out.substr(0, usage.size()), usage) << name;
        for (const char* part : {"\n /bits=8 ",
                                 "\n /raw ",
                                 "\n /float ",
                                 "\n /compression=1 ",
                                 "\n /threads=4 ",
                                 "\n /sheet ",
                                 "\n /out=maps ",
                                 "\n /quiet ",
                                 "\n /strict ",
                                 "\n /hillshade ",
                                 "\n /shade ",
                                 "\n /zfactor=25.6 ",
                                 "\n /azimuth=315 ",
                                 "\n /multidirectional\n",
                                 "\n /ramp=atlas ",
                                 "\n --help, -h ",
                                 "\n --version ",
                                 " Sheet.png\"",
                                 "\nPreviews: ",
                                 "\nExit status:\n",
                                 "\n 2  an argument was rejected\n",
                                 " Heightmap.png\"",
                                 " Heightmap.raw\"",
                                 " Heights.tif\"",
                                 " Hillshade.png\""}) {
          EXPECT_NE(r.out.find(part), std::string::npos) << name << part;
        }
        break;
      case kUsage:
        EXPECT_EQ(r.out, usage) << name;
        break;
      case kVersion:
        EXPECT_EQ(r.out, version) << name;
        break;
    }
  }
  EXPECT_TRUE(Files().empty());
}

TEST_F(ZelvoMainTest, RejectedArgumentPointsToTheHelp) {
  for (const char* argument : {"--wrap", "/width=0", "-v", "---help"}) {
    const Result r = Run({"/seed=x", "y", argument});  // misread before: the rejection alone
    EXPECT_EQ(r.out, std::string("Invalid argument: ") + argument + "\n");
    // The reason, then the pointer to the help; no warnings.
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << argument;
    EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), "zelvo: see 'zelvo --help' for the options\n")
        << argument;
    EXPECT_EQ(r.status, 2) << argument;
  }
  EXPECT_TRUE(Files().empty());
}

// The line between the rejection and the pointer to the help says what the option accepts.
TEST_F(ZelvoMainTest, ReasonForEachRejectedArgument) {
  constexpr const char* kLevels =
      "/levels must be full, or A:B with two numbers, the heights of the lowest and the highest "
      "level (for example /levels=-1:1.5)";
  static const struct {
    const char* argument;
    const char* reason;
  } cases[] = {
      {"/sectionsize=100", "/sectionsize must be a power of 2 from 1 to 1073741824"},
      {"/sectionsize=0", "/sectionsize must be a power of 2 from 1 to 1073741824"},
      {"-SECTIONSIZE=-64", "/sectionsize must be a power of 2 from 1 to 1073741824"},
      {"/width=0", "/width must be a whole number from 1 to 2147483647"},
      {"/Height=-3", "/height must be a whole number from 1 to 2147483647"},
      {"/multiple=none", "/multiple must be a whole number from 1 to 2147483647"},
      {"/seed", "/seed must be a whole number from -2147483648 to 2147483647"},
      {"/roughness", "/roughness must be a number"},
      {"/compression=10", "/compression must be a whole number from 0 to 9"},
      {"/compression=1.5", "/compression must be a whole number from 0 to 9"},
      {"/threads=0", "/threads must be a whole number from 1 to 64"},
      {"/bits=12", "/bits must be 8 or 16"},
      {"/BITS", "/bits must be 8 or 16"},
      {"/raw=1", "/raw takes no value"},
      {"/sheet=yes", "/sheet takes no value"},
      {"/out", "/out must name a folder"},
      {"-wrap=yes", "/wrap takes no value"},
      {"/wraps", "\"/wraps\" is not an option"},
      {"--wrap", "\"--wrap\" is not an option"},
      {"/?x", "\"/?x\" is not an option"},
      {"/", "\"/\" is not an option"},
      {"/w\xC3\x84p", "\"/w\xC3\x84p\" is not an option"},  // as typed, in UTF-8
      {"/levels=", kLevels},
      {"/levels", kLevels},
      {"/levels=a:b", kLevels},
      {"/LEVELS=full2", kLevels},
      {"/levels=0:1x", kLevels},
      {"/levels=1:1", "/levels must be A:B with A below B"},
      {"/levels=2:1", "/levels must be A:B with A below B"},
      {"/exr=1", "/exr takes no value"},
      {"/mesh=yes", "/mesh takes no value"},
  };
  for (const auto& c : cases) {
    const Result r = Run({"/seed=1", c.argument, "/width=0"});  // the first rejection counts
    EXPECT_EQ(r.out, std::string("Invalid argument: ") + c.argument + "\n");
    EXPECT_EQ(r.err,
              std::string("zelvo: ") + c.reason + "\nzelvo: see 'zelvo --help' for the options\n")
        << c.argument;
    EXPECT_EQ(r.status, 2) << c.argument;
  }
  EXPECT_TRUE(Files().empty());
}

// Each case runs twice, as typed and as the run reads it: the warnings differ, standard output
// and the files do not.
TEST_F(ZelvoMainTest, WarningsLeaveTheRunUnchanged) {
  static const struct {
    std::vector<std::string> typed;
    std::vector<std::string> read;
    std::string err;
  } cases[] = {
      {{"/seed=3x"},
       {"/seed=3"},
       "zelvo: warning: \"/seed=3x\" is read as /seed=3: its value is not wholly a number\n"},
      {{"-SEED=abc"},
       {"/seed=0"},
       "zelvo: warning: \"-SEED=abc\" is read as -SEED=0: its value is not wholly a number\n"},
      {{"/seed=2", "/roughness=0,6"},
       {"/seed=2", "/roughness=0"},
       "zelvo: warning: \"/roughness=0,6\" is read as /roughness=0.00: its value is not wholly "
       "a number\n"},
      {{"/seed=2", "/waterlevel=.125.5"},
       {"/seed=2", "/waterlevel=0.125"},
       "zelvo: warning: \"/waterlevel=.125.5\" is read as /waterlevel=0.13: its value is not "
       "wholly a number\n"},
      {{"/seed=2", "/multiple=2x"},
       {"/seed=2", "/multiple=2"},
       "zelvo: warning: \"/multiple=2x\" is read as /multiple=2: its value is not wholly a "
       "number\n"},
      {{"/seed=99999999999"},
       {"/seed=2147483647"},
       "zelvo: warning: \"/seed=99999999999\" is read as /seed=2147483647: its value is beyond "
       "the 32-bit range\n"},
      {{"/seed=-2147483649"},
       {"/seed=-2147483648"},
       "zelvo: warning: \"/seed=-2147483649\" is read as /seed=-2147483648: its value is beyond "
       "the 32-bit range\n"},
      {{"/seed=4", "seed=3"},
       {"/seed=4"},
       "zelvo: warning: ignored \"seed=3\", which is not an option; did you mean /seed=3?\n"},
      {{"/seed=4", "help"},
       {"/seed=4"},
       "zelvo: warning: ignored \"help\", which is not an option; did you mean --help?\n"},
      {{"/seed=4", "\xE2\x80\x94wrap"},
       {"/seed=4"},
       "zelvo: warning: ignored \"\xE2\x80\x94wrap\", which is not an option; did you mean "
       "-wrap?\n"},
      {{"/seed=4", "map.png", "/seed=5z"},
       {"/seed=5"},
       "zelvo: warning: ignored \"map.png\": options begin with / or -\n"
       "zelvo: warning: \"/seed=5z\" is read as /seed=5: its value is not wholly a number\n"},
      {{"/seed= 4", "/roughness=+.5", "/waterlevel=1e-1"},
       {"/seed=4", "/roughness=0.5", "/waterlevel=0.1"},
       ""},
  };
  for (const auto& c : cases) {
    const std::string name = Show(c.typed);
    folder_.Reset();
    const Result typed = Run(Tiny(c.typed));
    const auto typedFiles = Snapshot();
    folder_.Reset();
    const Result read = Run(Tiny(c.read));
    EXPECT_EQ(typed.err, c.err) << name;
    EXPECT_EQ(read.err, "") << name;
    EXPECT_EQ(typed.status, 0) << name;
    EXPECT_EQ(typed.out, read.out) << name;
    EXPECT_FALSE(typedFiles.empty()) << name;
    EXPECT_TRUE(typedFiles == Snapshot()) << name;
  }
}

// A map whose colour file takes the encoder more than the quarter second before the status
// shows, even on a fast machine: zlib's slowest level takes about a second over it.
const std::vector<std::string> kSlowMap{"/seed=1", "/colour", "/compression=9"};

TEST_F(ZelvoMainTest, LiveStatusOnlyOnATerminal) {
  // Standard error to a file: nothing there. This run's output is the one to compare with.
  testing::Launch toFile(kSlowMap);
  toFile.inChild = [] {
    const int file = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0 || dup2(file, 2) != 2) _exit(126);
  };
  const Result plain = Run(toFile);
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out.substr(0, 12), "Generating..");
  EXPECT_EQ(Bytes("errors.txt"), "");

  // Both streams on one terminal: the status shows, then the screen is as it is without it.
  folder_.Reset();
  testing::Launch both(kSlowMap);
  both.terminal = testing::Terminal::kBothStreams;
  const Result shown = Run(both);
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("\rzelvo: compressing, 0."), std::string::npos) << shown.out;
  EXPECT_EQ(testing::Screen(shown.out), testing::Screen(plain.out)) << shown.out;

  // Standard output to a pipe, standard error to a terminal: the output is the same byte for
  // byte; the status is on the terminal alone and erased there.
  folder_.Reset();
  testing::Launch errorsOnly(kSlowMap);
  errorsOnly.terminal = testing::Terminal::kStandardError;
  const Result erased = Run(errorsOnly);
  EXPECT_EQ(erased.status, 0);
  EXPECT_EQ(erased.out, plain.out);
  EXPECT_NE(erased.err.find("\rzelvo: compressing, 0."), std::string::npos) << erased.err;
  EXPECT_EQ(testing::Screen(erased.err), "") << erased.err;
}

}  // namespace
}  // namespace zelvo
