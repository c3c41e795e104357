// The audio system: sound records from SOND and AUDO, the voice pool over the AL sources,
// play, stop, pause and resume, and the per-frame tick.
#include <cmath>
#include <cstring>

#include "audio/al.h"
#include "audio/audio_internal.h"
#include "audio/audio_ogg.h"
#include "core/console.h"
#include "files/loadsave.h"

namespace {

// One instance serves the whole audio system, and audio_ogg.cpp reaches it through Audio_State().
// Voices, sources and streaming channels share one index: the voice at position i plays through
// sources[i], and the Ogg channel whose voiceIndex is i watches that same voice. Voices are
// therefore appended and cleared as a whole; erasing or reordering single entries would break the
// match.
AudioState g_audio;

// One SOND record; null when any of its fields lies outside the image.
CAudioSound* ReadRecord(const uint8_t* image, size_t imageSize, uint32_t offset) {
  // All six fields are read before anything is allocated, so a failed read has nothing to free.
  // The offsets are added in 64 bits, which makes an offset near the top of the 32-bit range fail
  // the bounds check instead of wrapping back into the image.
  uint32_t nameOff, kindRaw, fileOff, volumeRaw, groupRaw, indexRaw;
  if (!Audio_ReadU32(image, imageSize, offset, &nameOff) || !Audio_ReadU32(image, imageSize, offset + 4ull, &kindRaw) ||
      !Audio_ReadU32(image, imageSize, offset + 12ull, &fileOff) || !Audio_ReadU32(image, imageSize, offset + 20ull, &volumeRaw) ||
      !Audio_ReadU32(image, imageSize, offset + 28ull, &groupRaw) || !Audio_ReadU32(image, imageSize, offset + 32ull, &indexRaw))
    return nullptr;
  CAudioSound* s = new CAudioSound();
  // A string offset of 0 reads as an empty string and passes. Only an offset outside the image or
  // a string without its terminator drops the record.
  if (!Audio_ReadString(image, imageSize, nameOff, &s->name) || !Audio_ReadString(image, imageSize, fileOff, &s->fileName)) {
    delete s;
    return nullptr;
  }
  int32_t kind = static_cast<int32_t>(kindRaw);
  // The field holds the bits of a float, so its four bytes are copied; a cast would convert the
  // integer's value instead.
  std::memcpy(&s->gain, &volumeRaw, 4);
  s->group = static_cast<int32_t>(groupRaw);
  s->audioIndex = static_cast<int32_t>(indexRaw);
  s->alBuffer = 0;
  s->length = -1.0f;
  // A rate of 0 marks a sound not yet measured: the sync group code calls GetSoundInfo when it
  // finds a rate that isn't positive.
  s->sampleRate = 0;
  // The kind picks the path in Prepare: 1 to 100 is read from its own file while playing, 102
  // stays compressed in memory, and 103 is decoded once into an AL buffer. Any other kind sets no
  // flag here.
  if (kind >= 1 && kind <= 100) {
    s->streamed = true;
    s->compressed = true;
  } else if (kind == 102) {
    s->compressed = true;
  } else if (kind == 103) {
    s->decompressOnLoad = true;
  }
  return s;
}

void FreeSound(CAudioSound* s) {
  if (!s) return;
  if (s->alBuffer > 0 && alIsBuffer(s->alBuffer)) alDeleteBuffers(1, &s->alBuffer);
  delete s;
}

// On false the state is left as it was. Callers preset it to 0, which equals none of the AL source
// states, so a voice without a source counts as neither playing, paused nor stopped.
bool SourceState(const CAudioVoice* v, int* state) {
  if (v->sourceIndex < 0 || v->sourceIndex >= static_cast<int>(g_audio.sources.size())) return false;
  alGetSourcei(g_audio.sources[v->sourceIndex], AL_SOURCE_STATE, state);
  return true;
}

bool Off() { return g_audio.noAudio || !g_audio.on; }

// Runs a linear fade of `gain` from the audio clock; the end time 0 means none.
void RunFade(float& gain, float start, float target, int64_t startTime, int64_t& endTime) {
  // The gain is computed from the clock, not stepped, so uneven ticks don't bend the fade. From 1
  // to 0 between times 1000 and 2000, a tick at 1250 gives 1 - 250/1000 = 0.75. The first tick
  // past the end sets the exact target and clears endTime, which ends the fade.
  if (endTime <= 0) return;
  int64_t now = g_audio.audioTime;
  if (now > endTime) {
    gain = target;
    endTime = 0;
    return;
  }
  double span = static_cast<double>(endTime - startTime);
  double elapsed = static_cast<double>(std::min(now, endTime) - startTime);
  gain = static_cast<float>(span > 0 ? start + (target - start) * elapsed / span : target);
}

// The voice table goes; emitters must not keep pointers to its records.
void DeleteVoices() {
  // The queues and emitters drop their pointers first, because each record is deleted right after.
  Audio_ForgetQueueVoices();
  for (CAudioVoice* v : g_audio.voices) {
    Audio_DetachFromEmitter(v);
    delete v;
  }
  g_audio.voices.clear();
}

void DeleteSources() {
  // Each source lets go of its buffer before it is deleted, since AL refuses to delete a buffer
  // that a source still holds.
  for (int src : g_audio.sources) alSourcei(src, AL_BUFFER, 0);
  if (!g_audio.sources.empty()) alDeleteSources(static_cast<int>(g_audio.sources.size()), g_audio.sources.data());
  g_audio.sources.clear();
}

}  // namespace

