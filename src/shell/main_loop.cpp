#include "shell/main_loop.h"
#include "core/profiler.h"

#include <cmath>

#include "audio/audio.h"
#include "core/console.h"
#include "core/memory.h"
#include "core/rvalue.h"
#include "gamedata/game_data.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "input/gamepad.h"
#include "input/input.h"
#include "net/debugger.h"
#include "platform/os.h"
#include "scene/game_save.h"
#include "scene/room.h"
#include "shell/frame_stages.h"
#include "shell/main_window.h"
#include "shell/main_thread.h"
#include "shell/profiler_dump.h"
#include "shell/shell_state.h"
#include "visual/visual_services.h"


namespace {


// A clock reading that has not moved for this many spins is not a real-time clock
// (each spin takes tens of nanoseconds; a real one ticks every microsecond): the rest
// of the wait is slept on that clock instead.
constexpr int kStalledSpins = 1000;

// The part of a wait that is spun whole, pumping the window's messages. Before it, what is
// left of the margin is slept once more after a pump: on this system a timer sleep of
// that length wakes within tens of microseconds of the time asked, and every spin asks
// the window system for its messages (a system call each), which for a one-millisecond
// margin cost a paced room about five percent of a core.
constexpr int64_t kSpunTailMicros = 250;

const FrameServices kDefaultServices = {
    .tempStringReset = TempString_Reset,
    .profilerFrameStart = Profiler_BeginFrame,
    .profilerFrameEnd =
        [] {
          if (Profiler_EndFrame()) Profiler_WriteDump();
        },
    .profilerOn = [] { return g_Profiler.active; },
    .profilerOwnMicros = Profiler_OwnMicros,
    .memoryFrameBegin = MemoryManager::OnFrameBegin,
    .isVersion2 = Game_IsVersion2,
    .roomSpeed = Room_CurrentSpeed,
    .displaySleepTiming = GR_Display_SleepTimingActive,
    .refreshRate = GR_Display_RefreshRate,
    .vsync = GR_Display_VSync,
    .setSyncInterval = GR_Display_SetSyncInterval,
    .overlayBeginTimer = [](const char* name, uint32_t colour) { Visual_GetServices().overlayBeginTimer(name, colour); },
    .overlayEndTimer = [] { Visual_GetServices().overlayEndTimer(); },
    .soundTick = SoundTick,
    .debuggerPaused = Debugger_IsPaused,
    .tickResetCountdown = Window_TickResetCountdown,
    .startFrame = GR_StartFrame,
    .doAFrame = DoAFrame,
    .ioFrameEnd = IO_FrameEnd,
    .endFrame = GR_EndFrame,
    .roomSwitch = RoomSwitch,
    .gameEnd = GameEnd,
    .gamepadsAnnounce = Gamepad_PostDiscovered,
    .debuggerReset = Debugger_AfterRestart,
    .gameStartInner = GameStartInner,
    .ioClear = IO_Clear,
    .loadQueuedGame = [] { GameLoad_Perform(); },
    .tickDebugger = [](int64_t) { Debugger_Tick(); },
    .pumpMessages = Window_PumpMessages,
};

int32_t RoomRate(const FrameServices& s) {
  int speed = 0;
  if (!s.roomSpeed(speed)) return 60;
  return speed <= 0 ? 1 : speed;
}

}  // namespace

const FrameServices& FrameServices_Default() { return kDefaultServices; }
void MainLoop_SetServices(const FrameServices* services) { g_Shell.frameServices = services; }

// ---- clock and waiting ------------------------------------------------------------------

int64_t Timing_Wait(int64_t micros) {
  if (micros <= 0) return Timing_Time();
  if (micros > 3'000'000) micros = 3'000'000;
  int64_t t0 = Timing_Time();
  // A timer sleep can overshoot, so it stops the margin short and only the rest is spun.
  // The system timer wakes within tens of microseconds of the time asked, so the default
  // margin is one millisecond, and of that all but the spun tail is slept again after the
  // window's messages are taken.
  int64_t sleepUs = micros - static_cast<int64_t>(g_FrameTiming.sleepMargin) * 1000;
  if (sleepUs > 0) os::GetClock().SleepMicros(sleepUs);
  int64_t deadline = t0 + micros;
  int64_t now = Timing_Time();
  int64_t last = now;
  int unchanged = 0;
  for (;;) {
    MessagePump();
    now = Timing_Time();
    if (now < t0 || now >= deadline) break;
    if (deadline - now > kSpunTailMicros) {
      os::GetClock().SleepMicros(deadline - now - kSpunTailMicros);
      last = Timing_Time();
      unchanged = 0;
      continue;
    }
    if (now == last) {
      if (++unchanged >= kStalledSpins) {
        os::GetClock().SleepMicros(deadline - now);
        unchanged = 0;
      }
    } else {
      unchanged = 0;
      last = now;
    }
  }
  return now;
}

int64_t Timing_WaitMicroseconds(int64_t micros) { return Timing_Wait(micros); }


// ---- the frame --------------------------------------------------------------------------

