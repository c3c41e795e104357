// What can be read and changed on sounds and voices: gain with timed fades, pitch, track
// position, length, the falloff model, listener masks, and the queries on names and kinds.
// An id at or above the voice base names a voice, a smaller one a sound.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/al.h"
#include "audio/audio_internal.h"
#include "audio/audio_ogg.h"
#include "core/console.h"
#include "core/run_state.h"

namespace {

constexpr float kMinPitch = 0.0039f;
constexpr float kMaxPitch = 256.0f;
constexpr int kAudioOverlayFlag = 0x10;
const char* const kUndefined = "<undefined>";

AudioState& A() { return Audio_State(); }
bool Off() { return A().noAudio || !A().on; }
bool IsVoiceId(int id) { return id >= AUDIO_VOICE_BASE; }

// The sound a voice id plays (any id below the voice base is taken as it is); -1 when no
// live voice has the id.
int SoundIdOf(int id) {
  if (!IsVoiceId(id)) return id;
  CAudioVoice* v = Audio_FindVoice(id);
  return v ? v->soundId : -1;
}

// Starts a linear fade of `gain` towards `target` on the audio clock, or sets it at once.
// Answers whether the gain changed at once (the caller then writes it to the sources).
template <class Record>
bool StartFade(Record* r, float target, int milliseconds) {
  if (milliseconds == 0) {
    if (target == r->gain && r->fadeEndTime == 0) return false;
    r->gain = target;
    r->fadeEndTime = 0;
    return true;
  }
  r->fadeStartGain = r->gain;
  r->fadeTargetGain = target;
  r->fadeStartTime = AL_TimingTime();
  // Widened before the product, so fades of any length keep their end in the future.
  r->fadeEndTime = r->fadeStartTime + static_cast<int64_t>(milliseconds) * 1000;
  return false;
}

}  // namespace

// ---- gain ----------------------------------------------------------------------------------

float Audio_EffectiveGain(const CAudioVoice* v) {
  CAudioSound* s = A().noAudio ? nullptr : Audio_GetSound(v->soundId);
  float gain = (s ? s->gain : 1.0f) * v->gain;
  if (v->emitter) gain *= v->emitter->gain;
  return gain;
}

void Audio_ApplyVoiceGain(CAudioVoice* v) {
  if (v && v->active && v->softStop == 0 && v->sourceIndex >= 0)
    alSourcef(Audio_SourceOf(v), AL_GAIN, Audio_EffectiveGain(v));
}

void Audio_ApplySoundGain(int soundId) {
  for (CAudioVoice* v : A().voices)
    if (v->soundId == soundId) Audio_ApplyVoiceGain(v);
}

void Audio_SetVoiceGain(CAudioVoice* v, float gain, int milliseconds) {
  if (A().noAudio || !v) return;
  if (StartFade(v, std::max(gain, 0.0f), milliseconds)) Audio_ApplyVoiceGain(v);
}

void Audio_SetGain(int id, float gain, int milliseconds) {
  if (Off()) return;
  gain = std::max(gain, 0.0f);
  if (IsVoiceId(id)) {
    if (CAudioVoice* v = Audio_FindVoice(id)) Audio_SetVoiceGain(v, gain, milliseconds);
    return;
  }
  CAudioSound* s = Audio_GetSound(id);
  if (s && StartFade(s, gain, milliseconds)) Audio_ApplySoundGain(id);
}

float Audio_GetGain(int id) {
  if (Off()) return 0.0f;
  if (IsVoiceId(id)) {
    CAudioVoice* v = Audio_FindVoice(id);
    return v ? v->gain : 0.0f;
  }
  CAudioSound* s = Audio_GetSound(id);
  return s ? s->gain : 0.0f;
}

// ---- pitch ---------------------------------------------------------------------------------

