// What the sync-group overlay shows of one sync group: filled by the Ogg layer, which owns
// the groups, and handed up through audio_debug.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A sync group member: its sound's name ("NULL" without one), gain, channels, rate and
// length in sample frames (its sync length).
struct AudioDebugMember {
  std::string name = "NULL";
  float gain = 0;
  int channels = 1;
  int rate = 44100;
  int64_t frames = 0;
};

struct AudioDebugSyncGroup {
  int shown = -1;       // the group chosen for display; -1 for none
  bool exists = false;  // it names a group
  int used = 0;         // groups in use
  int soundsAdded = 0, restarts = 0;
  int source = 0;       // the group's AL source
  int sourceState = 0;
  int64_t framesQueued = 0;  // since the last play
  std::vector<AudioDebugMember> members;
};
