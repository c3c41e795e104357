// The sound builtin family. Every audio_* builtin has one shape: under "-noaudio" it returns
// at once without reading an argument; otherwise a builtin that answers a number makes the
// result a number first, reads its arguments with their typed getters and calls its audio
// operation, which does its own range and existence checks and answers a fallback (-1, 0,
// 1 or "<undefined>") for ids that name nothing. Builtins that answer nothing leave the
// result as the caller prepared it.
#include "audio/audio_builtins.h"

#include <cstdint>
#include <string>

#include "audio/audio.h"
#include "audio/sound_legacy.h"
#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/event_types.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/math_builtin_args.h"
#include "files/async_queue.h"

namespace {

inline bool NoAudio() { return Audio_NoAudio(); }
inline void Number(RValue& r, double v) { RValue_SetReal(&r, v); }
// Truth values are stored as plain reals, 1.0 or 0.0, so a script can do arithmetic on them and no
// separate boolean kind reaches the result.
inline void Truth(RValue& r, bool v) { RValue_SetReal(&r, v ? 1.0 : 0.0); }
// A listener mask reads back as an unsigned 32-bit number.
inline void MaskNumber(RValue& r, int mask) { RValue_SetReal(&r, static_cast<uint32_t>(mask)); }
// These short getters take a base pointer and an index relative to it. ListenerTriple and
// ListenerOrientation rely on that when they pass arg + 1 to skip a leading listener index.
inline int I(RValue* a, int i) { return VXGI32(a, i); }
inline double R(RValue* a, int i) { return VXGR(a, i); }
// A value read here has only float precision, so 0.1 arrives as about 0.10000000149, while R keeps
// the full double. Choose between them by what the called operation takes.
inline float F(RValue* a, int i) { return VXGF(a, i); }
// Loop and enable switches count as on above 0.
inline bool On(RValue* a, int i) { return VXGI32(a, i) > 0; }

// Only prints the name. The builtins that call this do not read their arguments, so a call to one
// of them has no other effect than the console line.
void Deprecated(const char* name) { DebugConsole->Output("%s :: deprecated function\n", name); }

// ---- legacy sound, CD and MCI ------------------------------------------------------------------
// These serve the legacy sound layer, which stands aside whenever the audio system plays.

// The legacy sound this index names; "Sound does not exist." (not fatal) when none does.
CSound* FindLegacy(int index) {
  // The error is reported here and null still comes back, because the report is not fatal. Callers
  // must therefore test the pointer before using it, and need not report the missing sound a
  // second time.
  CSound* s = Sound_Find(index);
  if (!s) Error_Report("Sound does not exist.", false);
  return s;
}

// True in two separate cases: sound is switched off altogether, or the newer audio system is
// active and owns playback. Handlers that test this leave their result untouched when it holds.
bool LegacyOff() { return NoAudio() || Audio_SystemActive(); }

// sound_play, sound_loop: starts the sound, then sets its stored volume at once.
void PlayLegacy(int index, bool loop) {
  CSound* s = FindLegacy(index);
  if (!s) return;
  // The slot is fetched once, before playing, so that the start and the volume change are sure to
  // address the same slot.
  const int slot = s->GetSoundId();
  SoundSlot_Play(s->fileName, slot, loop);
  // SoundSlot_Play takes no volume, so the level kept on the sound has to be applied after the
  // start. A level set earlier through sound_volume therefore returns with each play, while one
  // reached by sound_fade does not, since the fade never stores it.
  SoundSlot_SetVolume(slot, s->volume, 1);
}

// sound_play and sound_stop read (and kind-check) their index before the switches.
BUILTIN(F_SoundPlay) {
  NEED_ARGS(1);
  // Reading comes before the LegacyOff test, so an argument of the wrong kind is noticed even when
  // the legacy layer stands aside. Moving the test up would make such calls pass silently.
  const int index = I(arg, 0);
  if (LegacyOff()) return;
  PlayLegacy(index, false);
}

BUILTIN(F_SoundLoop) {
  // Here the switch is tested before NEED_ARGS, the reverse of sound_play. With the legacy layer
  // off, neither the count nor the kind of the arguments is looked at.
  if (LegacyOff()) return;
  NEED_ARGS(1);
  PlayLegacy(I(arg, 0), true);
}

BUILTIN(F_SoundStop) {
  NEED_ARGS(1);
  const int index = I(arg, 0);
  if (LegacyOff()) return;
  // A missing sound raises the FindLegacy error and nothing is stopped. Both the file name and the
  // slot are handed over, the same pair PlayLegacy uses to start the sound.
  if (CSound* s = FindLegacy(index)) SoundSlot_Stop(s->fileName, s->GetSoundId());
}

BUILTIN(F_SoundStopAll) {
  if (LegacyOff()) return;
  SoundSlot_StopAll();
}

BUILTIN(F_SoundIsPlaying) {
  if (LegacyOff()) return;
  NEED_ARGS(1);
  // Set before the lookup so that 0 is the answer for an index that names no sound. When LegacyOff
  // holds, the function has already returned and the result is whatever the caller prepared.
  Number(result, 0);
  // Uses Sound_Find directly instead of FindLegacy: asking about a sound that does not exist
  // answers 0 and raises no error.
  CSound* s = Sound_Find(I(arg, 0));
  if (s) Truth(result, SoundSlot_IsPlaying(s->fileName, s->GetSoundId()));
}

BUILTIN(F_SoundVolume) {
  if (LegacyOff()) return;
  NEED_ARGS(2);
  CSound* s = FindLegacy(I(arg, 0));
  if (!s) return;
  // The new level is stored on the sound first and then sent to the slot. Storing it is what makes
  // the next PlayLegacy start at this volume; without it the change would last only until the
  // sound is started again.
  s->volume = R(arg, 1);
  SoundSlot_SetVolume(s->GetSoundId(), s->volume, 1);
}

BUILTIN(F_SoundFade) {
  if (LegacyOff()) return;
  NEED_ARGS(3);
  CSound* s = FindLegacy(I(arg, 0));
  if (!s) return;
  // Volume and time are read only after the sound has been found, so with a missing sound the
  // lookup error comes first and these two arguments stay unread.
  const double volume = R(arg, 1);
  const int time = I(arg, 2);
  // Passes the caller's time where sound_volume passes a fixed 1, and leaves s->volume alone. For
  // example, after sound_volume(s, 0.8) and sound_fade(s, 0, 500), the next sound_play(s) asks for
  // 0.8 again.
  SoundSlot_SetVolume(s->GetSoundId(), volume, time);
}

BUILTIN(F_SoundGlobalVolume) {
  if (LegacyOff()) return;
  NEED_ARGS(1);
  SoundSlot_SetMasterVolume(F(arg, 0));
}

// sound_background_tempo, sound_set_search_directory: read their argument, change nothing.
BUILTIN(F_SoundBackgroundTempo) {
  if (LegacyOff()) return;
  NEED_ARGS(1);
  // The value is dropped; the read remains so that the argument still goes through its typed
  // getter.
  R(arg, 0);
}

BUILTIN(F_SoundSetSearchDirectory) {
  if (LegacyOff()) return;
  NEED_ARGS(1);
  VXGS(arg, 0);
}

// Pan, effect and 3D settings: no audible effect, but the sound is looked up (raising the
// error for a missing one), its further arguments read and the sound loaded.
void SettingOfSound(int argc, RValue* arg) {
  CSound* s = FindLegacy(I(arg, 0));
  if (!s) return;
  // Starts at 1 because argument 0 was already read as the index. The bound is the actual argument
  // count, which lets one function serve rows of different widths: an 8-argument effect reads 1 to
  // 7, and a call with a single argument skips the loop.
  for (int i = 1; i < argc; ++i) R(arg, i);
  // The returned slot is not needed; the call is made for its side effect of loading the sound.
  s->GetSoundId();
}

BUILTIN(F_SoundSetting) {
  if (LegacyOff()) return;
  NEED_ARGS(1);
  // Several builtin names are registered with this handler, from 2 to 8 arguments wide, so argc is
  // passed on instead of a fixed count.
  SettingOfSound(argc, arg);
}

// The three 3D setters that stand aside only for "-noaudio": with the audio system active
// they still look the sound up in the (then empty) legacy table.
BUILTIN(F_Sound3DSetting) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  SettingOfSound(argc, arg);
}

