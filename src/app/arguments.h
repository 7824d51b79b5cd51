// The reading of the command line. ParseArguments only reads, by the table of options
// (app/options.h): it returns the settings of a run or the reason to stop, with warnings about
// arguments it read otherwise than they were written, and the caller prints and exits.
#ifndef ZELVO_APP_ARGUMENTS_H_
#define ZELVO_APP_ARGUMENTS_H_

#include <string>
#include <vector>

#include "app/run_options.h"

namespace zelvo {

// An argument the run goes on with, but not as it was written.
struct ParseWarning {
  enum class Kind {
    kNumberCut,     // the value after `keyword` is not wholly a number; the run uses `value`
    kNumberBeyond,  // the value after `keyword` is beyond 32 bits; the run uses `value`, the
                    // nearest 32-bit number
    kIgnored,       // not an option, skipped; `meant` is the option probably meant, or empty
  };
  Kind kind;
  std::wstring argument;  // as typed
  std::wstring keyword;   // kNumber...: the argument up to and including its "=", as typed
  double value = 0;       // kNumber...: the value as read, an integer unless `real`
  bool real = false;
  std::wstring meant;
};

struct ParseResult {
  enum class Stop {
    kNone,      // run with `options`
    kUsage,     // an option "?" asked for the usage text
    kHelp,      // "--help", "-help" or "-h" (also with "/") asked for the full help
    kVersion,   // "--version" or "-version" (also with "/") asked for the version
    kRejected,  // `rejected` is the argument, as typed, that could not be used
  };
  Stop stop = Stop::kNone;
  RunOptions options;
  std::wstring rejected;
  // kRejected: one line, UTF-8, saying what the rejected option accepts ("/width must be a whole
  // number from 1 to 2147483647") or that it is no option. Every rejection sets it.
  std::string reason;
  std::vector<ParseWarning> warnings;  // in the order of the arguments, when stop is kNone
  bool seedFromClock = true;           // no /seed= was given: options.seed is the clock's
  std::wstring outArgument;            // the /out= argument that counts, as typed
};

// Reads the arguments after argv[0]. Options begin with "/" or "-" and are matched without
// regard to the case of ASCII letters; other arguments are skipped, each with a warning. A
// request for the usage text anywhere wins, then one for the help, then one for the version;
// otherwise the first bad option stops the parse, and later options override earlier ones.
// With /strict anywhere among them, an argument that would be warned about is a bad one.
ParseResult ParseArguments(int argc, const wchar_t* const* argv);

}  // namespace zelvo

#endif  // ZELVO_APP_ARGUMENTS_H_
