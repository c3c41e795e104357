// The sprite and surface drawing builtins, sprite_get_uvs / sprite_get_texture, and the
// plain-argument entry points game code calls directly (DrawSelf, DrawSprite,
// DrawSpriteExt).
#include <cmath>
#include <cstdio>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "draw/draw_state.h"
#include "draw/graphic_functions.h"
#include "gfx/surface.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "shell/frame_calls.h"
#include "visual/sprite.h"

namespace {
inline float F(RValue* a, int i) { return VXGF(a, i); }
inline int32_t I(RValue* a, int i) { return VXGI32(a, i); }
inline uint32_t U(RValue* a, int i) { return static_cast<uint32_t>(VXGI32(a, i)); }
constexpr uint32_t kWhite = 0xffffffu;

int32_t FloorImageIndex(CInstance* self) {
  if (!self) return 0;
  const double f = std::floor(double(self->imageIndex));
  return f > 2147483647.0 || !(f > -2147483648.0) ? 0 : int32_t(f);
}

float RoomW() { return float(Room_Width()); }
float RoomH() { return float(Room_Height()); }

// Refuses the kinds a part, general or corner draw cannot show; true when it may draw.
bool BitmapOnly(const CSprite* s, const char* builtin) {
  if (s->kind == SPRITE_VECTOR || s->kind == SPRITE_SKELETON) {
    char text[128];
    std::snprintf(text, sizeof text, "%s: not supported for %s", builtin,
                  s->kind == SPRITE_VECTOR ? "vector sprites" : "skeleton based sprites");
    Error_Report(text, false);
    return false;
  }
  return true;
}

void MissingSurface() { Error_Report("Trying to use non-existing surface.", false); }

// The sprite (argument 0) and sub-image (argument 1; negative: self's) a texture query names;
// null, after the report, when the sprite does not exist.
const CSprite* TextureQuerySprite(CInstance* self, RValue* arg, int32_t* sub) {
  const int32_t sprite = I(arg, 0);
  *sub = I(arg, 1);
  if (*sub < 0) *sub = FloorImageIndex(self);
  const CSprite* s = Sprite_Get(sprite);
  if (!s) Error_Report("Trying to get texture from non-existing sprite.", false);
  return s;
}

}  // namespace

bool Sprite_ReadDrawArguments(CInstance* self, RValue* args, int32_t* sprite, int32_t* subimage) {
  *subimage = VXGI32(args, 1);
  if (*subimage < 0) *subimage = FloorImageIndex(self);
  *sprite = VXGI32(args, 0);
  if (!Sprite_Exists(*sprite)) {
    Error_Report("Trying to draw non-existing sprite.", false);
    return false;
  }
  return true;
}

// ---- entry points ---------------------------------------------------------------------------------
void DrawSelf(CInstance* self) {
  CSprite* s = self ? Sprite_Get(self->spriteIndex) : nullptr;
  if (!s) {
    Error_Report("Trying to draw non-existing sprite.", false);
    return;
  }
  g_SpriteDrawingInstance = self;
  s->SpriteDraw(self->imageIndex, self->x, self->y, self->imageXScale, self->imageYScale, self->imageAngle,
                self->imageBlend, self->imageAlpha);
  g_SpriteDrawingInstance = nullptr;
}

namespace {
CSprite* EntrySprite(CInstance* self, int32_t sprite, int32_t* subimage) {
  if (*subimage < 0) *subimage = self ? int32_t(std::trunc(double(self->imageIndex))) : 0;
  CSprite* s = Sprite_Get(sprite);
  if (!s) Error_Fatal("Unable to render sprite %d\n", sprite);
  return s;
}
}  // namespace

void DrawSprite(CInstance* self, int32_t sprite, int32_t subimage, float x, float y) {
  if (CSprite* s = EntrySprite(self, sprite, &subimage)) s->SpriteDrawSimple(subimage, x, y);
}

void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale, float yscale,
                   float angle, int32_t colour, float alpha) {
  if (CSprite* s = EntrySprite(self, sprite, &subimage))
    s->SpriteDraw(float(subimage), x, y, xscale, yscale, angle, uint32_t(colour) & 0xffffffu, alpha);
}

// ---- sprite builtins ------------------------------------------------------------------------------
BUILTIN(F_DrawSelf) {
  if (self) DrawSelf(self);
}

