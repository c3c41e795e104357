// What a sprite font asks of its sprite: the sprite table's answers and draws.
#include "visual/font_sprite.h"

#include "gfx/tpage.h"
#include "visual/sprite.h"

namespace {

// A sprite without frames counts as missing, so the functions below need no separate check for it.
CSprite* Live(int sprite) {
  CSprite* s = Sprite_Get(sprite);
  return (s && s->frameCount > 0) ? s : nullptr;
}

}  // namespace

bool FontSprite_Info(int sprite, int* frames, int* width, int* height, bool* hasPageEntry) {
  CSprite* s = Live(sprite);
  // On failure the outputs are left untouched, so callers must check the result before reading
  // them.
  if (!s) return false;
  *frames = s->frameCount;
  *width = s->width;
  *height = s->height;
  *hasPageEntry = s->HasPageEntries() && s->pageEntries[0] != nullptr;
  return true;
}

bool FontSprite_FrameExtent(int sprite, int frame, int* left, int* right) {
  CSprite* s = Live(sprite);
  if (!s || frame < 0 || frame >= s->frameCount) return false;
  const TexturePageEntry* e =
      s->kind == SPRITE_BITMAP && static_cast<size_t>(frame) < s->pageEntries.size() ? s->pageEntries[frame] : nullptr;
  // The entry's crop gives the extent without looking at pixels: offset 3 and crop width 10 give 3
  // to 13.
  if (e) {
    *left = e->xOffset;
    *right = e->xOffset + e->cropWidth;
  } else {
    // Used for sprites of other kinds and for frames whose page entry is absent or null.
    const CBitmap32::Rect r = s->GetFrameBounds(frame);
    *left = r.left;
    *right = r.right;
  }
  return true;
}

void FontSprite_Draw(int sprite, int frame, float x, float y, float xs, float ys, float angle, uint32_t colour,
                     float alpha) {
  // A missing sprite draws nothing and reports nothing.
  if (CSprite* s = Live(sprite)) s->SpriteDraw(static_cast<float>(frame), x, y, xs, ys, angle, colour, alpha);
}

void FontSprite_DrawGeneral(int sprite, int frame, float x, float y, float xs, float ys, float angle, uint32_t c1,
                            uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  // Passes the sprite's full, unscaled rectangle as the source; xs and ys do the scaling.
  if (CSprite* s = Live(sprite))
    s->DrawGeneral(frame, 0.0f, 0.0f, static_cast<float>(s->width), static_cast<float>(s->height), x, y, xs, ys,
                   angle, c1, c2, c3, c4, alpha);
}
