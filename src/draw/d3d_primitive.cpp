// The legacy 3D accumulator and shapes. See d3d_primitive.h.
#include "draw/d3d_primitive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/error.h"
#include "draw/draw_textures.h"
#include "gfx/draw_colour.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/graphics_recorder.h"

namespace {

// The one primitive being built, shared by every vertex call and shape here, so two primitives
// can't be open at once. Begin resets everything except the recorder, which stays until it is set
// again, and the store, whose old vertices are simply overwritten.
struct Accumulator {
  int32_t kind = 0;
  D3DTexture* texture = nullptr;
  bool entry = false;
  DrawTextureRef ref;
  int count = 0;
  int capacity = GR_3D_MAX_VERTICES;
  RecordedBatch* recorder = nullptr;
  GRVertex3D store[GR_3D_MAX_VERTICES];
};
Accumulator A;

// The vertices of `n` that make whole primitives of `kind`: a device draws nothing of a
// partial one, and the batch must not carry one into the next primitive it appends.
int WholeVertices(int32_t kind, int n) {
  switch (kind) {
    case PR_POINTLIST: return n;
    case PR_LINELIST: return n - n % 2;
    case PR_LINESTRIP: return n >= 2 ? n : 0;
    case PR_TRIANGLELIST: return n - n % 3;
    case PR_TRIANGLESTRIP:
    case PR_TRIANGLEFAN: return n >= 3 ? n : 0;
    default: return 0;
  }
}

// Leaves the count and store untouched, because Continue still needs the last vertices afterwards.
// A kind of 0, set for an unusable texture, yields no whole vertices, so nothing goes out.
void Submit() {
  const int n = WholeVertices(A.kind, A.count);
  if (n <= 0) return;
  // The recorder receives only the kind and vertices, not the texture. It is checked here rather
  // than in begin, so the recorder set at submit time decides where the vertices go.
  if (A.recorder) {
    A.recorder->Add(A.kind, n, A.store);
    return;
  }
  void* out = GR_Batch_Alloc(A.kind, A.texture, int(sizeof(GRVertex3D)), n);
  std::memcpy(out, A.store, sizeof(GRVertex3D) * size_t(n));
}

// A full store is drawn and restarts with the vertices that keep the primitive going. The
// full triangle strip holds an even count, so the winding of what follows is unchanged.
void Continue() {
  Submit();
  switch (A.kind) {
    case PR_LINESTRIP:
      A.store[0] = A.store[A.count - 1];
      A.count = 1;
      break;
    case PR_TRIANGLESTRIP:
      A.store[0] = A.store[A.count - 2];
      A.store[1] = A.store[A.count - 1];
      A.count = 2;
      break;
    // The hub is still in store[0], so only the last rim vertex has to move.
    case PR_TRIANGLEFAN:
      A.store[1] = A.store[A.count - 1];
      A.count = 2;
      break;
    default: A.count = 0; break;
  }
}

void Put(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v) {
  // The store is emptied only when another vertex arrives, so a strip of exactly 1000 is submitted
  // once, by the end call. With a 1001st vertex the first 1000 are drawn, two are carried over and
  // the new one becomes the third.
  if (A.count >= A.capacity) Continue();
  // Coordinates from 0 to 1 span the entry's crop and are rescaled to the whole page. With a crop
  // 64 wide at x 128 on a page 512 wide, u 0.5 becomes (32 + 128) / 512 = 0.3125.
  if (A.entry) {
    u = (float(A.ref.cropWidth) * u + float(A.ref.x)) / A.ref.pageWidth;
    v = (float(A.ref.cropHeight) * v + float(A.ref.y)) / A.ref.pageHeight;
  }
  A.store[A.count++] = {x, y, z, nx, ny, nz, colour, u, v};
}

// Read for each vertex, so changing the draw colour within a primitive affects only the vertices
// that follow.
uint32_t DrawColour() { return GR_Draw_GetColour() & ~1u; }
uint32_t OwnColour(int32_t colour, float alpha) {
  return Colour_PackAlpha(uint32_t(colour) | 1u, Colour_FloatToByte(alpha));
}

// ---- shapes --------------------------------------------------------------------------------------

// Brackets every shape: the batch flushed and texture repeat on while it is built.
class ShapeScope {
public:
  ShapeScope() : repeat_(GR_State_GetRepeat()) {
    // What is already batched must be drawn under the old repeat setting, so the flush comes
    // before the change.
    GR_Batch_Flush();
    GR_State_SetRepeat(true);
  }
  ~ShapeScope() {
    // The shape's own vertices need repeat still on, so they are flushed before the caller's
    // setting returns. Being in the destructor, this also covers the early returns of the wall and
    // floor.
    GR_Batch_Flush();
    GR_State_SetRepeat(repeat_);
  }
  ShapeScope(const ShapeScope&) = delete;
  ShapeScope& operator=(const ShapeScope&) = delete;

private:
  bool repeat_;
};

// A shape vertex: the draw colour, a normal and texture coordinates.
inline void S(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  Put(x, y, z, nx, ny, nz, DrawColour(), u, v);
}

// Centre, half extents and a table of rim directions for the round shapes. Entries run from 0 to
// steps inclusive, hence 129 slots for the largest step count.
struct Round {
  float cx, cy, cz, rx, ry, rz;
  int steps;
  float cosv[129], sinv[129];
  Round(const GR3DBox& b, int32_t requested) {
    cx = (b.x1 + b.x2) / 2;
    cy = (b.y1 + b.y2) / 2;
    cz = (b.z1 + b.z2) / 2;
    rx = (b.x2 - b.x1) / 2;
    ry = (b.y2 - b.y1) / 2;
    rz = (b.z2 - b.z1) / 2;
    // The clamp keeps the division below away from zero and the tables within bounds.
    steps = std::clamp(requested, 3, 128);
    for (int i = 0; i <= steps; ++i) {
      // The modulo gives the last entry exactly the angle of the first, so the rim closes without
      // a rounding gap. Four steps give 0, 90, 180, 270 and 0 degrees.
      const float a = 2.0f * 3.1415927f * float(i % steps) / float(steps);
      cosv[i] = std::cos(a);
      sinv[i] = std::sin(a);
    }
  }
  float X(int i) const { return cx + cosv[i] * rx; }
  float Y(int i) const { return cy + sinv[i] * ry; }
};

// The closing fan at z1, facing down, shared by the cylinder and the cone.
void BottomFan(const Round& r, const GR3DBox& b, intptr_t texture) {
  GR_3D_PrimitiveBegin(PR_TRIANGLEFAN, texture);
  S(r.cx, r.cy, b.z1, 0, 0, -1, 0, 0);
  // The rim runs backwards, opposite to the cylinder's top fan, so that the winding suits a face
  // seen from below.
  for (int i = r.steps; i >= 0; --i) S(r.X(i), r.Y(i), b.z1, 0, 0, -1, 0, 0);
  GR_3D_PrimitiveEnd();
}

// A four-vertex fan with one normal (walls and floors).
struct Corner { float x, y, z, u, v; };
// Corners must follow the outline in order: the fan makes triangles 0, 1, 2 and 0, 2, 3.
void Quad(intptr_t texture, float nx, float ny, float nz, const Corner (&c)[4]) {
  GR_3D_PrimitiveBegin(PR_TRIANGLEFAN, texture);
  for (const Corner& k : c) S(k.x, k.y, k.z, nx, ny, nz, k.u, k.v);
  GR_3D_PrimitiveEnd();
}

}  // namespace

