// The sprite rows of the resource family: queries and the properties that decide how
// instances collide with a sprite; creating sprites from files, the screen and surfaces;
// replacing, copying, merging and deleting them; saving their frames as PNG files.
#include "visual/resource_builtins.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/resource_builtins.h"
#include "gamedata/game_data.h"
#include "gfx/bitmap.h"
#include "gfx/gr_frame.h"
#include "gfx/image.h"
#include "gfx/surface.h"
#include "visual/sprite.h"
#include "visual/visual_services.h"

namespace {

using resource::Flag;
using resource::FormArgs;
using resource::Real;
using resource::Yes;

// Script functions that query, change, create, copy, delete and save sprites, bound to their
// script names by Sprite_RegisterBuiltins at the end. A typical handler converts its arguments,
// looks the sprite up by index, stops if there is none, and then reads a field or hands the work
// to a CSprite method or a Sprite_ function. Handlers that depend on pixel data also test the
// sprite's kind and report an error for the kinds they cannot serve. Frames grabbed from the
// screen or a surface pass through SpriteFromGrab for a new sprite and AddGrabbedFrame for an
// existing one.
int32_t I(RValue* arg, int i) { return VXGI32(arg, i); }
// Gives null when no sprite has that index, so callers test the pointer before they use it.
CSprite* SpriteArg(RValue* arg, int i = 0) { return Sprite_Get(I(arg, i)); }
// The room above takes a sprite's new box or origin into the instances that collide
// through it.
void RefreshInstanceBoxes(int32_t sprite) { Visual_GetServices().refreshInstanceBoxes(sprite); }

// A query: the field of the sprite named by argument 0, -1 when there is none.
void Answer(RValue& result, RValue* arg, double (*field)(const CSprite&)) {
  // The field reader is a plain function pointer, so the lambdas passed in below cannot capture
  // anything. A field that holds -1 reads the same as a missing sprite; sprite_exists tells the
  // two apart.
  const CSprite* s = SpriteArg(arg);
  Real(result, s ? field(*s) : -1.0);
}

// ---- queries ---------------------------------------------------------------------------------------
BUILTIN(F_SpriteExists) { Yes(result, Sprite_Exists(I(arg, 0))); }
BUILTIN(F_SpriteGetName) { resource::Text(result, Sprite_Name(I(arg, 0))); }
BUILTIN(F_SpriteGetNumber) { Answer(result, arg, [](const CSprite& s) { return double(s.frameCount); }); }
BUILTIN(F_SpriteGetWidth) { Answer(result, arg, [](const CSprite& s) { return double(s.width); }); }
BUILTIN(F_SpriteGetHeight) { Answer(result, arg, [](const CSprite& s) { return double(s.height); }); }
BUILTIN(F_SpriteGetXOffset) { Answer(result, arg, [](const CSprite& s) { return double(s.xOrigin); }); }
BUILTIN(F_SpriteGetYOffset) { Answer(result, arg, [](const CSprite& s) { return double(s.yOrigin); }); }
BUILTIN(F_SpriteGetBBoxMode) { Answer(result, arg, [](const CSprite& s) { return double(s.bboxMode); }); }
BUILTIN(F_SpriteGetBBoxLeft) { Answer(result, arg, [](const CSprite& s) { return double(s.bboxLeft); }); }
BUILTIN(F_SpriteGetBBoxRight) { Answer(result, arg, [](const CSprite& s) { return double(s.bboxRight); }); }
BUILTIN(F_SpriteGetBBoxTop) { Answer(result, arg, [](const CSprite& s) { return double(s.bboxTop); }); }
BUILTIN(F_SpriteGetBBoxBottom) { Answer(result, arg, [](const CSprite& s) { return double(s.bboxBottom); }); }
// The flag queries have three answers: 1 for set, 0 for clear and -1 for a missing sprite.
BUILTIN(F_SpriteGetTransparent) { Answer(result, arg, [](const CSprite& s) { return s.transparent ? 1.0 : 0.0; }); }
BUILTIN(F_SpriteGetSmooth) { Answer(result, arg, [](const CSprite& s) { return s.smooth ? 1.0 : 0.0; }); }
BUILTIN(F_SpriteGetPreload) { Answer(result, arg, [](const CSprite& s) { return s.preload ? 1.0 : 0.0; }); }
BUILTIN(F_SpriteGetPrecise) { Answer(result, arg, [](const CSprite& s) { return s.precise ? 1.0 : 0.0; }); }

// The speed rows say so on the console when the sprite is missing.
CSprite* SpriteOrSay(RValue* arg) {
  // The index is kept in a local because the message prints it. Null still goes back to the
  // caller, which has to handle it.
  const int32_t index = I(arg, 0);
  CSprite* s = Sprite_Get(index);
  if (!s) DebugConsole->Output("Sprite id %d not found\n", index);
  return s;
}

BUILTIN(F_SpriteGetSpeed) {
  const CSprite* s = SpriteOrSay(arg);
  Real(result, s ? s->playbackSpeed : -1.0);
}

BUILTIN(F_SpriteGetSpeedType) {
  const CSprite* s = SpriteOrSay(arg);
  Real(result, s ? s->playbackSpeedType : -1.0);
}

BUILTIN(F_SpriteSetSpeed) {
  CSprite* s = SpriteOrSay(arg);
  if (!s) return;
  // The speed keeps its fraction while the type is read as an integer. Neither is range-checked
  // here.
  s->playbackSpeed = VXGF(arg, 1);
  s->playbackSpeedType = I(arg, 2);
}

// ---- collision properties ------------------------------------------------------------------------------
BUILTIN(F_SpriteSetOffset) {
  CSprite* s = SpriteArg(arg);
  if (!s) return;
  // The origin has to change before the refresh, because the refresh carries the sprite's new
  // state into the instances; the other way round they would keep the old box.
  s->SetOrigin(I(arg, 1), I(arg, 2));
  RefreshInstanceBoxes(I(arg, 0));
}

BUILTIN(F_SpriteSetBBoxMode) {
  CSprite* s = SpriteArg(arg);
  if (!s) return;
  s->SetBoundingBoxMode(I(arg, 1));
  RefreshInstanceBoxes(I(arg, 0));
}

BUILTIN(F_SpriteSetBBox) {
  CSprite* s = SpriteArg(arg);
  if (!s) return;
  // The four edges go on in the order the script gave them; no check or swap of reversed edges
  // happens at this level.
  s->SetBoundingBox(I(arg, 1), I(arg, 2), I(arg, 3), I(arg, 4));
  RefreshInstanceBoxes(I(arg, 0));
}

BUILTIN(F_SpriteSetPrecise) {
  const int32_t index = I(arg, 0);
  const bool precise = Flag(arg, 1);
  CSprite* s = Sprite_Get(index);
  if (!s) return;
  // Masks count as present in either form, packed or already built. Only switching precise on for
  // a non-bitmap sprite that has neither is refused; switching it off always goes through.
  const bool hasMasks = s->packedMaskCount > 0 || s->masksReady;
  if (precise && s->kind != SPRITE_BITMAP && !hasMasks) {
    Error_Report("sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated",
                 false);
    // Leaves before SetPrecise and the refresh, so a refused call changes neither the sprite nor
    // the instances.
    return;
  }
  s->SetPrecise(precise);
  RefreshInstanceBoxes(index);
}

BUILTIN(F_SpriteCollisionMask) {
  CSprite* s = SpriteArg(arg);
  // Without a frame there are no pixels to derive a mask from, so an empty sprite is skipped
  // silently.
  if (!s || s->frameCount < 1) return;
  if (s->kind != SPRITE_BITMAP) {
    Error_Report("sprite_collision_mask: not supported for vector sprites", false);
    return;
  }
  const bool separate = Flag(arg, 1);
  const int32_t mode = I(arg, 2), left = I(arg, 3), top = I(arg, 4), right = I(arg, 5), bottom = I(arg, 6);
  const int32_t kind = I(arg, 7), tolerance = I(arg, 8);
  // Asking for a mask turns precise collision on, whatever the kind argument says.
  s->precise = true;
  // The tolerance moves into the top byte: 16 becomes 0x10000000. Only its low 8 bits survive, so
  // 256 becomes 0. The cast to unsigned comes first so that negative values and values above 127
  // shift without signed overflow.
  s->BuildCollisionMask(separate, mode, left, top, right, bottom, kind, uint32_t(tolerance) << 24);
}

BUILTIN(F_SpriteSetAlphaFromSprite) {
  CSprite* s = SpriteArg(arg, 0);
  const CSprite* from = SpriteArg(arg, 1);
  if (!s || !from) return;
  // Both sprites must be bitmaps. The destination is tested first, so when both are of another
  // kind only its message appears.
  if (s->kind != SPRITE_BITMAP) {
    Error_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite",
                 false);
    return;
  }
  if (from->kind != SPRITE_BITMAP) {
    Error_Report(
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
        "vector sprite",
        false);
    return;
  }
  s->SetAlphaFromSprite(*from);
}

