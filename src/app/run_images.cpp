#include "app/run_images.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/description.h"
#include "app/map_maker.h"
#include "app/outputs.h"
#include "app/save_queue.h"
#include "app/tiles.h"
#include "core/console.h"
#include "core/utf8.h"

namespace zelvo {

namespace {

// The kinds of file made for each map, in table order.
std::vector<const OutputKind*> MapOutputs(const RunOptions& options) {
  std::vector<const OutputKind*> kinds = WantedOutputs(options);
  std::erase_if(kinds, [](const OutputKind* kind) { return kind->begin != nullptr; });
  return kinds;
}

// Hands the mosaics of a world's tiles, one for each kind of file that has one, to the save
// threads: they list every tile of the world, whichever tiles this run makes.
void AddMosaics(const RunOptions& options, const TileWorld& world, const std::wstring& description,
                const std::vector<const OutputKind*>& kinds, SaveQueue& saves,
                const SaveQueue::Report& report) {
  for (const OutputKind* kind : kinds) {
    if (kind->mosaic == nullptr) continue;
    const std::wstring fileName = OutputPath(options, MosaicFileName(*kind, options, description));
    const std::wstring tileName = OutputFileName(*kind, options, description);
    const Mosaic mosaic{
        world.columns, world.rows, world.tileSize, kind->mosaic(options),
        [tileName](uint32_t x, uint32_t y) { return EncodeUtf8(TileFileName(tileName, x, y)); }};
    saves.WaitForRoom();
    saves.Add(fileName, [mosaic, name = EncodeUtf8(fileName)](std::string* error) {
      return SaveMosaic(name, mosaic, error);
    });
    saves.Collect(false, report);
  }
}

// The seed of the next image: one more, wrapping from INT32_MAX to INT32_MIN.
int32_t NextSeed(int32_t seed) { return static_cast<int32_t>(static_cast<uint32_t>(seed) + 1u); }

}  // namespace

ExitStatus RunImages(const RunOptions& options, Progress& progress) {
  // A world of tiles is made a tile at a time: what must fit is a tile.
  const TileWorld world = options.tileSize > 0 ? TileWorldOf(options) : TileWorld{};
  const GridSize size = world.tileSize > 0
                            ? GridSize{uint64_t{world.tileSize} + 1, uint64_t{world.tileSize} + 1}
                            : GridSizeOf(options);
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
  // the map's other files are made, unless a refusal refuses the run.
  std::vector<const OutputKind*> kinds;
  std::vector<std::string> refusals;
  bool stopped = false;
  for (const OutputKind* kind : MapOutputs(options)) {
    const std::string refusal = OutputRefusal(*kind, size.width, size.height);
    if (refusal.empty()) {
      kinds.push_back(kind);
    } else if (std::find(refusals.begin(), refusals.end(), refusal) == refusals.end()) {
      refusals.push_back(refusal);
      ConsoleError("zelvo: a map of " + dimensions + " points cannot be saved as " + refusal);
      if (kind->refusalStopsRun) stopped = true;
    }
  }
  if (stopped || (!refusals.empty() && kinds.empty())) return kExitFailure;
  std::string failure;
  std::unique_ptr<MapMaker> maker = MapMaker::Create(options, &failure);
  if (maker == nullptr) {
    ConsoleError("zelvo: " + failure);
    return kExitFailure;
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
  const auto saveOf = [&](std::shared_ptr<const Picture> picture, const std::wstring& fileName) {
    return [picture = std::move(picture), name = fileName, level = options.compressionLevel](
               std::string* error) { return picture->Save(name, level, error); };
  };
  // A file made and saved ahead of its turn, while the map's climate is worked out, with the steps
  // its making reported: they are reported, and its outcome, in its turn.
  struct Ahead {
    const OutputKind* kind;
    SaveQueue::Ahead save;
    std::shared_ptr<HeldProgress> steps;
  };
  std::vector<Ahead> ahead;
  // Makes each file of a map, in table order, and hands it to a save thread.
  const auto makeFiles = [&](const MapData& map, const auto& fileNameOf) {
    for (const OutputKind* kind : kinds) {
      const auto made = std::find_if(ahead.begin(), ahead.end(),
                                     [kind](const Ahead& file) { return file.kind == kind; });
      if (made != ahead.end()) {
        made->steps->Replay(progress);
        saves.Place(made->save);
        saves.Collect(false, report);
        continue;
      }
      const std::wstring fileName = OutputPath(options, fileNameOf(*kind));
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
        saves.Add(fileName, saveOf(std::move(picture), fileName));
      }
      saves.Collect(false, report);
    }
    ahead.clear();
  };
  // With a climate to work out, the files that need none are made first, as long as a save may
  // start, and saved while the climate is worked out. One that cannot be made so (no memory) is
  // made in its turn.
  const auto makeAhead = [&](const MapData& heights, const std::wstring& description) {
    try {
      ahead.reserve(kinds.size());
      for (const OutputKind* kind : kinds) {
        if (!kind->withoutClimate) continue;
        if (!saves.HasRoom()) return;
        auto steps = std::make_shared<HeldProgress>();
        std::string reason;
        std::shared_ptr<const Picture> picture = kind->make(heights, *steps, &reason);
        if (picture == nullptr || !steps->Held()) continue;
        const std::wstring fileName =
            OutputPath(options, OutputFileName(*kind, options, description));
        SaveQueue::Ahead save = saves.StartAhead(fileName, saveOf(std::move(picture), fileName));
        if (save == nullptr) return;
        ahead.push_back({kind, std::move(save), std::move(steps)});  // within the reserve
      }
    } catch (const std::bad_alloc&) {
      // The files not started are made in their turn.
    }
  };

  int32_t seed = options.seed;
  for (int32_t image = 0; image < options.imageCount; ++image) {
    const std::wstring description = DescribeMap(options, seed);
    if (world.tileSize > 0) {
      if (options.vrtEnabled) AddMosaics(options, world, description, kinds, saves, report);
      for (uint64_t tile = world.first; tile <= world.last; ++tile) {
        const uint32_t column = world.Column(tile), row = world.Row(tile);
        const MapData* made = maker->MakeTile(seed, column, row, progress, &failure);
        if (made == nullptr) {
          ConsoleError("zelvo: " + failure);
          saves.Collect(true, report);
          return kExitFailure;
        }
        makeFiles(*made, [&](const OutputKind& kind) {
          return TileFileName(OutputFileName(kind, options, description), column, row);
        });
      }
      seed = NextSeed(seed);
      continue;
    }
    const MapData* made = maker->Make(
        seed, progress, &failure, [&](const MapData& heights) { makeAhead(heights, description); },
        [&] { saves.WaitUntilIdle(); });
    if (made == nullptr) {
      ConsoleError("zelvo: " + failure);
      saves.Collect(true, report);
      return kExitFailure;
    }
    const MapData& map = *made;
    makeFiles(map,
              [&](const OutputKind& kind) { return OutputFileName(kind, options, description); });
    for (RunFile& file : runFiles) {
      if (file.output == nullptr) continue;
      if (!file.output->AddMap(map, static_cast<uint32_t>(image), seed, progress, &file.failure)) {
        file.output.reset();  // its memory back for the maps still to come
      }
    }
    if (options.levelsFull) progress.Note(LevelsLine(map.levels));
    seed = NextSeed(seed);
  }
  maker.reset();  // the maps' memory back for the run's own files
  // The run's own files, once every map is in.
  const std::wstring runDescription =
      DescribeRun(options, options.seed, static_cast<int32_t>(static_cast<uint32_t>(seed) - 1u));
  for (RunFile& file : runFiles) {
    const std::wstring fileName =
        OutputPath(options, OutputFileName(*file.kind, options, runDescription));
    if (file.output == nullptr) {
      saves.AddFailure(fileName, file.failure);
      saves.Collect(false, report);
      continue;
    }
    saves.WaitForRoom();
    std::shared_ptr<const Picture> picture = file.output->Finish(progress);
    file.output.reset();
    saves.Add(fileName, saveOf(std::move(picture), fileName));
    saves.Collect(false, report);
  }
  saves.Collect(true, report);
  return allWritten ? kExitSuccess : kExitFailure;
}

}  // namespace zelvo
