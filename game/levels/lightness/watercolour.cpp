// The watercolour illusion: outlined shapes with thin coloured fringes along their
// contours, which make the inside look tinted; only the faker's inside really carries a
// tint. A shape is a square of five stripes or, under a step, a ring; steps turn the hues,
// let the stripes and rings breathe and lay bars across them.
#include <algorithm>
#include <cmath>

#include "kit/kit.h"
#include "levels/lightness/lightness.h"
#include "scripts.h"

using namespace kit;
using namespace lightness;

namespace {

// Colours keep red in the lowest byte and blue in the highest, so 0x0000FF is pure red.
constexpr int32_t kRed = 0x0000FF, kGreen = 0x008000;
constexpr int32_t kLightBackground = 0xDDDDDD, kDarkBackground = 0x222222;
constexpr int32_t kFrame = 0x808080;
// Negative, so it can't equal a 24-bit colour; DrawRing tests for it to leave the disc out.
constexpr int32_t kNoFill = -4;

// A snapshot of one piece, refilled on each draw. rx and ry are the position rounded to whole
// pixels, used for stripes, fringes and bars; the wash, the frame and the ring use the unrounded x
// and y.
struct Shape {
  float x, y, rx, ry, w, h, alpha;
  int32_t colour;
  bool faker;
  // Filled in for each shape but read only when faker is set: as the wash's alpha for stripes, and
  // scaled by 0.6 as the mixing amount for a ring.
  double tint;  // the faker's real tint
};

void Rect(float x1, float y1, float x2, float y2) { draw_rectangle(x1, y1, x2, y2, false); }

// Five stripes in the main colour, each with a fringe on both sides, and the faker's faint
// wash over the whole square.
void DrawStripes(CInstance* self, CInstance* other, const Shape& s) {
  const bool horizontal = truthy(var(self, v_horizontal));
  const double extrude = var(self, v_extrude).Real(), inner = var(self, v_innerwdt).Real();
  // The pitch comes from the width for both directions, so the square needs equal sides.
  const double p = s.w / 5;
  const int32_t main = var(self, v_maincl).I32();
  for (int j = 0; j < 5; ++j) {
    // With width 200 the pitch is 40; at inner 0.4 and extrude 4 the first stripe spans 6 to 22
    // and its fringe 2 to 26, the last stripe 166 to 182.
    const float a = float(j * p + extrude * 1.5), b = float((j + inner) * p + extrude * 1.5);
    const float e = float(extrude);
    draw_set_colour(s.colour);
    draw_set_alpha(s.alpha);
    if (horizontal) {
      Rect(s.rx, s.ry + a - e, s.rx + s.w, s.ry + b + e);
    } else {
      Rect(s.rx + a - e, s.ry, s.rx + b + e, s.ry + s.h);
    }
    draw_set_colour(main);
    // The stripe covers the middle of the wider fringe rectangle, leaving extrude pixels visible
    // on each side. Its alpha stays 1, so stripes remain when s.alpha has faded the fringes away.
    draw_set_alpha(1);
    if (horizontal) {
      Rect(s.rx, s.ry + a, s.rx + s.w, s.ry + b);
    } else {
      Rect(s.rx + a, s.ry, s.rx + b, s.ry + s.h);
    }
  }
  draw_set_colour(s.colour);
  if (s.faker) {
    draw_set_alpha(float(s.tint));
    Rect(s.x, s.y, s.x + s.w, s.y + s.h);
    draw_set_alpha(1);
  }
  draw_set_colour(kFrame);
  draw_set_alpha(s.alpha);
  drawing::ShaderMode(self, other, 0);
  drawing::DrawRectangleRotated(s.x, s.y, s.x + s.w, s.y + s.h, 2, 0);
}

// A ring with its fringe inside the contour; in dark mode a light disc edged by the fringe.
void DrawRing(CInstance* self, CInstance* other, const Shape& s) {
  const float cx = s.x + s.w * 0.5f, cy = s.y + s.h * 0.5f;
  const double size = var(self, v_circlesize).Real();
  const bool dark = truthy(global(v_darkmode));
  drawing::ShaderMode(self, other, 0);
  int32_t fill = dark ? kLightBackground : kNoFill;
  if (s.faker) {
    // On a light background there is no disc to tint, so the faker's starts from the layer's own
    // colour and differs from its surroundings only by the tint.
    const int32_t base = fill != kNoFill ? fill : drawing::LayerColour(self, other);
    fill = Merge(self, other, base, s.colour, s.tint * 0.6);
  }
  if (fill != kNoFill) {
    draw_set_colour(fill);
    draw_circle(cx, cy, float(size - 3), false);
  }
  draw_set_colour(s.colour);
  draw_set_alpha(s.alpha);
  drawing::DrawCircleCurve(self, cx, cy, size - 3, 64, 0, 360, 3, true);
  draw_set_alpha(1);
  if (!dark) {
    draw_set_colour(var(self, v_maincl).I32());
    // The extra 0.1 keeps the contour faintly visible once the fringe has faded to 0.
    draw_set_alpha(std::min(1.0f, s.alpha + 0.1f));
    drawing::DrawCircleCurve(self, cx, cy, size, 64, 0, 360, 3, true);
  }
}

}  // namespace

