// The texture residency rows of the resource family: uploading the device textures of
// sprites, backgrounds and texture groups before they are needed (prefetch), releasing
// them (flush), asking whether they are on the device, listing what a texture group
// holds, and the texture debug level.
#include "draw/resource_builtins.h"

#include <cstdio>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/resource_builtins.h"
#include "draw/graphic_functions.h"
#include "gamedata/game_data.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_targets.h"
#include "gfx/texture.h"
#include "gfx/texture_group.h"
#include "gfx/tpage.h"
#include "visual/background.h"
#include "visual/sprite.h"
#include "visual/skeleton_sprite.h"

namespace {

using resource::Real;

// The device texture behind a texture id, when the record and the texture exist.
D3DTexture* DeviceTexture(int id) {
  const GRTexture* t = GR_Texture_Get(id);
  return t && t->inUse ? t->texture : nullptr;
}

void Act(int id, bool prefetch) {
  D3DTexture* t = DeviceTexture(id);
  if (!t) return;
  if (prefetch) GR_D3D_EnsureResident(t);
  else GR_D3D_FlushTexture(t);
}

int TextureOfEntry(const TexturePageEntry* e) { return e && e->page != 0xFFFF ? int(e->page) : -1; }

int FrameTexture(const CSprite& s, int32_t frame) {
  if (size_t(frame) < s.pageEntries.size() && s.pageEntries[size_t(frame)])
    return TextureOfEntry(s.pageEntries[size_t(frame)]);
  return size_t(frame) < s.textures.size() ? s.textures[size_t(frame)] : -1;
}

int BackgroundTexture(const CBackground& b) { return b.pageEntry ? TextureOfEntry(b.pageEntry) : b.texture; }

// ---- sprites ------------------------------------------------------------------------------------------
enum class Outcome { Missing, Done, Stop };

// One sprite's frames (a missing one answers Missing after its line; a vector sprite
// answers Stop after its line). A skeleton sprite's atlas pages are acted on (a page
// without a texture gets its line), and it answers Stop like a vector sprite: 0 says that
// bitmap frames were handled, and a multi call goes no further. `who` names the builtin
// in the lines.
Outcome SpriteTextures(const char* who, int32_t index, bool prefetch) {
  const CSprite* s = Sprite_Get(index);
  if (!s) {
    DebugConsole->Output("%s: Sprite id %d not found\n", who, index);
    return Outcome::Missing;
  }
  if (s->kind == SPRITE_VECTOR) {
    DebugConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", who, index);
    return Outcome::Stop;
  }
  if (s->kind == SPRITE_SKELETON) {
    if (!s->skeleton || !s->skeleton->IsValid()) {
      DebugConsole->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", who, index);
      return Outcome::Stop;
    }
    for (int p = 0; p < s->skeleton->GetPageCount(); ++p) {
      const int texture = s->skeleton->GetPageTexture(p);
      if (texture == -1) DebugConsole->Output("%s: spine sprite atlas texture not valid (sprite id %d)\n", who, index);
      else Act(texture, prefetch);
    }
    return Outcome::Stop;
  }
  for (int32_t f = 0; f < s->frameCount; ++f) Act(FrameTexture(*s, f), prefetch);
  return Outcome::Done;
}

void OneSprite(RValue& result, RValue* arg, const char* who, bool prefetch) {
  Real(result, -1.0);
  const int32_t index = VXGI32(arg, 0);
  if (!prefetch && Sprite_Exists(index)) GR_Batch_Flush();
  const Outcome o = SpriteTextures(who, index, prefetch);
  if (o != Outcome::Stop) Real(result, 0.0);
}

BUILTIN(F_SpritePrefetch) { OneSprite(result, arg, "sprite_prefetch", true); }
BUILTIN(F_SpriteFlush) { OneSprite(result, arg, "sprite_flush", false); }

// The entries of a multi form's array in order, after its checks (false after the line
// that says what is wrong). Entries that are not plain reals are reported and skipped.
bool IndexList(RValue* arg, const char* who, const char* whatArray, std::vector<int32_t>* out) {
  const RValue& a = arg[0];
  if (a.Kind() != VALUE_ARRAY) {
    DebugConsole->Output("%s: parameter should be array of %s indices\n", who, whatArray);
    return false;
  }
  if (!a.arr || a.arr->rowCount != 1) {
    DebugConsole->Output("%s: array parameter invalid\n", who);
    return false;
  }
  const RefArrayRow& row = a.arr->rows[0];
  for (int32_t i = 0; i < row.length; ++i) {
    const RValue& e = row.items[i];
    if (e.kind != VALUE_NUMBER) {
      DebugConsole->Output("%s: array entry %d has wrong type\n", who, i);
      continue;
    }
    out->push_back(RValue_ToInt32(&e));
  }
  return true;
}

void ManySprites(RValue& result, RValue* arg, const char* who, bool prefetch) {
  Real(result, -1.0);
  std::vector<int32_t> list;
  if (!IndexList(arg, who, "sprite", &list)) return;
  if (!prefetch) GR_Batch_Flush();
  for (int32_t index : list)
    if (SpriteTextures(who, index, prefetch) == Outcome::Stop) return;
  Real(result, 0.0);
}

BUILTIN(F_SpritePrefetchMulti) { ManySprites(result, arg, "sprite_prefetch_multi", true); }
BUILTIN(F_SpriteFlushMulti) { ManySprites(result, arg, "sprite_flush_multi", false); }

// ---- backgrounds -----------------------------------------------------------------------------------------
void BackgroundTextures(const char* who, int32_t index, bool prefetch) {
  const CBackground* b = Background_Get(index);
  if (!b) {
    DebugConsole->Output("%s: Background id %d not found\n", who, index);
    return;
  }
  Act(BackgroundTexture(*b), prefetch);
}

void OneBackground(RValue& result, RValue* arg, const char* who, bool prefetch) {
  const int32_t index = VXGI32(arg, 0);
  if (!prefetch) GR_Batch_Flush();
  BackgroundTextures(who, index, prefetch);
  Real(result, 0.0);
}

BUILTIN(F_BackgroundPrefetch) { OneBackground(result, arg, "background_prefetch", true); }
BUILTIN(F_BackgroundFlush) { OneBackground(result, arg, "background_flush", false); }

void ManyBackgrounds(RValue& result, RValue* arg, const char* who, bool prefetch) {
  Real(result, -1.0);
  std::vector<int32_t> list;
  // The backgrounds' lines name sprite indices too.
  if (!IndexList(arg, who, "sprite", &list)) return;
  if (!prefetch) GR_Batch_Flush();
  for (int32_t index : list) BackgroundTextures(who, index, prefetch);
  Real(result, 0.0);
}

BUILTIN(F_BackgroundPrefetchMulti) { ManyBackgrounds(result, arg, "background_prefetch_multi", true); }
BUILTIN(F_BackgroundFlushMulti) { ManyBackgrounds(result, arg, "background_flush_multi", false); }

// ---- textures and texture groups --------------------------------------------------------------------------
// The texture ids a group name or a texture id names; false (after the line) for a name
// no group has.
bool TexturesNamed(RValue* arg, const char* who, std::vector<int>* out) {
  if (arg[0].Kind() == VALUE_STRING) {
    const char* name = VXGS(arg, 0);
    const TextureGroup* g = TextureGroup_Find(name);
    if (!g) {
      DebugConsole->Output("%s(): Texture group %s not found\n", who, name);
      return false;
    }
    out->assign(g->textures.begin(), g->textures.end());
    return true;
  }
  out->push_back(VXGI32(arg, 0));
  return true;
}

BUILTIN(F_TexturePrefetch) {
  Real(result, -1.0);
  std::vector<int> ids;
  if (!TexturesNamed(arg, "texture_prefetch", &ids)) return;
  for (int id : ids) Act(id, true);
}

BUILTIN(F_TextureFlush) {
  Real(result, -1.0);
  std::vector<int> ids;
  if (!TexturesNamed(arg, "texture_flush", &ids)) return;
  GR_Batch_Flush();
  for (int id : ids) Act(id, false);
}

BUILTIN(F_TextureIsReady) {
  Real(result, 0.0);
  std::vector<int> ids;
  if (!TexturesNamed(arg, "texture_is_ready", &ids)) return;
  for (int id : ids) {
    const D3DTexture* t = DeviceTexture(id);
    if (!t || !(t->flags & D3DTEX_UNPACKED)) return;
  }
  Real(result, 1.0);
}

// A group's list as a one-row array of reals; a name no group has lists nothing.
void GroupList(RValue& result, int argc, RValue* arg, const char* who,
               const std::vector<int32_t>& (*list)(const TextureGroup&)) {
  Real(result, -1.0);
  if (argc != 1) {
    char text[96];
    std::snprintf(text, sizeof text, "%s() - needs the name of the texture group", who);
    Error_Show(text, false);
    return;
  }
  const TextureGroup* g = TextureGroup_Find(VXGS(arg, 0));
  std::vector<double> values;
  if (g)
    for (int32_t v : list(*g)) values.push_back(v);
  RValue_Free(&result);
  RValue_MakeRealArray(&result, int(values.size()), values.data());
}

BUILTIN(F_TextureGroupGetTextures) {
  GroupList(result, argc, arg, "texturegroup_get_textures", [](const TextureGroup& g) -> const std::vector<int32_t>& {
    return g.textures;
  });
}
BUILTIN(F_TextureGroupGetSprites) {
  GroupList(result, argc, arg, "texturegroup_get_sprites", [](const TextureGroup& g) -> const std::vector<int32_t>& {
    return g.sprites;
  });
}
BUILTIN(F_TextureGroupGetFonts) {
  GroupList(result, argc, arg, "texturegroup_get_fonts", [](const TextureGroup& g) -> const std::vector<int32_t>& {
    return g.fonts;
  });
}
BUILTIN(F_TextureGroupGetTilesets) {
  GroupList(result, argc, arg, "texturegroup_get_tilesets", [](const TextureGroup& g) -> const std::vector<int32_t>& {
    return g.tilesets;
  });
}

BUILTIN(F_TextureDebugMessages) {
  g_GRTextures.debugMessages = VXGI32(arg, 0);
  Real(result, -1.0);
}

}  // namespace

void TextureResidency_RegisterBuiltins() {
  const bool version2 = GameData_Version2();  // the header is read when the families bind
#define ROW(name, Name) Function_Add(name, F_##Name, 1)
  ROW("sprite_prefetch", SpritePrefetch);
  ROW("sprite_flush", SpriteFlush);
  ROW("sprite_prefetch_multi", SpritePrefetchMulti);
  ROW("sprite_flush_multi", SpriteFlushMulti);
  ROW("background_prefetch", BackgroundPrefetch);
  ROW("background_flush", BackgroundFlush);
  ROW("background_prefetch_multi", BackgroundPrefetchMulti);
  ROW("background_flush_multi", BackgroundFlushMulti);
  if (version2) {
    ROW("texture_prefetch", TexturePrefetch);
    ROW("texture_flush", TextureFlush);
    ROW("texture_is_ready", TextureIsReady);
    ROW("texturegroup_get_textures", TextureGroupGetTextures);
    ROW("texturegroup_get_sprites", TextureGroupGetSprites);
    ROW("texturegroup_get_fonts", TextureGroupGetFonts);
    ROW("texturegroup_get_tilesets", TextureGroupGetTilesets);
    ROW("texture_debug_messages", TextureDebugMessages);
  }
#undef ROW
}
