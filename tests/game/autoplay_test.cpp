// The automatic play-through and the GIF button on the built data file, in this process:
// the test tour started from its debug key and steered with its keys, its status text,
// one recorded round from the GIF button (the file read back with giflib), the replay of
// a won round, the GIF tour, and the title screen's background play.
#include <gif_lib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "autoplay/autoplay_events.h"
#include "game_run.h"
#include "input/input.h"
#include "platform/dialogs.h"
#include "scripts.h"
#include "support/game_pointer.h"

namespace {

using namespace kit;
using gametest::GameRun;
namespace fs = std::filesystem;

constexpr int kKeyTab = 9, kKeyShift = 16, kKeyCtrl = 17, kKeyEsc = 27, kKeyF7 = 118, kKeyPadPlus = 107;

struct GifInfo {
  bool ok = false;
  int width = 0, height = 0, frames = 0, delay = -1;
  int longestWhiteRow = 0;  // in the lower half of the last frame
};

GifInfo Decode(const fs::path& path) {
  GifInfo info;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return info;
  if (DGifSlurp(gif) == GIF_OK) {
    info.ok = true;
    info.width = gif->SWidth;
    info.height = gif->SHeight;
    info.frames = gif->ImageCount;
    GraphicsControlBlock gcb;
    if (gif->ImageCount > 0 && DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) info.delay = gcb.DelayTime;
    if (gif->ImageCount > 0) {
      const SavedImage& last = gif->SavedImages[gif->ImageCount - 1];
      const ColorMapObject* map = last.ImageDesc.ColorMap ? last.ImageDesc.ColorMap : gif->SColorMap;
      const int w = last.ImageDesc.Width, h = last.ImageDesc.Height;
      for (int y = h / 2; map && y < h; ++y) {
        int run = 0;
        for (int x = 0; x < w; ++x) {
          const GifColorType& c = map->Colors[last.RasterBits[size_t(y) * size_t(w) + size_t(x)]];
          run = (c.Red > 230 && c.Green > 230 && c.Blue > 230) ? run + 1 : 0;
          info.longestWhiteRow = std::max(info.longestWhiteRow, run);
        }
      }
    }
  }
  DGifCloseFile(gif, &error);
  return info;
}

class AutoplayTest : public gametest::GameRunTest {
protected:
  static bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }
  static int32_t Room() { return get(instance_find(o_KORVATEL, 0), v_room).I32(); }
  static CInstance* Qa() { return instance_find(o_autoQA, 0); }
  // Developer mode asks before a play-through starts; the test answers yes.
  static void AnswerYes() {
    setenv("VX_DIALOG_ANSWER", "yes", 1);
    Dialog_ResetScript();
  }

  // Accuses the round's faker as a click would, so the round is won.
  static void WinRound() {
    CInstance* controller = instance_find(o_controllerparent, 0);
    ASSERT_NE(controller, nullptr);
    const int32_t pieces = var(controller, v_illusioninstance).I32();
    const Value faker = var(controller, v_rand);
    for (int32_t i = 0; i < instance_number(pieces); ++i) {
      CInstance* p = instance_find(pieces, i);
      if (eq(var(p, v_iid), faker)) {
        event_user(p, p, 0);
        return;
      }
    }
    FAIL() << "no faker";
  }

  std::vector<fs::path> Gifs() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(home_.path())) {
      if (e.path().extension() == ".gif") out.push_back(e.path());
    }
    return out;
  }
};

// ---- the difficulty stages ---------------------------------------------------------------

