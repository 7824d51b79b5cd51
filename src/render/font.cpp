/*
 * Holds the dot pattern of each digit and the minus sign as rows of text. A dot is found by
 * searching for the character in a list, then indexing its row and column. TextWidth counts
 * advances.
 */
#include "render/font.h"

namespace zelvo {

namespace {

// Each glyph row by row, top first; '#' is a dot.
struct Glyph {
  char c;
  const char* rows[kGlyphHeight];
};

constexpr Glyph kGlyphs[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
};

}  // namespace

bool GlyphDot(char c, uint32_t x, uint32_t y) {
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.c == c) return glyph.rows[y][x] == '#';
  }
  // A character with no glyph draws nothing, yet TextWidth still gives it a full advance.
  return false;
}

uint32_t TextWidth(std::string_view text, uint32_t scale) {
  if (text.empty()) return 0;
  // For example, "12" at scale 2 gives 2 x 6 - 1 = 11 columns, or 22 pixels.
  return static_cast<uint32_t>(text.size() * kGlyphAdvance - 1) * scale;
}

}  // namespace zelvo