BUILTIN(F_DrawSprite) {
  int32_t sprite, sub;
  if (!Sprite_ReadDrawArguments(self, arg, &sprite, &sub)) return;
  Sprite_Get(sprite)->SpriteDrawSimple(sub, F(arg, 2), F(arg, 3));
}

BUILTIN(F_DrawSpriteExt) {
  int32_t sprite, sub;
  if (!Sprite_ReadDrawArguments(self, arg, &sprite, &sub)) return;
  Sprite_Get(sprite)->SpriteDraw(float(sub), F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6), U(arg, 7),
                                 F(arg, 8));
}

BUILTIN(F_DrawSpriteStretched) {
  int32_t sprite, sub;
  if (!Sprite_ReadDrawArguments(self, arg, &sprite, &sub)) return;
  Sprite_Get(sprite)->DrawStretched(sub, F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSpriteStretchedExt) {
  int32_t sprite, sub;
  if (!Sprite_ReadDrawArguments(self, arg, &sprite, &sub)) return;
  Sprite_Get(sprite)->DrawStretched(sub, F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), U(arg, 6), F(arg, 7));
}

BUILTIN(F_DrawSpritePart) {
  int32_t sprite, sub;
  if (!Sprite_ReadDrawArguments(self, arg, &sprite, &sub)) return;
  CSprite* s = Sprite_Get(sprite);
  if (!BitmapOnly(s, "draw_sprite_part")) return;
  s->DrawPart(sub, F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6), F(arg, 7), 1.0f, 1.0f, kWhite,
              GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSpritePartExt) {
  int32_t sprite, sub;
  if (!Sprite_ReadDrawArguments(self, arg, &sprite, &sub)) return;
  CSprite* s = Sprite_Get(sprite);
  if (!BitmapOnly(s, "draw_sprite_part_ext")) return;
  s->DrawPart(sub, F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6), F(arg, 7), F(arg, 8), F(arg, 9), U(arg, 10),
              F(arg, 11));
}

BUILTIN(F_DrawSpriteGeneral) {
  int32_t sprite, sub;
  if (!Sprite_ReadDrawArguments(self, arg, &sprite, &sub)) return;
  CSprite* s = Sprite_Get(sprite);
  if (!BitmapOnly(s, "draw_sprite_general")) return;
  s->DrawGeneral(sub, F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6), F(arg, 7), F(arg, 8), F(arg, 9),
                 F(arg, 10), U(arg, 11), U(arg, 12), U(arg, 13), U(arg, 14), F(arg, 15));
}

BUILTIN(F_DrawSpriteTiled) {
  int32_t sprite, sub;
  if (!Sprite_ReadDrawArguments(self, arg, &sprite, &sub)) return;
  Sprite_Get(sprite)->DrawTiled(sub, F(arg, 2), F(arg, 3), 1.0f, 1.0f, true, true, 0.0f, 0.0f, RoomW(), RoomH(),
                                kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSpriteTiledExt) {
  int32_t sprite, sub;
  if (!Sprite_ReadDrawArguments(self, arg, &sprite, &sub)) return;
  Sprite_Get(sprite)->DrawTiled(sub, F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), true, true, 0.0f, 0.0f, RoomW(),
                                RoomH(), U(arg, 6), F(arg, 7));
}

BUILTIN(F_DrawSpritePos) {
  // The sub-image goes on as given (a negative one too).
  const int32_t sub = I(arg, 1);
  CSprite* s = Sprite_Get(I(arg, 0));
  if (!s) {
    Error_Report("Trying to draw non-existing sprite.", false);
    return;
  }
  if (!BitmapOnly(s, "draw_sprite_pos")) return;
  s->DrawPos(sub, F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6), F(arg, 7), F(arg, 8), F(arg, 9), 0xffffffffu,
             F(arg, 10));
}

// ---- sprite textures ------------------------------------------------------------------------------
BUILTIN(F_SpriteGetUVs) {
  int32_t sub = 0;
  const CSprite* s = TextureQuerySprite(self, arg, &sub);
  if (!s) return;
  if (s->kind == SPRITE_VECTOR || s->kind == SPRITE_SKELETON) {
    Error_Report("sprite_get_uvs: not supported for vector sprites", false);
    return;
  }
  const int f = s->FrameIndex(sub);
  const TexturePageEntry* e =
      f >= 0 && s->HasPageEntries() && size_t(f) < s->pageEntries.size() ? s->pageEntries[size_t(f)] : nullptr;
  const GRTexture* t = e ? GR_Texture_Get(e->page) : nullptr;
  RValue_MakeTextureUVs(&result, e, t && t->inUse ? t : nullptr);
}

