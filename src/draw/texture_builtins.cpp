// The texture builtins: the textures and texture-page coordinates of sprites, backgrounds
// and fonts, and the texture table's own builtins (existence, size, coordinates, preloading,
// priority, filtering, repetition, the global scale).
#include <cstdint>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "visual/background.h"
#include "visual/font.h"
#include "visual/font_texture.h"
#include "visual/sprite.h"

namespace {

inline int32_t I(RValue* a, int i) { return VXGI32(a, i); }

// The sprite (argument 0) and sub-image (argument 1; negative: self's) a texture query names;
// null, after the report, when the sprite does not exist.
const CSprite* TextureQuerySprite(CInstance* self, RValue* arg, int32_t* sub) {
  // Both arguments are read before the lookup, so `sub` is filled in even when the answer is null.
  const int32_t sprite = I(arg, 0);
  *sub = I(arg, 1);
  if (*sub < 0) *sub = SelfImageIndex(self);
  const CSprite* s = Sprite_Get(sprite);
  if (!s) Error_Report("Trying to get texture from non-existing sprite.", false);
  return s;
}

// A script's texture value: the id of a live texture, else -1.
int TextureIdOf(RValue* arg, int i, TexturePageEntry** entry = nullptr) {
  int id = -1;
  // Callers that care pass `entry` set to null beforehand; if it is set afterwards, the value
  // named a texture-page entry rather than a whole texture.
  if (!GR_Texture_ResolveValue(VXGPtr(arg, i), &id, entry)) return -1;
  return id;
}

// Clearing the lowest set bit of a power of two leaves 0: 8 & 7 is 0, but 6 & 5 is 4. The v > 0
// test comes first because 0 would pass the bit test and the lowest int32_t would overflow in v -
// 1.
bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// ---- resource textures ----------------------------------------------------------------------------------
BUILTIN(F_SpriteGetUVs) {
  int32_t sub = 0;
  const CSprite* s = TextureQuerySprite(self, arg, &sub);
  if (!s) return;
  // These kinds are turned away before any frame lookup, since the code below relies on bitmap
  // frames with page entries.
  if (s->kind == SPRITE_VECTOR || s->kind == SPRITE_SKELETON) {
    Error_Report("sprite_get_uvs: not supported for vector sprites", false);
    return;
  }
  const int f = s->FrameIndex(sub);
  // The sign of f is tested before the cast to size_t, where a negative index would turn into a
  // huge one. A sprite without page entries yields a null entry.
  const TexturePageEntry* e =
      f >= 0 && s->HasPageEntries() && size_t(f) < s->pageEntries.size() ? s->pageEntries[size_t(f)] : nullptr;
  const GRTexture* t = e ? GR_Texture_Get(e->page) : nullptr;
  // A texture record that is no longer in use is passed as null, so its stale size is not used for
  // the coordinates.
  RValue_MakeTextureUVs(&result, e, t && t->inUse ? t : nullptr);
}

BUILTIN(F_SpriteGetTexture) {
  int32_t sub = 0;
  const CSprite* s = TextureQuerySprite(self, arg, &sub);
  if (!s) return;
  if (s->kind == SPRITE_VECTOR || s->kind == SPRITE_SKELETON) {
    // The result is set before the report, so a script that carries on after the error holds -1,
    // the same answer TextureIdOf gives for no live texture.
    RValue_MakeReal(&result, -1.0);
    Error_Report(s->kind == SPRITE_VECTOR ? "sprite_get_texture: not supported for vector sprites"
                                          : "sprite_get_texture: not supported for skeleton based sprites",
                 false);
    return;
  }
  // The texture value travels to scripts as a pointer; the texture table's builtins read it back
  // with VXGPtr and resolve it to an id.
  RValue_MakePtr(&result, reinterpret_cast<void*>(s->GetTexture(sub)));
}

}  // namespace

// The font and background ones are called directly too (the layer family registers the
// background ones again as tileset_get_texture and tileset_get_uvs).
BUILTIN(F_FontGetTexture) {
  CFontTW* font = Font_Get(VXGI32(arg, 0));
  if (!font) {
    Error_Report("trying to get texture from non-existing font", false);
    return;
  }
  RValue_MakePtr(&result, reinterpret_cast<void*>(font->GetTexture()));
}

BUILTIN(F_FontGetUVs) {
  CFontTW* font = Font_Get(VXGI32(arg, 0));
  if (!font) {
    Error_Report("trying to get texture from non-existing font", false);
    return;
  }
  // The whole texture is the fallback. It stands when the font has no page entry, or when the
  // page's texture is missing or has no size.
  double uv[4] = {0.0, 0.0, 1.0, 1.0};
  FontPageEntry e;
  if (font->PageEntry(&e)) {
    // Single precision, as texture coordinates are.
    const GRTexture* t = GR_Texture_Get(e.page);
    // A missing texture gives sizes of 0, so the test below also guards the divisions.
    const float w = t ? static_cast<float>(t->width) : 0.0f, h = t ? static_cast<float>(t->height) : 0.0f;
    if (w > 0.0f && h > 0.0f) {
      uv[0] = static_cast<float>(e.x) / w;
      uv[1] = static_cast<float>(e.y) / h;
      // The far edge is the entry's origin plus its cropped size. With x 64 and cropWidth 128 on a
      // page 256 wide, the pair is 64/256 = 0.25 and 192/256 = 0.75.
      uv[2] = static_cast<float>(e.x + e.cropWidth) / w;
      uv[3] = static_cast<float>(e.y + e.cropHeight) / h;
    }
  }
  RValue_MakeRealArray(&result, 4, uv);
}

