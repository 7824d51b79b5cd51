// End-to-end tests: the real zelvo binary run in a temporary folder, its exact output, exit
// status and files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "testing/png_reader.h"
#include "testing/run_binary.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

using testing::Launch;
using testing::Result;
using testing::Tiny;

class ZelvoBinaryTest : public testing::BinaryTest {};

const char kUsage[] =
    "\n"
    "Usage: Zelvo\n"
    " /?               Shows this help, overrides all other arguments.\n"
    " /wrap            Horizontal+Vertical wrap.\n"
    " /nowrap          No wrapping (default).\n"
    " /hwrap           Horizontal wrap.\n"
    " /vwrap           Vertical wrap.\n"
    " /sea             Sea edges (generate island), default, recommended.\n"
    " /nosea           No sea edges, recommended with /wrap.\n"
    " /hsea            Sea on left and right, recommended with /vwrap.\n"
    " /vsea            Sea on top and bottom, recommended with /hwrap.\n"
    " /seed=37         Generate with a specific seed.\n"
    " /roughness=0.55  Change roughness value. 0.55 default, 0.50 to 0.65 recommended.\n"
    " /waterlevel=0.0  Change water level. 0.0 default.\n"
    " /width=4         Width in sections. Default 4, 2 to 6 recommended.\n"
    " /height=4        Height in sections. Default 4, 2 to 6 recommended.\n"
    " /sectionsize=256 Size of each section. Default 256, must be a power of 2.\n"
    " /multiple=10     Generate multiple images. First uses the given seed (or random), rest "
    "increment from that.\n"
    " /colour          Generate only colourized map.\n"
    " /heightmap       Generate only heightmap.\n"
    "\n";

// Runs that end before any map: the usage text, a rejected argument, a map too large to make or
// too large for a PNG file, refused before any work with a message naming the limit.
TEST_F(ZelvoBinaryTest, StopsBeforeAnyMap) {
  const std::string seeHelp = "zelvo: see 'zelvo --help' for the options\n";
  static const struct {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;  // "?": a reason, then the pointer to the help
    int status;
  } cases[] = {
      {{"/?"}, kUsage, "", 0},
      {{"-?"}, kUsage, "", 0},
      {{"/width=0", "/?"}, kUsage, "", 0},
      {{"/width=0"}, "Invalid argument: /width=0\n", "?", 2},
      {{"/width=5", "/bogus", "/?x"}, "Invalid argument: /bogus\n", "?", 2},
      {{"/w\xC3\xA4r\xFF"}, "Invalid argument: /w\xC3\xA4r\xFF\n", "?", 2},  // echoed as typed
      {{"/seed=1", "/width=99999", "/height=99999"},
       "",
       "zelvo: a map of 25599745 x 25599745 points is too large: at most 1073741823 points are "
       "supported\n",
       1},
      {{"/seed=1", "/width=1000001", "/height=1", "/sectionsize=1"},
       "",
       "zelvo: a map of 1000002 x 2 points cannot be saved as PNG: a PNG file holds at most "
       "1000000 pixels on a side\n",
       1},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.arguments);
    EXPECT_EQ(r.out, c.out) << c.arguments[0];
    // A rejection's reason is tested with the rest of the messages; the pointer to the help ends.
    if (c.err == "?") {
      EXPECT_TRUE(r.err.ends_with("\n" + seeHelp)) << c.arguments[0] << r.err;
    } else {
      EXPECT_EQ(r.err, c.err) << c.arguments[0];
    }
    EXPECT_EQ(r.status, c.status) << c.arguments[0];
    EXPECT_TRUE(Files().empty()) << c.arguments[0];
  }
}

TEST_F(ZelvoBinaryTest, TinyMapProgressAndFiles) {
  const Result r = Run(Tiny({"/seed=1"}));
  EXPECT_EQ(r.out,
            "Generating..\n"
            "Colourising.....\n"
            "Compressing...\n"
            "Building heightmap.....\n"
            "Compressing...\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Files(), (std::set<std::string>{"Seed=1 Roughness=0.55 Render.png",
                                            "Seed=1 Roughness=0.55 Heightmap.png"}));
  const testing::DecodedPng colour =
      testing::ReadPng((folder_.Path() / *Files().rbegin()).string());
  EXPECT_EQ(colour.width, 9u);
  EXPECT_EQ(colour.height, 5u);
}