void Audio_SetPitch(int id, float pitch) {
  if (Off()) return;
  pitch = std::min(std::max(pitch, kMinPitch), kMaxPitch);
  if (IsVoiceId(id)) {
    // A voice's own pitch goes to its source as it is, without its sound's or emitter's.
    CAudioVoice* v = Audio_FindVoice(id);
    if (!v) return;
    v->pitch = pitch;
    if (v->sourceIndex >= 0) alSourcef(Audio_SourceOf(v), AL_PITCH, pitch);
    return;
  }
  CAudioSound* s = Audio_GetSound(id);
  if (s) s->pitch = pitch;
  for (CAudioVoice* v : A().voices)
    if (v->active && v->softStop == 0 && v->soundId == id && v->sourceIndex >= 0)
      alSourcef(Audio_SourceOf(v), AL_PITCH, pitch * (v->emitter ? v->emitter->pitch : 1.0f));
}

float Audio_GetPitch(int id) {
  if (Off()) return 1.0f;
  if (IsVoiceId(id)) {
    CAudioVoice* v = Audio_FindVoice(id);
    return v ? v->pitch : 1.0f;
  }
  CAudioSound* s = Audio_GetSound(id);
  return s ? s->pitch : 1.0f;
}

// ---- track position and length -------------------------------------------------------------

double Audio_GetTrackPos(int id) {
  CAudioVoice* v = nullptr;
  if (IsVoiceId(id)) {
    v = Audio_FindVoice(id);
  } else if (Audio_IsPlayQueueId(id)) {
    v = Audio_FindVoiceForSound(id);
  } else if (id >= 0) {
    CAudioSound* s = Audio_GetSound(id);
    return s ? s->startOffset : 0.0;
  }
  if (!v) return 0.0;
  CAudioSound* s = Audio_GetSound(v->soundId);
  if (!s) return 0.0;
  int src = Audio_SourceOf(v);
  if (!s->IsOgg()) {
    float seconds = 0.0f;
    alGetSourcef(src, AL_SEC_OFFSET, &seconds);
    return seconds;
  }
  if (v->stopped) return 0.0;
  if (s->sampleRate <= 0) Audio_Ogg().GetSoundInfo(s);
  float sampleOffset = 0.0f;
  alGetSourcef(src, AL_SAMPLE_OFFSET, &sampleOffset);
  Audio_CheckError("Audio_GetTrackPos");
  OggChannelPosition channel;
  if (!Audio_Ogg().FindChannel(v->sourceIndex, v->syncGroup, &channel) || s->sampleRate <= 0) return 0.0;
  int processed = 0;
  alGetSourcei(channel.source, AL_BUFFERS_PROCESSED, &processed);
  // The stream decodes 16 KiB blocks of 16-bit frames: the blocks already played, then the
  // place inside the one playing, from where the stream started.
  const int64_t blocks = static_cast<int64_t>(channel.recycled) + processed;
  const int64_t framesPerBlock = 16384 / (std::max(s->channels, 1) * 2);
  double position = (static_cast<double>(framesPerBlock * blocks) + sampleOffset) / s->sampleRate +
                    channel.startSeconds;
  if (s->length > 0 && position > s->length)
    position = v->loop ? std::fmod(position, static_cast<double>(s->length)) : s->length;
  return position;
}

void Audio_SetTrackPos(int id, float seconds) {
  seconds = std::max(seconds, 0.0f);
  if (IsVoiceId(id)) {
    CAudioVoice* v = Audio_FindVoice(id);
    CAudioSound* s = v ? Audio_GetSound(v->soundId) : nullptr;
    if (!s) return;
    if (s->IsOgg()) {
      Audio_Ogg().SetTrackPosition(v->sourceIndex, seconds);
    } else if (Audio_VoiceIsPlayingOrPaused(v)) {
      alSourcef(Audio_SourceOf(v), AL_SEC_OFFSET, seconds);
      Audio_CheckError("Set track position failed");
    }
    return;
  }
  if (Audio_IsPlayQueueId(id)) {
    DebugConsole->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
    return;
  }
  if (id < 0) return;
  CAudioSound* s = Audio_GetSound(id);
  // Where the sound's next plays begin; the voices already playing keep their place.
  if (s && seconds < Audio_GetLength(id)) s->startOffset = seconds;
}

