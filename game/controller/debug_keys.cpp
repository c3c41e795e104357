// Developer mode: the command-line flags read at start-up and the controller's debug keys
// (difficulty steps, rooms, distractions, colours, overlays, the automatic play-through,
// deleting the save file).
#include <string>

#include "autoplay/autoplay.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

// "-debug" turns developer mode on, "-noscale" fixes the window at 1280 x 720, and
// "-nogamepad" turns gamepad input off. "-game" only names the data file: a launcher
// passing it must not put players into developer mode, whose keys change saves.
// "-autoqa" starts the automatic play-through's test tour (autoplay/autoplay.h).
void controller::HandleCommandFlags(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_handle_command_flags);
  global(v_autoqaflag) = 0;
  const int32_t n = call(b_parameter_count, self, other).I32();
  for (int32_t i = 0; i < n; ++i) {
    const std::string word = text(call(b_parameter_string, self, other, i + 1));
    if (word == "-debug") {
      global(v_debug) = 1;
    } else if (word == "-noscale") {
      global(v_compatiblescale) = 1;
    } else if (word == "-nogamepad") {
      global(v_gamepad) = 0;
    } else {
      autoplay::ReadCommandLineFlag(word);
    }
  }
}

RValue& twl_Script_handle_command_flags(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  controller::HandleCommandFlags(self, other);
  return ret(result, 0);
}

namespace {

constexpr int32_t kKeyShift = 16, kKeyCtrl = 17, kKeyF3 = 114, kKeyF4 = 115;

bool Held(CInstance* self, CInstance* other, int32_t key) {
  return truthy(call(b_keyboard_check, self, other, key));
}

bool Debug() { return truthy(global(v_debug)); }

// Debug keys that act on the level being played.
bool InLevel() { return Debug() && instance_exists(o_controllerparent); }

bool Autoplaying(CInstance* self, CInstance* other) {
  return puzzle::IsAutoplaying();
}

bool TransitionActive(CInstance* self, CInstance* other) {
  return menus::TransitionActive();
}

void Toggle(const GameVarRef& v) { global(v) = truthy(global(v)) ? 0 : 1; }

CInstance* NewTransition(CInstance* self) {
  return instance_create_depth(float(get(self, v_x).Real()), float(get(self, v_y).Real()),
                               float(get(self, v_depth).Real()), o_transition);
}

// The question in a box with Yes and No; a box that cannot be shown answers No, so nothing
// is started or deleted unasked.
bool AskYes(CInstance* self, CInstance* other, const char* question) {
  return truthy(call(b_show_question, self, other, question));
}

// Keys 1 to 5: distraction step k on or off; the room restarts unless Ctrl is held.
void ToggleDistraction(CInstance* self, CInstance* other, int32_t k) {
  if (!InLevel()) return;
  global(v_won) = 0;
  Ref step = global(v_distractions).Elem(k);
  step = truthy(step) ? 0 : 1;
  if (!Held(self, other, kKeyCtrl)) {
    global(v_cursorhover) = 0;
    room_restart();
  }
}

}  // namespace

// F5 with F4 held: the controller restarts the game from the first room.
void twl_Object_o_KORVATEL_KeyPress_116(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (Held(self, other, kKeyF4)) instance_destroy(self);
}

// F4 with F3 held: developer mode on or off; off brings the overlay back.
void twl_Object_o_KORVATEL_KeyPress_115(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Held(self, other, kKeyF3)) return;
  Toggle(v_debug);
  if (!Debug()) global(v_ui) = 1;
}

// F2: with Ctrl the room replays its random draws; without, the next room.
void twl_Object_o_KORVATEL_KeyPress_113(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Debug()) return;
  if (Held(self, other, kKeyCtrl)) {
    global(v_randompointer) = global(v_savedseed);
    global(v_prevrandom) = global(v_savedprev);
    input::RemoveCursorHover(self, other, true);
    room_restart();
    return;
  }
  CInstance* t = NewTransition(self);
  if (t && truthy(global(v_shufflemode))) {
    set(t, v_target, puzzle::ChooseShuffleLevel(self, other, global(v_shuffletype).Real()));
  }
}

// Numpad minus: one difficulty step down.
void twl_Object_o_KORVATEL_KeyPress_109(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!InLevel() || Autoplaying(self, other)) return;
  if (ne(global(v_level), 1) && !TransitionActive(self, other)) {
    global(v_level) -= 1;
    global(v_points) = 0;
    global(v_won) = 0;
    NewTransition(self);
  }
}

