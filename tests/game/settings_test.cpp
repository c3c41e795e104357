// The settings screen on the built data file, in this process: the display scale and zoom,
// the settings button and its screen, the sliders (music, brightness, difficulty), the
// toggles, the delete-save button and the focus manager's walk over every widget, each
// driven by injected pointer, keys and pad as a player would. Fullscreen and zoom need a
// window larger than the headless display allows: they run under Xvfb.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game_run.h"
#include "platform/pads.h"
#include "room_view.h"
#include "screen_tour.h"
#include "scripts.h"
#include "support/game_pointer.h"
#include "support/run_program.h"

namespace {

using namespace kit;
using gametest::Builtin;
using gametest::GameRun;
namespace fs = std::filesystem;

constexpr int kGo = 3;          // the frame in which a test sends the game to the level select
constexpr int kOpen = 90;       // every button has slid in: the settings button is clicked
constexpr int kOpened = 120;    // the camera has slid to the settings screen
constexpr int kKeySpace = 32, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

CInstance* Controller() { return instance_find(o_KORVATEL, 0); }
// The current room; -1 while no controller exists (it restarts the game by going away).
int32_t Room() {
  CInstance* k = Controller();
  return k ? get(k, v_room).I32() : -1;
}

// Pointer input on room points, through the view the last frame drew.
void MoveTo(double rx, double ry) {
  int x = 0, y = 0;
  gamepointer::ToWindow(rx, ry, &x, &y);
  IO_OnMouseMove(x, y);
}
void Down(double rx, double ry) {
  int x = 0, y = 0;
  gamepointer::ToWindow(rx, ry, &x, &y);
  IO_OnMouseMove(x, y);
  IO_OnMouseDown(1, x, y);
}
void Up(double rx, double ry) {
  int x = 0, y = 0;
  gamepointer::ToWindow(rx, ry, &x, &y);
  IO_OnMouseMove(x, y);
  IO_OnMouseUp(1, x, y);
}
// A click on an instance where it stands now: moved at `at` - 1, down at `at`, up after.
void ClickOn(int frame, int at, int32_t object) {
  CInstance* i = instance_find(object, 0);
  if (!i || frame < at - 1 || frame > at + 1) return;
  const double x = get(i, v_x).Real(), y = get(i, v_y).Real();
  if (frame == at - 1) MoveTo(x, y);
  if (frame == at) Down(x, y);
  if (frame == at + 1) Up(x, y);
}

// The settings screen opened by its button, as a player does.
void OpenSettings(int frame) {
  if (frame == kGo) room_goto(rm_LevelSelect);
  ClickOn(frame, kOpen, o_settingstoggle);
}

double MenuState() { return menus::MenuState(Controller(), Controller()); }

// Where a slider stands in the room (its track's left end and its line), as placed.
void SliderAt(int32_t object, double* x, double* y) {
  if (CInstance* s = instance_find(object, 0)) {
    *x = get(s, v_x).Real();
    *y = get(s, v_y).Real();
  }
}

class SettingsTest : public gametest::GameRunTest {
protected:
  bool SaveExists() const { return fs::exists(Folder() / "save.ini"); }
};

// ---- display scale -----------------------------------------------------------------------

TEST_F(SettingsTest, ScaleFollowsTheTargetSizeSnapsToTwentiethsAndZoomsOnlyAboveOne) {
  struct Case {
    double w, h, zoom;
    bool noscale;
    double scale, snapped, zoomed;
  };
  const Case cases[] = {
      {1920, 1080, 0, false, 1.5, 1.5, 1},            // the remainder 0.0499.. counts as none
      {1920, 1080, 1, false, 1.5, 1.5, 1.5},
      {1366, 768, 1, false, 768.0 / 720, 1.05, 1.05},
      {2560, 1440, 0.5, false, 2, 2, 1.5},
      {2560, 1440, 0, false, 2, 2, 1},
      {1000, 600, 1, false, 1000.0 / 1280, 0.75, 0.75},  // below 1: never zoomed, only rounded
      {2560, 1440, 1, true, 1, 1, 1},                     // "-noscale"
  };
  std::vector<std::vector<double>> got;
  std::vector<double> alarms;
  GameRun r = Run({}, [&](int frame) {
    if (frame != 2) return false;
    CInstance* k = Controller();
    for (const Case& c : cases) {
      var(k, v_targetwidth) = c.w;
      var(k, v_targetheight) = c.h;
      global(v_compatiblescale) = c.noscale ? 1 : 0;
      got.push_back({settings::WindowScale(false), settings::WindowScale(true), settings::ZoomScale(c.zoom)});
    }
    global(v_compatiblescale) = 0;
    settings::RestartRescaling(5);
    for (int a : {7, 8, 9, 10}) alarms.push_back(get(k, v_alarm, a).Real());
    return true;
  });
  ASSERT_EQ(got.size(), std::size(cases)) << r.output;
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i][0], cases[i].scale, 1e-9);
    EXPECT_NEAR(got[i][1], cases[i].snapped, 1e-9);
    EXPECT_NEAR(got[i][2], cases[i].zoomed, 1e-9);
  }
  // The chain starts again at its size correction; its pending steps are cancelled.
  EXPECT_EQ(alarms, (std::vector<double>{5, -1, -1, -1}));
}

// The headless display is narrower than the design size: the controller fits the whole
// 1280-wide view into the window at the scale the window allows.
TEST_F(SettingsTest, ControllerFitsTheViewToANarrowWindowAfterStart) {
  double width = 0, height = 0, scale = 0, windowW = 0, windowH = 0;
  GameRun r = Run({}, [&](int frame) {
    if (frame < 60) return false;
    const Value cam = Builtin("view_get_camera", 0);
    width = Builtin("camera_get_view_width", cam).Real();
    height = Builtin("camera_get_view_height", cam).Real();
    windowW = Builtin("window_get_width").Real();
    windowH = Builtin("window_get_height").Real();
    scale = global(v_scale).Real();
    return true;
  });
  ASSERT_GT(windowW, 0) << r.output;
  const double expected = std::floor(std::min(windowW / 1280, windowH / 720) * 20 + 1e-6) / 20;
  EXPECT_NEAR(scale, std::min(expected, 1.0), 1e-9);
  EXPECT_NEAR(width, windowW / scale, 1e-3);
  EXPECT_NEAR(height, windowH / scale, 1e-3);
}

