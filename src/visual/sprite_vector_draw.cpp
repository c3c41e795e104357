// Drawing vector sprites: a timeline frame's objects in order under a stack of stencil
// masks, each shape's meshes as triangle lists with solid, gradient or bitmap fills and
// the anti-aliasing fringes that fade their edges out.
#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "gfx/draw_colour.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/matrix_transform.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "visual/sprite.h"
#include "visual/sprite_vector.h"

namespace {

constexpr uint32_t kCmpAlways = 8, kCmpEqual = 3, kOpIncrement = 7, kOpDecrement = 8, kOpKeep = 1;
constexpr uint32_t kAddressWrap = 0, kAddressClamp = 1;  // sampler address states: 0 wraps

// An affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
  // The order is that of the stored matrix and FromStored fills it by position, so moving a field
  // would silently swap coefficients.
  float a = 1, c = 0, tx = 0, b = 0, d = 1, ty = 0;
  void Apply(float x, float y, float* ox, float* oy) const {
    *ox = a * x + c * y + tx;
    *oy = b * x + d * y + ty;
  }
};

// The result applies `inner` first and `outer` second; swapping the arguments gives a different
// map whenever a turn or a translation is involved.
Affine Compose(const Affine& outer, const Affine& inner) {
  Affine r;
  r.a = outer.a * inner.a + outer.c * inner.b;
  r.c = outer.a * inner.c + outer.c * inner.d;
  r.tx = outer.a * inner.tx + outer.c * inner.ty + outer.tx;
  r.b = outer.b * inner.a + outer.d * inner.b;
  r.d = outer.b * inner.c + outer.d * inner.d;
  r.ty = outer.b * inner.tx + outer.d * inner.ty + outer.ty;
  return r;
}

Affine FromStored(const float m[6]) { return {m[0], m[1], m[2], m[3], m[4], m[5]}; }

// The sprite's placement of stored coordinates: origin, scale to pixels, turn, position.
Affine SpriteTransform(float xo, float yo, float x, float y, float xscale, float yscale, float angle) {
  const float rad = angle * 3.1415927f / 180.0f, cs = std::cos(rad), sn = std::sin(rad);
  const float sx = kVectorScale * xscale, sy = kVectorScale * yscale;
  // The origin comes in pixels and is turned into stored units because it is added before the
  // scale: xo = 8 becomes -160, which the 0.05 brings back to 8 pixels.
  const float ox = -xo / kVectorScale, oy = -yo / kVectorScale;
  // rotate(scale(p + o)): counter-clockwise on the y-down screen.
  Affine r;
  r.a = cs * sx;
  r.c = sn * sy;
  r.b = -sn * sx;
  r.d = cs * sy;
  // The origin offset passes through the scale and turn before the position is added, so the
  // origin itself lands on (x, y) at any angle.
  r.tx = r.a * ox + r.c * oy + x;
  r.ty = r.b * ox + r.d * oy + y;
  return r;
}

// A factor of 256 means one and an offset of 0 means none, so a default value leaves the colour to
// the draw colour alone.
struct ColourTransform {
  int32_t multiply[4] = {256, 256, 256, 256};
  int32_t add[4] = {0, 0, 0, 0};
};

// Each channel c of `colour` (red low, alpha high): c * d / 256 with d the same channel
// of `draw`, then clamp(c * m / 256 + o).
uint32_t Transform(uint32_t colour, uint32_t draw, const ColourTransform& t, bool fringe) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    const int32_t c = int32_t((colour >> (8 * k)) & 0xFF);
    const int32_t d = fringe && k == 3 ? 0 : int32_t((draw >> (8 * k)) & 0xFF);
    const int32_t o = fringe && k == 0 ? 0 : t.add[k];
    // Both divisions truncate. With c = 200, d = 255, m = 128 and o = 10: 51000 / 256 = 199, then
    // 199 * 128 / 256 = 99, and 109 in the end. A full 255 under a full draw colour comes out as
    // 254.
    const int32_t v = ((c * d) / 256) * t.multiply[k] / 256 + o;
    out |= uint32_t(std::clamp(v, 0, 255)) << (8 * k);
  }
  return out;
}

