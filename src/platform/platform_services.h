// The platform layer's service table: where the media devices of the MCI stand-in send
// the samples they play. The audio layer fills it when the sound system starts (its AL
// sources play the clips through the engine's mixer). Without it the devices keep their
// state and clock exactly the same and play silently.
#pragma once
#include <cstdint>

struct PlatformServices {
  // A clip over interleaved 16-bit samples that stay valid until mediaFree; 0 when none
  // can be made (silent).
  int (*mediaCreate)(const int16_t* samples, int frames, int channels, int rate);
  // Starts output at `fromFrame`; a looping clip starts again from its beginning.
  void (*mediaPlay)(int clip, int fromFrame, bool loop);
  void (*mediaStop)(int clip);
  void (*mediaSetGain)(int clip, float gain);
  void (*mediaFree)(int clip);
};
const PlatformServices& PlatformServices_Default();
const PlatformServices& Platform_GetServices();
void Platform_SetServices(const PlatformServices& services);
