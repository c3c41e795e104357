/*
 * Defines the shared run records and drives the game clock, which advances by fixed steps under a
 * target rate and otherwise follows the microsecond clock that Timing_Init starts.
 */
#include "core/run_state.h"

#include "platform/os.h"

CommandLineOptions g_Options;
uint8_t g_CallWatch = 0;
RunState g_RunState;
FrameState g_Frame;
GameClock g_GameClock;
FrameTiming g_FrameTiming;

namespace {
// The microsecond clock's origin.
struct TimingOrigin {
  int64_t start = 0;  // os::NowMicros() at Timing_Init; Timing_Time counts from it
};
TimingOrigin g_timing;
}  // namespace

void CallWatch_Set(uint8_t bit, bool on) {
  g_CallWatch = static_cast<uint8_t>(on ? (g_CallWatch | bit) : (g_CallWatch & ~bit));
}

void Options_SetTrace(bool on) {
  g_Options.trace = on;
  CallWatch_Set(kCallWatchTrace, on);
}

// ---- clock ------------------------------------------------------------------------------

void Timing_Init() { g_timing.start = os::NowMicros(); }

int64_t Timing_Time() { return os::NowMicros() - g_timing.start; }

// ---- game clock -------------------------------------------------------------------------

void GameClock::Reset() {
  accumulated = 0;
  stamp = target > 0 ? Timing_Time() : 0;
  lastFrameTime = 0;
  paused = false;
}

void GameClock::SetFPS(double fps) {
  target = fps;
  Reset();
}

void GameClock::Tick() {
  // A target gives a fixed step whatever time really passed: 60 adds 16666 microseconds, the
  // fraction dropped.
  int64_t next = target > 0 ? stamp + static_cast<int64_t>(1'000'000.0 / target) : Timing_Time();
  lastFrameTime = next - stamp;
  // The stamp still moves during a pause, so resuming doesn't add the paused time.
  if (!paused) accumulated += lastFrameTime;
  stamp = next;
}

double GameClock::GetFPS() const {
  if (target > 0) return target;
  // A 20000 microsecond frame reads as 50; the check also keeps a zero length from dividing.
  if (lastFrameTime > 0) return 1'000'000.0 / static_cast<double>(lastFrameTime);
  return 30;
}

