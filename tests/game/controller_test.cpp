// The game's controller on the built data file, in this process: glimmerfold's runner with
// the game's function table, headless, a callback after every frame that reads and drives
// the game. Start-up values, the save and settings files in the save area, the seeded
// random list, the music queue, the command flags, the screenshot key and the library
// scripts, each as the running game has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game_run.h"
#include "gfx/gr_targets.h"
#include "gfx/surface.h"
#include "input/input.h"
#include "kit/kit.h"
#include "scripts.h"

namespace {

using namespace kit;
namespace fs = std::filesystem;

using gametest::Builtin;
using gametest::GameRun;

class ControllerTest : public gametest::GameRunTest {
protected:
  static CInstance* Controller() { return instance_find(o_KORVATEL, 0); }
  static double G(const GameVarRef& v) { return global(v).Real(); }
};

// ---- start-up and the save files ---------------------------------------------------------

TEST_F(ControllerTest, FirstStartKeepsStartValuesAndSavesThemInUserDefault) {
  struct Seen {
    double debug = -1, gamepad = -1, compatible = -1, pointstowin = 0, minwidth = 0, minheight = 0;
    int buttons = 0, button0 = 0, illusions = 0, visitedsettings = -1;
    double hermann = 0, primer = 0, ultimate = 0, completed = 0, cell = -1, altCell = -1, winlevel = 0;
    std::string name4 = "?";
    double unlock24 = 0;
  } seen;
  GameRun r = Run({}, [&](int frame) {
    if (frame != 3) return false;
    seen.debug = G(v_debug);
    seen.gamepad = G(v_gamepad);
    seen.compatible = G(v_compatiblescale);
    seen.pointstowin = G(v_pointstowin);
    seen.minwidth = G(v_minwidth);
    seen.minheight = G(v_minheight);
    seen.buttons = global(v_buttonspressed).Length();
    seen.button0 = global(v_buttonspressed).At(23).I32();
    seen.illusions = global(v_illusionlist).Length();
    seen.hermann = global(v_difficulties).At(rm_HermannGrid).Real();
    seen.primer = global(v_difficulties).At(rm_Primer).Real();
    seen.ultimate = global(v_difficulties).At(rm_UltimateShuffle).Real();
    seen.completed = global(v_completed).At(rm_CafeWall).Real();
    seen.visitedsettings = int(G(v_visitedsettings));
    seen.winlevel = G(v_winlevel);
    seen.name4 = text(global(v_name).At(rm_Primer));
    seen.unlock24 = global(v_unlockcondition).At(rm_UltimateShuffle).Real();
    CInstance* c = Controller();
    seen.cell = Builtin("ds_grid_get", global(v_levelset), 5, 3).Real();
    seen.altCell = Builtin("ds_grid_get", global(v_altlevelset), 4, 4).Real();
    controller::Save(c, c);  // as the level-select screen does when it opens
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  // "-game" names the data file only: no developer mode from it.
  EXPECT_EQ(seen.debug, 0);
  EXPECT_EQ(seen.gamepad, 1);
  EXPECT_EQ(seen.compatible, 0);
  EXPECT_EQ(seen.pointstowin, 25);
  EXPECT_EQ(seen.minwidth, 960);
  EXPECT_EQ(seen.minheight, 540);
  EXPECT_EQ(seen.buttons, 24);
  // The pad poll has run since the start: no pad, so nothing is held or blocked.
  EXPECT_EQ(seen.button0, 0);
  EXPECT_EQ(seen.illusions, 21);
  EXPECT_EQ(seen.hermann, 6);
  EXPECT_EQ(seen.primer, 1);
  EXPECT_EQ(seen.ultimate, 6);
  EXPECT_EQ(seen.completed, -2);
  EXPECT_EQ(seen.visitedsettings, 0);
  EXPECT_EQ(seen.winlevel, 15);
  EXPECT_EQ(seen.name4, "");
  EXPECT_EQ(seen.unlock24, 58);
  EXPECT_EQ(seen.cell, 15);
  EXPECT_EQ(seen.altCell, 24);
  // A first start finds no files: nothing is read or logged.
  EXPECT_EQ(r.output.find("Save file loaded"), std::string::npos);
  EXPECT_EQ(r.output.find("Settings file loaded"), std::string::npos);

  const std::string save = ReadFile(Folder() / "save.ini");
  const std::string settings = ReadFile(Folder() / "settings.ini");
  struct Entry {
    const std::string* file;
    const char* section;
    const char* line;  // key="value" with CR LF
  };
  const Entry entries[] = {
      {&save, "Warning", "Please note=\"This file contains your save data for Glimmerfold. If you delete or move it, "
                         "you might have to start over!\"\r\n"},
      {&save, "Version", "Version=\"2.0.2.0\"\r\n"},
      {&save, "Primer", "Completed=\"-2.000000\"\r\n"},
      {&save, "Primer", "Progress=\"0.000000\"\r\n"},
      {&save, "UltimateShuffle", "Completed=\"-2.000000\"\r\n"},
      {&save, "Settings", "Difficulty=\"1.250000\"\r\n"},
      {&save, "Settings", "UnlockAll=\"0.000000\"\r\n"},
      {&save, "Misc", "VisitedSideB=\"0.000000\"\r\n"},
      {&settings, "Version", "Version=\"2.0.2.0\"\r\n"},
      {&settings, "Settings", "Mute=\"1.000000\"\r\n"},
      {&settings, "Settings", "Cursor=\"1.000000\"\r\n"},
      {&settings, "Settings", "Fullscreen=\"0.000000\"\r\n"},
      {&settings, "Settings", "DisplayNumbers=\"1.000000\"\r\n"},
      {&settings, "Settings", "DarkMode=\"1.000000\"\r\n"},
      {&settings, "Settings", "Music=\"0.700000\"\r\n"},
      {&settings, "Settings", "SFX=\"0.700000\"\r\n"},
      {&settings, "Settings", "Brightness=\"0.000000\"\r\n"},
      {&settings, "Settings", "Zoom=\"0.000000\"\r\n"},
  };
  for (const Entry& e : entries) {
    const std::string header = std::string("[") + e.section + "]\r\n";
    const size_t at = e.file->find(header);
    ASSERT_NE(at, std::string::npos) << header << *e.file;
    const size_t end = e.file->find("\r\n[", at);
    const std::string block = e.file->substr(at, end == std::string::npos ? std::string::npos : end - at + 2);
    EXPECT_NE(block.find("\n" + std::string(e.line)), std::string::npos) << e.section << ": " << e.line << block;
  }
  // Every level of the level list has its section: 21 of them, with the three above.
  size_t sections = 0;
  for (size_t at = save.find("Completed="); at != std::string::npos; at = save.find("Completed=", at + 1)) ++sections;
  EXPECT_EQ(sections, 21u);
}

TEST_F(ControllerTest, ReadsTheFilesBackClampedAndBacksUpAnotherVersionUnderASafeName) {
  const std::string oldSave =
      "[Version]\r\nVersion=\"9.9/../x\"\r\n[MullerLyer]\r\nCompleted=\"5\"\r\nProgress=\"1000\"\r\n"
      "[Zollner]\r\nCompleted=\"-7\"\r\nProgress=\"-3\"\r\n[Settings]\r\nDifficulty=\"3\"\r\nUnlockAll=\"0.5\"\r\n";
  WriteFile("save.ini", oldSave);
  WriteFile("settings.ini",
            "[Settings]\r\nMusic=\"1.5\"\r\nBrightness=\"-1\"\r\nCursor=\"2\"\r\nDarkMode=\"1\"\r\nZoom=\"0.5\"\r\n");
  struct Seen {
    double completed5 = 9, progress5 = -9, completed7 = 9, progress7 = -9, diff = 0, unlock = -1, music = 0,
           bright = 0, cursor = -1, dark = -1, zoom = 0, sfx = 0, visited = -1;
    std::string past;
  } seen;
  GameRun r = Run({}, [&](int frame) {
    if (frame != 2) return false;
    seen.completed5 = global(v_completed).At(rm_MullerLyer).Real();
    seen.progress5 = global(v_progress).At(rm_MullerLyer).Real();
    seen.completed7 = global(v_completed).At(rm_Zollner).Real();
    seen.progress7 = global(v_progress).At(rm_Zollner).Real();
    seen.diff = G(v_diffmultiplier);
    seen.unlock = G(v_set_unlock_all);
    seen.music = G(v_set_musicvolume);
    seen.sfx = G(v_set_sfxvolume);
    seen.bright = G(v_brightness);
    seen.cursor = G(v_set_cursor);
    seen.dark = G(v_darkmode);
    seen.zoom = G(v_zoompercentage);
    seen.visited = G(v_visitedsettings);
    seen.past = text(var(Controller(), v_pastversion));
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_EQ(seen.completed5, 0);
  EXPECT_EQ(seen.progress5, 124);
  EXPECT_EQ(seen.completed7, -2);
  EXPECT_EQ(seen.progress7, 0);
  EXPECT_EQ(seen.diff, 2);
  EXPECT_EQ(seen.unlock, 1);
  EXPECT_EQ(seen.music, 1);
  EXPECT_DOUBLE_EQ(seen.sfx, 0.7);
  EXPECT_EQ(seen.bright, -0.5);
  EXPECT_EQ(seen.cursor, 0);
  EXPECT_EQ(seen.dark, 1);
  EXPECT_EQ(seen.zoom, 0.5);
  EXPECT_EQ(seen.visited, 1);
  EXPECT_EQ(seen.past, "9.9/../x");
  EXPECT_NE(r.output.find("Past version: 9.9/../x"), std::string::npos);
  EXPECT_NE(r.output.find("Save file loaded"), std::string::npos);
  EXPECT_NE(r.output.find("Settings file loaded"), std::string::npos);
  // The copy keeps only file-name characters of the version, in the player's folder.
  EXPECT_EQ(ReadFile(Folder() / "save-backup-v9.9..x.ini"), oldSave);
  EXPECT_FALSE(fs::exists(Folder().parent_path() / "x.ini"));
}

// Files far larger than any the game writes (sparse: they take no room) do not stop the
// start: each is refused unread and said so, the defaults stand, and the files are kept.
TEST_F(ControllerTest, HugeSparseSaveSettingsAndKeymapFilesAreRefusedAndKept) {
  const std::uintmax_t huge = std::uintmax_t(64) << 30;
  for (const char* name : {"save.ini", "settings.ini", "keymap.ini"}) {
    WriteFile(name, "");
    fs::resize_file(Folder() / name, huge);
  }
  double zoom = -1, music = -1;
  GameRun r = Run({}, [&](int frame) {
    if (frame != 2) return false;
    zoom = G(v_zoompercentage);
    music = G(v_set_musicvolume);
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  for (const char* name : {"save.ini", "settings.ini", "keymap.ini"}) {
    EXPECT_NE(r.output.find(std::string(name) + " not read"), std::string::npos) << name << "\n" << r.output;
    EXPECT_EQ(fs::file_size(Folder() / name), huge) << name;
  }
  // The start values, as without the files.
  EXPECT_GE(zoom, 0);
  EXPECT_GE(music, 0);
}

TEST_F(ControllerTest, ASaveOfThisVersionIsNotCopiedAndDeletingKeepsACopy) {
  WriteFile("save.ini", "[Version]\r\nVersion=\"2.0.2.0\"\r\n");
  bool deleted = false;
  GameRun r = Run({}, [&](int frame) {
    if (frame == 2) {
      CInstance* c = Controller();
      controller::DeleteSaveFile(c, c);
      return false;
    }
    if (frame == 4) deleted = instance_number(o_KORVATEL) == 1;
    return frame >= 4;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(fs::exists(Folder() / "save.ini"));
  EXPECT_TRUE(fs::exists(Folder() / "deletedSave.ini"));
  int backups = 0;
  for (const auto& e : fs::directory_iterator(Folder())) backups += e.path().filename().string().rfind("save-backup", 0) == 0;
  EXPECT_EQ(backups, 0);
}

TEST_F(ControllerTest, CommandFlagsSetDebugScaleAndGamepad) {
  double debug = -1, gamepad = -1, compatible = -1;
  GameRun r = Run({"-debug", "-nogamepad", "-NOSCALE"}, [&](int frame) {
    debug = G(v_debug);
    gamepad = G(v_gamepad);
    compatible = G(v_compatiblescale);
    return frame >= 1;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(debug, 1);
  EXPECT_EQ(gamepad, 0);
  EXPECT_EQ(compatible, 0);  // flags match exactly
}

// ---- the seeded random list ----------------------------------------------------------------

TEST_F(ControllerTest, SeededRandomListReplaysFromItsSeedAndItsPosition) {
  std::vector<double> fromList, fromSeed, first, second;
  double size = 0, zero = -1, pointerAfterZero = -1, lowHigh = -1, highLow = -2, same = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame != 260) return false;
        CInstance* c = Controller();
        size = call(b_ds_list_size, c, c, global(v_randomlist)).Real();
        for (int i = 0; i < 5; ++i) fromList.push_back(call(b_ds_list_find_value, c, c, global(v_randomlist), i).Real());
        Builtin("random_set_seed", 4242);
        for (int i = 0; i < 5; ++i) fromSeed.push_back(random(1));
        auto draws = [&](std::vector<double>& out) {
          global(v_randompointer) = 100;
          out.push_back(controller::SRand(c, c).Real());
          out.push_back(controller::SIRandom(c, c, 10));
          out.push_back(controller::SRandomRange(c, c, 2, 3));
          out.push_back(controller::SChoose(c, c, {7, 8, 9}).Real());
          out.push_back(controller::SIRandomRange(c, c, 0.5, 2.5));
        };
        draws(first);
        random(1);  // the runner's generator moves on in between
        draws(second);
        global(v_randompointer) = 10;
        zero = controller::SIRandom(c, c, 0);
        pointerAfterZero = G(v_randompointer);
        global(v_randompointer) = 20;
        lowHigh = controller::SIRandomRange(c, c, 2, 5);
        global(v_randompointer) = 20;
        highLow = controller::SIRandomRange(c, c, 5, 2);
        same = controller::SRandomRange(c, c, 3.5, 3.5);
        return true;
      },
      [&](int frame) {
        // The list fills from the runner's generator from the first step on.
        if (frame == 1) {
          Builtin("random_set_seed", 4242);
        }
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(size, 50000);
  EXPECT_EQ(fromList, fromSeed);
  EXPECT_EQ(first, second);
  ASSERT_EQ(first.size(), 5u);
  EXPECT_GE(first[1], 0);
  EXPECT_LE(first[1], 10);
  EXPECT_GE(first[2], 2);
  EXPECT_LT(first[2], 3);
  EXPECT_TRUE(first[3] == 7 || first[3] == 8 || first[3] == 9);
  EXPECT_TRUE(first[4] == 0.5 || first[4] == 1.5 || first[4] == 2.5) << first[4];
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(pointerAfterZero, 11);
  EXPECT_EQ(lowHigh, highLow);
  EXPECT_EQ(same, 3.5);
}

// Every seeded draw the levels make reads exactly the next entry of the list and shapes it,
// so a round replays from a remembered position; at the list's end the read wraps to 0.
TEST_F(ControllerTest, EachSeededDrawReadsExactlyTheNextEntry) {
  struct Draw {
    const char* what;
    std::function<double(CInstance*)> draw;
    std::function<double(double)> shape;  // of the entry read
  };
  const std::vector<Draw> draws = {
      {"next", [](CInstance* c) { return controller::SRand(c, c).Real(); }, [](double u) { return u; }},
      {"int 0..10", [](CInstance* c) { return controller::SIRandom(c, c, 10); },
       [](double u) { return std::floor(u * 11); }},
      {"real 0..10", [](CInstance* c) { return controller::SRandom(c, c, 10); }, [](double u) { return u * 10; }},
      {"int 5..2", [](CInstance* c) { return controller::SIRandomRange(c, c, 5, 2); },
       [](double u) { return std::floor(u * 4) + 2; }},
      {"real 3..1", [](CInstance* c) { return controller::SRandomRange(c, c, 3, 1); },
       [](double u) { return 1 + u * 2; }},
      {"choose", [](CInstance* c) { return controller::SChoose(c, c, {7, 8, 9}).Real(); },
       [](double u) { return 7 + std::floor(u * 3); }},
      {"array index", [](CInstance* c) { return double(controller::ArrayRandomIndex(c, c, array_of(1, 2, 3, 4))); },
       [](double u) { return std::floor(u * 4); }},
  };
  struct Seen {
    std::string what;
    double got, want, pointer, wantPointer;
  };
  std::vector<Seen> seen;
  GameRun r = Run({}, [&](int frame) {
    if (frame != 260) return false;
    CInstance* c = Controller();
    const double size = call(b_ds_list_size, c, c, global(v_randomlist)).Real();
    for (double start : {100.0, size - 1}) {
      for (size_t k = 0; k < draws.size(); ++k) {
        const double from = start == 100 ? start + 3 * double(k) : start;
        const double next = from + 1 >= size ? 0 : from + 1;
        global(v_randompointer) = from;
        const double u = call(b_ds_list_find_value, c, c, global(v_randomlist), next).Real();
        const double got = draws[k].draw(c);
        seen.push_back({std::string(draws[k].what) + (start == 100 ? "" : " at the end"), got, draws[k].shape(u),
                        G(v_randompointer), next});
      }
    }
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(seen.size(), 2 * draws.size());
  for (const Seen& s : seen) {
    EXPECT_DOUBLE_EQ(s.got, s.want) << s.what;
    EXPECT_EQ(s.pointer, s.wantPointer) << s.what;
  }
}

// ---- the music queue -------------------------------------------------------------------------

TEST_F(ControllerTest, MusicQueuePlaysTrackZeroSixStepsAfterStartAndQueuesTheNextBeforeTheEnd) {
  std::vector<double> played;
  double queuedBefore = -9, voice = -4, nextAfterSeek = -9, alarmAfterSeek = -9, length = 0;
  GameRun r = Run({}, [&](int frame) {
    CInstance* c = Controller();
    played.push_back(var(c, v_audioplay).Real());
    if (frame == 1) queuedBefore = var(c, v_audionext).Real();
    if (frame == 7) {
      voice = var(c, v_audioinst).Real();
      length = call(b_audio_sound_length, c, c, var(c, v_audioinst)).Real();
      // Close to the end: less than 6 seconds left.
      Builtin("audio_sound_set_track_position", var(c, v_audioinst), length - 5);
    }
    if (frame == 9) {
      nextAfterSeek = var(c, v_audionext).Real();
      alarmAfterSeek = get(c, v_alarm, 11).Real();
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_EQ(queuedBefore, 0);
  ASSERT_GE(played.size(), 7u);
  EXPECT_EQ(played[4], -4);  // frame 5: still fading in nothing
  EXPECT_EQ(played[5], 0);   // frame 6: alarm 11 started track 0
  EXPECT_GE(voice, 400000);
  EXPECT_GT(length, 6);
  EXPECT_GE(nextAfterSeek, 1);
  EXPECT_LE(nextAfterSeek, 15);
  EXPECT_NE(nextAfterSeek, 13);
  EXPECT_GT(alarmAfterSeek, 290);  // a 5-second fade: 300 steps, counting down
  EXPECT_LE(alarmAfterSeek, 300);
}

TEST_F(ControllerTest, AudioGroupsLoadedAtStartAreAnnouncedOnce) {
  GameRun r = Run({}, [&](int frame) { return frame >= 240; });
  ASSERT_EQ(r.code, 0) << r.output;
  for (const char* line : {"Successfully loaded audio group 1\n", "Successfully loaded audio group 2\n"}) {
    const size_t at = r.output.find(line);
    EXPECT_NE(at, std::string::npos) << line << r.output;
    EXPECT_EQ(r.output.find(line, at + 1), std::string::npos) << line;
  }
}

// ---- the display chain -------------------------------------------------------------------

TEST_F(ControllerTest, CorrectedResolutionHoldsTheMinimumAndHandsOnToTheCamera) {
  double width = 0, height = 0, cameraAlarm = 0, fromStart = 0, display = 0;
  GameRun r = Run({}, [&](int frame) {
    CInstance* c = Controller();
    if (frame == 1) fromStart = get(c, v_alarm, 10).Real();
    if (frame == 1) display = Builtin("display_get_width").Real();
    if (frame == 2) set(c, v_alarm, Value(1), 7);
    if (frame == 4) {
      width = var(c, v_targetwidth).Real();
      height = var(c, v_targetheight).Real();
      cameraAlarm = get(c, v_alarm, 9).Real();
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(fromStart, 9);  // the watcher armed at 10 steps by the start-up, one step gone
  // The window (1280 x 720 fitted to the display's width) is above the minimum of
  // 960 x 540, so its own size becomes the target.
  const double expected = std::min(1280.0, display);
  ASSERT_GE(expected, 960);
  EXPECT_EQ(width, expected);
  EXPECT_EQ(height, 720);
  EXPECT_GT(cameraAlarm, 0);
  EXPECT_LE(cameraAlarm, 3);
  EXPECT_NE(r.output.find("Corrected resolution to " + std::to_string(int(expected)) + "x720"), std::string::npos)
      << r.output;
}

// The large pictures of single rooms are on the device from their room's start (the
// intro's before it plays) and gone in every other room; the settings screen's wait for
// the settings to be opened, and the cafe wall's preview for the level select's B-side.
TEST_F(ControllerTest, RoomsUploadTheirOwnTextureGroupsAtTheStartAndLetTheOthersGo) {
  struct Stop {
    int32_t room;
    bool checker, cafe, settings, hints, menus, keyMap;
    int32_t side = 0;   // the level select's side shown (1: the B-side)
  };
  const Stop stops[] = {
      {rm_CheckerShadow, true, false, false, false, false, false},
      {rm_CafeWall, false, true, false, false, false, false},
      {rm_Primer, false, false, false, true, false, false},
      {rm_LevelSelect, false, false, false, false, true, false},
      {rm_LevelSelect, false, true, false, false, true, false, 1},
      {rm_KeyMap, false, false, false, true, true, true},
      {rm_ThankYou, false, false, false, false, true, false},
      {rm_MullerLyer, false, false, false, false, false, false},
  };
  constexpr int kEach = 20;
  struct Seen {
    bool intro, warning, checker, cafe, settings, hints, menus, keyMap;
  };
  std::vector<Seen> seen;
  bool introAtStart = false;
  auto ready = [](const char* group) { return Builtin("texture_is_ready", group).Real() != 0; };
  GameRun r = Run({}, [&](int frame) {
    if (frame == 1) introAtStart = ready(kTextureGroupIntro);
    const int i = (frame - 3) / kEach, at = (frame - 3) % kEach;
    if (frame >= 3 && at == 0 && i < int(std::size(stops))) {
      global(v_activeset) = stops[i].side;
      room_goto(stops[i].room);
    }
    // Two frames after the goto the room has started and drawn once.
    if (frame >= 3 && at == 2 && i < int(std::size(stops)))
      seen.push_back({ready(kTextureGroupIntro), ready(kTextureGroupWarning), ready(kTextureGroupCheckerShadow),
                      ready(kTextureGroupCafeWall), ready(kTextureGroupSettingPreviews),
                      ready(kTextureGroupTutorialHints), ready(kTextureGroupMenus),
                      ready(kTextureGroupKeyMap)});
    return i >= int(std::size(stops));
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(introAtStart);  // before the intro plays
  ASSERT_EQ(seen.size(), std::size(stops));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "room " << stops[i].room);
    EXPECT_FALSE(seen[i].intro);
    EXPECT_FALSE(seen[i].warning);
    EXPECT_EQ(seen[i].checker, stops[i].checker);
    EXPECT_EQ(seen[i].cafe, stops[i].cafe);
    EXPECT_EQ(seen[i].settings, stops[i].settings);
    EXPECT_EQ(seen[i].hints, stops[i].hints);
    EXPECT_EQ(seen[i].menus, stops[i].menus);
    EXPECT_EQ(seen[i].keyMap, stops[i].keyMap);
  }
}

// The start room holds the intro's pages while the intro plays and the warning's while the
// warning does, never both: the warning's are decoded as it begins, once the intro's have
// gone.
TEST_F(ControllerTest, TheIntroAndTheWarningHoldTheirPagesOneAfterTheOther) {
  struct Seen {
    int32_t sprite;
    bool intro, warning;
  };
  std::vector<Seen> seen;
  auto ready = [](const char* group) { return Builtin("texture_is_ready", group).Real() != 0; };
  int warningFrames = 0;
  GameRun r = Run({}, [&](int) {
    CInstance* loading = instance_find(o_loading, 0);
    if (!loading) return true;
    const int32_t sprite = get(loading, v_sprite_index).I32();
    seen.push_back({sprite, ready(kTextureGroupIntro), ready(kTextureGroupWarning)});
    if (sprite == Spr::WarningScreen) ++warningFrames;
    return warningFrames >= 5 || seen.size() > 400;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(warningFrames, 5);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].sprite, Spr::Intro);
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i << ", sprite " << seen[i].sprite);
    const bool warning = seen[i].sprite == Spr::WarningScreen;
    EXPECT_EQ(seen[i].intro, !warning);
    EXPECT_EQ(seen[i].warning, warning);
  }
}

// Nothing the game draws uses depth or stencil, so none of its render targets carries a
// depth buffer: the application surface (made at the first frame's draw) and the shared
// mask surfaces alike.
TEST_F(ControllerTest, TheGamesSurfacesAreMadeWithoutDepthBuffers) {
  std::vector<std::string> withDepth;
  int surfaces = 0;
  bool sawApplicationSurface = false;
  GameRun r = Run({}, [&](int frame) {
    // A flashlight brings the last of the controller's masks.
    if (frame == 3) instance_create_depth(0, 0, 0, o_flashlight);
    if (frame != 5) return false;
    // Every surface in the table: ids keep counting across the game runs of one process,
    // so a range of small ids would miss them after an earlier test.
    std::vector<int32_t> ids;
    Surface_VisitIds([](int32_t id, void* c) { static_cast<std::vector<int32_t>*>(c)->push_back(id); }, &ids);
    for (int32_t id : ids) {
      D3DTexture* t = Surface_GetDeviceTexture(id);
      if (!t) continue;
      ++surfaces;
      sawApplicationSurface |= id == g_Surfaces.applicationSurface;
      if (t->depth) withDepth.push_back(std::to_string(id) + " (" + std::to_string(t->width) + "x" +
                                        std::to_string(t->height) + ")");
    }
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(sawApplicationSurface);
  EXPECT_GE(surfaces, 5);  // the application surface and the controller's masks
  EXPECT_TRUE(withDepth.empty()) << testing::PrintToString(withDepth);
  EXPECT_FALSE(g_Surfaces.depthEnabled);
}

// The flashlight's mask surface is held while a room has a flashlight and freed once none
// is left; a later flashlight gets it again, the same size.
TEST_F(ControllerTest, TheFlashlightMaskIsHeldOnlyWhileAFlashlightExists) {
  struct Seen {
    bool mask;
    double width, height;
  };
  std::vector<Seen> seen;
  CInstance* light = nullptr;
  GameRun r = Run({}, [&](int frame) {
    const RValue& mask = global(v_flashlight_mask);
    const bool exists = Builtin("surface_exists", mask).Real() != 0;
    if (frame == 4 || frame == 8 || frame == 12 || frame == 16)
      seen.push_back({exists, exists ? Builtin("surface_get_width", mask).Real() : 0,
                      exists ? Builtin("surface_get_height", mask).Real() : 0});
    if (frame == 5 || frame == 13) light = instance_create_depth(0, 0, 0, o_flashlight);
    if (frame == 9) instance_destroy(light);
    return frame >= 16;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].mask);  // no flashlight yet
  EXPECT_TRUE(seen[1].mask);
  EXPECT_EQ(seen[1].width, 1024);
  EXPECT_EQ(seen[1].height, 1024);
  EXPECT_FALSE(seen[2].mask);  // the flashlight went
  EXPECT_TRUE(seen[3].mask);
  EXPECT_EQ(seen[3].width, 1024);
  EXPECT_EQ(seen[3].height, 1024);
}

// The window opens at the game's 1280 x 720, narrowed to the display's width when that is
// less (the headless display is 1024 wide), and the game reads that size back.
TEST_F(ControllerTest, TheWindowOpensAtTheSizeTheGameAsksFor) {
  double width = 0, height = 0, fullscreen = -1, display = 0;
  std::string caption;
  GameRun r = Run({}, [&](int frame) {
    if (frame != 40) return false;
    width = Builtin("window_get_width").Real();
    height = Builtin("window_get_height").Real();
    fullscreen = Builtin("window_get_fullscreen").Real();
    display = Builtin("display_get_width").Real();
    caption = Builtin("window_get_caption").Text();
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_GT(display, 0);
  EXPECT_EQ(width, std::min(1280.0, display));
  EXPECT_EQ(height, 720);
  EXPECT_EQ(fullscreen, 0);
  EXPECT_EQ(caption, "Glimmerfold");
  EXPECT_EQ(r.output.find("Corrected resolution to 0x"), std::string::npos) << r.output;
}

// ---- the screenshot key ----------------------------------------------------------------------

TEST_F(ControllerTest, F6InDebugModeWritesAPngUnderScreenshots) {
  GameRun r = Run(
      {"-debug"}, [&](int frame) { return frame >= 8; },
      [&](int frame) {
        if (frame == 5) IO_OnKeyDown(117, false);
        if (frame == 6) IO_OnKeyUp(117);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  const fs::path shots = fs::path(home_.path()) / "Glimmerfold" / "Screenshots";
  ASSERT_TRUE(fs::is_directory(shots)) << r.output;
  int pngs = 0;
  for (const auto& e : fs::directory_iterator(shots)) {
    if (e.path().extension() != ".png") continue;
    ++pngs;
    const std::string bytes = ReadFile(e.path());
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
  }
  EXPECT_EQ(pngs, 1);
}

TEST_F(ControllerTest, F6OutsideDebugModeSavesNothing) {
  GameRun r = Run(
      {}, [&](int frame) { return frame >= 8; },
      [&](int frame) {
        if (frame == 5) IO_OnKeyDown(117, false);
        if (frame == 6) IO_OnKeyUp(117);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(fs::exists(fs::path(home_.path()) / "Glimmerfold" / "Screenshots"));
}

// ---- clicks, won rounds, rooms and debug keys ------------------------------------------------

TEST_F(ControllerTest, ClicksRippleUntilTheRoundIsWonThenGoOnAndSave) {
  int ripples = -1, carriers = -1, transitionsBeforeWin = -1, transitions = -1, ripplesAfterWin = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 4) {
          ripples = instance_number(o_ripple);
          carriers = instance_number(o_spatialAudio);
          transitionsBeforeWin = instance_number(o_transition);
          global(v_won) = 1;
          global(v_points) = 0;  // won, but the step is not beaten: only the room change
        }
        if (frame == 8) {
          transitions = instance_number(o_transition);
          ripplesAfterWin = instance_number(o_ripple);
        }
        return frame >= 8;
      },
      [&](int frame) {
        if (frame == 3 || frame == 7) IO_OnMouseDown(1, 300, 300);
        if (frame == 4 || frame == 8) IO_OnMouseUp(1, 300, 300);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_EQ(ripples, 1);
  EXPECT_GE(carriers, 0);
  EXPECT_EQ(transitionsBeforeWin, 0);
  EXPECT_EQ(transitions, 1);
  EXPECT_EQ(ripplesAfterWin, 1);
  EXPECT_TRUE(fs::exists(Folder() / "save.ini"));
  EXPECT_NE(r.output.find("STARTING ROOM: "), std::string::npos);
}

TEST_F(ControllerTest, RoomEndKeepsTheRandomPositionAndALevelRoomGetsItsBackButton) {
  double savedseed = -9, camx = -9, prevroom = -9;
  int backButtonsAtStart = -1, backButtons = -1, room = -1;
  GameRun r = Run({}, [&](int frame) {
    if (frame == 3) {
      backButtonsAtStart = instance_number(o_backbutton);
      global(v_randompointer) = 77;
      global(v_camx) = 5;
      room_goto(rm_MullerLyer);
    }
    if (frame == 6) {
      room = get(Controller(), v_room).I32();
      backButtons = instance_number(o_backbutton);
      savedseed = G(v_savedseed);
      camx = G(v_camx);
      prevroom = G(v_prevroom);
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_EQ(backButtonsAtStart, 0);
  EXPECT_EQ(room, rm_MullerLyer);
  EXPECT_EQ(backButtons, 1);
  EXPECT_EQ(savedseed, 77);
  EXPECT_EQ(camx, 0);
  EXPECT_EQ(prevroom, rm_Start);
  EXPECT_NE(r.output.find("ENDING ROOM: Start 77"), std::string::npos) << r.output;
  // The level's nine lines draw three entries each in their Create events and its
  // controller one, all before the room's start is logged.
  EXPECT_NE(r.output.find("STARTING ROOM: MullerLyer 105"), std::string::npos) << r.output;
}

TEST_F(ControllerTest, UltimateShuffleAtStepThreeGetsOneFlashlightOnItsOwnLayer) {
  int lights = -1, toggles = -1;
  double lightX = 0, lightY = 0;
  GameRun r = Run({}, [&](int frame) {
    if (frame == 3) {
      global(v_shufflemode) = 1;
      global(v_shuffletype) = int32_t(rm_UltimateShuffle);
      global(v_level) = 3;
      // A level of the run (the shuffle entry's own room leaves for one at once).
      room_goto(rm_MullerLyer);
    }
    if (frame == 6) {
      lights = instance_number(o_flashlight);
      toggles = instance_number(o_difficultytoggle);
      // Placed there; it glides along its path from a random point since.
      if (CInstance* light = instance_find(o_flashlight, 0)) {
        lightX = get(light, v_xstart).Real();
        lightY = get(light, v_ystart).Real();
      }
      return true;
    }
    return false;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_EQ(lights, 1);
  EXPECT_EQ(toggles, 0);  // not in endless mode
  EXPECT_EQ(lightX, 800);
  EXPECT_EQ(lightY, 400);
}

TEST_F(ControllerTest, DebugChordTogglesDeveloperModeAndF12TheOverlay) {
  double debugOn = -1, uiOff = -1, debugOff = -1, uiBack = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 4) debugOn = G(v_debug);
        if (frame == 6) uiOff = G(v_ui);
        if (frame == 9) {
          debugOff = G(v_debug);
          uiBack = G(v_ui);
        }
        return frame >= 9;
      },
      [&](int frame) {
        // F4 alone does nothing; with F3 held it switches developer mode.
        if (frame == 2) IO_OnKeyDown(115, false);
        if (frame == 3) {
          IO_OnKeyUp(115);
          IO_OnKeyDown(114, false);
        }
        if (frame == 4) IO_OnKeyDown(115, false);
        if (frame == 5) {
          IO_OnKeyUp(115);
          IO_OnKeyDown(123, false);
        }
        if (frame == 6) IO_OnKeyUp(123);
        if (frame == 7) IO_OnKeyDown(115, false);
        if (frame == 8) IO_OnKeyUp(115);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(debugOn, 1);
  EXPECT_EQ(uiOff, 0);
  EXPECT_EQ(debugOff, 0);
  EXPECT_EQ(uiBack, 1);
}

// ---- progress and the library scripts ----------------------------------------------------

TEST_F(ControllerTest, ProgressCountsBeatenStepsAndLibraryScriptsAnswerAsTheGameExpects) {
  struct Case {
    const char* what;
    double got, want;
  };
  std::vector<Case> cases;
  std::string joined, removed2d;
  GameRun r = Run({}, [&](int frame) {
    if (frame != 2) return false;
    CInstance* c = Controller();
    auto num = [&](const char* what, const Value& v, double want) { cases.push_back({what, v.Real(), want}); };
    global(v_level) = 3;
    global(v_points) = 10;
    controller::SaveScore(c, c, int32_t(rm_Ponzo));
    num("savescore", global(v_progress).At(rm_Ponzo), 60);
    num("count after savescore", controller::CountCompletedDifficulties(), 2);
    global(v_progress).Elem(rm_Ponzo) = 124;
    num("count 124", controller::CountCompletedDifficulties(), 4);
    global(v_completed).Elem(rm_CafeWall) = -1;
    num("count completed", controller::CountCompletedDifficulties(), 9);
    num("endless locked", controller::EndlessUnlocked(), 0);
    global(v_set_unlock_all) = 1;
    num("endless unlock all", controller::EndlessUnlocked(), 1);
    num("even 4", controller::Even(4), 1);
    num("even 3", controller::Even(3), 0);
    num("even -2", controller::Even(-2), 1);
    num("even 2.5", controller::Even(2.5), 0);
    num("rect edge", controller::PointInRotatedRectangle(110, 100, 100, 100, -5, 10, 5, 5, 0), 1);
    num("rect out", controller::PointInRotatedRectangle(111, 100, 100, 100, 5, 10, 5, 5, 0), 0);
    num("rect 90", controller::PointInRotatedRectangle(100, 90, 100, 100, 0, 10, 1, 1, 90), 1);
    num("rect 90 short", controller::PointInRotatedRectangle(100, 90, 100, 100, 0, 9, 1, 1, 90), 0);
    const Value a = array_of(10, 20, 30);
    const Value without = controller::ArrayRemove(a, 1.000001);
    num("remove length", Value(without.Length()), 2);
    num("remove keeps", without.At(1), 30);
    num("remove outside", Value(controller::ArrayRemove(a, 7).Length()), 3);
    const Value pushed = controller::ArrayPush(a, 40);
    num("push length", Value(pushed.Length()), 4);
    num("push leaves caller", Value(a.Length()), 3);
    joined = controller::StringTogether({"a", 2, 1.5});
    Value grid = Value::Array();
    grid.Elem(0, 0) = 1;
    grid.Elem(0, 1) = 2;
    grid.Elem(1, 0) = 2;
    const Value left = controller::ArrayRemove2D(grid, 2);
    removed2d = text(left);
    num("remove_2d rows", Value(left.Height()), 1);
    return true;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.what;
  EXPECT_EQ(joined, "a21.50");
  EXPECT_NE(r.output.find("0-1: 2 removed from array."), std::string::npos);
  EXPECT_LT(r.output.find("0-1: 2 removed from array."), r.output.find("1-0: 2 removed from array."));
}

}  // namespace

namespace {

// Every variable the game reads is set first, by its object's Create or the controller's,
// and the objects it reads through have an instance: a tour of every room (the level select with its settings open and its credits shown, the
// key-map room, each level under focus control and the pointer) reads none unset.
TEST_F(ControllerTest, NoVariableIsReadBeforeItIsSet) {
  kit::g_reportUnsetReads = true;
  std::vector<int32_t> rooms = {rm_LevelSelect, rm_KeyMap, rm_ThankYou, rm_Primer};
  for (int32_t r = rm_MullerLyer; r <= rm_UltimateShuffle; ++r) rooms.push_back(r);
  constexpr int kEach = 60;
  const int end = 3 + int(rooms.size()) * kEach;
  GameRun r = Run(
      {},
      [&](int frame) {
        const int i = (frame - 3) / kEach, at = (frame - 3) % kEach;
        if (frame >= 3 && i < int(rooms.size()) && at == 0) room_goto(rooms[i]);
        CInstance* k = instance_find(o_KORVATEL, 0);
        // Two reads the test makes on purpose, each reported once: a variable the
        // controller never sets, and one of an object with no instance in the room.
        if (frame == 2 || frame == 4) {
          const Value never = var(k, v_circleheld);
          const Value none = get_on(o_thankyou, v_circleheld);
        }
        if (frame >= 3 && i < int(rooms.size()) && at == 20 && k) input::UseFocusControl(k, k);
        if (frame >= 3 && i < int(rooms.size()) && rooms[i] == rm_LevelSelect && k) {
          if (at == 25) menus::MenuState(k, k, 1), settings::ShowSettings(k, k, true);
          if (at == 40) settings::ShowSettings(k, k, false), menus::MenuState(k, k, 2);
        }
        return frame >= end;
      },
      [&](int frame) {
        const int at = (frame - 3) % kEach;
        // A few keys and clicks in every room: directions, confirm, and the pointer.
        if (frame >= 3) {
          if (at == 22) IO_OnKeyDown(39, false);
          if (at == 23) IO_OnKeyUp(39);
          if (at == 26) IO_OnKeyDown(40, false);
          if (at == 27) IO_OnKeyUp(40);
          if (at == 45) IO_OnMouseMove(640, 360);
          if (at == 46) IO_OnMouseDown(1, 640, 360);
          if (at == 47) IO_OnMouseUp(1, 640, 360);
        }
      });
  kit::g_reportUnsetReads = false;
  std::string reads;
  for (const char* what : {"not set before reading it", "read with no instance to read it from"}) {
    for (size_t p = r.output.find(what); p != std::string::npos; p = r.output.find(what, p + 1)) {
      const size_t start = r.output.rfind('\n', p) + 1;
      reads += r.output.substr(start, r.output.find('\n', p) - start) + "\n";
    }
  }
  EXPECT_EQ(reads,
            "Variable o_KORVATEL.circleheld not set before reading it (read as 0).\n"
            "Variable o_thankyou.circleheld read with no instance to read it from (read as 0).\n")
      << "frames: " << r.frames;
}

}  // namespace
