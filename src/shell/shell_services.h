// What start-up, the run loop, the frame and shutdown call in the lower layers, grouped by
// the subsystem that owns the call, and the shell's service table (ShellServices, below):
// where the main window's messages go, and the calls into subsystems not part of this
// build yet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- runtime core: errors, hashes, values, constants, variables, objects ----------------
void Shell_InstallCoreServices();  // the shell's rows of the core's service table (startup.cpp)
void Error_ShowMessage(const std::string& text);  // the runtime error display (startup.cpp)
void TempString_Reset();
void Code_Constant_Free();
void Variable_BuiltIn_Init();
void Variable_BuiltIn_Free();
bool Script_Prepare();
void Scripts_Free();
void GlobalObject_Release();

// ---- runner: data file, options, rooms, objects, events, saves --------------------------
// Finds and reads the game file named by the run state. False when there is none;
// a missing file has then been reported (see Run_GameFileMissing).
bool RunnerLoadGame();
bool ReadHeaderChunks();  // first chunk pass; registers the builtin families
bool LoadGameChunks();    // second chunk pass and the code binding
void GameData_Free();            // paths, timeline storage and the game-data tables
// The game-global values at start (gamedata's, the application surface's, the draw
// stage's).
void Game_SetGlobalDefaults();
void DoAFrame();  // the frame stages


// ---- data structures ------------------------------------------------------------------------
void Ds_FreeAll();

// ---- files and buffers ------------------------------------------------------------------------
void TempDirectory_Init();
bool LoadSave_BundleFileExists(const std::string& name);
void FileBin_CloseAll();
void Buffers_DeleteAll();

// ---- audio -----------------------------------------------------------------------------------
bool Sound_Prepare();
void SoundTick();
void Sound_Quit();  // closes the audio device: its mixing thread must stop before exit
void SoundSlot_StopAll();  // the legacy layer's samples and music
void Sound_FreeAll();      // the legacy sound table

// ---- the shell's service table ------------------------------------------------------------
// See core/service_table.h. The shell sits above every other layer, so every row calls
// its subsystem by default (tests put their own rows in to watch). The debug overlay's
// timers are visual's (visual/visual_services.h), the lowest layer that calls them.
struct ShellServices {
  // ---- the main window's messages (input) ----
  void (*keyDown)(int key, bool repeat);
  void (*keyUp)(int key, int modifiers);           // 1 shift, 2 alt, 4 control
  void (*character)(uint32_t code);
  void (*buttonDown)(int button, int x, int y);    // 1 left, 2 right, 3 middle
  void (*buttonUp)(int button, int x, int y);
  void (*mouseMove)(int x, int y);                 // client pixels
  // A finger of touch device 1..9: phase 0 down, 1 moved, 2 up; client pixels.
  void (*touch)(int device, int phase, int x, int y);
  bool (*wheel)(uintptr_t buttonsAndDelta, int x, int y);   // true: taken
  void (*focusLost)();                             // another application took the focus
  // game_end, for Alt+F4 in a game started by a game change (scene)
  void (*gameEnd)();
  // ---- garbage collector ----
  void (*gcFrameStep)();
  void (*gcFreeAll)();
  void (*gcShutdown)();
  // ---- high scores ----
  void (*highScoreClear)();
  void (*highScoreSaveIfChanged)();
  // ---- motion planning ----
  void (*motionGridsFree)();
  // ---- game save and load ----
  void (*saveGameLoadQueued)();  // a queued game_load is applied here; none is queued
  void (*saveGameFreePendingName)();
  // ---- splash image ----
  // Draws one splash frame and presents it; false when there is nothing to show (the
  // splash then ends at once).
  bool (*splashDrawFrame)(bool builtinImage);
  // ---- particles ----
  void (*particleInit)();
  void (*particleCreateShapeTextures)();
  void (*particlesUpdate)();
  void (*particlesFree)();
  // ---- skeleton sprites ----
  int (*skeletonErrorCount)();            // errors while loading; 0
  std::string (*skeletonLastError)();     // ""
  // ---- vertex formats and buffers ----
  void (*vertexFormatsFree)();      // their device side, before the device goes
  void (*vertexFormatTableFree)();  // the formats and the vertex buffers
  // ---- gamepads, legacy joystick, gestures (input) ----
  void (*gamepadsAnnounce)();  // after a game restart: "gamepad discovered" for each connected pad
  void (*gamepadsCreate)();    // before the window: the joystick pads and the mappings
  void (*gamepadsFinishSetUp)();  // after the window: the drivers start, the table is made
  void (*gamepadsRescan)();    // a device arrived or left: the controllers
  // The same for the joysticks ("-nodirectinput": never called).
  void (*gamepadsEnumerateLegacy)();
  void (*joystickPoll)();      // a device arrived or left
  void (*joystickEvents)();    // the frame's joystick events
  void (*gesturesFree)();
  // ---- achievement cache ----
  void (*pauseEvent)();         // another application took the focus
  void (*platformFrameTick)();  // the pause event's bookkeeping and the cache's pump
  void (*achievementCacheWrite)();
  // ---- window operations ----
  // Alt+Enter's fullscreen switch. Without it the switch is requested here and applied by
  // the display reset of the next frame.
  void (*setFullscreen)(bool on);
  // ---- networking ----
  void (*networkService)();
  void (*networkFree)();
  // ---- remote debugger ----
  bool (*debuggerPaused)();  // false: nothing pauses the game
  void (*debuggerReset)();
  void (*debuggerTick)(int64_t frameMicros);
  void (*debuggerResetBreakpoints)();
  // ---- profiler ----
  void (*profilerFrameStart)();
  void (*profilerFrameEnd)();
  bool (*profilerOn)();             // false
  int64_t (*profilerOwnMicros)();   // 0
  void (*profilerWriteDump)();
  void (*profilerFree)();
  // ---- Steam ----
  void (*steamRunCallbacks)();
  void (*steamShutdown)();
  // ---- extensions ----
  bool (*extensionsPrepare)();  // true: no packages to prepare
  // ---- physics ----
  void (*physicsStepWorld)(bool anyPath);
};
const ShellServices& ShellServices_Default();
const ShellServices& Shell_GetServices();
void Shell_SetServices(const ShellServices& services);

// "options.ini" beside the game file, read once for the run (empty when there is none).
class IniText;
const IniText& Shell_OptionsIni();

// The shell's side of the lower layers' service tables (data, files, graphics, scene,
// input, bytecode): fills their rows with the calls of the layers above them, then has the
// drawing builtins and the scene fill their rows of the layers below them
// (Draw_InstallServices, Scene_InstallServices). Start-up runs it first; tests
// that need those rows call it.
void Shell_InstallServices();
