// The shape, primitive, colour and draw-state builtins, and the family's shared helpers.
// Each reads its arguments with the VXG* getters and forwards to the draw state, the
// shapes or the GPU state record.
#include <cmath>
#include <cstdlib>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "draw/draw_state.h"
#include "draw/graphic_functions.h"
#include "draw/draw_services.h"
#include "scene/draw_room.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_frame.h"
#include "gfx/matrix_transform.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "shell/frame_stages.h"
#include "scene/path.h"
#include "visual/sprite.h"

namespace {
inline float F(RValue* a, int i) { return VXGF(a, i); }
inline int32_t I(RValue* a, int i) { return VXGI32(a, i); }
inline bool B(RValue* a, int i) { return VXGB(a, i); }
inline uint32_t U(RValue* a, int i) { return static_cast<uint32_t>(VXGI32(a, i)); }
}  // namespace

// ---- shared helpers ---------------------------------------------------------------------------
void RValue_MakeRealArray(RValue* result, int count, const double* values) {
  RValue_MakeMixedArray(result, count, values, nullptr);
}

void RValue_MakeMixedArray(RValue* result, int count, const double* values, const char* const* texts) {
  RValue_MakeArray(result);
  if (count <= 0) {
    // One empty row, so the value still reads as a one-dimensional array.
    RefArray* a = result->arr;
    a->rows = static_cast<RefArrayRow*>(std::calloc(1, sizeof(RefArrayRow)));
    if (!a->rows) std::abort();
    a->rowCount = 1;
    return;
  }
  for (int i = count - 1; i >= 0; --i) {  // the last first: the row grows once
    RValue* e = RValue_ElementPtrForWrite(result, i);
    if (texts && texts[i]) RValue_MakeString(e, texts[i]);
    else RValue_MakeReal(e, values[i]);
  }
}

void RValue_MakeTextureUVs(RValue* result, const TexturePageEntry* e, const GRTexture* t) {
  if (!e || !t) {
    const double whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    RValue_MakeRealArray(result, 8, whole);
    return;
  }
  const float tw = t->texelWidth, th = t->texelHeight;
  const double uvs[8] = {
      float(e->x) * tw,
      float(e->y) * th,
      float(e->x + e->cropWidth) * tw,
      float(e->y + e->cropHeight) * th,
      double(e->xOffset),
      double(e->yOffset),
      e->frameWidth ? double(e->w) / double(e->frameWidth) : 0.0,
      e->frameHeight ? double(e->h) / double(e->frameHeight) : 0.0,
  };
  RValue_MakeRealArray(result, 8, uvs);
}

void Pixels_SwapRedBlue(uint8_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t n = size_t(width) * size_t(height);
  for (size_t i = 0; i < n; ++i) std::swap(pixels[4 * i], pixels[4 * i + 2]);
}

void Pixels_SetOpaque(uint8_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t n = size_t(width) * size_t(height);
  for (size_t i = 0; i < n; ++i) pixels[4 * i + 3] = 255;
}

int32_t MakeColourRGB(int32_t red, int32_t green, int32_t blue) {
  // Wrapping 32-bit arithmetic, no masking: out-of-range channels spill into the next.
  const uint32_t c = ((static_cast<uint32_t>(blue) << 8) + static_cast<uint32_t>(green)) << 8;
  return static_cast<int32_t>(c + static_cast<uint32_t>(red));
}

