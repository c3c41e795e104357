// The draw_background builtins of the graphics family (frame 0 of a sprite in version-2
// games, the background itself in legacy games) and tileset_get_name.
#include <cstdint>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "gamedata/game_data.h"
#include "gfx/draw_colour.h"
#include "visual/background.h"
#include "visual/sprite.h"
#include "visual/visual_services.h"

namespace {

// With no game data loaded this still answers true, so lookups then go to the sprites rather than
// the backgrounds.
bool Version2() { return !GameData_Loaded() || GameData_Version2(); }

}  // namespace

namespace {

// What argument 0 names: frame 0 of a sprite (version-2 games) or a background. Neither:
// the runtime error, and false.
struct Target {
  // Both start null because Find assigns just one of them; the builtins then branch on `sprite`
  // and take the background path when it is null.
  CSprite* sprite = nullptr;
  CBackground* background = nullptr;
};

// Looks in one table only, chosen by Version2, with no fallback to the other. On true exactly one
// pointer of the target is set. On false both are null, so each caller returns before it reads its
// remaining arguments.
bool Find(RValue* arg, Target* t) {
  const int32_t index = VXGI32(arg, 0);
  if (Version2()) t->sprite = Sprite_Get(index);
  else t->background = Background_Get(index);
  if (t->sprite || t->background) return true;
  Error_Report("Trying to draw non-existing background.", false);
  return false;
}

// Reads a signed 32-bit integer and keeps its bits as unsigned, so -1 becomes 0xFFFFFFFF.
uint32_t Colour(RValue* arg, int index) { return static_cast<uint32_t>(VXGI32(arg, index)); }

}  // namespace

// Passes neither colour nor alpha, unlike the plain forms below, which hand over 0xFFFFFF and the
// current draw alpha themselves.
BUILTIN(F_DrawBackground) {
  Target t;
  if (!Find(arg, &t)) return;
  const float x = VXGF(arg, 1), y = VXGF(arg, 2);
  if (t.sprite) t.sprite->SpriteDrawSimple(0, x, y);
  else t.background->DrawSimple(x, y);
}

// Colour sits at argument 6, between the rotation at 5 and the alpha at 7, so it is read through
// Colour and not as a float.
BUILTIN(F_DrawBackgroundExt) {
  Target t;
  if (!Find(arg, &t)) return;
  const float x = VXGF(arg, 1), y = VXGF(arg, 2), xs = VXGF(arg, 3), ys = VXGF(arg, 4), rot = VXGF(arg, 5);
  const uint32_t c = Colour(arg, 6);
  const float alpha = VXGF(arg, 7);
  if (t.sprite) t.sprite->SpriteDraw(0, x, y, xs, ys, rot, c, alpha);
  else t.background->DrawExt(x, y, xs, ys, rot, c, alpha);
}

