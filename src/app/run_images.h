// The run driver: one height grid for the whole run, then for each image its terrain from its
// own seed, its description and its files, the seed raised by one after each image.
#ifndef ZELVO_APP_RUN_IMAGES_H_
#define ZELVO_APP_RUN_IMAGES_H_

#include <cstdint>
#include <string>

#include "app/exit_status.h"
#include "cli/options.h"
#include "core/progress.h"
#include "core/random.h"
#include "core/raster.h"

namespace zelvo {

// The largest grid: its heights, 4 bytes a point, must fit a 32-bit byte count.
inline constexpr uint64_t kMaxGridPoints = 1'073'741'823;

// The grid's columns and rows, sections x section size + 1, in 64 bits so that no option
// value wraps around.
struct GridSize {
  uint64_t width;
  uint64_t height;
};
GridSize GridSizeOf(const RunOptions& options);

// Whether a grid of this size is within the program's 32-bit sizes.
bool GridSizeSupported(GridSize size);

// Makes the terrain of one image in `grid`: reseeds `random` with `seed`, seeds the lattice,
// copies the wrapped edges and runs the displacement with the options' roughness, reporting its
// steps to `progress`. Returns false when the memory for erosion cannot be had.
// REQUIRES: grid has the size GridSizeOf(options).
bool BuildTerrain(HeightGrid& grid, Random& random, const RunOptions& options, int32_t seed,
                  Progress& progress);

// Makes every image of the run and writes its files (the kinds of OutputKinds that the options
// ask for) in the current folder or the options' outFolder (made beforehand), reporting the steps
// of making them to `progress`; a file made from all the maps (the contact sheet) comes after every
// map's own and is refused, with the whole run, before anything is made when it could not be. A
// file that cannot be written is reported on standard error and the run goes on. Returns
// kExitSuccess when all files were written, kExitFailure otherwise (also when the grid is too large
// or cannot be had, which is reported before anything is made). A map too large for a PNG file is
// reported before anything is made too; its other files, if any were asked for, are still written.
// The files are compressed and written on up to options.parallelSaves threads (0: one per
// processor, at most 4) while the next file is made; the console text and the order of failure
// messages are those of one thread.
ExitStatus RunImages(const RunOptions& options, Progress& progress);

}  // namespace zelvo

#endif  // ZELVO_APP_RUN_IMAGES_H_