TEST_F(ZelvoBinaryTest, OutputChoiceAndNames) {
  static const struct {
    std::vector<std::string> arguments;
    std::set<std::string> files;
  } cases[] = {
      {Tiny({"/seed=3", "/colour"}), {"Seed=3 Roughness=0.55 Render.png"}},
      {Tiny({"/seed=3", "/color", "/heightmap"}), {"Seed=3 Roughness=0.55 Heightmap.png"}},
      {Tiny({"/seed=-4", "/roughness=0.125", "/waterlevel=0.3", "/colour"}),
       {"Seed=-4 Roughness=0.13 Waterlevel=0.30 Render.png"}},
      {Tiny({"/seed=2147483647", "/multiple=2", "/heightmap"}),
       {"Seed=2147483647 Roughness=0.55 Heightmap.png",
        "Seed=-2147483648 Roughness=0.55 Heightmap.png"}},
      {Tiny({"/seed=8", "/waterlevel=-0", "/colour", "/wrap", "/nosea"}),
       {"Seed=8 Roughness=0.55 Render.png"}},
  };
  for (const auto& c : cases) {
    folder_.Reset();
    const Result r = Run(c.arguments);
    EXPECT_EQ(r.status, 0) << c.arguments[0] << r.err;
    EXPECT_EQ(Files(), c.files) << c.arguments[0];
  }
}

// A ramp file that cannot be used stops the run before any map: the rejected argument on standard
// output, what is wrong with the file (with its line) on standard error, exit status 2.
TEST_F(ZelvoBinaryTest, UnusableRampStopsBeforeAnyMap) {
  static const struct {
    const char* argument;
    const char* text;  // the file's text; null: no file
    const char* reason;
  } cases[] = {
      {"/ramp=missing.txt", nullptr,
       "cannot read the ramp file \"missing.txt\": No such file or directory"},
      {"/ramp=empty.txt", "", "the ramp file \"empty.txt\", the file is empty"},
      {"/RAMP=bad.txt", "# sea\n-1 0 0 128\n0.5 0 200\n",
       "the ramp file \"bad.txt\", line 3: expected \"elevation red green blue\" (and an "
       "optional alpha), found 3 fields"},
      {"-ramp=pct.txt", "0 1 2 3\n150% 1 2 3\n",
       "the ramp file \"pct.txt\", line 2: the percentage \"150%\" is outside 0% to 100%"},
  };
  for (const auto& c : cases) {
    folder_.Reset();
    const std::string file = std::string(c.argument).substr(6);
    if (c.text != nullptr) std::ofstream(folder_.Path() / file) << c.text;
    const std::set<std::string> before = Files();
    const Result r = Run(Tiny({"/seed=1", "/shade", c.argument, "/hillshade"}));
    EXPECT_EQ(r.out, std::string("Invalid argument: ") + c.argument + "\n");
    EXPECT_EQ(r.err,
              std::string("zelvo: ") + c.reason + "\nzelvo: see 'zelvo --help' for the options\n");
    EXPECT_EQ(r.status, 2) << c.argument;
    EXPECT_EQ(Files(), before) << c.argument;
  }
}

