#include "shell/builtin_families.h"

#include "audio/audio_builtins.h"
#include "audio/resource_builtins.h"
#include "core/builtins.h"
#include "core/console.h"
#include "data/array_builtins.h"
#include "data/ds.h"
#include "data/math_core.h"
#include "data/misc.h"
#include "data/random_builtins.h"
#include "data/typeof_builtins.h"
#include "draw/gif_recorder.h"
#include "draw/gpu_functions.h"
#include "draw/graphic_functions.h"
#include "draw/resource_builtins.h"
#include "draw/vertex_buffer.h"
#include "draw/vertex_format.h"
#include "ext/action_builtins.h"
#include "ext/dll.h"
#include "files/buffer_builtins.h"
#include "files/buffer_table.h"
#include "files/digest_builtins.h"
#include "files/file_builtins.h"
#include "files/highscore.h"
#include "files/secure_map.h"
#include "gamedata/game_data.h"
#include "gamedata/resource_builtins.h"
#include "gfx/shader.h"
#include "input/gamepad.h"
#include "input/input_builtins.h"
#include "input/platform_families.h"
#include "net/net.h"
#include "physics/physics.h"
#include "scene/game_builtins.h"
#include "scene/layer.h"
#include "scene/legacy_tiles.h"
#include "scene/particle.h"
#include "scene/resource_builtins.h"
#include "scriptobj/js_object.h"
#include "shell/main_window.h"
#include "steam/steam.h"
#include "visual/resource_builtins.h"
#include "vm/vm.h"

// Each step is announced on the quiet console before its families bind. The numbering is
// the game's kind's; rows bound before (the camera family's, at start-up) move with it.
void InitTWLFunctions() {
  Function_SetLayout(Game_IsVersion2());
  QuietConsole->Output("HighScore..\n");
  HighScore_Load();
  QuietConsole->Output("Game..\n");
  InitGameFunctions();
  QuietConsole->Output("Math..\n");
  InitTypeFunctions();
  InitArrayFunctions();
  InitRandomFunctions();
  InitMathFunctions();
  QuietConsole->Output("Graphic..\n");
  InitGraphicFunctions();
  Tiles_RegisterBuiltins();
  QuietConsole->Output("Action..\n");
  InitActionFunctions();
  QuietConsole->Output("File..\n");
  InitFileFunctions();
  QuietConsole->Output("Resource..\n");
  Sprite_RegisterBuiltins();
  Background_RegisterBuiltins();
  TextureResidency_RegisterBuiltins();  // sprite_/background_ prefetch and flush, texture_*
  Sound_RegisterBuiltins();
  Font_RegisterBuiltins();
  Script_RegisterBuiltins();
  Path_RegisterBuiltins();
  Timeline_RegisterBuiltins();
  Object_RegisterBuiltins();
  Room_RegisterBuiltins();
  Asset_RegisterBuiltins();
  QuietConsole->Output("Interaction..\n");
  InitInteractionFunctions();
  QuietConsole->Output("3D..\n");
  Init3DFunctions();
  QuietConsole->Output("Particle..\n");
  InitParticleFunctions();
  QuietConsole->Output("Misc..\n");
  InitMiscFunctions();
  VM_RegisterBuiltins();   // debug_get_callstack
  Gif_RegisterBuiltins();  // gif_*
  DLL_RegisterBuiltins();  // external_*
  QuietConsole->Output("DS..\n");
  InitDSFunctions();
  SecureMap_RegisterBuiltins();  // ds_map_secure_*
  QuietConsole->Output("Sound..\n");
  InitSoundFunctions();
  QuietConsole->Output("Physics..\n");
  InitPhysicsFunctions();
  QuietConsole->Output("Gamepad..\n");
  InitGamepadFunctions();
  QuietConsole->Output("Buffers..\n");
  InitBufferFunctions();  // the buffer digest and Base64 rows included
  Digest_RegisterBuiltins();  // md5_*, sha1_*, base64_* of text and files
  InitVertexBufferFunctions();
  QuietConsole->Output("Networking..\n");
  InitNetworkingFunctions();
  QuietConsole->Output("Shaders..\n");
  InitShaderFunctions();
  InitVertexFormatFunctions();
  QuietConsole->Output("Steam..\n");
  InitSteamFunctions();  // starts Steam first when the header carries an app id
  QuietConsole->Output("Vexa..\n");
  InitPushFunctions();
  InitVexaFunctions();
  JS_RegisterHooks();  // the script-object hooks follow the platform rows in every game
  InitWin8Functions();
  Window_RegisterBuiltins();  // window_*, display_*, set_application_title
  InitLayerFunctions();
  QuietConsole->Output("Fini\n");
  // The vertex writers start checked; release mode may switch them later.
  SetVertexWriterFunctions(true);
}
