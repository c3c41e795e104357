// glimmerfold's start on the built data file, in this process: the runner with the game's
// function table, headless, on the real GPU layer offscreen, for a few frames of the start
// room. What the game code written so far leaves behind is checked there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "contract_rows.h"
#include "core/error.h"
#include "core/run_state.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"
#include "game_table.h"
#include "gfx/shader.h"
#include "gfx/shader_device.h"
#include "kit/kit.h"
#include "scene/room.h"
#include "shell/main_loop.h"
#include "shell/run_loop.h"
#include "support/test_support.h"

namespace {

using namespace kit;

struct StartWatch {
  int frames = 0;
  int room = -1;
  int controllers = 0, intros = 0;
  int partTypes = 0, partTypeValue = 0;
  int positionUniform = -1;
  int clipRect3 = -1, clipRect4 = -1, clipMask3 = -1, clipMask4 = -1;
};
StartWatch g_watch;
void (*g_defaultDoAFrame)() = nullptr;

constexpr int kFrames = 10;

void WatchFrame() {
  g_defaultDoAFrame();
  if (++g_watch.frames != kFrames) return;
  g_watch.room = Room_CurrentIndex();
  g_watch.controllers = instance_number(o_KORVATEL);
  g_watch.intros = instance_number(o_loading);
  Value partType = global(v___part_type);
  g_watch.partTypes = partType.Length();
  g_watch.partTypeValue = partType.At(15).I32();
  // The game's shaders, compiled: the brightness uniform, and the clip shaders' handles,
  // which the game looks up in shader 3 and uses while 4 is set.
  g_watch.positionUniform = Shader_GetUniform(Shader_Get(shd_bright_sprite), "Position");
  g_watch.clipRect3 = Shader_GetUniform(Shader_Get(shd_clip), "u_rect");
  g_watch.clipRect4 = Shader_GetUniform(Shader_Get(shd_clip_outline), "u_rect");
  g_watch.clipMask3 = Shader_GetSamplerIndex(Shader_Get(shd_clip), "u_mask");
  g_watch.clipMask4 = Shader_GetSamplerIndex(Shader_Get(shd_clip_outline), "u_mask");
  RequestQuit();
}

TEST(GlimmerfoldStart, ReachesTheStartRoomWithItsControllerAndNoError) {
  testsupport::TempDir saves;
  setenv("XDG_DATA_HOME", saves.path().c_str(), 1);
  // From the game's folder, as the game is started: the controller loads the audio group
  // files beside the data file by their relative names (ctest runs from tests/).
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(GLIMMERFOLD_DATA_DIR);
  g_CodeRun.nativeCode = true;
  g_CodeRun.gameCodeTable = &Glimmerfold_CodeTable();
  FrameServices services = FrameServices_Default();
  g_defaultDoAFrame = services.doAFrame;
  services.doAFrame = WatchFrame;
  MainLoop_SetServices(&services);
  testing::internal::CaptureStdout();
  const int code = Runner_Run({"glimmerfold", "-game", contract::BuiltDataFile(), "-headless"});
  const std::string output = testing::internal::GetCapturedStdout();
  MainLoop_SetServices(nullptr);
  std::filesystem::current_path(before);

  EXPECT_EQ(code, 0) << output;
  EXPECT_EQ(g_watch.frames, kFrames) << output;
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
  EXPECT_EQ(output.find("Failed to load"), std::string::npos) << output;
  EXPECT_EQ(g_watch.room, rm_Start);
  EXPECT_EQ(g_watch.controllers, 1);
  EXPECT_EQ(g_watch.intros, 1);
  // The game-start scripts ran: 16 particle-type slots, all -1.
  EXPECT_EQ(g_watch.partTypes, 16);
  EXPECT_EQ(g_watch.partTypeValue, -1);
  EXPECT_GE(g_watch.positionUniform, 0);
  EXPECT_GE(g_watch.clipRect3, 0);
  EXPECT_EQ(g_watch.clipRect3, g_watch.clipRect4);
  EXPECT_GE(g_watch.clipMask3, 0);
  EXPECT_EQ(g_watch.clipMask3, g_watch.clipMask4);
}

}  // namespace
