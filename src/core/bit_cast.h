// The bits of a value read as another type of the same size, as std::bit_cast does: the browser
// page's standard library lacks std::bit_cast, so the program has its own, a copy of the bytes.
#ifndef ZELVO_CORE_BIT_CAST_H_
#define ZELVO_CORE_BIT_CAST_H_

#include <cstring>
#include <type_traits>

namespace zelvo {

// BitCast<uint32_t>(1.0f) is 0x3F800000.
template <typename To, typename From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From), "a bit cast keeps the size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                "a bit cast copies bytes");
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

}  // namespace zelvo

#endif  // ZELVO_CORE_BIT_CAST_H_
