// The game's input on the built data file, in this process: the key-map file the first
// start writes and what a hand-edited one may hold, the actions' key repeat, the switch
// between mouse and focus control, the focus manager's search and activation, the pad
// poll, and the key names and icons, each with keys, buttons and pads injected through
// the window layer as a player would give them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_run.h"
#include "input/input.h"
#include "kit/kit.h"
#include "platform/pads.h"
#include "scripts.h"

namespace {

using namespace kit;
using gametest::GameRun;
using gametest::LinesInOrder;

constexpr int kRight = 39, kSpace = 32;

class GameInputTest : public gametest::GameRunTest {
protected:
  static CInstance* Controller() { return instance_find(o_KORVATEL, 0); }
  static CInstance* Focus() { return instance_find(o_focus, 0); }
  static int32_t FocusedId() { return var(Focus(), v_focusedinstance).I32(); }
  // Switches to focus control as the game does for a key (the log lines, the input clear).
  static void FocusControl() { input::UseFocusControl(Controller(), Controller()); }
  // Focusable instances placed by the test; the manager scans again in the next step.
  static std::vector<int32_t> PlaceButtons(const std::vector<std::pair<float, float>>& at) {
    std::vector<int32_t> ids;
    for (auto [x, y] : at) ids.push_back(id_of(instance_create_depth(x, y, 0, o_levelsparent)));
    set(Focus(), v_alarm, 1, 0);
    return ids;
  }
};

// ---- the key-map file ------------------------------------------------------------------

TEST_F(GameInputTest, FirstStartWritesTheDefaultKeymapFile) {
  GameRun r = Run({}, [](int frame) { return frame >= 2; });
  EXPECT_EQ(r.code, 0) << r.output;
  // Newest first: the section the game wrote last comes first, and the keys of each in
  // the reverse of the order they were written.
  const std::string expected =
      "[Version]\r\nVersion=\"2.0.2.0\"\r\n"
      "[Ctr6]\r\n1=\"-7.000000\"\r\n"
      "[Ctr4]\r\n8=\"-23.000000\"\r\n7=\"-22.000000\"\r\n6=\"-17.000000\"\r\n5=\"-16.000000\"\r\n"
      "4=\"-9.000000\"\r\n3=\"-8.000000\"\r\n2=\"-6.000000\"\r\n1=\"-4.000000\"\r\n"
      "[Ctr3]\r\n2=\"-14.000000\"\r\n1=\"-20.000000\"\r\n"
      "[Ctr2]\r\n2=\"-13.000000\"\r\n1=\"-19.000000\"\r\n"
      "[Ctr1]\r\n2=\"-12.000000\"\r\n1=\"-18.000000\"\r\n"
      "[Ctr0]\r\n2=\"-15.000000\"\r\n1=\"-21.000000\"\r\n"
      "[Key5]\r\n1=\"8.000000\"\r\n"
      "[Key4]\r\n1=\"13.000000\"\r\n"
      "[Key3]\r\n2=\"69.000000\"\r\n1=\"68.000000\"\r\n"
      "[Key2]\r\n2=\"79.000000\"\r\n1=\"83.000000\"\r\n"
      "[Key1]\r\n2=\"81.000000\"\r\n1=\"65.000000\"\r\n"
      "[Key0]\r\n3=\"188.000000\"\r\n2=\"90.000000\"\r\n1=\"87.000000\"\r\n";
  EXPECT_EQ(ReadFile(Folder() / "keymap.ini"), expected);
  EXPECT_NE(r.output.find("Keymaps saved"), std::string::npos) << r.output;
}

// A key-map file that cannot be written (here a folder stands in its place, as a full disk
// would refuse it): the game says so instead of claiming it saved.
TEST_F(GameInputTest, AKeymapThatCannotBeWrittenIsNotReportedSaved) {
  std::filesystem::create_directories(Folder() / "keymap.ini");
  GameRun r = Run({}, [](int frame) { return frame >= 2; });
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("Keymaps not saved"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Keymaps saved"), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::is_directory(Folder() / "keymap.ini"));
}

// A file the player edited is taken as it stands: each value floored into its own slot,
// a section read up to its first missing slot, rows 7 to 9 made when the file has them.
// Codes no key or pad has are never held, so the key checks over them stay quiet.
TEST_F(GameInputTest, KeymapFileLoadsValuesAsTheyStandIntoTheirSlots) {
  WriteFile("keymap.ini",
            "[Key0]\r\n2=\"90.000000\"\r\n"                                         // no key 1: nothing is read
            "[Key1]\r\n1=\"65.700000\"\r\n2=\"66.000000\"\r\n3=\"37.000000\"\r\n"  // fraction; ok; a basic code
            "[Key2]\r\n1=\"300.000000\"\r\n2=\"1.000000\"\r\n4=\"67.000000\"\r\n"  // no such keys; a gap
            "[Key3]\r\n1=\"66\"\r\n2=\"-3.5\"\r\n"                                // bound twice; negative
            "[Key8]\r\n1=\"88.000000\"\r\n"                                          // a row of its own
            "[Ctr4]\r\n1=\"-4.000000\"\r\n2=\"5.000000\"\r\n3=\"-24.000000\"\r\n");  // no such pad codes
  std::vector<std::vector<double>> keys, pads;
  int height = -1;
  double held = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame < 2) return false;
        const Value key = global(v_key), ctr = global(v_ctr);
        height = key.Height();
        for (int a = 0; a < key.Height(); ++a) {
          keys.emplace_back();
          for (int s = 0; s < RValue_ArrayLength(&key, a); ++s) keys.back().push_back(key.At(a, s).Real());
        }
        for (int a = 0; a < ctr.Height(); ++a) {
          pads.emplace_back();
          for (int s = 0; s < RValue_ArrayLength(&ctr, a); ++s) pads.back().push_back(ctr.At(a, s).Real());
        }
        CInstance* c = Controller();
        held = 0;
        for (int mode : {0, 1, 2})
          for (int a = 0; a < 7; ++a) held += input::KeyCheck(c, c, input::Action(a), input::Mode(mode));
        return true;
      },
      [](int frame) {
        if (frame == 1) input::UseFocusControl(Controller(), Controller());
        if (frame == 2) IO_OnKeyDown(66, false);  // B, bound to left and right by the file
      });
  ASSERT_EQ(height, 9) << r.output;
  EXPECT_EQ(keys[0], (std::vector<double>{38}));
  EXPECT_EQ(keys[1], (std::vector<double>{37, 65, 66, 37}));
  EXPECT_EQ(keys[2], (std::vector<double>{40, 300, 1}));
  EXPECT_EQ(keys[3], (std::vector<double>{39, 66, -4}));
  EXPECT_EQ(keys[7], (std::vector<double>{}));
  EXPECT_EQ(keys[8], (std::vector<double>{0, 88}));
  ASSERT_GE(pads.size(), 5u);
  EXPECT_EQ(pads[4], (std::vector<double>{-5, -4, 5, -24}));
  // B held and pressed for left and right, and for down, whose code 1 is the keyboard's
  // any-key code; the other odd codes answer nothing and raise nothing.
  EXPECT_EQ(held, 6) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Keymaps saved"), std::string::npos) << r.output;
}

