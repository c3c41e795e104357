// The audio debug overlays' reads: every AL source with its queue (under the context's
// lock, so the mixer thread never moves a queue half read) and the chosen sync group.
#include "audio/audio_debug.h"

#include "audio/al_internal.h"
#include "audio/audio_internal.h"
#include "audio/audio_ogg.h"

bool Audio_DebugSources(std::vector<AudioDebugSource>* rows) {
  rows->clear();
  ALCcontext* ctx = alcGetCurrentContext();
  if (!ctx) return false;
  const std::vector<CAudioVoice*>& voices = Audio_State().voices;
  MutexLock hold(ctx->lock);
  for (const ALCsource* s : ctx->sources) {
    if (s->state == AL_INITIAL) continue;
    AudioDebugSource row;
    row.id = s->id;
    row.state = s->state;
    row.processed = s->processed;
    row.queued = s->queued;
    row.gain = s->currentGain;
    row.position = s->playPos;
    row.currentBuffer = s->current ? s->current->id : 0;
    // The buffer shows while the voice that owns the source plays it.
    const size_t voice = size_t(s->id - 1);
    if (s->id >= 1 && voice < voices.size() && voices[voice] && voices[voice]->active && s->current) {
      row.buffer = s->current->id;
      row.bufferName = s->current->name;
    }
    for (const ALCbuffer* b = s->queueFirst; b; b = b->queueNext) row.queue.push_back({b->id, b->frameCount});
    rows->push_back(std::move(row));
  }
  return true;
}

AudioDebugSyncGroup Audio_DebugSyncGroup() {
  AudioDebugSyncGroup out;
  Audio_Ogg().DebugSyncGroup(&out);
  return out;
}
