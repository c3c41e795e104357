// Runs glimmerfold on the built data file in this process: the runner with the game's
// function table, headless, from the game's folder (the audio group files beside the data
// file load by their relative names), with the save area in a fresh folder. A callback
// before every frame injects input; one after every frame reads the game and says when to
// quit. The frame loop runs on a virtual clock: the game still sees 60 steps a second, but
// a frame's wait returns at once, so a run takes the time its frames need; an audio group
// still loading on its thread is waited for before the next frame, as the 1/60 s between
// frames of a real run leaves it time to.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace gametest {

struct GameRun {
  int code = -1;
  std::string output;
  int frames = 0;
};

class GameRunTest : public testing::Test {
public:
  // A run ends after this many frames whatever its callback says.
  static constexpr int kFrameLimit = 1200;

protected:
  void SetUp() override;
  void TearDown() override;

  // The player's folder in the save area.
  std::filesystem::path Folder() const;
  void WriteFile(const std::string& name, const std::string& text);
  static std::string ReadFile(const std::filesystem::path& path);

  // `onFrame(frame)` runs after frame `frame` (from 1); true ends the run after it.
  // `beforeFrame(frame)` runs before it, where input is injected.
  GameRun Run(const std::vector<std::string>& flags, std::function<bool(int)> onFrame,
              std::function<void(int)> beforeFrame = nullptr);

  testsupport::TempDir home_;
  std::filesystem::path before_;
  // Runs pace their frames on a virtual clock (see Run); a run that talks to a real X
  // server, whose answers take real time, sets this first.
  bool realClock_ = false;
};

// A builtin the game's code does not call, called from the test by name.
template <class... A>
kit::Value Builtin(const char* name, const A&... args) {
  return kit::WithArgs(
      [&](int argc, RValue** argv) {
        RValue r = testsupport::CallBuiltin(name, argc, argv);
        kit::Value v(r);
        RValue_Free(&r);
        return v;
      },
      args...);
}

// From a frame's callback: sends the game to `room` with the points to win already had
// (25), in light mode, with each of the difficulty `steps` on (numbers below 2 are none).
void GoToLevel(int32_t room, const std::vector<int>& steps);

// Whether the lines appear in the output in this order (other lines between them).
bool LinesInOrder(const std::string& output, const std::vector<std::string>& lines);

}  // namespace gametest
