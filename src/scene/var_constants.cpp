// The runner's side of the constant table: start-up registration with the game flags,
// the game's own constant names, and the asset lookup behind asset_get_index.
#include "core/constant.h"

#include <cstring>

#include "audio/audio.h"
#include "audio/sound_legacy.h"
#include "core/rvalue.h"
#include "gfx/shader.h"
#include "gamedata/game_data.h"
#include "scene/object.h"
#include "gamedata/game_options.h"
#include "scene/path.h"
#include "scene/room.h"
#include "gamedata/script.h"
#include "scene/timeline.h"
#include "scene/var_constants.h"
#include "visual/background.h"
#include "visual/font.h"
#include "visual/sprite.h"

// Waiting for platform registration: it owns this list; the operating-system names
// again (the platform's own registration repeats them) and the one it adds.
void Code_Constant_AddPlatform() {
  static const struct {
    const char* name;
    double value;
  } kOs[] = {{"os_unknown", -1}, {"os_win32", 0},    {"os_windows", 0},     {"os_macosx", 1},  {"os_psp", 2},
             {"os_ios", 3},      {"os_android", 4},  {"os_symbian", 5},     {"os_linux", 6},   {"os_winphone", 7},
             {"os_tizen", 8},    {"os_win8native", 9}, {"os_wiiu", 10},     {"os_3ds", 11},    {"os_psvita", 12},
             {"os_bb10", 13},    {"os_ps4", 14},     {"os_xboxone", 15},    {"os_ps3", 16},    {"os_xbox360", 17},
             {"os_uwp", 18},     {"os_tvos", 20},    {"os_amazon", 19}};
  const bool version2 = Game_IsVersion2();
  for (const auto& c : kOs) {
    if (version2 && c.value == 2) continue;  // os_psp left the list with version-2 games
    Code_Constant_AddReal(c.name, c.value);
  }
}

void Code_Constant_Init() {
  Code_Constant_InitBuiltins(Game_IsVersion2(), GameData_Steam());
  Code_Constant_AddPlatform();
}

bool Code_Constant_Prepare() {
  for (const OptionConstant& c : g_GameOptions.constants) {
    if (!Code_Constant_AddText(c.name.c_str(), c.value.c_str())) return false;
  }
  return true;
}

namespace {

// The audio system's sound of that exact name, or -1.
int32_t AudioSound_Find(const char* name) {
  for (int id = 0; id < Audio_AssetCount(); ++id)
    if (Audio_Exists(id) && std::strcmp(Audio_GetName(id), name) == 0) return id;
  return -1;
}

}  // namespace

bool Code_Constant_FindAsset(const char* name, RValue* result) {
  RValue_SetReal(result, -1.0);
  if (!name) return false;
  // Resources win over constants of the same name.
  // Legacy sounds are looked up between sprites and objects, the audio system's after objects.
  using Lookup = int32_t (*)(const char*);
  static const Lookup kTables[] = {
      [](const char* n) { return Sprite_Find(n); },         [](const char* n) { return int32_t(Sound_FindByName(n)); },
      [](const char* n) { return Object_FindByName(n); },
      [](const char* n) { return AudioSound_Find(n); },
      [](const char* n) { return Background_Find(n); },     [](const char* n) { return Path_FindByName(n); },     [](const char* n) { return int32_t(Font_Find(n)); },
      [](const char* n) { return TimeLine_FindByName(n); }, [](const char* n) { return int32_t(Script_Find(n)); },
      [](const char* n) { return Room_FindByName(n); },     [](const char* n) { return Shader_Find(n); }};
  for (Lookup lookup : kTables) {
    const int32_t index = lookup(name);
    if (index >= 0) {
      RValue_SetReal(result, index);
      return true;
    }
  }
  return Code_Constant_FindExact(name, result);
}
