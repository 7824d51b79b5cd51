#include "app/run_images.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/map_maker.h"
#include "core/console.h"
#include "core/memory.h"
#include "core/sha256.h"
#include "render/image_file.h"
#include "terrain/drainage.h"
#include "testing/exr_reader.h"
#include "testing/png_reader.h"
#include "testing/run_binary.h"
#include "testing/temp_folder.h"

namespace zelvo {
namespace {

RunOptions OptionsFrom(const std::string& line) {
  std::vector<std::wstring> words{L"zelvo"};
  std::istringstream in(line);
  for (std::string word; in >> word;) words.emplace_back(word.begin(), word.end());
  std::vector<const wchar_t*> argv;
  for (const std::wstring& word : words) argv.push_back(word.c_str());
  const ParseResult parsed = ParseArguments(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(parsed.stop, ParseResult::Stop::kNone) << line;
  return parsed.options;
}

// The finished grid of the first image of a run with these options, as the run's map maker makes
// it.
std::vector<float> FirstGrid(const RunOptions& options, uint32_t* width, uint32_t* height) {
  std::string error;
  const std::unique_ptr<MapMaker> maker = MapMaker::Create(options, &error);
  EXPECT_NE(maker, nullptr) << error;
  const MapData* map = maker->Make(options.seed, SilentProgress(), &error);
  EXPECT_NE(map, nullptr) << error;
  *width = map->grid.Width();
  *height = map->grid.Height();
  return std::vector<float>(map->grid.Data(), map->grid.Data() + map->grid.Count());
}

// The bit patterns of the floats, each least significant byte first whatever the machine's order.
std::vector<uint8_t> LittleEndianBytes(const std::vector<float>& values) {
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size() * 4);
  for (const float value : values) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(bits >> shift));
  }
  return bytes;
}

// Each golden row: the arguments, the grid's size and the SHA-256 of its float bit patterns,
// little-endian, row 0 first.
TEST(RunImagesTest, GoldenGrids) {
  std::ifstream in(ZELVO_TESTDATA_DIR "/heights.tsv");
  ASSERT_TRUE(in) << "missing testdata/heights.tsv";
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string arguments, sha;
    uint32_t width, height;
    std::getline(fields, arguments, '\t');
    fields >> width >> height >> sha;
    uint32_t gotWidth, gotHeight;
    const std::vector<float> grid = FirstGrid(OptionsFrom(arguments), &gotWidth, &gotHeight);
    EXPECT_EQ(gotWidth, width) << arguments;
    EXPECT_EQ(gotHeight, height) << arguments;
    EXPECT_EQ(Sha256Hex(LittleEndianBytes(grid).data(), grid.size() * sizeof(float)), sha)
        << arguments;
    ++rows;
  }
  EXPECT_EQ(rows, 20);
}

