// The sound rows of the resource family. A game whose options choose the audio system
// answers the queries from it and leaves the legacy rows' work undone; a game on the
// legacy sound layer has its sounds there.
#include "audio/resource_builtins.h"

#include "audio/audio.h"
#include "audio/sound_legacy.h"
#include "core/builtins.h"
#include "core/error.h"
#include "core/resource_builtins.h"

namespace {

using resource::Real;

int32_t I(RValue* arg, int i) { return VXGI32(arg, i); }

BUILTIN(F_SoundExists) {
  if (Audio_IsEnabled()) {
    resource::Yes(result, Audio_Exists(I(arg, 0)));
    return;
  }
  resource::Yes(result, Sound_Exists(I(arg, 0)));
}

BUILTIN(F_SoundGetName) {
  if (Audio_IsEnabled()) {
    resource::Text(result, Audio_GetName(I(arg, 0)));
    return;
  }
  resource::Text(result, Sound_Name(I(arg, 0)));
}

// Kind and preload flag come from the legacy table in either case; a game on the audio
// system has no legacy sounds.
BUILTIN(F_SoundGetKind) {
  const CSound* s = Sound_Find(I(arg, 0));
  Real(result, s ? s->kind : -1.0);
}

BUILTIN(F_SoundGetPreload) {
  const CSound* s = Sound_Find(I(arg, 0));
  resource::Yes(result, s && s->preload);
}

// The rows that change legacy sounds do nothing, and leave their result alone, in a game
// on the audio system.
BUILTIN(F_SoundAdd) {
  if (Audio_IsEnabled()) return;
  const char* name = VXGS(arg, 0);
  const int32_t kind = I(arg, 1);
  const bool preload = VXGB(arg, 2);
  Real(result, Sound_Add(name, kind, preload));
}

BUILTIN(F_SoundReplace) {
  if (Audio_IsEnabled()) return;
  const int32_t index = I(arg, 0);
  const char* name = VXGS(arg, 1);
  const int32_t kind = I(arg, 2);
  const bool preload = VXGB(arg, 3);
  resource::Yes(result, Sound_Replace(index, name, kind, preload));
}

BUILTIN(F_SoundDelete) {
  if (Audio_IsEnabled()) return;
  const bool deleted = Sound_Delete(I(arg, 0));
  if (!deleted) Error_Report("Trying to delete non-existing sound.", false);
  resource::Yes(result, deleted);
}

BUILTIN(F_SoundDiscard) {
  if (Audio_IsEnabled()) return;
  if (CSound* s = Sound_Find(I(arg, 0))) s->Discard();
}

BUILTIN(F_SoundRestore) {
  if (Audio_IsEnabled()) return;
  if (CSound* s = Sound_Find(I(arg, 0))) s->Restore();
}

}  // namespace

void Sound_RegisterBuiltins() {
#define ROW(name, Name, count) Function_Add(name, F_##Name, count)
  ROW("sound_exists", SoundExists, 1);
  ROW("sound_name", SoundGetName, 1);
  ROW("sound_get_name", SoundGetName, 1);
  ROW("sound_get_kind", SoundGetKind, 1);
  ROW("sound_get_preload", SoundGetPreload, 1);
  ROW("sound_add", SoundAdd, 3);
  ROW("sound_replace", SoundReplace, 4);
  ROW("sound_delete", SoundDelete, 1);
  ROW("audio_delete", SoundDelete, 1);
  ROW("sound_discard", SoundDiscard, 1);
  ROW("sound_restore", SoundRestore, 1);
#undef ROW
}
