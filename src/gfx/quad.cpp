// Textured quad drawing. See quad.h.
#include "gfx/quad.h"

#include <algorithm>
#include <cmath>

#include "gfx/draw_colour.h"
#include "gfx/gfx_services.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_targets.h"
#include "gfx/matrix_transform.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"


namespace {

// Angles in this code are radians, as Rot passes them straight to sincosf. Below 0.001 the
// rotation is skipped, which misplaces a corner 1000 pixels from the pivot by less than 1 pixel.
constexpr float kThreshold = 0.001f;
// The tighter limit of the two general forms: an angle of 0.0005 is turned there and ignored by
// the other rotated draws.
constexpr float kThresholdGeneral = 0.0001f;

// Sine and cosine of a float angle in one single-precision call: both within an ulp of
// the double-precision results rounded to float, at a fraction of their cost.
struct Rot {
  float c, s;
  explicit Rot(float angle) { sincosf(angle, &s, &c); }
};

// alpha x 255 truncated toward zero, clamped.
uint32_t AlphaTrunc(float alpha) {
  const float a = alpha * 255.0f;
  // Written as a negated test so that NaN also ends up as 0; converting NaN to an integer would be
  // undefined. An alpha of 0.5 gives 127.5 and so 127.
  if (!(a > 0.0f)) return 0;
  return a >= 255.0f ? 255u : uint32_t(a);
}

// alpha x 255 clamped, then rounded to the nearest integer.
uint32_t AlphaRound(float alpha) {
  float a = std::clamp(alpha * 255.0f, 0.0f, 255.0f);
  // std::clamp lets NaN through, since both its comparisons are false, so it is caught here before
  // lround.
  if (std::isnan(a)) a = 0.0f;
  // An alpha of 0.5 gives 127.5 and so 128, one more than AlphaTrunc. The draw calls differ in
  // which helper they use, so swapping them changes pixels.
  return uint32_t(std::lround(a));
}

// Replaces whatever the colour carries in its top byte: 0x12FF8040 with alpha 128 becomes
// 0x80FF8040. alphaByte must be 0..255, which both helpers above guarantee.
uint32_t Word(uint32_t colour, uint32_t alphaByte) { return (colour & 0xFFFFFFu) | alphaByte << 24; }

// The image's texture record, or null when refused.
GRTexture* TextureOf(int id) { return GR_Texture_Get(id); }
// Passing a null entry through as a null texture lets the entry draws cover both cases with one
// check, made before they read the entry.
GRTexture* TextureOf(const TexturePageEntry* e) { return e ? GR_Texture_Get(e->page) : nullptr; }

// The common quad: corners relative to (x, y), rotated about it when the angle is not
// below the threshold; six vertices top-left, top-right, bottom-right twice, bottom-left,
// top-left.
void EmitRotated(D3DTexture* tex, float x, float y, float l, float t, float r, float b, float angle, float threshold,
                 float u0, float v0, float u1, float v1, const uint32_t* c, bool opaque = false) {
  float px[4] = {l, r, r, l}, py[4] = {t, t, b, b};
  if (std::fabs(angle) < threshold) {
    for (int i = 0; i < 4; ++i) {
      px[i] += x;
      py[i] += y;
    }
  } else {
    // Positive angles turn counter-clockwise on screen: at a quarter turn the corner (10, 0) has c
    // = 0 and s = 1 and goes to (x, y - 10).
    const Rot rot(angle);
    for (int i = 0; i < 4; ++i) {
      // Both coordinates are copied first, because px[i] is overwritten before the y formula needs
      // the old value.
      const float dx = px[i], dy = py[i];
      px[i] = x + dx * rot.c + dy * rot.s;
      py[i] = y - dx * rot.s + dy * rot.c;
    }
  }
  GR_Texture_EmitQuad(tex, px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3], u0, v0, u1, v1, c[0], c[1], c[2],
                      c[3], opaque);
}

// Spans the stored size w x h, not the crop size, so a page stored at reduced scale is stretched
// over the quad. With x = 64, w = 32 and a texel width of 1/256, u runs from 0.25 to 0.375.
void EntryUV(const TexturePageEntry* e, const GRTexture* t, float* u0, float* v0, float* u1, float* v1) {
  *u0 = float(e->x) * t->texelWidth;
  *v0 = float(e->y) * t->texelHeight;
  *u1 = float(e->x + e->w) * t->texelWidth;
  *v1 = float(e->y + e->h) * t->texelHeight;
}