// A save replaces the sections of the tables' own rows, a row the file added among them
// (Key8), and leaves every other section as the player wrote it.
TEST_F(GameInputTest, KeymapSaveWritesTheTablesRowsAndKeepsOtherSections) {
  WriteFile("keymap.ini",
            "[Key8]\r\n1=\"88.000000\"\r\n"
            "[Key9]\r\n2=\"77.000000\"\r\n"     // read up to its missing key 1: no row of its own
            "[Key12]\r\n1=\"72.000000\"\r\n"    // beyond the rows a load reads
            "[Ctr11]\r\n1=\"-3.000000\"\r\n"
            "[Key0]\r\n1=\"87.000000\"\r\n2=\"90.000000\"\r\n");
  GameRun r = Run({}, [](int frame) {
    if (frame == 2) input::SaveBindings(instance_find(o_KORVATEL, 0), instance_find(o_KORVATEL, 0));
    return frame >= 2;
  });
  ASSERT_EQ(r.code, 0) << r.output;
  const std::string file = ReadFile(Folder() / "keymap.ini");
  for (const char* kept : {"[Key8]\r\n1=\"88.000000\"\r\n", "[Key9]\r\n2=\"77.000000\"\r\n",
                           "[Key12]\r\n1=\"72.000000\"\r\n", "[Ctr11]\r\n1=\"-3.000000\"\r\n",
                           "[Key0]\r\n2=\"90.000000\"\r\n1=\"87.000000\"\r\n"})
    EXPECT_NE(file.find(kept), std::string::npos) << kept << " in\n" << file;
  EXPECT_EQ(file.find("[Key1]"), std::string::npos) << "left holds only its basic binding\n" << file;
}

// A section longer than a row's column range is read up to the range's end: the slots
// beyond it would be cells of the next action's row.
TEST_F(GameInputTest, KeymapSectionLongerThanARowStopsAtTheRowsEnd) {
  std::string text = "[Key0]\r\n";
  for (int s = 1; s <= ARRAY_ROW_STRIDE + 1; ++s) text += std::to_string(s) + "=\"90\"\r\n";
  WriteFile("keymap.ini", text);
  double leftBasic = -1;
  int upLength = 0;
  GameRun r = Run({}, [&](int frame) {
    const Value key = global(v_key);
    leftBasic = key.At(1, 0).Real();
    upLength = RValue_ArrayLength(&key, 0);
    return frame >= 1;
  });
  EXPECT_EQ(leftBasic, 37) << r.output;
  EXPECT_EQ(upLength, ARRAY_ROW_STRIDE);
  EXPECT_NE(r.output.find("keymap.ini: Key0 holds more slots than a row has; read up to 31999"), std::string::npos);
}

