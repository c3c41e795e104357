// The Ponzo corridor, drawn by the level's controller under the targets: 30 nested
// rectangles (the rungs) whose corners lie on four lines converging on the centre, where
// they fade into the background. Every line is drawn in three passes, widest and
// faintest first, for a soft edge. Once the round is won the corridor fades and a faint
// band shows the circle the targets gather on.
#include "level_common.h"
#include "ponzo_corridor.h"

using namespace kit;
using namespace levels;

namespace {

constexpr int kRungs = 30;

// Three passes of one rung, widest first, with the pass alphas given.
void Rung(CInstance* self, CInstance* other, const Corridor& c, double k, const double (&alphas)[3]) {
  const double x = X(self), y = Y(self), w = c.HalfWidth(k), h = c.HalfHeight(k);
  const double angle = Num(self, v_image_angle);
  const double widths[3] = {4, 3, 2};
  for (int pass = 0; pass < 3; ++pass) {
    draw_set_alpha(float(alphas[pass] * Num(self, v_image_alpha)));
    drawing::DrawRectangleRotated(x - w, y - h, x + w, y + h, widths[pass], angle);
  }
}

// Three passes of one line between local points, turned by `angle` about the centre.
void SoftLine(CInstance* self, CInstance* other, double u1, double v1, double u2, double v2, const double (&widths)[3],
              int32_t from, int32_t to, double angle) {
  const double alphas[3] = {0.25, 0.5, 1};
  for (int pass = 0; pass < 3; ++pass) {
    drawing::DrawLineRotated(X(self), Y(self), u1, v1, u2, v2, widths[pass], from, to, angle,
                             alphas[pass] * Num(self, v_image_alpha));
  }
}

}  // namespace

void twl_Object_o_ponzocontroller_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 0);
  draw_set_colour(get(self, v_image_blend).I32());
  const Corridor c{var(self, v_initw).Real(), var(self, v_inith).Real(), var(self, v_addw).Real(),
                   var(self, v_addh).Real(),  var(self, v_intw).Real(),  var(self, v_inth).Real()};
  const int32_t main = drawing::MainColour();
  const int32_t background = drawing::BackgroundColour();
  const double W = c.HalfWidth(kRungs), H = c.HalfHeight(kRungs);
  const double lineWidths[3] = {4, 3, 2}, fadeWidths[3] = {3.5, 2.5, 1.5};
  // Two corner lines and their fades into the centre; turned by 180 for the other two.
  for (double turn : {0.0, 180.0}) {
    const double a = Num(self, v_image_angle) + turn;
    SoftLine(self, other, -c.initw, -c.inith, -W, -H, lineWidths, main, main, a);
    SoftLine(self, other, -c.initw, -c.inith, -c.initw + c.addw / 2, -c.inith + c.addh / 2, fadeWidths, main,
             background, a);
    SoftLine(self, other, -c.initw, c.inith, -W, H, lineWidths, main, main, a);
    SoftLine(self, other, -c.initw, c.inith, -c.initw + c.addw / 2, c.inith - c.addh / 2, fadeWidths, main, background,
             a);
  }
  const double offset = var(self, v_offset).Real();
  for (int j = 0; j < kRungs; ++j) Rung(self, other, c, j + offset, {0.5, 0.25, 1});
  // The rung that grows out of the centre while the rungs move outwards.
  if (ge(offset, 0.36)) Rung(self, other, c, offset - 1, {0.25, 0.5, 1});
  if (Won()) {
    draw_set_alpha(float((1 - Num(self, v_image_alpha)) * 0.3));
    draw_set_colour(drawing::SubtleMainColour());
    const double inner = var(self, v_offinner).Real(), outer = var(self, v_offouter).Real();
    const double middle = inner + (outer - inner) / 2;
    drawing::DrawCircleCurve(self, get(self, v_xstart).Real(), Y(self), middle * var(self, v_scale).Real(), 64,
                             var(self, v_startrot).Real() + (360 / var(self, v_amount).Real()) * 0.5, 360,
                             var(self, v_basesize).Real() * 2 + 3, true);
  }
  draw_set_alpha(1);
  drawing::ShaderMode(self, other, 1);
}
