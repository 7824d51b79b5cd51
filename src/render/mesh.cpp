#include "render/mesh.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/bit_cast.h"
#include "core/decimal.h"
#include "core/error_text.h"
#include "core/output_file.h"
#include "core/utf8.h"
#include "render/image_file.h"

namespace zelvo {

namespace {

// glTF's codes for the kinds of numbers, buffers and texture filters the file uses.
constexpr int kFloat = 5126;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kLinear = 9729;
constexpr int kLinearMipmapLinear = 9987;
constexpr int kClampToEdge = 33071;

// A GLB file: a header, then chunks, each its length, its type and its data, padded to 4 bytes.
constexpr uint32_t kGlbMagic = 0x46546C67;   // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr uint32_t kBinChunk = 0x004E4942;   // "BIN\0"

// Numbers in the file are little-endian whatever the machine's order.
void PutU32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

// A float written as the JSON number of exactly its value: the shortest text that reads back as
// the same double, which the float converts to without rounding.
std::string Number(float value) { return ShortestDecimal(double{value}); }

// Writes to a stream, remembering the first failure; later writes then do nothing.
class Writer {
 public:
  explicit Writer(FILE* stream) : stream_(stream) { errno = 0; }
  void Write(const void* data, size_t size) {
    if (error_ != 0 || size == 0) return;
    if (std::fwrite(data, 1, size, stream_) != size) error_ = errno != 0 ? errno : EIO;
  }
  void WriteU32(uint32_t value) {
    uint8_t bytes[4];
    PutU32(bytes, value);
    Write(bytes, 4);
  }
  // Goes back to byte `offset` of the file, to write there again.
  void Seek(uint64_t offset) {
    if (error_ == 0 && fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) != 0) {
      error_ = errno != 0 ? errno : EIO;
    }
  }
  // Flushes the stream. Returns false, with the reason in *error, when a write failed.
  bool Finish(std::string* error) {
    if (error_ == 0 && std::fflush(stream_) != 0) error_ = errno != 0 ? errno : EIO;
    if (error_ == 0) return true;
    *error = ErrorText(error_);
    return false;
  }

 private:
  FILE* stream_;
  int error_ = 0;
};

// The 32-bit numbers of the binary chunk on their way to the file: made in place, a row at a
// time, and written in runs of a quarter of a mebibyte (or a row, when that is longer), each with
// one call, from the same memory again and again, which stays in the cache.
class WordWriter {
 public:
  // `longestRow`: the most numbers asked for at once. Throws std::bad_alloc without the memory.
  WordWriter(Writer& out, size_t longestRow)
      : out_(out), size_(std::max(longestRow, size_t{1} << 16)), words_(new uint32_t[size_]) {}

  // Room for the next `count` numbers. REQUIRES: count <= longestRow.
  uint32_t* Next(size_t count) {
    if (used_ + count > size_) Flush();
    uint32_t* at = words_.get() + used_;
    used_ += count;
    return at;
  }

  void Flush() {
    if constexpr (std::endian::native != std::endian::little) {
      for (size_t i = 0; i < used_; ++i) {
        uint8_t bytes[4];
        PutU32(bytes, words_[i]);
        std::memcpy(&words_[i], bytes, 4);
      }
    }
    out_.Write(words_.get(), used_ * 4);
    used_ = 0;
  }

 private:
  Writer& out_;
  const size_t size_;
  const std::unique_ptr<uint32_t[]> words_;
  size_t used_ = 0;
};

class MeshPicture final : public Picture {
 public:
  MeshPicture(uint32_t width, uint32_t height, const MeshSettings& settings)
      : heights_(width, height), settings_(settings) {}

  bool Allocated() const { return heights_.Data() != nullptr; }

  // Takes the texture; false when there is none.
  bool SetTexture(std::shared_ptr<const ColourPng> texture) {
    texture_ = std::move(texture);
    return texture_ != nullptr;
  }

  // Fills the vertices' heights from the grid, row by row.
  void Fill(const HeightGrid& grid, Progress& progress) {
    progress.Begin("Building mesh");
    low_ = INFINITY;
    high_ = -INFINITY;
    for (uint32_t y = 0; y < grid.Height(); ++y) {
      progress.Unit();
      for (uint32_t x = 0; x < grid.Width(); ++x) {
        float scaled = grid.At(x, y) * settings_.verticalScale;
        if (!std::isfinite(scaled)) scaled = 0.0f;  // no number in a glTF file may be otherwise
        heights_.At(x, y) = scaled;
        low_ = scaled < low_ ? scaled : low_;
        high_ = scaled > high_ ? scaled : high_;
      }
    }
    progress.End();
  }

