#include "datafile/vector_block.h"

#include <cstring>

namespace datafile {

namespace {

struct Out {
  std::vector<uint8_t> b;
  void u32(uint32_t v) {
    const size_t at = b.size();
    b.resize(at + 4);
    std::memcpy(&b[at], &v, 4);
  }
  void f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
  }
};

void Matrix(Out& o, const float m[6]) {
  for (int i = 0; i < 6; ++i) o.f32(m[i]);
  o.u32(0);
  o.u32(0);
}

}  // namespace

std::vector<uint8_t> WriteVectorBlock(const VectorBlockRecord& block) {
  Out o;
  const bool explicitVersion = block.version != 4;
  o.u32(explicitVersion ? 0x80000000u : 0u);  // no JPEG tables
  if (explicitVersion) o.u32(uint32_t(block.version));
  o.u32(uint32_t(block.shapes.size()));
  for (const VectorShapeRecord& s : block.shapes) {
    o.u32(1);
    o.u32(uint32_t(s.id));
    for (int i = 0; i < 4; ++i) o.u32(0);
    o.u32(1);  // one subshape
    o.u32(uint32_t(s.fills.size()));
    o.u32(0);
    o.u32(uint32_t(s.meshes.size()));
    for (const VectorFillRecord& f : s.fills) {
      o.u32(uint32_t(f.type));
      if (f.type == 1) {
        o.u32(f.colour);
      } else if (f.type == 2) {
        o.u32(uint32_t(f.gradientKind));
        if (block.version >= 8) o.u32(0xFFFFFFFFu);
        Matrix(o, f.matrix);
        o.u32(0);
        o.u32(uint32_t(f.stops.size()));
        for (const auto& [ratio, colour] : f.stops) {
          o.u32(ratio);
          o.u32(colour);
        }
      }
    }
    for (const VectorMeshRecord& m : s.meshes) {
      const uint32_t nv = uint32_t(m.points.size() / 2), nt = uint32_t(m.triangles.size() / 3);
      o.u32(0);
      o.u32(uint32_t(m.fill));
      o.u32(0xFFFFFFFFu);
      o.u32(nv);
      o.u32(0);
      o.u32(nt);
      o.u32(0);
      o.u32(0);
      if (block.version >= 5) {
        o.u32(uint32_t(m.fillEdges.size() / 2));
        o.u32(uint32_t(m.fringe.size() / 2));
      }
      if (block.version >= 6) {
        o.u32(0);
        o.u32(0);
      }
      for (float p : m.points) o.f32(p);
      for (uint32_t t : m.triangles) o.u32(t);
      if (block.version >= 5) {
        for (uint32_t e : m.fillEdges) o.u32(e);
        for (float f : m.fringe) o.f32(f);
      }
    }
  }
  o.u32(0);
  o.u32(uint32_t(block.frames.size()));
  for (float v : {block.left, block.right, block.top, block.bottom}) o.f32(v);
  o.u32(uint32_t(block.masks.size()));
  o.u32(uint32_t(block.maskWidth));
  o.u32(uint32_t(block.maskHeight));
  for (const auto& frame : block.frames) {
    o.u32(uint32_t(frame.size()));
    for (float v : {block.left, block.right, block.top, block.bottom}) o.f32(v);
    for (const VectorObjectRecord& ob : frame) {
      o.u32(1);
      o.u32(uint32_t(ob.item));
      o.u32(uint32_t(ob.depth));
      o.u32(uint32_t(ob.clipDepth));
      for (int i = 0; i < 4; ++i) o.u32(256);
      for (int i = 0; i < 4; ++i) o.u32(0);
      for (int i = 0; i < 4; ++i) o.f32(0);
      for (int i = 0; i < 6; ++i) o.f32(ob.matrix[i]);
      for (int i = 0; i < 3; ++i) o.u32(0);
    }
  }
  for (const auto& m : block.masks) {
    o.u32(uint32_t(m.size()));
    o.b.insert(o.b.end(), m.begin(), m.end());
    while (o.b.size() % 4) o.b.push_back(0);
  }
  return o.b;
}

VectorShapeRecord VectorSquareShape(int32_t id, float side, const VectorFillRecord& fill, float fringe) {
  VectorShapeRecord s;
  s.id = id;
  s.fills = {fill};
  VectorMeshRecord m;
  m.points = {0, 0, side, 0, side, side, 0, side};
  m.triangles = {0, 1, 2, 2, 3, 0};
  // Top, right, bottom, left: each segment's two corners pushed outward.
  const float out[4][2] = {{0, -fringe}, {fringe, 0}, {0, fringe}, {-fringe, 0}};
  for (uint32_t e = 0; e < 4; ++e) {
    m.fringe.insert(m.fringe.end(), {out[e][0], out[e][1]});
    m.fillEdges.insert(m.fillEdges.end(), {e, e, (e + 1) % 4, e});
  }
  s.meshes = {m};
  return s;
}

VectorShapeRecord VectorTriangleShape(int32_t id, float side, const VectorFillRecord& fill) {
  VectorShapeRecord s;
  s.id = id;
  s.fills = {fill};
  VectorMeshRecord m;
  m.points = {0, 0, side, 0, 0, side};
  m.triangles = {0, 1, 2};
  s.meshes = {m};
  return s;
}

}  // namespace datafile