// Shared by the rows that accept their arguments, ignore them and answer 0.
BUILTIN(F_SpriteConstantZero) { Real(result, 0.0); }

// ---- creation ------------------------------------------------------------------------------------------
BUILTIN(F_SpriteAdd) {
  Real(result, -1.0);
  // The six-argument form has no slots for the flags that the eight-argument form reads from
  // arguments 2 and 5, and passes false for both. Its remaining arguments therefore sit at other
  // positions: the origin is in 4 and 5 here, but in 6 and 7 below.
  if (argc == 6) {
    const bool removeBack = Flag(arg, 2);
    Real(result, Sprite_Add(VXGS(arg, 0), I(arg, 1), false, removeBack, Flag(arg, 3), false, I(arg, 4), I(arg, 5)));
    return;
  }
  // Any count other than six is read as the eight-argument form. The reads go through the adapted
  // list and not through arg, which may hold fewer than eight values.
  FormArgs a(argc, arg, 8);
  Real(result, Sprite_Add(VXGS(*a, 0), I(*a, 1), Flag(*a, 2), Flag(*a, 3), Flag(*a, 4), Flag(*a, 5), I(*a, 6),
                          I(*a, 7)));
}

BUILTIN(F_SpriteReplace) {
  Real(result, -1.0);
  // Other argument counts are refused here, not adapted as in sprite_add. The answer is -1 for a
  // wrong count or a missing sprite, 0 when the replacement fails and 1 when it succeeds.
  if (argc != 7 && argc != 9) return;
  const int32_t index = I(arg, 0);
  if (!Sprite_Exists(index)) return;
  bool ok;
  if (argc == 7) {
    // The short form fixes at true the two flags that the nine-argument form takes from arguments
    // 3 and 6; the short form of sprite_add fixes its pair at false.
    ok = Sprite_Replace(index, VXGS(arg, 1), I(arg, 2), true, Flag(arg, 3), Flag(arg, 4), true, I(arg, 5), I(arg, 6));
  } else {
    ok = Sprite_Replace(index, VXGS(arg, 1), I(arg, 2), Flag(arg, 3), Flag(arg, 4), Flag(arg, 5), Flag(arg, 6),
                        I(arg, 7), I(arg, 8));
  }
  Real(result, ok ? 1.0 : 0.0);
}