  // The file's parts in order: the header, the JSON chunk, and the binary chunk with the
  // vertices, the triangles and the texture. The texture comes last and its length is known only
  // once it is encoded, on another save's thread when the colour map is written beside the mesh:
  // so the header and the JSON, whose length is kept to what the longest texture would need, are
  // written last, over room left for them at the start.
  bool Save(const std::wstring& fileName, int compressionLevel, std::string* error) const override {
    const uint64_t points = uint64_t{Width()} * Height();
    const uint64_t cells = uint64_t{Width() - 1} * (Height() - 1);
    Layout layout{points * 12, points * 12, points * 8, cells * 24, UINT32_MAX};
    const size_t jsonRoom = (Json(layout).size() + 3) / 4 * 4;
    const uint64_t binaryAt = 12 + 8 + jsonRoom + 8;

    OutputFile file;
    if (!file.Open(EncodeUtf8(fileName), error)) return false;
    Writer out(file.Stream());
    const std::vector<uint8_t> room(binaryAt, 0);
    out.Write(room.data(), room.size());
    // The disk starts on each part while the next is made.
    WordWriter words(out, size_t{Width()} * 6);
    WriteVertices(words, file);
    WriteIndices(words);
    words.Flush();
    file.StartWriteback();
    const std::string* texture = texture_->Bytes(compressionLevel, error);
    if (texture == nullptr) {
      *error = "the texture: " + *error;
      return false;
    }
    layout.texture = texture->size();
    const uint64_t binary = (layout.End() + 3) / 4 * 4;
    const uint64_t total = binaryAt + binary;
    if (total > UINT32_MAX) {
      *error = "the mesh is larger than a GLB file holds (4 GiB)";
      return false;
    }
    out.Write(texture->data(), texture->size());
    const uint8_t zeros[3] = {0, 0, 0};
    out.Write(zeros, binary - layout.End());

    std::string json = Json(layout);
    json.append(jsonRoom - json.size(), ' ');  // JSON's own white space, as the chunk's padding is
    out.Seek(0);
    out.WriteU32(kGlbMagic);
    out.WriteU32(2);
    out.WriteU32(static_cast<uint32_t>(total));
    out.WriteU32(static_cast<uint32_t>(json.size()));
    out.WriteU32(kJsonChunk);
    out.Write(json.data(), json.size());
    out.WriteU32(static_cast<uint32_t>(binary));
    out.WriteU32(kBinChunk);
    if (!out.Finish(error)) return false;
    return file.Commit(error);
  }

 private:
  // The sizes of the binary chunk's parts, in their order.
  struct Layout {
    uint64_t positions, normals, coordinates, indices, texture;
    uint64_t End() const { return positions + normals + coordinates + indices + texture; }
  };

  uint32_t Width() const { return heights_.Width(); }
  uint32_t Height() const { return heights_.Height(); }

  std::string Json(const Layout& layout) const {
    const std::string points = std::to_string(uint64_t{Width()} * Height());
    const auto view = [](uint64_t offset, uint64_t length, int target) {
      std::string text = "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                         ",\"byteLength\":" + std::to_string(length);
      if (target != 0) text += ",\"target\":" + std::to_string(target);
      return text + "}";
    };
    const uint64_t normals = layout.positions;
    const uint64_t coordinates = normals + layout.normals;
    const uint64_t indices = coordinates + layout.coordinates;
    const uint64_t texture = indices + layout.indices;
    return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Zelvo " ZELVO_VERSION
           "\"},"
           "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
           "\"nodes\":[{\"name\":\"Terrain\",\"mesh\":0}],"
           "\"meshes\":[{\"name\":\"Terrain\",\"primitives\":[{\"attributes\":"
           "{\"POSITION\":0,\"NORMAL\":1,\"TEXCOORD_0\":2},\"indices\":3,\"material\":0}]}],"
           "\"materials\":[{\"name\":\"Colour map\",\"pbrMetallicRoughness\":"
           "{\"baseColorTexture\":{\"index\":0},\"metallicFactor\":0,\"roughnessFactor\":1}}],"
           "\"textures\":[{\"sampler\":0,\"source\":0}],"
           "\"samplers\":[{\"magFilter\":" +
           std::to_string(kLinear) + ",\"minFilter\":" + std::to_string(kLinearMipmapLinear) +
           ",\"wrapS\":" + std::to_string(kClampToEdge) +
           ",\"wrapT\":" + std::to_string(kClampToEdge) +
           "}],"
           "\"images\":[{\"bufferView\":4,\"mimeType\":\"image/png\"}],"
           "\"accessors\":["
           "{\"bufferView\":0,\"componentType\":" +
           std::to_string(kFloat) + ",\"count\":" + points + ",\"type\":\"VEC3\",\"min\":[0," +
           Number(low_) + ",0],\"max\":[" + std::to_string(Width() - 1) + "," + Number(high_) +
           "," + std::to_string(Height() - 1) +
           "]},"
           "{\"bufferView\":1,\"componentType\":" +
           std::to_string(kFloat) + ",\"count\":" + points +
           ",\"type\":\"VEC3\"},"
           "{\"bufferView\":2,\"componentType\":" +
           std::to_string(kFloat) + ",\"count\":" + points +
           ",\"type\":\"VEC2\"},"
           "{\"bufferView\":3,\"componentType\":" +
           std::to_string(kUnsignedInt) + ",\"count\":" + std::to_string(layout.indices / 4) +
           ",\"type\":\"SCALAR\"}],"
           "\"bufferViews\":[" +
           view(0, layout.positions, kArrayBuffer) + "," +
           view(normals, layout.normals, kArrayBuffer) + "," +
           view(coordinates, layout.coordinates, kArrayBuffer) + "," +
           view(indices, layout.indices, kElementArrayBuffer) + "," +
           view(texture, layout.texture, 0) +
           "],\"buffers\":[{\"byteLength\":" + std::to_string(layout.End()) + "}]}";
  }

