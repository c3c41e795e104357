// The audio system: sound assets (SOND, bound to AUDO entries), voices over a fixed pool of
// AL sources, playback, the per-frame tick, and the sound start-up and shut-down the runner
// calls. Ids: sounds from 0, buffer sounds from 100000, play queues 200000-299999, streams
// 300000-399999, voices from 400000 (handed out from 400001, never reused).
#pragma once
#include <cstddef>
#include <cstdint>

class CAudioSound;
struct CAudioVoice;

constexpr int AUDIO_BUFFER_SOUND_BASE = 100000;
constexpr int AUDIO_QUEUE_BASE = 200000;
constexpr int AUDIO_STREAM_BASE = 300000;
constexpr int AUDIO_VOICE_BASE = 400000;
// Channel kinds of buffer sounds and play queues.
constexpr int AUDIO_MONO = 0;
constexpr int AUDIO_STEREO = 1;
constexpr int AUDIO_3D = 2;

// ---- chunk readers ---------------------------------------------------------------------
// Offsets inside these chunks count from the start of `image` (imageSize bytes); the body
// lies inside it. Every offset and size is checked; a bad record fails that sound only.
bool Audio_Load(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize);
bool Audio_WAVs(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize, int group);
bool AudioGroup_Load(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize);
// Registers the readers above with the runner's second chunk pass (audio_runner.cpp).
void Audio_RegisterChunkLoaders();

// ---- switches ----------------------------------------------------------------------------
// The options chunk selects the audio system (else the legacy sound layer plays).
void Audio_SetEnabled(bool on);
bool Audio_IsEnabled();
// The "-noaudio" switch: every audio entry point returns at once.
void Audio_SetNoAudio(bool on);
bool Audio_NoAudio();

// ---- start, frame, stop ------------------------------------------------------------------
void Audio_Init(void* hardware);
void Audio_PrepareSounds();
void Audio_Tick();
void Audio_Quit();
void Audio_StopAll(bool immediate);
// The runner's sound entry points: prepare-step start, per-frame tick, shutdown.
// Sound_Prepare (the prepare step: "-noaudio", Sound_Start, Audio_PrepareSounds) lives in
// audio_runner.cpp; Sound_Quit belongs right after input ends at shutdown.
bool Sound_Prepare();
void Sound_Start();
void SoundTick();
void Sound_Quit();

// ---- sounds ------------------------------------------------------------------------------
CAudioSound* Audio_GetSound(int id);
bool Audio_Exists(int id);
int Audio_AssetCount();
// The asset's name; a voice id names its sound's; "<undefined>" for anything else and
// while the audio system is off.
const char* Audio_GetName(int id);
// The last asset of exactly that name, -1 when none.
int Audio_FindByName(const char* name);
const char* Audio_GetNameByIndex(int index);
int Audio_GetNameCount();
// 1 streamed, 0 not, -1 no such sound (voice ids are not resolved).
int Audio_GetType(int id);
bool Audio_SystemActive();
// Sets the debug overlay word to the audio overlay's flag alone (on) or to 0.
void Audio_SetDebug(bool on);

// ---- gain, pitch, position -------------------------------------------------------------
// An id at or above the voice base names a voice, a smaller one a sound. Gains move
// linearly over `milliseconds` on the audio tick; 0 sets them at once.
void Audio_SetGain(int id, float gain, int milliseconds);
void Audio_SetVoiceGain(CAudioVoice* voice, float gain, int milliseconds);
float Audio_GetGain(int id);
void Audio_ApplySoundGain(int soundId);
// Clamped to [0.0039, 256].
void Audio_SetPitch(int id, float pitch);
float Audio_GetPitch(int id);
double Audio_GetTrackPos(int id);
void Audio_SetTrackPos(int id, float seconds);
// Seconds; -1 when it cannot be worked out. Cached once known.
float Audio_GetLength(int id);
// 0 none, 1-6 the AL distance models of positioned plays; others are stored and logged.
void Audio_SetFalloffModel(int model);
void Audio_SetListenerMask(int mask);
int Audio_GetListenerMask();
void Audio_SetVoiceListenerMask(int voiceId, int mask);
int Audio_GetVoiceListenerMask(int voiceId);

// ---- emitters and the listener -----------------------------------------------------------
// Emitter ids are slots of the emitter table; a freed slot is given out again.
int Audio_CreateEmitter();
void Audio_FreeEmitter(int id);
bool Audio_EmitterExists(int id);
void Audio_EmitterSetPosition(int id, double x, double y, double z);
void Audio_EmitterSetVelocity(int id, double vx, double vy, double vz);
void Audio_EmitterSetFalloff(int id, double reference, double maximum, double factor);
void Audio_EmitterSetGain(int id, double gain);
void Audio_EmitterSetPitch(int id, double pitch);
void Audio_EmitterSetListenerMask(int id, int mask);
void Audio_EmitterGetPosition(int id, float* x, float* y, float* z);
void Audio_EmitterGetVelocity(int id, float* vx, float* vy, float* vz);
float Audio_EmitterGetGain(int id);
float Audio_EmitterGetPitch(int id);
int Audio_EmitterGetListenerMask(int id);
int Audio_CountEmitters();
// Plays the sound on the emitter: -1 refused or no voice, 0 no such sound or its group
// not loaded, else the voice id.
int Audio_PlaySound(int emitterId, int soundId, bool loop, double priority);
// Only listener 0 exists; another index does nothing or answers the fallback.
void Audio_ListenerSetPosition(int index, double x, double y, double z);
void Audio_ListenerSetVelocity(int index, double vx, double vy, double vz);
void Audio_ListenerSetOrientation(int index, double lookX, double lookY, double lookZ, double upX,
                                  double upY, double upZ);
