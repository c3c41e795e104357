#include "screen_tour.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/image.h"
#include "input/input.h"
#include "kit/kit.h"
#include "scripts.h"
#include "support/game_pointer.h"

namespace screens {

using namespace kit;

// ---- pictures ---------------------------------------------------------------------------------

Picture CaptureWindow() {
  Picture p;
  p.width = GR_Window_GetWidth();
  p.height = GR_Window_GetHeight();
  if (p.width <= 0 || p.height <= 0) return Picture{};
  uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, p.width, p.height);
  if (!px) return Picture{};
  p.rgba.assign(px, px + size_t(p.width) * size_t(p.height) * 4);
  delete[] px;
  // The window shows no alpha: every pixel is opaque.
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  return p;
}

bool WritePng(const std::string& path, const Picture& p) {
  std::vector<uint8_t> bytes;
  if (!PNG_Encode(p.rgba.data(), p.width, p.height, bytes)) return false;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

bool ReadPng(const std::string& path, Picture* p) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  uint8_t* px = PNG_DecodeOwned(bytes.data(), bytes.size(), &w, &h);
  if (!px) return false;
  p->width = w;
  p->height = h;
  p->rgba.assign(px, px + size_t(w) * size_t(h) * 4);
  Image_Free(px);
  return true;
}

Difference Compare(const Picture& reference, const Picture& shot, int tolerance) {
  Difference d;
  if (reference.width != shot.width || reference.height != shot.height) {
    d.sizesDiffer = true;
    d.pixels = int64_t(std::max(reference.width, shot.width)) * std::max(reference.height, shot.height);
    return d;
  }
  d.image = reference;
  for (size_t i = 0; i + 3 < reference.rgba.size(); i += 4) {
    int worst = 0;
    for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(reference.rgba[i + c]) - int(shot.rgba[i + c])));
    d.worst = std::max(d.worst, worst);
    uint8_t* o = &d.image.rgba[i];
    if (worst > tolerance) {
      ++d.pixels;
      o[0] = 255;
      o[1] = o[2] = 0;
    } else {
      for (size_t c = 0; c < 3; ++c) o[c] = uint8_t(128 + o[c] / 4);
    }
    o[3] = 255;
  }
  return d;
}

// ---- driving the game -------------------------------------------------------------------------