// Runs whatever the sound switches say: neither "-noaudio" nor an active audio system is tested
// here.
BUILTIN(F_MCICommand) {
  NEED_ARGS(1);
  // The reply is kept in a named local so that the characters behind c_str() stay alive for the
  // whole RValue_SetString call.
  const std::string reply = MCI_Command(VXGS(arg, 0));
  RValue_SetString(&result, reply.c_str());
}

// ---- CD audio ------------------------------------------------------------------------------------
// No switch stops these: without a drive or disc the queries answer 0 and the commands do
// nothing more.

BUILTIN(F_CdInit) { CD_Init(); }
BUILTIN(F_CdPresent) { Truth(result, CD_IsPresent()); }
BUILTIN(F_CdNumber) { Number(result, CD_GetTrackCount()); }
BUILTIN(F_CdPlaying) { Truth(result, CD_IsPlaying()); }
BUILTIN(F_CdPaused) { Truth(result, CD_IsPaused()); }
BUILTIN(F_CdTrack) { Number(result, CD_GetTrack()); }
BUILTIN(F_CdLength) { Number(result, CD_GetLength()); }
BUILTIN(F_CdTrackLength) {
  NEED_ARGS(1);
  Number(result, CD_GetTrackLength(I(arg, 0)));
}
BUILTIN(F_CdPosition) { Number(result, CD_GetPosition()); }
BUILTIN(F_CdTrackPosition) { Number(result, CD_GetTrackPosition()); }
BUILTIN(F_CdPlay) {
  NEED_ARGS(2);
  // Read into a local so that argument 0 is read before argument 1. C++ does not fix the order in
  // which the arguments of one call are evaluated, so two getters inside the CD_Play call could
  // run either way round.
  const int first = I(arg, 0);
  CD_Play(first, I(arg, 1));
}
BUILTIN(F_CdStop) { CD_Stop(); }
BUILTIN(F_CdPause) { CD_Pause(); }
BUILTIN(F_CdResume) { CD_Resume(); }
BUILTIN(F_CdSetPosition) {
  NEED_ARGS(1);
  CD_SetPosition(I(arg, 0));
}
BUILTIN(F_CdSetTrackPosition) {
  NEED_ARGS(1);
  CD_SetTrackPosition(I(arg, 0));
}
BUILTIN(F_CdOpenDoor) { CD_OpenDoor(); }
BUILTIN(F_CdCloseDoor) { CD_CloseDoor(); }

// ---- playing and controlling sounds ------------------------------------------------------------

