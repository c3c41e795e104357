// Records of the audio system shared by its files (voices, sounds, the Ogg layer).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio.h"

struct CAudioEmitter;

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
  // Turns the bound audio data into something playable (Part of group preparation).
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

struct AudioState {
  bool on = false;
  bool noAudio = false;
  void* hardware = nullptr;
  std::vector<CAudioSound*> assets;
  std::vector<CAudioSound*> bufferSounds;
  std::vector<CAudioSound*> queues;
  std::vector<CAudioSound*> streams;
  std::vector<CAudioVoice*> voices;
  std::vector<int> sources;
  int channelCount = 128;
  int voiceLimit = 127;
  int nextVoiceId = AUDIO_VOICE_BASE + 1;
  int defaultListenerMask = 1;
  int falloffModel = 0;
  float nonPositionalMaxDistance = 100000.0f;
  int64_t audioTime = 0;
  int64_t firstTickTime = 0;
  // Audio groups named by AGRP; empty when the data file has none.
  std::vector<std::string> groupNames;
  bool groupTablePresent = false;
};

AudioState& Audio_State();
bool Audio_IsPlayQueueId(int id);
// The AL distance model of positioned plays (from the falloff model).
int Audio_GetDistanceModel();
// Where a streamed sound's file sits in the game's folder; "" when it is not there.
std::string Audio_ResolveBundleFile(const std::string& name);