// ---- the settings button and its screen --------------------------------------------------

TEST_F(SettingsTest, SettingsButtonOpensTheScreenWithItsWidgetsAndClosesItSaving) {
  struct Seen {
    double state = -1, camtarget = 0, sliders = -1, toggles = -1, panel = -1, levelButtonFocus = -1, back = -1,
           visited = -1;
    int placeholders = 0, placeholdersOut = 0;
    bool saved = false;
  };
  auto look = [&](Seen* s) {
    s->state = MenuState();
    s->camtarget = get_on(o_levelselect, v_camtarget).Real();
    s->sliders = get_on(o_musicslider, v_visible).Real() + get_on(o_brightnessslider, v_visible).Real();
    s->toggles = get_on(o_audiotoggle, v_visible).Real() + get_on(o_deletebutton, v_visible).Real();
    s->panel = get_on(o_settingsbackground, v_show).Real();
    s->back = get_on(o_backbutton, v_visible).Real();
    s->visited = global(v_visitedsettings).Real();
    s->levelButtonFocus = -1;
    for (int32_t i = 0; i < instance_number(o_levelsparent); ++i) {
      CInstance* b = instance_find(o_levelsparent, i);
      if (gt(var(b, v_target), 0)) s->levelButtonFocus = var(b, v_unfocusable).Real();
      if (ne(var(b, v_locked), 0)) {
        ++s->placeholders;
        if (truthy(var(b, v_unfocusable))) ++s->placeholdersOut;
      }
    }
  };
  Seen before, open, closed;
  bool savedWhileOpen = true;
  const int kClose = kOpened + 5;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == kOpen - 2) look(&before);
        if (frame == kOpened) {
          look(&open);
          savedWhileOpen = SaveExists();
        }
        if (frame == kClose + 5) {
          look(&closed);
          closed.saved = SaveExists();
          return true;
        }
        return false;
      },
      [&](int frame) {
        OpenSettings(frame);
        ClickOn(frame, kClose, o_settingstoggle);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(before.state, 0);
  EXPECT_EQ(before.sliders, 0);
  EXPECT_EQ(before.toggles, 0);
  EXPECT_EQ(before.levelButtonFocus, 0);
  EXPECT_EQ(before.visited, 0);

  EXPECT_EQ(open.state, 1) << r.output;
  EXPECT_EQ(open.camtarget, -1280);
  EXPECT_EQ(open.sliders, 2);
  EXPECT_EQ(open.toggles, 2);
  EXPECT_EQ(open.panel, 1);
  EXPECT_EQ(open.back, 1);
  EXPECT_EQ(open.levelButtonFocus, 1);
  // A fresh save: every level but the tutorial is a locked placeholder, and none of them
  // can take the focus while the settings cover the grid.
  EXPECT_GT(open.placeholders, 10);
  EXPECT_EQ(open.placeholdersOut, open.placeholders);
  EXPECT_EQ(before.placeholdersOut, 0);
  EXPECT_EQ(closed.placeholdersOut, 0);
  EXPECT_EQ(open.visited, 1);
  EXPECT_FALSE(savedWhileOpen) << "opening never saves";

  EXPECT_EQ(closed.state, 0);
  EXPECT_EQ(closed.camtarget, 0);
  EXPECT_EQ(closed.sliders, 0);
  EXPECT_EQ(closed.toggles, 0);
  EXPECT_EQ(closed.panel, 0);
  EXPECT_EQ(closed.back, 0);
  EXPECT_EQ(closed.levelButtonFocus, 0);
  EXPECT_TRUE(closed.saved);
}

// ---- sliders -----------------------------------------------------------------------------

// The music knob dragged under the pointer: group 1's gain follows at once, the closing
// of the screen saves it, and the next start reads it back and applies it.
TEST_F(SettingsTest, MusicSliderSetsTheMusicGroupsGainAndTheValueSurvivesARestart) {
  double sliderX = 0, sliderY = 0;  // track from x + 25 to x + 175
  auto knobX = [&] { return sliderX + 25 + 0.7 * 150; };
  auto targetX = [&] { return sliderX + 25 + 0.3 * 150; };
  const int kPress = kOpened, kRelease = kOpened + 15, kClose = kOpened + 20;
  double volume = -1, gain = -1, effects = -1, label = -1;
  std::string labelText;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == kRelease) {
          volume = global(v_set_musicvolume).Real();
          gain = Builtin("audio_sound_get_gain", 0).Real();
          effects = Builtin("audio_sound_get_gain", 17).Real();
          labelText = text(get_on(o_musicslider, v_text));
          label = std::atof(labelText.c_str());
        }
        return frame >= kClose + 3;
      },
      [&](int frame) {
        OpenSettings(frame);
        if (frame == kPress - 1) SliderAt(o_musicslider, &sliderX, &sliderY);
        if (frame == kPress - 1) MoveTo(knobX(), sliderY);
        if (frame == kPress) Down(knobX(), sliderY);
        if (frame > kPress && frame < kRelease) MoveTo(targetX(), sliderY);
        if (frame == kRelease) Up(targetX(), sliderY);
        ClickOn(frame, kClose, o_settingstoggle);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NEAR(volume, 0.3, 0.01) << r.output;
  EXPECT_NEAR(gain, volume, 1e-6);
  EXPECT_NEAR(effects, 0.7, 1e-6) << "the effects keep their own gain";
  EXPECT_EQ(label, std::round(volume * 100)) << labelText;

  double loaded = -1, loadedGain = -1;
  r = Run({}, [&](int frame) {
    if (frame < 5) return false;
    loaded = global(v_set_musicvolume).Real();
    loadedGain = Builtin("audio_sound_get_gain", 0).Real();
    return true;
  });
  EXPECT_NEAR(loaded, volume, 1e-6) << ReadFile(Folder() / "settings.ini");
  EXPECT_NEAR(loadedGain, volume, 1e-6);
}

