// The key-map menu: one row per action showing its key and pad bindings, each with a
// state icon. Activating a row records for its action: every key or pad button pressed
// then is added to the action, taken off it, or refused (mapping_change), until Escape or
// the pad's start button is let go or the player takes the mouse. The room's background
// darkens while recording; the bindings are saved when the room ends.
#include <algorithm>
#include <string>

#include "game_input.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t vk_anykey = 1, vk_escape = 27, vk_capslock = 20, vk_numlock = 144, vk_lwin = 91;
constexpr int32_t kLightGrey = 0xDDDDDD, kLightRed = 0xCCCCFF, kDarkGrey = 0x444444;
constexpr size_t kPadNameLength = 60;

CInstance* Menu() { return instance_find(o_keymapmenu, 0); }

bool Recording(CInstance* menu) { return menu && truthy(var(menu, v_recording)); }

using input::Box;

// Keys pressed while another window has the keyboard are not the player's answer.
bool WindowHasFocus(CInstance* self, CInstance* other) {
  return truthy(call(b_window_has_focus, self, other));
}

// The "Cubes" background's blend: dark grey while recording.
void BlendBackground(CInstance* self, CInstance* other, int32_t colour) {
  const Value layer = call(b_layer_get_id, self, other, "Cubes");
  call(b_layer_background_blend, self, other, call(b_layer_background_get_id, self, other, layer), colour);
}

// Rows of the other actions cannot take the focus while one row records.
void MarkOtherRows(int32_t recorded) {
  const int32_t rows = Value(global(v_key)).Height();
  for (int32_t i = 0; i < rows; ++i) {
    CInstance* row = instance_find(o_keymapbutton, i);
    if (row) var(row, v_unfocusable) = (recorded >= 0 && i != recorded) ? 1 : 0;
  }
}

// The first `n` characters of UTF-8 text.
std::string FirstCharacters(const std::string& s, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == n) return s.substr(0, i);
  }
  return s;
}

size_t CharacterCount(const std::string& s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

namespace input {

bool KeymapRecording() { return Recording(Menu()); }

void Box(float x1, float y1, float x2, float y2, int32_t colour, bool outline) {
  const int32_t old = draw_get_colour();
  draw_set_colour(colour);
  draw_rectangle(x1, y1, x2, y2, outline);
  draw_set_colour(old);
}

}  // namespace input

// ---- the menu controller ---------------------------------------------------------------------

void twl_Object_o_keymapmenu_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_yoff) = 85;
  const int32_t rows = Value(global(v_key)).Height();
  const float x = float(get(self, v_x).Real()), y = float(get(self, v_y).Real());
  for (int32_t i = 0; i < rows; ++i) {
    CInstance* row = instance_create_depth(x, y + float(var(self, v_yoff).Real()) * float(i), 0, o_keymapbutton);
    if (!row) continue;
    var(row, v_btn) = i;
    if (i == 0) input::MoveFocus(self, other, id_of(row));
  }
  var(self, v_recording) = 0;
  var(self, v_btn) = noone;
  var(self, v_lastkey) = noone;
  var(self, v_lastchange) = 0;
  var(self, v_animscale) = 1;
}

// The guard after a recording: only its running matters (the back button reads it).
void twl_Object_o_keymapmenu_Alarm_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); }

// Capture: runs before every Step, so a row that starts recording in one step sees its
// first input in the next.
void twl_Object_o_keymapmenu_Step_1(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_animscale) = std::max(1.0, var(self, v_animscale).Real() - 0.4);
  if (!truthy(var(self, v_recording)) || !WindowHasFocus(self, other)) return;
  if (eq(global(v_inputmethod), 0) || truthy(call(b_keyboard_check_released, self, other, vk_escape)) ||
      input::PadReleased(input::kPadStart)) {
    event_user(self, other, 1);
    return;
  }
  const int32_t k = get(self, v_keyboard_key).I32();
  if (truthy(call(b_keyboard_check_pressed, self, other, vk_anykey)) && k > 0) {
    // Escape ends a recording; the lock keys and the Windows key are never bound.
    if (k == vk_escape || k == vk_capslock || k == vk_numlock || k == vk_lwin) return;
    global(v_key) = input::ChangeBinding(self, other, global(v_key), k, var(self, v_btn).I32());
    return;
  }
  if (!truthy(global(v_gamepad))) return;
  const Value now = global(v_buttonspressed), before = global(v_prevbuttonspressed);
  const int32_t n = now.Length();
  for (int32_t i = 0; i < n; ++i) {
    if (!eq(now.At(i), 1) || truthy(before.At(i))) continue;
    // The start button ends a recording when it is let go.
    if (i == -input::kPadStart) return;
    global(v_ctr) = input::ChangeBinding(self, other, global(v_ctr), -i, var(self, v_btn).I32());
    return;
  }
}