void GR_3D_PrimitiveBegin(int32_t kind, intptr_t texture) {
  A.count = 0;
  A.kind = kind;
  A.texture = nullptr;
  A.entry = false;
  // A triangle list stops at 999 vertices, which is 333 whole triangles. At 1000 the odd vertex
  // would be dropped by Continue and every later triangle would be shifted. Line lists are fine at
  // 1000, an even number.
  A.capacity = kind == PR_TRIANGLELIST ? GR_3D_MAX_VERTICES - 1 : GR_3D_MAX_VERTICES;
  A.ref = DrawTexture_Resolve(texture);
  switch (A.ref.kind) {
    case DrawTextureRef::None: break;
    case DrawTextureRef::Id: A.texture = A.ref.texture; break;
    case DrawTextureRef::Entry:
      A.texture = A.ref.texture;
      A.entry = true;
      break;
    case DrawTextureRef::Illegal:
      // As for the 2D primitives: nothing of the primitive may draw with a texture that
      // does not exist, even when the fatal error is ignored.
      A.kind = 0;
      Error_Report("Illegal texture supplied.", true);
      break;
  }
}

// After a continued primitive only the tail is left to submit: a strip of 1500 vertices has drawn
// 1000 and ends with 2 + 500 = 502 here.
void GR_3D_PrimitiveEnd() { Submit(); }

