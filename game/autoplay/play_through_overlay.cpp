// What the automatic play-through shows and how a developer steers it: the status text of
// a test run, the recording bar and title image that end up in recorded GIFs, the title
// card over the title screen's level, the recording dot of a one-round recording, and the
// keys that change speed, level and settings during a test or replay run.
#include <cmath>
#include <string>

#include "autoplay/autoplay.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr double kPi = 3.14159265358979323846;

bool Flag(CInstance* self, const GameVarRef& v) { return truthy(var(self, v)); }
double Num(CInstance* self, const GameVarRef& v) { return var(self, v).Real(); }
double Alarm(CInstance* self, int32_t n) { return get(self, v_alarm, n).Real(); }

void FilledRect(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2, int32_t colour) {
  call(b_draw_rectangle_color, self, other, x1, y1, x2, y2, colour, colour, colour, colour, false);
}

}  // namespace

namespace autoplay {

std::string StatusText(CInstance* self) {
  const double levels = var(self, v_totest).Length();
  const double stages = Num(self, v_amountofstages), rounds = Num(self, v_amountofrounds);
  const double total = levels * stages * rounds;
  const double done = Num(self, v_current) * stages * rounds + Num(self, v_stage) * rounds + Num(self, v_currentround);
  const double progress = total != 0 ? done / total : 0;
  std::string s = text(join("Automated QA running - Room ", Num(self, v_current) + 1, " of ", levels,
                            "\r\nDifficulty ", var(self, v_stage), "/", var(self, v_amountofstages), " - Puzzle ",
                            var(self, v_currentround), "/", var(self, v_amountofrounds), " - ",
                            kit::round(progress * 100), "% - "));
  const Value steps = global(v_distractions);
  for (int32_t i = 0; i != steps.Length(); ++i) s += truthy(steps.At(i)) ? "#" : "_";
  s += text(join("\r\nStop with left mouse click , + or - for next/prev\r\n[Ctrl] to change speed (",
                 var(self, v_timebetweentransitions), "/", var(self, v_timebetweenguesses), "/",
                 var(self, v_timeaftercorrectguess), ")", "\r\n[Shift] to toggle brute forcing (",
                 var(self, v_bruteforce), ")", "\r\n[Alt] to toggle diff multiplier adj. (",
                 var(self, v_changediffmultiplier), ")", "\r\n[L] for dark mode adj. (", var(self, v_changedarkmode),
                 ")", "\r\n[N] to randomly toggle diffs. (", var(self, v_randomtogglediffs), ")",
                 "\r\n[U] to show Ultimate distr. (", var(self, v_ultimateshuffledump), ")"));
  return s;
}

}  // namespace autoplay

namespace {

// The time bar along the room's bottom: shrinking towards the right while the round waits
// for its accusation, growing from the left after the hit.
void RecordingBar(CInstance* self, CInstance* other) {
  const double w = get(self, v_room_width).Real(), h = get(self, v_room_height).Real();
  draw_set_alpha(1);
  const double after = Alarm(self, 0);
  if (after > 0) {
    const double p = (Num(self, v_timeaftercorrectguess) - after) / Num(self, v_timeaftercorrectguess);
    FilledRect(self, other, -2, h - 12, w * p + 2, h + 2, c_black);
    FilledRect(self, other, 0, h - 10, w * p, h, c_white);
  } else {
    const double p = (Num(self, v_timebetweentransitions) - Alarm(self, 1)) / Num(self, v_timebetweentransitions);
    FilledRect(self, other, w * p - 2, h - 12, w, h + 2, c_black);
    FilledRect(self, other, w * p, h - 10, w, h, c_white);
  }
  draw_sprite_ext(self, Spr::TitleShadow, 0, 137, 657, 0.5, 0.5, 0, c_white, 0.7f);
  draw_sprite_ext(self, Spr::Title, 0, 135, 655, 0.5, 0.5, 0, c_white, 0.7f);
}

// The title screen's card: a band, the title image circling the middle, the prompt and
// the version.
void TitleCard(CInstance* self, CInstance* other, double w, double h) {
  draw_set_alpha(0.5f);
  draw_rectangle(0, float(h * 0.5 - 150), float(w), float(h * 0.5 + 150), false);
  draw_set_alpha(1);
  var(self, v_rot) += 0.1;
  const double a = Num(self, v_rot) / 180 * kPi;
  var(self, v_dx) = get(self, v_x).Real() + std::cos(a) * 5;
  var(self, v_dy) = get(self, v_y).Real() - std::sin(a) * 5;
  const double dx = Num(self, v_dx), dy = Num(self, v_dy);
  const double cx = kit::round(w / 2), cy = kit::round(h / 2);
  draw_sprite(self, Spr::Title, 0, float(cx + dx), float(cy + dy));
  draw_sprite(self, Spr::TitleShadow, 0, float(cx - dx + 2), float(cy - dy + 2));
  int32_t prompt = Spr::PromptMouse;
  if (eq(global(v_inputmethod), 1)) prompt = eq(global(v_promptstodisplay), 1) ? Spr::PromptGamepad : Spr::PromptKeyboard;
  draw_sprite(self, prompt, global(v_blink).I32(), float(cx + 300), float(cy + 100));
  draw_set_font(fnt_small);
  draw_set_halign(fa_center);
  draw_set_valign(fa_top);
  draw_set_colour(c_white);
  draw_text(float(cx), float(cy + 110), "v2.0.2.0");
}

// A one-round recording's blinking dot with the share done, kept out of the recording.
void RecordingDot(CInstance* self, CInstance* other) {
  const double length = (Num(self, v_timebetweentransitions) + Num(self, v_timeaftercorrectguess)) / 60;
  drawing::ShaderMode(self, other, 0);
  draw_set_alpha(float(1 - global(v_blink).Real()));
  draw_circle_colour(40, 40, 20, c_red, c_red, false);
  draw_set_alpha(1);
  drawing::ShaderMode(self, other, 1);
  draw_set_halign(fa_left);
  draw_set_valign(fa_top);
  const double elapsed = truthy(Alarm(self, 0)) ? length - Alarm(self, 0) / 60
                                               : Num(self, v_timebetweentransitions) / 60 - Alarm(self, 1) / 60;
  const Value label = join(kit::round(elapsed / length * 100), "%");
  drawing::DrawTextOutline(self, other, 70, 20, label, c_white, -1, 1);
  call(b_draw_text_color, self, other, 70, 21, label, c_black, c_black, c_black, c_black, 1);
}

// Keys other than Esc act in test and replay runs only.
bool KeysOff(CInstance* self) { return Flag(self, v_titlescreen) || Flag(self, v_gifrecord); }

void Flip(CInstance* self, const GameVarRef& v) { var(self, v) = Flag(self, v) ? 0 : 1; }

void ToLevel(CInstance* self, double level) {
  var(self, v_current) = level;
  var(self, v_stage) = 0;
  var(self, v_currentround) = 0;
  var(self, v_guess) = 0;
}

}  // namespace

