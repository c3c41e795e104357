// The two asset builtins that find any resource by name.
#include "scene/resource_builtins.h"

#include "audio/audio.h"
#include "audio/sound_legacy.h"
#include "core/builtins.h"
#include "core/constant.h"
#include "core/resource_builtins.h"
#include "gamedata/script.h"
#include "gfx/shader.h"
#include "scene/object.h"
#include "scene/path.h"
#include "scene/room.h"
#include "scene/timeline.h"
#include "visual/background.h"
#include "visual/font.h"
#include "visual/sprite.h"

namespace {

using resource::Real;

// Asset kinds as asset_get_type answers them (the asset_* constants; shaders have none).
enum AssetKind { kObject = 0, kSprite = 1, kSound = 2, kRoom = 3, kBackground = 4, kPath = 5, kScript = 6,
                 kFont = 7, kTimeline = 8, kShader = 10 };

// One step of a search: the finder to try and the kind to answer when it returns an index of 0 or
// more.
struct AssetLookup {
  AssetKind kind;
  int32_t (*find)(const char* name);
};

// The tables below need finders of one function type, which these wrappers give whatever the
// wrapped function's exact signature.
int32_t FindSprite(const char* n) { return Sprite_Find(n); }
int32_t FindObject(const char* n) { return Object_FindByName(n); }
int32_t FindLegacySound(const char* n) { return Sound_FindByName(n); }
int32_t FindAudioSound(const char* n) { return Audio_FindByName(n); }
// Legacy sounds win over audio sounds of the same name.
int32_t FindSound(const char* n) {
  const int32_t legacy = FindLegacySound(n);
  return legacy >= 0 ? legacy : FindAudioSound(n);
}
int32_t FindBackground(const char* n) { return Background_Find(n); }
int32_t FindPath(const char* n) { return Path_FindByName(n); }
int32_t FindFont(const char* n) { return Font_Find(n); }
int32_t FindTimeline(const char* n) { return TimeLine_FindByName(n); }
int32_t FindScript(const char* n) { return Script_Find(n); }
int32_t FindRoom(const char* n) { return Room_FindByName(n); }
int32_t FindShader(const char* n) { return Shader_Find(n); }

// The two builtins search the kinds in different orders.
constexpr AssetLookup kIndexOrder[] = {
    {kSprite, FindSprite}, {kSound, FindLegacySound}, {kObject, FindObject}, {kSound, FindAudioSound},
    {kBackground, FindBackground}, {kPath, FindPath}, {kFont, FindFont}, {kTimeline, FindTimeline},
    {kScript, FindScript}, {kRoom, FindRoom}, {kShader, FindShader},
};
// Because the orders differ, the builtins can disagree on a shared name: if a sprite and an object
// have it, asset_get_index answers the sprite's index but asset_get_type answers 0, object. Sounds
// take one entry here, as both sorts have the same kind.
constexpr AssetLookup kTypeOrder[] = {
    {kObject, FindObject}, {kSprite, FindSprite}, {kSound, FindSound},       {kBackground, FindBackground},
    {kPath, FindPath},     {kFont, FindFont},     {kTimeline, FindTimeline}, {kScript, FindScript},
    {kRoom, FindRoom},     {kShader, FindShader},
};

// The first kind that knows the name wins. The index alone does not tell which kind that was.
BUILTIN(F_AssetGetIndex) {
  Real(result, -1.0);
  const char* name = VXGS(arg, 0);
  for (const AssetLookup& kind : kIndexOrder) {
    const int32_t index = kind.find(name);
    if (index < 0) continue;
    Real(result, index);
    return;
  }
  // Else a constant of that exact name, the newest first, with its value as it is.
  Code_Constant_FindExact(name, &result);
}

// Constants are not searched here, so a name that is only a constant answers -1 although
// asset_get_index finds its value.
BUILTIN(F_AssetGetType) {
  Real(result, -1.0);
  const char* name = VXGS(arg, 0);
  for (const AssetLookup& kind : kTypeOrder) {
    if (kind.find(name) < 0) continue;
    Real(result, kind.kind);
    return;
  }
}

}  // namespace

// The last argument is the argument count: both builtins take just the name.
void Asset_RegisterBuiltins() {
  Function_Add("asset_get_index", F_AssetGetIndex, 1);
  Function_Add("asset_get_type", F_AssetGetType, 1);
}