// Brightness reaches every drawing through the shader's "Position": the black of the
// settings panel is drawn lighter by the brightness itself.
TEST_F(SettingsTest, BrightnessSliderShiftsWhatTheShaderDraws) {
  double sliderX = 0, sliderY = 0;                    // track from x + 50 to x + 470
  constexpr double kProbeX = -1000, kProbeY = 30;     // only the panel's black is drawn here
  const int kPress = kOpened, kRelease = kOpened + 12;
  int32_t darkBefore = -1, darkAfter = -1;
  double brightness = -1;
  std::string label;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == kPress - 1) darkBefore = gametest::RoomView::Pixel(kProbeX, kProbeY);
        if (frame == kRelease + 3) {
          brightness = global(v_brightness).Real();
          label = text(get_on(o_brightnessslider, v_text));
          darkAfter = gametest::RoomView::Pixel(kProbeX, kProbeY);
          return true;
        }
        return false;
      },
      [&](int frame) {
        OpenSettings(frame);
        if (frame == kPress - 1) SliderAt(o_brightnessslider, &sliderX, &sliderY);
        if (frame == kPress - 1) MoveTo(sliderX + 260, sliderY);
        if (frame == kPress) Down(sliderX + 260, sliderY);
        if (frame > kPress && frame < kRelease) MoveTo(sliderX + 600, sliderY);  // past the end
        if (frame == kRelease) Up(sliderX + 600, sliderY);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NEAR(brightness, 0.05, 1e-9);
  EXPECT_EQ(label, "+0.50");
  EXPECT_EQ(darkBefore, 0);
  // 0.05 of full scale in every channel.
  for (int shift : {0, 8, 16}) EXPECT_NEAR((darkAfter >> shift) & 0xFF, 13, 1) << std::hex << darkAfter;
}

// Keys move a held slider by its key step per frame and stop at the ends without a tick;
// the difficulty slider maps its place onto the multiplier and recolours and resizes the
// previews' second pieces.
TEST_F(SettingsTest, DifficultySliderFollowsKeysAndRedrawsItsPreviews) {
  double startPercent = -1, startLabel = -1, d = -1, inner1 = -1, inner0 = -1, fake = -1, radius1 = -1, radius0 = -1;
  double atZero = -1;
  bool large1 = false;
  int ticksAtZero = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        CInstance* s = instance_find(o_difficultyslider, 0);
        if (frame == kOpened - 1) {
          startPercent = var(s, v_percent).Real();
          startLabel = std::atof(text(var(s, v_text)).c_str());
          input::UseFocusControl(Controller(), Controller());
          input::MoveFocus(Controller(), Controller(), id_of(s));
        }
        if (frame == kOpened + 20) {
          d = global(v_diffmultiplier).Real();
          CInstance* c0 = instance_find(o_colorparent, 0);
          CInstance* c1 = instance_find(o_colorparent, 1);
          inner0 = var(c0, v_innercolor).Real();
          inner1 = var(c1, v_innercolor).Real();
          fake = var(s, v_fakecolor).Real();
          radius0 = var(instance_find(o_ebbinghaus, 0), v_r).Real();
          radius1 = var(instance_find(o_ebbinghaus, 1), v_r).Real();
          large1 = truthy(var(instance_find(o_ebbinghaus, 1), v_outcirclemode));
        }
        if (frame == kOpened + 21) var(s, v_percent) = 0;
        if (frame == kOpened + 25) {
          atZero = var(s, v_percent).Real();
          ticksAtZero = instance_number(o_spatialAudio);
        }
        return frame >= kOpened + 26;
      },
      [&](int frame) {
        OpenSettings(frame);
        // Confirm holds the focused slider; right moves it for ten frames.
        if (frame == kOpened) IO_OnKeyDown(kKeySpace, false);
        if (frame == kOpened + 2) IO_OnKeyDown(kKeyRight, false);
        if (frame == kOpened + 12) IO_OnKeyUp(kKeyRight);
        if (frame == kOpened + 21) IO_OnKeyDown(kKeyLeft, false);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NEAR(startPercent, 0.5, 1e-9);
  EXPECT_EQ(startLabel, 125);
  EXPECT_NEAR(d, 0.5 + 1.5 * (0.5 + 10 * 0.006), 1e-6) << r.output;
  EXPECT_EQ(inner1, fake);
  EXPECT_NE(inner0, fake);
  // The illusion hides the difference: larger inside large circles, smaller inside small.
  EXPECT_NEAR(radius1, 30 + (large1 ? 3.5 : -3.5) * d, 1e-6);
  EXPECT_EQ(radius0, 30);
  EXPECT_EQ(atZero, 0);
  EXPECT_EQ(ticksAtZero, 0) << "holding left at 0 plays no tick";
}

// Held at an end of its track in the level select for more than 300 steps, a slider opens
// its hidden extra once: the brightness and difficulty sliders a wider range, the effects
// slider its joke sound mode. Short of that, nothing opens. The count starts at 290 so the
// test runs only the steps around the limit.
TEST_F(SettingsTest, SlidersHeldAtAnEndOpenTheirExtraAfterTheHold) {
  struct Case {
    const char* name;
    int32_t object;
    double end;
    bool (*opened)(CInstance* s);
  };
  const Case cases[] = {
      {"brightness", o_brightnessslider, 0,
       [](CInstance* s) { return eq(var(s, v_factor), var(s, v_largefactor)); }},
      {"effects", o_sfxslider, 1, [](CInstance*) { return truthy(global(v_fartmode)); }},
      {"difficulty", o_difficultyslider, 1, [](CInstance* s) { return truthy(var(s, v_largerrange)); }},
  };
  constexpr int kHeld = kOpened + 2, kShort = kHeld + 8, kLong = kHeld + 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int opened = -1, openedEarly = -1;
    GameRun r = Run(
        {},
        [&](int frame) {
          CInstance* s = instance_find(c.object, 0);
          if (!s) return frame > kLong;
          if (frame == kOpened - 1) {
            input::UseFocusControl(Controller(), Controller());
            input::MoveFocus(Controller(), Controller(), id_of(s));
          }
          if (frame >= kHeld) var(s, v_percent) = c.end;
          if (frame == kHeld) var(s, v_heldtimer) = 290;
          if (frame == kShort) openedEarly = c.opened(s);
          if (frame == kLong) opened = c.opened(s);
          return frame >= kLong;
        },
        [&](int frame) {
          OpenSettings(frame);
          if (frame == kOpened) IO_OnKeyDown(kKeySpace, false);  // confirm holds the slider
        });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(openedEarly, 0);
    EXPECT_EQ(opened, 1);
  }
}

