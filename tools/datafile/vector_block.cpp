/*
 * Turns a vector block record into a flat run of 32-bit words and padded byte data, and builds two
 * simple shapes to put in such a record. The writer appends strictly in order: version and tables,
 * bitmaps, shapes, frames, then masks. Counts and lengths go ahead of the data they describe and
 * nothing is patched afterwards, so moving or dropping one word shifts everything behind it. The
 * shape builders return records with one fill and one mesh, ready for the block's shape list.
 */
#include "datafile/vector_block.h"

#include <cstring>
#include <initializer_list>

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
    // Copies the float's bit pattern; a cast would convert the number instead.
    std::memcpy(&u, &v, 4);
    u32(u);
  }
};

// Takes 32 bytes: six floats, then two zero words.
void Matrix(Out& o, const float m[6]) {
  for (int i = 0; i < 6; ++i) o.f32(m[i]);
  o.u32(0);
  o.u32(0);
}

// Byte blocks one after another, the run padded to a multiple of 4.
void Bytes(Out& o, std::initializer_list<const std::vector<uint8_t>*> blocks) {
  for (const auto* b : blocks) o.b.insert(o.b.end(), b->begin(), b->end());
  while (o.b.size() % 4) o.b.push_back(0);
}

}  // namespace

std::vector<uint8_t> WriteVectorBlock(const VectorBlockRecord& block) {
  Out o;
  const bool explicitVersion = block.version != 4;
  const uint32_t tables = uint32_t(block.jpegTables.size());
  // Bit 31 announces a version word after this one. Version 4 is written without either, and the
  // table length has to fit in the lower 31 bits.
  o.u32(explicitVersion ? 0x80000000u | tables : tables);
  if (explicitVersion) o.u32(uint32_t(block.version));
  Bytes(o, {&block.jpegTables});
  // Bitmaps and shapes share one count; the first word of each item, 2 or 1, tells them apart.
  o.u32(uint32_t(block.bitmaps.size() + block.shapes.size()));
  for (const VectorBitmapRecord& b : block.bitmaps) {
    o.u32(2);
    o.u32(uint32_t(b.id));
    o.u32(uint32_t(b.kind));
    o.u32(uint32_t(b.width));
    o.u32(uint32_t(b.height));
    for (const auto& data : b.blocks) o.u32(uint32_t(data.size()));
    // The blocks follow each other without gaps and only the end is padded: lengths 5, 6 and 2
    // give 13 bytes plus 3 of padding.
    Bytes(o, {&b.blocks[0], &b.blocks[1], &b.blocks[2]});
  }
  for (const VectorShapeRecord& s : block.shapes) {
    o.u32(1);
    o.u32(uint32_t(s.id));
    for (int i = 0; i < 4; ++i) o.u32(0);
    o.u32(1);  // one subshape
    o.u32(uint32_t(s.fills.size()));
    o.u32(0);
    o.u32(uint32_t(s.meshes.size()));
    for (const VectorFillRecord& f : s.fills) {
      // A fill of any type other than 1, 2 or 3 consists of this word alone.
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
      } else if (f.type == 3) {
        o.u32(uint32_t(f.bitmapSubKind));
        o.u32(uint32_t(f.bitmapId));
        Matrix(o, f.matrix);
        o.u32(0);
      }
    }
    for (const VectorMeshRecord& m : s.meshes) {
      // The counts are in points and triangles, but the loops below write every element, so points
      // must hold x, y pairs and triangles groups of three.
      const uint32_t nv = uint32_t(m.points.size() / 2), nt = uint32_t(m.triangles.size() / 3);
      o.u32(0);
      o.u32(uint32_t(m.fill));
      o.u32(0xFFFFFFFFu);
      o.u32(nv);
      o.u32(0);
      o.u32(nt);
      o.u32(0);
      o.u32(0);
      // Must use the same version test as the arrays written further down, or the counts and the
      // data disagree.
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
    // Every frame repeats the block's own bounds.
    for (float v : {block.left, block.right, block.top, block.bottom}) o.f32(v);
    // Each object takes 25 words, 100 bytes.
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
    // The unpadded length; Bytes then fills up to a multiple of 4.
    o.u32(uint32_t(m.size()));
    Bytes(o, {&m});
  }
  return o.b;
}

// Corners run from (0, 0) through (side, 0) and (side, side) to (0, side), and the two triangles
// share the diagonal between corners 0 and 2.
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
    // Two pairs of corner and fringe index, one for each end of segment e. The modulo closes the
    // outline: segment 3 gives 3, 3, 0, 3.
    m.fillEdges.insert(m.fillEdges.end(), {e, e, (e + 1) % 4, e});
  }
  s.meshes = {m};
  return s;
}

// A right triangle with its right angle at the origin. It has no fringe, so both edge counts are
// written as 0 from version 5 on.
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