// ---- checked reads -----------------------------------------------------------------------

bool Audio_ReadU32(const uint8_t* base, size_t size, uint64_t at, uint32_t* out) {
  // Testing at > size first keeps size - at from wrapping below zero.
  if (at > size || size - at < 4) return false;
  std::memcpy(out, base + at, 4);
  return true;
}

bool Audio_ReadTableCount(const uint8_t* body, size_t size, const char* damaged, uint32_t* count) {
  // The successful read proves size is at least 4, so size - 4 can't wrap. Dividing the room, not
  // multiplying the count, avoids overflow: a 12-byte body has room for (12 - 4) / 4 = 2 entries,
  // so a count of 3 is refused.
  if (Audio_ReadU32(body, size, 0, count) && *count <= (size - 4) / 4) return true;
  WarningConsole->Output("%s", damaged);
  return false;
}

bool Audio_ReadString(const uint8_t* image, size_t imageSize, uint32_t offset, std::string* out) {
  out->clear();
  if (offset == 0) return true;
  if (offset >= imageSize) return false;
  // The search stops at the end of the image, so an unterminated string fails instead of being
  // read past it.
  const void* end = std::memchr(image + offset, 0, imageSize - offset);
  if (!end) return false;
  out->assign(reinterpret_cast<const char*>(image + offset), static_cast<const uint8_t*>(end) - (image + offset));
  return true;
}

int Audio_AudoEntry(const uint8_t* body, size_t size, uint32_t count, const uint8_t* image, size_t imageSize,
                    uint32_t index, const uint8_t** entry) {
  *entry = nullptr;
  // Returns 1 with *entry at the length word, 0 when the table slot is empty, and -1 when the
  // index or the data lies out of bounds; *entry is null in the last two cases.
  if (index >= count) return -1;
  uint32_t offset = 0, length = 0;
  // The result needs no check as long as count came from Audio_ReadTableCount for this same body:
  // index < count then keeps the slot inside the table.
  Audio_ReadU32(body, size, 4 + 4ull * index, &offset);
  if (offset == 0) return 0;
  // The length read proves that four bytes exist at offset, so the subtraction can't wrap.
  if (!Audio_ReadU32(image, imageSize, offset, &length) || length > imageSize - offset - 4) return -1;
  *entry = image + offset;
  return 1;
}

AudioState& Audio_State() { return g_audio; }

int Audio_SourceOf(const CAudioVoice* v) {
  if (v->sourceIndex < 0 || v->sourceIndex >= static_cast<int>(g_audio.sources.size())) return 0;
  return g_audio.sources[v->sourceIndex];
}

void Audio_SetEnabled(bool on) { g_audio.on = on; }
bool Audio_IsEnabled() { return g_audio.on; }
void Audio_SetNoAudio(bool on) { g_audio.noAudio = on; }
bool Audio_NoAudio() { return g_audio.noAudio; }

bool Audio_IsPlayQueueId(int id) { return id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE; }

int Audio_CheckError(const char* label) {
  // Reading the error also clears it in AL, so the code is returned for callers that must act on
  // it.
  int code = alGetError();
  if (code != AL_NO_ERROR) {
    if (label) DebugConsole->Output("OpenAL error: %d (%s)\n", code, label);
    else DebugConsole->Output("OpenAL error: %d\n", code);
  }
  return code;
}

std::string Audio_ResolveBundleFile(const std::string& name) {
  std::string path;
  LoadSave_GetBundlePath(path, name.c_str());
  if (path.empty() || !LoadSave_BundleFileExists(name.c_str())) return "";
  return path;
}

// ---- chunk readers -------------------------------------------------------------------------