// The load flags of a grab's frame.
struct GrabFlags {
  // The brace initialisers below fill these by position. Five adjacent bools mean that a changed
  // order would still compile and silently mix up the flags.
  bool precise, transparent, smooth, preload, keepAlpha;
  int32_t xOrigin, yOrigin;
};

// A new sprite made of one grabbed frame; the grab may give nothing (an empty sprite).
int32_t SpriteFromGrab(TBitmap* grabbed, const GrabFlags& f) {
  // Takes ownership of the grabbed bitmap, which is freed on return. CreateFromBitmap only borrows
  // the pointer and must not keep it.
  const std::unique_ptr<TBitmap> image(grabbed);
  // The sprite is added before the grab is checked, so a failed grab still uses an index and the
  // script gets that index, not -1. The lookup that follows is not null-checked, because the index
  // was created just here.
  const int32_t index = Sprite_AddEmpty();
  if (image)
    Sprite_Get(index)->CreateFromBitmap(image.get(), f.precise, f.transparent, f.smooth, f.preload, f.xOrigin,
                                        f.yOrigin, f.keepAlpha);
  return index;
}

BUILTIN(F_SpriteCreateFromScreen) {
  GrabFlags f;
  int x, y, w, h;
  if (argc == 8) {
    x = I(arg, 0), y = I(arg, 1), w = I(arg, 2), h = I(arg, 3);
    const bool removeBack = Flag(arg, 4);
    // The short form fixes precise and preload at true. Alpha is kept exactly when no background
    // is removed: removeBack 0 gives keepAlpha true, removeBack 1 gives false.
    f = {true, removeBack, Flag(arg, 5), true, !removeBack, I(arg, 6), I(arg, 7)};
  } else {
    // Every count but eight is read as the ten-argument form, which takes precise and preload from
    // the script and does not keep the alpha.
    FormArgs a(argc, arg, 10);
    x = I(*a, 0), y = I(*a, 1), w = I(*a, 2), h = I(*a, 3);
    f = {Flag(*a, 4), Flag(*a, 5), Flag(*a, 6), Flag(*a, 7), false, I(*a, 8), I(*a, 9)};
  }
  Real(result, SpriteFromGrab(GR_Screen_GrabBitmap(x, y, w, h), f));
}

