// The frame loop's timing: the microsecond clock, the sleep-then-spin wait, the game
// clock, the frame rate count, one frame (`RunFrame`), room requests and the message
// pump. Time comes from os::GetClock(), so a test clock drives it.
#pragma once
#include <cstdint>

// Room requests.
constexpr int32_t kRoomNone = -1;
constexpr int32_t kRoomEndGame = -100;
constexpr int32_t kRoomRestartGame = -200;
constexpr int32_t kRoomLoadGame = -300;
constexpr int32_t kRoomStopRun = -400;
extern int32_t g_RoomRequest;

void Timing_Init();
int64_t Timing_Time();                 // microseconds since Timing_Init
int64_t Timing_Wait(int64_t micros);   // the time when it returns
int64_t Timing_WaitMicroseconds(int64_t micros);

class GameClock {
public:
  void Reset();
  void SetFPS(double fps);
  void Tick();
  double GetFPS() const;

  int64_t accumulated = 0;
  int64_t stamp = 0;
  bool paused = false;
  double target = 0;  // frames per second; 0 or less follows real time
  int64_t lastFrameTime = 0;
};
extern GameClock g_GameClock;

struct FrameTiming {
  int64_t lastFrameStart = 0;
  int64_t thisFrameStart = 0;
  int64_t elapsed = 0;
  int64_t wait = 0;
  int64_t profilerDiscount = 0;
  int32_t targetRate = 60;
  int32_t framesThisSecond = 0;
  int64_t secondStart = 0;
  int32_t fps = 0;               // frames of the previous whole second
  int32_t sleepMargin = 10;      // milliseconds the sleep stops short
  bool frameWait = true;         // the remote debugger can switch the wait off
  int32_t syncInterval = 0;      // vertical blanks the present waits for
};
extern FrameTiming g_FrameTiming;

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
