// The illusory-contour level: squares and triangles marked out only by the cut-outs of
// their corner discs, or discs bounded by the inner ends of twelve spokes. Inside every
// figure but one lies exactly the background's grey, so its edge exists only in the eye;
// the faker's inside is a slightly different grey, so its edge is real.
#include <algorithm>
#include <cmath>

#include "levels/geometric/level_helpers.h"

using namespace kit;
using namespace geometric;

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int32_t kInducerSize = 128;
constexpr int32_t kWhite = 16777215;
constexpr double kFloorAlpha = 0.025;
// The sector radii of the two inducer images, and how far past a sector's edge its pixels
// and a filtered fetch of them still reach.
constexpr double kSquareRadius = 35, kTriangleRadius = 25;
constexpr double kFetchReach = 2;

enum Kind { kSpokes = 0, kSquare = 1, kTriangle = 2 };

double RadToDeg(double a) { return a * 180 / kPi; }

// Sine and cosine of degrees as the builtins give them: single precision, tiny results 0.
double DSin(double d) {
  const float r = std::sin(float(d) * 3.1415927f / 180.0f);
  return std::fabs(r) < 0.00001f ? 0.0 : double(r);
}
double DCos(double d) {
  const float r = std::cos(float(d) * 3.1415927f / 180.0f);
  return std::fabs(r) < 0.00001f ? 0.0 : double(r);
}

// Whether the piece's inside differs from the background: the faker's mark, also for the
// accusation.
bool FilledIn(CInstance* self) {
  return ne(var(self, v_innercolor), get_on(o_contourcontrol, v_basecolor));
}

// The controller's mouth angle of one inducer kind.
double Mouth(const GameVarRef& v) { return get_on(o_contourcontrol, v).Real(); }

// Swings a mouth angle between 225 and 315 degrees, turning at the bounds.
void Swing(CInstance* self, const GameVarRef& angle, const GameVarRef& dir) {
  var(self, angle) += var(self, dir).Real();
  const double a = var(self, angle).Real();
  if (gt(a, 315) || lt(a, 225)) {
    var(self, angle) = std::clamp(a, 225.0, 315.0);
    var(self, dir) = -var(self, dir).Real();
  }
}

// A disc sector of the given mouth into one of the shared inducer images.
void DrawInducerImage(CInstance* self, CInstance* other, const RValue& surface, double mouth, double radius) {
  call(b_surface_set_target, self, other, surface);
  call(b_draw_clear_alpha, self, other, kWhite, 0);
  drawing::DrawPie(kInducerSize * 0.5, kInducerSize * 0.5, mouth, 360, kWhite, radius, 1, 0);
  call(b_surface_reset_target, self, other);
}

// One corner disc at angle a from the piece's centre, its cut-out pointing back at it.
// Only the square around the sector's disc is drawn: the rest of the image is transparent
// (cleared to alpha 0, sampled from transparent texels only), so blending it would leave
// the frame as it is, while it is most of the quad's area and the frame's fill. The part
// is placed where it lies in the whole image turned about the image's corner. The global
// `layerpictures` draws the whole image instead.
void Inducer(CInstance* self, CInstance* other, const GameVarRef& surfaceVar, double a, double mouth, double radius) {
  const double x = Num(self, v_x), y = Num(self, v_y), dist = var(self, v_dist).Real();
  const double px = x + std::cos(a) * dist, py = y - std::sin(a) * dist;
  const double half = kInducerSize / 2.0;
  const double r = RadToDeg(a) - 180 * mouth / 360;
  const Value surface = global(surfaceVar);
  if (!truthy(call(b_surface_exists, self, other, surface))) return;
  const double c = DCos(r), s = DSin(r);
  const double cornerX = px - half * c - half * s, cornerY = py + half * s - half * c;
  if (truthy(global(v_layerpictures))) {
    call(b_draw_surface_ext, self, other, surface, cornerX, cornerY, 1, 1, r, get(self, v_image_blend), var(self, v_alph));
    return;
  }
  const double from = half - radius - kFetchReach, size = 2 * (radius + kFetchReach);
  const Value blend = get(self, v_image_blend);
  call(b_draw_surface_general, self, other, surface, from, from, size, size, cornerX + from * c + from * s,
       cornerY - from * s + from * c, 1, 1, r, blend, blend, blend, blend, var(self, v_alph));
}

}  // namespace

