// The font rows of the resource family: queries, fonts from font files and from sprites,
// replacing a font by one made from a sprite, deleting, and the two font settings
// (anti-aliasing of fonts from files, the size of the glyph page).
#include "visual/resource_builtins.h"

#include "core/builtins.h"
#include "core/error.h"
#include "core/resource_builtins.h"
#include "visual/font.h"
#include "visual/sprite.h"

namespace {

using resource::Real;

int32_t I(RValue* arg, int i) { return VXGI32(arg, i); }
// Resolves argument 0 to a font. The result is null when there is no such font, so the getters
// below test it before reading, and each falls back to a fixed answer without reporting an error.
const CFontTW* FontArg(RValue* arg) { return Font_Get(I(arg, 0)); }

BUILTIN(F_FontExists) { resource::Yes(result, Font_Exists(I(arg, 0))); }
BUILTIN(F_FontGetName) { resource::Text(result, Font_Name(I(arg, 0))); }

BUILTIN(F_FontGetFontName) {
  const CFontTW* f = FontArg(arg);
  resource::Text(result, f ? f->GetFontName() : "");
}

BUILTIN(F_FontGetSize) {
  const CFontTW* f = FontArg(arg);
  Real(result, f ? f->GetSize() : 0.0);
}

BUILTIN(F_FontGetBold) {
  const CFontTW* f = FontArg(arg);
  // The && stops at a null font, so a missing font answers the same as one that is not bold.
  resource::Yes(result, f && f->GetBold());
}

BUILTIN(F_FontGetItalic) {
  const CFontTW* f = FontArg(arg);
  resource::Yes(result, f && f->GetItalic());
}

BUILTIN(F_FontGetFirst) {
  const CFontTW* f = FontArg(arg);
  // A font made by CFontTW_File has its first code clamped to 0 or more, so for those fonts -1 can
  // only mean that the font is missing.
  Real(result, f ? f->GetFirst() : -1.0);
}

BUILTIN(F_FontGetLast) {
  const CFontTW* f = FontArg(arg);
  Real(result, f ? f->GetLast() : -1.0);
}

BUILTIN(F_FontAdd) {
  Real(result, Font_Add(VXGS(arg, 0), VXGF(arg, 1), VXGB(arg, 2), VXGB(arg, 3), I(arg, 4), I(arg, 5)));
}

// Argument 1 of the sprite-font rows: the first character's code, or the characters.
BUILTIN(F_FontAddSprite) {
  // The failure value goes in first, so the early return below leaves -1 as the answer.
  Real(result, -1.0);
  const int32_t sprite = I(arg, 0);
  if (!Sprite_Exists(sprite)) {
    Error_Report("Trying to create font from non-existing sprite.", false);
    return;
  }
  Real(result, Font_AddSprite(sprite, I(arg, 1), VXGB(arg, 2), I(arg, 3)));
}

BUILTIN(F_FontAddSpriteExt) {
  Real(result, -1.0);
  const int32_t sprite = I(arg, 0);
  if (!Sprite_Exists(sprite)) {
    Error_Report("Trying to create font from non-existing sprite.", false);
    return;
  }
  // Same order of checks as F_FontAddSprite; only argument 1 differs, read here as text rather
  // than as a number.
  Real(result, Font_AddSpriteExt(sprite, VXGS(arg, 1), VXGB(arg, 2), I(arg, 3)));
}

// The checks the two replacing rows share: a missing font is reported and the row goes
// on; a missing sprite ends it with 0.
bool ReplaceChecks(RValue& result, RValue* arg) {
  Real(result, 0.0);
  // There is no return here. With a valid sprite the caller still gets true and passes the missing
  // font's index on to the replace call, whose own answer then decides the result.
  if (!Font_Exists(I(arg, 0))) Error_Report("Trying to replace non-existing font.", false);
  if (!Sprite_Exists(I(arg, 1))) {
    Error_Report("Trying to replace font from non-existing sprite.", false);
    return false;
  }
  return true;
}

BUILTIN(F_FontReplaceSprite) {
  if (!ReplaceChecks(result, arg)) return;
  // Overwrites the 0 left by ReplaceChecks with the outcome of the replacement itself.
  Real(result, Font_ReplaceSprite(I(arg, 0), I(arg, 1), I(arg, 2), VXGB(arg, 3), I(arg, 4)) ? 1.0 : 0.0);
}

BUILTIN(F_FontReplaceSpriteExt) {
  if (!ReplaceChecks(result, arg)) return;
  Real(result, Font_ReplaceSpriteExt(I(arg, 0), I(arg, 1), VXGS(arg, 2), VXGB(arg, 3), I(arg, 4)) ? 1.0 : 0.0);
}

BUILTIN(F_FontDelete) {
  // The 0 stands until the deletion has succeeded, so a failed one reports the error and answers
  // 0.
  Real(result, 0.0);
  if (!Font_Delete(I(arg, 0))) {
    Error_Report("Trying to delete non-existing font.", false);
    return;
  }
  Real(result, 1.0);
}

// CFontTW_File copies this flag into a font while creating it, so a change reaches fonts loaded
// later and leaves existing ones as they are.
BUILTIN(F_FontAddEnableAA) { g_Visual.fontAntialias = VXGB(arg, 0); }
BUILTIN(F_FontAddGetEnableAA) { resource::Yes(result, g_Visual.fontAntialias); }
// Stored exactly as given. LoadFace raises it to at least 1 and may halve it several times for a
// small font, so the getter below returns the request and not the size of a real page.
BUILTIN(F_FontSetDynamicTextureSize) { g_Visual.fontTexturePageSize = I(arg, 0); }
BUILTIN(F_FontGetDynamicTextureSize) { Real(result, g_Visual.fontTexturePageSize); }
BUILTIN(F_FontSetCacheSize) { Real(result, 0.0); }

}  // namespace

void Font_RegisterBuiltins() {
// The handlers index their arguments without checking how many there are, so each count must cover
// the highest index read: F_FontAdd reads up to argument 5 and is registered with 6. The macro
// pastes the F_ prefix, so the second parameter is the handler's name without it.
#define ROW(name, Name, count) Function_Add(name, F_##Name, count)
  ROW("font_exists", FontExists, 1);
  // Two script names share this one handler, so a change to it shows under both.
  ROW("font_name", FontGetName, 1);
  ROW("font_get_name", FontGetName, 1);
  ROW("font_get_fontname", FontGetFontName, 1);
  ROW("font_get_size", FontGetSize, 1);
  ROW("font_get_bold", FontGetBold, 1);
  ROW("font_get_italic", FontGetItalic, 1);
  ROW("font_get_first", FontGetFirst, 1);
  ROW("font_get_last", FontGetLast, 1);
  ROW("font_add", FontAdd, 6);
  ROW("font_add_sprite", FontAddSprite, 4);
  ROW("font_add_sprite_ext", FontAddSpriteExt, 4);
  ROW("font_replace_sprite", FontReplaceSprite, 5);
  ROW("font_replace_sprite_ext", FontReplaceSpriteExt, 5);
  ROW("font_delete", FontDelete, 1);
  ROW("font_add_enable_aa", FontAddEnableAA, 1);
  ROW("font_add_get_enable_aa", FontAddGetEnableAA, 0);
  ROW("font_set_dynamic_texture_size", FontSetDynamicTextureSize, 1);
  ROW("font_get_dynamic_texture_size", FontGetDynamicTextureSize, 0);
  ROW("font_set_cache_size", FontSetCacheSize, 2);
#undef ROW
}
