// The sound rows of the resource family. A game whose options choose the audio system
// answers the queries from it and leaves the legacy rows' work undone; a game on the
// legacy sound layer has its sounds there.
#include "audio/audio.h"
#include "core/builtins.h"
#include "ext/resource_internal.h"

namespace {

using resource::Real;

int32_t I(RValue* arg, int i) { return VXGI32(arg, i); }

BUILTIN(F_SoundExists) {
  if (Audio_IsEnabled()) {
    resource::Yes(result, Audio_Exists(I(arg, 0)));
    return;
  }
  // Waiting for legacy sound: its table answers here.
  Builtin_ReportUnsupported();
  Real(result, 0.0);
}

BUILTIN(F_SoundGetName) {
  if (Audio_IsEnabled()) {
    resource::Text(result, Audio_GetName(I(arg, 0)));
    return;
  }
  // Waiting for legacy sound: its sound's name answers here.
  Builtin_ReportUnsupported();
  resource::Text(result, "<undefined>");
}

// Kind and preload flag come from the legacy table in either case; a game on the audio
// system has no legacy sounds.
BUILTIN(F_SoundGetKind) {
  // Waiting for legacy sound: the sound's kind answers here.
  if (!Audio_IsEnabled()) Builtin_ReportUnsupported();
  Real(result, -1.0);
}

BUILTIN(F_SoundGetPreload) {
  // Waiting for legacy sound: the sound's preload flag answers here.
  if (!Audio_IsEnabled()) Builtin_ReportUnsupported();
  Real(result, 0.0);
}

// The rows that change legacy sounds do nothing, and leave their result alone, in a game
// on the audio system.
BUILTIN(F_SoundAdd) {
  if (Audio_IsEnabled()) return;
  // Waiting for legacy sound: the file is loaded into a new slot here.
  Builtin_ReportUnsupported();
  Real(result, -1.0);
}

BUILTIN(F_SoundReplace) {
  if (Audio_IsEnabled()) return;
  // Waiting for legacy sound: the sound is loaded again from the file here.
  Builtin_ReportUnsupported();
  Real(result, 0.0);
}

BUILTIN(F_SoundDelete) {
  if (Audio_IsEnabled()) return;
  // Waiting for legacy sound: the sound is deleted here ("Trying to delete non-existing
  // sound." when there is none).
  Builtin_ReportUnsupported();
  Real(result, 0.0);
}

BUILTIN(F_SoundDiscard) {
  if (Audio_IsEnabled()) return;
  // Waiting for legacy sound: the sound's device handle is released here.
  Builtin_ReportUnsupported();
}

BUILTIN(F_SoundRestore) {
  if (Audio_IsEnabled()) return;
  // Waiting for legacy sound: the sound's device handle is made again here.
  Builtin_ReportUnsupported();
}

}  // namespace

void resource::RegisterSoundFunctions() {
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
