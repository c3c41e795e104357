// The sprite drawing builtins with the vector-sprite shape builtins between them, and the
// plain-argument entry points game code calls directly (DrawSelf, DrawSprite,
// DrawSpriteExt).
#include <cmath>
#include <cstdio>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "draw/draw_services.h"
#include "draw/draw_state.h"
#include "draw/graphic_functions.h"
#include "gfx/surface.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "visual/sprite.h"
#include "visual/visual_services.h"

namespace {
inline float F(RValue* a, int i) { return VXGF(a, i); }
inline int32_t I(RValue* a, int i) { return VXGI32(a, i); }
// Goes through a signed 32-bit read, so a script value of -1 arrives as 0xffffffff with its bits
// kept.
inline uint32_t U(RValue* a, int i) { return static_cast<uint32_t>(VXGI32(a, i)); }
constexpr uint32_t kWhite = 0xffffffu;

// The room size is asked for on each call rather than cached, so a tiled draw follows a change of
// room.
float RoomW() { return float(Visual_GetServices().roomWidth()); }
float RoomH() { return float(Visual_GetServices().roomHeight()); }

// Refuses the kinds a part, general or corner draw cannot show; true when it may draw.
bool BitmapOnly(const CSprite* s, const char* builtin) {
  // Reads the kind straight from the pointer, so callers must have ruled out a null sprite first.
  // A refusal is reported under the builtin's script name, and the caller has to return without
  // drawing.
  if (s->kind == SPRITE_VECTOR || s->kind == SPRITE_SKELETON) {
    char text[128];
    std::snprintf(text, sizeof text, "%s: not supported for %s", builtin,
                  s->kind == SPRITE_VECTOR ? "vector sprites" : "skeleton based sprites");
    Error_Report(text, false);
    return false;
  }
  return true;
}

}  // namespace

// The frame is rounded down, so 2.9 gives 2 and -0.5 gives -1. A missing instance gives 0.
int32_t SelfImageIndex(CInstance* self) {
  if (!self) return 0;
  const double f = std::floor(double(self->imageIndex));
  // Converting a double outside the int32 range is undefined, so such values become 0. The second
  // test is written as a negated "greater than" so that NaN, which fails every comparison, lands
  // on 0 as well.
  return f > 2147483647.0 || !(f > -2147483648.0) ? 0 : int32_t(f);
}

// Shared front end of most sprite builtins: argument 0 is the sprite, argument 1 the sub-image.
// Both outputs are written even when it returns false, so the return value alone says whether they
// may be used. After true, callers dereference Sprite_Get's result without another null test.
bool Sprite_ReadDrawArguments(CInstance* self, RValue* args, int32_t* sprite, int32_t* subimage) {
  *subimage = VXGI32(args, 1);
  // A negative sub-image stands for the calling instance's current frame: -1 with an image index
  // of 3.7 draws frame 3.
  if (*subimage < 0) *subimage = SelfImageIndex(self);
  *sprite = VXGI32(args, 0);
  if (!Sprite_Exists(*sprite)) {
    Error_Report("Trying to draw non-existing sprite.", false);
    return false;
  }
  return true;
}

// ---- entry points ---------------------------------------------------------------------------------
void DrawSelf(CInstance* self) {
  // A missing instance and a missing sprite end in the same report, since both leave the pointer
  // null.
  CSprite* s = self ? Sprite_Get(self->spriteIndex) : nullptr;
  if (!s) {
    Error_Report("Trying to draw non-existing sprite.", false);
    return;
  }
  // Set only around the draw call, so code running inside it can tell which instance is being
  // drawn. It goes back to null afterwards, not to an earlier value. The sprite entry points that
  // take an explicit sprite leave it alone.
  g_Visual.spriteDrawingInstance = self;
  s->SpriteDraw(self->imageIndex, self->x, self->y, self->imageXScale, self->imageYScale, self->imageAngle,
                self->imageBlend, self->imageAlpha);
  g_Visual.spriteDrawingInstance = nullptr;
}

namespace {
CSprite* EntrySprite(CInstance* self, int32_t sprite, int32_t* subimage) {
  // Rounds toward zero, unlike SelfImageIndex: an image index of -0.5 gives 0 here and -1 there.
  // For positive indices the two agree.
  if (*subimage < 0) *subimage = self ? int32_t(std::trunc(double(self->imageIndex))) : 0;
  CSprite* s = Sprite_Get(sprite);
  // The null pointer is still returned after the error, and both callers test it, so nothing is
  // drawn should the error call come back.
  if (!s) Error_Fatal("Unable to render sprite %d\n", sprite);
  return s;
}
}  // namespace

