// The sliders' base o_baseslider: a track with a knob whose place `percent` runs from 0 to
// 1. The pointer drags it (the knob closes in on the pointer by at most a tenth a run);
// under focus control the left and right actions move it while the confirm action holds
// it. A tick whose pitch follows the value marks every change. The children map `percent`
// onto their setting in their own user event 0, after this one.
#include <algorithm>

#include "kit/kit.h"
#include "scripts.h"
#include "slider_hold.h"

using namespace kit;

namespace {

constexpr double kMaxStep = 0.1;
constexpr double kHoldSteps = 300;

bool InFocus(CInstance* self, CInstance* other) { return input::InFocus(self); }

// The value under the knob, outlined, below it: only while the slider is in focus or held.
void DrawLabel(CInstance* self, CInstance* other) {
  // Reads the knob offsets xx and yy that user event 1 stores while drawing, so that event has to
  // run first for the label to sit under the knob. Empty text draws nothing.
  const Value label = var(self, v_text);
  if (!(InFocus(self, other) || truthy(var(self, v_i_held))) || text(label).empty()) return;
  const float x = float(get(self, v_x).Real() + var(self, v_xx).Real());
  const float y = float(get(self, v_y).Real() + var(self, v_yy).Real());
  draw_set_halign(fa_center);
  draw_set_valign(fa_top);
  drawing::DrawTextOutline(self, other, x, y + 30, label, c_white);
  draw_set_colour(c_black);
  draw_text(x, y + 31, label);
}

}  // namespace

// Defaults for the children, which call this first and then replace what differs. Positions are
// relative to the slider's x and y. With a width of 520 and a margin of 50 at each end, the knob
// travels 420 pixels. At 0.006 a step, the keys need about 167 steps from end to end.
void twl_Object_o_baseslider_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_top) = -50;
  var(self, v_i_bottom) = 50;
  var(self, v_i_left) = 0;
  var(self, v_i_right) = 520;
  var(self, v_i_wrapped) = 0;
  var(self, v_i_dragable) = 1;
  var(self, v_percent) = 0.88;
  var(self, v_margin) = 50;
  // With noone here the knob is drawn as a plain vertical bar instead of a sprite.
  var(self, v_slidersprite) = noone;
  var(self, v_bordervisible) = 1;
  var(self, v_rx1) = -180;
  var(self, v_ry1) = -295;
  var(self, v_rx2) = 680;
  var(self, v_ry2) = 0;
  var(self, v_hoveroffset) = -3;
  var(self, v_selectoffset) = 5;
  // The two outer thresholds choose the knob's frame; the default one is the place on the track
  // where the highlighted stretch begins.
  var(self, v_upperthreshold) = 0.6;
  var(self, v_lowerthreshold) = 0.4;
  var(self, v_defaultthreshold) = 0.5;
  var(self, v_presprite) = noone;
  var(self, v_alph) = 0;
  var(self, v_text) = "";
  var(self, v_usestartpos) = 1;
  var(self, v_show_number) = 0;
  var(self, v_s_keyboardmove) = 0.006;
  var(self, v_xx) = 0;
  var(self, v_yy) = 0;
}

// The focus manager reads the slider's middle from `xstart`.
void twl_Object_o_baseslider_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const bool held = truthy(var(self, v_i_held));
  // The value changes only while the slider is held, by focus control or by the pointer (input
  // method 0). The event is raised on the instance, so a child's own user event 0 runs and maps
  // the new percent onto its setting.
  if ((truthy(var(self, v_i_keyover)) && held) || (eq(global(v_inputmethod), 0) && held)) event_user(self, other, 0);
  set(self, v_xstart, get(self, v_x).Real() + var(self, v_i_right).Real() * 0.5);
}

void twl_Object_o_baseslider_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Ref mx = var(self, v_mousepos_x);
  mx = get(self, v_mouse_x);
  // A slider in the GUI layer has its x in GUI coordinates, so the pointer must be read in the
  // same ones for the subtraction below to make sense.
  if (truthy(var(self, v_i_drawgui))) mx = device_mouse_x_to_gui(0);
  Ref percent = var(self, v_percent);
  const double prev = percent.Real();
  if (truthy(var(self, v_i_keyover))) {
    const double step = var(self, v_s_keyboardmove).Real();
    // Both directions are tested one after the other, so holding both cancels out except near an
    // end, where the clamp eats part of the first move: from 0, left stays at 0 and right then
    // gives 0.006.
    if (input::KeyCheck(self, other, input::kLeft, input::kHeld)) percent = std::max(0.0, percent.Real() - step);
    if (input::KeyCheck(self, other, input::kRight, input::kHeld))
      percent = std::min(1.0, percent.Real() + step);
  } else if (truthy(var(self, v_i_mouseover)) || truthy(var(self, v_i_held))) {
    const double margin = var(self, v_margin).Real();
    const double w = var(self, v_i_right).Real() - 2 * margin;
    // With the defaults a pointer 260 pixels right of x gives (260 - 50) / 420 = 0.5. Pointers
    // beyond the margins clamp to exactly 0 or 1.
    const double t = std::clamp((mx.Real() - get(self, v_x).Real() - margin) / w, 0.0, 1.0);
    const double p = percent.Real();
    // A target of 0.5 seen from 0.2 moves the knob to 0.3 in this run. As both the old place and
    // the target lie in 0 .. 1, the result does too.
    percent = std::clamp(t, p - kMaxStep, p + kMaxStep);
  }
  // Comparing with the place before the move keeps a knob resting against an end silent. The pitch
  // runs from 0.9 at the left end to 1.1 at the right.
  if (ne(prev, percent.Real()))
    controller::PlaySound(self, other, Snd::Tick, -1, 0.9 + 0.2 * percent.Real(), 0.3);
}