float Audio_GetLength(int id) {
  if (Off()) return -1.0f;
  CAudioSound* s = Audio_GetSound(SoundIdOf(id));
  if (!s) return -1.0f;
  if (s->length > 0) return s->length;
  // The load thread is filling in this sound's data: what is known so far is the answer.
  const CAudioGroup* group = AudioGroup_Find(s->group);
  if (group && group->state == CAudioGroup::Loading) return s->length;
  if (s->IsOgg()) {
    Audio_Ogg().GetSoundInfo(s);
    return s->length;
  }
  if (s->alBuffer > 0) {
    int size = 0, bits = 0, channels = 0, frequency = 0;
    alGetBufferi(s->alBuffer, AL_SIZE, &size);
    alGetBufferi(s->alBuffer, AL_BITS, &bits);
    alGetBufferi(s->alBuffer, AL_CHANNELS, &channels);
    alGetBufferi(s->alBuffer, AL_FREQUENCY, &frequency);
    const unsigned bytesPerSample = static_cast<unsigned>(bits) / 8;
    if (alGetError() != AL_NO_ERROR || channels <= 0 || bytesPerSample == 0 || frequency <= 0) return -1.0f;
    const unsigned frames = static_cast<unsigned>(size) / static_cast<unsigned>(channels) / bytesPerSample;
    s->length = static_cast<float>(static_cast<double>(frames) / frequency);
  }
  return s->length;
}

// ---- falloff model and listener masks ------------------------------------------------------

void Audio_SetFalloffModel(int model) {
  if (A().noAudio) return;
  A().falloffModel = model;
  if (model == 0) alDistanceModel(AL_NONE);
  else if (model >= 1 && model <= 6) alDistanceModel(AL_DISTANCE_MODEL + model);
  else DebugConsole->Output("Attempting to set audio falloff to unknown model\n");
}

int Audio_GetDistanceModel() {
  int m = A().falloffModel;
  if (m == 0) return AL_NONE;
  if (m >= 1 && m <= 6) return AL_DISTANCE_MODEL + m;
  DebugConsole->Output("Audio falloff is an unknown model\n");
  return -1;
}

void Audio_SetListenerMask(int mask) { A().defaultListenerMask = mask; }
int Audio_GetListenerMask() { return A().defaultListenerMask; }

void Audio_SetVoiceListenerMask(int voiceId, int mask) {
  if (Off() || !IsVoiceId(voiceId)) return;
  CAudioVoice* v = Audio_FindVoice(voiceId);
  if (!v) return;
  v->listenerMask = mask;
  alSourceMask(Audio_SourceOf(v), static_cast<uint32_t>(mask));
}

int Audio_GetVoiceListenerMask(int voiceId) {
  if (Off() || !IsVoiceId(voiceId)) return 1;
  CAudioVoice* v = Audio_FindVoice(voiceId);
  return v ? v->listenerMask : 1;
}

// ---- names and kinds -----------------------------------------------------------------------

int Audio_FindByName(const char* name) {
  if (!name) return -1;
  const std::vector<CAudioSound*>& assets = A().assets;
  for (int i = static_cast<int>(assets.size()) - 1; i >= 0; --i)
    if (assets[i] && assets[i]->name == name) return i;
  return -1;
}

const char* Audio_GetName(int id) {
  if (Off()) return kUndefined;
  int soundId = SoundIdOf(id);
  const std::vector<CAudioSound*>& assets = A().assets;
  if (soundId >= 0 && soundId < static_cast<int>(assets.size()) && assets[soundId])
    return assets[soundId]->name.c_str();
  return kUndefined;
}

const char* Audio_GetNameByIndex(int index) {
  const std::vector<CAudioSound*>& assets = A().assets;
  if (index < 0 || index >= static_cast<int>(assets.size()) || !assets[index]) return "";
  return assets[index]->name.c_str();
}

int Audio_GetNameCount() { return Audio_AssetCount(); }

int Audio_GetType(int id) {
  if (A().noAudio) return -1;
  CAudioSound* s = Audio_GetSound(id);
  if (!s) return -1;
  return s->streamed ? 1 : 0;
}

bool Audio_SystemActive() { return A().on; }

// Only the audio display's flag: the other overlay displays (the frame rate of "-debug",
// the game's own show_debug_overlay) are not the audio system's to switch off.
void Audio_SetDebug(bool on) {
  if (on) g_Options.overlayFlags |= kAudioOverlayFlag;
  else g_Options.overlayFlags &= ~kAudioOverlayFlag;
}
