// The key-map menu's reset button: held for three seconds (by mouse, or confirm while it
// has the focus) it puts every binding back to the defaults. A red pie fills beside a
// count-down and a tick sounds once a second; a short press does nothing. The reset
// happens at the room's end, through the restart the completed hold starts, and is
// saved at once.
#include <cmath>
#include <string>

#include "game_input.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kLightGrey = 0xDDDDDD, kLightRed = 0xCCCCFF;
constexpr double kStepsPerSecond = 60;


}  // namespace

using input::Box;

void twl_Object_o_keymapreset_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_top) = 0;
  var(self, v_i_left) = 0;
  var(self, v_i_bottom) = 60;
  var(self, v_i_right) = 600;
  var(self, v_timeheld) = 0;
  var(self, v_deletetime) = 180;
  var(self, v_reset) = 0;
  var(self, v_inited) = 0;
}

void twl_Object_o_keymapreset_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (!truthy(var(self, v_inited))) {
    var(self, v_inited) = 1;
    var(self, v_downoverwrite) = id_of(instance_find(o_keymapbutton, 0));
  }
  const bool recording = input::KeymapRecording();
  // Tab, held anywhere in the menu, jumps here.
  if (!recording && input::KeyCheck(self, other, input::kTab)) input::MoveFocus(self, other, id_of(self), false);

  const bool held = truthy(get(self, v_i_held)) && input::InFocus(self);
  if (!recording && held && truthy(get(self, v_visible)) && ge(var(self, v_timeheld), 0)) {
    var(self, v_timeheld) += 1;
    // A tick just before each whole second.
    if (eq(mod(var(self, v_timeheld).Real(), kStepsPerSecond), 55)) {
      controller::PlaySound(self, other, Snd::Miss, 0, 1, 0.5);
    }
    if (ge(var(self, v_timeheld), var(self, v_deletetime))) {
      var(self, v_timeheld) = -1;
      var(self, v_reset) = 1;
      const float depth = float(get_on(o_KORVATEL, v_depth).Real());
      instance_create_depth(0, 0, depth, o_transition);
    }
  } else if (!held) {
    var(self, v_timeheld) = 0;
  }
}

// Room end after a completed hold: only the basic and default bindings, written to the
// key-map file at once, whichever of this button and the menu ends the room first.
void twl_Object_o_keymapreset_Other_5(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!eq(var(self, v_reset), 1)) return;
  input::SetBasicBindings();
  input::SetDefaultBindings();
  input::SaveBindings(self, other);
}

// The button: box, title, the hint while it has the focus, its icon and the tab prompt.
void twl_Object_o_keymapreset_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (input::KeymapRecording()) return;
  const float x = float(get(self, v_x).Real()), y = float(get(self, v_y).Real());
  const float right = float(var(self, v_i_right).Real()), bottom = float(var(self, v_i_bottom).Real());
  const float x1 = x + float(var(self, v_i_left).Real()), y1 = y + float(var(self, v_i_top).Real());
  const bool focused = input::InFocus(self);
  drawing::ShaderMode(self, other, 1);
  draw_set_font(fnt_text);
  draw_set_alpha(focused && !truthy(get(self, v_unfocusable)) ? 1.0f : 0.75f);
  Box(x1, y1, x + right, y + bottom, kLightGrey, false);
  if (focused) Box(x1, y1, x + right, y + bottom, kLightRed, false);
  Box(x1, y1, x + right, y + bottom, c_black, true);
  draw_set_colour(c_black);
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  draw_set_font(fnt_gui);
  draw_text(x + right * 0.5f, y + bottom * (focused ? 0.3f : 0.5f), Value(global(v_l_keymap_default)));
  if (focused) {
    draw_set_font(fnt_small);
    draw_text(x + right * 0.5f, y + bottom * 0.8f, Value(global(v_l_hold_button)));
  }
  draw_sprite(self, Spr::KeymapReset, 0, x + 32, y + bottom * 0.375f);
  drawing::DrawKeyIcon(self, x + 30, y + bottom, 0);
}

// While held: the pie filling towards the reset and the whole seconds left.
void twl_Object_o_keymapreset_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double held = var(self, v_timeheld).Real();
  if (!(held > 0)) return;
  const double total = var(self, v_deletetime).Real();
  const double bottom = var(self, v_i_bottom).Real();
  const double cx = get(self, v_x).Real() + var(self, v_i_right).Real() - bottom * 0.5;
  const double cy = get(self, v_y).Real() + bottom * 0.5;
  drawing::DrawPie(cx, cy, held + 15, total, c_red, 20 + 20 * held / total, 1, 90);
  draw_set_halign(fa_center);
  const Value seconds = join(std::ceil((total - held) / kStepsPerSecond));
  draw_set_font(fnt_gui);
  drawing::DrawTextOutline(self, other, cx, cy, seconds, c_black);
  draw_text(float(cx), float(cy), seconds);
}