TEST_F(AutoplayTest, StagesListEverySetOfStepsOnceOrderedBySizeAndOutsideStagesAreTheNumberZero) {
  std::vector<int> masks;
  std::vector<std::string> outside;
  Run({}, [&](int frame) {
    if (frame != 2) return false;
    for (int n = 0; n < 32; ++n) {
      const Value steps = autoplay::StageSteps(n);
      int mask = 0;
      for (int i = 0; i < 5; ++i) mask |= steps.At(i).I32() << i;
      masks.push_back(mask);
    }
    for (double n : {32.0, -1.0, 2.5}) outside.push_back(text(autoplay::StageSteps(n)));
    return true;
  });
  ASSERT_EQ(masks.size(), 32u);
  EXPECT_EQ(masks[0], 0);
  EXPECT_EQ(masks[1], 0b00001);
  EXPECT_EQ(masks[11], 0b01010);  // steps 3 and 5
  EXPECT_EQ(masks[16], 0b11100);  // the triple that completes the first pair
  EXPECT_EQ(masks[26], 0b11111);
  EXPECT_EQ(masks[31], 0b01111);
  std::vector<int> seen(32, 0);
  for (int m : masks) ++seen[m];
  for (int m = 0; m < 32; ++m) EXPECT_EQ(seen[m], 1) << m;
  auto bits = [](int m) { return __builtin_popcount(unsigned(m)); };
  for (int n = 1; n < 26; ++n) EXPECT_LE(bits(masks[n - 1]), bits(masks[n])) << n;
  EXPECT_EQ(outside, (std::vector<std::string>{"0", "0", "0"}));
}

// ---- room distractions ---------------------------------------------------------------------

// What a room holds of the room distractions, and their layers.
struct Distractions {
  int rings = 0, orbs = 0, lights = 0, bars = 0, switchers = 0;
  bool ringLayer = false, lightLayer = false;
  bool operator==(const Distractions&) const = default;
};

Distractions CountDistractions() {
  auto layer = [](const char* name) { return gametest::Builtin("layer_get_id", name).Real() != -1; };
  return {instance_number(o_movingring), instance_number(o_blockerorb),       instance_number(o_flashlight),
          instance_number(o_jailbars),   instance_number(o_difftoggler),      layer("TEMP_LAYER_RINGS"),
          layer("TEMP_LAYER_FLASHLIGHT")};
}

// Each Ultimate Shuffle level (the global `level`) starts its room with one distraction;
// the play-through adds the same ones round by round, its rings three strong.
TEST_F(AutoplayTest, TheUltimateShuffleAndThePlayThroughLayTheSameRoomDistractions) {
  std::vector<Distractions> shuffle, playThrough;
  Run({}, [&](int frame) {
    if (frame == 3) {
      global(v_shufflemode) = 1;
      global(v_shuffletype) = int32_t(rm_UltimateShuffle);
      global(v_endlessmode) = 0;
      global(v_level) = 1;
      room_goto(rm_Zollner);
    }
    // The room starts at the end of the frame that asks for it: one level a frame.
    if (frame >= 4 && frame <= 8) {
      shuffle.push_back(CountDistractions());
      global(v_level) = frame - 2;
      room_restart();
    }
    if (frame == 9) {
      global(v_shufflemode) = 0;
      room_restart();
    }
    if (frame == 10) {
      CInstance* qa = instance_create_depth(0, 0, 0, o_autoQA);
      if (!qa) return true;
      var(qa, v_ultimateshuffledump) = 1;
      for (int round = 0; round <= 4; ++round) {
        var(qa, v_currentround) = round;
        twl_Object_o_autoQA_Other_4(qa, qa);
        playThrough.push_back(CountDistractions());
      }
      return true;
    }
    return false;
  });
  using D = Distractions;
  EXPECT_EQ(shuffle, (std::vector<D>{{.rings = 2, .ringLayer = true},
                                     {.orbs = 1},
                                     {.lights = 1, .lightLayer = true},
                                     {.bars = 1},
                                     {.switchers = 1}}));
  // Round 0 adds nothing; each later round adds its own to what the room holds.
  EXPECT_EQ(playThrough, (std::vector<D>{{},
                                         {.orbs = 1},
                                         {.orbs = 1, .lights = 1, .lightLayer = true},
                                         {.orbs = 1, .lights = 1, .bars = 1, .lightLayer = true},
                                         {.rings = 3, .orbs = 1, .lights = 1, .bars = 1, .ringLayer = true,
                                          .lightLayer = true}}));
}

// ---- the test tour and its keys ----------------------------------------------------------