BUILTIN(F_BackgroundGetTexture) {
  CBackground* b = Background_Get(VXGI32(arg, 0));
  if (!b) {
    Error_Report("Trying to get texture from non-existing background.", false);
    return;
  }
  RValue_SetPtr(&result, reinterpret_cast<void*>(b->GetTexture()));
}

BUILTIN(F_BackgroundGetUVs) {
  CBackground* b = Background_Get(VXGI32(arg, 0));
  if (!b) {
    Error_Report("Trying to get texture from non-existing background.", false);
    return;
  }
  const TexturePageEntry* e = b->pageEntry;
  const GRTexture* t = e ? GR_Texture_Get(e->page) : nullptr;
  // Whatever the result held is released and it becomes undefined before the coordinates are
  // stored, which matters when a caller passes a result that is already in use.
  RValue_Free(&result);
  RValue_MakeUndefined(&result);
  RValue_MakeTextureUVs(&result, e, t);
}

namespace {

// ---- the texture table ----------------------------------------------------------------------------------
BUILTIN(F_TextureExists) {
  int id = -1;
  // Both conditions are needed: the value must resolve, and to an id that is not negative.
  const bool live = GR_Texture_ResolveValue(VXGPtr(arg, 0), &id) && id >= 0;
  RValue_MakeReal(&result, live ? 1.0 : 0.0);
}

BUILTIN(F_TextureGetWidth) {
  TexturePageEntry* entry = nullptr;
  const int id = TextureIdOf(arg, 0, &entry);
  // Only a value naming a whole texture is measured. A page entry, or a value that names no live
  // texture, leaves t null and answers 1.0.
  const GRTexture* t = !entry && id >= 0 ? GR_Texture_Get(id) : nullptr;
  // The size is scaled by the texel size in single precision and then widened: a width of 512 with
  // a texelWidth of 1/1024 answers 0.5.
  RValue_MakeReal(&result, t ? double(float(t->width) * t->texelWidth) : 1.0);
}

BUILTIN(F_TextureGetHeight) {
  TexturePageEntry* entry = nullptr;
  const int id = TextureIdOf(arg, 0, &entry);
  const GRTexture* t = !entry && id >= 0 ? GR_Texture_Get(id) : nullptr;
  RValue_MakeReal(&result, t ? double(float(t->height) * t->texelHeight) : 1.0);
}

BUILTIN(F_TextureGetUVs) {
  TexturePageEntry* e = nullptr;
  const int id = TextureIdOf(arg, 0, &e);
  // The reverse of the size queries: only a page entry has coordinates of its own, so for a whole
  // texture both e and t go on as null.
  const GRTexture* t = e && id >= 0 ? GR_Texture_Get(id) : nullptr;
  RValue_MakeTextureUVs(&result, e, t);
}

BUILTIN(F_TexturePreload) {
  const int id = TextureIdOf(arg, 0);
  if (id >= 0) GR_Texture_Preload(id);
}

BUILTIN(F_TextureSetPriority) {
  const int id = TextureIdOf(arg, 0);
  // The priority is read as an integer before it becomes a float, so a fractional part given by
  // the script does not reach the texture.
  if (id >= 0) GR_Texture_SetPriority(id, float(I(arg, 1)));
}

BUILTIN(F_TextureSetInterpolation) { GR_State_SetInterpolation(VXGB(arg, 0)); }

BUILTIN(F_TextureSetInterpolationExt) {
  const int32_t stage = I(arg, 0);
  // A stage above 7 is ignored without a report.
  if (stage <= 7) GR_State_SetInterpolationExt(stage, VXGB(arg, 1));
}

BUILTIN(F_TextureSetRepeat) { GR_State_SetRepeat(VXGB(arg, 0)); }

BUILTIN(F_TextureSetRepeatExt) {
  const int32_t stage = I(arg, 0);
  if (stage <= 7) GR_State_SetRepeatExt(stage, VXGB(arg, 1));
}

// The argument is not read; the call's one effect is to draw what the batch has collected so far.
BUILTIN(F_TextureSetBlending) { GR_Batch_Flush(); }

BUILTIN(F_TextureGlobalScale) {
  const int32_t scale = I(arg, 0);
  // The scale is checked before it is stored, so a refused value such as 0 or 6 leaves the current
  // scale as it was.
  if (!PowerOfTwo(scale)) {
    Error_Fatal("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    return;
  }
  GR_Texture_SetScale(scale);
}

}  // namespace

// Binds script names to the handlers above. The font and background handlers sit outside the
// unnamed namespaces because other code calls them by name.
void Texture_RegisterBuiltins() {
  Function_Add("sprite_get_uvs", F_SpriteGetUVs, 2);
  Function_Add("background_get_uvs", F_BackgroundGetUVs, 2);
  Function_Add("font_get_uvs", F_FontGetUVs, 2);
  Function_Add("sprite_get_texture", F_SpriteGetTexture, 2);
  Function_Add("background_get_texture", F_BackgroundGetTexture, 1);
  Function_Add("font_get_texture", F_FontGetTexture, 1);
  Function_Add("texture_exists", F_TextureExists, 1);
  Function_Add("texture_set_interpolation", F_TextureSetInterpolation, 1);
  Function_Add("texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2);
  Function_Add("texture_set_blending", F_TextureSetBlending, 1);
  Function_Add("texture_set_repeat", F_TextureSetRepeat, 1);
  Function_Add("texture_set_repeat_ext", F_TextureSetRepeatExt, 2);
  Function_Add("texture_get_width", F_TextureGetWidth, 1);
  Function_Add("texture_get_height", F_TextureGetHeight, 1);
  Function_Add("texture_preload", F_TexturePreload, 1);
  Function_Add("texture_set_priority", F_TextureSetPriority, 2);
  Function_Add("texture_global_scale", F_TextureGlobalScale, 1);
  Function_Add("texture_get_uvs", F_TextureGetUVs, 1);
}