void twl_Object_o_contourcontrol_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_contourobject);
  var(self, v_basecolor) = drawing::SubtleBackgroundColour();
  var(self, v_illusionsstart) = 1 + global(v_points).Real() / global(v_pointstowin).Real() * 14;
  drawing::SetLayerColour(self, other, drawing::SubtleBackgroundColour());
  var(self, v_triopenedmouth) = 300;
  var(self, v_triopendir) = 1.5;
  var(self, v_squareopenedmouth) = 270;
  var(self, v_squareopendir) = 1.5;
  var(self, v_forceredraw) = 1;
}

void twl_Object_o_contourcontrol_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (!puzzle::StepOn(4)) return;
  Swing(self, v_triopenedmouth, v_triopendir);
  Swing(self, v_squareopenedmouth, v_squareopendir);
}

// Every piece gets the background's grey inside, the faker one a few values lighter on
// the dark palette and darker on the light one.
void twl_Object_o_contourcontrol_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  double v = call(b_color_get_value, self, other, var(self, v_basecolor)).Real();
  if (truthy(var(self, v_faker))) {
    const double step = 6 * global(v_diffmultiplier).Real();
    v += truthy(global(v_darkmode)) ? step : -step;
  }
  if (CInstance* ins = instance_by_id(var(self, v_ins).I32())) var(ins, v_innercolor) = call(b_make_colour_rgb, self, other, v, v, v);
}

// The two inducer images: made when missing, redrawn once per round and every frame while
// the mouths move.
void twl_Object_o_contourcontrol_Draw_72(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  bool redraw = puzzle::StepOn(4);
  for (const GameVarRef* surface : {&v_square_pie_surface, &v_tri_pie_surface}) {
    if (!truthy(call(b_surface_exists, self, other, global(*surface)))) {
      global(*surface) = call(b_surface_create, self, other, kInducerSize, kInducerSize);
      redraw = true;
    }
  }
  if (!redraw && !truthy(var(self, v_forceredraw))) return;
  var(self, v_forceredraw) = 0;
  // Blending off: the clear's transparent pixels and the sector's opaque ones go in as they are.
  call(b_gpu_set_blendenable, self, other, false);
  DrawInducerImage(self, other, global(v_square_pie_surface), var(self, v_squareopenedmouth).Real(), kSquareRadius);
  DrawInducerImage(self, other, global(v_tri_pie_surface), var(self, v_triopenedmouth).Real(), kTriangleRadius);
  call(b_gpu_set_blendenable, self, other, true);
}

void twl_Object_o_contourobject_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_dist) = 80;
  var(self, v_i_top) = -100;
  var(self, v_i_bottom) = 120;
  var(self, v_i_left) = -100;
  var(self, v_i_right) = 100;
  var(self, v_number_x) = 100;
  var(self, v_number_y) = 100;
  var(self, v_innercolor) = kWhite;
  var(self, v_alph) = 1;
  var(self, v_initedshape) = 0;
  var(self, v_randshape) = controller::SChoose(self, other, {0, 1, 2});
  if (puzzle::StepOn(4)) set(self, v_image_angle, controller::SIRandom(self, other, 360));
  set(self, v_image_blend, drawing::MainColour());
}

void twl_Object_o_contourobject_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (puzzle::StepOn(4)) {
    const double spd = controller::Even(var(self, v_nid).Real()) ? -0.01 : 0.01;
    set(self, v_image_angle, Num(self, v_image_angle) + spd);
  }
  if (truthy(global(v_won)) || eq(var(self, v_accusedstate), 1) || truthy(var(self, v_i_cantbefaker))) {
    var(self, v_alph) = std::max(var(self, v_alph).Real() - 0.05, kFloorAlpha);
  }
}