BUILTIN(F_AudioPlaySound) {
  if (NoAudio()) return;
  NEED_ARGS(3);
  Number(result, 0);
  // Separate statements keep the reads in script order, left to right. The result already holds 0
  // while they run, and is replaced once the play operation has answered.
  int sound = I(arg, 0);
  double priority = R(arg, 1);
  // Loop counts as on only above 0, so 1 loops while 0 and -1 both play once.
  bool loop = On(arg, 2);
  Number(result, Audio_PlaySimpleSound(sound, priority, loop));
}

BUILTIN(F_AudioPlaySoundOn) {
  if (NoAudio()) return;
  NEED_ARGS(4);
  Number(result, 0);
  int emitter = I(arg, 0), sound = I(arg, 1);
  // The order differs from audio_play_sound: there priority comes before loop, here loop comes
  // before priority. Mixing them up raises no error by itself, since both are numbers; a priority
  // of 10 read as the switch would simply turn looping on.
  bool loop = On(arg, 2);
  double priority = R(arg, 3);
  Number(result, Audio_PlaySound(emitter, sound, loop, priority));
}

BUILTIN(F_AudioPlaySoundAt) {
  if (NoAudio()) return;
  NEED_ARGS(9);
  Number(result, 0);
  int sound = I(arg, 0);
  // One declaration with several initialisers still evaluates them from left to right, so x, y and
  // z are read in that order, as are the three distance settings below.
  double x = R(arg, 1), y = R(arg, 2), z = R(arg, 3);
  double reference = R(arg, 4), maximum = R(arg, 5), factor = R(arg, 6);
  // As in audio_play_sound_on, the loop switch comes before the priority; here they are arguments
  // 7 and 8, after the position and the distance settings.
  bool loop = On(arg, 7);
  double priority = R(arg, 8);
  Number(result, Audio_PlaySoundAt(sound, x, y, z, reference, maximum, factor, loop, priority));
}

BUILTIN(F_AudioStopSound) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  // Nothing is written to the result, so a script cannot tell from the call whether the id named
  // anything.
  Audio_StopSound(I(arg, 0));
}

BUILTIN(F_AudioPauseSound) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Audio_PauseSound(I(arg, 0));
}

BUILTIN(F_AudioResumeSound) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Audio_ResumeSound(I(arg, 0));
}

BUILTIN(F_AudioPauseAll) {
  if (!NoAudio()) Audio_PauseAll();
}

BUILTIN(F_AudioResumeAll) {
  if (!NoAudio()) Audio_ResumeAll();
}

BUILTIN(F_AudioStopAll) {
  if (!NoAudio()) Audio_StopAll(false);
}

BUILTIN(F_AudioIsPlaying) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  // The id is passed on unchecked; Audio_IsPlaying decides what it names. Its bool replaces the 0
  // set above with 1 or 0.
  Truth(result, Audio_IsPlaying(I(arg, 0)));
}

BUILTIN(F_AudioIsPaused) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Truth(result, Audio_IsPaused(I(arg, 0)));
}

BUILTIN(F_AudioExists) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Truth(result, Audio_Exists(I(arg, 0)));
}

// Also under "-noaudio", where nothing exists.
BUILTIN(F_AudioSoundIsPlayable) {
  NEED_ARGS(1);
  Number(result, 0);
  Truth(result, Audio_Exists(I(arg, 0)));
}

BUILTIN(F_AudioGetType) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Number(result, Audio_GetType(I(arg, 0)));
}

BUILTIN(F_AudioGetName) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  // The answer is a string, so the result is not made a number beforehand; it keeps the caller's
  // value until the name is known.
  RValue_SetString(&result, Audio_GetName(I(arg, 0)));
}

BUILTIN(F_AudioSoundLength) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Number(result, Audio_GetLength(I(arg, 0)));
}

BUILTIN(F_AudioSoundGetTrackPosition) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Number(result, Audio_GetTrackPos(I(arg, 0)));
}

BUILTIN(F_AudioSoundSetTrackPosition) {
  if (NoAudio()) return;
  NEED_ARGS(2);
  // The id is read on its own line so that its getter runs before the one inside the call below.
  int id = I(arg, 0);
  Audio_SetTrackPos(id, F(arg, 1));
}

BUILTIN(F_AudioSoundGain) {
  if (NoAudio()) return;
  NEED_ARGS(3);
  int id = I(arg, 0);
  float gain = F(arg, 1);
  // Only the last argument is read inside the call. With id and gain already in locals, no two
  // getters compete for order.
  Audio_SetGain(id, gain, I(arg, 2));
}

BUILTIN(F_AudioSoundPitch) {
  if (NoAudio()) return;
  NEED_ARGS(2);
  int id = I(arg, 0);
  Audio_SetPitch(id, F(arg, 1));
}

BUILTIN(F_AudioSoundGetGain) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Number(result, Audio_GetGain(I(arg, 0)));
}

BUILTIN(F_AudioSoundGetPitch) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Number(result, Audio_GetPitch(I(arg, 0)));
}

BUILTIN(F_AudioChannelNum) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Audio_SetChannelCount(I(arg, 0));
}

BUILTIN(F_AudioSystem) {
  if (NoAudio()) return;
  // No argument is read, so the result needs no 0 beforehand. Under "-noaudio" it is left as
  // prepared, in contrast to audio_system_is_available below, which answers 1 whatever the
  // switches say.
  Truth(result, Audio_SystemActive());
}

BUILTIN(F_AudioSystemIsAvailable) { Number(result, 1); }

