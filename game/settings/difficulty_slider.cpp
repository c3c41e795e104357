// The difficulty slider o_difficultyslider sets the multiplier of every faker's deviation.
// On the settings screen it previews the value on two sets of sample pieces; between
// rounds in a level it sits in the GUI layer, centred on the window, out of the direction
// moves, and the Tab action takes the focus to it (held at once) and back to the prompt.
#include "kit/kit.h"
#include "scripts.h"
#include "slider_hold.h"

using namespace kit;

namespace {


// The normal range runs 0.5 .. 2, the wide one 0.25 .. 3.
constexpr double kNormalLow = 0.5, kNormalSpan = 1.5;
constexpr double kWideLow = 0.25, kWideSpan = 2.75;

// Tells the two uses apart: in the level-select room the slider shows at once and drives previews,
// elsewhere it starts hidden and out of the focus order.
bool InLevelSelect(CInstance* self) { return get(self, v_room).I32() == rm_LevelSelect; }

bool KeyPressed(CInstance* self, CInstance* other, input::Action action) {
  return input::KeyCheck(self, other, action, input::kPressed);
}

}  // namespace

// Turns the stored multiplier back into a knob place, the inverse of the mapping in user event 0.
// A multiplier of 1.25 gives (1.25 - 0.5) / 1.5 = 0.5. One outside 0.5 .. 2 selects the wide
// range, so 2.5 gives (2.5 - 0.25) / 2.75, about 0.82. The inherited event comes first because it
// would overwrite percent and the sprites with its defaults.
void twl_Object_o_difficultyslider_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double d = global(v_diffmultiplier).Real();
  var(self, v_heldtimer) = 0;
  var(self, v_largerrange) = 0;
  var(self, v_percent) = (d - kNormalLow) / kNormalSpan;
  if (lt(d, kNormalLow) || gt(d, kNormalLow + kNormalSpan)) {
    var(self, v_largerrange) = 1;
    var(self, v_percent) = (d - kWideLow) / kWideSpan;
  }
  set(self, v_alarm, 1, 0);
  var(self, v_slidersprite) = Spr::KnobDifficulty;
  var(self, v_presprite) = 1;
  if (!InLevelSelect(self)) {
    set(self, v_visible, 0);
    var(self, v_i_transitionactive) = 1;
    var(self, v_i_drawgui) = 2;
    var(self, v_unfocusable) = 1;
  }
  var(self, v_tabfocus) = 0;
}

// Create sets this alarm to 1, so it runs a step later: it reveals the slider hidden outside the
// level-select room and has user event 10 colour the previews.
void twl_Object_o_difficultyslider_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!InLevelSelect(self)) set(self, v_visible, 1);
  event_user(self, other, 10);
}

void twl_Object_o_difficultyslider_Step_1(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (InLevelSelect(self) || !truthy(get(self, v_visible))) return;
  // Tab takes the focus only while the slider lacks it and the input method is 1. Setting the held
  // flag here lets left and right move the knob without a separate confirm.
  if (!truthy(var(self, v_i_keyover)) && eq(global(v_inputmethod), 1) && KeyPressed(self, other, input::kTab)) {
    input::MoveFocus(self, other, id_of(self));
    var(self, v_tabfocus) = 1;
    var(self, v_i_held) = 1;
    input::ClearInput(self, other);
    show_debug_message("[Intermission] Put focus on difficulty slider");
    // Without this return the same step would go on to the test below with tabfocus already set,
    // and the Tab press could hand the focus straight back.
    return;
  }
  // Tab, Back or a change to input method 0 ends the visit. The flag is cleared even when no
  // prompt exists to receive the focus.
  if (truthy(var(self, v_tabfocus)) && (KeyPressed(self, other, input::kTab) || KeyPressed(self, other, input::kBack) ||
                                        eq(global(v_inputmethod), 0))) {
    if (instance_exists(o_promptcontinue)) input::MoveFocus(self, other, o_promptcontinue);
    var(self, v_tabfocus) = 0;
    input::ClearInput(self, other);
    show_debug_message("[Intermission] Put focus on prompt button");
  }
}

