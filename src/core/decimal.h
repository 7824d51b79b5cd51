// The shortest decimal text of a double that reads back as the same double, in the C locale:
// for numbers that other programs, or this one, read again exactly ("0.1", "-1.25e-05").
#ifndef ZELVO_CORE_DECIMAL_H_
#define ZELVO_CORE_DECIMAL_H_

#include <string>

namespace zelvo {

// REQUIRES: value is finite.
std::string ShortestDecimal(double value);

}  // namespace zelvo

#endif  // ZELVO_CORE_DECIMAL_H_
