// After the start-up's installs, every row of a lower layer's service table that stands in
// for a higher layer has been filled: a row left at its stand-in would report itself "not
// supported yet" and answer nothing in a real run. Only the rows whose default is already
// the real thing (the debug overlay's rows, which sit below their callers; the sprite font
// and vector sprite rows; URL loads posting to the async queue; the vertical-blank wait
// this platform has no call for) may stay as they are.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/sound_legacy.h"
#include "core/error.h"
#include "data/data_services.h"
#include "draw/draw_services.h"
#include "files/files_services.h"
#include "gamedata/gamedata_services.h"
#include "gfx/gfx_services.h"
#include "gfx/surface.h"
#include "input/input.h"
#include "input/input_services.h"
#include "platform/platform_services.h"
#include "scene/scene_services.h"
#include "scriptobj/scriptobj_services.h"
#include "shell/chunk_loaders.h"
#include "shell/shell_service_rows.h"
#include "support/core_contracts.h"
#include "visual/visual_services.h"
#include "vm/vm_services.h"

namespace {

using Row = const void*;

// The positions of the rows of `live` that still hold the default's function, leaving out
// the rows whose default is the real one.
template <class T>
std::vector<size_t> RowsAtDefault(const T& live, const T& standIn, const std::vector<Row>& realDefaults) {
  static_assert(sizeof(T) % sizeof(Row) == 0, "a table of function pointers");
  Row a[sizeof(T) / sizeof(Row)], b[sizeof(T) / sizeof(Row)];
  std::memcpy(a, &live, sizeof(T));
  std::memcpy(b, &standIn, sizeof(T));
  std::vector<size_t> left;
  for (size_t k = 0; k < sizeof(T) / sizeof(Row); ++k) {
    if (a[k] != b[k]) continue;
    bool real = false;
    for (Row r : realDefaults) real = real || r == b[k];
    if (!real) left.push_back(k);
  }
  return left;
}

template <class F>
Row R(F f) {
  Row r;
  static_assert(sizeof(f) == sizeof(r), "a function pointer");
  std::memcpy(&r, &f, sizeof r);
  return r;
}

TEST(ServiceRows, TheStartUpFillsEveryRowThatStandsInForAHigherLayer) {
  const CoreContracts core = CoreContracts::Live();
  const DataServices data = Data_GetServices();
  const DrawServices draw = Draw_GetServices();
  const FilesServices files = Files_GetServices();
  const GamedataServices gamedata = Gamedata_GetServices();
  const GfxServices gfx = Gfx_GetServices();
  const InputServices input = Input_GetServices();
  const PlatformServices platform = Platform_GetServices();
  const SceneServices scene = Scene_GetServices();
  const ScriptobjServices scriptobj = Scriptobj_GetServices();
  const VisualServices visual = Visual_GetServices();
  const VMServices vm = VM_GetServices();

  // What a run's start-up installs: the shell's rows and the ones each subsystem fills as
  // it starts (the device its surface rows, the sprite table its skeleton rows as the
  // chunk readers register, the sound start-up the media player's output).
  Shell_InstallCoreServices();
  Shell_InstallServices();
  Runner_RegisterChunkLoaders();
  Gfx_InstallServices();
  MCI_InstallOutput();

  const VisualServices& v = VisualServices_Default();
  const DataServices& d = DataServices_Default();
  const DrawServices& dr = DrawServices_Default();
  const GfxServices& gx = GfxServices_Default();
  EXPECT_EQ(RowsAtDefault(Data_GetServices(), d, {R(d.setDebugOverlay)}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(Draw_GetServices(), dr, {R(dr.vectorCollision), R(dr.vectorDrawShape)}),
            std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(Files_GetServices(), FilesServices_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(Gamedata_GetServices(), GamedataServices_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(Gfx_GetServices(), gx,
                          {R(gx.waitForVBlank), R(gx.overlayFrameStart), R(gx.overlayFrameEnd)}),
            std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(Input_GetServices(), InputServices_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(Platform_GetServices(), PlatformServices_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(Scene_GetServices(), SceneServices_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(Scriptobj_GetServices(), ScriptobjServices_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(Visual_GetServices(), v,
                          {R(v.overlayBeginTimer), R(v.overlayEndTimer), R(v.postUrlLoad), R(v.fontSpriteInfo),
                           R(v.fontSpriteFrameExtent), R(v.fontSpriteDraw), R(v.fontSpriteDrawGeneral)}),
            std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(VM_GetServices(), VMServices_Default(), {}), std::vector<size_t>{});

  // The core's contracts likewise, each filled by its owner (the loaded game's at each
  // load). Left as they are: the entries whose default is the real one (the message box,
  // the console line, the process exit).
  const SceneNames& sn = SceneNames_Default();
  const RunningCode& rc = RunningCode_Default();
  const ScriptObjects& so = ScriptObjects_Default();
  const ShellHooks& sh = ShellHooks_Default();
  EXPECT_EQ(RowsAtDefault(g_InstanceStorage, InstanceStorage_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_ObjectTable, ObjectTable_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_SceneNames, sn, {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_CollisionTree, CollisionTree_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_SpriteLookup, SpriteLookup_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_RunningCode, rc, {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_ScriptObjects, so, {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_Collector, Collector_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_ExtensionFunctions, ExtensionFunctions_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_DebuggerHooks, DebuggerHooks_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_PhysicsBodies, PhysicsBodies_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_SkeletonStates, SkeletonStates_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_FileReads, FileReads_Default(), {}), std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_DialogHooks, DialogHooks_Default(), {R(DialogHooks_Default().message)}),
            std::vector<size_t>{});
  EXPECT_EQ(RowsAtDefault(g_ShellHooks, sh,
                          {R(sh.exitProcess), R(sh.messageBox)}),
            std::vector<size_t>{});

  core.Install();
  Data_SetServices(data);
  Draw_SetServices(draw);
  Files_SetServices(files);
  Gamedata_SetServices(gamedata);
  Gfx_SetServices(gfx);
  Input_SetServices(input);
  Platform_SetServices(platform);
  Scene_SetServices(scene);
  Scriptobj_SetServices(scriptobj);
  Visual_SetServices(visual);
  VM_SetServices(vm);
}

// An error shown to the player forgets the keyboard: a key held as the error came up is
// not still held, and the typed text is gone, when the game goes on after it.
TEST(ShellHooks, AnErrorShownLeavesNoKeyHeldAndNoTypedText) {
  const CoreContracts core = CoreContracts::Live();
  const ErrorState saved = g_Error;
  Shell_InstallCoreServices();
  g_Error.headless = true;
  g_Error.quiet = true;
  IO_Init();
  IO_StartFrame();  // the first merge takes the frame copy as the incoming one
  IO_OnKeyDown('A', false);
  IO_OnChar('a');
  IO_StartFrame();
  ASSERT_TRUE(IO_KeyDown('A'));
  ASSERT_STREQ(IO_GetKeyboardString(), "a");
  Error_Show("an error the player ignores", false);
  EXPECT_FALSE(IO_KeyDown('A'));
  EXPECT_STREQ(IO_GetKeyboardString(), "");
  IO_End();
  g_Error = saved;
  core.Install();
}

}  // namespace
