// The pictures on the buttons of the motion illusions: a grid of turned elements swinging
// slowly up and down (anomalous motion), and a turning hand with a flashed segment that
// jumps in steps of 10 degrees (flash-lag).
#include <cmath>

#include "previews/previews.h"

using namespace kit;
using namespace previews;

// ---- anomalous motion ----------------------------------------------------------------------

// After the parent's Create, so the pattern is anchored where the button starts its
// slide-in: it stays in the room while the button rises into place.
void twl_Object_o_anomalousselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_xx) = X(self) - Width(self) / 2;
  var(self, v_yy) = Y(self) - 3 * Height(self);
  var(self, v_sinus) = kPi / 2;
}

void twl_Object_o_anomalousselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Ref phase = var(self, v_sinus);
  phase += 0.01;
  if (ge(phase, kTwoPi)) phase -= kTwoPi;
  var(self, v_yy) += std::sin(phase.Real()) * 0.35;
}

// Elements in 8 columns, each turned 36 degrees further than its left and upper
// neighbours. The pattern starts three button heights above where the slide-in began, so
// how far down it reaches depends on the slide-in distance (200 to 300 pixels) and on the
// swing (35 pixels either way): 12 rows leave the window's lower part bare for the
// shortest slide-ins at the top of the swing (up to 34 pixels), 14 rows always reach.
constexpr int kAnomalousRows = 14;

void twl_Object_o_anomalousselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Background(self);
  Clip(self, other);
  const double left = var(self, v_xx).Real(), top = var(self, v_yy).Real();
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < kAnomalousRows; ++j) {
      draw_sprite_ext(self, Spr::AnomalousPreview, 4, float(left + 25 * i), float(top + 25 * j), 0.25f, 0.25f,
                      float((i + j) / 10.0 * 360), c_white, 1);
    }
  }
  Finish(self, other);
}

// ---- flash-lag -----------------------------------------------------------------------------

void twl_Object_o_flashlagselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_flashdeg) = 10;
  var(self, v_startoff) = 0;
  var(self, v_offset) = 0;
  var(self, v_ang) = 0;
}

void twl_Object_o_flashlagselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_ang) += 1;
}

void twl_Object_o_flashlagselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double x = X(self), y = Y(self), px = x + 18, py = y + 10;
  const double ang = var(self, v_ang).Real(), step = var(self, v_flashdeg).Real();
  const double startoff = var(self, v_startoff).Real();
  Background(self);
  Clip(self, other);
  DarkBackdrop(self);
  // The hand and its flash are drawn unclipped.
  ShaderMode(self, other, 0);
  draw_set_colour(c_white);
  draw_circle(float(px), float(py), 5, false);
  drawing::DrawLineRotated(px, py, 0, 0, 20, 0, 3, c_white, c_white, ang + startoff);
  // The flash points the hand's way rounded to a multiple of `flashdeg`.
  const double flash = kit::round(ang / step) * step + var(self, v_offset).Real();
  draw_set_alpha(0.75f);
  drawing::DrawLineRotated(px, py, 25, 0, 40, 0, 3, c_white, c_white, flash + startoff);
  event_inherited(self, other);
}
