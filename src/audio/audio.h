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
const char* Audio_GetName(int id);
// The sound asset of exactly that name (the first in the table); -1 when none.
int Audio_FindByName(const char* name);
int Audio_AssetCount();
bool AudioGroup_IsLoaded(int group);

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

// ---- sources -----------------------------------------------------------------------------
void Audio_CreateSources(int count);
void Audio_SetChannelCount(int count);
int Audio_GetChannelCount();
int Audio_VoiceCount();
// Reads (and clears) the AL error; logs "OpenAL error: %d (%s)" when there is one.
int Audio_CheckError(const char* label);
