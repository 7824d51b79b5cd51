#include "core/decimal.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace zelvo {

std::string ShortestDecimal(double value) {
  char text[32];
#if defined(__cpp_lib_to_chars)
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
#else
  // A standard library without to_chars for doubles (the browser page's): the fewest significant
  // digits that read back as the value, each count rounded correctly by the C library.
  for (int digits = 1;; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (digits >= 17 || std::strtod(text, nullptr) == value) return text;
  }
#endif
}

}  // namespace zelvo
