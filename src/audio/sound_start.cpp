// Where the runner enters the sound code: the prepare-step start, the per-frame tick and
// the shut-down. The legacy layer's back end opens the AL device and context once here for
// both sound systems.
#include "audio/audio.h"
#include "core/profiler.h"
#include "audio/sound_legacy.h"

void Sound_Start() {
  SoundSlot_Reset();
  SoundHardware_Init();
  Audio_Init(nullptr);
}

void SoundTick() {
  if (Audio_NoAudio()) return;
  ProfileScope section(PROF_SOUND_TICK);
  SoundHardware_Tick();
  MCI_TickOutput();
  Audio_Tick();
}

void Sound_Quit() { SoundHardware_Quit(); }