// A crop size of 0 would draw nothing; entries are shared, so the fix is kept.
void FixCrop(TexturePageEntry* e) {
  if (e->cropWidth == 0) e->cropWidth = 1;
  if (e->cropHeight == 0) e->cropHeight = 1;
}

// Steps shared by the entry's part forms: the rectangle (frame pixels) loses what lies in
// the trimmed-away left and top margins, moving the draw position along the rotated axes.
void ClipToStored(const TexturePageEntry* e, float& left, float& top, float& width, float& height, float& x, float& y,
                  float xScale, float yScale, const Rot& rot) {
  // On entry left counts from the untrimmed frame; on exit it counts from the stored image. With
  // xOffset 10, left 4 and width 20, d is 6: the width drops to 14 and left becomes 0. With left
  // 15 nothing is cut and left becomes 5.
  if (left < e->xOffset) {
    const float d = float(e->xOffset) - left;
    // Goes to zero or below when the rectangle lies wholly inside the margin; GR_TPE_DrawPart
    // tests for that afterwards.
    width -= d;
    // The move is cut to whole pixels: 6 frame pixels at scale 0.75 and angle 0 shift x by 4, not
    // 4.5.
    x += std::trunc(d * rot.c * xScale);
    y -= std::trunc(d * rot.s * yScale);
    left = 0;
  } else {
    left -= e->xOffset;
  }
  if (top < e->yOffset) {
    const float d = float(e->yOffset) - top;
    height -= d;
    // The frame's vertical axis turns with the angle, so a cut at the top moves x as well as y. At
    // a quarter turn the whole move is along x.
    x += std::trunc(d * rot.s * xScale);
    y += std::trunc(d * rot.c * yScale);
    top = 0;
  } else {
    top -= e->yOffset;
  }
}

}  // namespace

// The common end of the quad draws, apart from the tiled ones, which write their own vertices.
// Corners and colours run top-left, top-right, bottom-right, bottom-left, and all four share the
// current draw depth.
void GR_Texture_EmitQuad(D3DTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, float uLeft, float vTop, float uRight, float vBottom, uint32_t c1, uint32_t c2,
                         uint32_t c3, uint32_t c4, bool opaqueTexels) {
  const float z = GR_GetDepth();
  const GRVertexTextured tl{uLeft, vTop, c1, x1, y1, z}, tr{uRight, vTop, c2, x2, y2, z};
  const GRVertexTextured br{uRight, vBottom, c3, x3, y3, z}, bl{uLeft, vBottom, c4, x4, y4, z};
  // When the batch hands out a quad, four vertices in corner order are enough. Null means falling
  // back to a six-vertex triangle list.
  if (GRVertexTextured* q = GR_Batch_AllocQuad(texture, opaqueTexels)) {
    q[0] = tl;
    q[1] = tr;
    q[2] = br;
    q[3] = bl;
    return;
  }
  auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, texture, 24, 6, opaqueTexels));
  // With no room from the batch the quad is dropped without a report, and the draw functions
  // calling this still return true.
  if (!v) return;
  v[0] = tl;
  v[1] = tr;
  v[2] = br;
  // The second triangle starts here. Bottom-right and top-left are repeated, so the quad is split
  // along the diagonal between them.
  v[3] = br;
  v[4] = bl;
  v[5] = tl;
}

bool GR_Texture_Draw(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, float angle,
                     uint32_t colour, float alpha) {
  GRTexture* t = TextureOf(id);
  if (!t) return false;
  // A record without a size is treated as 8 x 8 with texels of 1/8, so the UVs cover 0..1. This is
  // written into the texture record itself, so later draws that use the record see it too.
  if (t->width == 0 || t->height == 0) {
    t->width = t->height = 8;
    t->texelWidth = t->texelHeight = 0.125f;
  }
  // Corners are measured from the origin, which puts the origin on (x, y) and makes it the pivot.
  // Origin 16, width 32 and scale 2 give l = -32 and r = 32. A negative scale puts r left of l and
  // mirrors the image.
  const float l = -xOrigin * xScale, r = l + float(t->width) * xScale;
  const float top = -yOrigin * yScale, b = top + float(t->height) * yScale;
  const uint32_t w = Word(colour, AlphaTrunc(alpha));
  const uint32_t c[4] = {w, w, w, w};
  EmitRotated(t->texture, x, y, l, top, r, b, angle, kThreshold, 0.0f, 0.0f, float(t->width) * t->texelWidth,
              float(t->height) * t->texelHeight, c);
  return true;
}

