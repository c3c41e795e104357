// The legacy sound layer: the older sound system that games whose options do not select
// the audio system play through. A table of sound resources (CSound) read from SOND and
// AUDO or loaded from files, a slot table over a small back end that plays each sound on
// four AL sources in turn and fades volumes tick by tick, and MP3 music (MIDI names play
// the MP3 of the same stem) handed to the MCI music player. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One legacy sound resource.
class CSound {
public:
  int32_t kind = -1;         // 0, 2 samples; 1, 3 music played by file name; -1 empty
  std::string fileType;      // the extension with its dot
  std::string fileName;      // without directory
  std::vector<uint8_t> fileData;
  bool hasFileData = false;  // loaded from a file at run time
  bool preload = true;
  int32_t effects = 0;
  double volume = 1.0;
  double pan = 0.0;
  int32_t slot = -1;                // entry in the slot table, -1 until loaded
  const uint8_t* wave = nullptr;    // {u32 length, bytes} inside the AUDO chunk
  int32_t audioIndex = -1;

  void Reset();
  // False when the file cannot be read (the sound is left empty).
  bool LoadFromFile(const char* path, int32_t kind, bool preload);
  void Prepare();
  int32_t Load();
  int32_t GetSoundId();
  void Discard() { slot = -1; }
  void Restore() { Load(); }
};

// ---- the sound table ----------------------------------------------------------------------
// Offsets count from the start of `image`; every record and entry is checked against it.
bool Sound_Init(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize);
bool Wave_Init(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize);
void Sound_Clear();
CSound* Sound_Find(int index);
bool Sound_Exists(int index);
// "<undefined>" for an empty or out-of-range index.
const char* Sound_Name(int index);
// The first filled index of exactly that name; -1 when none.
int Sound_FindByName(const char* name);
int Sound_Count();
// Appends a sound loaded from the file (save area first, then the game's folder); its
// index, or -1 when the file cannot be read (the new slot stays, with its name).
int Sound_Add(const char* path, int32_t kind, bool preload);
bool Sound_Replace(int index, const char* path, int32_t kind, bool preload);
bool Sound_Delete(int index);
void Sound_FreeAll();
// The prepare step: sounds marked for preloading go to the back end.
void Sound_PrepareAll();

// ---- the slot table -------------------------------------------------------------------------
int SoundSlot_Add(int32_t kind);
int SoundSlot_AddFromMemory(const uint8_t* bytes, size_t length, int32_t kind);
void SoundSlot_Play(const std::string& name, int index, bool loop);
bool SoundSlot_IsPlaying(const std::string& name, int index);
void SoundSlot_Stop(const std::string& name, int index);
void SoundSlot_StopAll();
// Moves the slot's volume (or the music's) over `milliseconds`: always at least one tick.
void SoundSlot_SetVolume(int index, double volume, int milliseconds);
void SoundSlot_SetMasterVolume(float volume);
int SoundSlot_Count();
// The AL source the slot's sample plays on next, its volume and its fade ticks left
// (tests); 0 and 0 for a slot without a sample.
int SoundSlot_NextSource(int index);
float SoundSlot_Volume(int index);
int SoundSlot_FadeTicksLeft(int index);
// Forgets every slot (at start and in tests).
void SoundSlot_Reset();

// ---- the back end ---------------------------------------------------------------------------
void SoundHardware_Init();
void SoundHardware_Tick();
void SoundHardware_Quit();
// The frame time the fades count in: 1000 / frames per second, at least 1 ms.
int SoundHardware_FrameMillis();

// ---- MCI music -------------------------------------------------------------------------------
// Plays one MP3 file at a time under the alias "MediaFile<n>"; a relative name is found in
// the game's folder. Names holding '"' or control characters are refused, and so is a file
// outside the game's folder and its save area (the file layer decides, as for any file).
void MCI_PlayMP3(const char* name, bool loop);
void MCI_SetMP3Volume(float volume);
float MCI_GetMP3Volume();
bool MCI_IsPlayingMP3();
bool MCI_IsMP3PlayingOrPaused();
void MCI_StopMP3();
// The alias number of the file last opened (0: none open).
int MCI_MusicAlias();
// Sends the command as it is and answers MCI's reply text (at most 255 characters).
std::string MCI_Command(const char* command);
// Makes the platform's media devices play through AL sources (the sound start-up).
void MCI_InstallOutput();
// Refills the media clips' queues from their decoders (the sound tick, every frame).
void MCI_TickOutput();
// The bytes of samples the media clips hold for their AL buffers, all together (tests).
int64_t MCI_ClipSampleBytes();

// ---- CD audio --------------------------------------------------------------------------------
// Each answers 0 (or false) without a disc; commands answer MCI's code of their last command.
int CD_Init();
bool CD_IsPresent();
int CD_GetTrackCount();
bool CD_IsPlaying();
bool CD_IsPaused();
int CD_GetTrack();
int CD_GetLength();
int CD_GetTrackLength(int track);
int CD_GetPosition();
int CD_GetTrackPosition();
int CD_Play(int first, int last);
int CD_Stop();
int CD_Pause();
int CD_Resume();
int CD_SetPosition(int milliseconds);
int CD_SetTrackPosition(int milliseconds);
int CD_OpenDoor();
int CD_CloseDoor();