// ---- toggles -----------------------------------------------------------------------------

// A click flips the toggle's setting once and applies it; the sound and dark-mode toggles
// save at once, the cursor and number toggles wait for the next save. A press that began
// elsewhere flips nothing.
TEST_F(SettingsTest, ToggleClickFlipsItsSettingOnceAndSavesOnlyWhereItShould) {
  struct Case {
    int32_t object;
    const GameVarRef* setting;
    bool saves;
  };
  const Case cases[] = {
      {o_audiotoggle, &v_set_audio, true},
      {o_darkmodetoggle, &v_darkmode, true},
      {o_cursortoggle, &v_set_cursor, false},
      {o_numbertoggle, &v_showids, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    fs::remove_all(Folder());
    double before = -1, after = -1, afterStray = -1, cursor = -2, master = -1;
    bool saved = false, burst = false;
    const int kClick = kOpened, kStray = kOpened + 10;
    GameRun r = Run(
        {},
        [&](int frame) {
          if (frame == kClick - 1) before = global(*c.setting).Real();
          if (frame == kClick + 2) {
            after = global(*c.setting).Real();
            saved = SaveExists();
            burst = instance_exists(o_settingenable) || instance_exists(o_settingdisable);
            cursor = get(Controller(), v_cursor_sprite).Real();
            master = Builtin("audio_get_master_gain", 0).Real();
          }
          if (frame == kStray + 2) afterStray = global(*c.setting).Real();
          return frame >= kStray + 2;
        },
        [&](int frame) {
          OpenSettings(frame);
          ClickOn(frame, kClick, c.object);
          // Pressed on the settings panel's empty part, released over the toggle.
          if (frame == kStray - 1) MoveTo(-1000, 30);
          if (frame == kStray) Down(-1000, 30);
          if (frame == kStray + 1) {
            CInstance* t = instance_find(c.object, 0);
            Up(get(t, v_x).Real(), get(t, v_y).Real());
          }
        });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(after, 1 - before) << r.output;
    EXPECT_EQ(afterStray, after);
    EXPECT_EQ(saved, c.saves);
    EXPECT_TRUE(burst);
    if (c.object == o_cursortoggle) {
      EXPECT_EQ(cursor, after ? 30 : -1);
    }
    if (c.object == o_audiotoggle) {
      EXPECT_EQ(master, after);
    }
  }
}

// ---- the delete-save button --------------------------------------------------------------

TEST_F(SettingsTest, HoldingDeleteForItsCountdownMovesTheSaveAsideAndStartsFresh) {
  for (const int held : {359, 360}) {
    SCOPED_TRACE(held);
    fs::remove_all(Folder());
    WriteFile("save.ini", "[MullerLyer]\nCompleted=\"0.000000\"\nProgress=\"125.000000\"\n");
    const int kPress = kOpened;
    double completedBefore = -1, timeheldMid = -1, completedAfter = 0;
    int ticks = 0, restartedAt = -1;
    bool stillSaved = false;
    GameRun r = Run(
        {},
        [&](int frame) {
          if (frame == kPress - 1) completedBefore = global(v_completed).At(rm_MullerLyer).Real();
          if (frame == kPress + 100) timeheldMid = get_on(o_deletebutton, v_timeheld).Real();
          if (frame > kPress && frame <= kPress + held + 1 && instance_exists(o_deletebutton)) {
            const double t = get_on(o_deletebutton, v_timeheld).Real();
            if (std::fmod(t, 60) == 55) ++ticks;
          }
          if (restartedAt < 0 && frame > kPress && Room() == rm_Start) {
            restartedAt = frame;
            completedAfter = global(v_completed).At(rm_MullerLyer).Real();
          }
          if (frame == kPress + held + 10) {
            stillSaved = SaveExists();
            return true;
          }
          return false;
        },
        [&](int frame) {
          OpenSettings(frame);
          CInstance* b = instance_find(o_deletebutton, 0);
          if (b && frame == kPress - 1) MoveTo(get(b, v_x).Real(), get(b, v_y).Real());
          if (b && frame == kPress) Down(get(b, v_x).Real(), get(b, v_y).Real());
          // The pointer may wander off: only the release ends the hold.
          if (frame == kPress + 50) MoveTo(-1000, 30);
          if (frame == kPress + held) Up(-1000, 30);
        });
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(completedBefore, 0);
    EXPECT_EQ(timeheldMid, 101) << "the press's own step counts";
    if (held == 359) {
      EXPECT_EQ(restartedAt, -1);
      EXPECT_TRUE(stillSaved);
      EXPECT_FALSE(fs::exists(Folder() / "deletedSave.ini"));
    } else {
      EXPECT_GT(restartedAt, 0) << r.output;
      EXPECT_EQ(completedAfter, -2) << "a fresh start: the level is not beaten";
      EXPECT_FALSE(stillSaved);
      const std::string moved = ReadFile(Folder() / "deletedSave.ini");
      EXPECT_NE(moved.find("[MullerLyer]"), std::string::npos) << moved;
    }
    EXPECT_EQ(ticks, 6) << "a tick five steps before each second and before the end";
  }
}

// ---- the screen's layout -------------------------------------------------------------------

// A rectangle in room coordinates and what it shows.
struct Box {
  double l = 0, t = 0, r = 0, b = 0;
  std::string what;
};
std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << b.what << " (" << b.l << ", " << b.t << ") - (" << b.r << ", " << b.b << ")";
}
bool Meets(const Box& a, const Box& b) { return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b; }
bool Holds(const Box& outer, const Box& a) { return a.l >= outer.l && a.r <= outer.r && a.t >= outer.t && a.b <= outer.b; }