// One input at a time: added at the end, taken off (the row closes up), or refused as a
// basic binding, another action's, or one more than nine.
TEST_F(GameInputTest, MappingChangeAddsRemovesAndRefuses) {
  struct Step {
    int action, code, change;
  };
  const Step steps[] = {
      {0, 87, 2},  {0, 87, 1},  {4, 32, 4}, {1, 87, 3}, {4, 66, 1}, {4, 67, 1}, {4, 68, 3},
      {4, 69, 3},  {4, 70, 1},  {4, 71, 1}, {4, 72, 1}, {4, 73, 1}, {4, 74, 1}, {4, 75, 5},
  };
  std::vector<double> changes, lastkeys;
  std::vector<double> up, confirm;
  GameRun r = Run({}, [&](int frame) {
    CInstance* c = Controller();
    for (const Step& s : steps) {
      global(v_key) = input::ChangeBinding(c, c, global(v_key), s.code, s.action);
      changes.push_back(var(c, v_lastchange).Real());
      lastkeys.push_back(var(c, v_lastkey).Real());
    }
    const Value key = global(v_key);
    for (int s = 0; s < RValue_ArrayLength(&key, 0); ++s) up.push_back(key.At(0, s).Real());
    for (int s = 0; s < RValue_ArrayLength(&key, 4); ++s) confirm.push_back(key.At(4, s).Real());
    return frame >= 1;
  });
  std::vector<double> expected;
  for (const Step& s : steps) expected.push_back(s.change);
  EXPECT_EQ(changes, expected) << r.output;
  EXPECT_EQ(lastkeys.back(), 75);
  EXPECT_EQ(up, (std::vector<double>{38, 90, 188, 87}));
  EXPECT_EQ(confirm, (std::vector<double>{32, 13, 66, 67, 70, 71, 72, 73, 74}));
  EXPECT_TRUE(LinesInOrder(r.output, {"0-1: 87 removed from array.", "Added key in pos: 3",
                                      "Cannot change this key, it's locked.", "87 is already mapped elsewhere",
                                      "Cannot add input 75, max reached."}))
      << r.output;
}

// ---- actions and the input method ----------------------------------------------------

TEST_F(GameInputTest, ArrowKeyUnderMouseControlSwitchesToFocusControl) {
  double method = -1, disabled = -1, heldAfter = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 6) {
          method = global(v_inputmethod).Real();
          disabled = var(Focus(), v_disabled).Real();
          // The key that switched was cleared: it does not count as held afterwards.
          heldAfter = input::KeyCheck(Controller(), Controller(), input::kRight);
        }
        return frame >= 6;
      },
      [](int frame) {
        if (frame == 5) IO_OnKeyDown(kRight, false);
      });
  EXPECT_EQ(method, 1);
  EXPECT_EQ(disabled, 0);
  EXPECT_EQ(heldAfter, 0);
  EXPECT_TRUE(LinesInOrder(r.output, {"Switched to focus controls", "Cleared input."})) << r.output;
  EXPECT_EQ(r.output.find("Switched to mouse controls"), std::string::npos) << r.output;
}

// Holding right fires on the press step, then on the 19th step after it, then every 11;
// the level select repeats after 25 steps, then every 13.
TEST_F(GameInputTest, HeldDirectionRepeatsAfterADelayAndFasterInLevels) {
  for (const bool levelSelect : {false, true}) {
    std::vector<int> fired;
    int pressFrame = 0;
    GameRun r = Run(
        {},
        [&](int frame) {
          if (frame == 2) {
            FocusControl();
            PlaceButtons({{200, 300}, {500, 300}});
            if (levelSelect) room_goto(rm_LevelSelect);
          }
          if (pressFrame && frame >= pressFrame && eq(var(Focus(), v_pressed), 3)) fired.push_back(frame - pressFrame);
          return frame >= 70;
        },
        [&](int frame) {
          if (frame == 10) {
            pressFrame = frame;
            IO_OnKeyDown(kRight, false);
          }
        });
    const std::vector<int> expected =
        levelSelect ? std::vector<int>{0, 25, 38, 51} : std::vector<int>{0, 19, 30, 41, 52};
    EXPECT_EQ(fired, expected) << "level select " << levelSelect << "\n" << r.output;
  }
}

// ---- the focus manager --------------------------------------------------------------------