// Draws the slider and stores the knob's offsets for the label. The fade-in takes 20 draws from 0
// to 1 and applies to the frame and the knob sprite; the track sets its own alpha.
void twl_Object_o_baseslider_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Ref alph = var(self, v_alph);
  if (ne(alph, 1)) alph = std::min(alph.Real() + 0.05, 1.0);
  const float a = float(alph.Real());
  draw_set_alpha(a);
  drawing::ShaderMode(self, other, 1);
  draw_set_colour(c_gray);
  const bool held = truthy(var(self, v_i_held));
  const bool focus = InFocus(self, other);
  const float x = float(get(self, v_x).Real()), y = float(get(self, v_y).Real());
  if ((focus || held) && truthy(var(self, v_bordervisible)) && get(self, v_room).I32() == rm_LevelSelect) {
    draw_rectangle(x + float(var(self, v_rx1).Real()), y + float(var(self, v_ry1).Real()),
                   x + float(var(self, v_rx2).Real()), y + float(var(self, v_ry2).Real()), true);
  }
  const double margin = var(self, v_margin).Real(), right = var(self, v_i_right).Real();
  const double percent = var(self, v_percent).Real();
  // The inverse of the pointer mapping in user event 0, so the knob settles under the pointer;
  // change the two together. A percent of 0.5 gives 0.5 * 420 + 50 = 260.
  const float xx = float(percent * (right - 2 * margin) + margin);
  var(self, v_xx) = xx;
  const float d = float(var(self, v_defaultthreshold).Real() * (right - 2 * margin) + margin);

  drawing::ShaderMode(self, other, 0);
  draw_set_colour(c_white);
  // The whole track is half transparent, with an opaque stretch from the default place to the knob
  // on top, left out when the two are less than 2 pixels apart.
  draw_set_alpha(0.5f);
  draw_line_width(x + float(margin), y, x + float(right - margin), y, 3);
  draw_set_alpha(1);
  if (std::abs(xx - d) >= 2) draw_line_width(x + d, y, x + xx, y, 3);

  const int32_t knob = var(self, v_slidersprite).I32();
  if (knob != noone) {
    drawing::ShaderMode(self, other, 1);
    // A percent equal to either threshold keeps the middle frame.
    int32_t frame = 1;
    if (percent < var(self, v_lowerthreshold).Real()) frame = 0;
    if (percent > var(self, v_upperthreshold).Real()) frame = 2;
    double yy = 0;
    // Held wins over focus: by default the knob sinks 5 pixels when held and rises 3 when merely
    // in focus. The offset is stored so that the label moves with it.
    if (held) {
      yy = var(self, v_selectoffset).Real();
    } else if (focus) {
      yy = var(self, v_hoveroffset).Real();
    }
    var(self, v_yy) = yy;
    draw_sprite_ext(self, knob, frame, x + xx, y + float(yy), 1, 1, 0, c_white, a);
  } else {
    const float width = held ? 8.0f : focus ? 12.0f : 5.0f;
    draw_line_width(x + xx, y + float(var(self, v_i_top).Real()), x + xx, y + float(var(self, v_i_bottom).Real()),
                    width);
    // The sprite branch has already switched to this mode; the bar is drawn in mode 0, so it
    // switches back here and both branches leave the same state.
    drawing::ShaderMode(self, other, 1);
  }

  // While held, an arrow at each end takes the place of the icon. The smaller white triangle over
  // the red one leaves a red rim.
  if (held) {
    const float r = float(right);
    draw_set_colour(c_red);
    draw_triangle(x - 25, y, x - 10, y - 30, x - 10, y + 30, false);
    draw_triangle(x + r + 25, y, x + r + 10, y - 30, x + r + 10, y + 30, false);
    draw_set_colour(c_white);
    draw_triangle(x - 22, y, x - 10, y - 25, x - 10, y + 25, false);
    draw_triangle(x + r + 22, y, x + r + 10, y - 25, x + r + 10, y + 25, false);
  } else if (var(self, v_presprite).I32() != noone) {
    drawing::ShaderMode(self, other, 1);
    draw_sprite(self, Spr::SliderIcons, var(self, v_presprite).I32(), x - 15, y);
  }
  // A GUI-layer slider draws its label here, since the later draw event returns early for it.
  if (truthy(var(self, v_i_drawgui))) {
    drawing::ShaderMode(self, other, 1);
    DrawLabel(self, other);
  }
  // Leaves black and shader mode 1 behind for whatever draws next; the alpha is already back at 1.
  draw_set_colour(c_black);
  drawing::ShaderMode(self, other, 1);
}

// In the room the label comes last, over everything else of the slider.
void twl_Object_o_baseslider_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (truthy(var(self, v_i_drawgui))) return;
  drawing::ShaderMode(self, other, 1);
  DrawLabel(self, other);
}

// Counts calls, so it expects one per step. Letting go, leaving the end or being in another room
// resets the count. Starting from 0, the first true comes on the 302nd call in a row, when the
// timer has reached 301. The timer is not reset then, so the caller must pass done as true
// afterwards or it would get true again on the next call.
bool Slider_HeldAtEndLongEnough(CInstance* self, bool atEnd, bool done) {
  Ref timer = var(self, v_heldtimer);
  if (!(truthy(var(self, v_i_held)) && get(self, v_room).I32() == rm_LevelSelect && atEnd)) {
    timer = 0;
    return false;
  }
  if (gt(timer, kHoldSteps) && !done) return true;
  timer += 1;
  return false;
}