BUILTIN(F_AudioDebug) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  // This 0 is the final answer, not a placeholder: Audio_SetDebug reports nothing back.
  Number(result, 0);
  Audio_SetDebug(On(arg, 0));
}

// ---- emitters ----------------------------------------------------------------------------------

BUILTIN(F_AudioEmitterCreate) {
  if (NoAudio()) return;
  Number(result, Audio_CreateEmitter());
}

BUILTIN(F_AudioEmitterFree) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Audio_FreeEmitter(I(arg, 0));
}

BUILTIN(F_AudioEmitterExists) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Truth(result, Audio_EmitterExists(I(arg, 0)));
}

BUILTIN(F_AudioEmitterPosition) {
  if (NoAudio()) return;
  NEED_ARGS(4);
  int id = I(arg, 0);
  // All three coordinates are read before the emitter is touched, so the setter gets a complete
  // position in one call and no half-updated one is ever passed.
  double x = R(arg, 1), y = R(arg, 2), z = R(arg, 3);
  Audio_EmitterSetPosition(id, x, y, z);
}

BUILTIN(F_AudioEmitterVelocity) {
  if (NoAudio()) return;
  NEED_ARGS(4);
  int id = I(arg, 0);
  double x = R(arg, 1), y = R(arg, 2), z = R(arg, 3);
  Audio_EmitterSetVelocity(id, x, y, z);
}

BUILTIN(F_AudioEmitterFalloff) {
  if (NoAudio()) return;
  NEED_ARGS(4);
  int id = I(arg, 0);
  double reference = R(arg, 1), maximum = R(arg, 2), factor = R(arg, 3);
  Audio_EmitterSetFalloff(id, reference, maximum, factor);
}

BUILTIN(F_AudioEmitterGain) {
  if (NoAudio()) return;
  NEED_ARGS(2);
  int id = I(arg, 0);
  Audio_EmitterSetGain(id, R(arg, 1));
}

BUILTIN(F_AudioEmitterPitch) {
  if (NoAudio()) return;
  NEED_ARGS(2);
  int id = I(arg, 0);
  Audio_EmitterSetPitch(id, R(arg, 1));
}

BUILTIN(F_AudioEmitterGetGain) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  // The 0 written above gives way to whatever Audio_EmitterGetGain answers, including its fallback
  // for an emitter that does not exist.
  Number(result, Audio_EmitterGetGain(I(arg, 0)));
}

BUILTIN(F_AudioEmitterGetPitch) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Number(result, Audio_EmitterGetPitch(I(arg, 0)));
}

// One coordinate (0 x, 1 y, 2 z) of the emitter's position or velocity.
void EmitterAxis(RValue& result, RValue* arg, int argc, bool velocity, int axis) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  float v[3];
  // Both getters deliver three floats at once through pointers, so the whole triple is fetched and
  // a single element kept. For audio_emitter_get_vy, velocity is true and axis is 1, so the
  // velocity is fetched and v[1] becomes the answer.
  if (velocity) Audio_EmitterGetVelocity(I(arg, 0), &v[0], &v[1], &v[2]);
  else Audio_EmitterGetPosition(I(arg, 0), &v[0], &v[1], &v[2]);
  Number(result, v[axis]);
}

// These six wrappers differ only in the velocity flag and the axis. The axis indexes a
// three-element array without a check, so it must stay within 0 to 2.
BUILTIN(F_AudioEmitterGetX) { EmitterAxis(result, arg, argc, false, 0); }
BUILTIN(F_AudioEmitterGetY) { EmitterAxis(result, arg, argc, false, 1); }
BUILTIN(F_AudioEmitterGetZ) { EmitterAxis(result, arg, argc, false, 2); }
BUILTIN(F_AudioEmitterGetVX) { EmitterAxis(result, arg, argc, true, 0); }
BUILTIN(F_AudioEmitterGetVY) { EmitterAxis(result, arg, argc, true, 1); }
BUILTIN(F_AudioEmitterGetVZ) { EmitterAxis(result, arg, argc, true, 2); }

BUILTIN(F_AudioEmitterGetListenerMask) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  // Goes through MaskNumber because the mask is a signed int in C++. With all 32 bits set it is -1
  // there, but the script reads 4294967295; a double holds every such value exactly.
  MaskNumber(result, Audio_EmitterGetListenerMask(I(arg, 0)));
}

BUILTIN(F_AudioEmitterSetListenerMask) {
  if (NoAudio()) return;
  NEED_ARGS(2);
  int id = I(arg, 0);
  // The mask comes in through the signed 32-bit getter, while the matching read answers an
  // unsigned number. A script that sets -1 should expect to read back 4294967295 if the mask is
  // stored unchanged.
  Audio_EmitterSetListenerMask(id, I(arg, 1));
}

BUILTIN(F_AudioFalloffSetModel) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Audio_SetFalloffModel(I(arg, 0));
}

// ---- listener, listener masks and master gain --------------------------------------------------

// Reads the listener index from argument 0 when `indexed`, else uses listener 0; the
// three numbers follow.
void ListenerTriple(RValue* arg, int argc, bool indexed, void (*set)(int, double, double, double)) {
  if (NoAudio()) return;
  NEED_ARGS(4);
  int index = indexed ? I(arg, 0) : 0;
  // Moves the base past the index so that the reads below can use 0, 1 and 2 in both forms. For
  // the indexed arguments (2, 10, 20, 30) the listener is 2 and v starts at 10, giving x = 10, y =
  // 20, z = 30.
  RValue* v = indexed ? arg + 1 : arg;
  double x = R(v, 0), y = R(v, 1), z = R(v, 2);
  set(index, x, y, z);
}

