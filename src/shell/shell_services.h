// What start-up, the run loop, the frame and shutdown call in the lower layers, grouped by
// the subsystem that owns the call, and the shell's side of the lower layers' service
// tables. The shell sits above every other layer, so it calls them all directly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- runtime core: errors, hashes, values, constants, variables, objects ----------------
void Shell_InstallCoreServices();  // the shell's entries of the core's contracts (startup.cpp)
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

// "options.ini" beside the game file, read once for the run (empty when there is none).
class IniText;
const IniText& Shell_OptionsIni();

// The shell's side of the lower layers' service tables (data, files, graphics, scene,
// input, bytecode): fills their rows with the calls of the layers above them, then has the
// drawing builtins and the scene fill their rows of the layers below them
// (Draw_InstallServices, Scene_InstallServices). Start-up runs it first; tests
// that need those rows call it.
void Shell_InstallServices();