bool GR_TPE_Draw(TexturePageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                 float angle, uint32_t colour, float alpha) {
  GRTexture* t = TextureOf(e);
  if (!t) return false;
  FixCrop(e);
  // The trimmed margin is added back before scaling, so the origin stays in frame pixels. Offset
  // 4, origin 16, crop width 24 and scale 2 give l = -24 and r = 24.
  const float l = (float(e->xOffset) - xOrigin) * xScale, r = l + float(e->cropWidth) * xScale;
  const float top = (float(e->yOffset) - yOrigin) * yScale, b = top + float(e->cropHeight) * yScale;
  float u0, v0, u1, v1;
  EntryUV(e, t, &u0, &v0, &u1, &v1);
  EmitRotated(t->texture, x, y, l, top, r, b, angle, kThreshold, u0, v0, u1, v1, Colour_QuadCorners(colour, alpha),
              GR_D3D_EntryOpaque(t->texture, e));
  return true;
}

// Takes a rectangle in texels with its top-left corner placed on (x, y), which is also the pivot.
// The rectangle is not clipped to the texture, so UVs can pass outside 0..1.
bool GR_Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t colour, float alpha) {
  GRTexture* t = TextureOf(id);
  if (!t) return false;
  const uint32_t w = Word(colour, AlphaTrunc(alpha));
  const uint32_t c[4] = {w, w, w, w};
  EmitRotated(t->texture, x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, kThreshold, left * t->texelWidth,
              top * t->texelHeight, (left + width) * t->texelWidth, (top + height) * t->texelHeight, c);
  return true;
}

bool GR_TPE_DrawPart(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                     float xScale, float yScale, float angle, uint32_t colour, float alpha) {
  GRTexture* t = TextureOf(e);
  if (!t) return false;
  const Rot rot(angle);
  // Works on this function's own copies of the rectangle and position, and has to come first: the
  // right and bottom limits below compare against the crop size, which needs left and top relative
  // to the stored image.
  ClipToStored(e, left, top, width, height, x, y, xScale, yScale, rot);
  // With crop width 32, left 20 and width 30, the width is cut to 12. A left beyond the crop makes
  // it negative.
  if (left + width > e->cropWidth) width = float(e->cropWidth) - left;
  if (top + height > e->cropHeight) height = float(e->cropHeight) - top;
  // Nothing visible still counts as a successful draw; false is kept for a missing texture.
  if (width <= 0 || height <= 0) return true;
  // The stored image may be smaller than the area it covers (a scaled-down page).
  const float rx = e->cropWidth ? float(e->w) / float(e->cropWidth) : 1.0f;
  const float ry = e->cropHeight ? float(e->h) / float(e->cropHeight) : 1.0f;
  // An entry 16 texels wide covering a crop of 32 has rx = 0.5, so left 8 and width 16 read texels
  // 4 to 12 from the entry's left edge.
  const float u0 = (float(e->x) + rx * left) * t->texelWidth;
  const float u1 = (float(e->x) + rx * left + rx * width) * t->texelWidth;
  const float v0 = (float(e->y) + ry * top) * t->texelHeight;
  const float v1 = (float(e->y) + ry * top + ry * height) * t->texelHeight;
  // Clipped to the stored image: the quad samples only the entry's texels.
  EmitRotated(t->texture, x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, kThreshold, u0, v0, u1, v1,
              Colour_QuadCorners(colour, alpha), GR_D3D_EntryOpaque(t->texture, e));
  return true;
}

bool GR_Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y,
                            float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha) {
  GRTexture* t = TextureOf(id);
  if (!t) return false;
  const uint32_t a = AlphaTrunc(alpha);
  // The corners keep their own colours but share one alpha. They follow the quad order: top-left,
  // top-right, bottom-right, bottom-left.
  const uint32_t c[4] = {Word(c1, a), Word(c2, a), Word(c3, a), Word(c4, a)};
  EmitRotated(t->texture, x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, kThresholdGeneral,
              left * t->texelWidth, top * t->texelHeight, (left + width) * t->texelWidth,
              (top + height) * t->texelHeight, c);
  return true;
}