// Recording starts for `btn`; it always runs under focus control.
void twl_Object_o_keymapmenu_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_recording) = 1;
  BlendBackground(self, other, kDarkGrey);
  MarkOtherRows(var(self, v_btn).I32());
  controller::PlaySound(self, other, Snd::Click, 0, 0.7, 1);
  if (ne(global(v_inputmethod), 1)) input::UseFocusControl(self, other);
}

// Recording stops; the key that stopped it is cleared, and for a few steps the back
// button ignores its key, so the same Escape does not also leave the menu.
void twl_Object_o_keymapmenu_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_recording) = 0;
  MarkOtherRows(noone);
  BlendBackground(self, other, c_white);
  var(self, v_btn) = noone;
  input::LogBindingChange(self, noone, 0);
  input::ClearInput(self, other);
  controller::PlaySound(self, other, Snd::Hit, 0, 1, 0.6);
  set(self, v_alarm, 5, 0);
  with(self, other, o_backbutton, [](CInstance* s, CInstance*) { var(s, v_i_held) = 0; });
}

void twl_Object_o_keymapmenu_Other_5(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  input::SaveBindings(self, other);
}

// The name of the pad in use, top right.
void twl_Object_o_keymapmenu_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  std::string name;
  draw_set_halign(fa_right);
  draw_set_font(fnt_keycap);
  if (truthy(global(v_gamepad))) {
    const int32_t pad = input::ConnectedPad(self, other);
    if (pad >= 0) name = text(call(b_gamepad_get_description, self, other, pad));
  }
  if (CharacterCount(name) > kPadNameLength) name = FirstCharacters(name, kPadNameLength) + "...";
  draw_text_ext(1100, 52, name.c_str(), -1, 170);
}

// ---- one row per action ----------------------------------------------------------------------

void twl_Object_o_keymapbutton_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_btn) = -1;
  var(self, v_inited) = 0;
  var(self, v_i_top) = 0;
  var(self, v_i_left) = 0;
  var(self, v_i_bottom) = 80;
  var(self, v_i_right) = 1150;
}

void twl_Object_o_keymapbutton_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (!truthy(var(self, v_inited))) {
    // Up and down go through the rows, wrapping; up from the first reaches the reset
    // button, down from the last is left to the search; left and right stay on the row.
    var(self, v_inited) = 1;
    const int32_t b = var(self, v_btn).I32();
    input::WrapFocusUpDown(self, o_keymapbutton, 1, b);
    if (b == 0) var(self, v_upoverwrite) = id_of(instance_find(o_keymapreset, 0));
    if (b == input::kTab) var(self, v_downoverwrite) = noone;
    var(self, v_leftoverwrite) = id_of(self);
    var(self, v_rightoverwrite) = id_of(self);
  }
  // The recorded row keeps the focus, even when a captured key is also a direction.
  CInstance* menu = Menu();
  if (Recording(menu) && eq(var(menu, v_btn), var(self, v_btn)))
    input::MoveFocus(self, other, id_of(self), false);
}

// Activation: recording starts for this row's action, unless one already runs.
void twl_Object_o_keymapbutton_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* menu = Menu();
  if (!menu || Recording(menu)) return;
  var(menu, v_btn) = var(self, v_btn);
  input::RemoveCursorHover(self, other, false);
  with(self, other, id_of(menu), [](CInstance* s, CInstance* o) { event_user(s, o, 0); });
}