bool Audio_Load(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize) {
  uint32_t count;
  // The table is checked before the old sounds are freed, so a damaged chunk leaves the loaded
  // sounds in place.
  if (!Audio_ReadTableCount(body, size, "SOND chunk is damaged: record table runs past its end\n", &count)) return false;
  for (CAudioSound* s : g_audio.assets) FreeSound(s);
  g_audio.assets.assign(count, nullptr);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    Audio_ReadU32(body, size, 4 + 4ull * i, &offset);
    if (offset == 0) continue;
    CAudioSound* s = ReadRecord(image, imageSize, offset);
    // The slot stays null instead of being removed, because a sound's id is its index here and
    // later ids must not shift.
    if (!s) WarningConsole->Output("SOND record %u is damaged: sound left out\n", i);
    g_audio.assets[i] = s;
  }
  return true;
}

bool AudioGroup_Load(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize) {
  uint32_t count;
  if (!Audio_ReadTableCount(body, size, "AGRP chunk is damaged: group table runs past its end\n", &count)) return false;
  std::vector<std::string> names(count);
  std::vector<bool> named(count, false);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0, nameOff = 0;
    Audio_ReadU32(body, size, 4 + 4ull * i, &offset);
    // A group entry that can't be read just stays unnamed; only a damaged count fails the load.
    if (offset != 0 && Audio_ReadU32(image, imageSize, offset, &nameOff) && nameOff != 0)
      named[i] = Audio_ReadString(image, imageSize, nameOff, &names[i]);
  }
  AudioGroup_MakeTable(names, named);
  return true;
}

int Audio_BindEntries(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize, int group) {
  uint32_t count;
  // Returns -1 when the table itself is damaged, otherwise the number of sounds whose entry was
  // bad.
  if (!Audio_ReadTableCount(body, size, "AUDO chunk is damaged: entry table runs past its end\n", &count)) return -1;
  int bad = 0;
  for (size_t i = 0; i < g_audio.assets.size(); ++i) {
    CAudioSound* s = g_audio.assets[i];
    if (!s) continue;
    // Without a group table every sound belongs to group 0, whatever its record says.
    if (!AudioGroup_TablePresent()) s->group = 0;
    if (s->group != group) continue;
    // Cleared first, so a sound with a bad entry doesn't keep a pointer from an earlier bind.
    s->audioData = nullptr;
    if (s->audioIndex < 0) continue;  // no entry (a streamed sound)
    if (static_cast<uint32_t>(s->audioIndex) >= count) {
      DebugConsole->Output("Sound %s names audio entry %d of %u\n", s->name.c_str(), s->audioIndex, count);
      ++bad;
      continue;
    }
    const uint8_t* entry = nullptr;
    if (Audio_AudoEntry(body, size, count, image, imageSize, static_cast<uint32_t>(s->audioIndex), &entry) < 0) {
      DebugConsole->Output("Audio entry %d of sound %s runs past the end of its file\n", s->audioIndex, s->name.c_str());
      ++bad;
      continue;
    }
    // The pointer goes into the image and nothing is copied. The image must outlive the sound's
    // use, as Prepare and the decoders read from it later.
    s->audioData = entry;
  }
  return bad;
}

bool Audio_WAVs(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize, int group) {
  // A bad entry leaves only its sound without data.
  return Audio_BindEntries(body, size, image, imageSize, group) >= 0;
}

// ---- sounds --------------------------------------------------------------------------------

CAudioSound* Audio_GetSound(int id) {
  // Ids are split into ranges, each with its own base and table: assets from 0, then buffer
  // sounds, queues and streams. An id that fits no table gives null.
  if (id >= 0 && id < static_cast<int>(g_audio.assets.size())) return g_audio.assets[id];
  int b = id - AUDIO_BUFFER_SOUND_BASE;
  if (b >= 0 && b < static_cast<int>(g_audio.bufferSounds.size())) return g_audio.bufferSounds[b];
  int q = id - AUDIO_QUEUE_BASE;
  if (q >= 0 && q < static_cast<int>(g_audio.queues.size())) return g_audio.queues[q];
  int st = id - AUDIO_STREAM_BASE;
  if (st >= 0 && st < static_cast<int>(g_audio.streams.size())) {
    CAudioSound* s = g_audio.streams[st];
    // A destroyed stream is hidden at once, although its record lives until COggAudio::Tick finds
    // no active channel using it.
    return (s && !s->destroyed) ? s : nullptr;
  }
  return nullptr;
}

int Audio_AssetCount() { return static_cast<int>(g_audio.assets.size()); }

bool Audio_Exists(int id) {
  if (g_audio.noAudio) return false;
  if (id >= AUDIO_VOICE_BASE) return Audio_VoiceIsPlayingOrPaused(Audio_FindVoice(id));
  if (id >= AUDIO_QUEUE_BASE) return true;
  return id >= 0 && id < static_cast<int>(g_audio.assets.size()) && g_audio.assets[id];
}

