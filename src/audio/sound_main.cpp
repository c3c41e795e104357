// The legacy sound layer: its sound table, the slot table and the back end that plays
// samples on four AL sources in turn and runs the volume fades once per frame.
#include <algorithm>
#include <cstring>

#include "audio/al.h"
#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "audio/sound_legacy.h"
#include "core/console.h"
#include "core/run_state.h"
#include "files/loadsave.h"

namespace {

// ---- the back end -------------------------------------------------------------------------

// One sample loaded into the back end: a buffer played on four sources in turn.
struct HardwareSound {
  int buffer = 0;
  int sources[4] = {0, 0, 0, 0};
  int next = 0;
  float volume = 1.0f;
  float fadeStep = 0.0f;
  int fadeLeft = 0;
};

// The back end's own settings.
struct Hardware {
  float masterVolume = 1.0f;  // multiplies every sample's volume, 0..1
  bool initialised = false;   // SoundHardware_Init ran with audio on; the frame's fades run only then
  std::string label;  // the name AL buffers are given as they are made
  // The music's fade (its volume is the music player's).
  float musicFadeStep = 0.0f;  // volume change per frame
  int musicFadeLeft = 0;       // frames left; 0: no fade
  std::string currentMusic;  // the file the music player was given; empty when none
};

// One entry of the slot table.
struct Slot {
  bool inUse = false;
  int32_t kind = 0;  // the sound's kind; 1: music (the music player plays it, no back-end sample)
  HardwareSound* sound = nullptr;  // kept until the table is emptied (start, quit): indexes stay valid
};

// The sound table, by sound index; the three vectors have the same length.
struct Table {
  std::vector<CSound*> sounds;     // the records
  std::vector<std::string> names;  // their names; empty once freed
  std::vector<bool> named;         // the name is valid (read and not freed): look-ups by name see it
};

// The legacy sound layer's state, main thread only: one instance.
struct LegacySoundState {
  Hardware hw;               // the back end
  std::vector<Slot> slots;   // the slot table, by slot index
  // The name of the sound last started as music (a MIDI name stays as it was given).
  std::string musicName;
  Table table;               // the sound table
};
LegacySoundState g_sound;

bool NoAudio() { return Audio_NoAudio(); }

void CheckAL() {
  if (int code = alGetError()) DebugConsole->Output("AL Error : %08x(%d)\n", code, code);
}

HardwareSound* Hardware_Load(const uint8_t* bytes, size_t length) {
  if (NoAudio()) return nullptr;
  const int buffer = AL_CreateBufferFromWave(bytes, static_cast<int64_t>(length));
  if (buffer == 0) {
    WarningConsole->Output("error on loading sfx\n");
    return nullptr;
  }
  if (int code = alGetError()) {
    DebugConsole->Output("AL error on load %08x(%d)\n", code, code);
    alDeleteBuffers(1, &buffer);
    return nullptr;
  }
  HardwareSound* s = new HardwareSound();
  s->buffer = buffer;
  alGenSources(4, s->sources);
  CheckAL();
  for (int src : s->sources) alSourcei(src, AL_BUFFER, buffer);
  CheckAL();
  alBufferName(buffer, g_sound.hw.label.c_str());
  return s;
}

void Hardware_Play(HardwareSound* s, bool loop) {
  if (NoAudio() || !s) return;
  const int src = s->sources[s->next];
  s->next = (s->next + 1) % 4;
  alSourcef(src, AL_GAIN, s->volume * g_sound.hw.masterVolume);
  alSourcei(src, AL_LOOPING, loop ? 1 : 0);
  alSourcePlay(src);
  CheckAL();
}

bool Hardware_Playing(const HardwareSound* s) {
  if (NoAudio() || !s) return false;
  for (int src : s->sources) {
    int state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return true;
  }
  return false;
}

void Hardware_Stop(const HardwareSound* s) {
  if (NoAudio() || !s) return;
  for (int src : s->sources) alSourceStop(src);
  CheckAL();
}

// Steps a fade of `time` milliseconds takes: at least one.
int FadeSteps(int milliseconds) { return std::max(1, milliseconds / SoundHardware_FrameMillis()); }

void Hardware_StopMusic() {
  if (NoAudio()) return;
  g_sound.hw.currentMusic.clear();
  MCI_StopMP3();
}

// Starts a music file; a MIDI name plays the MP3 of the same stem.
void Hardware_PlayMusic(const std::string& name, bool loop, bool midi) {
  if (NoAudio()) return;
  if (!g_sound.hw.currentMusic.empty()) Hardware_StopMusic();
  g_sound.hw.currentMusic = name;
  if (midi && g_sound.hw.currentMusic.size() >= 3)
    g_sound.hw.currentMusic.replace(g_sound.hw.currentMusic.size() - 3, 3, "mp3");
  MCI_PlayMP3(g_sound.hw.currentMusic.c_str(), loop);
}

bool EndsWith(const std::string& s, const char* end) {
  const size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

bool ValidSlot(int index) { return index >= 0 && index < static_cast<int>(g_sound.slots.size()) && g_sound.slots[index].inUse; }

// ---- the sound table ------------------------------------------------------------------------

float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// One SOND record into `s` and its name; false when a field lies outside the image.
bool ReadRecord(const uint8_t* image, size_t size, uint32_t at, CSound* s, std::string* name) {
  uint32_t f[9];
  for (int i = 0; i < 9; ++i)
    if (!Audio_ReadU32(image, size, at + 4ull * i, &f[i])) return false;
  s->Reset();
  if (!Audio_ReadString(image, size, f[0], name) || !Audio_ReadString(image, size, f[2], &s->fileType) ||
      !Audio_ReadString(image, size, f[3], &s->fileName))
    return false;
  s->kind = static_cast<int32_t>(f[1]);
  s->effects = static_cast<int32_t>(f[4]);
  s->volume = AsFloat(f[5]);
  s->pan = AsFloat(f[6]);
  s->preload = f[7] != 0;
  s->audioIndex = static_cast<int32_t>(f[8]);
  return true;
}

void FreeAt(size_t i) {
  delete g_sound.table.sounds[i];
  g_sound.table.sounds[i] = nullptr;
  g_sound.table.names[i].clear();
  g_sound.table.named[i] = false;
}

std::string BaseName(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

// ---- CSound ---------------------------------------------------------------------------------

void CSound::Reset() {
  kind = -1;
  fileType.clear();
  fileName.clear();
  fileData.clear();
  hasFileData = false;
  preload = true;
  effects = 0;
  volume = 1.0;
  pan = 0.0;
  slot = -1;
  wave = nullptr;
  audioIndex = -1;
}

bool CSound::LoadFromFile(const char* path, int32_t newKind, bool newPreload) {
  Reset();
  std::vector<uint8_t> bytes;
  if (!path || !LoadSave_ReadFileAnywhere(path, bytes)) return false;
  fileType = Extension(BaseName(path));
  fileName = BaseName(path);
  fileData = std::move(bytes);
  hasFileData = true;
  kind = newKind;
  preload = newPreload;
  if (preload) Load();
  return true;
}

void CSound::Prepare() {
  if (preload) Load();
}

int32_t CSound::Load() {
  g_sound.hw.label = fileName;
  if ((kind == 1 || kind == 3) && fileType.rfind(".mp3", 0) == 0) {
    slot = SoundSlot_Add(kind);
    return slot;
  }
  if (kind == 0 || kind == 1 || kind == 2) {
    if (wave) {
      uint32_t length;
      std::memcpy(&length, wave, 4);
      slot = SoundSlot_AddFromMemory(wave + 4, length, kind);
    } else if (hasFileData) {
      slot = SoundSlot_AddFromMemory(fileData.data(), fileData.size(), kind);
    } else {
      return slot;
    }
  } else if (kind == 3) {
    slot = SoundSlot_Add(kind);
  }
  // Effects and pan have no effect in this runner.
  if (slot >= 0) SoundSlot_SetVolume(slot, volume, 0);
  return slot;
}

int32_t CSound::GetSoundId() {
  if (slot == -1) Load();
  return slot;
}

// ---- the sound table ------------------------------------------------------------------------

bool Sound_Init(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize) {
  DebugConsole->Output("Sound_Init()\n");
  uint32_t count;
  if (!Audio_ReadTableCount(body, size, "SOND chunk is damaged: record table runs past its end\n", &count)) return false;
  Sound_Clear();
  g_sound.table.sounds.assign(count, nullptr);
  g_sound.table.names.assign(count, std::string());
  g_sound.table.named.assign(count, false);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    Audio_ReadU32(body, size, 4 + 4ull * i, &offset);
    if (offset == 0) continue;
    CSound* s = new CSound();
    if (!ReadRecord(image, imageSize, offset, s, &g_sound.table.names[i])) {
      WarningConsole->Output("SOND record %u is damaged: sound left out\n", i);
      delete s;
      g_sound.table.names[i].clear();
      continue;
    }
    g_sound.table.sounds[i] = s;
    g_sound.table.named[i] = true;
  }
  return true;
}

bool Wave_Init(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize) {
  DebugConsole->Output("Wave_Init()\n");
  uint32_t count;
  if (!Audio_ReadTableCount(body, size, "AUDO chunk is damaged: entry table runs past its end\n", &count)) return false;
  for (CSound* s : g_sound.table.sounds) {
    if (!s) continue;
    s->wave = nullptr;
    if (s->audioIndex < 0) continue;
    if (Audio_AudoEntry(body, size, count, image, imageSize, static_cast<uint32_t>(s->audioIndex), &s->wave) < 0)
      DebugConsole->Output("Audio entry %d of sound %s is not in the file\n", s->audioIndex, s->fileName.c_str());
  }
  return true;
}

void Sound_Clear() {
  for (size_t i = 0; i < g_sound.table.sounds.size(); ++i) delete g_sound.table.sounds[i];
  g_sound.table = Table();
}

CSound* Sound_Find(int index) {
  if (index < 0 || index >= static_cast<int>(g_sound.table.sounds.size())) return nullptr;
  return g_sound.table.sounds[index];
}

bool Sound_Exists(int index) { return Sound_Find(index) != nullptr; }

const char* Sound_Name(int index) {
  if (index < 0 || index >= static_cast<int>(g_sound.table.names.size()) || !g_sound.table.named[index]) return "<undefined>";
  return g_sound.table.names[index].c_str();
}

int Sound_FindByName(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < g_sound.table.sounds.size(); ++i)
    if (g_sound.table.sounds[i] && g_sound.table.named[i] && g_sound.table.names[i] == name) return static_cast<int>(i);
  return -1;
}

int Sound_Count() { return static_cast<int>(g_sound.table.sounds.size()); }

int Sound_Add(const char* path, int32_t kind, bool preload) {
  if (!path) return -1;
  g_sound.table.sounds.push_back(new CSound());
  g_sound.table.names.emplace_back(path);
  g_sound.table.named.push_back(true);
  const int index = static_cast<int>(g_sound.table.sounds.size()) - 1;
  return g_sound.table.sounds[index]->LoadFromFile(path, kind, preload) ? index : -1;
}

bool Sound_Replace(int index, const char* path, int32_t kind, bool preload) {
  if (index < 0 || index >= Sound_Count()) return false;
  delete g_sound.table.sounds[index];
  g_sound.table.sounds[index] = new CSound();
  return g_sound.table.sounds[index]->LoadFromFile(path, kind, preload);
}

bool Sound_Delete(int index) {
  if (!Sound_Exists(index)) return false;
  FreeAt(static_cast<size_t>(index));
  return true;
}

void Sound_FreeAll() { Sound_Clear(); }

void Sound_PrepareAll() {
  for (CSound* s : g_sound.table.sounds)
    if (s) s->Prepare();
}

// ---- the slot table --------------------------------------------------------------------------

int SoundSlot_Add(int32_t kind) {
  size_t i = 0;
  while (i < g_sound.slots.size() && g_sound.slots[i].inUse) ++i;
  if (i == g_sound.slots.size()) g_sound.slots.emplace_back();
  g_sound.slots[i].inUse = true;
  g_sound.slots[i].kind = kind == 3 ? 1 : kind;
  g_sound.slots[i].sound = nullptr;
  return static_cast<int>(i);
}

int SoundSlot_AddFromMemory(const uint8_t* bytes, size_t length, int32_t kind) {
  const int index = SoundSlot_Add(kind);
  if (g_sound.slots[index].kind != 1) g_sound.slots[index].sound = Hardware_Load(bytes, length);
  return index;
}

void SoundSlot_Play(const std::string& name, int index, bool loop) {
  if (NoAudio()) return;
  const bool mp3 = EndsWith(name, ".mp3");
  if (mp3 || EndsWith(name, ".mid") || EndsWith(name, ".midi")) {
    Hardware_PlayMusic(name, loop, !mp3);
    g_sound.musicName = name;
    return;
  }
  if (ValidSlot(index)) Hardware_Play(g_sound.slots[index].sound, loop);
}

bool SoundSlot_IsPlaying(const std::string& name, int index) {
  if (NoAudio()) return false;
  if (!g_sound.musicName.empty() && name == g_sound.musicName) return MCI_IsPlayingMP3();
  return ValidSlot(index) && Hardware_Playing(g_sound.slots[index].sound);
}

void SoundSlot_Stop(const std::string& name, int index) {
  if (NoAudio()) return;
  if (!g_sound.musicName.empty() && name == g_sound.musicName) {
    Hardware_StopMusic();
    g_sound.musicName.clear();
    return;
  }
  if (ValidSlot(index)) Hardware_Stop(g_sound.slots[index].sound);
}

void SoundSlot_StopAll() {
  if (NoAudio()) return;
  for (const Slot& s : g_sound.slots) Hardware_Stop(s.sound);
  Hardware_StopMusic();
}

void SoundSlot_SetVolume(int index, double volume, int milliseconds) {
  if (NoAudio() || !ValidSlot(index)) return;
  const int steps = FadeSteps(milliseconds);
  const float target = static_cast<float>(volume);
  if (g_sound.slots[index].kind == 1) {
    g_sound.hw.musicFadeLeft = steps;
    g_sound.hw.musicFadeStep = (target - MCI_GetMP3Volume()) / static_cast<float>(steps);
    return;
  }
  HardwareSound* s = g_sound.slots[index].sound;
  if (!s) return;
  s->fadeLeft = steps;
  s->fadeStep = (target - s->volume) / static_cast<float>(steps);
}

void SoundSlot_SetMasterVolume(float volume) {
  if (NoAudio()) return;
  g_sound.hw.masterVolume = volume;
}

int SoundSlot_Count() { return static_cast<int>(g_sound.slots.size()); }

int SoundSlot_NextSource(int index) {
  if (!ValidSlot(index) || !g_sound.slots[index].sound) return 0;
  return g_sound.slots[index].sound->sources[g_sound.slots[index].sound->next];
}

float SoundSlot_Volume(int index) { return ValidSlot(index) && g_sound.slots[index].sound ? g_sound.slots[index].sound->volume : 0.0f; }

int SoundSlot_FadeTicksLeft(int index) {
  if (!ValidSlot(index)) return 0;
  if (g_sound.slots[index].kind == 1) return g_sound.hw.musicFadeLeft;
  return g_sound.slots[index].sound ? g_sound.slots[index].sound->fadeLeft : 0;
}

void SoundSlot_Reset() {
  // Records whose sources died with an AL context are dropped with it.
  for (Slot& s : g_sound.slots) delete s.sound;
  g_sound.slots.clear();
  g_sound.hw.musicFadeLeft = 0;
  g_sound.hw.masterVolume = 1.0f;
  g_sound.hw.currentMusic.clear();
  g_sound.musicName.clear();
}

// ---- start, tick, quit ------------------------------------------------------------------------

int SoundHardware_FrameMillis() {
  // The game clock has a rate only in a game that sets its speed; otherwise the frame
  // loop runs at the room's.
  double fps = g_GameClock.target > 0 ? g_GameClock.GetFPS() : g_FrameTiming.targetRate;
  if (!(fps > 0)) fps = 30;
  return std::max(1, static_cast<int>(1000.0 / fps));
}

void SoundHardware_Init() {
  if (NoAudio()) return;
  g_sound.hw.initialised = true;
  g_sound.hw.currentMusic.clear();
  int argc = 0;
  char* argv[1] = {nullptr};
  AL_Startup(&argc, argv);
  CheckAL();
  MCI_InstallOutput();
}

void SoundHardware_Tick() {
  if (NoAudio()) return;
  Audio_CheckError("SoundHardware::Tick");
  for (Slot& slot : g_sound.slots) {
    HardwareSound* s = slot.sound;
    if (!slot.inUse || !s || s->fadeLeft <= 0) continue;
    s->volume = std::clamp(s->volume + s->fadeStep, 0.0f, 1.0f);
    --s->fadeLeft;
    for (int src : s->sources) {
      int state = 0;
      alGetSourcei(src, AL_SOURCE_STATE, &state);
      if (state == AL_PLAYING) alSourcef(src, AL_GAIN, g_sound.hw.masterVolume * s->volume);
    }
    CheckAL();
  }
  if (g_sound.hw.musicFadeLeft > 0) {
    --g_sound.hw.musicFadeLeft;
    MCI_SetMP3Volume(MCI_GetMP3Volume() + g_sound.hw.musicFadeStep);
  }
}

void SoundHardware_Quit() {
  if (!g_sound.hw.initialised) return;
  Audio_Quit();
  MCI_StopMP3();
  // What game code left open through MCI goes before the sources it plays on.
  MCI_Command("close all");
  SoundSlot_Reset();
  AL_Shutdown();
  g_sound.hw.initialised = false;
}
