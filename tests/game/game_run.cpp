/*
 * Hooks a test's callbacks into the runner's own frame loop. Run swaps the frame service for
 * Frame, which counts the frame, calls the test before and after the default frame and asks to
 * quit when the test is done. Both share the file's globals, so one run must finish before the
 * next starts. SetUp has to come first, since it sets the save area and the working directory the
 * run relies on.
 */
#include "game_run.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "contract_rows.h"
#include "core/run_state.h"
#include "core/threads.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"
#include "game_table.h"
#include "platform/os.h"
#include "scripts.h"
#include "shell/main_loop.h"
#include "shell/run_loop.h"

namespace gametest {

namespace fs = std::filesystem;

namespace {

// Globals because the frame service is a plain function pointer, which cannot carry a test's
// captured state.
std::function<bool(int)> g_onFrame;
std::function<void(int)> g_beforeFrame;
int g_frame = 0;
void (*g_defaultDoAFrame)() = nullptr;

// Waits (in real time, bounded) while an audio group's load thread still prepares its
// sounds: the frame's audio tick then finds it done, as it would after a real frame's wait.
void AwaitAudioGroupLoads() {
  // One deadline for all groups together, so a stuck load delays a frame by about 120 seconds at
  // most, then the frame runs anyway.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (int group = 1; group < AudioGroup_Count(); ++group) {
    const CAudioGroup* g = AudioGroup_Find(group);
    while (g && g->state == CAudioGroup::Loading && g->loadThread && g->loadThread->running &&
           std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

void Frame() {
  ++g_frame;
  AwaitAudioGroupLoads();
  if (g_beforeFrame) g_beforeFrame(g_frame);
  g_defaultDoAFrame();
  // The limit is tested first, so at frame 1200 the run quits without calling g_onFrame: a test
  // last sees frame 1199.
  if (g_frame >= GameRunTest::kFrameLimit || g_onFrame(g_frame)) RequestQuit();
}

}  // namespace

void GameRunTest::SetUp() {
  setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
  before_ = fs::current_path();
  fs::current_path(GLIMMERFOLD_DATA_DIR);
}

void GameRunTest::TearDown() { fs::current_path(before_); }

fs::path GameRunTest::Folder() const { return fs::path(home_.path()) / "Glimmerfold" / "user-default"; }

void GameRunTest::WriteFile(const std::string& name, const std::string& text) {
  // An ofstream creates a file but no folders, and the home folder starts out fresh.
  fs::create_directories(Folder());
  std::ofstream(Folder() / name, std::ios::binary) << text;
}

std::string GameRunTest::ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

GameRun GameRunTest::Run(const std::vector<std::string>& flags, std::function<bool(int)> onFrame,
                         std::function<void(int)> beforeFrame) {
  g_CodeRun.nativeCode = true;
  g_CodeRun.gameCodeTable = &Glimmerfold_CodeTable();
  FrameServices services = FrameServices_Default();
  g_defaultDoAFrame = services.doAFrame;
  services.doAFrame = Frame;
  MainLoop_SetServices(&services);
  g_onFrame = std::move(onFrame);
  g_beforeFrame = std::move(beforeFrame);
  // Restarts the count, so a test that runs the game several times sees frame 1 first each time.
  g_frame = 0;
  std::vector<std::string> args = {"glimmerfold", "-game", contract::BuiltDataFile(), "-headless"};
  args.insert(args.end(), flags.begin(), flags.end());
  // GAME_RUN_SHOW=1 lets the game's output through, for a run that ends the process.
  const bool show = getenv("GAME_RUN_SHOW") != nullptr;
  if (!show) testing::internal::CaptureStdout();
  GameRun r;
  os::VirtualClock clock;
  if (!realClock_) os::SetClock(&clock);
  r.code = Runner_Run(args);
  // The clock is a local of this function, so it must be unset before returning; the same goes for
  // the services below.
  os::SetClock(nullptr);
  if (!show) r.output = testing::internal::GetCapturedStdout();
  r.frames = g_frame;
  MainLoop_SetServices(nullptr);
  g_onFrame = nullptr;
  g_beforeFrame = nullptr;
  return r;
}

void GoToLevel(int32_t room, const std::vector<int>& steps) {
  kit::global(v_points) = 25;
  kit::global(v_darkmode) = 0;
  // Step 2 sets element 0 and step 6 element 4; step 1 would give index -1, hence the check.
  for (int step : steps)
    if (step >= 2) kit::global(v_distractions).Elem(step - 2) = 1;
  kit::room_goto(room);
}

bool LinesInOrder(const std::string& output, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = output.find(line, at);
    if (found == std::string::npos) return false;
    // Searching on from the end of the match means a line listed twice must appear twice.
    at = found + line.size();
  }
  return true;
}

}  // namespace gametest