namespace {

constexpr int kGo = 3;            // the frame after which a plan sends the game to its screen
constexpr int kSeedPosition = 100;  // the seeded list's read position when a level is entered
constexpr int kKeyEsc = 27;
constexpr int kArrived = 75;      // every button of the level select has slid in by then

CInstance* Controller() { return instance_find(o_KORVATEL, 0); }

// The pointer rests in the bottom-left corner, clear of every widget, unless a plan moves it.
void RestPointer() { IO_OnMouseMove(6, kHeight - 6); }

void PointAt(double rx, double ry, int* wx, int* wy) { gamepointer::ToWindow(rx, ry, wx, wy); }

// A left click on a room point: moved there after frame `at` - 1, pressed after `at`,
// released after `at` + 1 (each in a frame of its own).
void ClickRoom(int frame, int at, double rx, double ry) {
  if (frame < at - 1 || frame > at + 1) return;
  int x = 0, y = 0;
  PointAt(rx, ry, &x, &y);
  IO_OnMouseMove(x, y);
  if (frame == at) IO_OnMouseDown(1, x, y);
  if (frame == at + 1) IO_OnMouseUp(1, x, y);
}

// A click on the first instance of an object, where it stands.
void ClickOn(int frame, int at, int32_t object) {
  if (frame < at - 1 || frame > at + 1) return;
  if (CInstance* i = instance_find(object, 0)) ClickRoom(frame, at, get(i, v_x).Real(), get(i, v_y).Real());
}

void TapKey(int frame, int at, int key) {
  if (frame == at) IO_OnKeyDown(key, false);
  if (frame == at + 1) IO_OnKeyUp(key);
}

// A player half way through the game: the first nine levels of the progress order beaten
// at every step (45 steps: the B-side and endless mode open), nothing new to reveal.
void MidGameProgress() {
  for (int32_t room : {rm_Primer, rm_HermannGrid, rm_ColoredShadows, rm_Zollner, rm_Ebbinghaus, rm_MullerLyer,
                       rm_CheckerShadow, rm_CafeWall, rm_TIllusion}) {
    global(v_completed).Elem(room) = 0;
    global(v_progress).Elem(room) = 5 * global(v_pointstowin).Real();
  }
  global(v_prevdiffcompleted) = 45;
  global(v_visitedsettings) = 1;
}

// The build date the credits show, pinned: the pictures must not change with the day.
void PinCreditsDate() {
  with(Controller(), Controller(), o_credits, [](CInstance* c, CInstance*) { var(c, v_date) = "2025-1-1"; });
}

// The first round of a level as the level select starts it, from a known place of the
// seeded list; `points` of the level's points already won.
void EnterLevel(int32_t room, double points = 0) {
  global(v_level) = 1;
  global(v_points) = points;
  global(v_prevrandom) = -1;
  global(v_randompointer) = kSeedPosition;
  puzzle::DisableDistractions();
  room_goto(room);
}

// The round's faker (`faker`) or another candidate, by the controller's choice.
CInstance* RoundPiece(bool faker) {
  CInstance* controller = instance_find(o_controllerparent, 0);
  if (!controller) return nullptr;
  const double chosen = var(controller, v_rand).Real();
  for (int32_t i = 0; i < instance_number(o_interactableparent); ++i) {
    CInstance* p = instance_find(o_interactableparent, i);
    if (lt(var(p, v_nid), 0)) continue;
    if (eq(var(p, v_iid), chosen) == faker) return p;
  }
  return nullptr;
}

// The middle of a piece's hit box.
void PieceCentre(CInstance* p, double* x, double* y) {
  *x = get(p, v_x).Real() + (var(p, v_i_left).Real() + var(p, v_i_right).Real()) / 2;
  *y = get(p, v_y).Real() + (var(p, v_i_top).Real() + var(p, v_i_bottom).Real()) / 2;
}

// Clicks the faker (hit) or another candidate (miss) at `at`, the piece chosen two frames
// before.
void Accuse(int frame, int at, bool hit) {
  static double x = 0, y = 0;
  if (frame == at - 2) {
    x = y = -1000;
    if (CInstance* p = RoundPiece(hit)) PieceCentre(p, &x, &y);
  }
  ClickRoom(frame, at, x, y);
}

// ---- plans --------------------------------------------------------------------------------------

Plan Start(int shot, const char* locale = "en_US.UTF-8") {
  return {[](int) {}, shot, locale};
}

// The title sequence, reached by skipping the start screen with the back key.
Plan Title(int shot) {
  return {[](int frame) { TapKey(frame, kGo, kKeyEsc); }, shot};
}

Plan Tutorial(int stage) {
  return {[stage](int frame) {
            if (frame == kGo) EnterLevel(rm_Primer, (stage - 1) * global(v_pointsperhit).Real());
          },
          40};
}

Plan Level(int32_t room) {
  return {[room](int frame) {
            if (frame == kGo) EnterLevel(room);
          },
          40};
}

// The same on the light palette (dark mode switched off in the settings).
Plan LightLevel(int32_t room) {
  return {[room](int frame) {
            if (frame == kGo) {
              global(v_darkmode) = 0;
              EnterLevel(room);
            }
          },
          40};
}

// A verdict in a level on its light palette, in a round of several candidates (two hits
// of the step already won): the mark 8 steps after the click (it grows in over 10).
Plan Verdict(int32_t room, bool hit) {
  constexpr int kClick = 20;
  return {[room, hit](int frame) {
            if (frame == kGo) {
              global(v_darkmode) = 0;
              EnterLevel(room, 2 * global(v_pointsperhit).Real());
            }
            Accuse(frame, kClick, hit);
          },
          kClick + 8};
}

// The prompts between difficulty steps: the last hit of step 1, then the click that moves
// on.
Plan Prompt(int32_t room) {
  constexpr int kHit = 20, kOn = 40;
  return {[room](int frame) {
            if (frame == kGo) EnterLevel(room, global(v_pointstowin).Real() - global(v_pointsperhit).Real());
            Accuse(frame, kHit, true);
            if (frame >= kOn - 1 && frame <= kOn + 1) ClickRoom(frame, kOn, 640, 700);
          },
          kOn + 45};
}

Plan LevelSelect(bool sideB) {
  return {[sideB](int frame) {
            if (frame != kGo) return;
            MidGameProgress();
            global(v_activeset) = sideB ? 1 : 0;
            room_goto(rm_LevelSelect);
          },
          kArrived};
}

// A screen of the level select opened by its button once every button has slid in.
constexpr int kOpen = kArrived + 5;
Plan Opened(int32_t button, int shotAfter, const char* locale = "en_US.UTF-8") {
  return {[button](int frame) {
            if (frame == kGo) {
              MidGameProgress();
              room_goto(rm_LevelSelect);
            }
            ClickOn(frame, kOpen, button);
            if (frame == kOpen + 2) RestPointer();
          },
          kOpen + shotAfter, locale};
}

// The credits, their list risen (at half a pixel a step) until it fills the screen.
Plan Credits(const char* locale = "en_US.UTF-8") {
  Plan p = Opened(o_creditstoggle, 30, locale);
  p.step = [open = p.step](int frame) {
    open(frame);
    PinCreditsDate();
    if (frame == kOpen + 3) {
      with(Controller(), Controller(), o_credits,
           [](CInstance* c, CInstance*) { set(c, v_y, get(c, v_ystart).Real() - 620); });
    }
  };
  return p;
}

Plan KeyMap() {
  return {[](int frame) {
            if (frame == kGo) room_goto(rm_KeyMap);
          },
          40};
}

// ---- controls a player uses --------------------------------------------------------------------

// Focus control, as a first key press gives it.
void FocusControl() { input::UseFocusControl(Controller(), Controller()); }

void HoldKey(int frame, int from, int to, int key) {
  if (frame == from) IO_OnKeyDown(key, false);
  if (frame == to) IO_OnKeyUp(key);
}

// Where a slider's knob stands, and where it would stand at `percent` of its track.
void KnobAt(int32_t object, double percent, double* x, double* y) {
  CInstance* s = instance_find(object, 0);
  if (!s) return;
  const double margin = var(s, v_margin).Real(), width = var(s, v_i_right).Real() - 2 * margin;
  *x = get(s, v_x).Real() + margin + (percent < 0 ? var(s, v_percent).Real() : percent) * width;
  *y = get(s, v_y).Real();
}

// A slider's knob dragged by the pointer to `to` of its track: pressed at `at`, moved over
// ten frames, let go at `at` + 12.
void DragKnob(int frame, int at, int32_t object, double to) {
  static double fromX = 0, toX = 0, y = 0;
  if (frame < at - 1 || frame > at + 12) return;
  if (frame == at - 1) {
    KnobAt(object, -1, &fromX, &y);
    KnobAt(object, to, &toX, &y);
  }
  const double t = std::min(1.0, std::max(0.0, (frame - at) / 10.0));
  int wx = 0, wy = 0;
  PointAt(fromX + (toX - fromX) * t, y, &wx, &wy);
  IO_OnMouseMove(wx, wy);
  if (frame == at) IO_OnMouseDown(1, wx, wy);
  if (frame == at + 12) IO_OnMouseUp(1, wx, wy);
}

// The settings screen opened by its button, then `act` (frames counted from the opening).
Plan SettingsThen(std::function<void(int frame, int since)> act, int shotAfter) {
  Plan p = Opened(o_settingstoggle, shotAfter);
  p.step = [open = p.step, act](int frame) {
    open(frame);
    act(frame, frame - kOpen);
  };
  return p;
}

// Every slider dragged by the pointer: music down, effects up, brightness up, difficulty down.
Plan SlidersDragged() {
  return SettingsThen(
      [](int frame, int since) {
        DragKnob(frame, kOpen + 40, o_musicslider, 0.15);
        DragKnob(frame, kOpen + 60, o_sfxslider, 1.0);
        DragKnob(frame, kOpen + 80, o_brightnessslider, 0.8);
        DragKnob(frame, kOpen + 100, o_difficultyslider, 0.1);
        if (since == 115) RestPointer();
      },
      130);
}

// The number, dark-mode, cursor, sound and unlock-all toggles each clicked once.
Plan TogglesFlipped() {
  return SettingsThen(
      [](int frame, int since) {
        int32_t i = 0;
        for (int32_t t : {o_numbertoggle, o_darkmodetoggle, o_cursortoggle, o_audiotoggle, o_unlockalltoggle})
          ClickOn(frame, kOpen + 40 + 8 * i++, t);
        if (since == 85) RestPointer();
      },
      110);
}

// The music slider moved by keys: the focus on it, confirm held, left held.
Plan SliderByKeys() {
  return SettingsThen(
      [](int frame, int since) {
        if (since == 35) {
          FocusControl();
          input::MoveFocus(Controller(), Controller(), id_of(instance_find(o_musicslider, 0)), false);
        }
        HoldKey(frame, kOpen + 40, kOpen + 100, 32);
        HoldKey(frame, kOpen + 45, kOpen + 90, 37);
      },
      95);
}

// The delete-save button pressed by the pointer 40 steps into the settings and held until
// `shotAt` (160: two of its six seconds; 220: half way).
Plan DeleteHeldUntil(int shotAt) {
  return SettingsThen(
      [](int frame, int since) {
        CInstance* d = instance_find(o_deletebutton, 0);
        if (!d || since < 39) return;
        int wx = 0, wy = 0;
        PointAt(get(d, v_x).Real(), get(d, v_y).Real(), &wx, &wy);
        if (since == 39) IO_OnMouseMove(wx, wy);
        if (since == 40) IO_OnMouseDown(1, wx, wy);
      },
      shotAt);
}

// The key-map menu recording the up action under focus control: W, one of its bindings,
// taken off (its preview at the row's end) and the up arrow refused as locked.
Plan KeyMapRecording() {
  return {[](int frame) {
            if (frame == kGo) {
              FocusControl();
              room_goto(rm_KeyMap);
            }
            TapKey(frame, 15, 32);
            TapKey(frame, 22, 87);
          },
          30};
}

// The key-map reset button held by confirm, half way to its reset.
Plan KeyMapResetHeld() {
  return {[](int frame) {
            if (frame == kGo) {
              FocusControl();
              room_goto(rm_KeyMap);
            }
            TapKey(frame, 15, 9);
            HoldKey(frame, 20, 200, 32);
          },
          110};
}

// The level select in mid-game, entered from Ebbinghaus, with the focus under key control.
void AtLevelSelectByKeys(int frame) {
  if (frame == kGo) {
    MidGameProgress();
    global(v_lastenteredroom) = int32_t(rm_Ebbinghaus);
    room_goto(rm_LevelSelect);
  }
  if (frame == kArrived) FocusControl();
}

// The level select walked by keys: right twice and down from the last entered level.
Plan LevelSelectByKeys() {
  return {[](int frame) {
            AtLevelSelectByKeys(frame);
            TapKey(frame, kArrived + 2, 39);
            TapKey(frame, kArrived + 6, 39);
            TapKey(frame, kArrived + 10, 40);
          },
          kArrived + 30};
}

// Endless mode switched on by its button: the grid greys and the highlight moves.
Plan EndlessChosen() {
  Plan p = Opened(o_endlessmode, 40);
  return p;
}

// A level in endless mode: the pointer brought to the lower left corner, where the drawer
// of difficulty step toggles slides out (above its buttons, none of them hovered).
Plan EndlessLevel(int32_t room) {
  return {[room](int frame) {
            if (frame == kGo) {
              global(v_endlessmode) = 1;
              EnterLevel(room);
            }
            if (frame == kGo + 10) IO_OnMouseMove(30, kHeight - 250);
          },
          40};
}

// The prompts between difficulty steps reached and used by keys: the last hit of step 1,
// then a direction key (focus control) moves on to the prompts; Tab gives the difficulty
// slider the focus, held at once, and right moves it up.
Plan PromptByKeys(int32_t room) {
  constexpr int kHit = 20;
  return {[room](int frame) {
            if (frame == kGo) EnterLevel(room, global(v_pointstowin).Real() - global(v_pointsperhit).Real());
            Accuse(frame, kHit, true);
            if (frame == kHit + 4) RestPointer();
            TapKey(frame, kHit + 10, 39);
            TapKey(frame, kHit + 30, 9);
            HoldKey(frame, kHit + 40, kHit + 70, 39);
          },
          kHit + 80};
}

// A player in mid-game beats the second step of a level played before and moves on by a
// key: the prompts under focus control, their key hints shown, over the cover and its
// level-up badge.
Plan PromptAfterStep(int32_t room) {
  constexpr int kHit = 20;
  return {[room](int frame) {
            if (frame == kGo) {
              MidGameProgress();
              EnterLevel(room, global(v_pointstowin).Real() - global(v_pointsperhit).Real());
              global(v_level) = 2;
              global(v_distractions).Elem(0) = 1;
            }
            Accuse(frame, kHit, true);
            if (frame == kHit + 4) RestPointer();
            TapKey(frame, kHit + 10, 39);
          },
          kHit + 40};
}

// A won round: the back strip has given way to the GIF record button, pointed at.
Plan GifButton(int32_t room) {
  constexpr int kHit = 20;
  return {[room](int frame) {
            if (frame == kGo) {
              global(v_darkmode) = 0;
              EnterLevel(room, 2 * global(v_pointsperhit).Real());
            }
            Accuse(frame, kHit, true);
            if (frame == kHit + 20) {
              if (CInstance* g = instance_find(o_gifrecord, 0)) {
                int wx = 0, wy = 0;
                PointAt(get(g, v_x).Real(), get(g, v_y).Real(), &wx, &wy);
                IO_OnMouseMove(wx, wy);
              }
            }
          },
          kHit + 40};
}

// A level with the pointer on the back strip at the right edge.
Plan BackHovered(int32_t room) {
  return {[room](int frame) {
            if (frame == kGo) EnterLevel(room);
            if (frame == 30) IO_OnMouseMove(kWidth - 20, kHeight / 2);
          },
          45};
}


// Every level beaten at every step: both sides open, Ultimate Shuffle too.
void FullProgress() {
  MidGameProgress();
  const Value list = global(v_illusionlist);
  for (int32_t i = 0; i != list.Length(); ++i) {
    const int32_t room = list.At(i).I32();
    global(v_completed).Elem(room) = 0;
    global(v_progress).Elem(room) = global(v_difficulties).At(room).Real() * global(v_pointstowin).Real();
  }
  global(v_prevdiffcompleted) = 105;
}

// Ultimate Shuffle started by its button on side B: its first round, as a player meets it
// the first time (every level beaten, the shuffle itself not yet played).
Plan UltimateShuffle() {
  return {[](int frame) {
            if (frame == kGo) {
              FullProgress();
              global(v_completed).Elem(rm_UltimateShuffle) = -2;
              global(v_progress).Elem(rm_UltimateShuffle) = 0;
              global(v_activeset) = 1;
              room_goto(rm_LevelSelect);
            }
            ClickOn(frame, kOpen, o_shuffleselect);
            if (frame == kOpen + 2) RestPointer();
          },
          kOpen + 80};
}

// The delete-save button held for two seconds, then let go: the count and the veil gone.
Plan DeleteCancelled() {
  return SettingsThen(
      [](int frame, int since) {
        CInstance* d = instance_find(o_deletebutton, 0);
        if (!d || since < 39) return;
        int wx = 0, wy = 0;
        PointAt(get(d, v_x).Real(), get(d, v_y).Real(), &wx, &wy);
        if (since == 39) IO_OnMouseMove(wx, wy);
        if (since == 40) IO_OnMouseDown(1, wx, wy);
        if (since == 160) IO_OnMouseUp(1, wx, wy);
        if (since == 162) RestPointer();
      },
      175);
}

// The delete-save button held through its six seconds: the game starts again from a
// fresh save.
Plan DeleteDone() {
  return SettingsThen(
      [](int frame, int since) {
        CInstance* d = instance_find(o_deletebutton, 0);
        if (since == 39 || since == 40) {
          if (!d) return;
          int wx = 0, wy = 0;
          PointAt(get(d, v_x).Real(), get(d, v_y).Real(), &wx, &wy);
          if (since == 39) IO_OnMouseMove(wx, wy);
          if (since == 40) IO_OnMouseDown(1, wx, wy);
        }
        if (since == 410) {
          RestPointer();
          IO_OnMouseUp(1, 6, kHeight - 6);
        }
      },
      480);
}

// Sliders dragged and toggles flipped, the settings left (which saves them) and the game
// quit; after the restart the settings screen shows them kept.
Plan SettingsKept() {
  Plan p = Opened(o_settingstoggle, 30);
  p.firstRun = SettingsThen(
                   [](int frame, int) {
                     DragKnob(frame, kOpen + 40, o_musicslider, 0.15);
                     DragKnob(frame, kOpen + 60, o_brightnessslider, 0.8);
                     int32_t i = 0;
                     for (int32_t t : {o_numbertoggle, o_cursortoggle}) ClickOn(frame, kOpen + 80 + 8 * i++, t);
                     ClickOn(frame, kOpen + 110, o_settingstoggle);
                   },
                   0)
                   .step;
  p.firstRunFrames = kOpen + 140;
  return p;
}

// W removed from the up action and I added under focus control, the key map left (which
// saves it) and the game quit; after the restart the menu shows the binding kept.
void RebindUp(int frame) {
  if (frame == kGo) {
    FocusControl();
    room_goto(rm_KeyMap);
  }
  TapKey(frame, 15, 32);
  TapKey(frame, 22, 87);
  TapKey(frame, 28, 73);
  TapKey(frame, 36, kKeyEsc);
  if (frame == 50) room_goto(rm_LevelSelect);
}

Plan KeyKept() {
  Plan p = KeyMap();
  p.firstRun = RebindUp;
  p.firstRunFrames = 70;
  return p;
}

// After the restart the new key moves the focus up in the level select, the old one no
// longer does.
Plan KeyUsedAfterRestart() {
  return {[](int frame) {
            AtLevelSelectByKeys(frame);
            TapKey(frame, kArrived + 2, 87);
            TapKey(frame, kArrived + 8, 73);
          },
          kArrived + 30, "en_US.UTF-8", RebindUp, 70};
}

// On a display larger than the game the fullscreen toggle fills it and the zoom slider
// shows; dragged to its end it scales the screen up to fill the display.
Plan ZoomSlider() {
  Plan p = SettingsThen(
      [](int frame, int since) {
        ClickOn(frame, kOpen + 40, o_fullscreentoggle);
        if (since == 42) RestPointer();
        DragKnob(frame, kOpen + 120, o_zoomslider, 1.0);
        if (since == 140) RestPointer();
      },
      260);
  p.width = 1920;
  p.height = 1080;
  return p;
}

}  // namespace

