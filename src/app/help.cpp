/*
 * Writes the usage text and the full help, line by line, through ConsoleWrite. PrintHelp starts
 * with the usage text, then adds the option table's remaining rows and the fixed lines. The
 * caller's list of files goes after the fixed lines that introduce it, and the closing lines after
 * that. The order is fixed: kHelpLines ends with the sentence that leads into the file list, and
 * kHelpLinesAfterFiles picks up after it.
 */
#include "app/help.h"

#include <string_view>

#include "app/options.h"
#include "core/console.h"

namespace zelvo {

namespace {

// Each line is written without its own newline and then followed by one, so every entry in the
// tables and in fileLines must be a single line with no trailing newline. An empty entry gives a
// blank line.
void WriteLine(std::string_view line) {
  ConsoleWrite(line);
  ConsoleWrite("\n");
}

// What the help says after the options, up to the list of files.
constexpr std::string_view kHelpLines[] = {
    " --help, -h       Shows this help, overrides all other arguments but /?.",
    " --version        Shows the version.",
    "",
    "Options begin with / or - and ignore letter case; of two that set the same thing, the last",
    "counts. Other arguments are ignored, with a warning. Quote '/?' in shells that expand it.",
    "",
    "Files, written to the current folder (or /out=), an existing one replaced only by a complete",
    "new one:",
};

// What the help says after the list of files.
constexpr std::string_view kHelpLinesAfterFiles[] = {
    "The description is \"Seed=37 Roughness=0.55\", then \" Waterlevel=0.10\" when the water level",
    "is not zero, with two decimals, then \" Eroded=0.50\" with /erode, \" Island\" with /island,",
    "\" Uplift\" with /uplift and \" Rivers\" with /rivers (\" Rivers=N\" with /rivers=N but for",
    "300), then with a climate \" Latitude=A:B\" and \" Wind=D\" unless 60:30 and 270. Sizes, sea",
    "and wrap are not in the names; the colour map by biome is \"<description> Biomes "
    "Render.png\".",
    "A sheet is named",
    "\"Seeds 1-100 Roughness=0.55 Sheet.png\": its first and last seed, then the description's "
    "rest.",
    "",
    "Previews: a map made with /sectionsize=S is exactly every k-th point, across and down, of",
    "the map of the same other options made with /sectionsize=k x S. So /sectionsize=16 previews",
    "the default 256 at a sixteenth of its size, and any smaller power of 2 any larger one:",
    "choose from a sheet of small maps, then make the chosen seed large. Eroded and uplifted maps",
    "and rivers are not previewed so: /erode, /uplift and /rivers work from the points of each",
    "size.",
    "",
    "Exit status:",
    " 0  every map written, or the help shown",
    " 1  a file could not be written (the run goes on with the next), or the map is too large",
    "    for the program or for the memory",
    " 2  an argument was rejected",
    "",
};

}  // namespace

// The usage text is the /? line plus the table rows for which TableHelpLines is given true. It is
// framed by a blank line before and after.
void PrintUsage() {
  WriteLine("");
  WriteLine("Usage: Zelvo");
  WriteLine(" /?               Shows this help, overrides all other arguments.");
  // Passing true here and false in PrintHelp splits the table between the two texts. Per the
  // header, the full help shows only the rows that the usage text does not already show.
  for (const std::string& line : TableHelpLines(ProgramOptions(), true)) WriteLine(line);
  WriteLine("");
}

// The full help always begins with the complete usage text, including its trailing blank line,
// before the "More options:" heading.
void PrintHelp(std::span<const std::string> fileLines) {
  PrintUsage();
  WriteLine("More options:");
  for (const std::string& line : TableHelpLines(ProgramOptions(), false)) WriteLine(line);
  // kHelpLines ends with "new one:", so fileLines must come directly after it. Swapping these
  // loops would leave that sentence introducing the wrong lines.
  for (const std::string_view line : kHelpLines) WriteLine(line);
  for (const std::string& line : fileLines) WriteLine(line);
  // The closing lines describe how file names are built, how previews work and the exit statuses.
  // The last entry is empty, so the help ends with a blank line.
  for (const std::string_view line : kHelpLinesAfterFiles) WriteLine(line);
}

}  // namespace zelvo
