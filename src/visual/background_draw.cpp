// Drawing backgrounds and their builtins: the draw_background family (frame 0 of a sprite
// in version-2 games, the background itself in legacy games), the texture and uvs
// getters, and tileset_get_name.
#include <cstdint>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "draw/draw_state.h"
#include "draw/graphic_functions.h"
#include "gfx/quad.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "scene/current_room.h"
#include "gamedata/game_data.h"
#include "visual/background.h"
#include "visual/sprite.h"

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;

bool Version2() { return !GameData_Loaded() || GameData_Version2(); }

}  // namespace

// ---- CBackground drawing -----------------------------------------------------------------------------------
void CBackground::DrawSimple(float x, float y) {
  if (pageEntry) GR_TPE_DrawSimple(pageEntry, x, y);
  else GR_Texture_DrawSimple(texture, x, y);
}

void CBackground::DrawExt(float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha) {
  const float a = angle * kDegToRad;
  if (pageEntry) GR_TPE_Draw(pageEntry, 0, 0, x, y, xs, ys, a, colour, alpha);
  else GR_Texture_Draw(texture, 0, 0, x, y, xs, ys, a, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) {
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
  const float xs = w / static_cast<float>(width), ys = h / static_cast<float>(height);
  if (pageEntry) GR_TPE_Draw(pageEntry, 0, 0, x, y, xs, ys, 0, colour, alpha);
  else GR_Texture_Draw(texture, 0, 0, x, y, xs, ys, 0, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xs, float ys,
                           uint32_t colour, float alpha) {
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
  if (pageEntry) GR_TPE_DrawTiled(pageEntry, 0, 0, x, y, xs, ys, tileH, tileV, colour, alpha);
  else GR_Texture_DrawTiled(texture, 0, 0, x, y, xs, ys, tileH, tileV, left, top, right - left, bottom - top, colour,
                            alpha);
}

// ---- the draw_background family ------------------------------------------------------------------------------
namespace {

// What argument 0 names: frame 0 of a sprite (version-2 games) or a background. Neither:
// the runtime error, and false.
struct Target {
  CSprite* sprite = nullptr;
  CBackground* background = nullptr;
};

bool Find(RValue* args, Target* t) {
  const int32_t index = VXGI32(args, 0);
  if (Version2()) t->sprite = Sprite_Get(index);
  else t->background = Background_Get(index);
  if (t->sprite || t->background) return true;
  Error_Report("Trying to draw non-existing background.", false);
  return false;
}

uint32_t Colour(RValue* args, int index) { return static_cast<uint32_t>(VXGI32(args, index)); }

}  // namespace

void F_DrawBackground(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Target t;
  if (!Find(args, &t)) return;
  const float x = VXGF(args, 1), y = VXGF(args, 2);
  if (t.sprite) t.sprite->SpriteDrawSimple(0, x, y);
  else t.background->DrawSimple(x, y);
}

void F_DrawBackgroundExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Target t;
  if (!Find(args, &t)) return;
  const float x = VXGF(args, 1), y = VXGF(args, 2), xs = VXGF(args, 3), ys = VXGF(args, 4), rot = VXGF(args, 5);
  const uint32_t c = Colour(args, 6);
  const float alpha = VXGF(args, 7);
  if (t.sprite) t.sprite->SpriteDraw(0, x, y, xs, ys, rot, c, alpha);
  else t.background->DrawExt(x, y, xs, ys, rot, c, alpha);
}

namespace {
void Stretched(RValue* args, bool ext) {
  Target t;
  if (!Find(args, &t)) return;
  const float x = VXGF(args, 1), y = VXGF(args, 2), w = VXGF(args, 3), h = VXGF(args, 4);
  const uint32_t c = ext ? Colour(args, 5) : 0xFFFFFFu;
  const float alpha = ext ? VXGF(args, 6) : GR_Draw_GetAlpha();
  if (t.sprite) t.sprite->DrawStretched(0, x, y, w, h, c, alpha);
  else t.background->DrawStretched(x, y, w, h, c, alpha);
}

void Part(RValue* args, bool ext) {
  Target t;
  if (!Find(args, &t)) return;
  const float l = VXGF(args, 1), tp = VXGF(args, 2), w = VXGF(args, 3), h = VXGF(args, 4);
  const float x = VXGF(args, 5), y = VXGF(args, 6);
  const float xs = ext ? VXGF(args, 7) : 1.0f, ys = ext ? VXGF(args, 8) : 1.0f;
  const uint32_t c = ext ? Colour(args, 9) : 0xFFFFFFu;
  const float alpha = ext ? VXGF(args, 10) : GR_Draw_GetAlpha();
  if (t.sprite) t.sprite->DrawPart(0, l, tp, w, h, x, y, xs, ys, c, alpha);
  else t.background->DrawPart(l, tp, w, h, x, y, xs, ys, c, alpha);
}

void Tiled(RValue* args, bool ext) {
  Target t;
  if (!Find(args, &t)) return;
  const float x = VXGF(args, 1), y = VXGF(args, 2);
  const float xs = ext ? VXGF(args, 3) : 1.0f, ys = ext ? VXGF(args, 4) : 1.0f;
  const uint32_t c = ext ? Colour(args, 5) : 0xFFFFFFu;
  const float alpha = ext ? VXGF(args, 6) : GR_Draw_GetAlpha();
  const float right = static_cast<float>(Room_Width()), bottom = static_cast<float>(Room_Height());
  if (t.sprite) t.sprite->DrawTiled(0, x, y, xs, ys, true, true, 0, 0, right, bottom, c, alpha);
  else t.background->DrawTiled(x, y, xs, ys, true, true, 0, 0, right, bottom, c, alpha);
}
}  // namespace

void F_DrawBackgroundStretched(RValue&, CInstance*, CInstance*, int, RValue* args) { Stretched(args, false); }
void F_DrawBackgroundStretchedExt(RValue&, CInstance*, CInstance*, int, RValue* args) { Stretched(args, true); }
void F_DrawBackgroundPart(RValue&, CInstance*, CInstance*, int, RValue* args) { Part(args, false); }
void F_DrawBackgroundPartExt(RValue&, CInstance*, CInstance*, int, RValue* args) { Part(args, true); }
void F_DrawBackgroundTiled(RValue&, CInstance*, CInstance*, int, RValue* args) { Tiled(args, false); }
void F_DrawBackgroundTiledExt(RValue&, CInstance*, CInstance*, int, RValue* args) { Tiled(args, true); }

void F_DrawBackgroundGeneral(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Target t;
  if (!Find(args, &t)) return;
  const float l = VXGF(args, 1), tp = VXGF(args, 2), w = VXGF(args, 3), h = VXGF(args, 4);
  const float x = VXGF(args, 5), y = VXGF(args, 6), xs = VXGF(args, 7), ys = VXGF(args, 8), rot = VXGF(args, 9);
  const uint32_t c1 = Colour(args, 10), c2 = Colour(args, 11), c3 = Colour(args, 12), c4 = Colour(args, 13);
  const float alpha = VXGF(args, 14);
  if (t.sprite) t.sprite->DrawGeneral(0, l, tp, w, h, x, y, xs, ys, rot, c1, c2, c3, c4, alpha);
  else t.background->DrawGeneral(l, tp, w, h, x, y, xs, ys, rot, c1, c2, c3, c4, alpha);
}

// ---- textures --------------------------------------------------------------------------------------------------
void F_BackgroundGetTexture(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  CBackground* b = Background_Get(VXGI32(args, 0));
  if (!b) {
    Error_Report("Trying to get texture from non-existing background.", false);
    return;
  }
  RValue_SetPtr(&r, reinterpret_cast<void*>(b->GetTexture()));
}

void F_BackgroundGetUVs(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  CBackground* b = Background_Get(VXGI32(args, 0));
  if (!b) {
    Error_Report("Trying to get texture from non-existing background.", false);
    return;
  }
  const TexturePageEntry* e = b->pageEntry;
  const GRTexture* t = e ? GR_Texture_Get(e->page) : nullptr;
  RValue_Free(&r);
  RValue_MakeUndefined(&r);
  RValue_MakeTextureUVs(&r, e, t);
}

void F_TilesetGetName(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetString(&r, Background_Name(VXGI32(args, 0)));
}
