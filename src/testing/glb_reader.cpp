/*
 * Checks a GLB's bytes against the format and splits them into the parsed JSON and the binary
 * chunk's data, which View and the header's accessor reader then slice. Header, chunk and JSON
 * failures set error and return at once. The buffer-length and view checks record a problem and go
 * on, so the last one found is the one kept.
 */
#include "testing/glb_reader.h"

namespace zelvo::testing {

using nlohmann::json;

// Each byte goes through uint8_t so a negative char spreads no sign bits; for example, bytes 01 02
// 00 00 give 0x0201.
uint32_t LittleEndian32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

std::string Glb::View(int index) const {
  const json& view = gltf["bufferViews"][index];
  return binary.substr(view.value("byteOffset", size_t{0}), view["byteLength"].get<size_t>());
}

Glb ReadGlb(const std::string& bytes) {
  Glb glb;
  // 28 bytes are the 12-byte header plus two 8-byte chunk headers, and the header's length word
  // must equal the whole file's size.
  if (bytes.size() < 28 || LittleEndian32(bytes, 0) != 0x46546C67 ||
      LittleEndian32(bytes, 4) != 2 || LittleEndian32(bytes, 8) != bytes.size()) {
    glb.error = "header";
    return glb;
  }
  const uint32_t jsonLength = LittleEndian32(bytes, 12);
  // The sum is taken in 64 bits so a huge jsonLength cannot wrap past the size check.
  if (LittleEndian32(bytes, 16) != 0x4E4F534A || jsonLength % 4 != 0 ||
      20 + uint64_t{jsonLength} + 8 > bytes.size()) {
    glb.error = "JSON chunk";
    return glb;
  }
  const size_t bin = 20 + jsonLength;
  const uint32_t binLength = LittleEndian32(bytes, bin);
  // The binary chunk must end exactly where the file ends.
  if (LittleEndian32(bytes, bin + 4) != 0x004E4942 || binLength % 4 != 0 ||
      bin + 8 + uint64_t{binLength} != bytes.size()) {
    glb.error = "binary chunk";
    return glb;
  }
  // The JSON is parsed without exceptions, so malformed text comes back as a discarded value.
  glb.gltf = json::parse(bytes.substr(20, jsonLength), nullptr, false);
  if (glb.gltf.is_discarded() || !glb.gltf.is_object()) {
    glb.error = "JSON";
    return glb;
  }
  glb.binary = bytes.substr(bin + 8, binLength);
  // The chunk may pad the buffer by up to 3 bytes.
  const uint64_t buffer = glb.gltf["buffers"][0]["byteLength"].get<uint64_t>();
  if (buffer > binLength || binLength - buffer > 3) glb.error = "buffer length";
  for (const json& view : glb.gltf["bufferViews"]) {
    if (view.value("byteOffset", uint64_t{0}) + view["byteLength"].get<uint64_t>() > buffer) {
      glb.error = "a buffer view beyond the buffer";
    }
  }
  return glb;
}

}  // namespace zelvo::testing