// Where an instance's sprite shows (`sprite` for one it draws itself at its place).
Box SpriteBox(CInstance* i, const std::string& what, int32_t sprite = -1) {
  if (sprite < 0) sprite = get(i, v_sprite_index).I32();
  const double xs = sprite == get(i, v_sprite_index).I32() ? get(i, v_image_xscale).Real() : 1;
  const double ys = sprite == get(i, v_sprite_index).I32() ? get(i, v_image_yscale).Real() : 1;
  const double x = get(i, v_x).Real() - Builtin("sprite_get_xoffset", sprite).Real() * xs;
  const double y = get(i, v_y).Real() - Builtin("sprite_get_yoffset", sprite).Real() * ys;
  return {x, y, x + Builtin("sprite_get_width", sprite).Real() * xs, y + Builtin("sprite_get_height", sprite).Real() * ys,
          what};
}
Box Around(CInstance* i, double r, const std::string& what) {
  const double x = get(i, v_x).Real(), y = get(i, v_y).Real();
  return {x - r, y - r, x + r, y + r, what};
}

std::vector<Box> All(int32_t object, const std::string& what, const std::function<Box(CInstance*, std::string)>& box) {
  std::vector<Box> out;
  for (int32_t k = 0; k < instance_number(object); ++k)
    out.push_back(box(instance_find(object, k), what + " " + std::to_string(k + 1)));
  return out;
}

// The preview toggles, with how far left of themselves they show their picture.
struct Previewed {
  int32_t object;
  double dx;
  const char* what;
};
constexpr Previewed kPreviewed[] = {{o_darkmodetoggle, 120, "dark-mode toggle"},
                                    {o_unlockalltoggle, 100, "unlock-all toggle"},
                                    {o_cursortoggle, 170, "cursor toggle"},
                                    {o_numbertoggle, 50, "numbers toggle"}};
// The black box behind a preview toggle's picture.
Box PreviewBox(CInstance* t, double dx, const std::string& what) {
  const double px = get(t, v_x).Real() - dx, py = get(t, v_y).Real() - 270;
  return {px - 330, py - 190, px + 330, py + 190, what + "'s preview"};
}

// The settings screen as it stands once open: the pictures each slider's panel frame
// holds, the toggles whose previews pop up over the screen, and the delete button's
// countdown. What one widget shows must not run through another's.
TEST_F(SettingsTest, WhatTheWidgetsShowStaysClearOfEachOther) {
  std::vector<Box> pictures, toggles, frames, previews, countdown, screen;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame != kOpened) return false;
        const auto sprite = [](CInstance* i, const std::string& w) { return SpriteBox(i, w); };
        for (const Box& b : All(o_ebbinghaus, "Ebbinghaus figure", [](CInstance* i, const std::string& w) {
               return Around(i, var(i, v_dist).Real() + var(i, v_outerr).Real(), w);
             }))
          pictures.push_back(b);
        for (const Box& b : All(o_colorparent, "colour patch", sprite)) pictures.push_back(b);
        for (const Box& b : All(o_circle, "brightness circle",
                                [](CInstance* i, const std::string& w) { return Around(i, 100, w); }))
          pictures.push_back(b);
        for (const Box& b : All(o_hermannbrighttest, "calibration grid",
                                [](CInstance* i, const std::string& w) { return SpriteBox(i, w, 2); }))
          pictures.push_back(b);
        for (const Box& b : All(o_brightnessguide, "brightness guide", sprite)) pictures.push_back(b);
        const std::pair<int32_t, const char*> buttons[] = {
            {o_audiotoggle, "sound toggle"},     {o_darkmodetoggle, "dark-mode toggle"},
            {o_unlockalltoggle, "unlock-all toggle"}, {o_cursortoggle, "cursor toggle"},
            {o_numbertoggle, "numbers toggle"},  {o_deletebutton, "delete button"},
            {o_settingstoggle, "settings button"}, {o_keymapredirect, "key-map button"},
            {o_fullscreentoggle, "fullscreen toggle"}};
        for (const auto& [object, what] : buttons)
          if (CInstance* i = instance_find(object, 0)) toggles.push_back(SpriteBox(i, what));
        for (int32_t k = 0; k < instance_number(o_baseslider); ++k) {
          CInstance* s = instance_find(o_baseslider, k);
          if (!truthy(var(s, v_bordervisible))) continue;
          const double x = get(s, v_x).Real(), y = get(s, v_y).Real();
          frames.push_back({x + var(s, v_rx1).Real(), y + var(s, v_ry1).Real(), x + var(s, v_rx2).Real(),
                            y + var(s, v_ry2).Real(),
                            std::string(Builtin("object_get_name", get(s, v_object_index)).Text()) + "'s frame"});
        }
        for (const Previewed& p : kPreviewed)
          if (CInstance* t = instance_find(p.object, 0)) previews.push_back(PreviewBox(t, p.dx, p.what));
        if (CInstance* d = instance_find(o_deletebutton, 0)) {
          const double x = get(d, v_x).Real(), y = get(d, v_y).Real();
          countdown.push_back({x - 70, y - 70, x + 70, y + 70, "delete button's pie"});
          Builtin("draw_set_font", 0);
          const double dw = Builtin("string_width", "6").Real(), dh = Builtin("string_height", "6").Real();
          countdown.push_back({x - dw / 2 - 1, y - 80, x + dw / 2 + 1, y - 80 + dh + 1, "delete countdown"});
          Builtin("draw_set_font", 2);
          const Value hint = global(v_l_hold_button);
          const double hw = Builtin("string_width", hint).Real(), hh = Builtin("string_height", hint).Real();
          countdown.push_back({x - hw / 2 - 1, y - 120, x + hw / 2 + 1, y - 120 + hh + 1, "delete hint"});
        }
        screen.push_back({-1280, 0, 0, 720, "settings screen"});
        return true;
      },
      OpenSettings);
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(pictures.size(), 10u);
  ASSERT_EQ(toggles.size(), 9u);
  ASSERT_EQ(frames.size(), 3u) << "difficulty, brightness and zoom";
  ASSERT_EQ(previews.size(), 4u);
  ASSERT_EQ(countdown.size(), 3u);

  // A panel frame holds a picture or a button whole or leaves it out; it never runs
  // through one.
  for (const Box& f : frames) {
    for (const Box& p : pictures) EXPECT_TRUE(Holds(f, p) || !Meets(f, p)) << f << " runs through the " << p;
    for (const Box& t : toggles) EXPECT_TRUE(Holds(f, t) || !Meets(f, t)) << f << " runs through the " << t;
  }
  // Every picture lies in a panel frame: the screen shows which slider it belongs to.
  for (const Box& p : pictures) {
    bool held = false;
    for (const Box& f : frames) held = held || Holds(f, p);
    EXPECT_TRUE(held) << p << " lies in no slider's panel";
  }
  // A preview covers none of the settings toggles: the ones beside it stay in sight. (It
  // reaches 460 pixels up and 330 either side of a point left of its toggle: it lies over
  // the sliders and the button block above whatever row the toggles take.)
  for (const Box& v : previews) {
    EXPECT_TRUE(Holds(screen[0], v)) << v << " leaves the screen";
    for (const Box& t : toggles) {
      if (t.what == "settings button" || t.what == "key-map button" || t.what == "fullscreen toggle") continue;
      EXPECT_FALSE(Meets(v, t)) << v << " covers the " << t;
    }
  }
  // The countdown, its hint and the full pie meet nothing but the button itself.
  for (const Box& c : countdown) {
    EXPECT_TRUE(Holds(screen[0], c)) << c << " leaves the screen";
    for (const Box& t : toggles)
      if (t.what != "delete button") EXPECT_FALSE(Meets(c, t)) << c << " meets the " << t;
    for (const Box& p : pictures) EXPECT_FALSE(Meets(c, p)) << c << " meets the " << p;
  }
}