void GR_3D_Vertex(float x, float y, float z) { Put(x, y, z, 0, 0, 0, DrawColour(), 0, 0); }

void GR_3D_VertexColour(float x, float y, float z, int32_t colour, float alpha) {
  Put(x, y, z, 0, 0, 0, OwnColour(colour, alpha), 0, 0);
}

void GR_3D_VertexTexture(float x, float y, float z, float u, float v) { Put(x, y, z, 0, 0, 0, DrawColour(), u, v); }

void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha) {
  Put(x, y, z, 0, 0, 0, OwnColour(colour, alpha), u, v);
}

void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz) {
  Put(x, y, z, nx, ny, nz, DrawColour(), 0, 0);
}

void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha) {
  Put(x, y, z, nx, ny, nz, OwnColour(colour, alpha), 0, 0);
}

void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  Put(x, y, z, nx, ny, nz, DrawColour(), u, v);
}

void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha) {
  Put(x, y, z, nx, ny, nz, OwnColour(colour, alpha), u, v);
}

void GR_3D_DrawBlock(const GR3DBox& b, intptr_t texture, float h, float v) {
  ShapeScope scope;
  struct Face { float n[3]; float c[4][3]; };
  const Face faces[6] = {
      {{0, 0, -1}, {{b.x1, b.y1, b.z1}, {b.x1, b.y2, b.z1}, {b.x2, b.y2, b.z1}, {b.x2, b.y1, b.z1}}},
      {{0, 0, 1}, {{b.x1, b.y1, b.z2}, {b.x2, b.y1, b.z2}, {b.x2, b.y2, b.z2}, {b.x1, b.y2, b.z2}}},
      {{0, 1, 0}, {{b.x1, b.y2, b.z1}, {b.x1, b.y2, b.z2}, {b.x2, b.y2, b.z2}, {b.x2, b.y2, b.z1}}},
      {{1, 0, 0}, {{b.x2, b.y2, b.z1}, {b.x2, b.y2, b.z2}, {b.x2, b.y1, b.z2}, {b.x2, b.y1, b.z1}}},
      {{0, -1, 0}, {{b.x2, b.y1, b.z1}, {b.x2, b.y1, b.z2}, {b.x1, b.y1, b.z2}, {b.x1, b.y1, b.z1}}},
      {{-1, 0, 0}, {{b.x1, b.y1, b.z1}, {b.x1, b.y1, b.z2}, {b.x1, b.y2, b.z2}, {b.x1, b.y2, b.z1}}},
  };
  // Corners A, B, C, C, D, A; both z faces run u along x and v along y.
  static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
  const float side[4][2] = {{0, 0}, {0, v}, {h, v}, {h, 0}};
  const float top[4][2] = {{0, 0}, {h, 0}, {h, v}, {0, v}};
  GR_3D_PrimitiveBegin(PR_TRIANGLELIST, texture);
  for (int f = 0; f < 6; ++f) {
    const Face& face = faces[f];
    // The z2 face lists its second corner along x, while the other faces go along y or z first, so
    // it needs its own coordinate table.
    const float(*uv)[2] = f == 1 ? top : side;
    for (int k : kOrder) S(face.c[k][0], face.c[k][1], face.c[k][2], face.n[0], face.n[1], face.n[2], uv[k][0], uv[k][1]);
  }
  GR_3D_PrimitiveEnd();
}

void GR_3D_DrawCylinder(const GR3DBox& b, intptr_t texture, float h, float v, bool closed, int32_t steps) {
  ShapeScope scope;
  const Round r(b, steps);
  if (closed) {
    GR_3D_PrimitiveBegin(PR_TRIANGLEFAN, texture);
    S(r.cx, r.cy, b.z2, 0, 0, 1, 0, v);
    for (int i = 0; i <= r.steps; ++i) S(r.X(i), r.Y(i), b.z2, 0, 0, 1, 0, v);
    GR_3D_PrimitiveEnd();
  }
  GR_3D_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
  // Each step adds a top and a bottom vertex. The last column repeats the first position but has u
  // equal to h, which lets the texture wrap without running backwards over the final side.
  for (int i = 0; i <= r.steps; ++i) {
    const float u = float(i) * h / float(r.steps);
    S(r.X(i), r.Y(i), b.z2, r.cosv[i], r.sinv[i], 0, u, v);
    S(r.X(i), r.Y(i), b.z1, r.cosv[i], r.sinv[i], 0, u, 0);
  }
  GR_3D_PrimitiveEnd();
  if (closed) BottomFan(r, b, texture);
}

