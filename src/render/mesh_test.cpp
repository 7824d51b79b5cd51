#include "render/mesh.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "render/colour.h"
#include "testing/glb_reader.h"
#include "testing/png_reader.h"
#include "testing/temp_folder.h"

namespace zelvo {
namespace {

using nlohmann::json;
using testing::Glb;
using testing::ReadGlb;

// The colour map of the built-in ramp, as the mesh's texture.
MeshTexture RampTexture(const HeightGrid& grid) {
  auto png = std::make_shared<ColourPng>(grid.Width(), grid.Height());
  PaintColours(grid, {}, png->Pixels(), SilentProgress());
  return [png](std::string*) { return png; };
}

std::string Save(const Picture& picture, const testing::TempFolder& folder) {
  std::string error;
  EXPECT_TRUE(picture.Save((folder / "map Terrain.glb").wstring(), 1, &error)) << error;
  return folder.Contents("map Terrain.glb");
}

// A 4 x 3 map with a NaN and an infinity, whose vertices, normals, texture coordinates,
// triangles and texture are checked against the grid, each worked out by hand.
TEST(MeshTest, FileHoldsTheGridAsGltfExpects) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const float heights[12] = {0.0f,  0.5f, 1.0f,  -0.25f,  // north row
                             0.25f, nan,  0.75f, 1.5f,    //
                             -1.0f, 2.0f, inf,   0.125f};
  HeightGrid grid(4, 3);
  std::copy(heights, heights + 12, grid.Data());
  std::string error;
  const std::unique_ptr<Picture> picture =
      MakeMesh(grid, {2.0f, {}}, RampTexture(grid), SilentProgress(), &error);
  ASSERT_NE(picture, nullptr) << error;
  grid.Data()[0] = 99.0f;  // the picture holds its own copy
  const testing::TempFolder folder;
  const Glb glb = ReadGlb(Save(*picture, folder));
  ASSERT_EQ(glb.error, "");
  const json& gltf = glb.gltf;
  EXPECT_EQ(gltf["asset"]["version"], "2.0");
  ASSERT_EQ(gltf["meshes"].size(), 1u);
  const json& primitive = gltf["meshes"][0]["primitives"][0];
  EXPECT_EQ(primitive.value("mode", 4), 4);  // triangles
  const json& attributes = primitive["attributes"];

  // Accessors: kinds, counts and the bounds of the positions.
  const struct {
    int accessor;
    int componentType;
    const char* type;
    size_t count;
  } accessors[] = {
      {attributes["POSITION"], 5126, "VEC3", 12},
      {attributes["NORMAL"], 5126, "VEC3", 12},
      {attributes["TEXCOORD_0"], 5126, "VEC2", 12},
      {primitive["indices"], 5125, "SCALAR", 3 * 2 * 2 * 3},  // 3 x 2 cells, 2 triangles each
  };
  for (const auto& a : accessors) {
    const json& accessor = gltf["accessors"][a.accessor];
    EXPECT_EQ(accessor["componentType"], a.componentType) << a.accessor;
    EXPECT_EQ(accessor["type"], a.type) << a.accessor;
    EXPECT_EQ(accessor["count"], a.count) << a.accessor;
  }
  const json& position = gltf["accessors"][attributes["POSITION"].get<int>()];
  EXPECT_EQ(position["min"], json::parse("[0, -2, 0]"));
  EXPECT_EQ(position["max"], json::parse("[3, 4, 2]"));

