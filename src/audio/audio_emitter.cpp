// Positional audio: emitters that sounds play from (their voices follow them every audio
// tick) and the one listener, whose place, motion and orientation reach the AL layer on the
// tick and whose gain is the master gain. Distance attenuation and panning are the mixer's.
#include <algorithm>

#include "audio/al.h"
#include "audio/audio_internal.h"
#include "core/console.h"
#include "data/ds.h"

namespace {

// Growing adds eight slots, but only the first gets a record at once. With ids 0 to 7 all active,
// the next create returns id 8, the table holds 16 slots, and 9 to 15 stay null until wanted.
constexpr int kTableGrowth = 8;

// The emitters and the listener, main thread only: one instance.
struct EmitterState {
  // By emitter id. Slots are filled on first use and never given back while the game runs;
  // a freed emitter keeps its record, inactive, and its slot is handed out again.
  std::vector<CAudioEmitter*> emitters;
  CAudioListener* listener = nullptr;  // the one listener while the audio system runs; null before
};
EmitterState g_positional;

AudioState& A() { return Audio_State(); }
// True when either flag rules audio out. Settable looks only at `on`, so a setter that must also
// do nothing under noAudio has to test that flag itself.
bool Off() { return A().noAudio || !A().on; }

// The record of a filled slot; null outside the table or for a slot never filled.
CAudioEmitter* Slot(int id) {
  if (id < 0 || id >= static_cast<int>(g_positional.emitters.size())) return nullptr;
  return g_positional.emitters[id];
}

// For the setters: a filled slot while the audio system is on (active or not).
CAudioEmitter* Settable(int id) { return A().on ? Slot(id) : nullptr; }

void Store3(float* out, double x, double y, double z) {
  out[0] = static_cast<float>(x);
  out[1] = static_cast<float>(y);
  out[2] = static_cast<float>(z);
}

void Read3(const float* in, float* x, float* y, float* z) {
  *x = in[0];
  *y = in[1];
  *z = in[2];
}

// Asks AL for the source's real state, so a source that was never started or has run out counts as
// neither. The caller must pass a voice that is not null.
bool SourcePlayingOrPaused(const CAudioVoice* v) {
  int state = 0;
  alGetSourcei(Audio_SourceOf(v), AL_SOURCE_STATE, &state);
  return state == AL_PLAYING || state == AL_PAUSED;
}

}  // namespace

// ---- the emitter record ----------------------------------------------------------------------

void CAudioEmitter::Reset() {
  // Voices let go before the record is overwritten, because the assignment below empties the list.
  // A voice that has since moved to another emitter keeps its new pointer.
  for (CAudioVoice* v : voices)
    if (v && v->emitter == this) v->emitter = nullptr;
  *this = CAudioEmitter();
  // The record's built-in mask is 1; the system-wide default in force now replaces it.
  listenerMask = A().defaultListenerMask;
}

void CAudioEmitter::AddVoice(CAudioVoice* voice) {
  // A voice follows one emitter: a stolen one leaves the list it was on.
  if (voice->emitter && voice->emitter != this) voice->emitter->RemoveVoice(voice);
  voice->emitter = this;
  voice->listenerMask = listenerMask;
  for (CAudioVoice*& slot : voices) {
    if (slot == voice) return;
    // An empty slot or one whose voice is no longer active is reused, so the list grows only when
    // every slot holds some other active voice.
    if (!slot || !slot->active) {
      // The displaced voice would otherwise go on pointing at an emitter that no longer lists it.
      if (slot && slot->emitter == this) slot->emitter = nullptr;
      slot = voice;
      return;
    }
  }
  voices.push_back(voice);
}

// The slot is set to null rather than erased, so a loop over `voices` that leads here keeps valid
// iterators. In return, whoever walks the list must expect null entries. A voice that is not
// listed is left untouched.
void CAudioEmitter::RemoveVoice(CAudioVoice* voice) {
  auto at = std::find(voices.begin(), voices.end(), voice);
  if (at == voices.end()) return;
  voice->emitter = nullptr;
  *at = nullptr;
}

void Audio_DetachFromEmitter(CAudioVoice* v) {
  if (v && v->emitter) v->emitter->RemoveVoice(v);
  // RemoveVoice leaves the pointer alone when the voice is not on the list, so it is cleared here
  // in either case.
  if (v) v->emitter = nullptr;
}

// ---- the emitter table -----------------------------------------------------------------------