// Numpad plus: one difficulty step up.
void twl_Object_o_KORVATEL_KeyPress_107(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!InLevel() || Autoplaying(self, other)) return;
  int32_t r = get(self, v_room).I32();
  if (truthy(global(v_shufflemode))) r = global(v_shuffletype).I32();
  if (ne(global(v_difficulties).At(r), global(v_level)) && !TransitionActive(self, other)) {
    global(v_level) += 1;
    global(v_points) = 0;
    global(v_won) = 0;
    NewTransition(self);
  }
}

void twl_Object_o_KORVATEL_KeyPress_49(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ToggleDistraction(self, other, 0);
}
void twl_Object_o_KORVATEL_KeyPress_50(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ToggleDistraction(self, other, 1);
}
void twl_Object_o_KORVATEL_KeyPress_51(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ToggleDistraction(self, other, 2);
}
void twl_Object_o_KORVATEL_KeyPress_52(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ToggleDistraction(self, other, 3);
}
void twl_Object_o_KORVATEL_KeyPress_53(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ToggleDistraction(self, other, 4);
}

// Key 6: the distraction switcher switches now, or starts.
void twl_Object_o_KORVATEL_KeyPress_54(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!InLevel()) return;
  if (instance_exists(o_difftoggler)) {
    set_on(o_difftoggler, v_alarm, Value(1), 0);
  } else {
    instance_create_depth(0, 0, 0, o_difftoggler);
  }
}

// Key 7: a flashlight.
void twl_Object_o_KORVATEL_KeyPress_55(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (InLevel()) instance_create_depth(0, 0, 0, o_flashlight);
}

// Insert: piece numbers on or off.
void twl_Object_o_KORVATEL_KeyPress_45(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (Debug()) Toggle(v_showids);
}

// F7: the automatic play-through, started (after asking) or cancelled.
void twl_Object_o_KORVATEL_KeyPress_118(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Debug()) return;
  if (Autoplaying(self, other)) {
    instance_destroy_target(self, other, o_autoQA);
    show_debug_message("Debug mode OFF (manually canceled)");
    return;
  }
  const char* question = "Starting autoQA. This mode is NOT epilepsy friendly and can be LOUD. Proceed?";
  int gif = 0, once = 0;
  if (Held(self, other, kKeyCtrl)) {
    gif = 1;
    question = "Starting GIF recording. This will save a lot of large files to your drive. Proceed?";
  }
  // One recorded round needs a round: refused where no level controller deals one.
  if (Held(self, other, kKeyShift)) {
    if (!instance_exists(o_controllerparent)) {
      show_debug_message("No puzzle here to record");
      return;
    }
    gif = 1;
    once = 1;
    question = "Recording one GIF for this puzzle and solution. Proceed?";
  }
  if (!AskYes(self, other, question)) return;
  CInstance* q = instance_create_depth(float(get(self, v_x).Real()), float(get(self, v_y).Real()), 0, o_autoQA);
  if (q) {
    set(q, v_gifrecord, gif);
    set(q, v_recordonce, once);
  }
  show_debug_message("Debug mode ON");
}

// F8: the key-map room, or with Ctrl the closing room.
void twl_Object_o_KORVATEL_KeyPress_119(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (Debug()) room_goto(Held(self, other, kKeyCtrl) ? rm_ThankYou : rm_KeyMap);
}

// F9: dark mode on or off.
void twl_Object_o_KORVATEL_KeyPress_120(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Debug()) return;
  Toggle(v_darkmode);
  room_restart();
}

// F10: delete the save file, after asking.
void twl_Object_o_KORVATEL_KeyPress_121(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (Debug() && AskYes(self, other, "Going to delete save file and settings. Proceed?")) {
    controller::DeleteSaveFile(self, other);
  }
}

// F11: full screen on or off; back in a window the settings are saved.
void twl_Object_o_KORVATEL_KeyPress_122(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Debug()) return;
  settings::ToggleFullscreen(self, other);
  if (!truthy(call(b_window_get_fullscreen, self, other))) controller::Save(self, other);
}

// F12: the overlay on or off.
void twl_Object_o_KORVATEL_KeyPress_123(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (Debug()) Toggle(v_ui);
}
