// Ogg Vorbis playback: the whole decode of a sound into one AL buffer, and the streaming
// threads ("OggThread") that decode compressed or file-streamed sounds while they play,
// each with a fixed bank of channels bound one-to-one to the audio system's AL sources.
// Voice index k belongs to thread k mod T and is channel k div T of it.
#pragma once
#include <cstdint>
#include <vector>

class CAudioSound;
struct CAudioVoice;
struct COggThread;
struct COggSyncThread;
struct SOggChannel;

// Where a voice's stream stands: the blocks its channel has recycled, the AL source the
// blocks are queued on, and the second the stream started from.
struct OggChannelPosition {
  int recycled = 0;
  int source = 0;
  float startSeconds = 0.0f;
};

class COggAudio {
public:
  void Init(int threadCount, int channelTotal);
  void Shutdown();
  void Tick(std::vector<CAudioVoice*>& voices);
  // Returns the channel slot (voiceIndex div T), or -1 when a streamed file is missing.
  int PlaySound(int voiceIndex, CAudioSound* sound, bool loop, float startSeconds, int listenerMask,
                int syncGroup);
  void StopSound(int voiceIndex);
  void PauseSound(int voiceIndex);
  void ResumeSound(int voiceIndex);
  void SetTrackPosition(int voiceIndex, float seconds);
  // Fills the sound's length, rate, channels and total frames from its stream.
  void GetSoundInfo(CAudioSound* sound);
  // Whether the channel of a voice still plays (what the audio system reads as playing).
  bool ChannelActive(int voiceIndex);
  // The stream channel of a voice (of its sync group, -1 for none); false when it has none.
  bool FindChannel(int voiceIndex, int syncGroup, OggChannelPosition* out);

  // Sync groups: Ogg sounds played in lock-step, mixed in software on the group's own
  // thread ("Ogg Sync Thread") and played on one AL source of the group. A group index
  // that names no group is ignored (queries answer false, -1.0 or 0).
  int CreateSyncGroup(bool loop);
  void DestroySyncGroup(int group);
  void PlaySyncGroup(int group);
  void StopSyncGroup(int group);
  void PauseSyncGroup(int group);
  void ResumeSyncGroup(int group);
  bool IsSyncGroupPlaying(int group);
  // Seconds: (the group source's sample offset + the frames queued before it) / member 0's rate.
  float GetSyncGroupTrackPos(int group);
  void SetSyncGroupDebug(int group);
  int SyncGroupDebug() const { return debugSyncGroup; }
  // What the sync-group overlay shows of the chosen group (audio/audio_debug_sync.h).
  void DebugSyncGroup(struct AudioDebugSyncGroup* out);

private:
  int AddToSyncGroup(int group, CAudioSound* sound);
  COggSyncThread* Group(int group) const;
  COggThread* ThreadFor(int voiceIndex, bool start);
  bool StartThread(COggThread* t);

  std::vector<COggThread*> threads;  // the decoder threads; voice i is decoded by thread i % threadCount
  int threadCount = 0;               // threads made by Init; 0 before Init and after Shutdown
  int channelTotal = 0;              // stream channels over all threads (a multiple of threadCount)
  int debugSyncGroup = -1;           // the sync group the overlay shows; -1: none
  std::vector<COggSyncThread*> groups;  // the sync groups, by group index; a destroyed one is null
};

COggAudio& Audio_Ogg();

// Decodes the sound's compressed bytes whole into a new AL buffer that owns its samples;
// 0 on failure.
int DecompressOgg(CAudioSound* sound);