BUILTIN(F_SpriteCreateFromSurface) {
  GrabFlags f;
  int32_t surface;
  int x, y, w, h;
  if (argc == 11) {
    surface = I(arg, 0), x = I(arg, 1), y = I(arg, 2), w = I(arg, 3), h = I(arg, 4);
    // The long form keeps the image's alpha even when background removal is asked for.
    f = {Flag(arg, 5), Flag(arg, 6), Flag(arg, 7), Flag(arg, 8), true, I(arg, 9), I(arg, 10)};
  } else {
    // Here the short form is the fallback for other counts, the reverse of
    // sprite_create_from_screen. It fixes precise at true and preload at false, and ties keepAlpha
    // to removeBack.
    FormArgs a(argc, arg, 9);
    surface = I(*a, 0), x = I(*a, 1), y = I(*a, 2), w = I(*a, 3), h = I(*a, 4);
    const bool removeBack = Flag(*a, 5);
    f = {true, removeBack, Flag(*a, 6), false, !removeBack, I(*a, 7), I(*a, 8)};
  }
  Real(result, SpriteFromGrab(Surface_GrabBitmap(surface, x, y, w, h), f));
}

// Appends a grabbed frame: the background removal and smoothing apply, and the image's
// alpha is kept only when no background is removed.
void AddGrabbedFrame(CSprite* s, TBitmap* grabbed, bool removeBack, bool smooth) {
  // Owns the bitmap from here on, so it is freed whether or not a frame is added. A null grab
  // leaves the sprite as it was.
  const std::unique_ptr<TBitmap> image(grabbed);
  if (image) s->AddFrameFromBitmap(image.get(), removeBack, smooth, !removeBack);
}

BUILTIN(F_SpriteAddFromScreen) {
  CSprite* s = SpriteArg(arg);
  if (!s) return;
  if (s->kind != SPRITE_BITMAP) {
    Error_Report("sprite_add_from_screen: not supported with vector sprites", false);
    return;
  }
  // The grab comes after all the checks: it yields a raw pointer that only AddGrabbedFrame frees,
  // so a return between the two would leak it.
  AddGrabbedFrame(s, GR_Screen_GrabBitmap(I(arg, 1), I(arg, 2), I(arg, 3), I(arg, 4)), Flag(arg, 5), Flag(arg, 6));
}