// The row: its box, the action's icon, the key caps and pad icons with their state
// icons, and the preview of a binding just taken off.
void twl_Object_o_keymapbutton_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* menu = Menu();
  const bool recording = Recording(menu);
  const Value b = var(self, v_btn);
  const int32_t action = b.I32();
  const bool recordingThis = menu && eq(var(menu, v_btn), b);
  const float x = float(get(self, v_x).Real()), y = float(get(self, v_y).Real());
  float rx = x + 25;
  const float ry = y + 12;
  const float x1 = x + float(var(self, v_i_left).Real()), y1 = y + float(var(self, v_i_top).Real());
  const float x2 = x + float(var(self, v_i_right).Real()), y2 = y + float(var(self, v_i_bottom).Real());
  const bool focused = input::InFocus(self);
  const bool unfocusable = truthy(get(self, v_unfocusable));
  const double blink = global(v_blink).Real();

  drawing::ShaderMode(self, other, 1);
  draw_set_font(fnt_text);
  float alpha = 0.65f;
  if (focused && !unfocusable) alpha = 1;
  if (recording && !recordingThis) alpha = 0.2f;
  draw_set_alpha(alpha);
  Box(x1, y1, x2, y2, kLightGrey, false);
  if (recordingThis) {
    draw_set_alpha(float(0.8 * (1 - blink)));
    Box(x1, y1, x2, y2, kLightRed, false);
  }
  draw_set_alpha(1);
  if (unfocusable) {
    draw_set_alpha(0.3f);
  } else {
    const float inset = truthy(get(self, v_i_held)) ? 3 : 0;
    Box(x1 + inset, y1 + inset, x2 - inset, y2 - inset, c_black, true);
    if (focused && recording) draw_set_alpha(float(0.5 + 0.5 * (1 - blink)));
  }
  draw_sprite_ext(self, Spr::ActionIcons, action, rx + 500, ry, 1, 1, 0, -1, draw_get_alpha());
  draw_set_alpha(1);

  const Value keys = global(v_key), pads = global(v_ctr);
  for (int32_t s = 0; s < input::RowLength(keys, action); ++s) {
    const Value c = keys.At(action, s);
    const float off = 55.0f * float(s);
    input::DrawBindingKey(self, other, rx + off, ry, c.Real(), 1);
    input::DrawBindingState(self, rx + off + 25, ry + 55, action, s, c.Real());
  }
  rx = x + 650;
  for (int32_t s = 0; s < input::RowLength(pads, action); ++s) {
    const Value c = pads.At(action, s);
    const float off = 55.0f * float(s);
    draw_sprite_ext(self, Spr::PadButtons, -c.I32(), rx + off, ry, 0.5f, 0.5f, 0, -1, 1);
    input::DrawBindingState(self, rx + off, ry + 55, action, s, c.Real());
  }
  if (menu && eq(var(menu, v_lastchange), 2) && focused && recording) {
    const Value c = var(menu, v_lastkey);
    if (lt(c, 0)) {
      draw_sprite_ext(self, Spr::PadButtons, -c.I32(), 1225, ry, 0.5f, 0.5f, 0, -1, 0.5f);
    } else {
      input::DrawBindingKey(self, other, 1200, ry + 5, c.Real(), 0.5f);
    }
    input::DrawBindingState(self, 1225, ry + 55, action, -1, c.Real());
  }
}

void input::DrawBindingKey(CInstance* self, CInstance* other, float x, float y, double code, float alpha) {
  GAME_FUNCTION_AS(twl_Script_draw_keyremap_key);
  const KeySprite icon = KeyIcon(code);
  if (ne(icon.sprite, noone)) {
    draw_sprite_ext(self, icon.sprite, int32_t(icon.frame), x, y, 0.5f, 0.5f, 0, -1, alpha);
    return;
  }
  draw_sprite_ext(self, Spr::KeyBlank, 0, x, y, 0.5f, 0.5f, 0, -1, alpha);
  draw_set_colour(c_white);
  draw_set_font(fnt_keycap);
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  const Value name = KeyName(code);
  drawing::DrawTextOutline(self, other, x + 25, y + 22, name, c_black, 40, 1, 16);
  draw_text_ext(x + 25, y + 22, name.Text(), 16, 40);
}
// (x, y, code, alpha)
RValue& twl_Script_draw_keyremap_key(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const float x = float(arg.Real(0)), y = float(arg.Real(1)), alpha = float(arg.Real(3));
  input::DrawBindingKey(self, other, x, y, arg.Real(2), alpha);
  return ret(result, 0);
}

// The icon of the latest change pops in large.
void input::DrawBindingState(CInstance* self, float x, float y, int32_t action, int32_t slot, double code) {
  GAME_FUNCTION_AS(twl_Script_mapping_drawstateicon);
  CInstance* menu = Menu();
  if (!menu) return;
  const Value lastchange = var(menu, v_lastchange);
  const bool fresh = eq(var(menu, v_lastkey), code);
  int32_t icon = -1;
  if (eq(slot, 0)) icon = fresh && eq(lastchange, 4) ? 1 : 0;
  if (fresh && eq(lastchange, 1)) icon = 2;
  if (fresh && eq(lastchange, 3)) icon = 3;
  if (ge(slot, 8) && eq(var(menu, v_btn), action) && eq(lastchange, 5)) icon = 4;
  if (fresh && eq(lastchange, 2)) icon = 5;
  if (icon < 0) return;
  const float scale = icon == 0 ? 1.0f : float(var(menu, v_animscale).Real());
  draw_sprite_ext(self, Spr::BindingStates, icon, x, y, scale, scale, 0, -1, 1);
}
// (x, y, action, slot, code)
RValue& twl_Script_mapping_drawstateicon(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  input::DrawBindingState(self, float(arg.Real(0)), float(arg.Real(1)), arg.I32(2), arg.I32(3), arg.Real(4));
  return ret(result, 0);
}