// A preview, while its toggle has the pointer, is a black box with its picture in the
// middle: nothing of the screen under it shows through, not even the pieces' numbers.
TEST_F(SettingsTest, APreviewHidesWhatLiesUnderIt) {
  constexpr int kHover = 30;  // steps on each toggle: its preview has faded in after 10
  struct Seen {
    std::string what;
    int64_t stray = -1;
    int sx = -1, sy = -1;
  };
  std::vector<Seen> seen;
  GameRun r = Run(
      {},
      [&](int frame) {
        const int k = (frame - kOpened) / kHover;
        if (frame < kOpened || (frame - kOpened) % kHover != kHover - 1) return false;
        if (k >= int(std::size(kPreviewed))) return true;
        const Previewed& p = kPreviewed[k];
        CInstance* t = instance_find(p.object, 0);
        Seen s{p.what};
        if (t) {
          const screens::Picture shot = screens::CaptureWindow();
          const Box v = PreviewBox(t, p.dx, p.what);
          const int32_t sprite = p.object == o_darkmodetoggle ? 84 : p.object == o_unlockalltoggle ? 100
                                 : p.object == o_cursortoggle ? 101 : 89;
          const double px = get(t, v_x).Real() - p.dx, py = get(t, v_y).Real() - 270;
          const double pl = px - Builtin("sprite_get_xoffset", sprite).Real();
          const double pt = py - Builtin("sprite_get_yoffset", sprite).Real();
          const Box picture{pl - 2, pt - 2, pl + Builtin("sprite_get_width", sprite).Real() + 2,
                            pt + Builtin("sprite_get_height", sprite).Real() + 2, "picture"};
          s.stray = 0;
          for (double ry = v.t + 3; ry < v.b - 3; ry += 1) {
            for (double rx = v.l + 3; rx < v.r - 3; rx += 1) {
              if (Meets(picture, {rx, ry, rx + 1, ry + 1, ""})) continue;
              int wx = 0, wy = 0;
              gamepointer::ToWindow(rx, ry, &wx, &wy);
              if (wx < 0 || wy < 0 || wx >= shot.width || wy >= shot.height) continue;
              const uint8_t* c = &shot.rgba[(size_t(wy) * shot.width + wx) * 4];
              if (std::max({c[0], c[1], c[2]}) > 24) {
                if (s.stray++ == 0) {
                  s.sx = wx;
                  s.sy = wy;
                }
              }
            }
          }
        }
        seen.push_back(s);
        return false;
      },
      [&](int frame) {
        OpenSettings(frame);
        const int k = (frame - kOpened) / kHover;
        if (frame >= kOpened && (frame - kOpened) % kHover == 0 && k < int(std::size(kPreviewed)))
          if (CInstance* t = instance_find(kPreviewed[k].object, 0)) MoveTo(get(t, v_x).Real(), get(t, v_y).Real());
      });
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(seen.size(), std::size(kPreviewed));
  for (const Seen& s : seen)
    EXPECT_EQ(s.stray, 0) << "the " << s.what << "'s preview lets the screen show through, first at window point "
                          << s.sx << ", " << s.sy;
}

// ---- the focus manager ---------------------------------------------------------------------

// Under focus control every widget of the settings screen can be reached with the
// direction actions, from the keyboard and from a pad, and confirm acts on it.
class SettingsFocusTest : public SettingsTest, public testing::WithParamInterface<bool> {};