TEST_F(GameInputTest, FocusSearchTakesOnlyCandidatesStrictlyBeyondTheFocus) {
  std::vector<int32_t> ids;
  int32_t afterFirst = 0, afterSecond = 0, start = 0;
  int refusals = 0, scored = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 2) {
          FocusControl();
          // A, then B to its right, then C straight below B: level with B on x.
          ids = PlaceButtons({{200, 300}, {500, 300}, {500, 500}});
        }
        if (frame == 5) {
          afterFirst = FocusedId();
          start = var(Focus(), v_startinstance).I32();
        }
        if (frame == 7) {
          afterSecond = FocusedId();
          scored = var(Focus(), v_linex).Length();
          // The refusal click plays at full gain; the focus sound of a move at 0.3.
          with(Controller(), Controller(), o_spatialAudio, [&](CInstance* s, CInstance*) {
            if (gametest::Builtin("audio_sound_get_gain", var(s, v_audio)).Real() == 1) ++refusals;
          });
        }
        return frame >= 7;
      },
      [](int frame) {
        if (frame == 5 || frame == 7) IO_OnKeyDown(kRight, false);
        if (frame == 6) IO_OnKeyUp(kRight);
      });
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(start, ids[0]) << "the scan's first focus is the start";
  EXPECT_EQ(afterFirst, ids[1]) << r.output;
  EXPECT_EQ(afterSecond, ids[1]) << "nothing lies strictly right of B\n" << r.output;
  EXPECT_EQ(scored, 0) << "no candidate was scored";
  EXPECT_EQ(refusals, 1) << "the refusal click";
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
}

// A focused instance that was destroyed counts as no focus: the next move starts afresh.
TEST_F(GameInputTest, DestroyedFocusCountsAsNone) {
  std::vector<int32_t> ids;
  int32_t focused = 0, start = 0, previous = 0;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 2) {
          FocusControl();
          ids = PlaceButtons({{200, 300}, {500, 300}, {800, 300}});
        }
        if (frame == 5) instance_destroy(instance_by_id(ids[0]));
        if (frame == 8) {
          focused = FocusedId();
          start = var(Focus(), v_startinstance).I32();
          previous = var(Focus(), v_previnst).I32();
        }
        return frame >= 8;
      },
      [](int frame) {
        if (frame == 7) IO_OnKeyDown(kRight, false);
      });
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(focused, ids[1]) << r.output;
  EXPECT_EQ(start, ids[1]);
  EXPECT_EQ(previous, noone);
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
}

// After a move with sound the pointer glides from the old focus to the new one in five
// frames; a mouse press hands control back to the mouse.
TEST_F(GameInputTest, PointerGlidesAndTheMouseTakesControlBack) {
  std::vector<int32_t> ids;
  std::vector<double> xs;
  double cornerA = 0, cornerB = 0, keyoverB = -1, disabled = -1, method = -1, inFocusB = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 2) {
          FocusControl();
          ids = PlaceButtons({{200, 300}, {500, 300}});
        }
        if (frame == 4) {
          CInstance* a = instance_by_id(ids[0]);
          CInstance* b = instance_by_id(ids[1]);
          const double inset = get(a, v_sprite_width).Real() - get(a, v_sprite_xoffset).Real() - 8;
          cornerA = 200 + inset;
          cornerB = 500 + get(b, v_sprite_width).Real() - get(b, v_sprite_xoffset).Real() - 8;
        }
        if (frame >= 5 && frame <= 10) xs.push_back(var(Focus(), v_drawx).Real());
        if (frame == 11) {
          CInstance* b = instance_by_id(ids[1]);
          inFocusB = input::InFocus(b);
        }
        if (frame == 13) {
          CInstance* b = instance_by_id(ids[1]);
          // A level button keeps its mark, but under mouse control only the mouse counts.
          keyoverB = input::InFocus(b);
          disabled = var(Focus(), v_disabled).Real();
          method = global(v_inputmethod).Real();
        }
        return frame >= 13;
      },
      [](int frame) {
        if (frame == 5) IO_OnKeyDown(kRight, false);
        if (frame == 6) IO_OnKeyUp(kRight);
        if (frame == 12) IO_OnMouseDown(1, 10, 10);
        if (frame == 13) IO_OnMouseUp(1, 10, 10);
      });
  ASSERT_EQ(xs.size(), 6u) << r.output;
  // Frame 5 moves and draws the first fifth of the way; frame 9 arrives.
  EXPECT_DOUBLE_EQ(xs[0], cornerA + (cornerB - cornerA) / 5);
  EXPECT_DOUBLE_EQ(xs[1], cornerA + 2 * (cornerB - cornerA) / 5);
  EXPECT_DOUBLE_EQ(xs[4], cornerB);
  EXPECT_DOUBLE_EQ(xs[5], cornerB);
  EXPECT_EQ(inFocusB, 1);
  EXPECT_EQ(keyoverB, 0);
  EXPECT_EQ(disabled, 1);
  EXPECT_EQ(method, 0);
  EXPECT_TRUE(LinesInOrder(r.output, {"Switched to mouse controls", "Cleared input."})) << r.output;
}