void Audio_SetMasterGain(int index, double gain);
float Audio_GetMasterGain(int index);
int Audio_GetListenerCount();
// New ds_maps owned by the caller; -1 for another listener than 0.
int Audio_GetListenerData(int index);
int Audio_GetListenerInfo(int index);

// ---- audio groups ------------------------------------------------------------------------
bool AudioGroup_IsLoaded(int group);
// Reads "audiogroup<n>.dat" and prepares its sounds on the "Audio group load thread"; the
// audio tick then marks it loaded and posts Other event 72. False (with a log line for a
// bad file) when it cannot start.
bool AudioGroup_LoadAsync(int group);
bool AudioGroup_Unload(int group);
int AudioGroup_GetProgress(int group);
const char* AudioGroup_GetName(int group);
int AudioGroup_Count();
void Audio_StopGroup(int group);
void Audio_SetGroupGain(int group, float gain, int milliseconds);
bool Audio_GroupIsIdle(int group);
// Prepares the sounds of `group` (the load thread's work).
void Audio_PrepareGroup(int group);

// ---- playing -----------------------------------------------------------------------------
// Each returns the new voice id; -1 when refused or no voice is free, 0 for no such sound.
int Audio_PlaySimpleSound(int soundId, double priority, bool loop);
int Audio_PlaySoundAt(int soundId, double x, double y, double z, double falloffRef,
                      double falloffMax, double falloffFactor, bool loop, double priority);
CAudioVoice* Audio_AllocVoice(int soundId, float priority);
bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice);

// ---- stopping, pausing -------------------------------------------------------------------
void Audio_StopSound(int id);
void Audio_StopVoice(CAudioVoice* voice, bool immediate);
void Audio_ReleaseVoice(CAudioVoice* voice);
void Audio_PauseSound(int id);
void Audio_ResumeSound(int id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPlaying(int id);
bool Audio_IsPaused(int id);
CAudioVoice* Audio_FindVoice(int voiceId);
CAudioVoice* Audio_FindVoiceForSound(int soundId);

// ---- buffer sounds, play queues, recording ----------------------------------------------
// A buffer sound plays bytes of a binary buffer in place (buffer_u8 or buffer_s16 data):
// the buffer counts it as a user and cannot be deleted while it exists. -1 on failure.
int Audio_CreateBufferSound(int bufferIndex, int format, int rate, int offset, int length, int channelKind);
int Audio_FreeBufferSound(int id);
int Audio_CreatePlayQueue(int format, int rate, int channelKind);
// Queues a buffer sound of the range on the queue's voice; the voice id, or -1.
int Audio_QueueSound(int queueId, int bufferIndex, int offset, int length);
// Every buffer already played is freed and reported (Other event 74).
int Audio_FreePlayQueue(int id);
void Audio_ReleaseQueueBuffers(CAudioVoice* voice, int queueId, bool shutdown);
int Audio_GetRecorderCount();
int Audio_GetRecorderInfo(int index);
int Audio_StartRecording(int index);
int Audio_StopRecording(int recorder);

// ---- streams and sync groups -------------------------------------------------------------
// A stream plays an Ogg file of the save area (first) or the game's folder; -1 when the
// file is in neither. A destroyed stream's id names nothing from then on.
int Audio_CreateStream(const char* name);
int Audio_DestroyStream(int id);
bool Audio_IsStreamId(int id);
int Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int group);
// The sound (compressed or streamed) joins the group: its slot there, or -1.
int Audio_PlayInSyncGroup(int group, int soundId);
void Audio_StartSyncGroup(int group);
void Audio_StopSyncGroup(int group);
void Audio_PauseSyncGroup(int group);
void Audio_ResumeSyncGroup(int group);
float Audio_SyncGroupGetTrackPos(int group);
bool Audio_SyncGroupIsPlaying(int group);
// Sets the debug overlay word to the sync-group flag alone (group -1: to 0).
void Audio_SetSyncGroupDebug(int group);
int Audio_SyncGroupDebug();  // the group the overlay shows; -1 for none

// ---- sources -----------------------------------------------------------------------------
void Audio_CreateSources(int count);
void Audio_SetChannelCount(int count);
int Audio_GetChannelCount();
int Audio_VoiceCount();
// Reads (and clears) the AL error; logs "OpenAL error: %d (%s)" when there is one.
int Audio_CheckError(const char* label);