void CAudioSound::Prepare(int prepGroup) {
  // Needs audioData from Audio_BindEntries, which has already checked that the length word and its
  // bytes lie within the image. That is why the length is read here without a check.
  if (g_audio.noAudio || !audioData) return;
  if (!AudioGroup_TablePresent()) group = 0;
  else if (group != prepGroup) return;
  if (streamed) {
    // An empty path makes the next start look the file up again.
    resolvedPath.clear();
    return;
  }
  uint32_t len;
  std::memcpy(&len, audioData, 4);
  const uint8_t* bytes = audioData + 4;
  if (decompressOnLoad) {
    // DecompressOgg takes its input from these two fields, so they are set before the call.
    compressedData = bytes;
    compressedLength = static_cast<int>(len);
    alBuffer = DecompressOgg(this);
    if (alBuffer > 0) alBufferOwnData(alBuffer);
    return;
  }
  if (compressed) {
    // The bytes stay in the image and are decoded anew by the stream thread for each play.
    compressedData = bytes;
    compressedLength = static_cast<int>(len);
    alBuffer = 0;
    return;
  }
  int buffer = AL_CreateBufferFromWave(bytes, len);
  if (alGetError() == AL_NO_ERROR && buffer != 0) alBuffer = buffer;
}

// ---- start and sources ---------------------------------------------------------------------

void Audio_Init(void* hardware) {
  g_audio.hardware = hardware;
  // With no audio the system is also switched off here, so the functions that test only the on
  // flag stop too.
  if (g_audio.noAudio) {
    g_audio.on = false;
    return;
  }
  if (!g_audio.on) return;
  Audio_CreateListener();
  Audio_CreateSources(g_audio.voiceLimit + 1);
  alDistanceModel(AL_INVERSE_DISTANCE);
  Audio_ListenerSetPosition(0, 0, 0, 0);
  Audio_ListenerSetOrientation(0, 0, 0, 1, 0, 1, 0);
  Audio_CheckError("Audio_Init");
}

void Audio_PrepareSounds() {
  if (Off()) return;
  // Sounds need their data pointers before Prepare, which skips any sound without one.
  AudioGroup_BindSounds();
  for (CAudioSound* s : g_audio.assets)
    if (s) s->Prepare(0);
}

void Audio_CreateSources(int n) {
  g_audio.channelCount = n;
  g_audio.voiceLimit = n - 1;
  g_audio.sources.assign(static_cast<size_t>(n), 0);
  alGenSources(n, g_audio.sources.data());
  if (int code = alGetError()) DebugConsole->Output("Error creating audio sources %d\n", code);
  // The streaming threads look up their channels' sources by index, so the source list is filled
  // before the streaming side is set up for n voices.
  Audio_Ogg().Init(4, n);
  g_audio.voiceLimit = n;
  Audio_CheckError("Audio_CreateSources");
}

void Audio_SetChannelCount(int n) {
  if (!g_audio.on) return;
  if (n < 2) n = 2;
  n += n % 4;
  if (n == g_audio.channelCount) return;
  DebugConsole->Output("Audio setting channel count to %d\n", n);
  // Order matters here. The streaming threads end before the sources they drive are deleted, and
  // the voices go too because they hold indices into the old source list.
  Audio_StopAll(true);
  Audio_Ogg().Shutdown();
  DeleteSources();
  DeleteVoices();
  Audio_CreateSources(n);
}

int Audio_GetChannelCount() { return g_audio.channelCount; }
int Audio_VoiceCount() { return static_cast<int>(g_audio.voices.size()); }

// ---- voices --------------------------------------------------------------------------------

CAudioVoice* Audio_FindVoice(int voiceId) {
  // Skips voices that are fading into a stop, so a stopped voice id is unknown to callers at once
  // although its record is still busy for a few ticks.
  for (CAudioVoice* v : g_audio.voices)
    if (v->active && v->voiceId == voiceId && v->softStop == 0) return v;
  return nullptr;
}

CAudioVoice* Audio_FindVoiceForSound(int soundId) {
  // Unlike Audio_FindVoice this also finds inactive voices, so a queue gets back the voice that
  // already holds its buffers.
  for (CAudioVoice* v : g_audio.voices)
    if (v->soundId == soundId && v->softStop == 0) return v;
  return nullptr;
}