void MainLoop_Enter() {
  int64_t now = Timing_Time();
  g_FrameTiming.lastFrameStart = now;
  g_FrameTiming.fps = 0;
  g_FrameTiming.framesThisSecond = 0;
  g_FrameTiming.secondStart = now;
  MessagePump();
  NoticeConsole->Output("**********************************.\n");
  NoticeConsole->Output("Entering main loop.\n");
  NoticeConsole->Output("**********************************.\n");
  MemoryManager::OnMainLoopEnter();
  // The frame stages' own last frame start (for the frame delta) is theirs to reset
  // from the same moment; they read g_FrameTiming.lastFrameStart at game start.
}

int RunFrame() {
  const FrameServices& s = g_Shell.frameServices ? *g_Shell.frameServices : kDefaultServices;
  FrameTiming& ft = g_FrameTiming;
  s.tempStringReset();
  s.profilerFrameStart();
  s.memoryFrameBegin();

  int64_t now = Timing_Time();
  ft.thisFrameStart = now;
  if (ft.lastFrameStart > now) ft.lastFrameStart = now;

  bool v2 = s.isVersion2();
  int32_t rate;
  bool rateKnown;
  if (v2) {
    g_GameClock.Tick();
    rateKnown = g_GameClock.target > 0;
    rate = rateKnown ? static_cast<int32_t>(g_GameClock.GetFPS()) : 60;
  } else {
    rate = RoomRate(s);
    rateKnown = true;
  }
  if (rate <= 0) rate = 1;  // a clock target below one frame a second
  ft.targetRate = rate;

  ft.elapsed = now - ft.lastFrameStart;
  if (s.profilerOn()) ft.elapsed -= s.profilerOwnMicros();

  float waitF = 1'000'000.0f / static_cast<float>(rate) - static_cast<float>(ft.elapsed);
  if (waitF < 0) waitF = 0;
  int64_t wait = static_cast<int64_t>(waitF);
  if (wait > 1'000'000) wait = 1'000'000;
  if (v2 && !rateKnown) wait = 0;

  if (ft.frameWait) {
    if (!s.displaySleepTiming()) {
      int sync = s.vsync() ? 1 : 0;
      if (rateKnown) {
        // Let the present wait for whole vertical blanks when the rate divides the refresh.
        double r = static_cast<double>(s.refreshRate()) / rate;
        double fl = std::floor(r);
        int n = static_cast<int>(r - fl > 0.5 ? fl + 1 : fl);
        double d = std::fabs(r - n);
        if (d < 0.1 && n < 5) {
          wait = 0;
          sync = n != 0 ? n : (s.vsync() ? 1 : 0);
        }
      }
      ft.syncInterval = sync;
      s.setSyncInterval(sync);
    }
    s.overlayBeginTimer("TimingWait", 0xff804040u);
    {
      ProfileScope section(PROF_ROOM_SPEED_SYNC);
      Timing_WaitMicroseconds(wait);
    }
    s.overlayEndTimer();
  }
  ft.wait = wait;

  if (!g_RunState.running) {
    s.profilerFrameEnd();
    return 60;
  }

  ft.lastFrameStart = Timing_Time();

  if (now < ft.secondStart) ft.secondStart = now;
  if (now / 1'000'000 > ft.secondStart / 1'000'000) {
    ft.fps = ft.framesThisSecond;
    ft.secondStart = now;
    ft.framesThisSecond = 0;
  }
  ft.framesThisSecond += 1;

  s.soundTick();

  if (!s.debuggerPaused()) {
    s.tickResetCountdown();
    s.startFrame();
    s.doAFrame();
    s.ioFrameEnd();
    s.endFrame(g_RunState.roomRequest != kRoomNone);

    if (g_RunState.gameChange.pending) g_RunState.roomRequest = kRoomStopRun;
    int32_t request = g_RunState.roomRequest;
    if (request >= 0) {
      g_RunState.roomRequest = kRoomNone;
      s.roomSwitch(request);
    } else if (request == kRoomEndGame || request == kRoomStopRun) {
      g_RunState.running = false;
      s.profilerFrameEnd();
      return 60;
    } else if (request == kRoomRestartGame) {
      g_RunState.roomRequest = kRoomNone;
      s.gameEnd(true);
      s.gamepadsAnnounce();
      s.debuggerReset();
      s.gameStartInner();
    } else if (request == kRoomLoadGame) {
      g_RunState.roomRequest = kRoomNone;
      s.ioClear();
      s.loadQueuedGame();
    }
  }

  s.tickDebugger(Timing_Time() - ft.lastFrameStart);
  s.profilerFrameEnd();

  if (v2) {
    int32_t next = static_cast<int32_t>(g_GameClock.GetFPS());
    return next > 0 ? next : 1;
  }
  return RoomRate(s);
}

void MessagePump() {
  if (!Run_IsMainThread()) return;
  const FrameServices& s = g_Shell.frameServices ? *g_Shell.frameServices : kDefaultServices;
  if (s.pumpMessages()) {
    g_RunState.running = false;
    g_RunState.quitReceived = true;
  }
}