TEST_F(AutoplayTest, F7StartsTheTestTourWhichSolvesRoundsAndItsKeysChangeLevelSpeedAndStopIt) {
  AnswerYes();
  constexpr int kStart = 30;
  int startedAt = -1, plusAt = -1, ctrlAt = -1, escAt = -1, endedAt = -1;
  double firstRoom = -1, roundsBeforeKeys = -1, levelAfterPlus = -1, guesses = -1, afterHit = -1;
  std::vector<int> stepsAtFirstRound;
  double blinkSeen[2] = {0, 0};
  GameRun r = Run(
      {"-debug"},
      [&](int frame) {
        CInstance* qa = Qa();
        if (startedAt < 0 && qa) {
          startedAt = frame;
          return false;
        }
        if (startedAt > 0 && firstRoom < 0 && qa && Room() != rm_Start) {
          firstRoom = Room();
          for (int i = 0; i < 5; ++i) stepsAtFirstRound.push_back(global(v_distractions).At(i).I32());
        }
        if (qa) blinkSeen[var(qa, v_blink).I32() & 1] += 1;
        // Keys are pressed while a round waits for its accusation (a key pressed in the
        // frame of a room change can go unseen).
        const bool waiting = qa && ge(get(qa, v_alarm, 1), 2);
        if (roundsBeforeKeys < 0 && qa && ge(var(qa, v_currentround), 3)) roundsBeforeKeys = var(qa, v_currentround).Real();
        if (roundsBeforeKeys > 0 && plusAt < 0 && waiting) plusAt = frame + 1;
        if (plusAt > 0 && frame == plusAt + 1 && qa) levelAfterPlus = var(qa, v_current).Real();
        if (levelAfterPlus >= 0 && ctrlAt < 0 && waiting) ctrlAt = frame + 1;
        if (ctrlAt > 0 && frame == ctrlAt + 1 && qa) {
          guesses = var(qa, v_timebetweenguesses).Real();
          afterHit = var(qa, v_timeaftercorrectguess).Real();
        }
        if (ctrlAt > 0 && escAt < 0 && qa && Room() == rm_Ebbinghaus) escAt = frame + 5;
        if (escAt > 0 && frame > escAt + 1 && !qa && endedAt < 0) endedAt = frame;
        return endedAt > 0 && Room() == rm_LevelSelect;
      },
      [&](int frame) {
        gamepointer::Tap(frame, kStart, kKeyF7);
        if (plusAt > 0) gamepointer::Tap(frame, plusAt, kKeyPadPlus);
        if (ctrlAt > 0) gamepointer::Tap(frame, ctrlAt, kKeyCtrl);
        if (escAt > 0 && endedAt < 0 && frame >= escAt) gamepointer::Tap(frame, escAt + (frame - escAt) / 3 * 3, kKeyEsc);
      });
  unsetenv("VX_DIALOG_ANSWER");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  ASSERT_GT(startedAt, 0);
  EXPECT_EQ(firstRoom, rm_ColoredShadows);
  // Stage 0 has no step on; by the round's first frame in the room the step of round 0
  // (the first) has flipped.
  EXPECT_EQ(stepsAtFirstRound, (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_EQ(roundsBeforeKeys, 3);
  EXPECT_EQ(levelAfterPlus, 1);
  EXPECT_EQ(guesses, 5);
  EXPECT_EQ(afterHit, 10);
  EXPECT_GT(blinkSeen[0], 0);
  EXPECT_GT(blinkSeen[1], 0);
  EXPECT_TRUE(Has(r.output, "STARTING ROOM: Ebbinghaus"));  // the level keypad plus chose
  EXPECT_GT(endedAt, 0);
}

TEST_F(AutoplayTest, StatusTextShowsRoomStageRoundShareAndStepsAsInTheExample) {
  std::string status, first;
  Run({}, [&](int frame) {
    if (frame != 2) return false;
    CInstance* qa = instance_create_depth(0, 0, 0, o_autoQA);
    var(qa, v_current) = 2;
    var(qa, v_stage) = 5;
    var(qa, v_currentround) = 3;
    for (int i = 0; i < 5; ++i) global(v_distractions).Elem(i) = i == 3 ? 1 : 0;
    status = autoplay::StatusText(qa);
    var(qa, v_current) = 0;
    var(qa, v_stage) = 0;
    var(qa, v_currentround) = 0;
    for (int i = 0; i < 5; ++i) global(v_distractions).Elem(i) = 0;
    first = autoplay::StatusText(qa);
    instance_destroy(qa);
    return true;
  });
  EXPECT_EQ(status.substr(0, status.find("\r\nStop")),
            "Automated QA running - Room 3 of 18\r\nDifficulty 5/32 - Puzzle 3/5 - 12% - ___#_");
  EXPECT_NE(status.find("\r\n[Ctrl] to change speed (3/1/1)\r\n[Shift] to toggle brute forcing (1)"), std::string::npos)
      << status;
  EXPECT_NE(status.find("\r\n[U] to show Ultimate distr. (1)"), std::string::npos) << status;
  EXPECT_NE(first.find("Puzzle 0/5 - 0% - _____"), std::string::npos) << first;
}

// ---- one recorded round ------------------------------------------------------------------

TEST_F(AutoplayTest, TheGifButtonRecordsTheWonRoundSavesADecodableGifAndComesBackAlone) {
  int wonAt = -1, tabAt = -1, endedAt = -1, buttons = -1;
  double pointsBefore = -1, pointsAfterTab = -1, pointsAtEnd = -1, wonAtEnd = -1;
  bool recording = false;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 3) {
          global(v_points) = 10;
          room_goto(rm_MullerLyer);
        }
        if (frame == 8) {
          global(v_inputmethod) = 1;  // a keyboard player: the tab key is not the switch
          WinRound();
          wonAt = frame;
        }
        if (wonAt > 0 && tabAt < 0 && instance_exists(o_gifrecord)) {
          tabAt = frame + 2;
          pointsBefore = global(v_points).Real();
        }
        if (tabAt > 0 && frame == tabAt + 1) {
          recording = Qa() && truthy(var(Qa(), v_gifrecord)) && truthy(var(Qa(), v_recordonce));
          pointsAfterTab = global(v_points).Real();
        }
        if (recording && endedAt < 0 && !Qa()) {
          endedAt = frame;
          pointsAtEnd = global(v_points).Real();
          wonAtEnd = global(v_won).Real();
        }
        if (endedAt > 0 && frame == endedAt + 2) {
          buttons = instance_number(o_gifrecord);
          return true;
        }
        return false;
      },
      [&](int frame) {
        if (tabAt > 0) gamepointer::Tap(frame, tabAt, kKeyTab);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_TRUE(gametest::LinesInOrder(r.output, {"Record i_held", "Record released!", "Saved GIF Gifs/"})) << r.output;
  ASSERT_TRUE(recording);
  EXPECT_EQ(pointsAfterTab, pointsBefore - 5);  // one hit's points
  EXPECT_EQ(pointsAtEnd, pointsBefore);          // the recorded hit earns them back
  EXPECT_EQ(wonAtEnd, 1);
  EXPECT_EQ(buttons, 1);
  // 300 steps to the accusation and 180 after it, a frame every 6 steps.
  EXPECT_GE(endedAt - tabAt, 480);
  EXPECT_LE(endedAt - tabAt, 490);
  const std::vector<fs::path> gifs = Gifs();
  ASSERT_EQ(gifs.size(), 1u) << r.output;
  EXPECT_EQ(gifs[0].parent_path().filename(), "Gifs");
  const std::string name = gifs[0].stem().string();
  EXPECT_EQ(name.find('.'), std::string::npos) << name;
  const GifInfo info = Decode(gifs[0]);
  ASSERT_TRUE(info.ok) << gifs[0];
  EXPECT_GE(info.frames, 75);
  EXPECT_LE(info.frames, 82);
  EXPECT_EQ(info.delay, 10);
  // The last frame holds the recording bar, grown almost across the room by then.
  EXPECT_GT(info.longestWhiteRow, info.width * 8 / 10);
  EXPECT_GE(info.width, 100);
  EXPECT_GE(info.height, 100);
}

TEST_F(AutoplayTest, PointsNeverGoBelowZeroAndTheTabKeyIsIgnoredWhileAPlayThroughRuns) {
  double pointsAfterTab = -1;
  int qas = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 3) room_goto(rm_MullerLyer);
        if (frame == 8) {
          global(v_inputmethod) = 1;
          WinRound();
          global(v_points) = 3;
        }
        if (frame == 12) pointsAfterTab = global(v_points).Real();
        if (frame == 20) {
          qas = instance_number(o_autoQA);
          return true;
        }
        return false;
      },
      [&](int frame) {
        gamepointer::Tap(frame, 10, kKeyTab);
        gamepointer::Tap(frame, 15, kKeyTab);  // a second recording is not started
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(pointsAfterTab, 0);
  EXPECT_EQ(qas, 1);
}