// ---- shapes -------------------------------------------------------------------------------------
BUILTIN(F_DrawPoint) { GR_Draw_Point(F(arg, 0), F(arg, 1)); }
BUILTIN(F_DrawPointColour) { GR_Draw_PointColour(F(arg, 0), F(arg, 1), U(arg, 2)); }
BUILTIN(F_DrawLine) { GR_Draw_Line(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3)); }
BUILTIN(F_DrawLineColour) {
  GR_Draw_LineColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), U(arg, 4), U(arg, 5));
}
BUILTIN(F_DrawLineWidth) { GR_Draw_LineWidth(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4)); }
BUILTIN(F_DrawLineWidthColour) {
  GR_Draw_LineWidthColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), U(arg, 5), U(arg, 6));
}
BUILTIN(F_DrawArrow) { GR_Draw_Arrow(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4)); }
BUILTIN(F_DrawRectangle) { GR_Draw_Rectangle(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), B(arg, 4)); }
BUILTIN(F_DrawRectangleColour) {
  GR_Draw_RectangleColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), U(arg, 4), U(arg, 5), U(arg, 6), U(arg, 7),
                          B(arg, 8));
}
BUILTIN(F_DrawRoundRect) { GR_Draw_RoundRect(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), 10.0f, 10.0f, B(arg, 4)); }
BUILTIN(F_DrawRoundRectColour) {
  GR_Draw_RoundRectColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), 10.0f, 10.0f, U(arg, 4), U(arg, 5), B(arg, 6));
}
BUILTIN(F_DrawRoundRectExt) {
  GR_Draw_RoundRect(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6) > 0.0f);
}
BUILTIN(F_DrawRoundRectColourExt) {
  GR_Draw_RoundRectColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), U(arg, 6), U(arg, 7),
                          B(arg, 8));
}
BUILTIN(F_DrawCircle) { GR_Draw_Circle(F(arg, 0), F(arg, 1), F(arg, 2), B(arg, 3)); }
BUILTIN(F_DrawCircleColour) {
  GR_Draw_CircleColour(F(arg, 0), F(arg, 1), F(arg, 2), U(arg, 3), U(arg, 4), B(arg, 5));
}
BUILTIN(F_DrawEllipse) { GR_Draw_Ellipse(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), B(arg, 4)); }
BUILTIN(F_DrawEllipseColour) {
  GR_Draw_EllipseColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), U(arg, 4), U(arg, 5), B(arg, 6));
}
BUILTIN(F_DrawTriangle) {
  GR_Draw_Triangle(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6) > 0.0f);
}
BUILTIN(F_DrawTriangleColour) {
  GR_Draw_TriangleColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), U(arg, 6), U(arg, 7),
                         U(arg, 8), B(arg, 9));
}
BUILTIN(F_DrawButton) { GR_Draw_Button(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), B(arg, 4)); }
BUILTIN(F_DrawHealthBar) {
  const float x1 = F(arg, 0), y1 = F(arg, 1), x2 = F(arg, 2), y2 = F(arg, 3), amount = F(arg, 4);
  const uint32_t back = U(arg, 5), minC = U(arg, 6), maxC = U(arg, 7);
  const int32_t direction = I(arg, 8);
  const bool showBack = B(arg, 9), showBorder = B(arg, 10);
  GR_Draw_Healthbar(x1, y1, x2, y2, amount, back, minC, Colour_Merge(minC, maxC, 0.5f), maxC, direction, showBack,
                    showBorder);
}
BUILTIN(F_DrawClear) { GR_Draw_Clear(U(arg, 0) | 0xff000000u); }
BUILTIN(F_DrawClearAlpha) { GR_Draw_ClearAlpha(U(arg, 0), F(arg, 1)); }

// ---- primitive runs ----------------------------------------------------------------------------
BUILTIN(F_DrawPrimitiveBegin) { GR_Primitive_Begin(I(arg, 0), -1); }
BUILTIN(F_DrawPrimitiveBeginTexture) { GR_Primitive_Begin(I(arg, 0), VXGPtr(arg, 1)); }
BUILTIN(F_DrawVertex) { GR_Primitive_Vertex(F(arg, 0), F(arg, 1)); }
BUILTIN(F_DrawVertexColour) { GR_Primitive_VertexColour(F(arg, 0), F(arg, 1), U(arg, 2), F(arg, 3)); }
BUILTIN(F_DrawVertexTexture) { GR_Primitive_VertexTexture(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3)); }
BUILTIN(F_DrawVertexTextureColour) {
  GR_Primitive_VertexTextureColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), U(arg, 4), F(arg, 5));
}
BUILTIN(F_DrawPrimitiveEnd) { GR_Primitive_End(); }

