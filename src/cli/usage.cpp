/*
 * Keeps the usage and help texts as arrays of lines and writes them through ConsoleWrite.
 * PrintUsage writes the short option list. PrintHelp writes that same list first, then the further
 * options, then the caller's lines for the files a run writes, then the naming, preview and
 * exit-status text. So the help always begins with exactly what /? shows. Each line and its
 * newline are two writes; ConsoleWrite flushes whenever its text holds a newline, so every line
 * goes out before the next is written.
 */
#include "cli/usage.h"

#include "core/console.h"

namespace zelvo {

namespace {

// Each option line: one space, the option padded to 17 characters, its description. The text
// leaves out the "-" form of the options and the spelling "color"; both work all the same.
constexpr const char* kUsageLines[] = {
    "",
    "Usage: Zelvo",
    " /?               Shows this help, overrides all other arguments.",
    " /wrap            Horizontal+Vertical wrap.",
    " /nowrap          No wrapping (default).",
    " /hwrap           Horizontal wrap.",
    " /vwrap           Vertical wrap.",
    " /sea             Sea edges (generate island), default, recommended.",
    " /nosea           No sea edges, recommended with /wrap.",
    " /hsea            Sea on left and right, recommended with /vwrap.",
    " /vsea            Sea on top and bottom, recommended with /hwrap.",
    " /seed=37         Generate with a specific seed.",
    " /roughness=0.55  Change roughness value. 0.55 default, 0.50 to 0.65 recommended.",
    " /waterlevel=0.0  Change water level. 0.0 default.",
    " /width=4         Width in sections. Default 4, 2 to 6 recommended.",
    " /height=4        Height in sections. Default 4, 2 to 6 recommended.",
    " /sectionsize=256 Size of each section. Default 256, must be a power of 2.",
    (" /multiple=10     Generate multiple images. First uses the given seed (or random), rest "
     "increment from that."),
    " /colour          Generate only colourized map.",
    " /heightmap       Generate only heightmap.",
    "",
};

// What the help adds after the usage text, in the same layout, up to the list of files.
constexpr const char* kHelpLines[] = {
    "More options:",
    " /bits=8          Bit depth of the heightmap PNG: 8 (default) or 16. A 16-bit level is",
    "                  trunc(65535 x clamp(height, 0, 1)).",
    " /raw             Also writes \"<description> Heightmap.raw\": 16-bit little-endian levels,",
    "                  top row first, no header (RAW heightmap import, as in Unity or Unreal).",
    " /float           Also writes \"<description> Heights.tif\": a 32-bit float TIFF of the exact",
    "                  heights (sea negative).",
    " /rivers          Fills the depressions into flat lakes, lets the water flow to the sea or",
    "                  the map's edge, and draws rivers where 300 points or more drain; their",
    "                  beds are carved into the heights. /rivers=N: rivers from N points.",
    " /exr             Also writes \"<description> Heights.exr\": the exact heights, 32-bit float,",
    "                  one channel Y (for engines and 3D tools that read EXR).",
    " /mesh            Also writes \"<description> Terrain.glb\": the terrain as a glTF mesh, one",
    "                  vertex a point, one unit apart, y = height x sectionsize / 10, textured.",
    " /levels=0:1      Heights of the lowest and highest heightmap level, PNG and RAW alike.",
    "                  A:B, A below B, or full: each map's own lowest and highest, printed",
    "                  after its files. Default 0:1: sea level is 0, height 1 and up the top.",
    " /compression=1   zlib level 0 to 9 of the PNG files, 0 none. Default 1; pixels never change.",
    " /threads=4       How many files are written at once. Default: one per processor, at most 4.",
    " /erode           Erodes the land: rivers cut valleys, steep slopes slide (strength 0.50).",
    " /erode=0.5       Erosion strength 0.05 to 2, 40 steps per unit. Same map on any machine and",
    "                  thread count; the sea and the coast are left as they are.",
    " /island          Keeps the land an eighth of a section (at least 3 points) away from every",
    "                  sea edge that does not wrap; the rest of the map is unchanged.",
    " /sheet           Also writes one contact sheet of every map's colour map, each labelled",
    "                  with its seed; a map's own PNG files then only with /colour or /heightmap.",
    " /out=maps        Writes every file into this folder, made if missing in an existing one.",
    " /quiet           Shows no progress; warnings and errors are still shown.",
    " /strict          Rejects what would only be warned about: a non-option argument, or a",
    "                  value that is not wholly a number.",
    " /hillshade       Also writes \"<description> Hillshade.png\": the relief lit from the",
    "                  north-west at 45 degrees, 8-bit grey, as gdaldem hillshade -compute_edges.",
    " /shade           Shades the colour map's land with the same light; flat land keeps its",
    "                  colour, the sea is not shaded.",
    " /zfactor=25.6    Vertical exaggeration of the shading. Default: the section size / 10.",
    " /azimuth=315     Where the light comes from, in degrees clockwise from north, 0 to 360.",
    " /multidirectional",
    "                  Four lights (225, 270, 315 and 360 degrees), each weighted by the slopes",
    "                  facing it, instead of one.",
    " /ramp=atlas      Colours the map from a colour-relief file: \"height red green blue\" lines,",
    "                  heights 0 (sea level) to 1 or percentages (50%) of the map's range. Built",
    "                  in: atlas, desert, paper.",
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
constexpr const char* kHelpLinesAfterFiles[] = {
    "The description is \"Seed=37 Roughness=0.55\", then \" Waterlevel=0.10\" when the water level",
    "is not zero, with two decimals, then \" Eroded=0.50\" with /erode, \" Island\" with /island "
    "and",
    "\" Rivers\" with /rivers (\" Rivers=N\" with /rivers=N but for 300). Sizes, sea and wrap are",
    "not in the names. A sheet is named",
    "\"Seeds 1-100 Roughness=0.55 Sheet.png\": its first and last seed, then the description's "
    "rest.",
    "",
    "Previews: a map made with /sectionsize=S is exactly every k-th point, across and down, of",
    "the map of the same other options made with /sectionsize=k x S. So /sectionsize=16 previews",
    "the default 256 at a sixteenth of its size, and any smaller power of 2 any larger one:",
    "choose from a sheet of small maps, then make the chosen seed large. Eroded maps and rivers",
    "are not previewed so: /erode and /rivers work from the points of each size.",
    "",
    "Exit status:",
    " 0  every map written, or the help shown",
    " 1  a file could not be written (the run goes on with the next), or the map is too large",
    "    for the program or for the memory",
    " 2  an argument was rejected",
    "",
};

}  // namespace

// Writes each entry of kUsageLines in order; the empty first and last entries give a blank line
// before and after the list.
void PrintUsage() {
  for (const char* line : kUsageLines) {
    // The newline is a write of its own and always holds '\n', so ConsoleWrite flushes after every
    // line even when standard output is not a terminal.
    ConsoleWrite(line);
    ConsoleWrite("\n");
  }
}

// Returns nothing; once the console has lost standard output, ConsoleWrite drops every later line,
// so a failure midway ends the text silently.
void PrintHelp(std::span<const std::string> fileLines) {
  // Opening with the usage text keeps what /? shows at the head of --help; its empty last entry
  // gives a blank line before "More options:".
  PrintUsage();
  for (const char* line : kHelpLines) {
    ConsoleWrite(line);
    ConsoleWrite("\n");
  }
  // The caller's lines go between "new one:", which ends kHelpLines, and the description text. An
  // empty span puts nothing between them. A line holding its own '\n' adds a break of its own.
  for (const std::string& line : fileLines) {
    ConsoleWrite(line);
    ConsoleWrite("\n");
  }
  // The closing text ends with an empty entry, so the help ends with a blank line, as the usage
  // text does.
  for (const char* line : kHelpLinesAfterFiles) {
    ConsoleWrite(line);
    ConsoleWrite("\n");
  }
}

}  // namespace zelvo
