#include "app/run_images.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/description.h"
#include "app/outputs.h"
#include "app/save_queue.h"
#include "core/console.h"
#include "core/utf8.h"
#include "render/save_png.h"
#include "terrain/drainage.h"
#include "terrain/erode.h"
#include "terrain/generate.h"
#include "terrain/island.h"
#include "terrain/lattice.h"

namespace zelvo {

namespace {

// The kinds of file made for each map, in table order.
std::vector<const OutputKind*> MapOutputs(const RunOptions& options) {
  std::vector<const OutputKind*> kinds = WantedOutputs(options);
  std::erase_if(kinds, [](const OutputKind* kind) { return kind->begin != nullptr; });
  return kinds;
}

// The seed of the next image: one more, wrapping from INT32_MAX to INT32_MIN.
int32_t NextSeed(int32_t seed) { return static_cast<int32_t>(static_cast<uint32_t>(seed) + 1u); }

}  // namespace

GridSize GridSizeOf(const RunOptions& options) {
  const uint64_t section = static_cast<uint64_t>(options.sectionSize);
  return {static_cast<uint64_t>(options.widthInSections) * section + 1,
          static_cast<uint64_t>(options.heightInSections) * section + 1};
}

bool GridSizeSupported(GridSize size) {
  // Each side is below 2^32 first, so that the product cannot wrap.
  return size.width <= UINT32_MAX && size.height <= UINT32_MAX &&
         size.width * size.height <= kMaxGridPoints;
}

bool BuildTerrain(HeightGrid& grid, Random& random, const RunOptions& options, int32_t seed,
                  Progress& progress) {
  const uint32_t w = static_cast<uint32_t>(options.widthInSections);
  const uint32_t h = static_cast<uint32_t>(options.heightInSections);
  const uint32_t S = static_cast<uint32_t>(options.sectionSize);
  random.Reseed(static_cast<uint32_t>(seed));
  SeedLattice(grid, random, w, h, S, options.waterLevel, options.seaLeftRight,
              options.seaTopBottom);
  const GridEdges edges{options.horizontalWrap, options.verticalWrap};
  CopyWrappedEdges(grid, w, h, S, edges);
  Generate(grid, random, S, options.roughness, options.roughness, edges, progress);
  // The island's margin first, so that erosion, which keeps every point on its side of the
  // coast, works on the coast the map will have.
  if (options.island) {
    MakeIsland(grid, S, options.seaLeftRight, options.seaTopBottom, edges);
  }
  return options.erosionStrength <= 0.0f ||
         Erode(grid, options.erosionStrength, S, edges, WorkThreads(options), progress);
}

ExitStatus RunImages(const RunOptions& options, Progress& progress) {
  const GridSize size = GridSizeOf(options);
  const std::string dimensions = std::to_string(size.width) + " x " + std::to_string(size.height);
  if (!GridSizeSupported(size)) {
    ConsoleError("zelvo: a map of " + dimensions + " points is too large: at most " +
                 std::to_string(kMaxGridPoints) + " points are supported");
    return kExitFailure;
  }
  // A file made from all the maps, such as the contact sheet, is checked and has its memory before
  // the first map is made: a run that could not finish it is refused at once.
  struct RunFile {
    const OutputKind* kind;
    std::unique_ptr<RunOutput> output;
    std::string failure;  // why a map could not be taken in: the file is not made
  };
  std::vector<RunFile> runFiles;
  for (const OutputKind* kind : WantedOutputs(options)) {
    if (kind->begin == nullptr) continue;
    std::string reason;
    std::unique_ptr<RunOutput> output = kind->begin(options, static_cast<uint32_t>(size.width),
                                                    static_cast<uint32_t>(size.height), &reason);
    if (output == nullptr) {
      ConsoleError("zelvo: " + reason);
      return kExitFailure;
    }
    runFiles.push_back({kind, std::move(output), {}});
  }
  // Files that cannot hold a map of this size are refused before any work, each reason once;
  // the map's other files are made.
  std::vector<const OutputKind*> kinds;
  std::vector<std::string> refusals;
  for (const OutputKind* kind : MapOutputs(options)) {
    const std::string refusal = OutputRefusal(*kind, size.width, size.height);
    if (refusal.empty()) {
      kinds.push_back(kind);
    } else if (std::find(refusals.begin(), refusals.end(), refusal) == refusals.end()) {
      refusals.push_back(refusal);
      ConsoleError("zelvo: a map of " + dimensions + " points cannot be saved as " + refusal);
    }
  }
  if (!refusals.empty() && kinds.empty()) return kExitFailure;
  HeightGrid grid(static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height));
  if (grid.Data() == nullptr) {
    ConsoleError("zelvo: not enough memory for a map of " + dimensions + " points (" +
                 std::to_string(HeightGrid::ByteSize(grid.Width(), grid.Height())) + " bytes)");
    return kExitFailure;
  }
  // With /rivers, the water of the map, made after its terrain and read by its files.
  std::unique_ptr<Drainage> drainage;
  if (options.riversEnabled) {
    drainage.reset(new (std::nothrow) Drainage(grid.Width(), grid.Height(),
                                               {options.horizontalWrap, options.verticalWrap},
                                               static_cast<uint32_t>(options.riverArea)));
    if (drainage == nullptr || !drainage->Ok()) {
      ConsoleError("zelvo: not enough memory for the rivers of a map of " + dimensions + " points");
      return kExitFailure;
    }
  }