namespace {
// Body of both stretched builtins. The plain form is registered with 5 arguments, so indexes 5 and
// 6 may be read only when `ext` is true; the conditional operator leaves them untouched otherwise.
void Stretched(RValue* arg, bool ext) {
  Target t;
  if (!Find(arg, &t)) return;
  const float x = VXGF(arg, 1), y = VXGF(arg, 2), w = VXGF(arg, 3), h = VXGF(arg, 4);
  const uint32_t c = ext ? Colour(arg, 5) : 0xFFFFFFu;
  const float alpha = ext ? VXGF(arg, 6) : GR_Draw_GetAlpha();
  if (t.sprite) t.sprite->DrawStretched(0, x, y, w, h, c, alpha);
  else t.background->DrawStretched(x, y, w, h, c, alpha);
}

// Body of both part builtins. Arguments 0 to 6 are common to them; scale, colour and alpha at 7 to
// 10 exist only in the extended form, and the plain one uses scale 1.
void Part(RValue* arg, bool ext) {
  Target t;
  if (!Find(arg, &t)) return;
  const float l = VXGF(arg, 1), tp = VXGF(arg, 2), w = VXGF(arg, 3), h = VXGF(arg, 4);
  const float x = VXGF(arg, 5), y = VXGF(arg, 6);
  const float xs = ext ? VXGF(arg, 7) : 1.0f, ys = ext ? VXGF(arg, 8) : 1.0f;
  const uint32_t c = ext ? Colour(arg, 9) : 0xFFFFFFu;
  const float alpha = ext ? VXGF(arg, 10) : GR_Draw_GetAlpha();
  if (t.sprite) t.sprite->DrawPart(0, l, tp, w, h, x, y, xs, ys, c, alpha);
  else t.background->DrawPart(l, tp, w, h, x, y, xs, ys, c, alpha);
}

// Body of both tiled builtins. The extended form adds two scales at 3 and 4, which moves its
// colour to 5 and its alpha to 6.
void Tiled(RValue* arg, bool ext) {
  Target t;
  if (!Find(arg, &t)) return;
  const float x = VXGF(arg, 1), y = VXGF(arg, 2);
  const float xs = ext ? VXGF(arg, 3) : 1.0f, ys = ext ? VXGF(arg, 4) : 1.0f;
  const uint32_t c = ext ? Colour(arg, 5) : 0xFFFFFFu;
  const float alpha = ext ? VXGF(arg, 6) : GR_Draw_GetAlpha();
  const VisualServices& room = Visual_GetServices();
  // The area handed over runs from 0, 0 to the room's size: a 640 by 480 room gives 0, 0, 640,
  // 480.
  const float right = static_cast<float>(room.roomWidth()), bottom = static_cast<float>(room.roomHeight());
  if (t.sprite) t.sprite->DrawTiled(0, x, y, xs, ys, true, true, 0, 0, right, bottom, c, alpha);
  else t.background->DrawTiled(x, y, xs, ys, true, true, 0, 0, right, bottom, c, alpha);
}
}  // namespace

BUILTIN(F_DrawBackgroundStretched) { Stretched(arg, false); }
BUILTIN(F_DrawBackgroundStretchedExt) { Stretched(arg, true); }
BUILTIN(F_DrawBackgroundPart) { Part(arg, false); }
BUILTIN(F_DrawBackgroundPartExt) { Part(arg, true); }
BUILTIN(F_DrawBackgroundTiled) { Tiled(arg, false); }
BUILTIN(F_DrawBackgroundTiledExt) { Tiled(arg, true); }

// Has no plain form: the scales, the rotation and four separate colours at 10 to 13 are required,
// with alpha last at 14.
BUILTIN(F_DrawBackgroundGeneral) {
  Target t;
  if (!Find(arg, &t)) return;
  const float l = VXGF(arg, 1), tp = VXGF(arg, 2), w = VXGF(arg, 3), h = VXGF(arg, 4);
  const float x = VXGF(arg, 5), y = VXGF(arg, 6), xs = VXGF(arg, 7), ys = VXGF(arg, 8), rot = VXGF(arg, 9);
  const uint32_t c1 = Colour(arg, 10), c2 = Colour(arg, 11), c3 = Colour(arg, 12), c4 = Colour(arg, 13);
  const float alpha = VXGF(arg, 14);
  if (t.sprite) t.sprite->DrawGeneral(0, l, tp, w, h, x, y, xs, ys, rot, c1, c2, c3, c4, alpha);
  else t.background->DrawGeneral(l, tp, w, h, x, y, xs, ys, rot, c1, c2, c3, c4, alpha);
}

// Goes straight to the background table without Find, so the game's version plays no part and an
// unknown index does not raise the drawing error.
BUILTIN(F_TilesetGetName) {
  RValue_SetString(&result, Background_Name(VXGI32(arg, 0)));
}

// Each count is one more than the highest argument index the builtin reads: Part reads up to 10 in
// its extended form, hence 11. Change both together.
void Background_RegisterDrawBuiltins() {
  Function_Add("draw_background", F_DrawBackground, 3);
  Function_Add("draw_background_ext", F_DrawBackgroundExt, 8);
  Function_Add("draw_background_stretched", F_DrawBackgroundStretched, 5);
  Function_Add("draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7);
  Function_Add("draw_background_part", F_DrawBackgroundPart, 7);
  Function_Add("draw_background_part_ext", F_DrawBackgroundPartExt, 11);
  Function_Add("draw_background_general", F_DrawBackgroundGeneral, 15);
  Function_Add("draw_background_tiled", F_DrawBackgroundTiled, 3);
  Function_Add("draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7);
}