BUILTIN(F_SpriteAddFromSurface) {
  CSprite* s = SpriteArg(arg);
  if (!s) return;
  if (s->kind != SPRITE_BITMAP) {
    Error_Report("sprite_add_from_surface: not supported with vector sprites", false);
    return;
  }
  // Refused before anything is grabbed, because the frame would be appended to images that this
  // sprite does not own. The message tells the script to duplicate the sprite first.
  if (!s->OwnsFrameImages()) {
    Error_Report("sprite_add_from_surface() requires the destination sprite to have been duplicated", false);
    return;
  }
  AddGrabbedFrame(s, Surface_GrabBitmap(I(arg, 1), I(arg, 2), I(arg, 3), I(arg, 4), I(arg, 5)), Flag(arg, 6),
                  Flag(arg, 7));
}

// ---- copies and deletion ---------------------------------------------------------------------------------
BUILTIN(F_SpriteDelete) { Real(result, Sprite_Delete(I(arg, 0)) ? 1.0 : -1.0); }

BUILTIN(F_SpriteDuplicate) {
  const int32_t index = I(arg, 0);
  const CSprite* s = Sprite_Get(index);
  if (!s) {
    Real(result, -1.0);
    return;
  }
  // The pointer serves only the kind tests; the copy itself works by index, and its return value
  // goes to the script unchanged.
  if (s->kind == SPRITE_VECTOR) {
    Error_Report("sprite_duplicate: not supported for vector sprites", false);
    return;
  }
  if (s->kind == SPRITE_SKELETON) {
    Error_Report("sprite_duplicate: not supported for skeleton based sprites", false);
    return;
  }
  Real(result, Sprite_Duplicate(index));
}

// The kind checks sprite_assign and sprite_merge share, destination first; false after
// the report.
bool KindsAllowCopy(const char* builtin, const CSprite& destination, const CSprite& source) {
  const char* what = nullptr;
  char text[160];
  // The first match decides the message, and vector is tested on both sprites before skeleton. A
  // skeleton destination with a vector source is therefore reported as a vector source.
  if (destination.kind == SPRITE_VECTOR) what = "not supported for vector sprites - destination sprite is a vector sprite";
  else if (source.kind == SPRITE_VECTOR) what = "not supported for vector sprites - source sprite is a vector sprite";
  else if (destination.kind == SPRITE_SKELETON)
    what = "not supported for skeleton based sprites - destination sprite is a skeleton sprite";
  else if (source.kind == SPRITE_SKELETON)
    what = "not supported for skeleton based sprites - source sprite is a skeleton sprite";
  if (!what) return true;
  // The longest combination, a skeleton destination in sprite_assign, takes under 100 characters,
  // so 160 is enough; snprintf would cut a longer text and not overrun the buffer.
  std::snprintf(text, sizeof text, "%s: %s", builtin, what);
  Error_Report(text, false);
  return false;
}

BUILTIN(F_SpriteAssign) {
  const int32_t index = I(arg, 0), from = I(arg, 1);
  const CSprite* d = Sprite_Get(index);
  const CSprite* s = Sprite_Get(from);
  // The lookups serve the existence and kind checks; the assignment then goes by index and can
  // still fail, which gets its own report.
  if (!d || !s) {
    Error_Report("Cannot assign to or from non-existing sprite", false);
    return;
  }
  if (!KindsAllowCopy("sprite_assign", *d, *s)) return;
  if (!Sprite_Assign(index, from)) Error_Report("Error assigning a sprite.", false);
}