  // The neighbours of point `i` of a line of `count` points along one axis, and how many steps
  // apart they are: the points either side, the point itself at an edge, or across the edge of a
  // map that wraps, where the first point and the last are the same.
  static void Neighbours(uint32_t i, uint32_t count, bool wraps, uint32_t* before, uint32_t* after,
                         double* steps) {
    *before = AxisBack(i, 1, count, wraps);
    *after = AxisOn(i, 1, count, wraps);
    if (*before == WrappedGrid::kNone) *before = i;
    if (*after == WrappedGrid::kNone) *after = i;
    *steps = (*before == i || *after == i) ? 1.0 : 2.0;
  }

  // Positions, normals and texture coordinates, each for every vertex in row order.
  void WriteVertices(WordWriter& words, OutputFile& file) const {
    const uint32_t w = Width();
    const uint32_t h = Height();
    for (uint32_t z = 0; z < h; ++z) {
      const float* row = &heights_.At(0, z);
      uint32_t* p = words.Next(size_t{w} * 3);
      const uint32_t zBits = BitCast<uint32_t>(static_cast<float>(z));
      for (uint32_t x = 0; x < w; ++x) {
        p[3 * x] = BitCast<uint32_t>(static_cast<float>(x));
        p[3 * x + 1] = BitCast<uint32_t>(row[x]);
        p[3 * x + 2] = zBits;
      }
    }
    words.Flush();
    file.StartWriteback();
    const std::unique_ptr<float[]> scratch(new float[size_t{w} * 3]);
    for (uint32_t z = 0; z < h; ++z) NormalRow(z, scratch.get(), words.Next(size_t{w} * 3));
    words.Flush();
    file.StartWriteback();
    // Each vertex samples the centre of its own texel: u = (x + 0.5) / width, v the same down.
    std::vector<uint32_t> u(w);
    for (uint32_t x = 0; x < w; ++x) u[x] = BitCast<uint32_t>(static_cast<float>((x + 0.5) / w));
    for (uint32_t z = 0; z < h; ++z) {
      const uint32_t v = BitCast<uint32_t>(static_cast<float>((z + 0.5) / h));
      uint32_t* p = words.Next(size_t{w} * 2);
      for (uint32_t x = 0; x < w; ++x) {
        p[2 * x] = u[x];
        p[2 * x + 1] = v;
      }
    }
  }

