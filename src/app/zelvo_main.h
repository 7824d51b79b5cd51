// The program, once the platform's entry point has turned its arguments into wide text: reads
// the options, shows the usage text, the help, the version or the rejected argument with a
// pointer to the help, or warns about misread arguments and makes the maps.
#ifndef ZELVO_APP_ZELVO_MAIN_H_
#define ZELVO_APP_ZELVO_MAIN_H_

#include "app/arguments.h"

namespace zelvo {

// Returns the exit status (see exit_status.h).
int ZelvoMain(int argc, const wchar_t* const* argv);

// Prints on standard output what a parse that stopped has to say, the usage text, the help, the
// version or the rejected argument, and returns the exit status that goes with it.
// REQUIRES: parsed.stop is not kNone.
int ShowStop(const ParseResult& parsed);

// Reports that the arguments could not be read for want of memory; returns the exit status.
int ReportNoMemoryForArguments();

}  // namespace zelvo

#endif  // ZELVO_APP_ZELVO_MAIN_H_