// A staging vertex for both formats; Emit rearranges it into the layout the batch wants.
struct Vertex {
  float x, y, u, v;
  uint32_t colour;
};

void Emit(std::vector<Vertex>& out, D3DTexture* texture) {
  if (out.empty()) return;
  const float z = GR_GetDepth();
  // Rounding down to a multiple of three keeps a triangle from being split between two
  // allocations: 1000 becomes 999. The floor of 3 keeps the step from being zero, which would loop
  // for ever.
  const int limit = std::max(3, GR_Batch_MaxVerts() / 3 * 3);
  for (size_t from = 0; from < out.size(); from += size_t(limit)) {
    const int n = int(std::min(out.size() - from, size_t(limit)));
    if (texture) {
      auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, texture, 24, n));
      if (!v) return;
      for (int i = 0; i < n; ++i) {
        const Vertex& s = out[from + size_t(i)];
        // This layout puts the texture coordinates and colour before the position, six 4-byte
        // values in all, matching the stride of 24. The untextured one below has four, for 16.
        v[i] = {s.u, s.v, s.colour, s.x, s.y, z};
      }
    } else {
      auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, n));
      if (!v) return;
      for (int i = 0; i < n; ++i) {
        const Vertex& s = out[from + size_t(i)];
        v[i] = {s.x, s.y, z, s.colour};
      }
    }
  }
  out.clear();
}

// What stays the same for all meshes of one object. DrawVector and DrawShape fill it by position,
// so a new or moved field must be matched in both.
struct ShapeDraw {
  const CSprite* sprite;
  const VectorData* data;
  Affine m;
  uint32_t drawColour;  // the colour word with its alpha
  ColourTransform colour;
  bool fringes;
  float fringeFactor;
};

// Texture and coordinates of a fill; false when the fill cannot draw (a bitmap without a
// texture, an empty style).
bool FillSource(const ShapeDraw& s, const VectorFillStyle& f, D3DTexture** texture, Affine* uv, bool* clamp,
                float* solidU, float* solidV) {
  *clamp = true;
  *texture = nullptr;
  switch (f.type) {
    case 1: {
      // Solid fills sample the first page entry's top-left texel when the sprite has one.
      const TexturePageEntry* e = s.sprite->pageEntries.empty() ? nullptr : s.sprite->pageEntries[0];
      const GRTexture* t = e ? GR_Texture_Get(e->page) : nullptr;
      // With no page to sample, the texture stays null and the call still succeeds: Emit then uses
      // the untextured format and the fill shows its vertex colour.
      if (t) {
        *texture = t->texture;
        *solidU = float(e->x) * t->texelWidth;
        *solidV = float(e->y) * t->texelHeight;
      }
      return true;
    }
    case 2: {
      Affine g = FromStored(f.matrix);
      Affine scale;
      // The gradient matrix takes a stored point into a square from -16384 to 16384, which this
      // maps to texture coordinates: -16384 gives 0, 0 gives 0.5 and 16384 gives 1.
      scale.a = scale.d = 1.0f / 32768.0f;
      scale.tx = scale.ty = 0.5f;
      *uv = Compose(scale, g);
      int id = f.texture;
      const TexturePageEntry* e = f.pageEntry >= 0 && size_t(f.pageEntry) < s.sprite->pageEntries.size()
                                      ? s.sprite->pageEntries[size_t(f.pageEntry)]
                                      : nullptr;
      if (e) {
        const GRTexture* t = GR_Texture_Get(e->page);
        if (!t) return false;
        // Maps 0..1 onto the entry's part of its page. The w - 1 and h - 1 make coordinate 1 fall
        // on the last texel: an entry 256 wide at x = 10 spans 10 to 265.
        Affine into;
        into.a = float(e->w - 1) * t->texelWidth;
        into.d = float(e->h - 1) * t->texelHeight;
        into.tx = float(e->x) * t->texelWidth;
        into.ty = float(e->y) * t->texelHeight;
        *uv = Compose(into, *uv);
        // The page replaces the gradient's own texture, since the coordinates now refer to it.
        id = e->page;
      }
      *texture = GR_Texture_GetD3D(id);
      return *texture != nullptr;
    }
    case 3: {
      // -1 means that Vector_Read found no earlier item with the fill's id.
      if (f.bitmapItem < 0 || size_t(f.bitmapItem) >= s.data->items.size()) return false;
      const VectorItem& bitmap = s.data->items[size_t(f.bitmapItem)];
      *uv = FromStored(f.matrix);
      *clamp = f.bitmapSubKind == 1 || f.bitmapSubKind == 3;
      if (bitmap.texture >= 0) {
        // Bitmap pixels to the texture's coordinates (its device texture may be larger
        // than the image).
        const GRTexture* own = GR_Texture_Get(bitmap.texture);
        if (!own || !own->texture) return false;
        Affine scale;
        scale.a = own->texelWidth;
        scale.d = own->texelHeight;
        *uv = Compose(scale, *uv);
        *texture = own->texture;
        return true;
      }
      const TexturePageEntry* e = bitmap.pageEntry >= 0 && size_t(bitmap.pageEntry) < s.sprite->pageEntries.size()
                                      ? s.sprite->pageEntries[size_t(bitmap.pageEntry)]
                                      : nullptr;
      const GRTexture* t = e ? GR_Texture_Get(e->page) : nullptr;
      // A non-null t implies a non-null e, so the entry can be read here. The frame sizes are
      // tested because they are divisors just below.
      if (!t || e->frameWidth <= 0 || e->frameHeight <= 0) return false;
      Affine into;
      // The matrix yields pixels of the original image, while the page may hold it at another
      // size: with w = 32 and frameWidth = 64, pixel 64 lands 32 texels into the entry.
      into.a = float(e->w) / float(e->frameWidth) * t->texelWidth;
      into.d = float(e->h) / float(e->frameHeight) * t->texelHeight;
      into.tx = float(e->x) * t->texelWidth;
      into.ty = float(e->y) * t->texelHeight;
      *uv = Compose(into, *uv);
      *texture = t->texture;
      return true;
    }
  }
  return false;
}

