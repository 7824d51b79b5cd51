// SHA-256 of a byte string, as lower-case hex (FIPS 180-4): the fingerprint of a map's pixels
// that the page shows, and of the golden height grids in the tests.
#ifndef ZELVO_CORE_SHA256_H_
#define ZELVO_CORE_SHA256_H_

#include <cstddef>
#include <string>

namespace zelvo {

// "ba7816bf...f20015ad" for the three bytes "abc". Throws std::bad_alloc without memory.
std::string Sha256Hex(const void* data, size_t size);

}  // namespace zelvo

#endif  // ZELVO_CORE_SHA256_H_
