// Running glimmerfold on the built data file in this process, headless: the runner with
// the game's function table, the save area in a temporary folder, a callback before and
// after every frame that reads and drives the game. The game's in-process tests share it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "contract_rows.h"
#include "core/run_state.h"
#include "gamedata/code_table.h"
#include "game_table.h"
#include "kit/kit.h"
#include "shell/main_loop.h"
#include "shell/run_loop.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace gamerun {

using namespace kit;
namespace fs = std::filesystem;


inline constexpr int kFrameLimit = 1200;

// A builtin the game's code does not call, called from the test by name.
template <class... A>
Value Builtin(const char* name, const A&... args) {
  return WithArgs(
      [&](int argc, RValue** argv) {
        RValue r = testsupport::CallBuiltin(name, argc, argv);
        Value v(r);
        RValue_Free(&r);
        return v;
      },
      args...);
}

inline std::function<bool(int)> g_onFrame;  // true: quit after this frame
inline std::function<void(int)> g_beforeFrame;
inline int g_frame = 0;
inline void (*g_defaultDoAFrame)() = nullptr;

inline void Frame() {
  ++g_frame;
  if (g_beforeFrame) g_beforeFrame(g_frame);
  g_defaultDoAFrame();
  if (g_frame >= kFrameLimit || g_onFrame(g_frame)) RequestQuit();
}

struct GameRun {
  int code = -1;
  std::string output;
};

class GameRunTest : public testing::Test {
protected:
  // From the game's folder, as the game is started: the audio group files beside the data
  // file are found by their relative names (ctest runs from tests/).
  void SetUp() override {
    setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    before_ = fs::current_path();
    fs::current_path(GLIMMERFOLD_DATA_DIR);
  }
  void TearDown() override { fs::current_path(before_); }

  // The player's folder in the save area.
  fs::path Folder() const { return fs::path(home_.path()) / "Glimmerfold" / "user-default"; }

  void WriteFile(const std::string& name, const std::string& text) {
    fs::create_directories(Folder());
    std::ofstream(Folder() / name, std::ios::binary) << text;
  }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  GameRun Run(const std::vector<std::string>& flags, std::function<bool(int)> onFrame,
              std::function<void(int)> beforeFrame = nullptr) {
    g_NativeCode = true;
    g_GameCodeTable = &Glimmerfold_CodeTable();
    FrameServices services = FrameServices_Default();
    g_defaultDoAFrame = services.doAFrame;
    services.doAFrame = Frame;
    MainLoop_SetServices(&services);
    g_onFrame = std::move(onFrame);
    g_beforeFrame = std::move(beforeFrame);
    g_frame = 0;
    std::vector<std::string> args = {"glimmerfold", "-game", contract::BuiltDataFile(), "-headless"};
    args.insert(args.end(), flags.begin(), flags.end());
    testing::internal::CaptureStdout();
    GameRun r;
    r.code = Runner_Run(args);
    r.output = testing::internal::GetCapturedStdout();
    MainLoop_SetServices(nullptr);
    return r;
  }

  static CInstance* Controller() { return instance_find(o_KORVATEL, 0); }
  static double G(const GameVarRef& v) { return global(v).Real(); }

  testsupport::TempDir home_;
  fs::path before_;
};

}  // namespace gamerun
