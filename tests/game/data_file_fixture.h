// The data file glimmerfold-data wrote, read back through the runner's own readers: the
// header pass with every builtin family registered, then the second pass with every chunk
// reader. With native code on, the function table binds to it as in glimmerfold.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "audio/audio.h"
#include "contract_rows.h"
#include "core/builtins.h"
#include "core/error.h"
#include "files/loadsave.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"
#include "gamedata/game_data.h"
#include "gfx/texture.h"
#include "game_table.h"
#include "scene/camera.h"
#include "scene/event.h"
#include "scene/object.h"
#include "scene/room.h"
#include "shell/builtin_families.h"
#include "shell/chunk_loaders.h"
#include "core/variables.h"
#include "shell/builtin_variables.h"
#include "shell/shell_service_rows.h"

class BuiltDataFileTest : public ::testing::Test {
protected:
  void TearDown() override { Reset(); }

  // Loads the built data.win; with `native` the code units are the game's rows.
  void Load(bool native) {
    Reset();
    g_Error.headless = true;
    Shell_InstallServices();
    Variable_BuiltIn_Init();
    // The runner's start-up registers the camera builtins before any data file is read.
    InitCameraFunctions();
    Runner_RegisterChunkLoaders();
    // The second pass gives SOND, AGRP and AUDO to the audio system when it is on.
    Audio_SetEnabled(true);
    g_CodeRun.nativeCode = native;
    g_CodeRun.gameCodeTable = native ? &Glimmerfold_CodeTable() : nullptr;
    GameLoadOptions options;
    options.registerBuiltins = InitTWLFunctions;
    std::string error;
    ASSERT_TRUE(GameData_Load(contract::BuiltDataFile(), &error, options)) << error;
    ASSERT_TRUE(GameData_SecondPass()) << GameData_LastError();
  }

  static void Reset() {
    Rooms_Free();
    Objects_Free();
    EventLists_Free();
    GameData_Free();
    Textures_FreeAll();  // the texture slots the pages took
    Code_TableFree();
    ChunkLoader_Clear();
    Function_Free();
    Variable_BuiltIn_Free();
    Audio_Quit();  // frees the sounds and any group loaded
    LoadSave_Reset();
    Audio_SetEnabled(false);
    g_CodeRun.nativeCode = false;
    g_CodeRun.gameCodeTable = nullptr;
  }
};
