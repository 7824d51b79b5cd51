// The usage text and the full help, written from the table of options (app/options.h): each
// row's help lines, between the few lines that no row gives.
#ifndef ZELVO_APP_HELP_H_
#define ZELVO_APP_HELP_H_

#include <span>
#include <string>

namespace zelvo {

// Writes the usage text to standard output, flushing after each line.
void PrintUsage();

// Writes the full help to standard output, flushing after each line: the usage text, the rows of
// the table that are not in it, the other requests, and `fileLines` as its list of the files a
// run writes.
void PrintHelp(std::span<const std::string> fileLines);

}  // namespace zelvo

#endif  // ZELVO_APP_HELP_H_