// The hillshade is worked out once for a map, when its first file needs it, and its file follows
// the heightmap whatever /colour or /heightmap leave out.
TEST_F(ZelvoBinaryTest, ShadedMapAndHillshadeFiles) {
  static const struct {
    std::vector<std::string> arguments;
    const char* out;
    std::vector<std::string> files;  // after "Seed=1 Roughness=0.55"
  } cases[] = {
      {{"/hillshade"},
       "Colourising.....\nCompressing...\nBuilding heightmap.....\nCompressing...\n"
       "Shading.....\nCompressing...\n",
       {"Render.png", "Heightmap.png", "Hillshade.png"}},
      {{"/shade", "/hillshade", "/colour"},
       "Shading.....\nColourising.....\nCompressing...\nCompressing...\n",
       {"Render.png", "Hillshade.png"}},
      {{"/heightmap", "/hillshade", "/raw", "/ramp=atlas"},
       "Building heightmap.....\nCompressing...\nShading.....\nCompressing...\n"
       "Building RAW heightmap.....\n",
       {"Heightmap.png", "Hillshade.png", "Heightmap.raw"}},
      {{"/shade", "/multidirectional", "/zfactor=3", "/heightmap"},
       "Building heightmap.....\nCompressing...\n",
       {"Heightmap.png"}},
  };
  for (const auto& c : cases) {
    folder_.Reset();
    std::vector<std::string> arguments{"/seed=1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Result r = Run(Tiny(arguments));
    EXPECT_EQ(r.out, std::string("Generating..\n") + c.out) << c.arguments[0];
    EXPECT_EQ(r.err, "") << c.arguments[0];
    EXPECT_EQ(r.status, 0) << c.arguments[0];
    std::set<std::string> files;
    for (const std::string& f : c.files) files.insert("Seed=1 Roughness=0.55 " + f);
    EXPECT_EQ(Files(), files) << c.arguments[0];
  }
}

TEST_F(ZelvoBinaryTest, ConsecutiveSeedsMakeTheSameMapsAsSingleRuns) {
  ASSERT_EQ(Run(Tiny({"/multiple=3", "/seed=10"})).status, 0);
  EXPECT_EQ(Files().size(), 6u);
  const std::string second = Bytes("Seed=11 Roughness=0.55 Render.png");
  const std::string secondGrey = Bytes("Seed=11 Roughness=0.55 Heightmap.png");
  folder_.Reset();
  ASSERT_EQ(Run(Tiny({"/seed=11"})).status, 0);
  EXPECT_EQ(Bytes("Seed=11 Roughness=0.55 Render.png"), second);
  EXPECT_EQ(Bytes("Seed=11 Roughness=0.55 Heightmap.png"), secondGrey);
}

TEST_F(ZelvoBinaryTest, DefaultMapOfTheWorkedExample) {
  const Result r = Run({"/seed=37"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Generating........\nColourising" + std::string(1025, '.') +
                       "\nCompressing...\nBuilding heightmap" + std::string(1025, '.') +
                       "\nCompressing...\n");
  const testing::DecodedPng colour =
      testing::ReadPng((folder_.Path() / "Seed=37 Roughness=0.55 Render.png").string());
  const testing::DecodedPng grey =
      testing::ReadPng((folder_.Path() / "Seed=37 Roughness=0.55 Heightmap.png").string());
  EXPECT_EQ(colour.width, 1025u);
  EXPECT_EQ(colour.height, 1025u);
  EXPECT_EQ(colour.bitsPerPixel, 24u);
  EXPECT_EQ(grey.width, 1025u);
  EXPECT_EQ(grey.height, 1025u);
  EXPECT_EQ(grey.bitsPerPixel, 8u);
  EXPECT_EQ(colour.At(0, 0), (testing::Rgb{0, 0, 128}));  // an island: sea in the corners
}

// Files that cannot be written, for a folder stands in their place: a message for each, in file
// order although later files may finish first on other threads; the run goes on with the other
// files, ends with status 1 and leaves the folders as they were.
TEST_F(ZelvoBinaryTest, FoldersInTheWayOfFiles) {
  static const struct {
    std::vector<std::string> arguments;
    int maps;
    std::vector<std::string> taken;  // in file order
  } cases[] = {
      {Tiny({"/seed=5", "/multiple=2"}), 2, {"Seed=5 Roughness=0.55 Render.png"}},
      {{"/seed=5", "/multiple=3", "/sectionsize=64"},
       3,
       {"Seed=5 Roughness=0.55 Heightmap.png", "Seed=6 Roughness=0.55 Render.png",
        "Seed=7 Roughness=0.55 Heightmap.png"}},
  };
  for (const auto& c : cases) {
    folder_.Reset();
    std::string err;
    for (const std::string& name : c.taken) {
      fs::create_directory(folder_ / name);
      err += "zelvo: could not write \"" + name + "\": Is a directory\n";
    }
    const Result r = Run(c.arguments);
    EXPECT_EQ(r.err, err) << c.taken.size();
    EXPECT_EQ(r.status, 1) << c.taken.size();
    std::set<std::string> files;
    for (int seed = 5; seed < 5 + c.maps; ++seed) {
      for (const char* kind : {" Render.png", " Heightmap.png"}) {
        files.insert("Seed=" + std::to_string(seed) + " Roughness=0.55" + kind);
      }
    }
    EXPECT_EQ(Files(), files) << c.taken.size();
    for (const std::string& name : c.taken) EXPECT_TRUE(fs::is_directory(folder_ / name)) << name;
  }
}

TEST_F(ZelvoBinaryTest, CurrentFolderDeleted) {
  Launch launch(Tiny({"/seed=5"}));
  const std::string folder = folder_.Path().string();
  launch.inChild = [folder] { rmdir(folder.c_str()); };  // the child is already inside it
  const Result r = Run(launch);
  EXPECT_EQ(
      r.err,
      "zelvo: could not write \"Seed=5 Roughness=0.55 Render.png\": No such file or directory\n"
      "zelvo: could not write \"Seed=5 Roughness=0.55 Heightmap.png\": No such file or "
      "directory\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(0, 12), "Generating..");
}

TEST_F(ZelvoBinaryTest, FullDisk) {
  // A file-size limit makes every write past 4 KiB fail as a full disk would (EFBIG once the
  // signal that the limit raises is ignored). Both files of a default-size map are larger.
  Launch launch({"/seed=5"});
  launch.inChild = [] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  const Result r = Run(launch);
  EXPECT_EQ(r.err,
            "zelvo: could not write \"Seed=5 Roughness=0.55 Render.png\": File too large\n"
            "zelvo: could not write \"Seed=5 Roughness=0.55 Heightmap.png\": File too large\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Files().empty());
}

// A lost console is no reason to lose maps: progress is dropped, the maps are all written, the
// run succeeds.
TEST_F(ZelvoBinaryTest, LostStandardOutputLosesNoMap) {
  enum Loss { kClosedByTheReader, kFull, kClosedAtTheStart };
  static const struct {
    Loss loss;
    std::vector<std::string> arguments;
    size_t files;
  } cases[] = {
      {kClosedByTheReader, {"/multiple=3", "/seed=20"}, 6},  // as "| head -c 10" does
      {kFull, Tiny({"/multiple=2", "/seed=20"}), 4},
      // A file opened then must not receive the progress text.
      {kClosedAtTheStart, Tiny({"/multiple=2", "/seed=20"}), 4},
  };
  for (const auto& c : cases) {
    folder_.Reset();
    Launch launch(c.arguments);
    if (c.loss == kClosedByTheReader) {
      launch.onOutput = [](const std::string& out, pid_t) { return out.size() < 10; };
    }
    launch.stdoutToDevFull = c.loss == kFull;
    launch.stdoutClosed = c.loss == kClosedAtTheStart;
    const Result r = Run(launch);
    EXPECT_EQ(r.status, 0) << c.loss;
    EXPECT_EQ(r.signal, 0) << c.loss;
    EXPECT_EQ(r.err, "") << c.loss;
    ASSERT_EQ(Files().size(), c.files) << c.loss;
    for (const std::string& name : Files()) {
      EXPECT_TRUE(testing::ReadPng((folder_.Path() / name).string()).ok) << c.loss << name;
    }
  }
}

// Whether process `pid` has a file of `folder` open, or a temporary file lies in the folder: the
// sign that a save is under way, whether the file being written has a name or not (an unnamed
// one shows as "<folder>/#<inode> (deleted)").
bool SaveUnderWay(pid_t pid, const fs::path& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.parent_path() == folder) return true;
  }
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".tmp") return true;
  }
  return false;
}