const std::vector<Screen>& Tour() {
  static const std::vector<Screen> tour = {
      {"start_intro", Start(60)},
      {"start_warning", Start(165)},
      {"title_card", Title(60)},
      {"tutorial_stage1", Tutorial(1)},
      {"tutorial_stage2", Tutorial(2)},
      {"tutorial_stage3", Tutorial(3)},
      {"level_select_a", LevelSelect(false)},
      {"level_select_b", LevelSelect(true)},
      {"level_mueller_lyer", Level(rm_MullerLyer)},
      {"level_hermann_grid", Level(rm_HermannGrid)},
      {"level_zollner", Level(rm_Zollner)},
      {"level_coloured_shadows", Level(rm_ColoredShadows)},
      {"level_ebbinghaus", Level(rm_Ebbinghaus)},
      {"level_checker_shadow", Level(rm_CheckerShadow)},
      {"level_t_illusion", Level(rm_TIllusion)},
      {"level_illusory_contour", Level(rm_IllusoryContour)},
      {"level_anomalous_motion", Level(rm_AnomalousMotion)},
      {"level_ponzo", Level(rm_Ponzo)},
      {"level_poggendorff", Level(rm_Poggendorff)},
      {"level_watercolour", Level(rm_Watercolor)},
      {"level_cornsweet", Level(rm_Cornsweet)},
      {"level_flash_lag", Level(rm_FlashLag)},
      {"level_jastrow", Level(rm_Jastrow)},
      {"level_ehrenstein", Level(rm_Ehrenstein)},
      {"level_cafe_wall", Level(rm_CafeWall)},
      {"level_munker", Level(rm_Munker)},
      {"level_zollner_light", LightLevel(rm_Zollner)},
      {"verdict_hit", Verdict(rm_Ebbinghaus, true)},
      {"verdict_miss", Verdict(rm_Ebbinghaus, false)},
      {"prompt_between_rounds", Prompt(rm_Ebbinghaus)},
      {"settings", Opened(o_settingstoggle, 30)},
      {"keymap_menu", KeyMap()},
      {"credits", Credits()},
      {"dutch_warning", Start(165, "nl_NL.UTF-8")},
      {"dutch_credits", Credits("nl_NL.UTF-8")},
      {"settings_sliders_dragged", SlidersDragged()},
      {"settings_toggles_flipped", TogglesFlipped()},
      {"settings_slider_by_keys", SliderByKeys()},
      {"settings_delete_held", DeleteHeldUntil(160)},
      {"keymap_recording", KeyMapRecording()},
      {"keymap_reset_held", KeyMapResetHeld()},
      {"level_select_by_keys", LevelSelectByKeys()},
      {"level_select_endless", EndlessChosen()},
      {"level_endless_toggles", EndlessLevel(rm_Ebbinghaus)},
      {"prompt_by_keys", PromptByKeys(rm_Ebbinghaus)},
      {"gif_record_button", GifButton(rm_Ebbinghaus)},
      {"level_back_hovered", BackHovered(rm_Ebbinghaus)},
      {"ultimate_shuffle", UltimateShuffle()},
      {"settings_delete_cancelled", DeleteCancelled()},
      {"settings_delete_done", DeleteDone()},
      {"settings_kept_after_restart", SettingsKept()},
      {"keymap_kept_after_restart", KeyKept()},
      {"level_select_rebound_key", KeyUsedAfterRestart()},
      {"settings_zoom_slider", ZoomSlider()},
      {"prompt_after_step", PromptAfterStep(rm_MullerLyer)},
      {"settings_delete_half_way", DeleteHeldUntil(40 + 180)},
  };
  return tour;
}

}  // namespace screens
