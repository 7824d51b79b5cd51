#include "core/error_text.h"

#include <cstring>

namespace zelvo {

namespace {

// strerror_r comes in two kinds: the GNU one returns the text, which may or may not be in the
// buffer; the POSIX one fills the buffer and returns 0 on success.
[[maybe_unused]] const char* Chosen(const char* text, const char*) { return text; }
[[maybe_unused]] const char* Chosen(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}

}  // namespace

std::string ErrorText(int error) {
  char buffer[256] = "";
  return Chosen(strerror_r(error, buffer, sizeof(buffer)), buffer);
}

}  // namespace zelvo
