// The two halves of the game's sounds: the music tracks and the sound effects, each made
// from its index. BuildSounds (sounds.cpp) encodes them and fills the sound table.
#pragma once
#include <string>
#include <vector>

#include "media/media.h"

namespace gamemedia {

constexpr int kSoundCount = 31;

// Music is sounds 0 .. kMusicTracks - 1: interleaved stereo at synth::kRate.
constexpr int kMusicTracks = 16;
struct MusicTrack {
  std::string name;
  std::vector<float> samples;
};
MusicTrack ComposeMusic(int soundIndex);

// Effects are sounds kMusicTracks .. 30: mono at synth::kRate.
struct Effect {
  std::string name;
  std::vector<float> samples;
};
Effect MakeEffect(int soundIndex);

// One finished sound of the table (BuildSounds makes them all, in parallel).
Sound MakeSound(int index);

}  // namespace gamemedia
