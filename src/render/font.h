// A small bitmap font for labels drawn into pictures: the digits and the minus sign, each a
// 5 x 7 block of dots, written at a whole-number scale with one column of space between
// characters. Enough to write any seed.
#ifndef ZELVO_RENDER_FONT_H_
#define ZELVO_RENDER_FONT_H_

#include <cstdint>
#include <string_view>

namespace zelvo {

inline constexpr uint32_t kGlyphWidth = 5;
inline constexpr uint32_t kGlyphHeight = 7;
inline constexpr uint32_t kGlyphAdvance = kGlyphWidth + 1;  // a glyph and the space after it

// Whether dot (x, y) of the character's glyph is set, x from the left, y from the top. A
// character the font lacks has no dots. REQUIRES: x < kGlyphWidth, y < kGlyphHeight.
bool GlyphDot(char c, uint32_t x, uint32_t y);

// The width in pixels of `text` written at `scale`: no space after the last character.
uint32_t TextWidth(std::string_view text, uint32_t scale);

// Calls dot(x, y) for every pixel that `text` at `scale` sets, relative to its top left corner.
template <typename Dot>
void ForEachTextPixel(std::string_view text, uint32_t scale, Dot dot) {
  for (size_t i = 0; i < text.size(); ++i) {
    for (uint32_t y = 0; y < kGlyphHeight * scale; ++y) {
      for (uint32_t x = 0; x < kGlyphWidth * scale; ++x) {
        if (GlyphDot(text[i], x / scale, y / scale)) {
          dot(static_cast<uint32_t>(i) * kGlyphAdvance * scale + x, y);
        }
      }
    }
  }
}

}  // namespace zelvo

#endif  // ZELVO_RENDER_FONT_H_