  // Vertex (x, z) of row z stands at (x, 2 x height, z); NaN and infinity at 0.
  const float y[12] = {0, 1, 2, -0.5f, 0.5f, 0, 1.5f, 3, -2, 4, 0, 0.25f};
  const std::vector<float> positions = glb.Accessor<float>(attributes["POSITION"]);
  const std::vector<float> normals = glb.Accessor<float>(attributes["NORMAL"]);
  const std::vector<float> uvs = glb.Accessor<float>(attributes["TEXCOORD_0"]);
  for (uint32_t i = 0; i < 12; ++i) {
    const uint32_t x = i % 4, z = i / 4;
    EXPECT_EQ(positions[3 * i], static_cast<float>(x)) << i;
    EXPECT_EQ(positions[3 * i + 1], y[i]) << i;
    EXPECT_EQ(positions[3 * i + 2], static_cast<float>(z)) << i;
    const double length = std::hypot(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
    EXPECT_NEAR(length, 1.0, 1e-6) << i;
    EXPECT_GT(normals[3 * i + 1], 0.0f) << i;  // up
    // The centre of the vertex's own texel.
    EXPECT_FLOAT_EQ(uvs[2 * i], (x + 0.5f) / 4) << i;
    EXPECT_FLOAT_EQ(uvs[2 * i + 1], (z + 0.5f) / 3) << i;
  }
  // The north-west corner: one-sided slopes, east 1 - 0 and south 0.5 - 0, so the surface rises
  // to the east and south and the normal leans west and north: (-1, 1, -0.5) / 1.5.
  EXPECT_FLOAT_EQ(normals[0], -2.0f / 3);
  EXPECT_FLOAT_EQ(normals[1], 2.0f / 3);
  EXPECT_FLOAT_EQ(normals[2], -1.0f / 3);
  // Vertex (1, 1): central slopes (1.5 - 0.5) / 2 east and (4 - 1) / 2 south.
  const double length = std::sqrt(0.25 + 1 + 2.25);
  EXPECT_FLOAT_EQ(normals[15], static_cast<float>(-0.5 / length));
  EXPECT_FLOAT_EQ(normals[16], static_cast<float>(1 / length));
  EXPECT_FLOAT_EQ(normals[17], static_cast<float>(-1.5 / length));

  // Every cell is two triangles that together cover its four corners, each facing up (counter-
  // clockwise seen from above, where x is east and z is south).
  const std::vector<uint32_t> indices = glb.Accessor<uint32_t>(primitive["indices"]);
  for (size_t t = 0; t < indices.size(); t += 3) {
    std::array<std::array<double, 3>, 3> p;
    for (int k = 0; k < 3; ++k) {
      ASSERT_LT(indices[t + k], 12u) << t;
      for (int c = 0; c < 3; ++c) p[k][c] = positions[3 * indices[t + k] + c];
    }
    // y of (p1 - p0) x (p2 - p0), with the heights set aside: the triangle's turn seen from above.
    const double turn =
        (p[1][2] - p[0][2]) * (p[2][0] - p[0][0]) - (p[1][0] - p[0][0]) * (p[2][2] - p[0][2]);
    EXPECT_GT(turn, 0.0) << "triangle " << t / 3;
    if (t % 6 == 0) {
      const uint32_t cell = static_cast<uint32_t>(t / 6), nw = cell / 3 * 4 + cell % 3;
      std::vector<uint32_t> corners(indices.begin() + t, indices.begin() + t + 6);
      std::sort(corners.begin(), corners.end());
      EXPECT_EQ(corners, (std::vector<uint32_t>{nw, nw + 1, nw + 1, nw + 4, nw + 4, nw + 5}))
          << "cell " << cell;
    }
  }

  // The material's base colour is the colour map, a PNG in the file, top row north.
  const json& material = gltf["materials"][primitive["material"].get<int>()];
  const int texture = material["pbrMetallicRoughness"]["baseColorTexture"]["index"];
  const json& image = gltf["images"][gltf["textures"][texture]["source"].get<int>()];
  EXPECT_EQ(image["mimeType"], "image/png");
  const testing::DecodedPng png = testing::ReadPngBytes(glb.View(image["bufferView"]));
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 4u);
  ASSERT_EQ(png.height, 3u);
  for (uint32_t i = 0; i < 12; ++i) {
    const Colour c = RampColour(heights[i]);
    EXPECT_EQ(png.At(i % 4, i / 4), (testing::Rgb{c.red, c.green, c.blue})) << i;
  }
}

// On a map that wraps, the normals across the joined edges are the same, bit for bit, as the
// edges themselves are: a mesh tiled with itself shows no seam in its shading.
TEST(MeshTest, WrappedEdgesGetTheSameNormals) {
  HeightGrid grid(5, 4);
  const float rows[4][5] = {{0.1f, 0.9f, -0.3f, 0.4f, 0.1f},
                            {0.6f, 0.2f, 1.3f, -0.8f, 0.6f},
                            {-0.2f, 0.7f, 0.05f, 0.5f, -0.2f},
                            {0.1f, 0.9f, -0.3f, 0.4f, 0.1f}};
  for (uint32_t z = 0; z < 4; ++z) {
    for (uint32_t x = 0; x < 5; ++x) grid.At(x, z) = rows[z][x];
  }
  std::string error;
  const testing::TempFolder folder;
  for (const bool wraps : {true, false}) {
    const std::unique_ptr<Picture> picture =
        MakeMesh(grid, {3.0f, wraps, wraps}, RampTexture(grid), SilentProgress(), &error);
    ASSERT_NE(picture, nullptr) << error;
    const Glb glb = ReadGlb(Save(*picture, folder));
    ASSERT_EQ(glb.error, "");
    const std::vector<float> n =
        glb.Accessor<float>(glb.gltf["meshes"][0]["primitives"][0]["attributes"]["NORMAL"]);
    const auto normal = [&](uint32_t x, uint32_t z) {
      const size_t i = 3 * (z * 5 + x);
      return std::array<float, 3>{n[i], n[i + 1], n[i + 2]};
    };
    for (uint32_t z = 0; z < 4; ++z) {
      EXPECT_EQ(normal(0, z) == normal(4, z), wraps) << "row " << z;
    }
    for (uint32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(normal(x, 0) == normal(x, 3), wraps) << "column " << x;
    }
  }
}

TEST(MeshTest, SizesAFileCanHold) {
  static_assert(kMaxMeshPoints == 581965 * 123);
  static const struct {
    uint64_t width, height;
    const char* refusal;
  } cases[] = {
      {2, 2, ""},
      {8193, 8193, ""},
      {581965, 123, ""},  // exactly the most points
      {581966, 123, "a GLB file"},
      {8461, 8461, "a GLB file"},
      {1000000, 2, ""},
      {1000001, 2, "PNG"},
  };
  for (const auto& c : cases) {
    const std::string refusal = MeshSizeRefusal(c.width, c.height);
    if (c.refusal[0] == '\0') {
      EXPECT_EQ(refusal, "") << c.width << " x " << c.height;
    } else {
      EXPECT_EQ(refusal.rfind("a mesh: ", 0), 0u) << refusal;
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
  }
}

}  // namespace
}  // namespace zelvo
