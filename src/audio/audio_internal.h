// Records of the audio system shared by its files (voices, sounds, the Ogg layer).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "platform/os.h"

struct CAudioEmitter;
class Thread;

class CAudioSound {
public:
  std::string fileName;
  float gain = 1.0f;
  float pitch = 1.0f;
  const uint8_t* audioData = nullptr;  // AUDO entry: u32 length L, then L bytes (checked when bound)
  int bufferIndex = -1;
  int audioIndex = 0;
  int alBuffer = -1;
  float fadeStartGain = 0.0f;
  float fadeTargetGain = 0.0f;
  int64_t fadeStartTime = 0;
  int64_t fadeEndTime = 0;
  bool streamed = false;
  bool compressed = false;
  bool decompressOnLoad = false;
  bool destroyed = false;
  const uint8_t* compressedData = nullptr;
  int compressedLength = 0;
  std::string resolvedPath;
  float length = 0.0f;
  int sampleRate = 0;
  int channels = 1;
  int64_t totalFrames = 0;
  float startOffset = 0.0f;
  int group = 0;
  int queueFormat = 0;
  int queueChannelKind = 0;
  CAudioVoice* queueVoice = nullptr;
  bool isPlayQueue = false;
  std::string name;  // the asset's name (the name table's copy), for messages

  bool IsOgg() const { return streamed || compressed; }
  // Turns the bound audio data into something playable (a step of group preparation).
  void Prepare(int group);
};

struct CAudioVoice {
  bool loop = false;
  bool active = false;
  int softStop = 0;
  bool oggVoice = false;
  bool stopped = false;
  int sourceIndex = -1;
  int voiceId = 0;
  int soundId = 0;
  float priority = 1.0f;
  float pitch = 1.0f;
  float gain = 1.0f;
  int syncGroup = -1;
  int listenerMask = 1;
  float fadeStartGain = 0.0f;
  float fadeTargetGain = 0.0f;
  int64_t fadeStartTime = 0;
  int64_t fadeEndTime = 0;
  CAudioEmitter* emitter = nullptr;
};

// The audio system's state: one instance, owned by audio_main.cpp and reached through
// Audio_State(). Changed on the main thread; an audio group's load thread reads `assets`
// to prepare its group's sounds. The Ogg and mixer threads keep their own.
struct AudioState {
  bool on = false;           // the audio system is enabled (Audio_SetEnabled)
  bool noAudio = false;      // audio is off for the whole run (the "-noaudio" start); wins over `on`
  void* hardware = nullptr;  // what Audio_Init was handed; kept, not read
  std::vector<CAudioSound*> assets;        // the data file's sounds, by sound index
  std::vector<CAudioSound*> bufferSounds;  // the buffer sounds, by id - AUDIO_BUFFER_SOUND_BASE
  std::vector<CAudioSound*> queues;        // the play queues, by id - AUDIO_QUEUE_BASE
  std::vector<CAudioSound*> streams;       // the streamed sounds, by id - AUDIO_STREAM_BASE
  std::vector<CAudioVoice*> voices;        // the voice table; a voice's sourceIndex picks its source
  std::vector<int> sources;                // the AL sources voices play on (Audio_CreateSources)
  int channelCount = 128;   // the AL sources made (Audio_CreateSources); at least 2
  int voiceLimit = 127;     // voices that may play at once
  int nextVoiceId = AUDIO_VOICE_BASE + 1;  // the id the next voice gets; ids only grow
  int defaultListenerMask = 1;             // the listener mask new voices and emitters get
  int falloffModel = 0;     // the falloff model game code set, 0..6 (0: none)
  float nonPositionalMaxDistance = 100000.0f;  // kept; nothing reads it
  int64_t audioTime = 0;      // the clock at this audio tick, microseconds (AL_TimingTime)
  int64_t firstTickTime = 0;  // the clock at the first audio tick, microseconds; 0: not ticked yet
};

// A point sounds play from: its place, motion, falloff, gain, pitch and listener mask, and
// the voices started on it (the voice table owns them; empty slots are null).
struct CAudioEmitter {
  float position[3] = {};
  float velocity[3] = {};
  bool active = false;
  float falloffRef = 100.0f;
  float falloffMax = 100000.0f;
  float falloffFactor = 1.0f;
  float gain = 1.0f;
  float pitch = 1.0f;
  int listenerMask = 1;
  std::vector<CAudioVoice*> voices;

  // Defaults, not active, no voices (a voice still pointing here lets go of it).
  void Reset();
  void AddVoice(CAudioVoice* voice);
  void RemoveVoice(CAudioVoice* voice);
};

// The one ear. Its values reach the AL layer on every audio tick; its gain is the master
// gain, which is pushed at once.
struct CAudioListener {
  float position[3] = {};
  float velocity[3] = {};
  float lookAt[3] = {0, 0, -1};
  float up[3] = {0, 0, 1};
  float gain = 1.0f;