void DrawMesh(const ShapeDraw& s, const VectorMesh& mesh, const VectorSubshape& sub, std::vector<Vertex>& out) {
  if (mesh.fill >= 0 && !mesh.triangles.empty()) {
    const VectorFillStyle& f = sub.fills[size_t(mesh.fill)];
    D3DTexture* texture = nullptr;
    Affine uv;
    bool clamp = true;
    float su = 0, sv = 0;
    if (FillSource(s, f, &texture, &uv, &clamp, &su, &sv)) {
      // Gradients and bitmaps start from white because their colour comes from the texture; the
      // draw colour and the object's transform still reach them through the vertex colour.
      const uint32_t base = f.type == 1 ? f.colour : 0xFFFFFFFFu;
      const uint32_t inner = Transform(base, s.drawColour, s.colour, false);
      const uint32_t outer = Transform(base, s.drawColour, s.colour, true);
      const uint32_t address = clamp ? kAddressClamp : kAddressWrap;
      // Emit follows within this call, so each mesh is queued under the address mode its own fill
      // asked for.
      GR_State_SetSamplerState(0, SS_CLAMPU, address);
      GR_State_SetSamplerState(0, SS_CLAMPV, address);
      auto vertex = [&](uint16_t k, float dx, float dy, uint32_t colour) {
        const float px = mesh.points[2 * size_t(k)], py = mesh.points[2 * size_t(k) + 1];
        Vertex v;
        s.m.Apply(px, py, &v.x, &v.y);
        // The offset is a direction, so it takes the matrix's scale and turn but not its
        // translation.
        v.x += s.m.a * dx + s.m.c * dy;
        v.y += s.m.b * dx + s.m.d * dy;
        if (f.type == 1) {
          v.u = su;
          v.v = sv;
        } else {
          // Taken from the unmoved point, so a fringe vertex repeats the texture coordinates of
          // the edge it grows from.
          uv.Apply(px, py, &v.u, &v.v);
        }
        v.colour = colour;
        return v;
      };
      for (uint16_t k : mesh.triangles) out.push_back(vertex(k, 0, 0, inner));
      // Each boundary segment (two edge records) fades out across its fringe.
      if (s.fringes)
        for (size_t e = 0; e + 3 < mesh.fillEdges.size(); e += 4) {
          // Two pairs make one segment: the inner vertex and fringe offset of its one end, then of
          // its other. A remainder of fewer than four values is ignored.
          const uint16_t a = mesh.fillEdges[e], fa = mesh.fillEdges[e + 1];
          const uint16_t b = mesh.fillEdges[e + 2], fb = mesh.fillEdges[e + 3];
          const float k = s.fringeFactor;
          const Vertex ia = vertex(a, 0, 0, inner), ib = vertex(b, 0, 0, inner);
          const Vertex oa = vertex(a, mesh.fringe[2 * size_t(fa)] * k, mesh.fringe[2 * size_t(fa) + 1] * k, outer);
          const Vertex ob = vertex(b, mesh.fringe[2 * size_t(fb)] * k, mesh.fringe[2 * size_t(fb) + 1] * k, outer);
          // The strip between the edge and its displaced copy, as two triangles sharing the
          // diagonal from ia to ob. The blend from `inner` to `outer` across it makes the fade.
          out.insert(out.end(), {ia, ib, ob, ob, oa, ia});
        }
      Emit(out, texture);
    }
  }
  // Lines are emitted after the fill, so they lie over it. They have no texture, and the zeroed
  // coordinates are never copied out.
  if (mesh.line >= 0 && !mesh.lineTriangles.empty()) {
    const uint32_t colour = Transform(sub.lineColours[size_t(mesh.line)], s.drawColour, s.colour, false);
    for (uint16_t k : mesh.lineTriangles) {
      Vertex v{};
      s.m.Apply(mesh.linePoints[2 * size_t(k)], mesh.linePoints[2 * size_t(k) + 1], &v.x, &v.y);
      v.colour = colour;
      out.push_back(v);
    }
    Emit(out, nullptr);
  }
}