void ListenerOrientation(RValue* arg, int argc, bool indexed) {
  if (NoAudio()) return;
  NEED_ARGS(7);
  int index = indexed ? I(arg, 0) : 0;
  RValue* v = indexed ? arg + 1 : arg;
  double d[6];
  // Reading in a loop keeps the six getters in argument order; placed directly in the call below,
  // they could run in any order.
  for (int i = 0; i < 6; ++i) d[i] = R(v, i);
  Audio_ListenerSetOrientation(index, d[0], d[1], d[2], d[3], d[4], d[5]);
}

// The plain names and the _set_ names share one helper and one setter, and differ only in the
// indexed flag. A change to the helper therefore reaches both families.
BUILTIN(F_AudioListenerPosition) { ListenerTriple(arg, argc, false, Audio_ListenerSetPosition); }
BUILTIN(F_AudioListenerVelocity) { ListenerTriple(arg, argc, false, Audio_ListenerSetVelocity); }
BUILTIN(F_AudioListenerOrientation) { ListenerOrientation(arg, argc, false); }
BUILTIN(F_AudioListenerSetPosition) { ListenerTriple(arg, argc, true, Audio_ListenerSetPosition); }
BUILTIN(F_AudioListenerSetVelocity) { ListenerTriple(arg, argc, true, Audio_ListenerSetVelocity); }
BUILTIN(F_AudioListenerSetOrientation) { ListenerOrientation(arg, argc, true); }

BUILTIN(F_AudioListenerGetData) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Number(result, Audio_GetListenerData(I(arg, 0)));
}

BUILTIN(F_AudioGetListenerCount) {
  if (NoAudio()) return;
  Number(result, Audio_GetListenerCount());
}

BUILTIN(F_AudioGetListenerInfo) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Number(result, Audio_GetListenerInfo(I(arg, 0)));
}

BUILTIN(F_AudioGetListenerMask) {
  if (NoAudio()) return;
  // Takes no id: this is the system-wide mask, as opposed to the per-voice and per-emitter masks,
  // which have their own builtins. It is widened to unsigned in the same way.
  MaskNumber(result, Audio_GetListenerMask());
}

BUILTIN(F_AudioSetListenerMask) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Audio_SetListenerMask(I(arg, 0));
}

BUILTIN(F_AudioSoundGetListenerMask) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  MaskNumber(result, Audio_GetVoiceListenerMask(I(arg, 0)));
}

BUILTIN(F_AudioSoundSetListenerMask) {
  if (NoAudio()) return;
  NEED_ARGS(2);
  int voice = I(arg, 0);
  Audio_SetVoiceListenerMask(voice, I(arg, 1));
}

BUILTIN(F_AudioMasterGain) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  // Fixed to listener 0, which makes audio_master_gain(0.5) the same request as
  // audio_set_master_gain(0, 0.5).
  Audio_SetMasterGain(0, R(arg, 0));
}

BUILTIN(F_AudioSetMasterGain) {
  if (NoAudio()) return;
  NEED_ARGS(2);
  int index = I(arg, 0);
  Audio_SetMasterGain(index, R(arg, 1));
}

BUILTIN(F_AudioGetMasterGain) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Number(result, Audio_GetMasterGain(I(arg, 0)));
}

// ---- audio groups ------------------------------------------------------------------------------

BUILTIN(F_AudioGroupLoad) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  // The answer is the bool that LoadAsync returns for this request. The state of the group is
  // asked separately, through audio_group_is_loaded and audio_group_load_progress.
  Truth(result, AudioGroup_LoadAsync(I(arg, 0)));
}

BUILTIN(F_AudioGroupUnload) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Truth(result, AudioGroup_Unload(I(arg, 0)));
}

BUILTIN(F_AudioGroupIsLoaded) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Truth(result, AudioGroup_IsLoaded(I(arg, 0)));
}

BUILTIN(F_AudioGroupLoadProgress) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Number(result, AudioGroup_GetProgress(I(arg, 0)));
}

BUILTIN(F_AudioGroupName) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  RValue_SetString(&result, AudioGroup_GetName(I(arg, 0)));
}

BUILTIN(F_AudioGroupSetGain) {
  if (NoAudio()) return;
  NEED_ARGS(3);
  int group = I(arg, 0);
  float gain = F(arg, 1);
  // Same argument layout as audio_sound_gain, but the first number names a group. The group and
  // the gain are read ahead of the call so that the getters run in order.
  Audio_SetGroupGain(group, gain, I(arg, 2));
}

BUILTIN(F_AudioGroupStopAll) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Audio_StopGroup(I(arg, 0));
}

// ---- buffer sounds, play queues and recording --------------------------------------------------

BUILTIN(F_AudioCreateBufferSound) {
  if (NoAudio()) return;
  NEED_ARGS(6);
  // The result is written once, after the operation has answered. Unlike the sound and emitter
  // queries, it is not set to 0 first, so while the arguments are read it still holds the caller's
  // value.
  Number(result, Audio_CreateBufferSound(I(arg, 0), I(arg, 1), I(arg, 2), I(arg, 3), I(arg, 4), I(arg, 5)));
}

BUILTIN(F_AudioFreeBufferSound) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  // Passes the operation's own number on to the script, where audio_emitter_free above answers
  // nothing.
  Number(result, Audio_FreeBufferSound(I(arg, 0)));
}

