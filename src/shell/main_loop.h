// The frame loop's timing: the microsecond clock, the sleep-then-spin wait, the game
// clock, the frame rate count, one frame (`RunFrame`), room requests and the message
// pump. Time comes from os::GetClock(), so a test clock drives it.
#pragma once
#include <cstdint>

#include "core/run_state.h"

int64_t Timing_Wait(int64_t micros);   // the time when it returns
int64_t Timing_WaitMicroseconds(int64_t micros);



// What a frame calls outside the loop. The default table calls the subsystems; a
// test installs its own to watch or steer a frame.
struct FrameServices {
  void (*tempStringReset)();
  void (*profilerFrameStart)();
  void (*profilerFrameEnd)();
  bool (*profilerOn)();
  int64_t (*profilerOwnMicros)();
  void (*memoryFrameBegin)();
  bool (*isVersion2)();
  bool (*roomSpeed)(int& speed);
  bool (*displaySleepTiming)();
  int (*refreshRate)();
  bool (*vsync)();
  void (*setSyncInterval)(int interval);
  void (*overlayBeginTimer)(const char* name, uint32_t colour);
  void (*overlayEndTimer)();
  void (*soundTick)();
  bool (*debuggerPaused)();
  void (*tickResetCountdown)();
  void (*startFrame)();
  void (*doAFrame)();
  void (*ioFrameEnd)();
  void (*endFrame)(bool roomChangePending);
  void (*roomSwitch)(int room);
  void (*gameEnd)(bool runEvents);
  void (*gamepadsAnnounce)();
  void (*debuggerReset)();
  void (*gameStartInner)();
  void (*ioClear)();
  void (*loadQueuedGame)();
  void (*tickDebugger)(int64_t frameMicros);
  bool (*pumpMessages)();
};
const FrameServices& FrameServices_Default();
void MainLoop_SetServices(const FrameServices* services);  // nullptr: the default table

// Resets the frame timing before the first frame of a game.
void MainLoop_Enter();
// One frame; the target rate for the next one.
int RunFrame();
// Drains the main thread's window messages; nothing on any other thread.
void MessagePump();