BUILTIN(F_SpriteMerge) {
  CSprite* d = SpriteArg(arg, 0);
  const CSprite* s = SpriteArg(arg, 1);
  if (!d || !s) {
    Error_Report("Cannot merge to or from non-existing sprite", false);
    return;
  }
  if (!KindsAllowCopy("sprite_merge", *d, *s)) return;
  // Changes the destination in place; the source is taken as const and stays as it is.
  d->Merge(*s);
}

// ---- saving ----------------------------------------------------------------------------------------------------
BUILTIN(F_SpriteSave) {
  const CSprite* s = SpriteArg(arg, 0);
  if (!s) return;
  if (s->kind != SPRITE_BITMAP) {
    Error_Report("sprite_save: not supported for vector sprites", false);
    return;
  }
  const int32_t frame = I(arg, 1);
  const char* name = VXGS(arg, 2);
  // The order matters: the range and size tests must pass before bitmaps is indexed. The list may
  // be shorter than frameCount, so frame 3 of a 4-frame sprite with an empty list stops at the
  // third test. The frame is not wrapped as it is when drawing; 4 of 4 fails.
  if (frame < 0 || frame >= s->frameCount || size_t(frame) >= s->bitmaps.size() || !s->bitmaps[size_t(frame)].IsValid()) {
    DebugConsole->Output("sprite_save() failed - no bitmap data available\n");
    return;
  }
  const CBitmap32& image = s->bitmaps[size_t(frame)];
  // The file takes the size of the frame's own image, not the width and height of the sprite.
  write_png_file(name, image.Bytes(), image.GetWidth(), image.GetHeight());
}

BUILTIN(F_SpriteSaveStrip) {
  const CSprite* s = SpriteArg(arg, 0);
  if (!s) return;
  const char* name = VXGS(arg, 1);
  if (s->kind != SPRITE_BITMAP) {
    Error_Report("sprite_save_strip: not supported for vector sprites", false);
    return;
  }
  if (s->frameCount < 1) return;
  const int w = s->width, h = s->height;
  // Widened before the multiplication, because 70000 frames of 40000 pixels make 2800000000, more
  // than 32 signed bits hold.
  const int64_t stripWidth = int64_t(s->frameCount) * w;
  if (w <= 0 || h <= 0 || stripWidth > kMaxBitmapSide || h > kMaxBitmapSide) {
    // Wider than any image may be: nothing to allocate or write.
    DebugConsole->Output("sprite_save_strip() failed - strip of %lld x %d pixels is too large\n",
                         static_cast<long long>(stripWidth), h);
    return;
  }
  // Opaque black, which stays visible to the right of and below a frame smaller than the sprite.
  std::vector<uint32_t> strip(size_t(stripWidth) * size_t(h), 0xff000000u);
  for (int32_t f = 0; f < s->frameCount; ++f) {
    // One missing frame abandons the whole strip. The file is written only after the loop, so no
    // partial strip is left on disk.
    if (size_t(f) >= s->bitmaps.size() || !s->bitmaps[size_t(f)].IsValid()) {
      DebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
      return;
    }
    const CBitmap32& frame = s->bitmaps[size_t(f)];
    // Clipped to the slot: a frame 40 pixels wide in a sprite 32 wide copies 32 pixels per row,
    // since the rest would spill into the next frame's slot. A narrower frame copies only what it
    // has, which keeps the read inside its image.
    const int cw = std::min(frame.GetWidth(), w), ch = std::min(frame.GetHeight(), h);
    // Copied row by row because the two images have different row lengths. With 4 frames 32 wide
    // the strip is 128 wide, and row 2 of frame 3 starts at pixel 2 * 128 + 3 * 32 = 352.
    for (int y = 0; y < ch; ++y)
      std::memcpy(&strip[size_t(y) * size_t(stripWidth) + size_t(f) * size_t(w)],
                  frame.Bytes() + size_t(y) * size_t(frame.GetWidth()) * 4, size_t(cw) * 4);
  }
  // The narrowing to int relies on the size test above, which has already refused strips wider
  // than kMaxBitmapSide.
  write_png_file(name, strip.data(), int(stripWidth), h);
}