// ---- the replay of a won round -----------------------------------------------------------

TEST_F(AutoplayTest, ReplayRestartsTheRoundFromItsRandomStateAndEscPutsBackPointsAndSteps) {
  int startedAt = -1, escAt = -1, endedAt = -1;
  double pointsAtEnd = -1, wonAtEnd = -1;
  std::vector<int> stepsAtEnd;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 3) room_goto(rm_MullerLyer);
        if (frame == 8) {
          WinRound();
          global(v_points) = 15;
          for (int i = 0; i < 5; ++i) global(v_distractions).Elem(i) = i == 0 ? 1 : 0;
          if (CInstance* qa = instance_create_depth(0, 0, 0, o_autoQA)) {
            var(qa, v_recordonce) = 1;
            // A replay also flips a step each round, adds a room distraction and draws a
            // new difficulty; off, every replayed round must come out the same.
            var(qa, v_randomtogglediffs) = 0;
            var(qa, v_ultimateshuffledump) = 0;
            var(qa, v_changediffmultiplier) = 0;
          }
          startedAt = frame;
        }
        CInstance* qa = Qa();
        if (qa && escAt < 0 && ge(var(qa, v_totalroomstested), 5)) escAt = frame + 4;
        if (escAt > 0 && !qa && endedAt < 0) {
          endedAt = frame;
          pointsAtEnd = global(v_points).Real();
          wonAtEnd = global(v_won).Real();
          for (int i = 0; i < 5; ++i) stepsAtEnd.push_back(global(v_distractions).At(i).I32());
          return true;
        }
        return false;
      },
      [&](int frame) {
        // Tapped every third frame until it is seen: a key pressed in the frame of a room
        // change can go unseen, and replayed rounds are short.
        if (escAt > 0 && endedAt < 0 && frame >= escAt) gamepointer::Tap(frame, escAt + (frame - escAt) / 3 * 3, kKeyEsc);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  ASSERT_GT(endedAt, 0);
  // Every replayed round starts from the same place of the seeded list, so the pieces
  // draw alike (the log's room start line ends with the place after their draws) and the
  // controller picks the same faker.
  auto lines = [&](const std::string& head) {
    std::vector<std::string> out;
    for (size_t at = r.output.find(head); at != std::string::npos; at = r.output.find(head, at + 1)) {
      out.push_back(r.output.substr(at, r.output.find('\n', at) - at));
    }
    return out;
  };
  const std::vector<std::string> starts = lines("STARTING ROOM: MullerLyer"), fakers = lines("Chose nr ");
  ASSERT_GE(starts.size(), 6u) << r.output;
  for (const std::string& line : starts) EXPECT_EQ(line, starts[0]);
  ASSERT_EQ(fakers.size(), starts.size()) << r.output;
  // The first round was dealt under the steps the player had; the replays under the ones set
  // at the win.
  for (size_t i = 2; i < fakers.size(); ++i) EXPECT_EQ(fakers[i], fakers[1]);
  EXPECT_EQ(pointsAtEnd, 15);
  EXPECT_EQ(wonAtEnd, 1);
  EXPECT_EQ(stepsAtEnd, (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_TRUE(Gifs().empty());
}

// ---- the GIF tour --------------------------------------------------------------------------

TEST_F(AutoplayTest, ShiftF7IsRefusedOutsideALevelAndCtrlF7RecordsATourFilePerRoundAndAFinalFile) {
  AnswerYes();
  constexpr int kShiftF7 = 20, kCtrlF7 = 30;
  int qaAfterShift = -1, escAt = -1, endedAt = -1;
  GameRun r = Run(
      {"-debug"},
      [&](int frame) {
        if (frame == 3) room_goto(rm_LevelSelect);
        if (frame == kShiftF7 + 3) qaAfterShift = instance_number(o_autoQA);
        CInstance* qa = Qa();
        if (qa && escAt < 0 && ge(var(qa, v_totalroomstested), 2)) escAt = frame + 30;
        if (escAt > 0 && frame > escAt && !qa && endedAt < 0) endedAt = frame;
        return endedAt > 0 && frame > endedAt + 2;
      },
      [&](int frame) {
        if (frame == kShiftF7 - 1) IO_OnKeyDown(kKeyShift, false);
        gamepointer::Tap(frame, kShiftF7, kKeyF7);
        if (frame == kShiftF7 + 2) IO_OnKeyUp(kKeyShift);
        if (frame == kCtrlF7 - 1) IO_OnKeyDown(kKeyCtrl, false);
        gamepointer::Tap(frame, kCtrlF7, kKeyF7);
        if (frame == kCtrlF7 + 2) IO_OnKeyUp(kKeyCtrl);
        if (escAt > 0) gamepointer::Tap(frame, escAt, kKeyEsc);
      });
  unsetenv("VX_DIALOG_ANSWER");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_EQ(qaAfterShift, 0);
  EXPECT_TRUE(Has(r.output, "No puzzle here to record"));
  ASSERT_GT(endedAt, 0) << r.output;
  std::vector<std::string> names;
  for (const fs::path& p : Gifs()) {
    names.push_back(p.filename().string());
    const GifInfo info = Decode(p);
    EXPECT_TRUE(info.ok) << p;
    EXPECT_GT(info.frames, 0) << p;
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u) << r.output;
  EXPECT_EQ(names[1], "final.gif");
  EXPECT_NE(names[0].find(" 11.gif"), std::string::npos) << names[0];  // the first pass's number
}

// ---- the title screen ----------------------------------------------------------------------

TEST_F(AutoplayTest, TheTitleScreenPlaysALevelAfter420IdleStepsWithoutSavingAndAClickLeavesForTheTutorial) {
  int titleAt = -1, clickAt = -1, leftAt = -1;
  double firstLevel = -1, ui = -1, hideIds = -1, uiAfter = -1;
  std::string saveBefore = "-", saveAfter = "+";
  const fs::path save = Folder() / "save.ini";
  GameRun r = Run(
      {},
      [&](int frame) {
        CInstance* qa = Qa();
        if (titleAt < 0 && qa) {
          titleAt = frame;
          saveBefore = fs::exists(save) ? ReadFile(save) : "";
        }
        if (titleAt > 0 && firstLevel < 0 && qa && Room() != rm_Start) {
          firstLevel = Room();
          ui = global(v_ui).Real();
          hideIds = global(v_temphideids).Real();
          clickAt = frame + 200;
        }
        if (clickAt > 0 && frame > clickAt + 1 && !qa && Room() == rm_Primer && leftAt < 0) {
          leftAt = frame;
          saveAfter = fs::exists(save) ? ReadFile(save) : "";
        }
        if (leftAt > 0 && frame == leftAt + 2) {
          uiAfter = global(v_ui).Real();
          return true;
        }
        return false;
      },
      [&](int frame) {
        if (clickAt > 0) gamepointer::Click(frame, clickAt, 500, 300);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
  EXPECT_GE(titleAt, 420);
  EXPECT_LE(titleAt, 445);
  EXPECT_TRUE(int(firstLevel) == rm_FlashLag || int(firstLevel) == rm_Cornsweet) << firstLevel;
  EXPECT_EQ(ui, 0);
  EXPECT_EQ(hideIds, 1);
  ASSERT_GT(leftAt, 0) << r.output;
  EXPECT_EQ(saveAfter, saveBefore);
  EXPECT_EQ(uiAfter, 1);
}

}  // namespace