// Confirm pressed on one instance and released on another activates nothing; pressed and
// released on the same level button, its left-button release runs and it is let go.
TEST_F(GameInputTest, ConfirmActivatesOnlyWhereItWasPressed) {
  std::vector<int32_t> ids;
  double heldA = -1, heldBAfterMove = -1, heldB = -1, heldAfterRelease = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 2) {
          FocusControl();
          ids = PlaceButtons({{200, 300}, {500, 300}});
        }
        if (frame == 5) heldA = get(instance_by_id(ids[0]), v_i_held).Real();
        if (frame == 7) heldBAfterMove = get(instance_by_id(ids[0]), v_i_held).Real();
        if (frame == 10) heldB = get(instance_by_id(ids[1]), v_i_held).Real();
        if (frame == 12) heldAfterRelease = get(instance_by_id(ids[1]), v_i_held).Real();
        return frame >= 12;
      },
      [](int frame) {
        if (frame == 5) IO_OnKeyDown(kSpace, false);
        if (frame == 7) IO_OnKeyDown(kRight, false);
        if (frame == 8) {
          IO_OnKeyUp(kRight);
          IO_OnKeyUp(kSpace);
        }
        if (frame == 10) IO_OnKeyDown(kSpace, false);
        if (frame == 11) IO_OnKeyUp(kSpace);
      });
  EXPECT_EQ(heldA, 1) << r.output;
  EXPECT_EQ(heldBAfterMove, 0) << "the move released the old focus";
  EXPECT_EQ(heldB, 1);
  EXPECT_EQ(heldAfterRelease, 0);
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
}

TEST_F(GameInputTest, HoverCountSetsThePointerUnderMouseControlOnly) {
  std::vector<double> sprites, counts;
  Run({}, [&](int frame) {
    CInstance* c = Controller();
    auto seen = [&] {
      sprites.push_back(get(c, v_cursor_sprite).Real());
      counts.push_back(global(v_cursorhover).Real());
    };
    input::AddCursorHover(c, c);
    input::AddCursorHover(c, c);
    seen();                                            // two regions: the hand
    input::RemoveCursorHover(c, c, false);
    seen();                                            // still one: the hand
    input::RemoveCursorHover(c, c, false);
    input::RemoveCursorHover(c, c, false);
    seen();                                            // never below 0: the pointer
    FocusControl();
    input::AddCursorHover(c, c);
    counts.push_back(global(v_cursorhover).Real());    // counted, pointer left hidden
    return frame >= 1;
  });
  EXPECT_EQ(sprites, (std::vector<double>{32, 32, 30}));
  EXPECT_EQ(counts, (std::vector<double>{2, 1, 0, 1}));
}

// ---- the pad poll -----------------------------------------------------------------------

TEST_F(GameInputTest, PadPollReportsOneStickQuarterAndBlocksAcrossAClear) {
  win::PadId pad = 0;
  std::vector<int> up, left, face;
  double released = -1;
  GameRun r = Run(
      {},
      [&](int frame) {
        const Value states = global(v_buttonspressed);
        up.push_back(states.At(3).I32());
        left.push_back(states.At(0).I32());
        face.push_back(states.At(5).I32());
        // Under mouse control the first push would switch the method and be cleared.
        if (frame == 1) FocusControl();
        if (frame == 8) input::ClearInput(Controller(), Controller());
        if (frame == 10) released = input::PadReleased(-5);
        return frame >= 12;
      },
      [&](int frame) {
        win::PadState s;
        if (frame == 2) {
          win::PadInfo info;
          info.controller = true;
          info.type = win::PadType::Gamepad;
          info.name = "Test pad";
          pad = win::InjectPadAttach(info);
        }
        if (frame >= 4 && frame < 6) {
          s.layoutAxes[win::PAD_LEFT_X] = -0.7f;  // 135 degrees: up, not left
          s.layoutAxes[win::PAD_LEFT_Y] = -0.7f;
        }
        if ((frame >= 6 && frame < 10) || frame >= 12) s.layoutButtons[win::PAD_A] = 1;
        if (pad) win::InjectPadState(pad, s);
      });
  win::InjectPadDetach(pad);
  ASSERT_EQ(up.size(), 12u) << r.output;
  // Frames 4 and 5 push the stick; the first frames read the start state, blocked.
  EXPECT_EQ(up[3], 1);
  EXPECT_EQ(left[3], 0);
  EXPECT_EQ(up[6], 0);
  // Face 1 held from frame 6, cleared in frame 8 (blocked while held), let go in 10,
  // pressed again in 12.
  EXPECT_EQ(face[5], 1);
  EXPECT_EQ(face[8], -1);
  EXPECT_EQ(face[9], 0);
  EXPECT_EQ(released, 0) << "a blocked button going up is no release";
  EXPECT_EQ(face[11], 1);
}

// The pad press that switches to focus control is blocked until it is let go, so it does
// not also act on the screen.
TEST_F(GameInputTest, PadPressThatSwitchesToFocusControlIsSwallowed) {
  win::PadId pad = 0;
  double method = -1, pressed = -1, state = 0;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 4) {
          method = global(v_inputmethod).Real();
          pressed = input::KeyCheck(Controller(), Controller(), input::kConfirm, input::kPressed);
          state = global(v_buttonspressed).At(5).Real();
        }
        return frame >= 4;
      },
      [&](int frame) {
        if (frame == 1) {
          win::PadInfo info;
          info.controller = true;
          info.type = win::PadType::Gamepad;
          pad = win::InjectPadAttach(info);
        }
        win::PadState s;
        if (frame >= 4) s.layoutButtons[win::PAD_A] = 1;  // gp_face1: confirm
        win::InjectPadState(pad, s);
      });
  win::InjectPadDetach(pad);
  EXPECT_EQ(method, 1) << r.output;
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(state, -1);
}