  void Update() const;
};

// One audio group of the AGRP chunk. Group 0 is the game data file and always loaded;
// the others read "audiogroup<n>.dat" when asked, prepare its sounds on a worker thread
// and keep the file mapped while loaded (the sounds' data point into it; only the pages
// of sounds that are read take memory).
struct CAudioGroup {
  enum State { Unloaded = 0, Loading = 1, Loaded = 2, Unloading = 3 };
  int state = Unloaded;
  int index = 0;
  int soundCount = 0;
  int listed = 0;
  int prepared = 0;
  int progress = 0;  // 0..100, under the load thread's termination lock
  os::MappedFile image;
  bool hasName = false;
  std::string name;
  Thread* loadThread = nullptr;
  std::vector<CAudioSound*> sounds;
};

AudioState& Audio_State();
// The group table from the AGRP chunk's names (`named` false: the group has none).
void AudioGroup_MakeTable(const std::vector<std::string>& names, const std::vector<bool>& named);
// Whether the data file names audio groups (AGRP with at least one entry).
bool AudioGroup_TablePresent();
// The group's record; null for an index that names none.
CAudioGroup* AudioGroup_Find(int group);
// The load thread's step after each prepared sound of its group.
void AudioGroup_NoteSoundPrepared(int group);
// Builds each group's sound list from the asset table (prepare step).
void AudioGroup_BindSounds();
void AudioGroup_Tick();
void AudioGroup_FreeAll();
// Binds the entries of one AUDO table to the sounds of `group`; the number of sounds whose
// entry was out of range or ran past the image (each logged), -1 when the table itself
// runs past its body.
int Audio_BindEntries(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize, int group);
// The emitter and listener steps of the audio tick, and their shut-down.
void Audio_TickEmitters();
void Audio_FreeEmitters();
void Audio_CreateListener();
void Audio_FreeListener();
// The listener when it exists (from Audio_Init on).
CAudioListener* Audio_Listener();
// Lets go of the voice's emitter, if it has one.
void Audio_DetachFromEmitter(CAudioVoice* voice);
// Voice gain x sound gain (1 without a sound) x emitter gain (when on one).
float Audio_EffectiveGain(const CAudioVoice* voice);
// AL_GAIN of the voice's source from its own, its sound's and its emitter's gain.
void Audio_ApplyVoiceGain(CAudioVoice* voice);
// The voice's AL source name (0 when it has none).
// The sound a play of `soundId` may start, or null after logging why not; `missing` tells
// a sound that does not exist from one whose audio group is not loaded.
CAudioSound* Audio_PlayableSound(int soundId, bool* missing);
int Audio_SourceOf(const CAudioVoice* voice);
bool Audio_VoiceIsPlayingOrPaused(CAudioVoice* voice);
// Deletes the sound's AL buffer when it has one (its group is being unloaded).
void Audio_ReleaseSoundBuffer(CAudioSound* sound);
bool Audio_IsPlayQueueId(int id);
// The AL distance model of positioned plays (from the falloff model).
int Audio_GetDistanceModel();
// Where a streamed sound's file sits in the game's folder; "" when it is not there.
std::string Audio_ResolveBundleFile(const std::string& name);

// Checked reads of a chunk body and of the image its offsets point into (shared by the
// audio system's readers and the legacy layer's).
bool Audio_ReadU32(const uint8_t* base, size_t size, uint64_t at, uint32_t* out);
// The entry count of the offset table a body starts with; false, after `damaged` is
// logged, when the table runs past the body's end.
bool Audio_ReadTableCount(const uint8_t* body, size_t size, const char* damaged, uint32_t* count);
// The NUL-ended text at `offset` of the image; offset 0 is "none" (empty).
bool Audio_ReadString(const uint8_t* image, size_t imageSize, uint32_t offset, std::string* out);
// Entry `index` of an AUDO body of `count` entries ({u32 length, bytes} in the image): 1
// found, 0 none (offset 0), -1 out of the table or running past the image's end.
int Audio_AudoEntry(const uint8_t* body, size_t size, uint32_t count, const uint8_t* image, size_t imageSize,
                    uint32_t index, const uint8_t** entry);
// A voice about to play `sound` unpositioned: a new voice id, gain 1 without a fade, the
// default listener mask; its source relative at the listener with the sound's gain and pitch.
void Audio_SetUpPlainVoice(CAudioVoice* voice, int soundId, const CAudioSound* sound, float priority, bool loop);
// The recorder and play-queue steps of the audio tick (Other events 73 and 74).
void Audio_TickRecorders();
void Audio_TickQueues();
// Shut-down: every recorder stops and its slot goes.
void Audio_StopAllRecorders();
// The voice table is going: queues must not keep pointers to its records.
void Audio_ForgetQueueVoices();
