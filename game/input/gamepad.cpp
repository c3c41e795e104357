// The game's own pad poll: once a step, at the start of the controller's Begin Step, one
// pad is read into `buttonspressed` (and the step before into `prevbuttonspressed`), one
// entry per pad code, so the actions tell held, pressed and released buttons and stick
// directions apart exactly as keys. An entry is 1 held, 0 up or -1 blocked: held since
// input was last cleared, ignored until it has been let go.
#include <algorithm>

#include "game_input.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr double kStickThreshold = 0.45;

constexpr int32_t gp_face1 = 32769, gp_face2 = 32770, gp_face3 = 32771, gp_face4 = 32772;
constexpr int32_t gp_shoulderl = 32773, gp_shoulderr = 32774, gp_shoulderlb = 32775, gp_shoulderrb = 32776;
constexpr int32_t gp_select = 32777, gp_start = 32778, gp_stickl = 32779, gp_stickr = 32780;
constexpr int32_t gp_padu = 32781, gp_padd = 32782, gp_padl = 32783, gp_padr = 32784;
constexpr int32_t gp_axislh = 32785, gp_axislv = 32786, gp_axisrh = 32787, gp_axisrv = 32788;

// The new state of one entry: a blocked entry stays blocked while its input stays down.
void SetEntry(int32_t code, bool down) {
  const int32_t i = -code;
  if (i < 0 || i >= input::kPadCodeCount) return;
  int32_t state = down ? 1 : 0;
  if (down && input::PadState(global(v_prevbuttonspressed), code) == -1) state = -1;
  global(v_buttonspressed).Elem(i) = state;
  if (state == 1) global(v_anybuttonpressed) = 1;
}

// The four directions of one stick, each a quarter of the circle centred on its axis
// (a boundary angle belongs to the smaller one) with its own axis past the threshold.
void SetStick(CInstance* self, CInstance* other, int32_t left, int32_t right, int32_t up, int32_t down, double h,
              double v) {
  const double d = call(b_point_direction, self, other, 0, 0, h, v).Real();
  const double t = kStickThreshold;
  input::UpdatePadDirection(left, lt(h, -t) && gt(d, 135) && le(d, 225));
  input::UpdatePadDirection(right, gt(h, t) && (gt(d, 315) || le(d, 45)));
  input::UpdatePadDirection(up, lt(v, -t) && gt(d, 45) && le(d, 135));
  input::UpdatePadDirection(down, gt(v, t) && gt(d, 225) && le(d, 315));
}

}  // namespace

int32_t input::ConnectedPad(CInstance* self, CInstance* other) {
  const int32_t devices = call(b_gamepad_get_device_count, self, other).I32();
  for (int32_t i = 0; i < devices; ++i)
    if (truthy(call(b_gamepad_is_connected, self, other, i))) return i;
  return -1;
}

void input::PollPad(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_update_controller_state);
  // The first connected pad counts; device 0 when none is.
  const int32_t pad = std::max(0, input::ConnectedPad(self, other));
  const int32_t count = global(v_buttoncount).I32();
  for (int32_t i = 0; i < count; ++i) global(v_prevbuttonspressed).Elem(i) = global(v_buttonspressed).At(i);
  global(v_anybuttonpressed) = 0;
  if (!truthy(global(v_gamepad))) return;

  // The triggers count as down from the same travel as the sticks.
  call(b_gamepad_set_button_threshold, self, other, pad, kStickThreshold);
  const double h = call(b_gamepad_axis_value, self, other, pad, gp_axislh).Real();
  const double v = call(b_gamepad_axis_value, self, other, pad, gp_axislv).Real();
  const double rh = call(b_gamepad_axis_value, self, other, pad, gp_axisrh).Real();
  const double rv = call(b_gamepad_axis_value, self, other, pad, gp_axisrv).Real();
  SetStick(self, other, 0, -2, -3, -1, h, v);
  SetStick(self, other, -18, -20, -21, -19, rh, rv);

  struct Button {
    int32_t code, button;
  };
  static constexpr Button kButtons[] = {
      {-4, gp_face3},       {-5, gp_face1},       {-6, gp_face2},   {-7, gp_face4},   {-8, gp_shoulderl},
      {-9, gp_shoulderr},   {-16, gp_shoulderlb}, {-17, gp_shoulderrb}, {-10, gp_select}, {-11, gp_start},
      {-12, gp_padl},       {-13, gp_padd},       {-14, gp_padr},   {-15, gp_padu},   {-22, gp_stickl},
      {-23, gp_stickr}};
  for (const Button& b : kButtons) input::UpdatePadButton(self, other, pad, b.code, b.button);
}
RValue& twl_Script_update_controller_state(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  input::PollPad(self, other);
  return ret(result, 0);
}

void input::UpdatePadButton(CInstance* self, CInstance* other, int32_t device, int32_t code, int32_t button) {
  GAME_FUNCTION_AS(twl_Script_update_digital_button);
  const bool down = truthy(global(v_gamepad)) && truthy(call(b_gamepad_button_check, self, other, device, button));
  SetEntry(code, down);
}
// (device, code, button)
RValue& twl_Script_update_digital_button(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  input::UpdatePadButton(self, other, arg.I32(0), arg.I32(1), arg.I32(2));
  return ret(result, 0);
}

void input::UpdatePadDirection(int32_t code, bool down) {
  GAME_FUNCTION_AS(twl_Script_update_analogue_button);
  SetEntry(code, down);
}
// (code, down)
RValue& twl_Script_update_analogue_button(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  input::UpdatePadDirection(arg.I32(0), arg.Truthy(1));
  return ret(result, 0);
}

// Forgets every key and mouse button and blocks every pad entry until it is let go, so
// the input that caused a change of screen or method is not seen again.
void input::ClearInput(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_input_clear);
  call(b_io_clear, self, other);
  const int32_t count = global(v_buttoncount).I32();
  for (int32_t i = 0; i < count; ++i) {
    global(v_prevbuttonspressed).Elem(i) = -1;
    global(v_buttonspressed).Elem(i) = -1;
  }
  show_debug_message("Cleared input.");
}
RValue& twl_Script_input_clear(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  input::ClearInput(self, other);
  return ret(result, 0);
}
