// Audio groups: the AGRP table, the sounds of each group, and the loader of group files.
// Group 0 is the game data file and always loaded. Group n maps "audiogroup<n>.dat" from
// the game's folder, binds its AUDO entries to the group's sounds and prepares them
// on the "Audio group load thread"; the next audio tick after the thread returns marks the
// group loaded and posts Other event 72 to game code. While loaded, the file's pages are
// let go every couple of seconds (what plays reads them back). Unloading waits, tick by tick, until
// none of the group's sounds plays, then releases their buffers and the file image.
#include <cstdio>
#include <cstring>

#include "audio/al.h"
#include "audio/audio_internal.h"
#include "core/console.h"
#include "core/threads.h"
#include "data/ds.h"
#include "files/async_queue.h"
#include "files/loadsave.h"

namespace {

constexpr int kAudioGroupLoadedEvent = 72;
constexpr size_t kHeaderSize = 16;  // "FORM", its size, the first chunk's tag and size
const char* const kStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};
// Every this many ticks (about two seconds at 60 a second) the loaded group files' pages
// are let go. A playing track faults its pages in as it streams and would otherwise keep
// every page it ever read: over a few tracks, megabytes of music the process no longer
// reads. Dropped pages stay in the page cache and come back on the next read.
constexpr int kReleasePagesTicks = 120;

// The audio group table: one instance. Made and freed on the main thread; a load thread
// works only on the one group it was handed.
struct AudioGroupState {
  std::vector<CAudioGroup*> groups;  // by group index (the AGRP table's order); group 0 is the data file's
  int ticksUntilRelease = kReleasePagesTicks;
};
AudioGroupState g_audioGroups;

AudioState& A() { return Audio_State(); }

void SetState(CAudioGroup* g, int state) {
  g->state = state;
  DebugConsole->Output("Audio group %d -> %s\n", g->index, kStateNames[state]);
}

uint32_t U32At(const os::MappedFile& image, size_t at) {
  uint32_t v;
  std::memcpy(&v, image.data() + at, 4);
  return v;
}

// The group's sounds lose every pointer into its file image (the image is going away).
void Unbind(int group) {
  for (CAudioSound* s : A().assets) {
    if (!s || s->group != group) continue;
    s->audioData = nullptr;
    s->compressedData = nullptr;
    s->compressedLength = 0;
  }
}

// Checks the group file and binds its entries; false, logged, when any part of it that the
// group's sounds use lies outside the file.
bool BindGroupFile(CAudioGroup* g, const char* fileName) {
  const os::MappedFile& image = g->image;
  bool ok = image.size() >= kHeaderSize && std::memcmp(image.data() + 8, "AUDO", 4) == 0;
  uint32_t chunkSize = ok ? U32At(image, 12) : 0;
  ok = ok && chunkSize != 0 && chunkSize <= image.size() - kHeaderSize;
  if (ok) {
    int bad = Audio_BindEntries(image.data() + kHeaderSize, chunkSize, image.data(), image.size(), g->index);
    ok = bad == 0;
    if (!ok) Unbind(g->index);
  }
  if (!ok) WarningConsole->Output("Format error loading %s\n", fileName);
  return ok;
}

int32_t LoadThreadMain(Thread* thread) {
  Audio_PrepareGroup(static_cast<CAudioGroup*>(thread->data)->index);
  return 0;
}

// Joins a load thread that may still run and frees the record.
void FreeGroup(CAudioGroup* g) {
  if (g->loadThread) {
    g->loadThread->Join();
    delete g->loadThread;
  }
  delete g;
}

}  // namespace

// ---- the table -----------------------------------------------------------------------------

void AudioGroup_MakeTable(const std::vector<std::string>& names, const std::vector<bool>& named) {
  AudioGroup_FreeAll();
  for (size_t i = 0; i < names.size(); ++i) {
    CAudioGroup* g = new CAudioGroup();
    g->index = static_cast<int>(i);
    g->hasName = named[i];
    g->name = names[i];
    g_audioGroups.groups.push_back(g);
  }
}

bool AudioGroup_TablePresent() { return !g_audioGroups.groups.empty(); }
int AudioGroup_Count() { return static_cast<int>(g_audioGroups.groups.size()); }

CAudioGroup* AudioGroup_Find(int group) {
  return group >= 0 && group < static_cast<int>(g_audioGroups.groups.size()) ? g_audioGroups.groups[group] : nullptr;
}

void AudioGroup_BindSounds() {
  if (g_audioGroups.groups.empty()) return;
  for (CAudioGroup* g : g_audioGroups.groups) {
    g->soundCount = 0;
    g->listed = 0;
    g->sounds.clear();
  }
  for (CAudioSound* s : A().assets)
    if (CAudioGroup* g = s ? AudioGroup_Find(s->group) : nullptr) ++g->soundCount;
  for (CAudioSound* s : A().assets) {
    CAudioGroup* g = s ? AudioGroup_Find(s->group) : nullptr;
    if (g && g->listed < g->soundCount) {
      g->sounds.push_back(s);
      ++g->listed;
    }
  }
}

void AudioGroup_FreeAll() {
  for (CAudioGroup* g : g_audioGroups.groups) FreeGroup(g);
  g_audioGroups.groups.clear();
}

// ---- queries -------------------------------------------------------------------------------