bool GR_TPE_DrawGeneral(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                        float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha) {
  GRTexture* t = TextureOf(e);
  if (!t) return false;
  const Rot rot(angle);
  ClipToStored(e, left, top, width, height, x, y, xScale, yScale, rot);
  width = std::min(float(e->cropWidth), width);
  height = std::min(float(e->cropHeight), height);
  // Rounds, whereas GR_Texture_DrawGeneral truncates: alpha 0.5 gives 128 here and 127 there.
  const uint32_t a = AlphaRound(alpha);
  uint32_t c[4] = {Word(c1, a), Word(c2, a), Word(c3, a), Word(c4, a)};
  if (GR_Draw_GetCornerIdMode()) {
    // Shaders tell the corners apart by red bit 0 and blue bit 0.
    for (int i = 0; i < 4; ++i) {
      // Both marker bits are cleared before any is set, so the given colour cannot disturb the id.
      // Top-left then carries neither bit, top-right bit 0, bottom-right bit 16 and bottom-left
      // both. Each colour byte changes by at most 1, and alpha stays as it was.
      c[i] &= ~0x010001u;
      if (i & 1) c[i] |= 0x1u;
      if (i & 2) c[i] |= 0x10000u;
    }
  }
  const float u0 = (float(e->x) + left) * t->texelWidth, u1 = (float(e->x) + left + width) * t->texelWidth;
  const float v0 = (float(e->y) + top) * t->texelHeight, v1 = (float(e->y) + top + height) * t->texelHeight;
  float px[4] = {0.0f, width * xScale, width * xScale, 0.0f};
  float py[4] = {0.0f, 0.0f, height * yScale, height * yScale};
  // The threshold governs just the corners; rot is built before this test because ClipToStored
  // needs it whatever the angle.
  const bool rotate = std::fabs(angle) >= kThresholdGeneral;
  for (int i = 0; i < 4; ++i) {
    const float dx = px[i], dy = py[i];
    px[i] = rotate ? x + dx * rot.c + dy * rot.s : x + dx;
    py[i] = rotate ? y - dx * rot.s + dy * rot.c : y + dy;
  }
  GR_Texture_EmitQuad(t->texture, px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3], u0, v0, u1, v1, c[0], c[1],
                      c[2], c[3]);
  return true;
}

// The caller gives finished corners, so offset, crop size, origin and scale play no part: the
// entry's stored texels are stretched over the four points, which must run top-left, top-right,
// bottom-right, bottom-left.
bool GR_TPE_DrawPos(TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, uint32_t colour, float alpha) {
  GRTexture* t = TextureOf(e);
  if (!t) return false;
  float u0, v0, u1, v1;
  EntryUV(e, t, &u0, &v0, &u1, &v1);
  const uint32_t* c = Colour_QuadCorners(colour, alpha);
  GR_Texture_EmitQuad(t->texture, x1, y1, x2, y2, x3, y3, x4, y4, u0, v0, u1, v1, c[0], c[1], c[2], c[3],
                      GR_D3D_EntryOpaque(t->texture, e));
  return true;
}

bool GR_Texture_DrawSimple(int id, float x, float y) {
  GRTexture* t = TextureOf(id);
  if (!t) return false;
  if (t->width == 0 || t->height == 0) {
    t->width = t->height = 8;
    t->texelWidth = t->texelHeight = 0.125f;
  }
  // White leaves the texels untinted. This form has no alpha argument, so the current drawing
  // alpha is used.
  const uint32_t* c = Colour_QuadCorners(0xFFFFFF, GR_Draw_GetAlpha());
  const float x2 = x + float(t->width), y2 = y + float(t->height);
  GR_Texture_EmitQuad(t->texture, x, y, x2, y, x2, y2, x, y2, 0.0f, 0.0f, float(t->width) * t->texelWidth,
                      float(t->height) * t->texelHeight, c[0], c[1], c[2], c[3]);
  return true;
}

