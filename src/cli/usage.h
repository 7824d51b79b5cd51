// The usage text shown for "/?", and the full help shown for "--help": the usage text followed
// by the options beyond it, the files a run writes and the exit statuses.
#ifndef ZELVO_CLI_USAGE_H_
#define ZELVO_CLI_USAGE_H_

#include <span>
#include <string>

namespace zelvo {

// Writes the usage text to standard output, flushing after each line.
void PrintUsage();

// Writes the full help to standard output, flushing after each line, with `fileLines` as its list
// of the files a run writes.
void PrintHelp(std::span<const std::string> fileLines);

}  // namespace zelvo

#endif  // ZELVO_CLI_USAGE_H_