TEST_P(SettingsFocusTest, EveryWidgetIsReachable) {
  const bool pad = GetParam();
  // A walk that sweeps the screen along rows, columns and both diagonals.
  std::vector<int> walk;
  auto run = [&](int key, int n) { walk.insert(walk.end(), n, key); };
  for (int key : {kKeyLeft, kKeyUp, kKeyRight, kKeyDown}) run(key, 8);
  for (int k = 0; k < 2; ++k) {
    for (int pair = 0; pair < 4; ++pair) {
      const int h = pair < 2 ? kKeyLeft : kKeyRight, v = pair % 2 ? kKeyUp : kKeyDown;
      for (int i = 0; i < 5; ++i) {
        walk.push_back(h);
        walk.push_back(v);
      }
    }
  }
  for (int key : {kKeyRight, kKeyDown, kKeyLeft, kKeyUp}) run(key, 8);
  // Then into the toggle block's far column: along its bottom row to the back button at
  // its end, left from there to the effects slider it names, and down and right into the
  // block's top row.
  for (int key : {kKeyDown, kKeyRight}) run(key, 8);
  for (int key : {kKeyLeft, kKeyDown, kKeyRight, kKeyRight}) run(key, 1);
  constexpr int kStart = kOpened + 5, kEvery = 4;
  const int end = kStart + int(walk.size()) * kEvery + 2;
  std::set<int32_t> reached;
  double opened = -1;
  win::PadId padId = 0;
  GameRun r = Run(
      {},
      [&](int frame) {
        // Every level open: the grid's buttons leave the focus order while the settings are
        // open.
        if (frame == 1) global(v_set_unlock_all) = 1;
        // Focus control from the settings button, which confirm opens (and keeps the focus).
        if (frame == kOpen - 10) {
          input::UseFocusControl(Controller(), Controller());
          input::MoveFocus(Controller(), Controller(), id_of(instance_find(o_settingstoggle, 0)));
        }
        if (frame == kOpened) opened = MenuState();
        if (frame > kOpen) {
          const double f = get_on(o_focus, v_focusedinstance).Real();
          if (CInstance* inst = f >= 0 ? instance_by_id(int32_t(f)) : nullptr)
            reached.insert(get(inst, v_object_index).I32());
        }
        return frame >= end;
      },
      [&](int frame) {
        if (frame == kGo) room_goto(rm_LevelSelect);
        if (pad && frame == 2) {
          win::PadInfo info;
          info.controller = true;
          info.type = win::PadType::Gamepad;
          padId = win::InjectPadAttach(info);
        }
        const int i = (frame - kStart) / kEvery;
        const bool down = frame >= kStart && i < int(walk.size()) && (frame - kStart) % kEvery == 0;
        if (pad) {
          win::PadState s;
          if (frame == kOpen) s.layoutButtons[win::PAD_A] = 1;
          if (down) {
            switch (walk[i]) {
              case kKeyLeft: s.layoutButtons[win::PAD_DPAD_LEFT] = 1; break;
              case kKeyRight: s.layoutButtons[win::PAD_DPAD_RIGHT] = 1; break;
              case kKeyUp: s.layoutButtons[win::PAD_DPAD_UP] = 1; break;
              default: s.layoutButtons[win::PAD_DPAD_DOWN] = 1; break;
            }
          }
          if (padId) win::InjectPadState(padId, s);
        } else if (frame == kOpen || frame == kOpen + 1) {
          if (frame == kOpen) IO_OnKeyDown(kKeySpace, false);
          if (frame == kOpen + 1) IO_OnKeyUp(kKeySpace);
        } else if (frame >= kStart && i < int(walk.size())) {
          if ((frame - kStart) % kEvery == 0) IO_OnKeyDown(walk[i], false);
          if ((frame - kStart) % kEvery == 1) IO_OnKeyUp(walk[i]);
        }
      });
  if (padId) win::InjectPadDetach(padId);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(opened, 1) << "confirm on the settings button opens the settings";
  // The zoom slider hides where the window is no larger than the design size.
  for (int32_t object : {o_brightnessslider, o_difficultyslider, o_musicslider, o_sfxslider, o_audiotoggle,
                         o_darkmodetoggle, o_unlockalltoggle, o_cursortoggle, o_numbertoggle, o_deletebutton,
                         o_settingstoggle, o_keymapredirect, o_fullscreentoggle}) {
    EXPECT_TRUE(reached.count(object)) << "never reached object " << object;
  }
}

INSTANTIATE_TEST_SUITE_P(KeysAndPad, SettingsFocusTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Pad" : "Keys"; });

// The settings screen's explicit neighbours: a direction from a widget that names one goes
// to the first instance of the named object, whatever lies nearer in that direction.
TEST_F(SettingsTest, DirectionsFollowTheWidgetsNamedNeighbours) {
  struct Link {
    int32_t from;
    int key;
    int32_t to;
  };
  const Link links[] = {
      {o_musicslider, kKeyLeft, o_audiotoggle},     {o_musicslider, kKeyRight, o_backbutton},
      {o_sfxslider, kKeyLeft, o_audiotoggle},       {o_sfxslider, kKeyRight, o_backbutton},
      {o_backbutton, kKeyLeft, o_sfxslider},        {o_settingstoggle, kKeyRight, o_keymapredirect},
      {o_deletebutton, kKeyRight, o_backbutton},    {o_keymapredirect, kKeyLeft, o_settingstoggle},
      {o_keymapredirect, kKeyRight, o_backbutton},
  };
  constexpr int kStart = kOpened + 5, kEvery = 4;
  const int n = int(sizeof links / sizeof links[0]);
  std::vector<int32_t> reached(n, -1);
  double opened = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == kOpen - 10) {
          input::UseFocusControl(Controller(), Controller());
          input::MoveFocus(Controller(), Controller(), id_of(instance_find(o_settingstoggle, 0)));
        }
        if (frame == kOpened) opened = MenuState();
        const int i = (frame - kStart) / kEvery, phase = (frame - kStart) % kEvery;
        if (frame >= kStart && i < n && phase == 0)
          input::MoveFocus(Controller(), Controller(), id_of(instance_find(links[i].from, 0)), false);
        if (frame >= kStart && i < n && phase == 3) {
          const double f = get_on(o_focus, v_focusedinstance).Real();
          if (CInstance* inst = f >= 0 ? instance_by_id(int32_t(f)) : nullptr)
            reached[i] = get(inst, v_object_index).I32();
        }
        return frame >= kStart + n * kEvery;
      },
      [&](int frame) {
        if (frame == kGo) room_goto(rm_LevelSelect);
        if (frame == kOpen) IO_OnKeyDown(kKeySpace, false);
        if (frame == kOpen + 1) IO_OnKeyUp(kKeySpace);
        const int i = (frame - kStart) / kEvery, phase = (frame - kStart) % kEvery;
        if (frame >= kStart && i < n && phase == 1) IO_OnKeyDown(links[i].key, false);
        if (frame >= kStart && i < n && phase == 2) IO_OnKeyUp(links[i].key);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(opened, 1) << r.output;
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(reached[i], links[i].to) << "from object " << links[i].from << " by key " << links[i].key;
}