// The inherited step may run user event 0, which updates the multiplier, so the label built
// afterwards shows this step's value: 1.25 reads 125%.
void twl_Object_o_difficultyslider_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const bool visible = truthy(get(self, v_visible));
  if (truthy(var(self, v_i_drawgui)) && visible)
    set(self, v_x, call(b_window_get_width, self, other).Real() / 2 - 220);
  if (!visible) return;
  var(self, v_text) = join(kit::round(global(v_diffmultiplier).Real() * 100), "%");
  const double p = var(self, v_percent).Real();
  // The clamps in the base slider land on exactly 0 or 1, so the end test can compare for
  // equality. Passing largerrange as the last argument makes the widening happen once.
  if (Slider_HeldAtEndLongEnough(self, eq(p, 0) || eq(p, 1), truthy(var(self, v_largerrange)))) {
    var(self, v_largerrange) = 1;
    controller::PlaySound(self, other, Snd::Miss, 0);
    // Maps the unchanged knob place onto the new range at once: a knob resting at 1 jumps from 2
    // to 3, one at 0 from 0.5 to 0.25.
    event_user(self, other, 0);
  }
}

// The base event moves percent first, then the range in force gives the multiplier: the middle of
// the track is 1.25 in the normal range and 1.625 in the wide one. User event 10 then refreshes
// the previews.
void twl_Object_o_difficultyslider_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double p = var(self, v_percent).Real();
  global(v_diffmultiplier) = truthy(var(self, v_largerrange)) ? kWideLow + kWideSpan * p : kNormalLow + kNormalSpan * p;
  event_user(self, other, 10);
}

void twl_Object_o_difficultyslider_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (!InLevelSelect(self) && ne(global(v_inputmethod), 0))
    drawing::DrawKeyIcon(self, get(self, v_x).Real() - 15, get(self, v_y).Real() + 40, 0);
}

// The previews: the second colour sample gets the faker's lighter patch and the second
// Ebbinghaus figure the faker's disc, each as far off as the multiplier makes a faker.
void twl_Object_o_difficultyslider_Other_20(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!InLevelSelect(self)) return;
  const double d = global(v_diffmultiplier).Real();
  // Saturation 0 makes this a mid grey, so the samples differ in brightness alone. At multiplier 1
  // the fake colour has value 128 + 45 = 173.
  const Value real = call(b_make_colour_hsv, self, other, 128, 0, 128);
  var(self, v_realcolor) = real;
  const double off = 45 * d;
  const Value hue = call(b_colour_get_hue, self, other, real);
  const Value sat = call(b_colour_get_saturation, self, other, real);
  const double val = call(b_colour_get_value, self, other, real).Real();
  var(self, v_fakecolor) = call(b_make_colour_hsv, self, other, hue, sat, val + off);
  for (int32_t i = 0; i < instance_number(o_colorparent); ++i) {
    CInstance* ins = instance_find(o_colorparent, i);
    var(self, v_ins) = id_of(ins);
    // Half of an odd index is not whole, so rounding changes it. Even samples get a light surround
    // of value 198, odd ones a dark one of 58.
    const bool odd = ne(kit::round(i / 2.0), i / 2.0);
    var(ins, v_outercolor) = call(b_make_colour_hsv, self, other, hue, sat, val + (odd ? -70 : 70));
    var(ins, v_innercolor) = i == 1 ? var(self, v_fakecolor) : var(self, v_realcolor);
  }
  for (int32_t i = 0; i < instance_number(o_ebbinghaus); ++i) {
    CInstance* ins = instance_find(o_ebbinghaus, i);
    var(self, v_ins) = id_of(ins);
    var(ins, v_wontargety) = get(ins, v_y);
    // The surrounding circles are either large and far out or small and close in; the small kind
    // also has its count set to ten, while the large kind keeps its own.
    const bool large = eq(var(ins, v_outcirclemode), 1);
    if (large) {
      var(ins, v_outerr) = 35;
      var(ins, v_dist) = 80;
    } else {
      var(ins, v_outerr) = 10;
      var(ins, v_dist) = 48;
      var(ins, v_circles) = 10;
    }
    // The shift grows by 3.5 per unit of multiplier, upwards among large circles and downwards
    // among small ones: at multiplier 1 the result is 33.5 or 26.5.
    if (i == 1) {
      double t = -3.5 * d;
      if (large) t = -t;
      var(ins, v_r) = 30 + t;
    }
  }
}
