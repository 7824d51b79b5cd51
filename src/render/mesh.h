// The terrain as a ready mesh: a binary glTF 2.0 file (GLB) that 3D tools, game engines and glTF
// viewers open as they are. One mesh, a regular grid of one vertex per point of the map, one
// unit apart, x east, y up and z south as glTF expects (the map's top-left point at the origin,
// its rows going south), y the height times a vertical scale; two triangles a cell, with 32-bit
// indices, per-vertex normals and texture coordinates, and the colour map embedded as the
// base-colour texture.
#ifndef ZELVO_RENDER_MESH_H_
#define ZELVO_RENDER_MESH_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/raster.h"
#include "core/wrapped_grid.h"
#include "render/colour_png.h"
#include "render/picture.h"

namespace zelvo {

// The most points a mesh file holds. A GLB file is at most 4 GiB (its length is a 32-bit
// number), and a point takes at most 60 bytes of it: 32 for its vertex, 24 for the indices of
// its cell's two triangles and at most 4 for its texel, compressed or not; 64 KiB are kept for
// the rest. 32-bit indices and float positions, exact up to 2^24, allow more.
inline constexpr uint64_t kMaxMeshPoints = (uint64_t{UINT32_MAX} - 65536) / 60;

// Why a map of this size cannot be a mesh file, starting "a mesh: "; empty when it can.
std::string MeshSizeRefusal(uint64_t width, uint64_t height);

// How a mesh is made from the map.
struct MeshSettings {
  float verticalScale;  // units of y per unit of height
  GridEdges edges;      // where the map wraps, the normals at the edges take the neighbours across
};

// Where a mesh's texture comes from: the colours of the map with their PNG, or null, with the
// reason in *error and nothing reported, when there is no memory for them.
using MeshTexture = std::function<std::shared_ptr<const ColourPng>(std::string* error)>;

// Makes the mesh of `grid`: each vertex's y, height x verticalScale in float (0 where that is
// not finite), reporting the step "Building mesh" with a unit per row. The texture is asked for
// once the mesh's own memory is had, before that step (so that a map short of memory for either
// reports no step of the mesh's own). The picture saves as a GLB file whose texture is the
// texture's PNG at the save's zlib level: the colour map's own file when both are written.
// Returns null, with the reason in *error and nothing reported, when there is no memory for the
// picture or the texture. REQUIRES: MeshSizeRefusal of the grid's size is empty; the texture has
// the grid's size.
std::unique_ptr<Picture> MakeMesh(const HeightGrid& grid, const MeshSettings& settings,
                                  const MeshTexture& texture, Progress& progress,
                                  std::string* error);

}  // namespace zelvo

#endif  // ZELVO_RENDER_MESH_H_