// ---- fullscreen and zoom in a real window (Xvfb) -------------------------------------------

bool OnPath(const char* tool) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "";
  size_t start = 0;
  while (start <= p.size()) {
    const size_t end = p.find(':', start);
    const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

constexpr const char* kChildEnv = "GLIMMERFOLD_X11_CHILD";

// The child half: runs only inside the Xvfb the parent test starts, on a 1920 x 1080 screen
// (a suite named *Child is not a test of its own in the suite: tests/CMakeLists.txt).
class SettingsX11Child : public SettingsTest {};

TEST_F(SettingsX11Child, FullscreenAndZoom) {
  const char* child = std::getenv(kChildEnv);
  if (!child || std::string(child) != "1") GTEST_SKIP() << "runs only under FullscreenToggleAndZoomUnderXvfb";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  realClock_ = true;  // the X server's answers to fullscreen and resize take real time
  constexpr int kToFull = kOpen, kZoomPress = 200, kZoomRelease = 260, kToWindow = 330;
  double zoomX = 0, zoomY = 0;                   // track from x + 50 to x + 470
  struct Window {
    double full = -1, w = 0, h = 0, x = 0, y = 0, icon = -1;
    bool saved = false;
  } full, windowed;
  double displayW = 0, displayH = 0, fullViewW = 0, zoomVisible = -1, zoom = -1, zoomScale = -1, zoomViewW = 0,
         target = 0;
  auto look = [&](Window* s) {
    s->full = Builtin("window_get_fullscreen").Real();
    s->w = Builtin("window_get_width").Real();
    s->h = Builtin("window_get_height").Real();
    s->x = Builtin("window_get_x").Real();
    s->y = Builtin("window_get_y").Real();
    s->icon = get_on(o_fullscreentoggle, v_fullscreen).Real();
    s->saved = SaveExists();
  };
  GameRun r = Run(
      {},
      [&](int frame) {
        const Value cam = Builtin("view_get_camera", 0);
        if (frame == kToFull + 5) {
          look(&full);
          displayW = Builtin("display_get_width").Real();
          displayH = Builtin("display_get_height").Real();
        }
        if (frame == kZoomPress - 5) fullViewW = Builtin("camera_get_view_width", cam).Real();
        if (frame == kZoomPress + 5) zoomVisible = get_on(o_zoomslider, v_visible).Real();
        if (frame == kToWindow - 5) {
          zoom = global(v_zoompercentage).Real();
          zoomScale = settings::ZoomScale(zoom);
          zoomViewW = Builtin("camera_get_view_width", cam).Real();
          target = var(Controller(), v_targetwidth).Real();
        }
        if (frame == kToWindow + 5) {
          look(&windowed);
          return true;
        }
        return false;
      },
      [&](int frame) {
        if (frame == kGo) room_goto(rm_LevelSelect);
        ClickOn(frame, kToFull, o_fullscreentoggle);
        ClickOn(frame, kToFull + 40, o_settingstoggle);
        CInstance* z = instance_find(o_zoomslider, 0);
        if (z && frame == kZoomPress - 1) SliderAt(o_zoomslider, &zoomX, &zoomY);
        if (z && frame == kZoomPress - 1) MoveTo(zoomX + 50, zoomY);
        if (z && frame == kZoomPress) Down(zoomX + 50, zoomY);
        // Half way: the view rescales under the pointer, so it is put back every frame.
        if (frame > kZoomPress && frame < kZoomRelease) MoveTo(zoomX + 260, zoomY);
        if (frame == kZoomRelease) Up(zoomX + 260, zoomY);
        ClickOn(frame, kToWindow, o_fullscreentoggle);
      });
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(full.full, 1) << r.output;
  EXPECT_EQ(full.w, displayW);
  EXPECT_EQ(full.h, displayH);
  EXPECT_EQ(full.icon, 1);
  EXPECT_FALSE(full.saved) << "entering fullscreen does not save";
  EXPECT_EQ(fullViewW, displayW) << "zoom 0 shows the design at scale 1";

  EXPECT_EQ(zoomVisible, 1);
  EXPECT_NEAR(zoom, 0.5, 0.02);
  EXPECT_NEAR(zoomScale, std::floor((1 + 0.5 * zoom) * 20 + 1e-6) / 20, 1e-9);
  EXPECT_NEAR(zoomViewW, target / zoomScale, 1);

  EXPECT_EQ(windowed.full, 0);
  EXPECT_EQ(windowed.w, 1280);
  EXPECT_EQ(windowed.h, 720);
  EXPECT_EQ(windowed.x, displayW / 2 - 640);
  EXPECT_EQ(windowed.y, displayH / 2 - 360);
  EXPECT_EQ(windowed.icon, 0);
  EXPECT_TRUE(windowed.saved) << "leaving fullscreen saves";
}

TEST(SettingsX11, FullscreenToggleAndZoomUnderXvfb) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  setenv(kChildEnv, "1", 1);
  std::string out;
  const int rc = testsupport::RunProgram(
      {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", self, "--gtest_filter=SettingsX11Child.FullscreenAndZoom"},
      &out);
  unsetenv(kChildEnv);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace
