// The settings sliders: brightness, music and effect volume (the short sliders) and zoom.
// Each turns its setting into the knob's place when it is made and the knob's place back
// into the setting whenever the base moves it; the setting takes effect at once and
// reaches the settings file with the next save. Held at an end long enough in the level
// select, the brightness slider widens its range and the effects slider turns on a joke
// sound mode.
#include "kit/kit.h"
#include "scripts.h"
#include "slider_hold.h"

using namespace kit;

namespace {

constexpr double kSnapReach = 0.01;

bool Visible(CInstance* self) { return truthy(get(self, v_visible)); }

// "70%": a volume as the label shows it.
Value VolumeText(const RValue& volume) { return join(kit::round(RValue_ToReal(&volume) * 100), "%"); }

// The volume a knob place gives: within a hundredth of the default it is the default.
double Snapped(CInstance* self, double v) {
  const double d = var(self, v_defaultthreshold).Real();
  return (le(d - kSnapReach, v) && le(v, d + kSnapReach)) ? d : v;
}

}  // namespace

// ---- brightness --------------------------------------------------------------------------

void twl_Object_o_brightnessslider_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_slidersprite) = 49;
  var(self, v_presprite) = 0;
  var(self, v_heldtimer) = 0;
  var(self, v_factor) = 0.05;
  var(self, v_upperthreshold) = 0.666666666666667;
  var(self, v_lowerthreshold) = 0.333333333333333;
  var(self, v_largefactor) = 0.1;
  const double b = global(v_brightness).Real();
  Ref factor = var(self, v_factor);
  // A stored brightness beyond the normal range opens the slider in the wide one.
  if (lt(b, -factor.Real()) || gt(b, factor.Real())) factor = var(self, v_largefactor);
  var(self, v_percent) = (b + factor.Real()) * (0.5 / factor.Real());
}

void twl_Object_o_brightnessslider_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (!Visible(self)) return;
  const double b = global(v_brightness).Real();
  if (b > 0.0005) {
    var(self, v_text) = join("+", call(b_string_format, self, other, b * 10, 1, 2));
  } else if (b < -0.0005) {
    var(self, v_text) = call(b_string_format, self, other, b * 10, 1, 2);
  } else {
    var(self, v_text) = "0.00";
  }
  const double p = var(self, v_percent).Real();
  if (Slider_HeldAtEndLongEnough(self, eq(p, 0) || eq(p, 1), eq(var(self, v_factor), var(self, v_largefactor)))) {
    var(self, v_factor) = var(self, v_largefactor);
    controller::PlaySound(self, other, Snd::Miss, 0);
    event_user(self, other, 0);
  }
}

void twl_Object_o_brightnessslider_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double factor = var(self, v_factor).Real();
  global(v_brightness) = var(self, v_percent).Real() * factor * 2 - factor;
}

// ---- the short sliders -----------------------------------------------------------------

void twl_Object_o_smallslider_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_right) = 200;
  var(self, v_bordervisible) = 0;
  var(self, v_hoveroffset) = -2;
  var(self, v_selectoffset) = 5;
  var(self, v_margin) = 25;
  var(self, v_lowerthreshold) = 0.0001;
  var(self, v_defaultthreshold) = 0.7;
  var(self, v_i_top) = -30;
  var(self, v_i_bottom) = 30;
  var(self, v_s_keyboardmove) = 0.008;
}

void twl_Object_o_smallslider_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
}

void twl_Object_o_musicslider_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_percent) = global(v_set_musicvolume);
  var(self, v_slidersprite) = 57;
  var(self, v_leftoverwrite) = int32_t(o_audiotoggle);
  var(self, v_rightoverwrite) = int32_t(o_backbutton);
}

void twl_Object_o_musicslider_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (Visible(self)) var(self, v_text) = VolumeText(global(v_set_musicvolume));
}

// The snap to the default helps a dragging hand only; keys set the exact place.
void twl_Object_o_musicslider_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  double v = var(self, v_percent).Real();
  if (truthy(var(self, v_i_mouseover))) v = Snapped(self, v);
  global(v_set_musicvolume) = v;
  settings::ApplyMusicVolume(self, other, v);
}

void twl_Object_o_sfxslider_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_percent) = global(v_set_sfxvolume);
  var(self, v_slidersprite) = 58;
  var(self, v_leftoverwrite) = int32_t(o_audiotoggle);
  var(self, v_rightoverwrite) = int32_t(o_backbutton);
  var(self, v_heldtimer) = 0;
}

// Present so that alarm 0, the sample sound's pause, counts down.
void twl_Object_o_sfxslider_Alarm_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); }

void twl_Object_o_sfxslider_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (!Visible(self)) return;
  var(self, v_text) = VolumeText(global(v_set_sfxvolume));
  if (Slider_HeldAtEndLongEnough(self, eq(var(self, v_percent), 1), truthy(global(v_fartmode)))) {
    global(v_fartmode) = 1;
    controller::PlaySound(self, other, Snd::Boing, 0);
    event_user(self, other, 0);
  }
}

// Every change plays a sample at the new volume, at most one each second.
void twl_Object_o_sfxslider_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double v = Snapped(self, var(self, v_percent).Real());
  global(v_set_sfxvolume) = v;
  settings::ApplyEffectsVolume(self, other, v);
  if (eq(get(self, v_alarm, 0), -1)) {
    controller::PlaySound(self, other, Snd::Hit, 0, 1);
    set(self, v_alarm, 60, 0);
  }
}

// ---- zoom --------------------------------------------------------------------------------

void twl_Object_o_zoomslider_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_percent) = global(v_zoompercentage);
  var(self, v_slidersprite) = 59;
  var(self, v_defaultthreshold) = 0;
  var(self, v_lowerthreshold) = 0.05;
  // No zoom control where the window is not scaled.
  if (controller::InBrowser() || truthy(global(v_compatiblescale))) {
    instance_destroy(self);
    return;
  }
  var(self, v_prevpercent) = var(self, v_percent);
  var(self, v_leftoverwrite) = int32_t(o_difficultyslider);
  var(self, v_rightoverwrite) = int32_t(o_backbutton);
}

// Zoom means something only in a window larger than the design size, and only on the
// open settings screen; otherwise the slider hides and lets go.
void twl_Object_o_zoomslider_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const Value prev = var(self, v_prevpercent);
  const double o = settings::ZoomScale(prev.Real());
  const double n = settings::ZoomScale(global(v_zoompercentage).Real());
  show_debug_message(join("O:", prev, " N:", var(self, v_percent)));
  if (ne(o, n)) instance_create_depth(0, 0, -1000, o_softtransition);
  var(self, v_prevpercent) = global(v_zoompercentage);
}

void twl_Object_o_zoomslider_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (gt(settings::WindowScale(true), 1) && eq(menus::MenuState(self, other), 1)) {
    set(self, v_visible, 1);
    if (input::InFocus(self) || truthy(var(self, v_i_held))) {
      const double zs = settings::ZoomScale(var(self, v_percent).Real());
      var(self, v_lowerthreshold) = ne(zs, 1) ? 0 : 1;
      var(self, v_text) = join("x", call(b_string_format, self, other, zs, 1, 2));
    }
  } else {
    set(self, v_visible, 0);
    var(self, v_i_mouseover) = 0;
    var(self, v_i_held) = 0;
  }
}

void twl_Object_o_zoomslider_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (menus::TransitionActive()) return;
  global(v_zoompercentage) = var(self, v_percent);
  settings::RestartRescaling(5);
  set(self, v_alarm, 2, 0);
}
