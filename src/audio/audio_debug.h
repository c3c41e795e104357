// What the audio debug overlays show, read from the audio layers for the debug overlay
// to draw (the overlay lives in the renderer above this layer): the AL sources with
// their queues, and the sync group chosen for display.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_debug_sync.h"

// One buffer of a source's queue: its id and length in sample frames.
struct AudioDebugBuffer {
  int id = 0;
  int frames = 0;
};

// One AL source that has been played (a source still in its initial state has no row).
struct AudioDebugSource {
  int id = 0;
  int state = 0;       // AL_PLAYING, AL_PAUSED or AL_STOPPED
  int buffer = -1;     // the current buffer's id while the source's voice is active, else -1
  std::string bufferName = "none";  // that buffer's display name, else "none"
  int processed = 0, queued = 0;
  float gain = 0;      // the gain in effect at the last mix
  uint32_t position = 0;  // sample frame in the current buffer
  int currentBuffer = 0;  // the current buffer's id (0: none), whatever the voice
  std::vector<AudioDebugBuffer> queue;
};

// The AL sources in creation order, under the context's lock; false (and no rows) with
// no current context.
bool Audio_DebugSources(std::vector<AudioDebugSource>* rows);

// The sync group chosen with Audio_SetSyncGroupDebug (main thread).
AudioDebugSyncGroup Audio_DebugSyncGroup();