// ---- draw state ----------------------------------------------------------------------------------
BUILTIN(F_DrawSetColour) { GR_Draw_SetColour(I(arg, 0)); }
BUILTIN(F_DrawGetColour) { RValue_MakeReal(&result, GR_Draw_GetColour() & 0xffffffu); }
BUILTIN(F_DrawSetAlpha) { GR_Draw_SetAlpha(F(arg, 0)); }
BUILTIN(F_DrawGetAlpha) { RValue_MakeReal(&result, GR_Draw_GetAlpha()); }
BUILTIN(F_DrawSetCirclePrecision) { GR_Draw_SetCirclePrecision(I(arg, 0)); }
BUILTIN(F_DrawGetCirclePrecision) { RValue_MakeReal(&result, GR_Draw_GetCirclePrecision()); }
BUILTIN(F_DrawSetBlendMode) { GR_State_SetBlendMode(I(arg, 0)); }
BUILTIN(F_DrawSetBlendModeExt) { GR_State_SetBlendModeExt(I(arg, 0), I(arg, 1)); }
BUILTIN(F_DrawSetColourWriteEnable) { GR_State_SetColourWrite(B(arg, 0), B(arg, 1), B(arg, 2), B(arg, 3)); }
BUILTIN(F_DrawSetAlphaTest) { GR_State_SetAlphaTest(B(arg, 0)); }
BUILTIN(F_DrawSetAlphaTestRefValue) { GR_State_SetAlphaRef(I(arg, 0)); }
BUILTIN(F_DrawGetAlphaTest) { RValue_MakeReal(&result, GR_State_GetAlphaTest() ? 1.0 : 0.0); }
BUILTIN(F_DrawGetAlphaTestRefValue) {
  RValue_MakeReal(&result, static_cast<double>(static_cast<uint32_t>(GR_State_GetAlphaRef())));
}
// The frame loop skips its draw stage while this is off (and a game save keeps it).
BUILTIN(F_DrawEnableDrawEvent) { g_Frame.drawEnabled = B(arg, 0); }
BUILTIN(F_DrawEnableSwfAA) { g_VectorAAEnabled = B(arg, 0); }
BUILTIN(F_DrawSetSwfAALevel) {
  const float level = F(arg, 0);
  g_VectorAALevel = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
}
BUILTIN(F_DrawGetSwfAALevel) { RValue_MakeReal(&result, g_VectorAALevel); }
BUILTIN(F_DrawEnableSkeletonBlendModes) {
  g_SkeletonBlendModes = B(arg, 0);
  RValue_MakeReal(&result, -1.0);
}
BUILTIN(F_DrawGetEnableSkeletonBlendModes) { RValue_MakeReal(&result, g_SkeletonBlendModes ? 1.0 : 0.0); }
BUILTIN(F_ShaderEnableCornerId) { GR_Draw_SetCornerIdMode(B(arg, 0)); }

// ---- colours --------------------------------------------------------------------------------------
BUILTIN(F_MakeColourRGB) { RValue_MakeReal(&result, MakeColourRGB(I(arg, 0), I(arg, 1), I(arg, 2))); }
BUILTIN(F_MakeColourHSV) {
  const float h = F(arg, 0), s = F(arg, 1), v = F(arg, 2);
  RValue_MakeReal(&result, Colour_FromHSVTriple(Colour_MakeHSVTriple(h, s, v)));
}
BUILTIN(F_MergeColour) { RValue_MakeReal(&result, Colour_Merge(U(arg, 0), U(arg, 1), F(arg, 2))); }
BUILTIN(F_ColourGetRed) { RValue_MakeReal(&result, U(arg, 0) & 0xff); }
BUILTIN(F_ColourGetGreen) { RValue_MakeReal(&result, (U(arg, 0) >> 8) & 0xff); }
BUILTIN(F_ColourGetBlue) { RValue_MakeReal(&result, (U(arg, 0) >> 16) & 0xff); }
BUILTIN(F_ColourGetHue) { RValue_MakeReal(&result, Colour_ToHSVTriple(U(arg, 0)).h); }
BUILTIN(F_ColourGetSaturation) { RValue_MakeReal(&result, Colour_ToHSVTriple(U(arg, 0)).s); }
BUILTIN(F_ColourGetValue) { RValue_MakeReal(&result, Colour_ToHSVTriple(U(arg, 0)).v); }

