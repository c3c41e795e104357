// What start-up, the run loop, the frame and shutdown call in the other subsystems.
// Until a subsystem lands, services_waiting.cpp gives each call the least behaviour
// its caller needs (weak definitions: a real one of the same signature wins).
// Grouped by the subsystem that owns the call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- runtime core: errors, hashes, values, constants, variables, objects ----------------
void Error_InstallHook();  // the runner's side of the error path (startup.cpp)
void ErrorForm_Create();
void Error_ShowMessage(const std::string& text);  // the runtime error display (startup.cpp)
void CRC32_InitTable();
void TempString_Reset();
void Code_Constant_Init();
bool Code_Constant_Prepare();
void Code_Constant_Free();
void Variable_BuiltIn_Init();
void Variable_ResetNames();
void Variable_AllocGlobalSetFlags();
void Variable_BuiltIn_Free();
void Function_FreeTable();
bool Script_Prepare();
void Scripts_Free();
void Instances_FreeAll();
void GlobalObject_Release();
void GC_FreeAll();
void GC_Shutdown();

// ---- runner: data file, options, rooms, objects, events, saves --------------------------
// Finds and reads the game file named by the run state. False when there is none;
// a missing file has then been reported (see Run_GameFileMissing).
bool RunnerLoadGame();
bool ReadHeaderChunks();  // first chunk pass; registers the builtin families
bool LoadGameChunks();    // second chunk pass and the code binding
int Game_WindowWidth();
int Game_WindowHeight();
uint32_t Game_InfoFlags();  // the header's information flags
bool Game_IsVersion2();
std::string Game_Name();
void Game_ResetHeaderGlobals();  // game id 0, window width and height -1
void GameData_Free();            // paths, timeline storage and the game-data tables
void Game_SetGlobalDefaults();
void Options_ApplyDisplayMode();
void Options_FreeCaptions();
std::string Options_SavePrefixOverride();
void HighScore_Clear();
void HighScore_SaveIfChanged();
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
void MotionGrids_Free();
void GameStart();
void GameStartInner();
void GameEnd(bool runEvents);
void RoomSwitch(int room);
void PersistentList_Free();
void SaveGame_LoadQueued();
void SaveGame_FreePendingName();

// ---- graphics back end: window, device, frames, textures, views, overlay ----------------
bool Window_Create(int width, int height);
void Window_SetFocus();
// Hands every waiting window message to the window procedure; true when a quit
// message was among them (the pump stops there).
bool Window_PumpMessages();
void Window_PostQuit();
void Window_Destroy();
void Window_TickResetCountdown();
bool GR_D3D_Init();
void GR_D3D_Free();
int GR_Display_RefreshRate();
bool GR_Display_VSync();
bool GR_Display_SleepTimingActive();  // the game's own sleep pacing, or the display's fallback
void GR_Display_SetSyncInterval(int interval);
void GR_StartFrame();
void GR_EndFrame(bool roomChangePending);
void GR_Splash_DrawFrame(bool builtinImage);
void Image_RegisterBuiltins();
void VertexBatch_Free();
void Textures_FreeAll();
void View_ResetDrawn();
void Camera_InitAll();
void DebugOverlay_BeginTimer(const char* name, uint32_t colour);
void DebugOverlay_EndTimer();

// ---- visual resources ------------------------------------------------------------------
void Particle_Init();
void Particle_CreateShapeTextures();
void Particles_Free();
void Sprite_InitTextures();
void Background_InitTextures();
void Sprites_Free();
void Backgrounds_Free();
void Fonts_Free();
int SkeletonErrors_Count();
std::string SkeletonErrors_Last();

// ---- drawing builtins --------------------------------------------------------------------
void GR_Draw_InitCirclePrecision();
void GR_Text_Free();
void VertexFormats_Free();
void VertexFormatTable_Free();

// ---- input and platform services -----------------------------------------------------------
void IO_ClearKeyState();
void IO_Init();
void IO_CopyStateToPrevious();
void IO_FrameEnd();
void IO_Clear();
void IO_End();
void Gamepad_PostDiscovered();
void Gestures_Free();
void AchievementCache_Write();

// ---- data structures ------------------------------------------------------------------------
void Ds_FreeAll();

// ---- files and buffers ------------------------------------------------------------------------
void TempDirectory_Init();
bool LoadSave_BundleFileExists(const std::string& name);
void LoadSave_ResetBundleCache();
void FileBin_CloseAll();
void Buffers_DeleteAll();

// ---- audio -----------------------------------------------------------------------------------
bool Sound_Prepare();
void Audio_PostSystemStatus();
void SoundTick();
void LegacySound_StopAll();
void LegacySound_Free();
void Sound_Quit();  // closes the audio device: its mixing thread must stop before exit

// ---- physics, networking, debugger, profiler, Steam, extensions, bytecode -----------------
void Network_Free();
bool Debug_IsPaused();
void Debugger_Reset();
void TickDebugger(int64_t frameMicros);
void Profiler_FrameStart();
void Profiler_FrameEnd();
bool Profiler_IsOn();
int64_t Profiler_OwnMicros();
void Profiler_WriteDump();
void Profiler_Free();
void Steam_Shutdown();
bool Extension_Prepare();
void VM_ResetBreakpoints();
std::vector<std::string> VM_CallStack();
std::string VM_CurrentBuiltinName();  // "" when no builtin call is current
