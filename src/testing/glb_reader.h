// Reads a GLB file (binary glTF 2.0) back for the tests by the format's own rules: the header,
// the JSON chunk, parsed, and the binary chunk, with the numbers of an accessor read through its
// buffer view, little-endian whatever the machine's order.
#ifndef ZELVO_TESTING_GLB_READER_H_
#define ZELVO_TESTING_GLB_READER_H_

#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zelvo::testing {

// The little-endian 32-bit number at `at`. REQUIRES: at + 4 <= bytes.size().
uint32_t LittleEndian32(const std::string& bytes, size_t at);

struct Glb {
  std::string error;  // what breaks the format; empty when the file is sound
  nlohmann::json gltf;
  std::string binary;  // the binary chunk's data

  // The numbers of accessor `index` (floats or 32-bit integers), component after component.
  template <typename T>
  std::vector<T> Accessor(int index) const {
    static_assert(sizeof(T) == 4);
    const nlohmann::json& accessor = gltf["accessors"][index];
    const nlohmann::json& view = gltf["bufferViews"][accessor["bufferView"].get<int>()];
    const std::string type = accessor["type"];
    const size_t components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4;
    const size_t count = accessor["count"].get<size_t>() * components;
    const size_t offset = view.value("byteOffset", size_t{0});
    std::vector<T> values;
    for (size_t i = 0; i < count; ++i) {
      values.push_back(std::bit_cast<T>(LittleEndian32(binary, offset + 4 * i)));
    }
    return values;
  }
  // The bytes of buffer view `index`.
  std::string View(int index) const;
};

// Takes the file's bytes apart; `error` says what does not follow the format: the header (magic,
// version 2, the file's length), the JSON chunk first and the binary chunk last, each padded to
// 4 bytes, the buffer's length against the binary chunk, every view within the buffer.
Glb ReadGlb(const std::string& bytes);

}  // namespace zelvo::testing

#endif  // ZELVO_TESTING_GLB_READER_H_
