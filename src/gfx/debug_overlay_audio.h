// The audio panels of the debug overlay: a row per AL source (ids, buffer counts, gain,
// buffer name, play position) with a bar per queued buffer, and the sync group chosen for
// display with its queue and members. Laid out as a list of items, then drawn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_debug.h"

// One thing a panel draws, at window pixels, colours 0xAARRGGBB: outlined text, or a
// filled rectangle.
struct OverlayItem {
  bool text = false;
  float x = 0, y = 0, width = 0, height = 0;  // a rectangle's size
  uint32_t colour = 0, outline = 0;
  std::string string;
};

// The AL panel: "Audio Debug!", "Active Sources", then a row per source.
std::vector<OverlayItem> DebugOverlay_AudioSourceItems(const std::vector<AudioDebugSource>& sources);
// The sync-group panel (the sources give the group's queue).
std::vector<OverlayItem> DebugOverlay_SyncGroupItems(const AudioDebugSyncGroup& group,
                                                     const std::vector<AudioDebugSource>& sources);
void DebugOverlay_DrawItems(const std::vector<OverlayItem>& items);

// What the frame end draws while the audio bit (0x10) or the sync-group bit (0x20) is set.
void DebugOverlay_DrawAudio();
void DebugOverlay_DrawSyncGroup();