BUILTIN(F_AudioCreatePlayQueue) {
  if (NoAudio()) return;
  NEED_ARGS(3);
  Number(result, Audio_CreatePlayQueue(I(arg, 0), I(arg, 1), I(arg, 2)));
}

BUILTIN(F_AudioFreePlayQueue) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, Audio_FreePlayQueue(I(arg, 0)));
}

BUILTIN(F_AudioQueueSound) {
  if (NoAudio()) return;
  NEED_ARGS(4);
  Number(result, Audio_QueueSound(I(arg, 0), I(arg, 1), I(arg, 2), I(arg, 3)));
}

BUILTIN(F_AudioStartRecording) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, Audio_StartRecording(I(arg, 0)));
}

// No "-noaudio" test: a recorder can always be stopped.
BUILTIN(F_AudioStopRecording) {
  NEED_ARGS(1);
  Number(result, Audio_StopRecording(I(arg, 0)));
}

BUILTIN(F_AudioGetRecorderCount) {
  if (NoAudio()) return;
  Number(result, Audio_GetRecorderCount());
}

BUILTIN(F_AudioGetRecorderInfo) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, Audio_GetRecorderInfo(I(arg, 0)));
}

// ---- sync groups and streams ------------------------------------------------------------------

BUILTIN(F_AudioCreateSyncGroup) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  // The argument is a switch read through On, so any number above 0 counts as set and 0 or less as
  // clear.
  Number(result, Audio_CreateSyncGroup(On(arg, 0)));
}

BUILTIN(F_AudioDestroySyncGroup) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  // This 0 is what the script gets in every case, because the operation's outcome is not passed
  // on. The start, pause, resume and stop builtins for sync groups below behave the same way, so
  // the 0 says nothing about whether the group exists.
  Number(result, 0);
  Audio_DestroySyncGroup(I(arg, 0));
}

// Arguments 3 and 4 are not read.
BUILTIN(F_AudioPlayInSyncGroup) {
  if (NoAudio()) return;
  NEED_ARGS(2);
  Number(result, Audio_PlayInSyncGroup(I(arg, 0), I(arg, 1)));
}

BUILTIN(F_AudioStartSyncGroup) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Audio_StartSyncGroup(I(arg, 0));
}

BUILTIN(F_AudioPauseSyncGroup) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Audio_PauseSyncGroup(I(arg, 0));
}

BUILTIN(F_AudioResumeSyncGroup) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Audio_ResumeSyncGroup(I(arg, 0));
}

BUILTIN(F_AudioStopSyncGroup) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  Audio_StopSyncGroup(I(arg, 0));
}

BUILTIN(F_AudioSyncGroupGetTrackPos) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  // Written straight from the operation, with no 0 set beforehand.
  Number(result, Audio_SyncGroupGetTrackPos(I(arg, 0)));
}

BUILTIN(F_AudioSyncGroupDebug) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, 0);
  // Passes the number itself, not an on/off switch as audio_debug does: it chooses which sync
  // group Audio_DebugSyncGroup later reports to the overlay.
  Audio_SetSyncGroupDebug(I(arg, 0));
}

BUILTIN(F_AudioSyncGroupIsPlaying) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Truth(result, Audio_SyncGroupIsPlaying(I(arg, 0)));
}

BUILTIN(F_AudioCreateStream) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  // The only audio_* builtin here that takes text; the number it answers comes from the audio
  // layer.
  Number(result, Audio_CreateStream(VXGS(arg, 0)));
}

BUILTIN(F_AudioDestroyStream) {
  if (NoAudio()) return;
  NEED_ARGS(1);
  Number(result, Audio_DestroyStream(I(arg, 0)));
}

// ---- deprecated music builtins -----------------------------------------------------------------

BUILTIN(F_AudioPlayMusic) {
  // Registered with two arguments, but neither is read, so their kinds do not matter. Under
  // "-noaudio" even the console line is left out.
  if (!NoAudio()) Deprecated("audio_play_music");
}
BUILTIN(F_AudioStopMusic) {
  if (!NoAudio()) Deprecated("audio_stop_music");
}
BUILTIN(F_AudioPauseMusic) {
  if (!NoAudio()) Deprecated("audio_pause_music");
}
BUILTIN(F_AudioResumeMusic) {
  if (!NoAudio()) Deprecated("audio_resume_music");
}
BUILTIN(F_AudioMusicGain) {
  if (!NoAudio()) Deprecated("audio_music_gain");
}
BUILTIN(F_AudioMusicIsPlaying) {
  if (NoAudio()) return;
  // Of the deprecated music builtins this is the only one with an answer, and it is always 0, so a
  // script waiting for music to end sees it as not playing.
  Number(result, 0);
  Deprecated("audio_music_is_playing");
}

}  // namespace

// ---- the status event and registration ---------------------------------------------------------

void Audio_PostStatusEvent() {
  // Each entry holds a key, a number and a text; both values here are texts and the numbers stay
  // 0.0. The table is constant, so the status reads "available" whether or not sound is enabled.
  static const DsMapEntryInit kEntries[] = {{"event_type", 0.0, "audio_system_status"}, {"status", 0.0, "available"}};
  // The 2 is the number of rows in kEntries and must change along with it. A map is created on
  // each call and its handle goes to the event queue.
  Async_PostEvent(DsMap_CreateWithEntries(kEntries, 2), OTHER_SYSTEM_EVENT);
}