void twl_Object_o_watercontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_watercolor);
  // Grows from 1 at no points to 15 at the winning score, with 8 halfway; pointstowin must not be
  // zero.
  var(self, v_illusionsstart) = 1 + 14 * global(v_points).Real() / global(v_pointstowin).Real();
  // One offset serves all pieces, so turning the hues keeps the distance between the two colours.
  var(self, v_coloroff) = controller::SRandom(self, other, 255);
  drawing::SetLayerColour(self, other, truthy(global(v_darkmode)) ? kDarkBackground : kLightBackground);
}

// Red pieces with horizontal stripes alternate with green ones with vertical stripes.
void twl_Object_o_watercontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* piece = instance_by_id(var(self, v_ins).I32());
  if (!piece) return;
  if (controller::Even(var(self, v_i).Real())) {
    set(piece, v_image_blend, kRed);
    // Under step 3 the flag keeps the 0 from the piece's Create event, so the bars over the rings
    // all run the same way.
    if (!puzzle::StepOn(3)) var(piece, v_horizontal) = 1;
  } else {
    set(piece, v_image_blend, kGreen);
  }
  if (truthy(var(self, v_faker))) var(piece, v_faker) = 1;
  if (puzzle::StepOn(2)) {
    const int32_t blend = get(piece, v_image_blend).I32();
    double h = HueOf(self, other, blend) + var(self, v_coloroff).Real();
    // Hues run up to 255: 200 plus an offset of 100 gives 300, which wraps to 45.
    if (h >= 255) h -= 255;
    set(piece, v_image_blend, Hsv(self, other, h, SaturationOf(self, other, blend), ValueOf(self, other, blend)));
  }
}

void twl_Object_o_watercolor_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_top) = 0;
  var(self, v_i_bottom) = 200;
  var(self, v_i_left) = 0;
  var(self, v_i_right) = 200;
  var(self, v_number_x) = var(self, v_i_right).Real() - 30;
  var(self, v_number_y) = Value(var(self, v_i_bottom));
  var(self, v_alph) = 1;
  var(self, v_faker) = 0;
  // A share of the stripe pitch, not pixels.
  var(self, v_innerwdt) = 0.4;
  var(self, v_extrude) = 4;
  var(self, v_wdtsin) = 0;
  const bool breathing = puzzle::StepOn(4);
  if (breathing) var(self, v_wdtsin) = controller::SRandom(self, other, 6);
  var(self, v_circlesize) = var(self, v_i_right).Real() * 0.425;
  var(self, v_circlesin) = 0;
  if (breathing) {
    // Makes room for the swing of the radius that the Step event adds: 85 becomes 77.
    var(self, v_circlesize) -= 8;
    var(self, v_circlesin) = controller::SRandom(self, other, 6);
  }
  var(self, v_horizontal) = 0;
  var(self, v_maincl) = drawing::MainColour();
  var(self, v_overlayalph) = puzzle::StepOn(5) ? 1 : 0;
}