// Looks for a voice in three steps: one that is idle or has finished, then a new one while sources
// remain, then the least important one if it ranks below this request. Null means everything
// playing is at least as important.
CAudioVoice* Audio_AllocVoice(int soundId, float priority) {
  if (g_audio.noAudio) return nullptr;
  CAudioSound* S = Audio_GetSound(soundId);
  if (!S) return nullptr;
  bool ogg = S->IsOgg();
  int n = static_cast<int>(g_audio.voices.size());
  if (Audio_IsPlayQueueId(soundId))
    if (CAudioVoice* v = Audio_FindVoiceForSound(soundId)) return v;
  for (int i = 0; i < n; ++i) {
    CAudioVoice* v = g_audio.voices[i];
    if (Audio_IsPlayQueueId(v->soundId)) {
      int queued = 0;
      alGetSourcei(Audio_SourceOf(v), AL_BUFFERS_QUEUED, &queued);
      // A queue's source may have stopped between buffers while data is still waiting, so it must
      // not be taken for finished.
      if (queued > 0) continue;
    }
    if (!v->active) return v;
    if (!v->oggVoice) {
      int state = 0;
      SourceState(v, &state);
      // A plain sound that ran to its end is noticed here: nothing else reports it, so its voice
      // is released when one is needed.
      if (state == AL_STOPPED || state == AL_INITIAL) {
        Audio_ReleaseVoice(v);
        return v;
      }
    } else if (v->stopped && ogg && v->softStop == 0) {
      Audio_DetachFromEmitter(v);
      return v;
    }
  }
  if (n < g_audio.voiceLimit && n < static_cast<int>(g_audio.sources.size())) {
    CAudioVoice* v = new CAudioVoice();
    // The new voice's source index equals its position in the list, which is the match the Ogg
    // channels rely on.
    v->sourceIndex = n;
    v->listenerMask = g_audio.defaultListenerMask;
    g_audio.voices.push_back(v);
    return v;
  }
  CAudioVoice* best = nullptr;
  float bestPriority = priority;
  for (int i = 0; i < n; ++i) {
    CAudioVoice* v = g_audio.voices[i];
    // Strictly lower, so equal priority never steals. For a request at 5 with voices at 5, 3 and
    // 4, the first is passed over, 3 is taken, and 4 is not below 3. A voice in a soft stop has a
    // hugely negative priority and so goes first.
    if (v->priority < bestPriority && (!v->oggVoice || ogg)) {
      best = v;
      bestPriority = v->priority;
    }
  }
  if (best) {
    Audio_StopVoice(best, true);
    // A stopping stream's voice is still on its emitter; its new sound must not follow it.
    Audio_DetachFromEmitter(best);
  }
  return best;
}

bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice) {
  if (g_audio.noAudio || !sound || !voice) return false;
  // The source is driven in one of three ways: a queue already has its buffers and is just played,
  // an Ogg sound is handed to its stream thread, and a sound with an AL buffer is attached and
  // played here.
  int src = Audio_SourceOf(voice);
  bool started = false;
  if (sound->isPlayQueue) {
    alSourcePlay(src);
    started = true;
  } else if (sound->IsOgg()) {
    if (sound->streamed && sound->resolvedPath.empty()) sound->resolvedPath = Audio_ResolveBundleFile(sound->fileName);
    // The -1 means no sync group; a returned -1 means the play was refused.
    started = Audio_Ogg().PlaySound(voice->sourceIndex, sound, voice->loop, sound->startOffset, voice->listenerMask, -1) != -1;
  } else if (sound->alBuffer > 0) {
    alSourcei(src, AL_BUFFER, sound->alBuffer);
    alBufferName(sound->alBuffer, sound->fileName.c_str());
    if (Audio_CheckError(nullptr) != AL_NO_ERROR) DebugConsole->Output("Error setting sample buffer\n");
    alSourcei(src, AL_LOOPING, voice->loop ? 1 : 0);
    if (sound->startOffset > 0) {
      // Play from a stopped source rewinds it; a paused one resumes where the offset put it.
      alSourcePause(src);
      alSourcef(src, AL_SEC_OFFSET, sound->startOffset);
      Audio_CheckError("set track position offset failed");
    }
    alPlayMask(static_cast<uint32_t>(voice->listenerMask));
    alSourcePlay(src);
    started = true;
  }
  if (started) {
    voice->stopped = false;
    voice->oggVoice = sound->IsOgg();
    // Set only after a successful start. On failure the emitter link is dropped instead, so the
    // emitter doesn't follow a silent voice.
    voice->active = true;
  } else if (voice->emitter) {
    Audio_DetachFromEmitter(voice);
  }
  return started;
}

