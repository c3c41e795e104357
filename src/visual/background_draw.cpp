// Drawing backgrounds: what the draw_background builtins (draw/background_draw_builtins.cpp),
// legacy tiles and tile maps call.
#include <cstdint>

#include "gfx/quad.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "visual/background.h"

namespace {

// The drawing methods take degrees while the GR calls are handed radians: 90 becomes about 1.5708.
constexpr float kDegToRad = 3.1415927f / 180.0f;

}  // namespace

// ---- CBackground drawing -----------------------------------------------------------------------------------
void CBackground::DrawSimple(float x, float y) {
  // A background with a page entry is drawn through it; the texture id is the fallback. The other
  // drawing methods make the same choice, so a change to one usually belongs in all of them.
  if (pageEntry) GR_TPE_DrawSimple(pageEntry, x, y);
  else GR_Texture_DrawSimple(texture, x, y);
}

void CBackground::DrawExt(float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha) {
  const float a = angle * kDegToRad;
  if (pageEntry) GR_TPE_Draw(pageEntry, 0, 0, x, y, xs, ys, a, colour, alpha);
  else GR_Texture_Draw(texture, 0, 0, x, y, xs, ys, a, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) {
  // Protects the divisions below from a zero image size. A zero or negative target size draws
  // nothing, so this method cannot mirror.
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
  // The target size becomes a scale of the whole image: a 64-pixel-wide background stretched to 96
  // gets xs 1.5.
  const float xs = w / static_cast<float>(width), ys = h / static_cast<float>(height);
  if (pageEntry) GR_TPE_Draw(pageEntry, 0, 0, x, y, xs, ys, 0, colour, alpha);
  else GR_Texture_Draw(texture, 0, 0, x, y, xs, ys, 0, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xs, float ys,
                           uint32_t colour, float alpha) {
  // The 0 after the scales is the angle, the place where DrawGeneral passes its converted one; a
  // part drawn here is never rotated.
  if (pageEntry) GR_TPE_DrawPart(pageEntry, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
  else GR_Texture_DrawPart(texture, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
}

void CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xs, float ys,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  const float a = angle * kDegToRad;
  if (pageEntry) GR_TPE_DrawGeneral(pageEntry, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
  else GR_Texture_DrawGeneral(texture, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
}

void CBackground::DrawTiled(float x, float y, float xs, float ys, bool tileH, bool tileV, float left, float top,
                            float right, float bottom, uint32_t colour, float alpha) {
  // The area arrives as edges, but GR_Texture_DrawTiled is given a corner and a size: left 10 and
  // right 110 pass a width of 100.
  if (pageEntry) GR_TPE_DrawTiled(pageEntry, 0, 0, x, y, xs, ys, tileH, tileV, colour, alpha);
  else GR_Texture_DrawTiled(texture, 0, 0, x, y, xs, ys, tileH, tileV, left, top, right - left, bottom - top, colour,
                            alpha);
}