void GR_3D_DrawCone(const GR3DBox& b, intptr_t texture, float h, float v, bool closed, int32_t steps) {
  ShapeScope scope;
  const Round r(b, steps);
  GR_3D_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
  for (int i = 0; i <= r.steps; ++i) {
    const float u = float(i) * h / float(r.steps);
    // The tip is repeated for each step to carry its own u. Of each pair of strip triangles, the
    // one with two tip vertices has no area and the other forms the side.
    S(r.cx, r.cy, b.z2, 0, 0, 1, u, v);
    S(r.X(i), r.Y(i), b.z1, r.cosv[i], r.sinv[i], 0, u, 0);
  }
  GR_3D_PrimitiveEnd();
  if (closed) BottomFan(r, b, texture);
}

void GR_3D_DrawEllipsoid(const GR3DBox& b, intptr_t texture, float h, float v, int32_t steps) {
  ShapeScope scope;
  const Round r(b, steps);
  // Half as many rings as steps, rounded up: 3 steps give 2 rings and 128 give 64.
  const int rings = (r.steps + 1) / 2;
  // Ring 0 is the pole at z2 and the last ring the pole at z1, with v growing from one to the
  // other. Neighbouring bands compute their shared ring from the same k, so their edges match
  // exactly.
  auto ring = [&](int k, int i, float u) {
    const float phi = 3.1415927f * float(k) / float(rings);
    const float s = std::sin(phi), c = std::cos(phi);
    S(r.cx + r.rx * s * r.cosv[i], r.cy + r.ry * s * r.sinv[i], r.cz + r.rz * c, s * r.cosv[i], s * r.sinv[i], c, u,
      v * float(k) / float(rings));
  };
  for (int j = 0; j < rings; ++j) {
    GR_3D_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
    for (int i = 0; i <= r.steps; ++i) {
      const float u = float(i) * h / float(r.steps);
      ring(j, i, u);
      ring(j + 1, i, u);
    }
    GR_3D_PrimitiveEnd();
  }
}

void GR_3D_DrawWall(const GR3DBox& b, intptr_t texture, float h, float v) {
  ShapeScope scope;
  const float dx = b.x2 - b.x1, dy = b.y2 - b.y1;
  const float len = std::sqrt(dx * dx + dy * dy);
  // Without horizontal length there is no normal, and the division below would be by zero.
  if (len == 0.0f) return;
  // The normal is the wall's direction turned a quarter in the xy plane: dx 3 and dy 4 give (0.8,
  // -0.6, 0).
  Quad(texture, dy / len, -dx / len, 0,
       {{b.x1, b.y1, b.z1, 0, 0}, {b.x2, b.y2, b.z1, h, 0}, {b.x2, b.y2, b.z2, h, v}, {b.x1, b.y1, b.z2, 0, v}});
}

void GR_3D_DrawFloor(const GR3DBox& b, intptr_t texture, float h, float v) {
  ShapeScope scope;
  const float dx = b.x2 - b.x1, dz = b.z2 - b.z1;
  const float len = std::sqrt(dx * dx + dz * dz);
  if (len == 0.0f) return;
  // The floor may slope along x, from z1 at x1 to z2 at x2. A level one with x2 above x1 gets a
  // normal straight up; dx 3 and dz 4 give (-0.8, 0, 0.6).
  Quad(texture, -dz / len, 0, dx / len,
       {{b.x1, b.y1, b.z1, 0, 0}, {b.x1, b.y2, b.z1, 0, v}, {b.x2, b.y2, b.z2, h, v}, {b.x2, b.y1, b.z2, h, 0}});
}

// The batch is not owned here and must outlive its use; null goes back to drawing.
void GR_3D_SetRecorder(RecordedBatch* batch) { A.recorder = batch; }
int GR_3D_PrimitiveCount() { return A.count; }
const GRVertex3D* GR_3D_PrimitiveVertices() { return A.store; }