void DrawItem(const ShapeDraw& s, const VectorItem& item) {
  // Kept between calls to reuse its memory, so this function must not run on two threads at once.
  static std::vector<Vertex> scratch;
  for (const VectorSubshape& sub : item.subshapes)
    for (const VectorMesh& mesh : sub.meshes) {
      // 16-bit indices cannot name more than 65536 vertices. Only the mesh concerned is passed
      // over; the rest of the shape still draws.
      if (mesh.points.size() / 2 > 65536) {
        DebugConsole->Output("SWF subshape has too many verts!!\n");
        continue;
      }
      if (mesh.fringe.size() / 2 > 65536) {
        DebugConsole->Output("SWF subshape has too many aa verts!!\n");
        continue;
      }
      DrawMesh(s, mesh, sub, scratch);
    }
}

// The stencil states the timeline's masks change.
struct SavedStates {
  uint32_t render[6];
  uint32_t sampler[2];
  static constexpr int kStates[6] = {RS_STENCILENABLE, RS_STENCILFUNC, RS_STENCILPASS, RS_STENCILREF,
                                     RS_COLORWRITEENABLE, RS_ZWRITEENABLE};
  // Construction takes the snapshot, so it has to come before the first state change. Nothing is
  // put back until Restore is called: there is no destructor to do it.
  SavedStates() {
    for (int i = 0; i < 6; ++i) render[i] = GR_State_GetRenderState(kStates[i]);
    sampler[0] = GR_State_GetSamplerState(0, SS_CLAMPU);
    sampler[1] = GR_State_GetSamplerState(0, SS_CLAMPV);
  }
  void Restore() const {
    for (int i = 0; i < 6; ++i) GR_State_SetRenderState(kStates[i], render[i]);
    GR_State_SetSamplerState(0, SS_CLAMPU, sampler[0]);
    GR_State_SetSamplerState(0, SS_CLAMPV, sampler[1]);
  }
};

// Sets up a pass that either marks the stencil without showing (colour writes off) or draws under
// it. The reference value is left alone, since an always-passing test has no use for it.
void StencilDraw(uint32_t func, uint32_t op, bool colourWrites) {
  GR_State_SetRenderState(RS_STENCILENABLE, 1);
  GR_State_SetRenderState(RS_STENCILFUNC, func);
  GR_State_SetRenderState(RS_STENCILPASS, op);
  GR_State_SetRenderState(RS_COLORWRITEENABLE, colourWrites ? 0xF : 0);
}

