// The platform layer's service table: where the media devices of the MCI stand-in send
// the samples they play. The audio layer fills it when the sound system starts (its AL
// sources play the clips through the engine's mixer). Without it the devices keep their
// state and clock exactly the same and play silently.
#pragma once
#include <cstdint>

// Where a clip's samples come from: up to `frames` interleaved 16-bit frames written to
// out, fewer at the end (a looping source starts again by itself), 0 past it.
typedef int (*MediaPull)(void* source, int16_t* out, int frames);

struct PlatformServices {
  // A clip that pulls its samples from `source` as it plays (only a few pieces are held
  // at a time, so music of any length plays); 0 when none can be made (silent).
  int (*mediaCreate)(int channels, int rate, MediaPull pull, void* source);
  // Starts output afresh: the source already stands at `fromFrame`.
  void (*mediaPlay)(int clip, int fromFrame, bool loop);
  void (*mediaStop)(int clip);
  void (*mediaSetGain)(int clip, float gain);
  void (*mediaFree)(int clip);
};
const PlatformServices& PlatformServices_Default();
const PlatformServices& Platform_GetServices();
void Platform_SetServices(const PlatformServices& services);