bool GR_TPE_DrawSimple(TexturePageEntry* e, float x, float y) {
  GRTexture* t = TextureOf(e);
  if (!t) return false;
  FixCrop(e);
  float u0, v0, u1, v1;
  EntryUV(e, t, &u0, &v0, &u1, &v1);
  const uint32_t* c = Colour_QuadCorners(0xFFFFFF, GR_Draw_GetAlpha());
  // The trimmed margin is added back, so (x, y) is the corner of the untrimmed frame and not of
  // the visible pixels. No origin is subtracted.
  const float x1 = x + float(e->xOffset), y1 = y + float(e->yOffset);
  const float x2 = x1 + float(e->cropWidth), y2 = y1 + float(e->cropHeight);
  GR_Texture_EmitQuad(t->texture, x1, y1, x2, y1, x2, y2, x1, y2, u0, v0, u1, v1, c[0], c[1], c[2], c[3],
                      GR_D3D_EntryOpaque(t->texture, e));
  return true;
}

bool GR_Texture_DrawTiled(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                          bool tileH, bool tileV, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha) {
  GRTexture* t = TextureOf(id);
  if (!t) return false;
  // The tile step is a whole number of pixels, while the tile itself keeps its exact size: width
  // 10 at scale 1.25 steps by 12 and draws 12.5 wide.
  const int sx = int(std::trunc(float(t->width) * xScale)), sy = int(std::trunc(float(t->height) * yScale));
  // The remainder in start divides by the step and the loops advance by it, so a step of zero or
  // less is refused.
  if (sx <= 0 || sy <= 0) return false;
  const uint32_t w = Word(colour, AlphaRound(alpha));
  // First column / row: the tiling position moved back to the area's start.
  auto start = [](float pos, int step, bool tiled, float areaStart) {
    long e = std::lround(pos);
    if (!tiled) return e;
    // C++ remainders take the sign of the dividend, so a positive one is moved back a step.
    // Position 70 with step 32 gives 6, then -26. For an area starting at 100 the loop then moves
    // it on to 70, the tile reaching 102.
    long r = e % step;
    if (r >= 1) r -= step;
    while (areaStart > float(r + step)) r += step;
    return r;
  };
  const long x0 = start(x, sx, tileH, areaLeft), y0 = start(y, sy, tileV, areaTop);
  const float tw = float(t->width) * xScale, th = float(t->height) * yScale;
  const float u1 = float(t->width) * t->texelWidth, v1 = float(t->height) * t->texelHeight;
  const float z = GR_GetDepth();
  // The far-edge test also applies to an untiled axis, so a single tile placed beyond the area is
  // not drawn.
  for (long px = x0; float(px) < areaLeft + areaWidth; px += sx) {
    for (long py = y0; float(py) < areaTop + areaHeight; py += sy) {
      auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLEFAN, t->texture, 24, 4));
      // Tiles already handed to the batch stay, and the call still reports success.
      if (!v) return true;
      // The origin is subtracted after the grid start has been chosen, so it shifts the whole
      // grid.
      const float l = float(px) - xOrigin * xScale, top = float(py) - yOrigin * yScale;
      v[0] = {0.0f, 0.0f, w, l, top, z};
      v[1] = {u1, 0.0f, w, l + tw, top, z};
      v[2] = {u1, v1, w, l + tw, top + th, z};
      v[3] = {0.0f, v1, w, l, top + th, z};
      if (!tileV) break;
    }
    // An untiled axis gets one pass; the matching break in the inner loop does the same for rows.
    if (!tileH) break;
  }
  return true;
}