void twl_Object_o_contourobject_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ShaderMode(self, other, 0);
  draw_set_alpha(float(var(self, v_alph).Real()));
  int kind = kTriangle;
  if (puzzle::StepOn(5)) {
    kind = var(self, v_randshape).I32();
  } else if (puzzle::StepOn(3)) {
    kind = kSpokes;
  } else if (puzzle::StepOn(1)) {
    kind = kSquare;
  }
  // Every second piece shows its square as a diamond and its triangle upside down.
  if (!truthy(var(self, v_initedshape))) {
    var(self, v_initedshape) = 1;
    if (controller::Even(var(self, v_iid).Real()) && !puzzle::StepOn(1))
      set(self, v_image_angle, Num(self, v_image_angle) + (kind == kSquare ? 0.785398163397448 : 1.0471975511966));
  }
  const double x = Num(self, v_x), y = Num(self, v_y), angle = Num(self, v_image_angle);
  const double dist = var(self, v_dist).Real();
  const int32_t blend = get(self, v_image_blend).I32();
  const int32_t inner = var(self, v_innercolor).I32();
  const bool filled = FilledIn(self);
  if (kind == kSpokes) {
    const double inside = dist * 0.33;
    for (int i = 0; i < 12; ++i) {
      const double a = angle + (i / 12.0) * 2 * kPi + kPi / 4;
      draw_line_width_colour(float(x + std::cos(a) * inside), float(y - std::sin(a) * inside), float(x + std::cos(a) * dist),
                             float(y - std::sin(a) * dist), 5, blend, blend);
    }
    if (filled) {
      draw_set_alpha(1);
      draw_circle_colour(float(x), float(y), float(inside), inner, inner, false);
    }
  } else if (kind == kSquare) {
    const double mouth = Mouth(v_squareopenedmouth);
    if (filled)
      draw_sprite_ext(self, Spr::Square, 0, float(x), float(y), float(dist * 0.7), float(dist * 0.7), float(RadToDeg(angle)),
                      inner, float(Num(self, v_image_alpha)));
    ShaderMode(self, other, 1);
    for (int i = 0; i < 4; ++i) Inducer(self, other, v_square_pie_surface, angle + (i / 4.0) * 2 * kPi + kPi / 4, mouth, kSquareRadius);
  } else {
    const double mouth = Mouth(v_triopenedmouth);
    // The outline of a second triangle turned by half a turn, under the figure.
    double px[3], py[3];
    for (int i = 0; i < 3; ++i) {
      const double a = angle + (i / 3.0) * 2 * kPi - 1.5707963267949;
      px[i] = x + std::cos(a) * dist;
      py[i] = y - std::sin(a) * dist;
    }
    for (int i = 0; i < 3; ++i)
      draw_line_width_colour(float(px[i]), float(py[i]), float(px[(i + 1) % 3]), float(py[(i + 1) % 3]), 3, blend, blend);
    draw_set_alpha(1);
    ShaderMode(self, other, 1);
    double qa[3], qx[3], qy[3];
    for (int i = 0; i < 3; ++i) {
      qa[i] = angle + (i / 3.0) * 2 * kPi + 1.5707963267949;
      qx[i] = x + std::cos(qa[i]) * dist;
      qy[i] = y - std::sin(qa[i]) * dist;
    }
    // On a real piece this paints the background grey over the outline inside the figure.
    call(b_draw_triangle_color, self, other, qx[0], qy[0], qx[1], qy[1], qx[2], qy[2], inner, inner, inner, false);
    for (double a : qa) Inducer(self, other, v_tri_pie_surface, a, mouth, kTriangleRadius);
  }
  ShaderMode(self, other, 1);
}

// The verdict comes from the piece's own inside colour.
void twl_Object_o_contourobject_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  puzzle::Judge(self, other, Num(self, v_x) + var(self, v_i_drawxoff).Real(),
                Num(self, v_y) + var(self, v_i_drawyoff).Real(), FilledIn(self) ? 1 : 0);
}