// Whole maps as they come out of a run, pinned by the SHA-256 of their decoded samples (RGB or
// grey bytes, row 0 first): the pictures, not the compressed files, so that any change to a
// pixel shows and no change to the compression does.
TEST(RunImagesTest, GoldenPictures) {
  static const struct {
    const char* arguments;
    const char* file;
    unsigned width, height, bitsPerPixel;
    const char* sha;
  } cases[] = {
      {"/seed=37", "Seed=37 Roughness=0.55 Render.png", 1025, 1025, 24,
       "2979053ab9bca266f0c10e4e32cd56efb07b697ed6b62470a2615b8222d36d47"},
      {"/seed=37", "Seed=37 Roughness=0.55 Heightmap.png", 1025, 1025, 8,
       "00a65d89546505f35e36717fafd7adcf601208ab44a27a0d52286756c6afe193"},
      {"/seed=2024 /width=6 /height=3 /sectionsize=8 /wrap /nosea",
       "Seed=2024 Roughness=0.55 Render.png", 49, 25, 24,
       "e58dc39feac702640743e341786c38c72483d80e96bf2b28d6f12fae04c9c091"},
      {"/seed=2024 /width=6 /height=3 /sectionsize=8 /wrap /nosea",
       "Seed=2024 Roughness=0.55 Heightmap.png", 49, 25, 8,
       "7133d71659929412d5103d5b6e43de014e6306e4f6920f54931d544079c7e228"},
      {"/seed=-7 /roughness=0.62 /waterlevel=0.1 /width=3 /height=2 /sectionsize=16 /hsea /vwrap",
       "Seed=-7 Roughness=0.62 Waterlevel=0.10 Render.png", 49, 33, 24,
       "04f5b8309c04e34864672d4a9bb5825e668bcf7ec24b6a9fcb2027ebecbcf0a6"},
      {"/seed=-7 /roughness=0.62 /waterlevel=0.1 /width=3 /height=2 /sectionsize=16 /hsea /vwrap",
       "Seed=-7 Roughness=0.62 Waterlevel=0.10 Heightmap.png", 49, 33, 8,
       "e563cd53e94c7f51b71a5799188fd1b1d283d809510901f12eeba95e8e7f9af2"},
      // Rivers and lakes: shallow hollows breached, the rest filled, the water drawn, carved into
      // the heights and written as a mask.
      {"/seed=37 /sectionsize=64 /rivers", "Seed=37 Roughness=0.55 Rivers Render.png", 257, 257, 24,
       "3861120247f74bfc26e7c688f4b934d5a5c0b529e52f16464121645ae9199cd6"},
      {"/seed=37 /sectionsize=64 /rivers", "Seed=37 Roughness=0.55 Rivers Heightmap.png", 257, 257,
       8, "0a1b3a95af3f896a844cee6d3b96cc1d2064225cef00fe48005887c182ebdb23"},
      {"/seed=37 /sectionsize=64 /rivers", "Seed=37 Roughness=0.55 Rivers Rivers.png", 257, 257, 8,
       "cdc794e76cbac2a8a4d2c8bb1157e5ced2f5c81fe20b7a7a6798e57f2db6f516"},
      {"/seed=2024 /width=6 /height=3 /sectionsize=8 /wrap /nosea /rivers=12",
       "Seed=2024 Roughness=0.55 Rivers=12 Render.png", 49, 25, 24,
       "fa70c5b162267ca3b9e1981dade6511abb2f1b03d2905eec243d8112d8bb958d"},
      {"/seed=2024 /width=6 /height=3 /sectionsize=8 /wrap /nosea /rivers=12",
       "Seed=2024 Roughness=0.55 Rivers=12 Rivers.png", 49, 25, 8,
       "aa534d72774ba0229137f88a5e8c917f15b6f6f50d9adf550edde02a29c92166"},
      // Shaded relief: the light's arithmetic is the program's own, to the last bit.
      {"/seed=37 /shade /hillshade", "Seed=37 Roughness=0.55 Render.png", 1025, 1025, 24,
       "7c25d29c301df689251d5283a1e30054581fb30379bc088284fe15aedcc939b2"},
      {"/seed=37 /shade /hillshade", "Seed=37 Roughness=0.55 Hillshade.png", 1025, 1025, 8,
       "a3d9fcbc3280ee4cc51b5accf599d24515d400b5cf04fc35311fdaf1b4a46e22"},
      {"/seed=2024 /width=6 /height=3 /sectionsize=8 /wrap /nosea /shade /hillshade "
       "/multidirectional /zfactor=3 /ramp=desert",
       "Seed=2024 Roughness=0.55 Render.png", 49, 25, 24,
       "99393ccff0c2e209079050930e5ff755a7fd784947687d4095a538e6f88db46b"},
      {"/seed=2024 /width=6 /height=3 /sectionsize=8 /wrap /nosea /shade /hillshade "
       "/multidirectional /zfactor=3 /ramp=desert",
       "Seed=2024 Roughness=0.55 Hillshade.png", 49, 25, 8,
       "a077eedba64a39875578e0483235850a6a2df492f3114add41cb9750569210a9"},
      {"/seed=-7 /roughness=0.62 /waterlevel=0.1 /width=3 /height=2 /sectionsize=16 /hsea /vwrap "
       "/hillshade /azimuth=100.5 /heightmap",
       "Seed=-7 Roughness=0.62 Waterlevel=0.10 Hillshade.png", 49, 33, 8,
       "b6d6d7b0ff20eeb7db617fee137a5654dffdb0a8a19291758b6a09212813922c"},
      {"/seed=3 /width=3 /height=3 /sectionsize=64 /erode /island /colour",
       "Seed=3 Roughness=0.55 Eroded=0.50 Island Render.png", 193, 193, 24,
       "2a9accdf6bc7032fa33dc8de4e21acfff4fd1afee2848984ffb6c7e7b4535a17"},
  };
  testing::TempFolder folder;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  ConsoleUseDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC));
  std::string made;
  for (const auto& c : cases) {
    if (made != c.arguments) {
      EXPECT_EQ(RunImages(OptionsFrom(c.arguments), SilentProgress()), kExitSuccess) << c.arguments;
      made = c.arguments;
    }
    const testing::DecodedPng png = testing::ReadPng((folder.Path() / c.file).string());
    ASSERT_TRUE(png.ok) << c.file;
    EXPECT_EQ(png.width, c.width) << c.file;
    EXPECT_EQ(png.height, c.height) << c.file;
    EXPECT_EQ(png.bitsPerPixel, c.bitsPerPixel) << c.file;
    EXPECT_EQ(testing::PixelsSha256(png), c.sha) << c.file;
  }
  ConsoleUseDescriptor(1);
  std::filesystem::current_path(before);
}

