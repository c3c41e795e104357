// The audio system's front end for streams (Ogg files of the save area or the game's
// folder, decoded while they play) and for sync groups, which it checks and hands to the
// Ogg layer.
#include <algorithm>
#include <string>

#include "audio/al.h"
#include "audio/audio_internal.h"
#include "audio/audio_ogg.h"
#include "core/console.h"
#include "core/run_state.h"
#include "files/loadsave.h"

namespace {

constexpr int kSyncGroupOverlayFlag = 32;

bool Off() { return Audio_NoAudio() || !Audio_IsEnabled(); }

}  // namespace

// Stream ids fill the range from AUDIO_STREAM_BASE up to, but not including, AUDIO_VOICE_BASE,
// where voice ids start. An id minus AUDIO_STREAM_BASE is the stream's index in
// Audio_State().streams.
bool Audio_IsStreamId(int id) { return id >= AUDIO_STREAM_BASE && id < AUDIO_VOICE_BASE; }

// Answers the new stream's id, or -1 when no readable file has the name. The path is looked up
// first, so a failure leaves the stream table untouched.
int Audio_CreateStream(const char* name) {
  const std::string path = LoadSave_GetReadPath(name);
  if (path.empty()) {
    DebugConsole->Output("audio_create_stream : could not file file '%s'\n", name);
    return -1;
  }
  auto& streams = Audio_State().streams;
  // The first empty slot is reused: with slots 0 and 2 taken, the new stream gets slot 1 and the
  // id AUDIO_STREAM_BASE + 1. With no gap, the index equals the old size, which the push_back
  // below makes valid. The index is taken before that call because growing the vector can
  // invalidate the iterator.
  auto it = std::find(streams.begin(), streams.end(), nullptr);
  size_t slot = static_cast<size_t>(it - streams.begin());
  if (it == streams.end()) streams.push_back(nullptr);
  CAudioSound* s = new CAudioSound();
  streams[slot] = s;
  s->alBuffer = 0;
  s->channels = 1;
  // Zero stands for a length not yet known: Audio_GetLength returns a stored length at once only
  // when it is above zero.
  s->length = 0;
  s->streamed = true;
  s->compressed = true;
  s->fileName = path;
  // Being already set, this path keeps Audio_PlayInSyncGroup from looking the file up as a bundle
  // file.
  s->resolvedPath = path;
  s->name = name;
  const int id = AUDIO_STREAM_BASE + static_cast<int>(slot);
  DebugConsole->Output("create stream %d\n", id);
  return id;
}

// Answers 1 once the stream is marked for destruction, otherwise -1. The slot is not emptied here,
// so Audio_CreateStream cannot hand out the same id while the record is still in place.
int Audio_DestroyStream(int id) {
  if (!Audio_IsStreamId(id)) {
    DebugConsole->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
    return -1;
  }
  auto& streams = Audio_State().streams;
  const int slot = id - AUDIO_STREAM_BASE;
  // The id check above only proves that the slot is not negative; it may still lie past the end of
  // the table or be empty.
  if (slot >= static_cast<int>(streams.size()) || !streams[slot]) return -1;
  for (CAudioVoice* v : Audio_State().voices)
    if (v->soundId == id) Audio_StopVoice(v, true);
  // The Ogg layer frees the record once no stream channel plays it any more.
  streams[slot]->destroyed = true;
  return 1;
}

int Audio_CreateSyncGroup(bool loop) {
  int group = Audio_Ogg().CreateSyncGroup(loop);
  Audio_CheckError("Audio_CreateSyncGroup");
  return group;
}

void Audio_DestroySyncGroup(int group) { Audio_Ogg().DestroySyncGroup(group); }
void Audio_StartSyncGroup(int group) { Audio_Ogg().PlaySyncGroup(group); }
void Audio_StopSyncGroup(int group) { Audio_Ogg().StopSyncGroup(group); }
void Audio_PauseSyncGroup(int group) { Audio_Ogg().PauseSyncGroup(group); }
void Audio_ResumeSyncGroup(int group) { Audio_Ogg().ResumeSyncGroup(group); }
float Audio_SyncGroupGetTrackPos(int group) { return Audio_Ogg().GetSyncGroupTrackPos(group); }

bool Audio_SyncGroupIsPlaying(int group) {
  if (Off()) return false;
  return Audio_Ogg().IsSyncGroupPlaying(group);
}

// Answers -1 for each refusal made here, otherwise whatever the Ogg layer's PlaySound returns.
int Audio_PlayInSyncGroup(int group, int soundId) {
  if (Off()) return -1;
  CAudioSound* sound = Audio_GetSound(soundId);
  if (!sound) {
    DebugConsole->Output("Error: no sound exists for soundid %d\n", soundId);
    return -1;
  }
  if (!sound->IsOgg()) {
    DebugConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
    return -1;
  }
  if (!AudioGroup_IsLoaded(sound->group)) {
    DebugConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->group);
    return -1;
  }
  // The resolved path is kept in the sound's record, so later plays skip the lookup once it has
  // given a path.
  if (sound->resolvedPath.empty()) sound->resolvedPath = Audio_ResolveBundleFile(sound->fileName);
  return Audio_Ogg().PlaySound(-1, sound, false, 0.0f, 1, group);
}

int Audio_SyncGroupDebug() { return Audio_Ogg().SyncGroupDebug(); }

void Audio_SetSyncGroupDebug(int group) {
  // While the flag is set, the debug overlay shows the selected group at the frame end.
  g_Options.overlayFlags = group == -1 ? 0 : kSyncGroupOverlayFlag;
  Audio_Ogg().SetSyncGroupDebug(group);
}