// ---- key names and icons -----------------------------------------------------------------

TEST_F(GameInputTest, KeyNamesAndIcons) {
  struct NameCase {
    double code;
    const char* name;
  };
  const NameCase names[] = {{167, "Page Foward"}, {-10, "6"}, {1, "#1"}, {0, "ERROR"}, {65, "A"},
                            {57, "9"},           {91, "Command"}, {-3, "#-3"}, {-23, "19"}, {108, "#108"},
                            {143, "F32"},        {112, "F1"}, {220, "\\"}, {223, "` (AZERTY)"}};
  struct IconCase {
    double code, sprite, frame;
  };
  const IconCase icons[] = {{65, 165, 1}, {90, 165, 26}, {48, 164, 0}, {57, 164, 9}, {58, -4, 0}, {91, 140, 0},
                            {123, 161, 0}, {124, -4, 0}, {-5, -4, 0},  {220, -4, 0}, {165, 129, 0}};
  std::vector<std::string> gotNames;
  std::vector<std::pair<double, double>> gotIcons;
  Run({}, [&](int frame) {
    for (const NameCase& n : names) gotNames.push_back(input::KeyName(n.code));
    for (const IconCase& i : icons) {
      const input::KeySprite icon = input::KeyIcon(i.code);
      gotIcons.emplace_back(icon.sprite, icon.frame);
    }
    return frame >= 1;
  });
  ASSERT_EQ(gotNames.size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(gotNames[i], names[i].name) << names[i].code;
  ASSERT_EQ(gotIcons.size(), std::size(icons));
  for (size_t i = 0; i < std::size(icons); ++i) {
    EXPECT_EQ(gotIcons[i].first, icons[i].sprite) << icons[i].code;
    EXPECT_EQ(gotIcons[i].second, icons[i].frame) << icons[i].code;
  }
}

}  // namespace

namespace {

// ---- focus wrapping ----------------------------------------------------------------------

// Pieces linked as a list (up/down) and as rows of a grid (left/right), wrapping at the ends.
TEST_F(GameInputTest, FocusWrapLinksNeighboursAroundTheEnds) {
  struct Case {
    int pieces, piece, step, width;
    int up, down, left, right;  // piece numbers, -1 for none
  };
  const Case cases[] = {
      {5, 0, 1, 5, 4, 1, 4, 1},    // a list of five
      {5, 4, 1, 5, 3, 0, 3, 0},
      {6, 1, 3, 3, 4, 4, 0, 2},    // two rows of three
      {6, 3, 3, 3, 0, 0, 5, 4},
      {6, 0, 3, 3, 3, 3, 2, 1},
      {5, 4, 3, 3, 1, 2, 3, -1},   // a last row that is not full
      {5, 3, 3, 3, 0, 1, -1, 4},
  };
  std::vector<std::vector<int32_t>> got;
  GameRun r = Run({}, [&](int frame) {
    for (const Case& c : cases) {
      std::vector<CInstance*> pieces;
      for (int i = 0; i < c.pieces; ++i) {
        pieces.push_back(instance_create_depth(float(100 * i), 100, 0, o_levelsparent));
        var(pieces.back(), v_iid) = i;
      }
      CInstance* p = pieces[size_t(c.piece)];
      input::WrapFocusUpDown(p, o_levelsparent, c.step);
      input::WrapFocusLeftRight(p, o_levelsparent, c.width);
      auto index = [&](const GameVarRef& v) {
        const int32_t id = var(p, v).I32();
        for (size_t i = 0; i < pieces.size(); ++i)
          if (id_of(pieces[i]) == id) return int32_t(i);
        return id == noone ? -1 : -2;
      };
      got.push_back({index(v_upoverwrite), index(v_downoverwrite), index(v_leftoverwrite), index(v_rightoverwrite)});
      for (CInstance* i : pieces) instance_destroy(i);
    }
    return frame >= 1;
  });
  ASSERT_EQ(got.size(), std::size(cases)) << r.output;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(got[i], (std::vector<int32_t>{c.up, c.down, c.left, c.right})) << "case " << i;
  }
}

TEST_F(GameInputTest, FocusWrapCalledTooEarlyLogsItsIndices) {
  std::vector<int32_t> links;
  GameRun r = Run({}, [&](int frame) {
    std::vector<CInstance*> pieces;
    for (int i = 0; i < 10; ++i) pieces.push_back(instance_create_depth(0, 0, 0, o_levelsparent));
    CInstance* p = pieces[0];
    var(p, v_iid) = noone;
    input::WrapFocusUpDown(p, o_levelsparent, 1);
    links = {var(p, v_upoverwrite).I32(), var(p, v_downoverwrite).I32(), id_of(pieces[5])};
    return frame >= 1;
  });
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0], links[2]);
  EXPECT_EQ(links[1], noone);
  EXPECT_NE(r.output.find("Auto-wrapper got negative values, you called it too early! 5,-3"), std::string::npos)
      << r.output;
}