TEST(RunImagesTest, TinyGridBitForBit) {
  // /seed=1 /width=2 /height=1 /sectionsize=4, row by row.
  static const uint32_t expected[5][9] = {
      {0xbf7fd700, 0xbf973cf0, 0xbf1ba051, 0xbf47398b, 0xbf37dd00, 0xbef901fe, 0xbe841411,
       0xbf523eae, 0xbf674200},
      {0xbf923ed3, 0xbf85e42e, 0xbf7bdcbc, 0xbf8871d0, 0xbf53bf66, 0xbf2ae25f, 0xbed98dc7,
       0xbf325ab2, 0xbf146ccd},
      {0xbef7661b, 0xbf6c2e86, 0xbf6b7cf3, 0xbf537c9b, 0xbf83b8bc, 0xbf039ec0, 0xbeac6b66,
       0xbf3100f4, 0xbeded255},
      {0xbf2f1072, 0xbf622318, 0xbf84d893, 0xbf0cd3e6, 0xbf16d22d, 0xbf41660d, 0xbf2b739a,
       0xbf5156a6, 0xbee3193b},
      {0xbf187c00, 0xbf19110c, 0xbf39e40d, 0xbec55956, 0xbf351f00, 0xbf00a1ac, 0xbf512ad6,
       0xbf4644ce, 0xbf429400},
  };
  uint32_t width, height;
  const std::vector<float> grid =
      FirstGrid(OptionsFrom("/seed=1 /width=2 /height=1 /sectionsize=4"), &width, &height);
  ASSERT_EQ(width, 9u);
  ASSERT_EQ(height, 5u);
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 9; ++x) {
      EXPECT_EQ(std::bit_cast<uint32_t>(grid[x + y * 9]), expected[y][x]) << x << "," << y;
    }
  }
}

TEST(RunImagesTest, EveryImageTakesOneDrawPerPoint) {
  static const char* cases[] = {
      "/width=1 /height=1 /sectionsize=2",        "/width=2 /height=1 /sectionsize=2 /wrap",
      "/width=1 /height=2 /sectionsize=2 /hwrap", "/width=3 /height=2 /sectionsize=8 /vwrap /nosea",
      "/width=2 /height=3 /sectionsize=1",        "/width=1 /height=1 /sectionsize=16 /hsea",
  };
  for (const char* c : cases) {
    const RunOptions options = OptionsFrom(std::string(c) + " /seed=77");
    const GridSize size = GridSizeOf(options);
    HeightGrid grid(static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height));
    Random used;
    BuildTerrain(grid, used, options, 77, SilentProgress());
    Random counted;
    counted.Reseed(77);
    for (uint64_t i = 0; i < size.width * size.height; ++i) counted.Next();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(used.Next(), counted.Next()) << c;
  }
}

