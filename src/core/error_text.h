// The system's wording of an error number, from any thread: strerror may share one buffer
// between threads, this does not.
#ifndef ZELVO_CORE_ERROR_TEXT_H_
#define ZELVO_CORE_ERROR_TEXT_H_

#include <string>

namespace zelvo {

// "No space left on device" for ENOSPC. Throws std::bad_alloc when the text cannot be had.
std::string ErrorText(int error);

}  // namespace zelvo

#endif  // ZELVO_CORE_ERROR_TEXT_H_