// ---- the key-map menu and its reset button ----------------------------------------------

class KeymapMenuTest : public GameInputTest {
protected:
  static CInstance* Menu() { return instance_find(o_keymapmenu, 0); }
  static CInstance* Row(int i) { return instance_find(o_keymapbutton, i); }
  static std::vector<double> KeyRow(int action) {
    const Value key = global(v_key);
    std::vector<double> row;
    for (int s = 0; s < RValue_ArrayLength(&key, action); ++s) row.push_back(key.At(action, s).Real());
    return row;
  }
  // Key taps, each down before frame f and up before frame f + 1.
  static std::function<void(int)> Taps(std::vector<std::pair<int, int>> taps) {
    return [taps](int frame) {
      for (auto [f, code] : taps) {
        if (frame == f) IO_OnKeyDown(code, false);
        if (frame == f + 1) IO_OnKeyUp(code);
      }
    };
  }
};

// Confirm on the first row records for up: W (bound there) comes off, comes back at the
// end, the up arrow is locked, A belongs to left; Escape ends it, leaving the room saves.
TEST_F(KeymapMenuTest, RecordingAddsRemovesAndRefusesAndTheRoomEndSaves) {
  constexpr int kW = 87, kA = 65, kUp = 38, kEscape = 27;
  int rows = 0, focusedRow = -1;
  double recording = -1, btn = -1, stopped = -1;
  std::vector<double> lastchange;
  std::vector<std::vector<double>> up;
  // The defaults as the first start writes them, and a section of no action's row.
  Run({}, [](int frame) { return frame >= 1; });
  WriteFile("keymap.ini", ReadFile(Folder() / "keymap.ini") + "[Key12]\r\n1=\"100.000000\"\r\n");
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 2) {
          FocusControl();
          room_goto(rm_KeyMap);
        }
        if (frame == 7) {
          rows = instance_number(o_keymapbutton);
          focusedRow = FocusedId() == id_of(Row(0)) ? 0 : -1;
        }
        if (frame == 10) {
          recording = var(Menu(), v_recording).Real();
          btn = var(Menu(), v_btn).Real();
        }
        if (frame == 12 || frame == 14 || frame == 16 || frame == 18) {
          lastchange.push_back(var(Menu(), v_lastchange).Real());
          up.push_back(KeyRow(0));
        }
        if (frame == 22) {
          stopped = var(Menu(), v_recording).Real();
          room_goto(rm_Start);
        }
        return frame >= 24;
      },
      Taps({{8, kSpace}, {11, kW}, {13, kW}, {15, kUp}, {17, kA}, {20, kEscape}}));
  EXPECT_EQ(rows, 7) << r.output;
  EXPECT_EQ(focusedRow, 0);
  EXPECT_EQ(recording, 1) << r.output;
  EXPECT_EQ(btn, 0);
  EXPECT_EQ(lastchange, (std::vector<double>{2, 1, 4, 3}));
  ASSERT_EQ(up.size(), 4u);
  EXPECT_EQ(up[0], (std::vector<double>{38, 90, 188}));
  EXPECT_EQ(up[1], (std::vector<double>{38, 90, 188, 87}));
  EXPECT_EQ(up[3], up[1]);
  EXPECT_EQ(stopped, 0);
  EXPECT_TRUE(LinesInOrder(r.output, {"87is already mapped to this button, will be removed", "Added key in pos: 3",
                                      "Cannot change this key, it's locked.", "65 is already mapped elsewhere",
                                      "Cleared input.", "Keymaps saved"}))
      << r.output;
  const std::string file = ReadFile(Folder() / "keymap.ini");
  // Newest first: the slot added by the recording leads.
  EXPECT_NE(file.find("[Key0]\r\n3=\"87.000000\"\r\n2=\"188.000000\"\r\n1=\"90.000000\"\r\n"), std::string::npos)
      << file;
  EXPECT_NE(file.find("[Key12]\r\n1=\"100.000000\"\r\n"), std::string::npos) << file;
}