void StencilTest(size_t stackSize) {
  if (stackSize == 0) {
    GR_State_SetRenderState(RS_STENCILENABLE, 0);
    GR_State_SetRenderState(RS_COLORWRITEENABLE, 0xF);
    return;
  }
  // Each open mask adds one where it covers, so with two open a pixel inside both reads 2 and
  // passes, while one inside just the inner mask reads 1 and is rejected. This counts on a stencil
  // that starts the frame at zero.
  GR_State_SetRenderState(RS_STENCILREF, uint32_t(stackSize));
  StencilDraw(kCmpEqual, kOpKeep, true);
}

}  // namespace

void CSprite::DrawVector(int frame, float xo, float yo, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha) {
  const VectorData* data = vectorData;
  if (!data || data->items.empty() || !data->hasTimeline || data->timeline.frameCount <= 0) return;
  int f = frame % data->timeline.frameCount;
  // The remainder of a negative number is negative in C++: frame -1 of 10 gives -1 and becomes 9.
  if (f < 0) f += data->timeline.frameCount;
  const VectorFrame& fr = data->timeline.frames[size_t(f)];
  const Affine sprite = SpriteTransform(xo, yo, x, y, xscale, yscale, angle);
  // The added half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The result replaces the top
  // byte of `colour`, whatever that held.
  const uint32_t a = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
  const uint32_t drawColour = (colour & 0xFFFFFF) | (a << 24);
  const SavedStates saved;
  // Points into the frame's own objects, which do not change during the call. The last entry is
  // the innermost mask.
  std::vector<const VectorObject*> masks;
  auto drawObject = [&](const VectorObject& o, bool fringes) {
    if (!o.shown) return;
    // The object's matrix works in stored units and so goes inside; the sprite's placement, which
    // scales to pixels, goes outside.
    ShapeDraw s{this, data, Compose(sprite, FromStored(o.matrix)), drawColour, {}, fringes,
                g_DrawSwitches.vectorAALevel};
    std::copy(o.multiply, o.multiply + 4, s.colour.multiply);
    std::copy(o.add, o.add + 4, s.colour.add);
    DrawItem(s, data->items[size_t(o.item)]);
  };
  // Ends the masks that do not reach `depth`: one with clipDepth 5 still covers an object at depth
  // 5 and goes when depth 6 arrives. This needs the objects in rising depth, as the frame lists
  // them.
  auto popMasksBelow = [&](int32_t depth) {
    while (!masks.empty() && masks.back()->clipDepth < depth) {
      const VectorObject* m = masks.back();
      // Drawing the same shape again with a decrement undoes exactly what it added. Its geometry
      // must match the first pass, hence no fringes in either.
      StencilDraw(kCmpAlways, kOpDecrement, false);
      drawObject(*m, false);
      masks.pop_back();
      StencilTest(masks.size());
    }
  };
  StencilTest(0);
  for (const VectorObject& o : fr.objects) {
    popMasksBelow(o.depth);
    if (o.clipDepth > 0) {
      masks.push_back(&o);
      // The increment ignores the masks already open, so it also marks pixels outside them. The
      // equality test rejects those, and the later decrement needs no knowledge of the nesting.
      StencilDraw(kCmpAlways, kOpIncrement, false);
      drawObject(o, false);
      StencilTest(masks.size());
      continue;
    }
    drawObject(o, g_DrawSwitches.vectorAA);
  }
  // Masks still open after the last object are taken out of the stencil too; otherwise their marks
  // would upset the next sprite that uses masks.
  popMasksBelow(INT32_MAX);
  saved.Restore();
}

