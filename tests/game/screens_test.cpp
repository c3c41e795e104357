// Every screen of the tour (screen_tour.h) compared with its reference picture in
// tests/screens/ref: a screen whose pixels stray beyond the tolerance fails, and the new
// picture and a picture of the difference are written to "screens" in the build folder
// for a person to look at. A reference is replaced only on purpose, after the new picture
// has been looked at.
//
// SCREENS_WRITE=<folder> writes every shot there instead of comparing (scripts/screens).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game_run.h"
#include "input/input.h"
#include "platform/os.h"
#include "screen_tour.h"
#include "support/builtin_call.h"

namespace {

namespace fs = std::filesystem;
using screens::Picture;
using screens::Screen;

constexpr double kSeed = 20240501;

class ScreenTest : public gametest::GameRunTest, public testing::WithParamInterface<Screen> {
protected:
  void SetUp() override {
    GameRunTest::SetUp();
    os::SetClock(&clock_);
    const std::string display = std::to_string(GetParam().plan.width) + "x" + std::to_string(GetParam().plan.height);
    setenv("VX_HEADLESS_DISPLAY", display.c_str(), 1);
    setenv("LC_ALL", GetParam().plan.locale, 1);
  }
  void TearDown() override {
    unsetenv("VX_HEADLESS_DISPLAY");
    unsetenv("LC_ALL");
    os::SetClock(nullptr);
    GameRunTest::TearDown();
  }

  // The screen's picture at its frame, from a fresh run.
  Picture Shoot(std::string* output) {
    const Screen& s = GetParam();
    const auto seed = [](int frame) {
      // The seeded list fills from the runner's generator in the first step.
      if (frame == 1) {
        gametest::Builtin("random_set_seed", kSeed);
        IO_OnMouseMove(6, screens::kHeight - 6);
      }
    };
    if (s.plan.firstRunFrames > 0) {
      const gametest::GameRun first = Run(
          {},
          [&](int frame) {
            if (frame >= s.plan.firstRunFrames) return true;
            s.plan.firstRun(frame);
            return false;
          },
          seed);
      EXPECT_EQ(first.code, 0) << first.output;
    }
    Picture shot;
    const gametest::GameRun r = Run(
        {},
        [&](int frame) {
          if (frame == s.plan.shot) {
            shot = screens::CaptureWindow();
            return true;
          }
          s.plan.step(frame);
          return false;
        },
        seed);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    *output = r.output;
    return shot;
  }

  os::VirtualClock clock_;
};

TEST_P(ScreenTest, MatchesItsReference) {
  const Screen& s = GetParam();
  std::string output;
  const Picture shot = Shoot(&output);
  ASSERT_EQ(shot.width, s.plan.width) << output;
  ASSERT_EQ(shot.height, s.plan.height) << output;

  if (const char* folder = std::getenv("SCREENS_WRITE")) {
    fs::create_directories(folder);
    ASSERT_TRUE(screens::WritePng((fs::path(folder) / (std::string(s.name) + ".png")).string(), shot));
    return;
  }
  const fs::path out = fs::path(SCREENS_OUT_DIR);
  const fs::path refPath = fs::path(SCREENS_REF_DIR) / (std::string(s.name) + ".png");
  const fs::path shotPath = out / (std::string(s.name) + ".png");
  const fs::path diffPath = out / (std::string(s.name) + "-diff.png");
  fs::create_directories(out);
  fs::remove(shotPath);
  fs::remove(diffPath);
  Picture ref;
  if (!screens::ReadPng(refPath.string(), &ref)) {
    screens::WritePng(shotPath.string(), shot);
    FAIL() << "no reference " << refPath << ": the screen is in " << shotPath
           << "; look at it and copy it there if it is right";
  }
  const screens::Difference d = screens::Compare(ref, shot, screens::kTolerance);
  if (d.sizesDiffer || d.pixels > screens::kStrayPixels) {
    screens::WritePng(shotPath.string(), shot);
    if (!d.sizesDiffer) screens::WritePng(diffPath.string(), d.image);
    FAIL() << s.name << ": " << d.pixels << " pixels differ from the reference by more than "
           << screens::kTolerance << " (largest difference " << d.worst << "); the screen is in " << shotPath
           << (d.sizesDiffer ? std::string(" (its size differs)") : ", the difference in " + diffPath.string());
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTest, testing::ValuesIn(screens::Tour()),
                         [](const testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