void twl_Object_o_watercolor_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (puzzle::StepOn(2)) {
    const int32_t blend = get(self, v_image_blend).I32();
    double h = HueOf(self, other, blend);
    if (eq(h, 255)) h = 0;
    set(self, v_image_blend, Hsv(self, other, h + 1, SaturationOf(self, other, blend), ValueOf(self, other, blend)));
  }
  const bool won = truthy(global(v_won));
  if (puzzle::StepOn(4) && !won) {
    Ref inner = var(self, v_innerwdt), phase = var(self, v_wdtsin);
    // Taking off the old sine and adding the new one moves the width by the difference alone, so
    // no base value is stored. Both lines need the same factor, or the width would drift. The
    // radius below works the same way.
    inner -= std::sin(phase.Real()) * 0.125;
    phase += 0.0125;
    inner += std::sin(phase.Real()) * 0.125;
    Ref size = var(self, v_circlesize), ring = var(self, v_circlesin);
    size -= std::sin(ring.Real()) * 10;
    ring += 0.01;
    size += std::sin(ring.Real()) * 10;
  }
  Ref alph = var(self, v_alph);
  // Ruled-out pieces lose their fringes at once, while an accusation or a win fades them over 20
  // steps.
  if (truthy(var(self, v_i_cantbefaker))) alph = 0;
  if (ne(var(self, v_accusedstate), 0) || won) alph = std::max(0.0, alph.Real() - 0.05);
  Ref overlay = var(self, v_overlayalph);
  overlay = puzzle::StepOn(5) ? std::min(1.0, overlay.Real() + 0.125) : std::max(0.0, overlay.Real() - 0.125);
  // The breathing has stopped by now, so nothing works against this growth; a radius of 85 reaches
  // 125 in 27 steps.
  if (won) var(self, v_circlesize) = std::min(var(self, v_circlesize).Real() + 1.5, 125.0);
}

void twl_Object_o_watercolor_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  puzzle::Judge(self, other, get(self, v_x).Real() + var(self, v_i_right).Real() * 0.5,
                get(self, v_y).Real() + var(self, v_i_bottom).Real() * 0.5, var(self, v_faker).Real());
  // The faker, once found, is drawn over its neighbours.
  if (eq(var(self, v_accusedstate), -1)) set(self, v_depth, get(self, v_depth).Real() - 10);
}

void twl_Object_o_watercolor_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  draw_set_alpha(1);
  drawing::ShaderMode(self, other, 1);
  Shape s;
  s.x = float(get(self, v_x).Real());
  s.y = float(get(self, v_y).Real());
  s.rx = float(kit::round(s.x));
  s.ry = float(kit::round(s.y));
  s.w = float(var(self, v_i_right).Real());
  s.h = float(var(self, v_i_bottom).Real());
  s.alpha = float(var(self, v_alph).Real());
  s.colour = get(self, v_image_blend).I32();
  s.faker = truthy(var(self, v_faker));
  s.tint = 0.08 * global(v_diffmultiplier).Real();
  // Chosen anew on each draw, so switching the step changes existing pieces too.
  if (puzzle::StepOn(3)) {
    DrawRing(self, other, s);
  } else {
    DrawStripes(self, other, s);
  }
  // Both helpers leave the shader mode at 0.
  drawing::ShaderMode(self, other, 1);
  const double overlay = var(self, v_overlayalph).Real();
  if (overlay > 0) {
    const float q = s.w / 3;
    draw_set_colour(s.colour);
    // Multiplying by s.alpha makes the bars fade along with the fringes.
    draw_set_alpha(float(overlay) * s.alpha);
    for (int j = 0; j < 3; ++j) {
      if (truthy(var(self, v_horizontal))) {
        // Each bar fills the middle fifth of its third: at width 200 the first spans about 26.7 to
        // 40. Bars run at right angles to the stripes.
        Rect(s.rx + (j + 0.4f) * q, s.ry, s.rx + (j + 0.6f) * q, s.ry + s.h);
      } else {
        Rect(s.rx, s.ry + (j + 0.4f) * q, s.rx + s.w, s.ry + (j + 0.6f) * q);
      }
    }
  }
}

void twl_Object_o_watercontroller_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
}