int Audio_CreateEmitter() {
  if (!A().on) return -1;
  int id = -1;
  // The lowest inactive id wins. A null slot met on the way gets a fresh record, which starts
  // inactive and is therefore taken at once.
  for (int i = 0; i < static_cast<int>(g_positional.emitters.size()) && id < 0; ++i) {
    if (!g_positional.emitters[i]) g_positional.emitters[i] = new CAudioEmitter();
    if (!g_positional.emitters[i]->active) id = i;
  }
  if (id < 0) {
    // Taken before the resize, so the old size becomes the id of the first new slot.
    id = static_cast<int>(g_positional.emitters.size());
    g_positional.emitters.resize(g_positional.emitters.size() + kTableGrowth, nullptr);
    g_positional.emitters[id] = new CAudioEmitter();
  }
  CAudioEmitter* e = g_positional.emitters[id];
  // Reset also clears `active`, so the flag has to be set after it. On a reused slot this is where
  // voices left from the earlier use are let go.
  e->Reset();
  e->active = true;
  return id;
}

void Audio_FreeEmitter(int id) {
  CAudioEmitter* e = Settable(id);
  if (!e) return;
  // Voices already in a soft stop, or without a source, are not stopped a second time.
  for (CAudioVoice* v : e->voices)
    if (v && v->active && v->softStop == 0 && v->sourceIndex >= 0) Audio_StopSound(v->voiceId);
  // The tick now skips this emitter. A voice still on its list can keep pointing here, since the
  // record is not deleted before Audio_FreeEmitters.
  e->active = false;
}

bool Audio_EmitterExists(int id) {
  if (A().noAudio) return false;
  CAudioEmitter* e = Slot(id);
  return e && e->active;
}

// Counts filled slots, active or not: after three creates on an empty table and one free, the
// result is still 3.
int Audio_CountEmitters() {
  return static_cast<int>(std::count_if(g_positional.emitters.begin(), g_positional.emitters.end(), [](CAudioEmitter* e) { return e; }));
}

// Only the record changes here; AL gets the value from the next tick or the next play on this
// emitter.
void Audio_EmitterSetPosition(int id, double x, double y, double z) {
  if (CAudioEmitter* e = Settable(id)) Store3(e->position, x, y, z);
}

void Audio_EmitterSetVelocity(int id, double vx, double vy, double vz) {
  if (CAudioEmitter* e = Settable(id)) Store3(e->velocity, vx, vy, vz);
}

void Audio_EmitterSetFalloff(int id, double reference, double maximum, double factor) {
  CAudioEmitter* e = Settable(id);
  if (!e) return;
  e->falloffRef = static_cast<float>(reference);
  e->falloffMax = static_cast<float>(maximum);
  e->falloffFactor = static_cast<float>(factor);
  // Pushed at once, unlike position and gain, which wait for the tick.
  for (CAudioVoice* v : e->voices) {
    if (!Audio_VoiceIsPlayingOrPaused(v)) continue;
    int src = Audio_SourceOf(v);
    alSourcef(src, AL_MAX_DISTANCE, e->falloffMax);
    alSourcef(src, AL_REFERENCE_DISTANCE, e->falloffRef);
    alSourcef(src, AL_ROLLOFF_FACTOR, e->falloffFactor);
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error updating emitter\n");
  }
}

// A negative gain is ignored and the old one stays, whereas Audio_SetMasterGain clamps it to 0.
void Audio_EmitterSetGain(int id, double gain) {
  if (A().noAudio || gain < 0) return;
  if (CAudioEmitter* e = Settable(id)) e->gain = static_cast<float>(gain);
}

void Audio_EmitterSetPitch(int id, double pitch) {
  if (A().noAudio || pitch < 0) return;
  CAudioEmitter* e = Settable(id);
  if (!e) return;
  e->pitch = static_cast<float>(pitch);
  for (CAudioVoice* v : e->voices) {
    if (!v || !v->active || v->softStop != 0 || v->sourceIndex < 0) continue;
    // The same product Audio_PlaySound uses: a sound pitch of 1.5 on an emitter at 2 plays at 3.
    // It is set at once, as the tick does not push pitch.
    if (CAudioSound* s = Audio_GetSound(v->soundId)) alSourcef(Audio_SourceOf(v), AL_PITCH, s->pitch * e->pitch);
  }
}

void Audio_EmitterSetListenerMask(int id, int mask) {
  if (A().noAudio) return;
  // Voices started on the emitter afterwards take it; those playing keep theirs.
  if (CAudioEmitter* e = Settable(id)) e->listenerMask = mask;
}

