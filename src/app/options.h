// The table of the program's options: every option's keyword, the kind and range of its value,
// its help and how it sets the run's options. The parser (app/arguments.h), the usage text, the
// help (app/help.h) and the description that the page builds its controls and its address
// grammar from all read this one table; a new option is one more row.
#ifndef ZELVO_APP_OPTIONS_H_
#define ZELVO_APP_OPTIONS_H_

#include <span>
#include <string>

#include "app/run_options.h"
#include "cli/option_table.h"

namespace zelvo {

// The rows, in the order of the usage text and the help.
std::span<const Option<RunOptions>> ProgramOptions();

// The table as JSON for the page: an array of the rows' rules (see DescribeRule).
std::string DescribeProgramOptions();

}  // namespace zelvo

#endif  // ZELVO_APP_OPTIONS_H_
