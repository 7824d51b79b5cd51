#include "app/zelvo_main.h"

#include <chrono>
#include <new>
#include <string>

#include "app/arguments.h"
#include "app/description.h"
#include "app/exit_status.h"
#include "app/help.h"
#include "app/options.h"
#include "app/outputs.h"
#include "app/run_images.h"
#include "core/console.h"
#include "core/folder.h"
#include "core/live_status.h"
#include "core/progress.h"
#include "core/utf8.h"

namespace zelvo {

namespace {

// The run's values are shown as the file names show them: reals with two decimals.
std::string WarningLine(const ParseWarning& warning) {
  std::string argument = "\"";
  argument += EncodeUtf8(warning.argument);
  argument += '"';
  if (warning.kind == ParseWarning::Kind::kNumberCut ||
      warning.kind == ParseWarning::Kind::kNumberBeyond) {
    const std::string value = warning.real ? FormatFixed2(warning.value)
                                           : std::to_string(static_cast<int32_t>(warning.value));
    return "zelvo: warning: " + argument + " is read as " + EncodeUtf8(warning.keyword) + value +
           (warning.kind == ParseWarning::Kind::kNumberCut
                ? ": its value is not wholly a number"
                : ": its value is beyond the 32-bit range");
  }
  if (warning.meant.empty()) {
    return "zelvo: warning: ignored " + argument + ": options begin with / or -";
  }
  return "zelvo: warning: ignored " + argument + ", which is not an option; did you mean " +
         EncodeUtf8(warning.meant) + "?";
}

}  // namespace

int ShowStop(const ParseResult& parsed) {
  switch (parsed.stop) {
    case ParseResult::Stop::kUsage:
      PrintUsage();
      break;
    case ParseResult::Stop::kHelp:
      PrintHelp(OutputHelpLines());
      break;
    case ParseResult::Stop::kVersion:
      ConsoleWrite("zelvo " ZELVO_VERSION "\n");
      break;
    case ParseResult::Stop::kNone:
    case ParseResult::Stop::kRejected:
      // The argument as the user typed it, bytes that are no valid text included.
      ConsoleWrite("Invalid argument: " + EncodeUtf8(parsed.rejected) + "\n");
      return kExitUsage;
  }
  // The text is what was asked for: unlike progress, its loss is a failure.
  ConsoleFlush();
  if (ConsoleLost()) {
    const char* what = parsed.stop == ParseResult::Stop::kVersion ? "version"
                       : parsed.stop == ParseResult::Stop::kHelp  ? "help"
                                                                  : "usage text";
    ConsoleError(std::string("zelvo: could not write the ") + what + ": " + ConsoleLostReason());
    return kExitFailure;
  }
  return kExitSuccess;
}

int ReportNoMemoryForArguments() {
  ConsoleError("zelvo: not enough memory to read the arguments");
  return kExitFailure;
}

int ZelvoMain(int argc, const wchar_t* const* argv) {
  ParseResult parsed;
  try {
    parsed = ParseArguments(argc, argv);
    // A folder that cannot be used rejects its argument, as a bad value does.
    if (parsed.stop == ParseResult::Stop::kNone && !parsed.options.outFolder.empty()) {
      const std::string folder = EncodeUtf8(parsed.options.outFolder);
      std::string problem;
      if (!PrepareFolder(folder, &problem)) {
        parsed.stop = ParseResult::Stop::kRejected;
        parsed.rejected = parsed.outArgument;
        parsed.reason =
            "/out must be a folder that exists or can be made: \"" + folder + "\": " + problem;
      }
    }
  } catch (const std::bad_alloc&) {
    return ReportNoMemoryForArguments();
  }
  int status;
  if (parsed.stop == ParseResult::Stop::kNone) {
    for (const ParseWarning& warning : parsed.warnings) ConsoleError(WarningLine(warning));
    // The seed is in the file names too, but a run without /seed= says it where it is seen.
    if (parsed.seedFromClock) {
      ConsoleError("zelvo: seed " + std::to_string(parsed.options.seed) + " (from the clock)");
    }
    // Quiet: neither the progress on standard output nor the status line on a terminal.
    if (parsed.options.quiet) {
      LiveStatusUseDescriptor(-1, std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    }
    try {
      status =
          RunImages(parsed.options, parsed.options.quiet ? SilentProgress() : ConsoleProgress());
    } catch (const std::bad_alloc&) {
      // The large blocks are checked where they are had; this is any small one.
      ConsoleError("zelvo: not enough memory");
      status = kExitFailure;
    }
  } else {
    status = ShowStop(parsed);
    if (parsed.stop == ParseResult::Stop::kRejected) {
      if (!parsed.reason.empty()) ConsoleError("zelvo: " + parsed.reason);
      ConsoleError("zelvo: see 'zelvo --help' for the options");
    }
  }
  ConsoleFlush();
  return status;
}

}  // namespace zelvo
