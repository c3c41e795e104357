// The flash-lag level: each piece is a turning bar (or, at the hardest step, a sliding
// square) with a flash that lights up beside its path at fixed moments. A genuine flash
// lies exactly where the mark passes while it is lit; the faker's is displaced, although
// the flash-lag effect makes every flash seem to trail. Once the round is won each mark
// halts on its flash so the displacement shows.
#include <algorithm>
#include <cmath>

#include "level_common.h"

using namespace kit;
using namespace levels;

namespace {

constexpr double kBarLength = 80, kFlashStart = 90;

// Whether a mark stopping for the proof halts at this phase.
bool AtStop(CInstance* self, CInstance* other, double angle, double dir) {
  if (puzzle::StepOn(5)) {
    if (puzzle::StepOn(3)) return eq(angle, dir == 1 ? 31 : 329);
    return eq(angle, 180);
  }
  return eq(mod(angle, var(self, v_flashdeg).Real()), 0);
}

void DrawBar(CInstance* self, CInstance* other, int32_t col, double x, double y, double angle, double alpha) {
  draw_set_alpha(1);
  draw_circle(float(x), float(y), 10, false);
  draw_set_alpha(float(alpha));
  const double startoff = var(self, v_startoff).Real();
  drawing::DrawLineRotated(x, y, 10, 0, kBarLength, 0, 5, col, col, angle + startoff);
  const double length = puzzle::StepOn(2) ? 30 : 60;
  const double flashdeg = var(self, v_flashdeg).Real(), range = var(self, v_flashrange).Real();
  const double r = mod(angle, flashdeg);
  const double t = puzzle::StepOn(3) ? var(self, v_movedir).Real() : 1;
  if ((r <= range || flashdeg - r <= range) && truthy(var(self, v_display))) {
    const double flash = kit::round(angle / flashdeg) * flashdeg + var(self, v_offset).Real() * t;
    drawing::DrawLineRotated(x, y, kFlashStart, 0, kFlashStart + length, 0, 5, col, col, flash + startoff);
  }
}

void DrawSquare(CInstance* self, CInstance* other, double x, double y, double angle, double alpha) {
  const double b = angle - 180;
  if (!(std::fabs(b) - 150 < -0.00001)) return;
  const double t = puzzle::StepOn(3) ? var(self, v_movedir).Real() : 1;
  double a = alpha;
  // Fades out towards the far end of its run.
  if (t == 1 && b > 120) a = alpha * (1 - (b - 120) / 30);
  if (t == -1 && b < -120) a = alpha * (1 - (-b - 120) / 30);
  draw_set_alpha(float(a));
  draw_rectangle(float(x + b - 8), float(y - 8), float(x + b + 8), float(y + 8), false);
  const double k = 5 * var(self, v_offset).Real(), range = var(self, v_flashrange).Real();
  draw_set_alpha(float(alpha * 0.8));
  auto flash = [&](double cx) { draw_rectangle(float(cx - 8), float(y + 32), float(cx + 8), float(y + 48), false); };
  if (puzzle::StepOn(3)) {
    // The flash marks where the square's visible run starts.
    if (t == 1 && angle <= 30 + 2 * range) flash(x - 150 + k);
    if (t == -1 && angle >= 330 - 2 * range) flash(x + 150 - k);
  } else if (-range <= b && b <= range) {
    flash(x - k);
  }
}

}  // namespace

void twl_Object_o_flashcontrol_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_flashlag);
  drawing::SetLayerColour(self, other, drawing::SubtleBackgroundColour());
  var(self, v_illusionsstart) = 1 + Progress() * 8;
}

void twl_Object_o_flashcontrol_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* piece = SetUpPiece(self);
  if (piece && truthy(var(self, v_faker))) var(piece, v_offset) = -4 * Global(v_diffmultiplier);
}

void twl_Object_o_flashlag_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_top) = -96;
  var(self, v_i_bottom) = 96;
  var(self, v_i_left) = -96;
  var(self, v_i_right) = 96;
  var(self, v_startoff) = controller::SRandomRange(self, other, -15, 15);
  var(self, v_moving) = 1;
  var(self, v_offset) = 0;
  var(self, v_movedir) = controller::SChoose(self, other, {-1, 1});
  if (puzzle::StepOn(3)) set(self, v_image_angle, controller::SIRandom(self, other, 360));
  var(self, v_textoffset) = controller::SIRandomRange(self, other, -10, 10);
  var(self, v_display) = 1;
}

void twl_Object_o_flashlag_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (truthy(var(self, v_moving))) {
    const bool fast = puzzle::StepOn(5), wide = puzzle::StepOn(4);
    var(self, v_flashrange) = fast ? 15 : 3;
    var(self, v_flashdeg) = 30;
    if (wide) {
      var(self, v_flashdeg) = 60;
      var(self, v_flashrange) = var(self, v_flashrange).Real() * 2;
    }
    int steps = 1;
    if (fast) steps *= 5;
    if (wide) steps *= 2;
    const bool won = Won();
    if (won) steps *= 2;
    const double dir = puzzle::StepOn(3) ? var(self, v_movedir).Real() : 1;
    const bool stopping = won || eq(var(self, v_accusedstate), 1);
    double angle = Num(self, v_image_angle);
    // One degree at a time, so a fast mark never skips its stop.
    for (int k = 0; k < steps; ++k) {
      angle += dir;
      if (angle >= 360) angle -= 360;
      if (angle < 0) angle += 360;
      if (stopping && AtStop(self, other, angle, dir)) {
        var(self, v_moving) = 0;
        break;
      }
    }
    set(self, v_image_angle, angle);
  }
  if (eq(var(self, v_accusedstate), 1)) set(self, v_image_alpha, std::max(0.5, Num(self, v_image_alpha) - 0.025));
  var(self, v_display) = ne(var(self, v_nid), noone) ? 1 : 0;
  if (puzzle::StepOn(5)) {
    var(self, v_number_x) = var(self, v_textoffset);
    var(self, v_number_y) = 100;
  } else {
    var(self, v_number_x) = 80;
    var(self, v_number_y) = 70;
  }
}

// The verdict comes from the piece's own flash.
void twl_Object_o_flashlag_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  puzzle::Judge(self, other, X(self), Y(self), ne(var(self, v_offset), 0) ? 1 : 0);
}

void twl_Object_o_flashlag_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const int32_t col = drawing::MainColour();
  const double alpha = Num(self, v_image_alpha);
  drawing::ShaderMode(self, other, 0);
  draw_set_colour(col);
  draw_set_alpha(float(alpha));
  const double x = X(self), y = Y(self), angle = Num(self, v_image_angle);
  if (puzzle::StepOn(5)) {
    DrawSquare(self, other, x, y, angle, alpha);
  } else {
    DrawBar(self, other, col, x, y, angle, alpha);
  }
  drawing::ShaderMode(self, other, 1);
  draw_set_alpha(1);
}
