#include "app/zelvo_main.h"

#include <new>
#include <string>

#include "app/exit_status.h"
#include "app/run_images.h"
#include "cli/options.h"
#include "cli/usage.h"
#include "core/console.h"
#include "core/utf8.h"

namespace zelvo {

int ShowStop(const ParseResult& parsed) {
  if (parsed.stop == ParseResult::Stop::kUsage) {
    // The usage text is what was asked for: unlike progress, its loss is a failure.
    PrintUsage();
    ConsoleFlush();
    if (ConsoleLost()) {
      ConsoleError("zelvo: could not write the usage text: " + ConsoleLostReason());
      return kExitFailure;
    }
    return kExitSuccess;
  }
  // The argument as the user typed it, bytes that are no valid text included.
  ConsoleWrite("Invalid argument: " + EncodeUtf8(parsed.rejected) + "\n");
  return kExitUsage;
}

int ReportNoMemoryForArguments() {
  ConsoleError("zelvo: not enough memory to read the arguments");
  return kExitFailure;
}

int ZelvoMain(int argc, const wchar_t* const* argv) {
  ParseResult parsed;
  try {
    parsed = ParseArguments(argc, argv);
  } catch (const std::bad_alloc&) {
    return ReportNoMemoryForArguments();
  }
  const int status =
      parsed.stop == ParseResult::Stop::kNone ? RunImages(parsed.options) : ShowStop(parsed);
  ConsoleFlush();
  return status;
}

}  // namespace zelvo