  // A failure is reported, in file order, and the run goes on.
  bool allWritten = refusals.empty();
  const SaveQueue::Report report = [&](const std::wstring& name, bool written,
                                       std::string_view reason) {
    if (written) return;
    ConsoleError("zelvo: could not write \"" + EncodeUtf8(name) + "\": " + std::string(reason));
    allWritten = false;
  };

  // Each picture is made here, in file order, from the grid, and then written in the background
  // while the next picture is made or the next map generated: the grid is free again as soon as
  // the map's last picture is made. No more pictures are held than saves may run at once.
  SaveQueue saves(options.parallelSaves > 0 ? static_cast<unsigned>(options.parallelSaves)
                                            : DefaultParallelSaves());
  Random random;
  int32_t seed = options.seed;
  for (int32_t image = 0; image < options.imageCount; ++image) {
    if (!BuildTerrain(grid, random, options, seed, progress)) {
      ConsoleError("zelvo: not enough memory for the erosion of a map of " + dimensions +
                   " points");
      saves.Collect(true, report);
      return kExitFailure;
    }
    if (drainage != nullptr && !RouteWater(grid, *drainage, progress)) {
      ConsoleError("zelvo: not enough memory for the rivers of a map of " + dimensions + " points");
      saves.Collect(true, report);
      return kExitFailure;
    }
    const std::wstring description = FormatDescription(seed, options.roughness, options.waterLevel,
                                                       options.erosionStrength, options.island) +
                                     DescribeRivers(options.riversEnabled, options.riverArea);
    LazyHillshade hillshade(grid, options);
    MapData map{grid, options, drainage.get(), &hillshade, MapLevels(grid, options)};
    LazyColourMap colours(map);
    map.colours = &colours;
    for (const OutputKind* kind : kinds) {
      const std::wstring fileName = OutputPath(options, OutputFileName(*kind, description));
      saves.WaitForRoom();
      std::string reason;
      std::shared_ptr<const Picture> picture = kind->make(map, progress, &reason);
      if (picture == nullptr) {
        // No memory for the picture: the files still being written hold some. Once they are
        // done there may be room, as there was when files were written one at a time.
        saves.WaitUntilIdle();
        picture = kind->make(map, progress, &reason);
      }
      if (picture == nullptr) {
        saves.AddFailure(fileName, reason);
      } else {
        saves.Add(fileName,
                  [picture = std::move(picture), name = fileName, level = options.compressionLevel](
                      std::string* error) { return picture->Save(name, level, error); });
      }
      saves.Collect(false, report);
    }
    for (RunFile& file : runFiles) {
      if (file.output == nullptr) continue;
      if (!file.output->AddMap(map, static_cast<uint32_t>(image), seed, progress, &file.failure)) {
        file.output.reset();  // its memory back for the maps still to come
      }
    }
    if (options.levelsFull) progress.Note(LevelsLine(map.levels));
    seed = NextSeed(seed);
  }
  // The run's own files, once every map is in.
  const std::wstring runDescription =
      FormatRunDescription(options.seed, static_cast<int32_t>(static_cast<uint32_t>(seed) - 1u),
                           options.roughness, options.waterLevel, options.erosionStrength,
                           options.island) +
      DescribeRivers(options.riversEnabled, options.riverArea);
  for (RunFile& file : runFiles) {
    const std::wstring fileName = OutputPath(options, OutputFileName(*file.kind, runDescription));
    if (file.output == nullptr) {
      saves.AddFailure(fileName, file.failure);
      saves.Collect(false, report);
      continue;
    }
    saves.WaitForRoom();
    std::shared_ptr<const Picture> picture = file.output->Finish(progress);
    file.output.reset();
    saves.Add(fileName,
              [picture = std::move(picture), name = fileName, level = options.compressionLevel](
                  std::string* error) { return picture->Save(name, level, error); });
    saves.Collect(false, report);
  }
  saves.Collect(true, report);
  return allWritten ? kExitSuccess : kExitFailure;
}

}  // namespace zelvo