// Binds each script name to its handler together with the argument count of the row. Several names
// may share a handler, so a count here can be larger than the minimum the handler demands with
// NEED_ARGS.
void InitSoundFunctions() {
  // The legacy sound builtins.
  Function_Add("sound_play", F_SoundPlay, 1);
  Function_Add("sound_loop", F_SoundLoop, 1);
  Function_Add("sound_stop", F_SoundStop, 1);
  Function_Add("sound_stop_all", F_SoundStopAll, 0);
  Function_Add("sound_isplaying", F_SoundIsPlaying, 1);
  Function_Add("sound_volume", F_SoundVolume, 2);
  Function_Add("sound_fade", F_SoundFade, 3);
  // F_SoundSetting serves this row, the effect rows below and one of the 3D rows. Their widths
  // vary, and the handler copes by reading as many arguments as it is given.
  Function_Add("sound_pan", F_SoundSetting, 2);
  Function_Add("sound_background_tempo", F_SoundBackgroundTempo, 1);
  Function_Add("sound_global_volume", F_SoundGlobalVolume, 1);
  Function_Add("sound_set_search_directory", F_SoundSetSearchDirectory, 1);
  Function_Add("sound_effect_set", F_SoundSetting, 2);
  Function_Add("sound_effect_chorus", F_SoundSetting, 8);
  Function_Add("sound_effect_compressor", F_SoundSetting, 7);
  Function_Add("sound_effect_echo", F_SoundSetting, 6);
  Function_Add("sound_effect_flanger", F_SoundSetting, 8);
  Function_Add("sound_effect_gargle", F_SoundSetting, 3);
  Function_Add("sound_effect_equalizer", F_SoundSetting, 4);
  Function_Add("sound_effect_reverb", F_SoundSetting, 5);
  // Of the four 3D rows this one uses F_SoundSetting, so it returns quietly while the audio system
  // is active. The next three use F_Sound3DSetting and still look the sound up then, which raises
  // the missing-sound error.
  Function_Add("sound_3d_set_sound_position", F_SoundSetting, 4);
  Function_Add("sound_3d_set_sound_velocity", F_Sound3DSetting, 4);
  Function_Add("sound_3d_set_sound_distance", F_Sound3DSetting, 3);
  Function_Add("sound_3d_set_sound_cone", F_Sound3DSetting, 7);
  Function_Add("cd_init", F_CdInit, 0);
  Function_Add("cd_present", F_CdPresent, 0);
  Function_Add("cd_number", F_CdNumber, 0);
  Function_Add("cd_playing", F_CdPlaying, 0);
  Function_Add("cd_paused", F_CdPaused, 0);
  Function_Add("cd_track", F_CdTrack, 0);
  Function_Add("cd_length", F_CdLength, 0);
  Function_Add("cd_track_length", F_CdTrackLength, 1);
  Function_Add("cd_position", F_CdPosition, 0);
  Function_Add("cd_track_position", F_CdTrackPosition, 0);
  Function_Add("cd_play", F_CdPlay, 2);
  Function_Add("cd_stop", F_CdStop, 0);
  Function_Add("cd_pause", F_CdPause, 0);
  Function_Add("cd_resume", F_CdResume, 0);
  Function_Add("cd_set_position", F_CdSetPosition, 1);
  Function_Add("cd_set_track_position", F_CdSetTrackPosition, 1);
  Function_Add("cd_open_door", F_CdOpenDoor, 0);
  Function_Add("cd_close_door", F_CdCloseDoor, 0);
  Function_Add("MCI_command", F_MCICommand, 1);

  // The audio system's builtins.
  Function_Add("audio_listener_position", F_AudioListenerPosition, 3);
  Function_Add("audio_listener_velocity", F_AudioListenerVelocity, 3);
  Function_Add("audio_listener_orientation", F_AudioListenerOrientation, 6);
  Function_Add("audio_emitter_position", F_AudioEmitterPosition, 4);
  Function_Add("audio_emitter_velocity", F_AudioEmitterVelocity, 4);
  Function_Add("audio_system", F_AudioSystem, 0);
  Function_Add("audio_emitter_create", F_AudioEmitterCreate, 0);
  Function_Add("audio_emitter_free", F_AudioEmitterFree, 1);
  Function_Add("audio_play_sound", F_AudioPlaySound, 3);
  Function_Add("audio_play_sound_on", F_AudioPlaySoundOn, 4);
  Function_Add("audio_play_sound_at", F_AudioPlaySoundAt, 9);
  Function_Add("audio_falloff_set_model", F_AudioFalloffSetModel, 1);
  Function_Add("audio_stop_sound", F_AudioStopSound, 1);
  Function_Add("audio_pause_sound", F_AudioPauseSound, 1);
  Function_Add("audio_resume_sound", F_AudioResumeSound, 1);
  Function_Add("audio_pause_all", F_AudioPauseAll, 0);
  Function_Add("audio_resume_all", F_AudioResumeAll, 0);
  Function_Add("audio_is_playing", F_AudioIsPlaying, 1);
  Function_Add("audio_is_paused", F_AudioIsPaused, 1);
  Function_Add("audio_exists", F_AudioExists, 1);
  Function_Add("audio_system_is_available", F_AudioSystemIsAvailable, 0);
  Function_Add("audio_sound_is_playable", F_AudioSoundIsPlayable, 1);
  Function_Add("audio_master_gain", F_AudioMasterGain, 1);
  Function_Add("audio_emitter_exists", F_AudioEmitterExists, 1);
  Function_Add("audio_get_type", F_AudioGetType, 1);
  Function_Add("audio_emitter_gain", F_AudioEmitterGain, 2);
  Function_Add("audio_emitter_pitch", F_AudioEmitterPitch, 2);
  Function_Add("audio_emitter_falloff", F_AudioEmitterFalloff, 4);
  Function_Add("audio_channel_num", F_AudioChannelNum, 1);
  Function_Add("audio_play_music", F_AudioPlayMusic, 2);
  Function_Add("audio_stop_music", F_AudioStopMusic, 0);
  Function_Add("audio_pause_music", F_AudioPauseMusic, 0);
  Function_Add("audio_resume_music", F_AudioResumeMusic, 0);
  Function_Add("audio_music_is_playing", F_AudioMusicIsPlaying, 0);
  Function_Add("audio_music_gain", F_AudioMusicGain, 2);
  Function_Add("audio_sound_gain", F_AudioSoundGain, 3);
  Function_Add("audio_sound_pitch", F_AudioSoundPitch, 2);
  Function_Add("audio_stop_all", F_AudioStopAll, 0);
  Function_Add("audio_sound_length", F_AudioSoundLength, 1);
  Function_Add("audio_emitter_get_gain", F_AudioEmitterGetGain, 1);
  Function_Add("audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1);
  Function_Add("audio_emitter_get_x", F_AudioEmitterGetX, 1);
  Function_Add("audio_emitter_get_y", F_AudioEmitterGetY, 1);
  Function_Add("audio_emitter_get_z", F_AudioEmitterGetZ, 1);
  Function_Add("audio_emitter_get_vx", F_AudioEmitterGetVX, 1);
  Function_Add("audio_emitter_get_vy", F_AudioEmitterGetVY, 1);
  Function_Add("audio_emitter_get_vz", F_AudioEmitterGetVZ, 1);
  Function_Add("audio_listener_set_position", F_AudioListenerSetPosition, 4);
  Function_Add("audio_listener_set_velocity", F_AudioListenerSetVelocity, 4);
  Function_Add("audio_listener_set_orientation", F_AudioListenerSetOrientation, 7);
  Function_Add("audio_listener_get_data", F_AudioListenerGetData, 1);
  Function_Add("audio_set_master_gain", F_AudioSetMasterGain, 2);
  Function_Add("audio_get_master_gain", F_AudioGetMasterGain, 1);
  Function_Add("audio_sound_get_gain", F_AudioSoundGetGain, 1);
  Function_Add("audio_sound_get_pitch", F_AudioSoundGetPitch, 1);
  Function_Add("audio_get_name", F_AudioGetName, 1);
  Function_Add("audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2);
  Function_Add("audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1);
  Function_Add("audio_group_load", F_AudioGroupLoad, 1);
  Function_Add("audio_group_unload", F_AudioGroupUnload, 1);
  Function_Add("audio_group_is_loaded", F_AudioGroupIsLoaded, 1);
  Function_Add("audio_group_load_progress", F_AudioGroupLoadProgress, 1);
  Function_Add("audio_group_name", F_AudioGroupName, 1);
  Function_Add("audio_group_stop_all", F_AudioGroupStopAll, 1);
  Function_Add("audio_group_set_gain", F_AudioGroupSetGain, 3);
  Function_Add("audio_create_buffer_sound", F_AudioCreateBufferSound, 6);
  Function_Add("audio_free_buffer_sound", F_AudioFreeBufferSound, 1);
  Function_Add("audio_create_play_queue", F_AudioCreatePlayQueue, 3);
  Function_Add("audio_free_play_queue", F_AudioFreePlayQueue, 1);
  Function_Add("audio_queue_sound", F_AudioQueueSound, 4);
  Function_Add("audio_start_recording", F_AudioStartRecording, 1);
  Function_Add("audio_stop_recording", F_AudioStopRecording, 1);
  Function_Add("audio_get_recorder_count", F_AudioGetRecorderCount, 0);
  Function_Add("audio_get_recorder_info", F_AudioGetRecorderInfo, 1);
  Function_Add("audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1);
  Function_Add("audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2);
  Function_Add("audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1);
  Function_Add("audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2);
  Function_Add("audio_get_listener_mask", F_AudioGetListenerMask, 0);
  Function_Add("audio_set_listener_mask", F_AudioSetListenerMask, 1);
  Function_Add("audio_get_listener_info", F_AudioGetListenerInfo, 1);
  Function_Add("audio_get_listener_count", F_AudioGetListenerCount, 0);
  Function_Add("audio_create_sync_group", F_AudioCreateSyncGroup, 1);
  Function_Add("audio_destroy_sync_group", F_AudioDestroySyncGroup, 1);
  // The row declares four arguments although the handler demands and reads only the first two, so
  // scripts written with all four match the row.
  Function_Add("audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4);
  Function_Add("audio_start_sync_group", F_AudioStartSyncGroup, 1);
  Function_Add("audio_pause_sync_group", F_AudioPauseSyncGroup, 1);
  Function_Add("audio_resume_sync_group", F_AudioResumeSyncGroup, 1);
  Function_Add("audio_stop_sync_group", F_AudioStopSyncGroup, 1);
  Function_Add("audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1);
  Function_Add("audio_sync_group_debug", F_AudioSyncGroupDebug, 1);
  Function_Add("audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1);
  Function_Add("audio_create_stream", F_AudioCreateStream, 1);
  Function_Add("audio_destroy_stream", F_AudioDestroyStream, 1);
  Function_Add("audio_debug", F_AudioDebug, 1);
}
