// Primitive runs: draw_primitive_begin, the vertex calls, draw_primitive_end. Vertices are
// kept until the end (the kind decides how many primitives they make) and then copied
// into the batch in one piece.
#include <cstring>

#include "core/error.h"
#include "draw/draw_state.h"
#include "draw/draw_textures.h"
#include "gfx/gr_batch.h"
#include "gfx/matrix_transform.h"

namespace {

struct PrimitiveBuilder {
  int32_t kind = 0;
  D3DTexture* texture = nullptr;
  bool entry = false;
  DrawTextureRef ref;
  int count = 0;
  GRVertexTextured store[GR_PRIMITIVE_MAX_VERTICES];
};
PrimitiveBuilder P;

inline void Store(float x, float y, float u, float v, uint32_t colour) {
  if (P.count >= GR_PRIMITIVE_MAX_VERTICES) return;  // further vertices drop silently
  P.store[P.count++] = {u, v, colour, x, y, GR_GetDepth()};
}

inline void MapUV(float& u, float& v) {
  if (!P.entry) return;
  u = (static_cast<float>(P.ref.cropWidth) * u + static_cast<float>(P.ref.x)) / P.ref.pageWidth;
  v = (static_cast<float>(P.ref.cropHeight) * v + static_cast<float>(P.ref.y)) / P.ref.pageHeight;
}

}  // namespace

void GR_Primitive_Begin(int32_t kind, intptr_t texture) {
  P.count = 0;
  P.kind = kind;
  P.entry = false;
  P.texture = nullptr;
  P.ref = DrawTexture_Resolve(texture);
  switch (P.ref.kind) {
    case DrawTextureRef::None: break;
    case DrawTextureRef::Id: P.texture = P.ref.texture; break;
    case DrawTextureRef::Entry:
      P.texture = P.ref.texture;
      P.entry = true;
      break;
    case DrawTextureRef::Illegal:
      // Nothing of the run may draw with it: an ignored fatal error must not leave the
      // run pointing at a texture that does not exist.
      P.kind = 0;
      Error_Report("Illegal texture supplied.", true);
      break;
  }
}

void GR_Primitive_Vertex(float x, float y) { Store(x, y, 0.0f, 0.0f, GR_Draw_GetColour()); }

void GR_Primitive_VertexColour(float x, float y, uint32_t colour, float alpha) {
  Store(x, y, 0.0f, 0.0f, (colour & 0xffffffu) | (Colour_FloatToByte(alpha) << 24));
}

void GR_Primitive_VertexTexture(float x, float y, float u, float v) {
  MapUV(u, v);
  Store(x, y, u, v, GR_Draw_GetColour());
}

void GR_Primitive_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
  MapUV(u, v);
  Store(x, y, u, v, (colour & 0xffffffu) | (Colour_FloatToByte(alpha) << 24));
}

void GR_Primitive_End() {
  const int n = P.count;
  int primitives;
  switch (P.kind) {
    case PR_POINTLIST: primitives = n; break;
    case PR_LINELIST: primitives = n / 2; break;
    case PR_LINESTRIP: primitives = n - 1; break;
    case PR_TRIANGLELIST: primitives = n / 3; break;
    case PR_TRIANGLESTRIP:
    case PR_TRIANGLEFAN: primitives = n - 2; break;
    default: return;
  }
  if (primitives < 1) return;
  // The count stays: a second end submits the same run again.
  void* out = GR_Batch_Alloc(P.kind, P.texture, 24, n);
  std::memcpy(out, P.store, sizeof(GRVertexTextured) * static_cast<size_t>(n));
}

int GR_Primitive_Count() { return P.count; }