// Reads zeros for an id without a record or while the system is off. A freed emitter still answers
// with its last position.
void Audio_EmitterGetPosition(int id, float* x, float* y, float* z) {
  static const float kZero[3] = {};
  CAudioEmitter* e = A().on ? Slot(id) : nullptr;
  Read3(e ? e->position : kZero, x, y, z);
}

void Audio_EmitterGetVelocity(int id, float* vx, float* vy, float* vz) {
  static const float kZero[3] = {};
  CAudioEmitter* e = A().on ? Slot(id) : nullptr;
  Read3(e ? e->velocity : kZero, vx, vy, vz);
}

float Audio_EmitterGetGain(int id) {
  CAudioEmitter* e = Off() ? nullptr : Slot(id);
  return e ? e->gain : 0.0f;
}

float Audio_EmitterGetPitch(int id) {
  CAudioEmitter* e = Off() ? nullptr : Slot(id);
  return e ? e->pitch : 1.0f;
}

int Audio_EmitterGetListenerMask(int id) {
  CAudioEmitter* e = Off() ? nullptr : Slot(id);
  return e ? e->listenerMask : 1;
}

// ---- playing on an emitter -------------------------------------------------------------------

int Audio_PlaySound(int emitterId, int soundId, bool loop, double priority) {
  // Returns the new voice id, 0 when the sound cannot be played, and -1 when audio is off, the
  // emitter is unusable or no voice could be had.
  if (Off()) return -1;
  // alGetError also clears the pending error, so an older failure is reported here and not blamed
  // on this play.
  if (int code = alGetError()) DebugConsole->Output("Error prior to playing sample 2 %d\n", code);
  if (emitterId < 0 || emitterId >= static_cast<int>(g_positional.emitters.size())) return -1;
  CAudioEmitter* e = g_positional.emitters[emitterId];
  if (!e || !e->active) {
    DebugConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterId);
    return -1;
  }
  bool missing = false;
  CAudioSound* sound = Audio_PlayableSound(soundId, &missing);
  if (!sound) return 0;
  CAudioVoice* v = Audio_AllocVoice(soundId, static_cast<float>(priority));
  if (!v) return -1;
  // A fresh id for each play means a reused voice record no longer goes by its old one.
  v->voiceId = A().nextVoiceId++;
  v->soundId = soundId;
  v->loop = loop;
  v->priority = static_cast<float>(priority);
  v->gain = 1.0f;
  // Zero times drop any fade left from the record's earlier use.
  v->fadeEndTime = 0;
  v->fadeStartTime = 0;
  e->AddVoice(v);
  if (int code = alGetError()) DebugConsole->Output("Error prior to playing sample %d\n", code);
  int src = Audio_SourceOf(v);
  // An unpositioned play makes its source relative to the listener; on a reused source that must
  // be undone for the position to count as a world position.
  alSourcei(src, AL_SOURCE_RELATIVE, 0);
  alSourcef(src, AL_MAX_DISTANCE, e->falloffMax);
  alSourcei(src, AL_DISTANCE_MODEL, Audio_GetDistanceModel());
  // The voice's own gain was just set to 1 and so is left out: sound 0.5 on an emitter at 0.8
  // gives 0.4.
  alSourcef(src, AL_GAIN, sound->gain * e->gain);
  alSourcef(src, AL_PITCH, e->pitch * sound->pitch);
  alSourcef(src, AL_REFERENCE_DISTANCE, e->falloffRef);
  alSourcef(src, AL_ROLLOFF_FACTOR, e->falloffFactor);
  // Place and motion are set before the start, so the sound need not wait for a tick to be heard
  // from the right spot.
  alSource3f(src, AL_POSITION, e->position[0], e->position[1], e->position[2]);
  alSource3f(src, AL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
  Audio_StartVoice(sound, v);
  if (int code = alGetError()) DebugConsole->Output("Error playing sample %d\n", code);
  return v->voiceId;
}

// ---- the tick and shut-down ------------------------------------------------------------------

