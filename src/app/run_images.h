// The run driver: one map maker for the whole run, then for each image its map from its own seed,
// its description and its files, the seed raised by one after each image.
#ifndef ZELVO_APP_RUN_IMAGES_H_
#define ZELVO_APP_RUN_IMAGES_H_

#include "app/exit_status.h"
#include "app/run_options.h"
#include "core/progress.h"

namespace zelvo {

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