bool GR_TPE_DrawTiled(TexturePageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale,
                      float yScale, bool tileH, bool tileV, uint32_t colour, float alpha) {
  // Rejects negative scales as well as tiny ones, so this form cannot mirror. The null check must
  // come before the entry is used.
  if (!e || xScale < 0.0001f || yScale < 0.0001f) return false;
  GRTexture* t = TextureOf(e);
  if (!t) return false;
  // The grid below is sized from the culling rectangle. With a perspective camera in a version-2
  // game, or with no tiling asked for, one ordinary unrotated draw is made instead.
  if ((g_GRDevice.version2 && Gfx_GetServices().perspectiveCameraActive()) || (!tileH && !tileV)) {
    GR_TPE_Draw(e, xOrigin, yOrigin, x, y, xScale, yScale, 0.0f, colour, alpha);
    return true;
  }
  // Matrix changes invalidate the culling bounds, so they are brought up to date before cullRect
  // is read.
  if (g_GRFrame.cullStale) GR_UpdateCullBounds();
  const float areaL = float(g_GRFrame.cullRect[0]), areaT = float(g_GRFrame.cullRect[1]);
  const float areaR = float(g_GRFrame.cullRect[2]), areaB = float(g_GRFrame.cullRect[3]);
  // The step is the untrimmed frame size, so trimmed margins stay as gaps between the visible
  // parts.
  const float A = float(e->frameWidth) * xScale, B = float(e->frameHeight) * yScale;
  if (!(A > 0.0f) || !(B > 0.0f)) return true;  // an empty frame has no tile step
  float startX = x, W = A, startY = y, H = B;
  if (tileH) {
    // fmod keeps the sign of its first argument, so the start falls less than two steps before the
    // area's left edge. With step 32 and the edge at 0, x = 70 starts at -26 and x = -70 at -38.
    startX = std::fmod(x - areaL, A) + areaL - A;
    // The two extra steps make up for that early start. An area 100 wide with step 32 gives 131 /
    // 32 + 2 = 6.09, so 6 columns: from -26 they reach 166.
    W = ((areaR - areaL + (A - 1.0f)) / A + 2.0f) * A;
  }
  if (tileV) {
    startY = std::fmod(y - areaT, B) + areaT - B;
    H = ((areaB - areaT + (B - 1.0f)) / B + 2.0f) * B;
  }
  // An untiled axis still has its extent equal to one step, which gives exactly one column or row.
  const long cols = long(std::trunc(W / A)), rows = long(std::trunc(H / B));
  if (cols <= 0 || rows <= 0) return true;
  float u0, v0, u1, v1;
  EntryUV(e, t, &u0, &v0, &u1, &v1);
  const uint32_t* cc = Colour_QuadCorners(colour, alpha);
  const uint32_t c[4] = {cc[0], cc[1], cc[2], cc[3]};
  const float z = GR_GetDepth();
  // Six vertices a tile, as two separate triangles.
  const long total = cols * rows * 6;
  const bool opaque = GR_D3D_EntryOpaque(t->texture, e);
  long done = 0;
  // Column and row live outside the batch loop, so a new run carries on at the tile where the last
  // one stopped.
  long k = 0, r = 0;
  while (done < total) {
    long run = std::min<long>(total - done, GR_Batch_MaxVerts());
    // Keeps whole tiles together: a limit of 1000 vertices becomes 996, which is 166 tiles, and
    // the rest go into the next run.
    if (run > 6) run -= run % 6;
    auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, t->texture, 24, int(run), opaque));
    // Ends the grid early; runs already filled remain in the batch.
    if (!v) return true;
    // A tile as wide (tall) as its frame ends where the next begins: its far edge is
    // worked out as the next one's near edge, to the same bits, so the tiles make one
    // gapless grid (the batch then proves the draw covers the target) at every drift.
    const bool abutX = e->cropWidth == e->frameWidth, abutY = e->cropHeight == e->frameHeight;
    for (long i = 0; i + 6 <= run; i += 6) {
      // Positions come from the tile index and not from adding a step each time, so rounding
      // errors do not pile up across the grid.
      const float top = startY + float(e->yOffset) * yScale + float(r) * B;
      const float bottom = abutY ? startY + float(e->yOffset) * yScale + float(r + 1) * B
                                 : top + float(e->cropHeight) * yScale;
      const float left = startX + float(e->xOffset) * xScale + float(k) * A;
      const float right = abutX ? startX + float(e->xOffset) * xScale + float(k + 1) * A
                                : left + float(e->cropWidth) * xScale;
      // The corner order differs from GR_Texture_EmitQuad: c[0] goes to the bottom-left, then
      // clockwise. The triangles meet along the bottom-left to top-right diagonal.
      const GRVertexTextured bl{u0, v1, c[0], left, bottom, z}, tl{u0, v0, c[1], left, top, z};
      const GRVertexTextured tr{u1, v0, c[2], right, top, z}, br{u1, v1, c[3], right, bottom, z};
      v[i] = bl;
      v[i + 1] = tl;
      v[i + 2] = tr;
      v[i + 3] = tr;
      v[i + 4] = br;
      v[i + 5] = bl;
      // Fills row by row: after the last column the next tile starts the row below.
      if (++k == cols) {
        k = 0;
        ++r;
      }
    }
    done += run;
  }
  return true;
}