bool AudioGroup_IsLoaded(int group) {
  if (group == 0) return true;
  CAudioGroup* g = AudioGroup_Find(group);
  return g && g->state == CAudioGroup::Loaded;
}

int AudioGroup_GetProgress(int group) {
  if (group == 0) return 100;
  CAudioGroup* g = AudioGroup_Find(group);
  if (!g) return 0;
  if (g->state == CAudioGroup::Loaded) return 100;
  if (g->state != CAudioGroup::Loading || !g->loadThread) return 0;
  MutexLock hold(*g->loadThread->termMutex);
  return g->progress;
}

const char* AudioGroup_GetName(int group) {
  CAudioGroup* g = AudioGroup_Find(group);
  return g && g->hasName ? g->name.c_str() : "<undefined>";
}

// ---- loading and unloading -----------------------------------------------------------------

bool AudioGroup_LoadAsync(int group) {
  CAudioGroup* g = group == 0 ? nullptr : AudioGroup_Find(group);
  if (!g || g->soundCount == 0 || g->state != CAudioGroup::Unloaded) return false;
  char fileName[128];
  std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", group);
  if (!LoadSave_MapBundleFile(fileName, g->image)) {
    WarningConsole->Output("Failed to load %s\n", fileName);
    g->image.Close();
    return false;
  }
  if (!BindGroupFile(g, fileName)) {
    g->image.Close();
    return false;
  }
  SetState(g, CAudioGroup::Loading);
  g->prepared = 0;
  g->progress = 0;
  if (!g->loadThread) g->loadThread = new Thread();
  if (!g->loadThread->Start(LoadThreadMain, g, "Audio group load thread", 1)) {
    // Without its thread the group would wait forever: prepare it here instead.
    WarningConsole->Output("Error %d creating the audio group load thread\n", g->loadThread->lastError);
    Audio_PrepareGroup(group);
  }
  return true;
}

bool AudioGroup_Unload(int group) {
  CAudioGroup* g = group == 0 ? nullptr : AudioGroup_Find(group);
  if (!g || g->state != CAudioGroup::Loaded) return false;
  SetState(g, CAudioGroup::Unloading);
  Audio_StopGroup(group);
  return true;
}

void AudioGroup_NoteSoundPrepared(int group) {
  CAudioGroup* g = AudioGroup_Find(group);
  if (!g || !g->loadThread) return;
  MutexLock hold(*g->loadThread->termMutex);
  ++g->prepared;
  g->progress = g->soundCount > 0 ? g->prepared * 100 / g->soundCount : 100;
}

void AudioGroup_Tick() {
  const bool release = --g_audioGroups.ticksUntilRelease <= 0;
  if (release) g_audioGroups.ticksUntilRelease = kReleasePagesTicks;
  for (size_t i = 1; i < g_audioGroups.groups.size(); ++i) {
    CAudioGroup* g = g_audioGroups.groups[i];
    if (g->state == CAudioGroup::Unloading) {
      if (!Audio_GroupIsIdle(g->index)) continue;
      for (CAudioSound* s : g->sounds) Audio_ReleaseSoundBuffer(s);
      Unbind(g->index);
      g->image.Close();
      SetState(g, CAudioGroup::Unloaded);
    } else if (g->state == CAudioGroup::Loading) {
      if (!g->loadThread || g->loadThread->running) continue;
      SetState(g, CAudioGroup::Loaded);
      g->loadThread->Join();
      // Preparing read every sound's header; only what plays needs to stay in memory.
      g->image.ReleaseResidentPages();
      const DsMapEntryInit entries[] = {{"type", 0.0, "audiogroup_load"},
                                        {"group_id", static_cast<double>(g->index), nullptr}};
      Async_PostEvent(DsMap_CreateWithEntries(entries, 2), kAudioGroupLoadedEvent);
    } else if (g->state == CAudioGroup::Loaded && release) {
      g->image.ReleaseResidentPages();
    }
  }
}

// ---- the group's sounds --------------------------------------------------------------------

void Audio_PrepareGroup(int group) {
  for (CAudioSound* s : A().assets) {
    if (!s || s->group != group) continue;
    s->Prepare(group);
    AudioGroup_NoteSoundPrepared(group);
  }
}

bool Audio_GroupIsIdle(int group) {
  for (CAudioVoice* v : A().voices) {
    if (!v->active) continue;
    CAudioSound* s = Audio_GetSound(v->soundId);
    if (s && s->group == group) return false;
  }
  return true;
}

void Audio_StopGroup(int group) {
  if (A().noAudio || !A().on) return;
  for (CAudioVoice* v : A().voices) {
    if (!v->active) continue;
    CAudioSound* s = Audio_GetSound(v->soundId);
    if (s && s->group == group) Audio_StopVoice(v, false);
  }
}

void Audio_SetGroupGain(int group, float gain, int milliseconds) {
  const std::vector<CAudioSound*>& assets = A().assets;
  for (int i = 0; i < static_cast<int>(assets.size()); ++i)
    if (assets[i] && assets[i]->group == group) Audio_SetGain(i, gain, milliseconds);
}

void Audio_ReleaseSoundBuffer(CAudioSound* s) {
  if (!s || !alIsBuffer(s->alBuffer)) return;
  alDeleteBuffers(1, &s->alBuffer);
  s->alBuffer = -1;
}