void DrawSprite(CInstance* self, int32_t sprite, int32_t subimage, float x, float y) {
  if (CSprite* s = EntrySprite(self, sprite, &subimage)) s->SpriteDrawSimple(subimage, x, y);
}

void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale, float yscale,
                   float angle, int32_t colour, float alpha) {
  // Only the low 24 bits of the colour pass, so 0xff336699 becomes 0x336699; opacity travels in
  // the separate alpha argument.
  if (CSprite* s = EntrySprite(self, sprite, &subimage))
    s->SpriteDraw(float(subimage), x, y, xscale, yscale, angle, uint32_t(colour) & 0xffffffu, alpha);
}

namespace {

// ---- sprite builtins ------------------------------------------------------------------------------
BUILTIN(F_DrawSelf) {
  // Without an instance this does nothing, whereas calling DrawSelf with null would report an
  // error.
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
  // The short form has no colour or alpha arguments, so white and the current draw alpha take
  // their place; the part and tiled short forms do the same.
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
  // Comes after the argument check, which guarantees the sprite that BitmapOnly dereferences.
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
  // Arguments 11 to 14 are four separate colours and 15 is the one alpha they share.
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
  // Sprite_ReadDrawArguments would swap a negative sub-image for the instance's frame, so the
  // lookup and its null test are done here instead.
  CSprite* s = Sprite_Get(I(arg, 0));
  if (!s) {
    Error_Report("Trying to draw non-existing sprite.", false);
    return;
  }
  // Must follow the null test, because it reads the sprite's kind.
  if (!BitmapOnly(s, "draw_sprite_pos")) return;
  s->DrawPos(sub, F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6), F(arg, 7), F(arg, 8), F(arg, 9), 0xffffffffu,
             F(arg, 10));
}

// ---- vector sprite shapes ----------------------------------------------------------------------------
BUILTIN(F_CollisionShape) {
  // All nine arguments are converted before the sprite is checked, so a badly typed one shows up
  // even when the sprite is missing.
  const int32_t sprite = I(arg, 0), shape = I(arg, 1);
  const float x = F(arg, 2), y = F(arg, 3), angle = F(arg, 4), xs = F(arg, 5), ys = F(arg, 6), px = F(arg, 7),
              py = F(arg, 8);
  if (!Sprite_Exists(sprite)) {
    Error_Report("Trying to draw non-existing sprite.", false);
    // The script still gets a boolean on the error path: a missing sprite counts as no collision.
    RValue_MakeBool(&result, false);
    return;
  }
  RValue_MakeBool(&result, Draw_GetServices().vectorCollision(sprite, shape, x, y, angle, xs, ys, px, py));
}

BUILTIN(F_DrawShape) {
  const int32_t sprite = I(arg, 0);
  // Every argument is read (and type-checked) before the sprite is looked at.
  for (int i : {1, 2, 3, 9, 10}) I(arg, i);
  // The values are dropped here; the service receives the whole argument array and reads what it
  // needs from that. Together with the sprite and the loop above, indices 0 to 11 are each read
  // once.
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
  // Read for its type check alone, like the numbers around it.
  VXGS(arg, 2);
  for (int i : {3, 4, 5, 6, 7, 10}) F(arg, i);
  I(arg, 8);
  I(arg, 9);
  // Its drawing operation is empty: only the sprite check remains.
  if (!Sprite_Exists(sprite)) Error_Report("Trying to draw non-existing sprite.", false);
}

}  // namespace

// The last number is the argument count, and it has to stay one above the highest index the
// builtin reads: draw_sprite_general reads up to argument 15 and is registered with 16. Change the
// two together.
void Sprite_RegisterDrawBuiltins() {
  Function_Add("collision_shape", F_CollisionShape, 9);
  Function_Add("draw_self", F_DrawSelf, 0);
  Function_Add("draw_sprite", F_DrawSprite, 4);
  Function_Add("draw_shape", F_DrawShape, 12);
  Function_Add("draw_shape_string", F_DrawShapeString, 11);
  Function_Add("draw_sprite_ext", F_DrawSpriteExt, 9);
  Function_Add("draw_sprite_pos", F_DrawSpritePos, 11);
  Function_Add("draw_sprite_stretched", F_DrawSpriteStretched, 6);
  Function_Add("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8);
  Function_Add("draw_sprite_part", F_DrawSpritePart, 8);
  Function_Add("draw_sprite_part_ext", F_DrawSpritePartExt, 12);
  Function_Add("draw_sprite_general", F_DrawSpriteGeneral, 16);
  Function_Add("draw_sprite_tiled", F_DrawSpriteTiled, 4);
  Function_Add("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8);
}
