// The GIF button of a won round, o_gifrecord: a dark box in the GUI layer's top-left
// corner that fades in under the pointer or the focus. Activating it (a click, or the tab
// action released) costs one hit's points and hands the round to the play-through, which
// replays and records it and then saves the GIF through gif_asksave.
#include <algorithm>
#include <string>

#include "autoplay/autoplay.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {


bool InFocus(CInstance* self, CInstance* other) { return input::InFocus(self); }

}  // namespace

namespace autoplay {

std::string GifPath(const std::string& name) {
  std::string safe;
  for (unsigned char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                      c == '-' || c == '_' || c >= 0x80;
    safe += keep ? char(c) : '_';
  }
  constexpr size_t kMaxName = 120;
  if (safe.size() > kMaxName) {
    safe.resize(kMaxName);
    while (!safe.empty() && (static_cast<unsigned char>(safe.back()) & 0xC0) == 0x80) safe.pop_back();
    if (!safe.empty() && static_cast<unsigned char>(safe.back()) >= 0xC0) safe.pop_back();
  }
  if (safe.find_first_not_of(" _") == std::string::npos) safe = "Glimmerfold";
  return "Gifs/" + safe + ".gif";
}

}  // namespace autoplay

namespace autoplay {

bool SaveRecording(CInstance* self, CInstance* other, double gif) {
  GAME_FUNCTION_AS(twl_Script_gif_asksave);
  const Value stamp = join(get(self, v_current_hour), "-", get(self, v_current_minute), "-",
                           get(self, v_current_second), "_", get(self, v_current_day), "-",
                           get(self, v_current_month), "-", get(self, v_current_year));
  const Value level = global(v_name).At(get(self, v_room).I32());
  std::string name;
  if (text(level).empty()) {
    name = text(join("Glimmerfold_", stamp));
  } else {
    // Level texts may end in a full stop ("et al."); the first one goes.
    name = text(call(b_string_replace, self, other, join(level, "_", stamp), ".", ""));
  }
  const std::string path = GifPath(name);
  const bool saved = eq(call(b_gif_save, self, other, gif, path), 0.0);
  show_debug_message(join(saved ? "Saved GIF " : "Could not save GIF ", path));
  return saved;
}

}  // namespace autoplay

// (gif): 1 when the file was written.
RValue& twl_Script_gif_asksave(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, autoplay::SaveRecording(self, other, arg.Real(0)) ? 1 : 0);
}

void twl_Object_o_gifrecord_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  // One button at most: the back button and the end of a recording both bring it.
  if (instance_number(o_gifrecord) > 1) {
    instance_destroy(self);
    return;
  }
  var(self, v_i_top) = -1;
  var(self, v_i_bottom) = 85;
  var(self, v_i_left) = -74;
  var(self, v_i_right) = 10;
  var(self, v_i_debug) = 0;
  var(self, v_i_wrapped) = 0;
  var(self, v_i_drawgui) = 1;
  var(self, v_i_beginstep) = 1;
  var(self, v_i_transitionactive) = 1;
  set(self, v_image_alpha, 0);
  set(self, v_x, -var(self, v_i_left).Real());
  set(self, v_y, 0);
  var(self, v_show_number) = 0;
}

// The tab action presses the button and activates it on release. Not while a
// play-through runs: one recording at a time.
void twl_Object_o_gifrecord_Step_1(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!puzzle::IsAutoplaying()) {
    if (input::KeyCheck(self, other, input::kTab, input::kPressed)) {
      var(self, v_i_keyover) = 1;
      var(self, v_i_held) = 1;
      show_debug_message("Record i_held");
    }
    if (input::KeyCheck(self, other, input::kTab, input::kReleased)) {
      event_user(self, other, 0);
      show_debug_message("Record released!");
    }
  }
  event_inherited(self, other);
}

void twl_Object_o_gifrecord_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  set(self, v_x, -var(self, v_i_left).Real());
  set(self, v_y, 0);
  const double a = get(self, v_image_alpha).Real();
  set(self, v_image_alpha, InFocus(self, other) ? std::min(a + 0.1, 1.0) : std::max(a - 0.1, 0.0));
}

void twl_Object_o_gifrecord_Mouse_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(get(self, v_visible))) controller::PlaySound(self, other, Snd::Tick, -1, 1, 0.3);
}

// Activation: one hit's points (never below 0) for a recorded replay of the round.
void twl_Object_o_gifrecord_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(get(self, v_visible)) || menus::TransitionActive()) return;
  input::RemoveCursorHover(self, other, false);
  global(v_points) = std::max(global(v_points).Real() - global(v_pointsperhit).Real(), 0.0);
  CInstance* q = instance_create_depth(float(get(self, v_x).Real()), float(get(self, v_y).Real()), 0, o_autoQA);
  if (q) {
    var(q, v_gifrecord) = 1;
    var(q, v_recordonce) = 1;
  }
}

void twl_Object_o_gifrecord_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(global(v_ui))) return;
  const double x = get(self, v_x).Real(), y = get(self, v_y).Real();
  const double alpha = get(self, v_image_alpha).Real();
  const bool focus = InFocus(self, other);
  const Value box = call(b_make_colour_rgb, self, other, 127, 0, 0);
  draw_set_alpha(float(alpha * (truthy(var(self, v_i_held)) ? 0.9 : 0.8)));
  draw_set_valign(fa_top);
  call(b_draw_rectangle_color, self, other, x + var(self, v_i_left).Real(), y + var(self, v_i_top).Real(),
       x + var(self, v_i_right).Real(), y + var(self, v_i_bottom).Real(), box, box, box, box, false);
  draw_set_alpha(1);
  draw_sprite_ext(self, get(self, v_sprite_index).I32(), focus ? 1 : 0, float(x - 1), float(y + 5), 1, 1, 0, -1,
                  float(0.5 + alpha * 0.5));
  draw_set_alpha(float(alpha * 0.5));
  draw_set_font(fnt_small);
  draw_set_valign(fa_middle);
  draw_set_halign(fa_center);
  drawing::DrawTextOutline(self, other, x - 38, y + 42, "GIF", c_black);
  draw_set_alpha(float(alpha));
  draw_set_colour(-1);
  draw_text(float(x - 38), float(y + 42), "GIF");
  if (eq(global(v_inputmethod), 1)) drawing::DrawKeyIcon(self, x - 1, y + 72, 0);
}