CAudioSound* Audio_PlayableSound(int soundId, bool* missing) {
  CAudioSound* sound = Audio_GetSound(soundId);
  *missing = !sound;
  if (!sound) {
    DebugConsole->Output("Error: no sound exists for soundid %d\n", soundId);
    return nullptr;
  }
  if (!AudioGroup_IsLoaded(sound->group)) {
    DebugConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->group);
    return nullptr;
  }
  return sound;
}

void Audio_SetUpPlainVoice(CAudioVoice* v, int soundId, const CAudioSound* sound, float priority, bool loop) {
  // Every play takes a new id, so an id kept from an earlier sound doesn't match the reused voice.
  v->voiceId = g_audio.nextVoiceId++;
  v->soundId = soundId;
  v->gain = 1.0f;
  v->fadeEndTime = 0;
  v->fadeStartTime = 0;
  v->listenerMask = g_audio.defaultListenerMask;
  v->loop = loop;
  v->priority = priority;
  int src = Audio_SourceOf(v);
  alSourcef(src, AL_MAX_DISTANCE, 100000.0f);
  alSourcef(src, AL_GAIN, sound->gain);
  alSourcef(src, AL_PITCH, sound->pitch);
  // Relative to the listener at position 0 the sound is heard in place wherever the listener
  // moves. The source may have played a positioned sound before, so these settings are written
  // each time.
  alSourcei(src, AL_SOURCE_RELATIVE, 1);
  alSource3f(src, AL_POSITION, 0, 0, 0);
  alSource3f(src, AL_VELOCITY, 0, 0, 0);
}

int Audio_PlaySimpleSound(int soundId, double priority, bool loop) {
  if (Off()) return -1;
  bool missing = false;
  CAudioSound* sound = Audio_PlayableSound(soundId, &missing);
  if (!sound) return missing ? 0 : -1;
  CAudioVoice* v = Audio_AllocVoice(soundId, static_cast<float>(priority));
  if (!v) return -1;
  int src = Audio_SourceOf(v);
  if (Audio_IsPlayQueueId(soundId)) {
    // Audio_AllocVoice returns a queue's existing voice, so a second play while it runs must leave
    // before the voice is set up again.
    int state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return -1;
  }
  // Clears an error left by earlier calls, so the check after the start reports only this play.
  if (int code = alGetError()) DebugConsole->Output("Error before playing sample %d\n", code);
  Audio_SetUpPlainVoice(v, soundId, sound, static_cast<float>(priority), loop);
  Audio_StartVoice(sound, v);
  if (int code = alGetError()) DebugConsole->Output("Error playing simple sound %d\n", code);
  return v->voiceId;
}

