// The run's shared state: the records every layer may read and the layers above write.
// The command-line options, the run state (the game file, the exit code, a requested
// game change, the room request), the frame state, the game clock and the frame timing,
// and the microsecond clock they are measured on. Behaviour stays with its owners:
// the command-line parser and the loops are the application shell's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- the command line ---------------------------------------------------------------
struct CommandLineOptions {
  // Reset by every parse (a restart starts from these again).
  bool debug = false;                 // "-debug" took effect
  bool physicsDebugReports = false;   // physics library reports raise runtime errors
  int32_t overlayFlags = 0;           // debug overlay: 2 frame rate, 0x10 audio
  bool noExternalCalls = false;      // "-ext": library functions are never entered
  bool recording = false;
  bool playback = false;
  bool oldExec = true;                // the code-execution mode flag; "-oldexec" clears it
  bool noAudio = false;
  bool inAWindow = false;             // the header's fullscreen bit is ignored

  // Kept from one run to the next once given.
  bool trace = false;
  bool vmTrace = false;
  bool noErrors = false;
  bool steam = false;
  bool networkDebug = false;
  int32_t debuggerPort = -1;          // "-debugger-port N": the debugger link's port (0: any free)
  bool debuggerWait = false;          // "-debugger-wait": no game code runs before a debugger takes over
  bool headless = false;
  bool noDirectInput = false;
  bool sleepMarginGiven = false;      // "options.ini" no longer sets the margin
  bool vertexBufferMethodGiven = false;
  bool manualVSync = false;           // "options.ini" no longer reads AlternateSyncMethod
  std::string recordFile;
  std::string playbackFile;
  std::string outputFile;
  std::string debugOutputFile;
  std::string profileDumpFile;
  int32_t profileDumpFrames = 0;
  std::string launchArgs;             // from a "twplayer:" token
};

extern CommandLineOptions g_Options;

// ---- what a call from bytecode stops for -------------------------------------------------
// A call from bytecode takes the general way while the profiler records (g_Profiler.active)
// or calls are traced (g_Options.trace). The two are mirrored in one byte, which the
// interpreter tests once per call; only the setters below and core/profiler.cpp's write the
// two, and they keep the byte current, so a switch made in the middle of a run reaches the
// very next call. A bit left set by a plain reset of g_Options only sends calls the general
// way, which tests the flags themselves.
constexpr uint8_t kCallWatchProfiler = 1;
constexpr uint8_t kCallWatchTrace = 2;
extern uint8_t g_CallWatch;
void CallWatch_Set(uint8_t bit, bool on);
// Turns the call trace ("-trace") on or off.
void Options_SetTrace(bool on);

// ---- the run ---------------------------------------------------------------------------
// Room requests (RunState::roomRequest): a room index, or one of these.
constexpr int32_t kRoomNone = -1;
constexpr int32_t kRoomEndGame = -100;
constexpr int32_t kRoomRestartGame = -200;
constexpr int32_t kRoomLoadGame = -300;
constexpr int32_t kRoomStopRun = -400;

struct PendingGameChange {
  bool pending = false;
  std::string newGame;
  std::string returnFile;  // "" for none
  std::string savePrefix;  // the launched game's save area; "" for the one its name gives
};

struct RunState {
  uint64_t mainThreadId = 0;
  std::vector<std::string> commandLine;      // the tokens of this run, executable first
  std::vector<std::string> commandLineCopy;  // as the process was started
  std::string gameFile;                      // "" when none is known
  std::string exitFile;                      // "-exit": the game to return to
  PendingGameChange gameChange;              // set by the game-change builtin
  bool launchedAsChild = false;
  bool running = false;
  bool quitReceived = false;
  bool restart = false;
  bool firstRun = true;
  int32_t exitCode = 0;
  // The room change asked for by the game's code or the shell, carried out at the end of
  // the step: a room index or a kRoom* request above; kRoomNone when none is pending.
  int32_t roomRequest = kRoomNone;
};

extern RunState g_RunState;

// ---- the frame -------------------------------------------------------------------------
struct FrameState {
  int64_t lastFrameStart = 0;
  int64_t frameDelta = 0;       // microseconds; the `delta_time` builtin variable
  bool resizeEvent = false;
  int64_t roomFrame = 0;        // frames since the room or game started
  bool freezeWhenInactive = false;  // game option bit 0x8000
  bool drawEnabled = true;          // draw_enable_drawevent
};
extern FrameState g_Frame;


// ---- clocks ----------------------------------------------------------------------------
void Timing_Init();
int64_t Timing_Time();                 // microseconds since Timing_Init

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
  int32_t sleepMargin = 1;       // milliseconds the sleep stops short ("-sleepmargin")
  bool frameWait = true;         // the remote debugger can switch the wait off
  int32_t syncInterval = 0;      // vertical blanks the present waits for
};
extern FrameTiming g_FrameTiming;