void Audio_TickEmitters() {
  for (CAudioEmitter* e : g_positional.emitters) {
    if (!e || !e->active) continue;
    for (CAudioVoice*& v : e->voices) {
      if (!v) continue;
      CAudioSound* s = v->active ? Audio_GetSound(v->soundId) : nullptr;
      // An Ogg voice stays as long as it is active and its sound exists, whatever its source's
      // state; other voices must have a source that is playing or paused.
      if (s && (s->IsOgg() || SourcePlayingOrPaused(v))) {
        int src = Audio_SourceOf(v);
        alSource3f(src, AL_POSITION, e->position[0], e->position[1], e->position[2]);
        alSource3f(src, AL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
        if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error updating emitter\n");
        continue;
      }
      // Played out (or gone): the voice is free again.
      v->active = false;
      v->softStop = 0;
      v->stopped = false;
      v->emitter = nullptr;
      // `v` is a reference into the list, so this empties the slot for AddVoice to refill. The
      // voice record belongs to the voice table and is not deleted.
      v = nullptr;
    }
  }
}

// Must run while the voice records still exist, since it writes to them. Voices outlive their
// emitters, so their pointers are cleared before each delete.
void Audio_FreeEmitters() {
  for (CAudioEmitter* e : g_positional.emitters) {
    if (!e) continue;
    for (CAudioVoice* v : e->voices)
      if (v && v->emitter == e) v->emitter = nullptr;
    delete e;
  }
  g_positional.emitters.clear();
}

// ---- the listener ----------------------------------------------------------------------------

void CAudioListener::Update() const {
  // Without a current context the AL calls have nothing to act on; the record keeps its values for
  // a later tick.
  if (!alcGetCurrentContext()) return;
  alListener3f(AL_POSITION, position[0], position[1], position[2]);
  if (int code = alGetError()) DebugConsole->Output("Error setting listener position %d\n", code);
  alListener3f(AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
  if (int code = alGetError()) DebugConsole->Output("Error setting listener velocity %d\n", code);
  // AL takes both vectors in one array of six, the look direction first and then up.
  const float orientation[6] = {lookAt[0], lookAt[1], lookAt[2], up[0], up[1], up[2]};
  alListenerfv(AL_ORIENTATION, orientation);
  if (int code = alGetError()) DebugConsole->Output("Error setting listener orientation %d\n", code);
}

// A second call keeps the existing listener and its values.
void Audio_CreateListener() {
  if (!g_positional.listener) g_positional.listener = new CAudioListener();
}

void Audio_FreeListener() {
  delete g_positional.listener;
  // The null makes later setter calls do nothing and lets Audio_CreateListener make a new one.
  g_positional.listener = nullptr;
}

CAudioListener* Audio_Listener() { return g_positional.listener; }

void Audio_ListenerSetPosition(int index, double x, double y, double z) {
  if (index == 0 && g_positional.listener) Store3(g_positional.listener->position, x, y, z);
}

void Audio_ListenerSetVelocity(int index, double vx, double vy, double vz) {
  if (index == 0 && g_positional.listener) Store3(g_positional.listener->velocity, vx, vy, vz);
}

void Audio_ListenerSetOrientation(int index, double lookX, double lookY, double lookZ, double upX, double upY,
                                  double upZ) {
  if (index != 0 || !g_positional.listener) return;
  Store3(g_positional.listener->lookAt, lookX, lookY, lookZ);
  Store3(g_positional.listener->up, upX, upY, upZ);
}

void Audio_SetMasterGain(int index, double gain) {
  if (Off() || index != 0 || !g_positional.listener) return;
  // A negative gain becomes 0, so -0.5 mutes.
  g_positional.listener->gain = static_cast<float>(std::max(gain, 0.0));
  alListenerf(AL_GAIN, g_positional.listener->gain);
}

float Audio_GetMasterGain(int index) { return index == 0 && g_positional.listener ? g_positional.listener->gain : 0.0f; }

// A constant, whether or not the listener has been created.
int Audio_GetListenerCount() { return 1; }

int Audio_GetListenerData(int index) {
  if (index != 0 || !g_positional.listener) return -1;
  const CAudioListener& l = *g_positional.listener;
  const DsMapEntryInit entries[] = {
      {"x", l.position[0], nullptr},      {"y", l.position[1], nullptr},      {"z", l.position[2], nullptr},
      {"vx", l.velocity[0], nullptr},     {"vy", l.velocity[1], nullptr},     {"vz", l.velocity[2], nullptr},
      {"lookat_x", l.lookAt[0], nullptr}, {"lookat_y", l.lookAt[1], nullptr}, {"lookat_z", l.lookAt[2], nullptr},
      {"up_x", l.up[0], nullptr},         {"up_y", l.up[1], nullptr},         {"up_z", l.up[2], nullptr},
  };
  // The count must match the table above: four vectors of three components.
  return DsMap_CreateWithEntries(entries, 12);
}

// Does not need the listener to exist. Past the check `index` is 0, so the mask is 1.
int Audio_GetListenerInfo(int index) {
  if (index != 0) return -1;
  const DsMapEntryInit entries[] = {
      {"name", 0.0, "default"}, {"mask", static_cast<double>(1u << index), nullptr}, {"index", 0.0, nullptr}};
  return DsMap_CreateWithEntries(entries, 3);
}