int Audio_PlaySoundAt(int soundId, double x, double y, double z, double ref, double maxDist,
                      double factor, bool loop, double priority) {
  if (Off()) return -1;
  bool missing = false;
  CAudioSound* sound = Audio_PlayableSound(soundId, &missing);
  // An unloaded group gives 0 here, where Audio_PlaySimpleSound gives -1.
  if (!sound) return 0;
  CAudioVoice* v = Audio_AllocVoice(soundId, static_cast<float>(priority));
  if (!v) return -1;
  int src = Audio_SourceOf(v);
  v->voiceId = g_audio.nextVoiceId++;
  v->soundId = soundId;
  v->loop = loop;
  v->priority = static_cast<float>(priority);
  v->gain = 1.0f;
  v->fadeEndTime = 0;
  v->fadeStartTime = 0;
  if (alGetError()) DebugConsole->Output("Error prior to playing sample\n");
  // Absolute position, so the distance settings below take effect as the listener moves.
  alSourcei(src, AL_SOURCE_RELATIVE, 0);
  alSourcef(src, AL_GAIN, sound->gain);
  alSourcef(src, AL_PITCH, sound->pitch);
  if (alGetError()) DebugConsole->Output("Error setting sample buffer\n");
  alSourcef(src, AL_MAX_DISTANCE, static_cast<float>(maxDist));
  alSourcei(src, AL_DISTANCE_MODEL, Audio_GetDistanceModel());
  if (alGetError()) DebugConsole->Output("Error playing sample\n");
  alSourcef(src, AL_REFERENCE_DISTANCE, static_cast<float>(ref));
  alSourcef(src, AL_ROLLOFF_FACTOR, static_cast<float>(factor));
  alSource3f(src, AL_POSITION, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  alSource3f(src, AL_VELOCITY, 0, 0, 0);
  if (alGetError()) DebugConsole->Output("Error updating sample position\n");
  Audio_StartVoice(sound, v);
  return v->voiceId;
}

// ---- stopping, pausing ---------------------------------------------------------------------

void Audio_ReleaseVoice(CAudioVoice* v) {
  if (!v) return;
  v->active = false;
  v->softStop = 0;
  v->stopped = false;
  Audio_DetachFromEmitter(v);
  // Queued buffers are taken off before the source's buffer is set to 0. AL rejects that change on
  // a playing source, so callers release voices whose source has ended or been stopped.
  Audio_ReleaseQueueBuffers(v, v->soundId, true);
  alSourcei(Audio_SourceOf(v), AL_BUFFER, 0);
}

void Audio_StopVoice(CAudioVoice* v, bool immediate) {
  if (g_audio.noAudio || !v) return;
  // A queue's voice is stopped even when inactive, because its source may still hold buffers.
  if (!v->active && !Audio_IsPlayQueueId(v->soundId)) return;
  if (!immediate) {
    // A soft stop only silences the source and lets Audio_Tick finish the job: the counter goes 1,
    // 2, 3 and the real stop comes at 3, the second tick. Repeated calls don't restart the count.
    if (v->softStop == 0) {
      v->softStop = 1;
      v->gain = 0.0f;
      v->priority = -1000000000.0f;
      alSourcef(Audio_SourceOf(v), AL_GAIN, 0.0f);
    }
    return;
  }
  v->stopped = true;
  CAudioSound* s = Audio_GetSound(v->soundId);
  if (s && s->IsOgg()) {
    // This only posts a command. The voice stays active until the stream thread has closed the
    // channel and COggAudio::Tick releases it.
    Audio_Ogg().StopSound(v->sourceIndex);
    return;
  }
  alSourceStop(Audio_SourceOf(v));
  if (int code = alGetError()) DebugConsole->Output("Error stopping sound %d error code %d\n", v->soundId, code);
  Audio_ReleaseVoice(v);
}

void Audio_StopSound(int id) {
  if (Off()) return;
  if (id >= AUDIO_VOICE_BASE) {
    if (CAudioVoice* v = Audio_FindVoice(id)) Audio_StopVoice(v, false);
    return;
  }
  // A sound id stops all its voices, while a voice id above stops just one.
  for (CAudioVoice* v : g_audio.voices)
    if (v->soundId == id && !v->stopped) Audio_StopVoice(v, false);
}

void Audio_StopAll(bool immediate) {
  if (Off()) return;
  for (size_t i = 0; i < g_audio.voices.size(); ++i) Audio_StopVoice(g_audio.voices[i], immediate);
}

namespace {

void PauseVoice(CAudioVoice* v) {
  if (g_audio.noAudio || !v || !v->active) return;
  CAudioSound* s = Audio_GetSound(v->soundId);
  if (!s) return;
  if (s->IsOgg()) return Audio_Ogg().PauseSound(v->sourceIndex);
  int state = 0;
  // Only a playing source is paused, so a finished one isn't turned into a paused one that looks
  // alive.
  SourceState(v, &state);
  if (state == AL_PLAYING) {
    alSourcePause(Audio_SourceOf(v));
    if (int code = alGetError()) DebugConsole->Output("Error pausing sound %d error code %d\n", v->soundId, code);
  }
}

void ResumeVoice(CAudioVoice* v) {
  if (g_audio.noAudio || !v || !v->active) return;
  CAudioSound* s = Audio_GetSound(v->soundId);
  if (!s) return;
  if (s->IsOgg()) return Audio_Ogg().ResumeSound(v->sourceIndex);
  int state = 0;
  SourceState(v, &state);
  if (state == AL_PAUSED) {
    alPlayMask(static_cast<uint32_t>(v->listenerMask));
    alSourcePlay(Audio_SourceOf(v));
    if (int code = alGetError()) DebugConsole->Output("Error resuming sound %d error code %d\n", v->soundId, code);
  }
}

bool VoiceIsPaused(CAudioVoice* v) {
  int state = 0;
  return v && v->active && SourceState(v, &state) && state == AL_PAUSED;
}

}  // namespace

bool Audio_VoiceIsPlayingOrPaused(CAudioVoice* v) {
  if (!v || !v->active) return false;
  CAudioSound* s = Audio_GetSound(v->soundId);
  if (!s) return false;
  // An active Ogg voice counts as playing whatever its source says, since the stream thread may
  // not have started it yet. The tick clears the active flag once the stream ends.
  if (s->IsOgg()) return true;
  int state = 0;
  return SourceState(v, &state) && (state == AL_PLAYING || state == AL_PAUSED);
}

void Audio_PauseSound(int id) {
  if (Off()) return;
  if (id >= AUDIO_VOICE_BASE) return PauseVoice(Audio_FindVoice(id));
  for (CAudioVoice* v : g_audio.voices)
    if (v->soundId == id) PauseVoice(v);
}

void Audio_ResumeSound(int id) {
  if (Off()) return;
  if (id >= AUDIO_VOICE_BASE) return ResumeVoice(Audio_FindVoice(id));
  for (CAudioVoice* v : g_audio.voices)
    if (v->soundId == id) ResumeVoice(v);
}

void Audio_PauseAll() {
  if (Off()) return;
  for (CAudioVoice* v : g_audio.voices)
    if (v->active) PauseVoice(v);
}

void Audio_ResumeAll() {
  if (Off()) return;
  for (CAudioVoice* v : g_audio.voices)
    if (v->active) ResumeVoice(v);
}

bool Audio_IsPlaying(int id) {
  if (Off()) return false;
  if (id >= AUDIO_VOICE_BASE) return Audio_VoiceIsPlayingOrPaused(Audio_FindVoice(id));
  // Voices in a soft stop are left out, so a sound reads as stopped right after Audio_StopSound.
  for (CAudioVoice* v : g_audio.voices)
    if (v->soundId == id && v->softStop == 0 && Audio_VoiceIsPlayingOrPaused(v)) return true;
  return false;
}

bool Audio_IsPaused(int id) {
  if (Off()) return false;
  if (id >= AUDIO_VOICE_BASE) return VoiceIsPaused(Audio_FindVoice(id));
  for (CAudioVoice* v : g_audio.voices)
    if (v->soundId == id && VoiceIsPaused(v)) return true;
  return false;
}

// ---- the tick and shut-down ----------------------------------------------------------------

void Audio_Tick() {
  if (!g_audio.on || g_audio.noAudio) return;
  if (g_audio.firstTickTime == 0) {
    g_audio.firstTickTime = AL_TimingTime();
    AL_NoteFirstTick(g_audio.firstTickTime);
  }
  // The clock is taken once, before anything else runs, so all fades in this tick use the same
  // time.
  g_audio.audioTime = AL_TimingTime();
  AL_SetAudioTime(g_audio.audioTime);
  AudioGroup_Tick();
  if (const CAudioListener* listener = Audio_Listener()) listener->Update();
  Audio_CheckError("Audio_Tick Start");
  // Finished streams are released here, before the loop below would set the gain on their sources.
  Audio_Ogg().Tick(g_audio.voices);

  for (auto* table : {&g_audio.assets, &g_audio.bufferSounds, &g_audio.queues})
    for (CAudioSound* s : *table)
      if (s) RunFade(s->gain, s->fadeStartGain, s->fadeTargetGain, s->fadeStartTime, s->fadeEndTime);

  size_t count = g_audio.voices.size();
  for (size_t i = 0; i < count; ++i) {
    CAudioVoice* v = g_audio.voices[i];
    if (!v->active) continue;
    if (v->softStop != 0) {
      v->softStop++;
      // An Ogg voice may still be waiting for its thread after this stop; the counter then reaches
      // 4 and goes back to 0, so the stop isn't sent again.
      if (v->softStop == 3) Audio_StopVoice(v, true);
      else if (v->softStop > 3) v->softStop = 0;
      continue;
    }
    RunFade(v->gain, v->fadeStartGain, v->fadeTargetGain, v->fadeStartTime, v->fadeEndTime);
    // Written every tick, so changes to the voice's, sound's or group's gain reach the source
    // without a separate update.
    if (v->sourceIndex >= 0) alSourcef(Audio_SourceOf(v), AL_GAIN, Audio_EffectiveGain(v));
  }
  Audio_TickEmitters();
  Audio_TickRecorders();
  Audio_TickQueues();
  Audio_CheckError("Audio_Tick End");
}

void Audio_Quit() {
  if (!g_audio.on) return;
  Audio_StopAllRecorders();
  Audio_StopAll(true);
  // The threads end first because they read the sounds, their compressed data and the sources, all
  // of which are freed below.
  Audio_Ogg().Shutdown();
  AudioGroup_FreeAll();
  Audio_FreeEmitters();
  DeleteSources();
  for (CAudioSound* s : g_audio.assets) FreeSound(s);
  g_audio.assets.clear();
  DeleteVoices();
  for (auto* table : {&g_audio.bufferSounds, &g_audio.queues, &g_audio.streams}) {
    for (CAudioSound* s : *table) FreeSound(s);
    table->clear();
  }
  Audio_FreeListener();
  // These values go back to a starting state, so a later Audio_Init begins with fresh voice ids
  // and its default channel count.
  g_audio.falloffModel = 0;
  g_audio.defaultListenerMask = 1;
  g_audio.nextVoiceId = AUDIO_VOICE_BASE + 1;
  g_audio.channelCount = 128;
  g_audio.voiceLimit = 127;
  g_audio.firstTickTime = 0;
}
