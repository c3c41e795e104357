// The vector data of vector sprites: shapes of pre-tessellated meshes (solid or gradient
// fills, anti-aliasing fringes) and a timeline of frames placing them, written as the
// runner reads them (coordinates in twentieths of a pixel).
//
//   datafile::VectorBlockRecord v;
//   v.shapes.push_back(datafile::VectorSquareShape(1, 800, fill));
//   v.frames = {{{.item = 0}}};
//   datafile::SpriteRecord s = datafile::VectorSpriteRecord("spr_vec", v);
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datafile {

struct VectorFillRecord {
  int32_t type = 1;            // 1 solid, 2 gradient, 3 bitmap
  uint32_t colour = 0xFFFFFFFFu;
  int32_t gradientKind = 0;    // 0 linear, 1 radial
  float matrix[6] = {1, 0, 0, 0, 1, 0};  // a, c, tx, b, d, ty
  std::vector<std::pair<uint8_t, uint32_t>> stops;
  int32_t bitmapSubKind = 1;   // 0 and 2 repeat, 1 and 3 clamp
  int32_t bitmapId = 0;        // the id of a bitmap item
};

// A bitmap item carrying its own data (format versions before 8): its kind and the three
// data blocks (see the reader for what each kind holds).
struct VectorBitmapRecord {
  int32_t id = 0;
  int32_t kind = 3;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> blocks[3];
};

struct VectorMeshRecord {
  int32_t fill = 0;
  std::vector<float> points;          // x, y pairs
  std::vector<uint32_t> triangles;
  std::vector<uint32_t> fillEdges;    // (inner vertex, fringe offset) records, two a segment
  std::vector<float> fringe;          // x, y pairs
};

struct VectorShapeRecord {
  int32_t id = 0;
  std::vector<VectorFillRecord> fills;
  std::vector<VectorMeshRecord> meshes;
};

struct VectorObjectRecord {
  int32_t item = 0;
  int32_t depth = 1;
  int32_t clipDepth = 0;
  float matrix[6] = {1, 0, 0, 0, 1, 0};
};

struct VectorBlockRecord {
  int32_t version = 6;
  std::vector<uint8_t> jpegTables;
  // Bitmaps come first among the items: a timeline object names a shape by its index
  // after them.
  std::vector<VectorBitmapRecord> bitmaps;
  std::vector<VectorShapeRecord> shapes;
  std::vector<std::vector<VectorObjectRecord>> frames;
  float left = 0, right = 0, top = 0, bottom = 0;  // stored units
  int32_t maskWidth = 0, maskHeight = 0;
  std::vector<std::vector<uint8_t>> masks;  // run-length bytes
};

std::vector<uint8_t> WriteVectorBlock(const VectorBlockRecord& block);
// A side x side square (stored units) of one fill, its four edges fringed outward by
// `fringe` stored units.
VectorShapeRecord VectorSquareShape(int32_t id, float side, const VectorFillRecord& fill, float fringe = 20);
// A right triangle with its legs along the axes.
VectorShapeRecord VectorTriangleShape(int32_t id, float side, const VectorFillRecord& fill);

}  // namespace datafile