  // The normals of row z, through `scratch` (3 x width floats). The normal of the surface
  // y = f(x, z) is (-df/dx, 1, -df/dz), normalised; the slopes are central differences, one-sided
  // at an edge that does not wrap. All in double, in this order. The points within the row have
  // neighbours on both sides; the two ends are worked out apart, and each component goes to a
  // line of its own before they are interleaved, so that the loop over the rest has no branch
  // and works on several points at once.
  void NormalRow(uint32_t z, float* scratch, uint32_t* out) const {
    const uint32_t w = Width();
    uint32_t north, south;
    double zSteps;
    Neighbours(z, Height(), settings_.edges.verticalWrap, &north, &south, &zSteps);
    const float* row = &heights_.At(0, z);
    const float* above = &heights_.At(0, north);
    const float* below = &heights_.At(0, south);
    float* nx = scratch;
    float* ny = scratch + w;
    float* nz = scratch + 2 * size_t{w};
    NormalsWithin(w, row, above, below, zSteps, nx, ny, nz);
    for (const uint32_t x : {uint32_t{0}, w - 1}) {
      uint32_t west, east;
      double xSteps;
      Neighbours(x, w, settings_.edges.horizontalWrap, &west, &east, &xSteps);
      Normal((static_cast<double>(row[east]) - row[west]) / xSteps,
             (static_cast<double>(below[x]) - above[x]) / zSteps, nx + x, ny + x, nz + x);
    }
    for (uint32_t x = 0; x < w; ++x) {
      out[3 * x] = BitCast<uint32_t>(nx[x]);
      out[3 * x + 1] = BitCast<uint32_t>(ny[x]);
      out[3 * x + 2] = BitCast<uint32_t>(nz[x]);
    }
  }

  // The normals of the points 1 to w - 2 of a row, whose heights are `row`, and whose rows to the
  // north and south are `above` and `below`, zSteps apart; one line for each component. The lines
  // and the heights do not overlap, which the compiler is told.
  static void NormalsWithin(uint32_t w, const float* __restrict row, const float* __restrict above,
                            const float* __restrict below, double zSteps, float* __restrict nx,
                            float* __restrict ny, float* __restrict nz) {
    for (uint32_t x = 1; x + 1 < w; ++x) {
      const double dx = (static_cast<double>(row[x + 1]) - row[x - 1]) / 2.0;
      const double dz = (static_cast<double>(below[x]) - above[x]) / zSteps;
      const double length = std::sqrt(dx * dx + 1.0 + dz * dz);
      nx[x] = static_cast<float>(-dx / length);
      ny[x] = static_cast<float>(1.0 / length);
      nz[x] = static_cast<float>(-dz / length);
    }
  }

  // The normal of the slopes dx and dz, as NormalsWithin works it out.
  static void Normal(double dx, double dz, float* nx, float* ny, float* nz) {
    const double length = std::sqrt(dx * dx + 1.0 + dz * dz);
    *nx = static_cast<float>(-dx / length);
    *ny = static_cast<float>(1.0 / length);
    *nz = static_cast<float>(-dz / length);
  }

  // Two triangles a cell, counter-clockwise seen from above (+y), so that their fronts face up:
  // (north-west, south-west, north-east) and (north-east, south-west, south-east).
  void WriteIndices(WordWriter& words) const {
    const uint32_t w = Width();
    for (uint32_t z = 0; z + 1 < Height(); ++z) {
      uint32_t* p = words.Next(size_t{w - 1} * 6);
      for (uint32_t x = 0; x + 1 < w; ++x) {
        const uint32_t nw = z * w + x;
        p[6 * x] = nw;
        p[6 * x + 1] = nw + w;
        p[6 * x + 2] = nw + 1;
        p[6 * x + 3] = nw + 1;
        p[6 * x + 4] = nw + w;
        p[6 * x + 5] = nw + w + 1;
      }
    }
  }

  Raster<float> heights_;  // each vertex's y
  MeshSettings settings_;
  std::shared_ptr<const ColourPng> texture_;
  float low_ = 0.0f;  // the lowest and highest y
  float high_ = 0.0f;
};

}  // namespace

std::string MeshSizeRefusal(uint64_t width, uint64_t height) {
  const std::string png = PngSizeRefusal(width, height);
  if (!png.empty()) return "a mesh: its texture is a PNG file, and " + png;
  if (width * height > kMaxMeshPoints) {
    return "a mesh: a GLB file holds at most 4 GiB, " + std::to_string(kMaxMeshPoints) +
           " points of terrain";
  }
  return "";
}

std::unique_ptr<Picture> MakeMesh(const HeightGrid& grid, const MeshSettings& settings,
                                  const MeshTexture& texture, Progress& progress,
                                  std::string* error) {
  std::unique_ptr<MeshPicture> picture(new (std::nothrow)
                                           MeshPicture(grid.Width(), grid.Height(), settings));
  if (picture == nullptr || !picture->Allocated()) {
    *error = "not enough memory for the mesh";
    return nullptr;
  }
  if (!picture->SetTexture(texture(error))) return nullptr;
  picture->Fill(grid, progress);
  return picture;
}

}  // namespace zelvo
