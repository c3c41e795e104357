// The delete-save button o_deletebutton erases the player's progress only after it has
// been held for six seconds without a break: while held it counts the seconds down, ticks
// once a second, grows a red pie behind its icon and tints the screen red; letting go
// cancels. At the end the game saves once more, moves the save aside and restarts fresh.
#include <cmath>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr double kStepsPerSecond = 60, kTickAt = 55;
constexpr double kDeleteTime = 360;

// The text with an outline in `outline`, itself in the current draw colour one pixel lower.
void OutlinedText(CInstance* self, CInstance* other, float x, float y, const Value& t, int32_t outline) {
  drawing::DrawTextOutline(self, other, x, y, t, outline);
  draw_text(x, y + 1, t);
}

}  // namespace

void twl_Object_o_deletebutton_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_timeheld) = 0;
  var(self, v_deletetime) = kDeleteTime;
  var(self, v_rightoverwrite) = int32_t(o_backbutton);
}

// Only the hold and the button's visibility count: neither the slide-in nor a transition
// stops the countdown.
void twl_Object_o_deletebutton_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Ref held = var(self, v_timeheld);
  if (!(truthy(var(self, v_i_held)) && truthy(get(self, v_visible)))) {
    held = 0;
    return;
  }
  held += 1;
  if (eq(std::fmod(held.Real(), kStepsPerSecond), kTickAt)) controller::PlaySound(self, other, Snd::Miss, 0, 1, 0.5);
  if (ge(held, var(self, v_deletetime))) {
    held = 0;
    controller::Save(self, other);
    controller::DeleteSaveFile(self, other);
  }
}

// A release does nothing by itself: the level button's release would open a level.
void twl_Object_o_deletebutton_Mouse_7(CInstance* self, CInstance* other) { GAME_FUNCTION(); }

void twl_Object_o_deletebutton_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double t = var(self, v_timeheld).Real(), total = var(self, v_deletetime).Real();
  if (t > 0) {
    const float x = float(get(self, v_x).Real()), y = float(get(self, v_y).Real());
    draw_set_font(fnt_gui);
    drawing::DrawPie(x, y, t + 15, total, c_red, 50 + (t / total) * 20, 1, 90);
    draw_set_halign(fa_center);
    // draw_pie leaves its red as the draw colour: the digit is red inside a white outline.
    OutlinedText(self, other, x, y - 80, Value(std::ceil((total - t) / kStepsPerSecond)), c_white);
    draw_set_font(fnt_keycap);
    OutlinedText(self, other, x, y - 120, global(v_l_hold_button), c_white);
  }
  drawing::DrawSettingIcon(self, 14 + (truthy(var(self, v_i_held)) ? 1 : 0));
}

// The red veil over the whole screen, half opaque at the end of the count.
void twl_Object_o_deletebutton_Draw_75(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double t = var(self, v_timeheld).Real();
  if (!(t > 0)) return;
  const Value cam = get(self, v_view_camera, 0);
  const double cx = call(b_camera_get_view_x, self, other, cam).Real();
  const double cy = call(b_camera_get_view_y, self, other, cam).Real();
  const double gw = call(b_display_get_gui_width, self, other).Real();
  const double gh = call(b_display_get_gui_height, self, other).Real();
  draw_set_alpha(float(t / var(self, v_deletetime).Real() * 0.5));
  call(b_draw_rectangle_colour, self, other, cx - 1, cy - 1, gw + 1, gh + 1, c_red, c_red, c_red, c_red, false);
  draw_set_alpha(1);
}