void CSprite::DrawShape(int32_t shape, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha) {
  const VectorData* data = vectorData;
  if (!data) return;
  // Shared by all sprites and one level deep: a second -1 before the -2 overwrites the first
  // snapshot.
  static uint32_t savedStates[6];
  static bool masking = false;
  static const int kStates[6] = {RS_STENCILREF, RS_STENCILENABLE, RS_STENCILFUNC, RS_STENCILPASS,
                                 RS_COLORWRITEENABLE, RS_ZWRITEENABLE};
  // -1 and -2 are commands, not shapes: the first saves the states, the second puts them back, and
  // the caller may change them in between. A sprite without vector data has returned before this
  // and ignores both.
  if (shape == -1) {
    for (int i = 0; i < 6; ++i) savedStates[i] = GR_State_GetRenderState(kStates[i]);
    masking = true;
    return;
  }
  if (shape == -2) {
    // A -2 without an earlier -1 must not write back states that were never saved.
    if (masking)
      for (int i = 0; i < 6; ++i) GR_State_SetRenderState(kStates[i], savedStates[i]);
    masking = false;
    return;
  }
  for (const VectorItem& item : data->items) {
    if (item.id != shape || item.type != 1) continue;
    const uint32_t a = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    // The shape is placed by its own coordinates: origin zero, no timeline matrix, and an
    // unchanged colour transform from the empty braces.
    ShapeDraw s{this, data, SpriteTransform(0, 0, x, y, xscale, yscale, angle), (colour & 0xFFFFFF) | (a << 24), {},
                g_DrawSwitches.vectorAA, g_DrawSwitches.vectorAALevel};
    DrawItem(s, item);
    return;
  }
}

bool CSprite::VectorCollision(int32_t shape, float x, float y, float angle, float xscale, float yscale, float px,
                              float py) {
  return vectorData && Vector_Collision(*vectorData, shape, x, y, angle, xscale, yscale, px, py);
}

void CSprite::FreeVectorData() {
  if (!vectorData) return;
  // The texture ids live in the data, so they have to be released before it is deleted or nothing
  // could name them any more.
  Vector_FreeTextures(vectorData);
  delete vectorData;
  vectorData = nullptr;
}

bool CSprite::LoadVectorData(const uint8_t* block, size_t size, int xo, int yo, bool fromFile, const char** why) {
  // The old data goes first, so a failed load leaves the sprite with no vector data and a frame
  // count of zero, not with its former picture.
  FreeVectorData();
  auto* data = new VectorData();
  if (!Vector_Read(block, size, data, why)) {
    delete data;
    frameCount = 0;
    return false;
  }
  vectorData = data;
  Vector_MakeTextures(data);
  vectorLoaded = true;
  const VectorTimeline& t = data->timeline;
  if (t.maskCount > 0) {
    width = t.maskWidth;
    height = t.maskHeight;
    // A file load lets the presence of masks decide `precise`; otherwise the sprite's present
    // setting stands and the masks are copied only if it asks for them.
    if (fromFile) precise = true;
    if (precise) {
      FreeMasks();
      maskData.clear();
      // The masks are laid end to end, each width * height bytes, so mask i starts at i * width *
      // height.
      for (const auto& m : t.masks) maskData.insert(maskData.end(), m.begin(), m.end());
      maskCount = t.maskCount;
      masksReady = true;
      // Equal counts mean one mask for each frame; a single mask for twelve frames leaves this
      // false.
      maskPerFrame = maskCount == t.frameCount;
    }
  } else {
    width = int32_t(t.right);
    height = int32_t(t.bottom);
    if (fromFile) precise = false;
  }
  if (fromFile) {
    bboxMode = 0;
    preload = true;
  }
  // Otherwise the sprite keeps the box and origin it already had, and the radius below is worked
  // out from those.
  if (fromFile || precise) {
    bboxLeft = int32_t(t.left);
    bboxRight = int32_t(t.right);
    bboxTop = int32_t(t.top);
    bboxBottom = int32_t(t.bottom);
    xOrigin = xo;
    yOrigin = yo;
  }
  frameCount = t.frameCount;
  transparent = true;
  // The farthest corner of the box from the origin, toward zero.
  float r = 0;
  // Runs after the box and origin are settled. A box from (0, 0) to (30, 40) with its origin at
  // (0, 0) gives 50, and the fraction is dropped when the radius is stored.
  for (int32_t cx : {bboxLeft, bboxRight})
    for (int32_t cy : {bboxTop, bboxBottom}) {
      const float dx = float(cx - xOrigin), dy = float(cy - yOrigin);
      r = std::max(r, std::sqrt(dx * dx + dy * dy));
    }
  cullRadius = int32_t(r);
  return true;
}
