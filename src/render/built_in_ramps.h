// The colour ramps built into the program: the text of each file in ramps/ of the sources,
// compiled in by the build (cmake/built_in_ramps.cpp.in) under the file's name without ".txt".
#ifndef ZELVO_RENDER_BUILT_IN_RAMPS_H_
#define ZELVO_RENDER_BUILT_IN_RAMPS_H_

#include <span>
#include <string_view>

namespace zelvo {

struct BuiltInRampText {
  std::string_view name;  // lower case
  std::string_view text;  // the file's text, as ParseRamp reads it
};

std::span<const BuiltInRampText> BuiltInRampTexts();

}  // namespace zelvo

#endif  // ZELVO_RENDER_BUILT_IN_RAMPS_H_