BUILTIN(F_SpriteGetTexture) {
  int32_t sub = 0;
  const CSprite* s = TextureQuerySprite(self, arg, &sub);
  if (!s) return;
  if (s->kind == SPRITE_VECTOR || s->kind == SPRITE_SKELETON) {
    RValue_MakeReal(&result, -1.0);
    Error_Report(s->kind == SPRITE_VECTOR ? "sprite_get_texture: not supported for vector sprites"
                                          : "sprite_get_texture: not supported for skeleton based sprites",
                 false);
    return;
  }
  RValue_MakePtr(&result, reinterpret_cast<void*>(s->GetTexture(sub)));
}

// ---- surface builtins -----------------------------------------------------------------------------
namespace {
bool SurfaceThere(int32_t id) {
  if (Surface_Exists(id)) return true;
  MissingSurface();
  return false;
}
}  // namespace

BUILTIN(F_DrawSurface) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2);
  if (SurfaceThere(id)) Surface_Draw(id, x, y);
}

BUILTIN(F_DrawSurfaceExt) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2), xs = F(arg, 3), ys = F(arg, 4), a = F(arg, 5);
  const uint32_t c = U(arg, 6);
  const float alpha = F(arg, 7);
  if (SurfaceThere(id)) Surface_DrawExt(id, x, y, xs, ys, a, c, alpha);
}

BUILTIN(F_DrawSurfaceStretched) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2), w = F(arg, 3), h = F(arg, 4);
  if (SurfaceThere(id)) Surface_DrawStretched(id, x, y, w, h, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSurfaceStretchedExt) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2), w = F(arg, 3), h = F(arg, 4);
  const uint32_t c = U(arg, 5);
  const float alpha = F(arg, 6);
  if (SurfaceThere(id)) Surface_DrawStretched(id, x, y, w, h, c, alpha);
}

BUILTIN(F_DrawSurfacePart) {
  const int32_t id = I(arg, 0);
  const float l = F(arg, 1), t = F(arg, 2), w = F(arg, 3), h = F(arg, 4), x = F(arg, 5), y = F(arg, 6);
  if (!Surface_DrawPart(id, l, t, w, h, x, y, 1.0f, 1.0f, kWhite, GR_Draw_GetAlpha())) MissingSurface();
}

BUILTIN(F_DrawSurfacePartExt) {
  const int32_t id = I(arg, 0);
  const float l = F(arg, 1), t = F(arg, 2), w = F(arg, 3), h = F(arg, 4), x = F(arg, 5), y = F(arg, 6),
              xs = F(arg, 7), ys = F(arg, 8);
  const uint32_t c = U(arg, 9);
  const float alpha = F(arg, 10);
  if (!Surface_DrawPart(id, l, t, w, h, x, y, xs, ys, c, alpha)) MissingSurface();
}

BUILTIN(F_DrawSurfaceGeneral) {
  const int32_t id = I(arg, 0);
  const float l = F(arg, 1), t = F(arg, 2), w = F(arg, 3), h = F(arg, 4), x = F(arg, 5), y = F(arg, 6),
              xs = F(arg, 7), ys = F(arg, 8), a = F(arg, 9);
  const uint32_t c1 = U(arg, 10), c2 = U(arg, 11), c3 = U(arg, 12), c4 = U(arg, 13);
  const float alpha = F(arg, 14);
  if (SurfaceThere(id)) Surface_DrawGeneral(id, l, t, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
}

BUILTIN(F_DrawSurfaceTiled) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2);
  if (SurfaceThere(id))
    Surface_DrawTiled(id, x, y, 1.0f, 1.0f, true, true, 0.0f, 0.0f, RoomW(), RoomH(), kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSurfaceTiledExt) {
  const int32_t id = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2), xs = F(arg, 3), ys = F(arg, 4);
  const uint32_t c = U(arg, 5);
  const float alpha = F(arg, 6);
  if (SurfaceThere(id)) Surface_DrawTiled(id, x, y, xs, ys, true, true, 0.0f, 0.0f, RoomW(), RoomH(), c, alpha);
}