// An interrupt while files are being saved, one at a time or several at once: the process ends
// by that signal, the temporary files are gone, and nothing partial stands under a final name. The
// signal goes only once a save is seen under way; each "Compressing..." line from the row's
// `fromLine`-th on gives a save to look for.
TEST_F(ZelvoBinaryTest, InterruptDuringSavesLeavesNoTemporaryFile) {
  const std::vector<std::string> one{"/seed=37"};
  const std::vector<std::string> batch{"/seed=30", "/multiple=6", "/threads=4"};
  const struct {
    const std::vector<std::string>& arguments;
    size_t fromLine;
    int signal;
    size_t before;  // the run is cut short: fewer files than this (0: not checked)
  } cases[] = {
      {one, 1, SIGINT, 0},
      {one, 1, SIGTERM, 0},
      // By the third line of a batch, two files are being written or done.
      {batch, 3, SIGINT, 12},
      {batch, 3, SIGTERM, 12},
      {batch, 3, SIGHUP, 12},
  };
  for (const auto& c : cases) {
    const std::string context = c.arguments.back() + " signal " + std::to_string(c.signal);
    folder_.Reset();
    Launch launch(c.arguments);
    bool sent = false;
    size_t looked = 0;  // "Compressing..." lines already looked after
    launch.onOutput = [&](const std::string& out, pid_t pid) {
      size_t lines = 0;
      for (size_t at = out.find("Compressing..."); at != std::string::npos;
           at = out.find("Compressing...", at + 1)) {
        ++lines;
      }
      if (sent || lines == looked || lines < c.fromLine) return true;
      looked = lines;
      for (int i = 0; i < 10000 && !sent; ++i) {  // for up to two seconds
        if (SaveUnderWay(pid, folder_.Path())) {
          kill(pid, c.signal);
          sent = true;
        } else {
          usleep(200);
        }
      }
      return true;
    };
    const Result r = Run(launch);
    ASSERT_TRUE(sent) << context << ": no save was seen under way; nothing was tested";
    EXPECT_EQ(r.signal, c.signal) << context;
    if (c.before > 0) {
      EXPECT_LT(Files().size(), c.before) << context;
    }
    for (const std::string& name : Files()) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << context << ": " << name;
      EXPECT_TRUE(testing::ReadPng((folder_.Path() / name).string()).ok)
          << context << ": " << name;  // complete if there
    }
  }
}

}  // namespace
}  // namespace zelvo
