// The least behaviour of each call into a subsystem that has not landed yet. Every
// definition is weak: the subsystem's own definition of the same function replaces it
// at link time, and the lead removes the stand-in here when it does.
#include "runner/services.h"

#include <atomic>
#include <vector>

#include "core/console.h"
#include "platform/dialogs.h"
#include "platform/os.h"
#include "runner/command_line.h"
#include "runner/main_loop.h"
#include "runner/run_loop.h"

#define WAITING __attribute__((weak))

// ---- runtime core ------------------------------------------------------------------------
// Waiting for the error dialog: the error form has nothing to create yet.
WAITING void ErrorForm_Create() {}
// Waiting for the hashes: the table is built on first use there.
WAITING void CRC32_InitTable() {}
// Waiting for the builtin variables and the variable-name registry.
WAITING void Variable_ResetNames() {}
WAITING void Variable_AllocGlobalSetFlags() {}
// Waiting for the builtin function registry.
WAITING void Function_FreeTable() {}
// Waiting for code units and scripts.
// Waiting for the room instance.
// Waiting for the garbage collector.
WAITING void GC_FreeAll() {}
WAITING void GC_Shutdown() {}

// ---- runner ----------------------------------------------------------------------------------
// The data file calls (RunnerLoadGame, the chunk passes, the header values,
// GameData_Free, Scripts_Free) are the data-file reader's own: game_data_services.cpp.
// Waiting for the data file reader: the header-derived globals reset with it.
WAITING void Game_ResetHeaderGlobals() {}
// Waiting for the save-area override.
WAITING std::string Options_SavePrefixOverride() { return std::string(); }
// Waiting for the high-score table.
WAITING void HighScore_Clear() {}
WAITING void HighScore_SaveIfChanged() {}
// Waiting for motion planning.
WAITING void MotionGrids_Free() {}
// Waiting for game save and load.
WAITING void SaveGame_LoadQueued() {}
WAITING void SaveGame_FreePendingName() {}

// ---- graphics back end -------------------------------------------------------------------------
// The window and the device are the graphics back end's (src/gfx, src/platform/window).
// Waiting for the splash image.
WAITING void GR_Splash_DrawFrame(bool builtinImage) {}
// Waiting for the image codecs, batching, textures, views, cameras and the overlay.
WAITING void Image_RegisterBuiltins() {}
WAITING void View_ResetDrawn() {}
WAITING void DebugOverlay_BeginTimer(const char* name, uint32_t colour) {}
WAITING void DebugOverlay_EndTimer() {}

// ---- visual resources ---------------------------------------------------------------------------
// Waiting for the visual resources.
WAITING void Particle_Init() {}
WAITING void Particle_CreateShapeTextures() {}
WAITING void Particles_Free() {}
WAITING int SkeletonErrors_Count() { return 0; }
WAITING std::string SkeletonErrors_Last() { return std::string(); }

// ---- drawing builtins ------------------------------------------------------------------------------
// Waiting for the drawing builtins.
WAITING void VertexFormats_Free() {}
WAITING void VertexFormatTable_Free() {}

// ---- input and platform services -------------------------------------------------------------------
// Waiting for gamepads.
WAITING void Gamepad_PostDiscovered() {}
WAITING void Gestures_Free() {}
WAITING void AchievementCache_Write() {}

// ---- data structures -----------------------------------------------------------------------------------
// Waiting for the data structures.

// ---- files and buffers ------------------------------------------------------------------------------------
// Waiting for the file layer.
WAITING void LoadSave_ResetBundleCache() {}

// ---- audio -------------------------------------------------------------------------------------------------
// Waiting for the audio system.
WAITING void Audio_PostSystemStatus() {}
WAITING void LegacySound_StopAll() {}
WAITING void LegacySound_Free() {}

// ---- networking, debugger, profiler, Steam, extensions, bytecode ---------------------------------------------
// Waiting for networking and the remote debugger: never connected, never paused.
WAITING void Network_Free() {}
WAITING bool Debug_IsPaused() { return false; }
WAITING void Debugger_Reset() {}
WAITING void TickDebugger(int64_t frameMicros) {}
// Waiting for the profiler: always off.
WAITING void Profiler_FrameStart() {}
WAITING void Profiler_FrameEnd() {}
WAITING bool Profiler_IsOn() { return false; }
WAITING int64_t Profiler_OwnMicros() { return 0; }
WAITING void Profiler_WriteDump() {}
WAITING void Profiler_Free() {}
// Waiting for Steam services.
WAITING void Steam_Shutdown() {}
// Waiting for extensions: no packages to prepare.
WAITING bool Extension_Prepare() { return true; }
// Waiting for the debugger's breakpoint table.
WAITING void VM_ResetBreakpoints() {}
