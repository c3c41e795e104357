// Where the runner enters the sound code: the prepare-step start, the per-frame tick and
// the shut-down. The AL device and context are opened once here for both sound systems.
#include "audio/al.h"
#include "audio/audio.h"
#include "core/console.h"

namespace {

// The legacy back end's state that the start-up and shut-down keep.
// Waiting for legacy sound: it will own this record and its tick.
struct SoundHardware {
  float masterVolume = 1.0f;
  bool initialised = false;
};

SoundHardware* g_hardware = nullptr;

void SoundHardware_Init(SoundHardware* hw) {
  if (Audio_NoAudio()) return;
  // Waiting for MP3 and CD audio: the MCI music player; its start is an empty operation.
  hw->initialised = true;
  int argc = 0;
  char* argv[1] = {nullptr};
  AL_Startup(&argc, argv);
  if (int code = alGetError()) DebugConsole->Output("AL Error : %08x(%d)\n", code, code);
}

void SoundHardware_Quit(SoundHardware* hw) {
  if (!hw->initialised) return;
  Audio_Quit();
  AL_Shutdown();
  hw->initialised = false;
}

}  // namespace

void Sound_Start() {
  if (!g_hardware) g_hardware = new SoundHardware();
  SoundHardware_Init(g_hardware);
  Audio_Init(g_hardware);
}

void SoundTick() {
  if (Audio_NoAudio()) return;
  // Waiting for the profiler: the tick would run inside its "SoundTick" section.
  // Waiting for legacy sound: its tick (fades of legacy sounds) runs here first.
  Audio_Tick();
}

void Sound_Quit() {
  if (!g_hardware) return;
  SoundHardware_Quit(g_hardware);
  delete g_hardware;
  g_hardware = nullptr;
}
