// The "resource" object: every existing resource of the loaded game under its name, its
// value the resource's index. A snapshot made once the game's chunks are loaded.
#include "audio/audio.h"
#include "audio/sound_legacy.h"
#include "core/rvalue.h"
#include "gamedata/script.h"
#include "gfx/shader.h"
#include "scene/object.h"
#include "scene/path.h"
#include "scene/room.h"
#include "scene/timeline.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "visual/background.h"
#include "visual/font.h"
#include "visual/sprite.h"

namespace {

// One kind of resource as three captureless lambdas, which convert to plain function pointers, so
// that accessors with different names and return types run through the same loop. count is the
// exclusive upper bound of the indices to try; exists is asked before name.
struct ResourceKind {
  int (*count)();
  bool (*exists)(int);
  const char* (*name)(int);
};

}  // namespace

// Fills a new plain object first and publishes it last, so script code finds either no "resource"
// member or a complete one. Without a global object there is nowhere to put the table and nothing
// is made.
void JS_Resource_Init() {
  VXObjectBase* global = JS_GlobalThis();
  if (!global) return;
  VXObjectBase* table = JS_NewPlainObject();
  // Nothing refers to the table until JS_AddGlobal stores it, so it stays rooted while its members
  // are added.
  GC_RootPush(table);
  // Later kinds (and higher indices) replace an earlier member of the same name.
  const ResourceKind kinds[] = {
      {[] { return static_cast<int>(Object_Count()); }, [](int i) { return Object_Exists(i); }, [](int i) { return Object_Name(i); }},
      {[] { return static_cast<int>(Sprite_Count()); }, [](int i) { return Sprite_Exists(i); }, [](int i) { return Sprite_Name(i); }},
      {[] { return Sound_Count(); }, [](int i) { return Sound_Exists(i); }, [](int i) { return Sound_Name(i); }},
      {[] { return Audio_AssetCount(); }, [](int i) { return Audio_Exists(i); }, [](int i) { return Audio_GetName(i); }},
      {[] { return static_cast<int>(Background_Count()); }, [](int i) { return Background_Exists(i); },
       [](int i) { return Background_Name(i); }},
      {[] { return static_cast<int>(Path_Count()); }, [](int i) { return Path_Exists(i); }, [](int i) { return Path_Name(i); }},
      {[] { return Font_Count(); }, [](int i) { return Font_Exists(i); }, [](int i) { return Font_Name(i); }},
      {[] { return static_cast<int>(TimeLine_Count()); }, [](int i) { return TimeLine_Exists(i); },
       [](int i) { return TimeLine_Name(i); }},
      {[] { return Script_Count(); }, [](int i) { return Script_Exists(i); }, [](int i) { return Script_GetName(i); }},
      {[] { return static_cast<int>(Room_Count()); }, [](int i) { return Room_Exists(i); }, [](int i) { return Room_Name(i); }},
      {[] { return static_cast<int>(Shader_Count()); }, [](int i) { return Shader_Exists(i); },
       [](int i) -> const char* {
         // The lookup can give null; the name is then null too and the loop below passes over the
         // shader.
         const Shader* s = Shader_Get(i);
         return s ? s->name.c_str() : nullptr;
       }},
  };
  for (const ResourceKind& kind : kinds) {
    const int n = kind.count();
    for (int i = 0; i < n; ++i) {
      // Gaps keep their place: with a count of 3 and index 1 missing, the members get the values 0
      // and 2.
      if (!kind.exists(i)) continue;
      const char* name = kind.name(i);
      if (name && *name) table->AddMemberReal(name, i, PROP_ENUMERABLE);
    }
  }
  JS_AddGlobal("resource", table, PROP_ENUMERABLE);
  // The root is given up once the global object holds the table.
  GC_RootPop();
}