// A smaller section size previews a larger one exactly: the map made with /sectionsize=S is every
// k-th point, across and down, of the map made with /sectionsize=k x S and the same other options,
// bit for bit. Each level of the larger map's displacement draws what the smaller map's level of
// the same step count draws, so the points they share agree; the larger map's extra levels only
// fill in between.
TEST(RunImagesTest, SmallerSectionSizePreviewsTheLargerMapExactly) {
  static const struct {
    std::string options;  // without /sectionsize=
    int32_t small;
    int32_t large;
  } cases[] = {
      {"/seed=1", 16, 256},
      {"/seed=37", 2, 64},
      {"/seed=-5 /width=3 /height=2 /roughness=0.62", 8, 32},
      {"/seed=2024 /width=6 /height=3 /wrap /nosea", 4, 128},
      {"/seed=7 /hwrap /vsea /waterlevel=0.1", 1, 16},
      {"/seed=99 /width=1 /height=5 /vwrap /hsea", 32, 64},
  };
  for (const auto& c : cases) {
    const std::string name =
        c.options + " /sectionsize=" + std::to_string(c.small) + " of " + std::to_string(c.large);
    uint32_t smallWidth, smallHeight, largeWidth, largeHeight;
    const std::vector<float> small =
        FirstGrid(OptionsFrom(c.options + " /sectionsize=" + std::to_string(c.small)), &smallWidth,
                  &smallHeight);
    const std::vector<float> large =
        FirstGrid(OptionsFrom(c.options + " /sectionsize=" + std::to_string(c.large)), &largeWidth,
                  &largeHeight);
    const uint32_t k = static_cast<uint32_t>(c.large / c.small);
    ASSERT_EQ(largeWidth - 1, (smallWidth - 1) * k) << name;
    ASSERT_EQ(largeHeight - 1, (smallHeight - 1) * k) << name;
    size_t differing = 0;
    for (uint32_t y = 0; y < smallHeight; ++y) {
      for (uint32_t x = 0; x < smallWidth; ++x) {
        const float a = small[x + size_t{y} * smallWidth];
        const float b = large[x * k + size_t{y} * k * largeWidth];
        if (std::bit_cast<uint32_t>(a) != std::bit_cast<uint32_t>(b)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0u) << name;
  }
}

TEST(RunImagesTest, GridSizeLimits) {
  static const struct {
    int32_t width, height, section;
    bool supported;
  } cases[] = {
      {4, 4, 256, true},
      {1, 1, 1, true},
      {178956970, 1, 2, true},   // 357913941 x 3: exactly 1,073,741,823 points
      {178956971, 1, 2, false},  // 357913943 x 3: six points too many
      {128, 128, 256, false},    // 32769 x 32769
      {1, 1, 32768, false},
      {INT32_MAX, INT32_MAX, 1 << 30, false},  // each side beyond 32 bits; wraps in 32-bit sums
      {2147483647, 1, 1, false},               // 2^31 x 2
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.widthInSections = c.width;
    options.heightInSections = c.height;
    options.sectionSize = c.section;
    EXPECT_EQ(GridSizeSupported(GridSizeOf(options)), c.supported)
        << c.width << " " << c.height << " " << c.section;
  }
}

// Runs `options` in this process with its blocks of memory limited to `bytes` (SetAllocationLimit)
// and returns what it wrote to standard error.
std::string RunWithAllocationLimit(const RunOptions& options, uint64_t bytes, ExitStatus* status) {
  FILE* errors = std::tmpfile();
  const int saved = dup(2);
  dup2(fileno(errors), 2);
  SetAllocationLimit(bytes);
  *status = RunImages(options, SilentProgress());
  SetAllocationLimit(UINT64_MAX);
  dup2(saved, 2);
  close(saved);
  char text[512] = {};
  std::rewind(errors);
  std::fread(text, 1, sizeof(text) - 1, errors);
  std::fclose(errors);
  return text;
}

TEST(RunImagesTest, GridWithoutMemoryIsReportedNotCrashed) {
  RunOptions options;
  options.widthInSections = 2;
  options.heightInSections = 1;
  options.sectionSize = 4;  // 9 x 5 floats: 180 bytes
  ExitStatus status;
  const std::string text = RunWithAllocationLimit(options, 179, &status);
  EXPECT_EQ(status, kExitFailure);
  EXPECT_EQ(text, "zelvo: not enough memory for a map of 9 x 5 points (180 bytes)\n");
}

// A map too large for a mesh file refuses the run before any work, with the limit named: the
// run does not go on to make the map for its other files (were it to, the allocation limit would
// stop it with a line of its own before it wrote anything).
TEST(RunImagesTest, MeshTooLargeIsRefusedUpFront) {
  RunOptions options;
  options.widthInSections = 2;
  options.heightInSections = 1;
  options.sectionSize = 8192;  // 16385 x 8193 points
  options.meshEnabled = true;
  ExitStatus status;
  const std::string text = RunWithAllocationLimit(options, 1 << 20, &status);
  EXPECT_EQ(status, kExitFailure);
  EXPECT_EQ(text,
            "zelvo: a map of 16385 x 8193 points cannot be saved as a mesh: a GLB file holds "
            "at most 4 GiB, 71581695 points of terrain\n");
}

// Runs through the binary, where files are written on several threads at once.
class RunImagesBinaryTest : public testing::BinaryTest {};

// Written on several threads, a batch gives the same console text and the same files, byte for
// byte, as written one file at a time.
TEST_F(RunImagesBinaryTest, ThreadsChangeNothingButTheTime) {
  static const char* cases[] = {
      "/seed=3 /multiple=3 /sectionsize=64",
      "/seed=-2 /multiple=4 /sectionsize=32 /colour /compression=0 /threads=3",
      "/seed=9 /multiple=2 /sectionsize=64 /heightmap /compression=9 /wrap /nosea",
      "/seed=12 /multiple=3 /sectionsize=64 /rivers=100 /raw /float /hwrap",
      "/seed=5 /multiple=3 /sectionsize=32 /bits=16 /raw /levels=full /exr /mesh /hwrap",
  };
  for (const char* c : cases) {
    std::vector<std::string> arguments;
    std::istringstream words(c);
    for (std::string word; words >> word;) arguments.push_back(word);
    folder_.Reset();
    arguments.push_back("/threads=1");
    const testing::Result alone = Run(arguments);
    const std::map<std::string, std::string> aloneFiles = Snapshot();
    folder_.Reset();
    arguments.pop_back();
    const testing::Result together = Run(arguments);
    EXPECT_EQ(together.status, 0) << c << together.err;
    EXPECT_EQ(together.err, "") << c;
    EXPECT_EQ(together.out, alone.out) << c;
    EXPECT_EQ(Snapshot(), aloneFiles) << c;
  }
}

// The zlib level changes the size of a file, never its pixels.
TEST_F(RunImagesBinaryTest, CompressionKeepsThePixels) {
  std::vector<testing::Rgb> pixels[2];
  uintmax_t size = UINTMAX_MAX;
  for (int level : {0, 1, 6, 9}) {
    folder_.Reset();
    ASSERT_EQ(Run({"/seed=4", "/sectionsize=32", "/compression=" + std::to_string(level)}).status,
              0);
    int file = 0;
    uintmax_t bytes = 0;
    for (const char* name :
         {"Seed=4 Roughness=0.55 Render.png", "Seed=4 Roughness=0.55 Heightmap.png"}) {
      const testing::DecodedPng png = testing::ReadPng((folder_ / name).string());
      ASSERT_TRUE(png.ok) << level << name;
      if (level == 0) pixels[file] = png.pixels;
      EXPECT_EQ(png.pixels, pixels[file]) << level << name;
      bytes += Bytes(name).size();
      ++file;
    }
    // No compression, the fastest and the library's default each pack tighter than the one
    // before; the slowest is at least not larger.
    if (level <= 6) {
      EXPECT_LT(bytes, size) << level;
    } else {
      EXPECT_LE(bytes, size) << level;
    }
    size = bytes;
  }
}

// The EXR file and the mesh fail as every file does: reported in file order, the run going on
// with the next file, status 1, nothing left under a final name or a temporary one.
TEST_F(RunImagesBinaryTest, ExrAndMeshFailuresAreReportedAndTheRunGoesOn) {
  std::filesystem::create_directory(folder_ / "Seed=5 Roughness=0.55 Heights.exr");
  // Beyond 16 KiB a write fails as on a full disk: the meshes of 33 x 17 points (18 KiB of
  // positions alone) do not fit, the other files do.
  testing::Launch launch(
      {"/seed=5", "/multiple=2", "/width=2", "/height=1", "/sectionsize=16", "/exr", "/mesh"});
  launch.inChild = [] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  const testing::Result r = Run(launch);
  EXPECT_EQ(r.err,
            "zelvo: could not write \"Seed=5 Roughness=0.55 Heights.exr\": Is a directory\n"
            "zelvo: could not write \"Seed=5 Roughness=0.55 Terrain.glb\": File too large\n"
            "zelvo: could not write \"Seed=6 Roughness=0.55 Terrain.glb\": File too large\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Files(),
            (std::set<std::string>{
                "Seed=5 Roughness=0.55 Render.png", "Seed=5 Roughness=0.55 Heightmap.png",
                "Seed=5 Roughness=0.55 Heights.exr", "Seed=6 Roughness=0.55 Render.png",
                "Seed=6 Roughness=0.55 Heightmap.png", "Seed=6 Roughness=0.55 Heights.exr"}));
  if (testing::kExrReader) {
    EXPECT_TRUE(testing::ReadExr((folder_ / "Seed=6 Roughness=0.55 Heights.exr").string()).ok);
  }
}

}  // namespace
}  // namespace zelvo