// ---- read-back, paths, vector shapes -------------------------------------------------------------
namespace {
uint32_t PixelAtRoom(float x, float y) {
  int px = 0, py = 0;
  Draw_GetServices().roomToWindow(g_Render.viewCurrent, x, y, &px, &py);
  return GR_GetPixelExt(px, py);
}
}  // namespace

BUILTIN(F_DrawGetPixelExt) { RValue_MakeReal(&result, PixelAtRoom(F(arg, 0), F(arg, 1))); }
BUILTIN(F_DrawGetPixel) { RValue_MakeReal(&result, PixelAtRoom(F(arg, 0), F(arg, 1)) & 0xffffffu); }

namespace {
// The path as a line strip in the colour word: one point per 4 pixels of its length, from
// its start to its end (a closed path returns to its start, one point more). Unless
// absolute, the path is moved so that it starts at (x, y).
void DrawPath(const CPath& path, float x, float y, bool absolute) {
  const int n = static_cast<int>(std::lround(path.GetLength() / 4.0f));
  const int points = path.Closed() ? n + 1 : n;
  if (n < 1 || points < 2) return;
  const PathPoint start = path.GetPosition(0.0f);
  const float dx = absolute ? 0.0f : x - start.x, dy = absolute ? 0.0f : y - start.y;
  const float steps = static_cast<float>(path.Closed() ? n : n - 1);
  const uint32_t c = GR_Draw_GetColour();
  const float z = GR_DrawDepth();
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_LINESTRIP, nullptr, 16, points));
  for (int i = 0; i < points; ++i) {
    const PathPoint p = path.GetPosition(static_cast<float>(i) / steps);
    v[i] = {p.x + dx, p.y + dy, z, c};
  }
}
}  // namespace

BUILTIN(F_DrawPath) {
  const int32_t index = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2);
  const bool absolute = B(arg, 3);
  const CPath* path = Path_Find(index);
  if (!path) {
    Error_Report("Trying to drawn non-existing path.", false);
    return;
  }
  DrawPath(*path, x, y, absolute);
}

BUILTIN(F_CollisionShape) {
  const int32_t sprite = I(arg, 0), shape = I(arg, 1);
  const float x = F(arg, 2), y = F(arg, 3), angle = F(arg, 4), xs = F(arg, 5), ys = F(arg, 6), px = F(arg, 7),
              py = F(arg, 8);
  if (!Sprite_Exists(sprite)) {
    Error_Report("Trying to draw non-existing sprite.", false);
    RValue_MakeBool(&result, false);
    return;
  }
  RValue_MakeBool(&result, Draw_GetServices().vectorCollision(sprite, shape, x, y, angle, xs, ys, px, py));
}

BUILTIN(F_DrawShape) {
  const int32_t sprite = I(arg, 0);
  // Every argument is read (and type-checked) before the sprite is looked at.
  for (int i : {1, 2, 3, 9, 10}) I(arg, i);
  for (int i : {4, 5, 6, 7, 8, 11}) F(arg, i);
  if (!Sprite_Exists(sprite)) {
    Error_Report("Trying to draw non-existing sprite.", false);
    return;
  }
  Draw_GetServices().vectorDrawShape(sprite, arg);
}

BUILTIN(F_DrawShapeString) {
  const int32_t sprite = I(arg, 0);
  I(arg, 1);
  VXGS(arg, 2);
  for (int i : {3, 4, 5, 6, 7, 10}) F(arg, i);
  I(arg, 8);
  I(arg, 9);
  // Its drawing operation is empty: only the sprite check remains.
  if (!Sprite_Exists(sprite)) Error_Report("Trying to draw non-existing sprite.", false);
}