// A pad as the system reports one (its own virtual controller, not an injected device):
// the d-pad moves the focus down a row, A starts recording for that row's action, start
// ends the recording, and start again, once the guard has run out, leaves the room.
TEST_F(KeymapMenuTest, ASystemPadMovesTheFocusConfirmsAndGoesBack) {
  int handle = 0, focusedRow = -1, transitions = -1;
  double recording = -1, btn = -1, stopped = -1;
  auto press = [&](int frame, int at, win::PadButton b) {
    if (frame == at) win::SystemVirtualPadButton(handle, b, true);
    if (frame == at + 1) win::SystemVirtualPadButton(handle, b, false);
  };
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 2) {
          FocusControl();
          room_goto(rm_KeyMap);
        }
        if (frame == 11) focusedRow = FocusedId() == id_of(Row(1)) ? 1 : (FocusedId() == id_of(Row(0)) ? 0 : -1);
        if (frame == 15) {
          recording = var(Menu(), v_recording).Real();
          btn = var(Menu(), v_btn).Real();
        }
        if (frame == 19) stopped = var(Menu(), v_recording).Real();
        if (frame == 33) transitions = instance_number(o_transition);
        return frame >= 33;
      },
      [&](int frame) {
        if (frame == 2) handle = win::SystemVirtualPadAttach("Virtual test pad");
        press(frame, 8, win::PAD_DPAD_DOWN);
        press(frame, 12, win::PAD_A);
        press(frame, 16, win::PAD_START);
        press(frame, 30, win::PAD_START);
        if (frame == 33) win::SystemVirtualPadDetach(handle);
      });
  ASSERT_NE(handle, 0) << r.output;
  EXPECT_EQ(focusedRow, 1) << r.output;
  EXPECT_EQ(recording, 1);
  EXPECT_EQ(btn, 1);
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(transitions, 1);
}

// Tab jumps to the reset button; holding confirm on it for 180 steps resets once, and the
// room's end restores and saves the default bindings.
TEST_F(KeymapMenuTest, HoldingResetRestoresAndSavesTheDefaults) {
  constexpr int kTab = 9, kB = 66;
  int32_t resetId = 0, focusedAt = 0;
  double at179 = -1, resetAt179 = -1, resetAfter = -1;
  int transitions = 0;
  std::vector<double> before, after;
  GameRun r = Run(
      {},
      [&](int frame) {
        if (frame == 2) {
          FocusControl();
          room_goto(rm_KeyMap);
        }
        if (frame == 6) global(v_key) = input::ChangeBinding(Menu(), Menu(), global(v_key), kB, 0);
        if (frame == 9) {
          resetId = id_of(instance_find(o_keymapreset, 0));
          focusedAt = FocusedId();
          before = KeyRow(0);
        }
        CInstance* reset = instance_find(o_keymapreset, 0);
        // Confirm goes down before frame 10, which already counts as held.
        if (frame == 10 + 178 && reset) {
          at179 = var(reset, v_timeheld).Real();
          resetAt179 = var(reset, v_reset).Real();
        }
        if (frame == 10 + 180 && reset) {
          resetAfter = var(reset, v_reset).Real();
          transitions = instance_number(o_transition);
          room_restart();  // what the transition does once it has played
        }
        if (frame == 10 + 184) after = KeyRow(0);
        return frame >= 10 + 184;
      },
      [](int frame) {
        if (frame == 8) IO_OnKeyDown(kTab, false);
        if (frame == 9) IO_OnKeyUp(kTab);
        if (frame == 10) IO_OnKeyDown(kSpace, false);
        if (frame == 10 + 181) IO_OnKeyUp(kSpace);
      });
  EXPECT_EQ(focusedAt, resetId) << r.output;
  EXPECT_EQ(before, (std::vector<double>{38, 87, 90, 188, 66}));
  EXPECT_EQ(at179, 179);
  EXPECT_EQ(resetAt179, 0);
  EXPECT_EQ(resetAfter, 1);
  EXPECT_EQ(transitions, 1);
  EXPECT_EQ(after, (std::vector<double>{38, 87, 90, 188}));
  const std::string file = ReadFile(Folder() / "keymap.ini");
  EXPECT_NE(file.find("[Key0]\r\n3=\"188.000000\"\r\n2=\"90.000000\"\r\n1=\"87.000000\"\r\n"), std::string::npos)
      << file;
}

}  // namespace

namespace {

// The menu's drawing with every state icon in play: the rows, the removed-binding preview,
// a key without a picture, the reset button while held and the pad name run without a
// runtime error. (The interactable base's Draw performs the rows' drawing in the game.)
TEST_F(KeymapMenuTest, DrawingRunsInEveryState) {
  int drawn = 0;
  GameRun r = Run({}, [&](int frame) {
    if (frame == 2) {
      FocusControl();
      room_goto(rm_KeyMap);
    }
    if (frame == 6) {
      CInstance* menu = Menu();
      CInstance* reset = instance_find(o_keymapreset, 0);
      // A key named on a blank cap (F13), then a removal previewed while recording.
      global(v_key) = input::ChangeBinding(menu, menu, global(v_key), 124, 0);
      var(menu, v_btn) = 0;
      event_user(menu, menu, 0);
      global(v_key) = input::ChangeBinding(menu, menu, global(v_key), 124, 0);
      for (int32_t change : {0, 1, 2, 3, 4, 5}) {
        var(menu, v_lastchange) = change;
        for (int i = 0; i < instance_number(o_keymapbutton); ++i, ++drawn) event_user(Row(i), Row(i), 1);
      }
      event_perform(menu, menu, 8, 0);  // Draw
      event_user(menu, menu, 1);
      var(reset, v_timeheld) = 100;
      event_user(reset, reset, 1);
      event_perform(reset, reset, 8, 0);
    }
    return frame >= 8;
  });
  EXPECT_EQ(drawn, 42) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
}

}  // namespace