void twl_Object_o_autoQA_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  draw_set_colour(c_black);
  draw_set_alpha(1);
  drawing::ShaderMode(self, other, 1);
  if (!Flag(self, v_titlescreen) && eq(global(v_ui), 1) && !Flag(self, v_gifrecord)) {
    const std::string status = autoplay::StatusText(self);
    draw_set_halign(fa_left);
    drawing::DrawTextOutline(self, other, 50, 50, status, c_black);
    call(b_draw_text_color, self, other, 50, 50, status, c_white, c_white, c_white, c_white, 1);
  } else if (Flag(self, v_gifrecord)) {
    RecordingBar(self, other);
  }
}

void twl_Object_o_autoQA_Draw_75(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const Value surface = get(self, v_application_surface);
  const double w = kit::round(call(b_surface_get_width, self, other, surface).Real());
  const double h = kit::round(call(b_surface_get_height, self, other, surface).Real());
  if (Flag(self, v_titlescreen) && get(self, v_room).I32() != rm_Start) {
    TitleCard(self, other, w, h);
  } else if (Flag(self, v_recordonce)) {
    RecordingDot(self, other);
  }
}

// Ctrl: fast or slow guessing.
void twl_Object_o_autoQA_KeyPress_17(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (KeysOff(self)) return;
  const bool fast = eq(var(self, v_timebetweenguesses), 1);
  var(self, v_timebetweenguesses) = fast ? 5 : 1;
  var(self, v_timeaftercorrectguess) = fast ? 10 : 1;
}

// Shift: brute force on or off.
void twl_Object_o_autoQA_KeyPress_16(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (KeysOff(self)) return;
  if (Flag(self, v_bruteforce)) {
    var(self, v_bruteforce) = 0;
    var(self, v_guess) = 0;
  } else {
    var(self, v_bruteforce) = 1;
  }
}

// Keypad plus and minus: the next or the previous level, from its first stage.
void twl_Object_o_autoQA_KeyPress_107(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (KeysOff(self)) return;
  const double next = Num(self, v_current) + 1;
  if (ne(next, var(self, v_totest).Length())) ToLevel(self, next);
}

void twl_Object_o_autoQA_KeyPress_109(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (KeysOff(self)) return;
  if (Num(self, v_current) > 0) ToLevel(self, Num(self, v_current) - 1);
}

// Alt: the random difficulty multiplier on or off; off puts back the usual 1.25.
void twl_Object_o_autoQA_KeyPress_18(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (KeysOff(self)) return;
  Flip(self, v_changediffmultiplier);
  if (!Flag(self, v_changediffmultiplier)) global(v_diffmultiplier) = 1.25;
}

void twl_Object_o_autoQA_KeyPress_76(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!KeysOff(self)) Flip(self, v_changedarkmode);
}

void twl_Object_o_autoQA_KeyPress_78(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!KeysOff(self)) Flip(self, v_randomtogglediffs);
}

void twl_Object_o_autoQA_KeyPress_85(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!KeysOff(self)) Flip(self, v_ultimateshuffledump);
}

// Esc ends the play-through in every mode.
void twl_Object_o_autoQA_KeyPress_27(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  instance_destroy(self);
}