BUILTIN(F_SpriteUnsupported) { resource::Unsupported(result); }

}  // namespace

void Sprite_RegisterBuiltins() {
  const bool version2 = GameData_Version2();  // the header is read when the families bind
// Pastes the F_ prefix onto the handler name, so a row whose handler does not exist fails to
// compile.
#define ROW(name, Name, count) Function_Add(name, F_##Name, count)
  ROW("sprite_exists", SpriteExists, 1);
  // The older-style name and sprite_get_name share one handler.
  ROW("sprite_name", SpriteGetName, 1);
  ROW("sprite_get_name", SpriteGetName, 1);
  ROW("sprite_get_number", SpriteGetNumber, 1);
  ROW("sprite_get_width", SpriteGetWidth, 1);
  ROW("sprite_get_height", SpriteGetHeight, 1);
  ROW("sprite_get_xoffset", SpriteGetXOffset, 1);
  ROW("sprite_get_yoffset", SpriteGetYOffset, 1);
  ROW("sprite_get_bbox_mode", SpriteGetBBoxMode, 1);
  ROW("sprite_get_bbox_left", SpriteGetBBoxLeft, 1);
  ROW("sprite_get_bbox_right", SpriteGetBBoxRight, 1);
  ROW("sprite_get_bbox_top", SpriteGetBBoxTop, 1);
  ROW("sprite_get_bbox_bottom", SpriteGetBBoxBottom, 1);
  ROW("sprite_get_transparent", SpriteGetTransparent, 1);
  ROW("sprite_get_smooth", SpriteGetSmooth, 1);
  ROW("sprite_get_preload", SpriteGetPreload, 1);
  ROW("sprite_get_precise", SpriteGetPrecise, 1);
  // Without version-2 data these three names are not registered here at all.
  if (version2) {
    ROW("sprite_get_speed", SpriteGetSpeed, 1);
    ROW("sprite_get_speed_type", SpriteGetSpeedType, 1);
    ROW("sprite_set_speed", SpriteSetSpeed, 3);
  }
  ROW("sprite_set_offset", SpriteSetOffset, 3);
  ROW("sprite_set_bbox_mode", SpriteSetBBoxMode, 2);
  ROW("sprite_set_bbox", SpriteSetBBox, 5);
  ROW("sprite_set_precise", SpriteSetPrecise, 2);
  ROW("sprite_collision_mask", SpriteCollisionMask, 9);
  ROW("sprite_set_alpha_from_sprite", SpriteSetAlphaFromSprite, 2);
  ROW("sprite_get_tpe", SpriteConstantZero, 2);
  ROW("sprite_set_cache_size", SpriteConstantZero, 2);
  ROW("sprite_set_cache_size_ext", SpriteConstantZero, 3);
  // The counts given for sprite_add, sprite_replace and the two create rows are those of the short
  // forms; their handlers look at argc themselves to recognise the long ones.
  ROW("sprite_add", SpriteAdd, 6);
  ROW("sprite_replace", SpriteReplace, 7);
  ROW("sprite_create_from_screen", SpriteCreateFromScreen, 8);
  ROW("sprite_create_from_surface", SpriteCreateFromSurface, 9);
  ROW("sprite_add_from_screen", SpriteAddFromScreen, 7);
  ROW("sprite_add_from_surface", SpriteAddFromSurface, 8);
  ROW("sprite_delete", SpriteDelete, 1);
  ROW("sprite_duplicate", SpriteDuplicate, 1);
  ROW("sprite_assign", SpriteAssign, 2);
  ROW("sprite_merge", SpriteMerge, 2);
  ROW("sprite_save", SpriteSave, 3);
  ROW("sprite_save_strip", SpriteSaveStrip, 2);
  // These names stay registered, so a call reaches the shared unsupported answer.
  ROW("sprite_add_sprite", SpriteUnsupported, 1);
  ROW("sprite_replace_sprite", SpriteUnsupported, 2);
#undef ROW
}
