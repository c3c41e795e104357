// What start-up, the run loop, the frame and shutdown call in the other subsystems,
// grouped by the subsystem that owns the call. Calls into subsystems not part of this
// build yet go through the runner's service table (RunnerServices, below).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- runtime core: errors, hashes, values, constants, variables, objects ----------------
void Error_InstallHook();  // the runner's side of the error path (startup.cpp)
void Error_ShowMessage(const std::string& text);  // the runtime error display (startup.cpp)
void TempString_Reset();
void Code_Constant_Init();
bool Code_Constant_Prepare();
void Code_Constant_Free();
void Variable_BuiltIn_Init();
void Variable_BuiltIn_Free();
bool Script_Prepare();
void Scripts_Free();
void Instances_FreeAll();
void GlobalObject_Release();

// ---- runner: data file, options, rooms, objects, events, saves --------------------------
// Finds and reads the game file named by the run state. False when there is none;
// a missing file has then been reported (see Run_GameFileMissing).
bool RunnerLoadGame();
bool ReadHeaderChunks();  // first chunk pass; registers the builtin families
bool LoadGameChunks();    // second chunk pass and the code binding
void GameData_Free();            // paths, timeline storage and the game-data tables
void Game_SetGlobalDefaults();
void Options_ApplyDisplayMode();
void Options_FreeCaptions();
void Pending_Clear();
void DoAFrame();  // the frame stages
bool TimeLine_Prepare();
void TimeLines_Free();
bool Object_Prepare();
void Objects_Free();
void EventLists_Free();
bool Room_Prepare();
bool Room_CurrentSpeed(int& speed);  // false without a current room
void Rooms_Free();
void GameStart();
void GameStartInner();
void GameEnd(bool runEvents);
void RoomSwitch(int room);
void PersistentList_Free();

// ---- the main window, cameras ----------------------------------------------------------------
// The graphics back end, the visual resources and the drawing builtins declare what start-up
// and shutdown call of them in their own headers (gfx/gr_device.h, gfx/gr_frame.h,
// gfx/texture.h, visual/*.h, draw/draw_state.h).
bool Window_Create(int width, int height);
void Window_SetFocus();
// Hands every waiting window message to the window procedure; true when a quit
// message was among them (the pump stops there).
bool Window_PumpMessages();
void Window_PostQuit();
void Window_Destroy();
void Window_TickResetCountdown();
void Camera_InitAll();

// ---- input and platform services -----------------------------------------------------------
void IO_ClearKeyState();
void IO_Init();
void IO_CopyStateToPrevious();
void IO_FrameEnd();
void IO_Clear();
void IO_End();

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

// ---- bytecode -------------------------------------------------------------------------------
std::vector<std::string> VM_CallStack();
std::string VM_CurrentBuiltinName();  // "" when no builtin call is current

// ---- subsystems not part of this build yet ------------------------------------------------------
// The runner's service table (see core/service_table.h). Each row's default reports its
// subsystem once and answers as noted; the subsystem fills its rows from its own
// start-up when it lands. The debug overlay's timers are visual's (visual/visual_services.h),
// the lowest layer that calls them.
struct RunnerServices {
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
  void (*vertexFormatsFree)();
  void (*vertexFormatTableFree)();
  // ---- gamepads, legacy joystick, gestures ----
  void (*gamepadsAnnounce)();  // async events of the pads found before the first frame
  void (*joystickEvents)();    // the frame's joystick events
  void (*gesturesFree)();
  // ---- achievement cache ----
  void (*platformFrameTick)();  // the pause event's bookkeeping and the cache's pump
  void (*achievementCacheWrite)();
  // ---- legacy sound ----
  void (*legacySoundStopAll)();
  void (*legacySoundFree)();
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
const RunnerServices& RunnerServices_Default();
const RunnerServices& Runner_GetServices();
void Runner_SetServices(const RunnerServices& services);

// The runner's side of the lower layers' service tables (data, files, graphics): fills
// their rows with the runner's own calls, then has the scene fill its rows
// (Scene_InstallServices). Start-up runs it first; tests that need those rows call it.
void Runner_InstallServices();
