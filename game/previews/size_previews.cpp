// The pictures on the buttons of the size illusions: Müller-Lyer lines bobbing in a wave,
// four T figures, Ebbinghaus figures turning, a Ponzo corridor streaming outwards and two
// Jastrow ring segments pulsing in size.
#include <cmath>

#include "levels/size_motion/ponzo_corridor.h"
#include "previews/previews.h"

using namespace kit;
using namespace previews;

// ---- Müller-Lyer -------------------------------------------------------------------------

void twl_Object_o_mullerselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Ref phase = var(self, v_yy);
  phase += 0.02;
  // Not a whole turn: the wave jumps a little once a cycle.
  if (gt(phase, 6.25)) phase = 0;
}

void twl_Object_o_mullerselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Background(self);
  Clip(self, other);
  const double x = X(self), y = Y(self), phase = var(self, v_yy).Real();
  for (int k = 0; k < 5; ++k) {
    draw_sprite_ext(self, Spr::PreviewMullerlyer, k % 2, float(x + (k - 2) * 18 + 15), float(y + std::sin(phase + k) * 15),
                    0.7f, 0.7f, 0, c_white, 1);
  }
  Finish(self, other);
}

// ---- T illusion --------------------------------------------------------------------------

void twl_Object_o_tillusionselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  // Two figures start half way through the animation, out of step with the other two.
  var(self, v_anim1) = 0;
  var(self, v_anim2) = 9;
  var(self, v_anim3) = 9;
  var(self, v_anim4) = 0;
}

void twl_Object_o_tillusionselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  for (const GameVarRef* v : {&v_anim1, &v_anim2, &v_anim3, &v_anim4}) var(self, *v) += 0.2;
}

void twl_Object_o_tillusionselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Background(self);
  Clip(self, other);
  struct Figure {
    const GameVarRef* frame;
    double dx, dy, angle;
  };
  const double x = X(self), y = Y(self);
  for (const Figure& f : {Figure{&v_anim1, -32, -32, 0}, Figure{&v_anim2, 32, -32, 90}, Figure{&v_anim3, -32, 32, 270},
                          Figure{&v_anim4, 32, 32, 180}}) {
    draw_sprite_ext(self, Spr::PreviewT, int32_t(std::floor(var(self, *f.frame).Real())), float(x + f.dx),
                    float(y + f.dy), 0.6f, 0.6f, float(f.angle), c_black, 1);
  }
  event_inherited(self, other);
}

// ---- Ebbinghaus --------------------------------------------------------------------------

void twl_Object_o_ebbingselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Scroll(var(self, v_xx), 0.4, 360);
  Scroll(var(self, v_yy), 0.5, 360);
}

void twl_Object_o_ebbingselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Background(self);
  Clip(self, other);
  const double x = X(self), y = Y(self), a = var(self, v_xx).Real(), b = var(self, v_yy).Real();
  struct Figure {
    double dx, dy;
    int32_t frame;
    double angle;
  };
  for (const Figure& f : {Figure{35, 35, 0, b}, Figure{35, -35, 1, 180 - b}, Figure{-35, 35, 1, 90 - a},
                          Figure{-35, -35, 0, 270 + a}}) {
    draw_sprite_ext(self, Spr::PreviewEbbinghaus, f.frame, float(x + f.dx), float(y + f.dy), 1, 1, float(f.angle), c_white, 1);
  }
  Finish(self, other);
}

// ---- Ponzo -------------------------------------------------------------------------------

namespace {

// The corridor's frames: n nested rectangles growing linearly from the centre, each one
// thick frame of three outlines half a pixel apart.
constexpr int kFrames = 10;
constexpr double kHalfW = 18, kHalfH = 12, kGrowW = 10, kGrowH = 7;
constexpr levels::Corridor kCorridor{kHalfW, kHalfH, kGrowW, kGrowH, 0, 0};

void ThickFrame(double x, double cy, double t) {
  const double hw = kCorridor.HalfWidth(t), hh = kCorridor.HalfHeight(t);
  for (double grow : {0.0, 0.5, 1.0}) {
    draw_rectangle(float(x - hw - grow), float(cy - hh - grow), float(x + hw + grow), float(cy + hh + grow), true);
  }
}

}  // namespace

void twl_Object_o_ponzoselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_offset) = 0;
}

void twl_Object_o_ponzoselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Ref offset = var(self, v_offset);
  offset += 0.015;
  if (ge(offset, 1)) offset -= 1;
}

void twl_Object_o_ponzoselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double x = X(self), cy = Y(self) + 10, offset = var(self, v_offset).Real();
  const double alpha = Num(self, v_image_alpha);
  Background(self);
  Clip(self, other);
  draw_set_colour(c_black);
  for (int k = 0; k < kFrames; ++k) ThickFrame(x, cy, k + offset);
  // The innermost frame fades in as it grows out of the centre.
  draw_set_alpha(float(alpha * offset));
  ThickFrame(x, cy, offset - 1);
  draw_set_alpha(float(alpha));
  // The corridor's walls run past the button, unclipped; the upper two are the longer.
  ShaderMode(self, other, 0);
  constexpr double p = 0.6, q = 0.475, n = kFrames;
  draw_line_width(float(x - kHalfW), float(cy - kHalfH), float(x - n * kGrowW * p), float(cy - n * kGrowH * p), 2);
  draw_line_width(float(x - kHalfW), float(cy + kHalfH), float(x - n * kGrowW * q), float(cy + n * kGrowH * q), 2);
  draw_line_width(float(x + kHalfW), float(cy + kHalfH), float(x + n * kGrowW * q), float(cy + n * kGrowH * q), 2);
  draw_line_width(float(x + kHalfW), float(cy - kHalfH), float(x + n * kGrowW * p), float(cy - n * kGrowH * p), 2);
  Finish(self, other);
}

// ---- Jastrow -----------------------------------------------------------------------------

void twl_Object_o_jastrovselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_scale) = 0.25;
  var(self, v_scalesin) = 0;
  var(self, v_xoff) = 10;
  var(self, v_yoff) = 80;
  const Value x = get(self, v_x), y = get(self, v_y);
  var(self, v_startx) = array_of(x, x);
  var(self, v_starty) = array_of(y, y);
  // The outer (0) and inner (1) edge of a ring segment, relative to the edge's start.
  var(self, v_endx) = array_of(310, 270);
  var(self, v_endy) = array_of(20, -5);
  var(self, v_control1x) = array_of(190, 160);
  var(self, v_control1y) = array_of(-70, -50);
  var(self, v_control2x) = array_of(-10, -70);
  var(self, v_control2y) = array_of(-10, -10);
  var(self, v_alph) = 1;
  var(self, v_ang) = 0;
}

void twl_Object_o_jastrovselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The segments follow the button, during its slide-in as well.
  const double sx = X(self) - 55, sy = Y(self) - 25;
  var(self, v_startx).Elem(0) = sx;
  var(self, v_starty).Elem(0) = sy;
  var(self, v_startx).Elem(1) = sx + var(self, v_xoff).Real();
  var(self, v_starty).Elem(1) = sy + var(self, v_yoff).Real();
  event_inherited(self, other);
  Ref scale = var(self, v_scale);
  Ref phase = var(self, v_scalesin);
  scale -= std::sin(phase.Real()) * 0.05;
  phase += 0.01;
  scale += std::sin(phase.Real()) * 0.05;
}

void twl_Object_o_jastrovselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Background(self);
  Clip(self, other);
  DarkBackdrop(self);
  // The outlines are drawn unclipped and may reach past the button.
  ShaderMode(self, other, 0);
  draw_set_alpha(float(var(self, v_alph).Real()));
  drawing::DrawJastrowShape(self, other, c_white, 3, 5, 5);
  // The second segment: half a turn, 100 pixels right and 60 down.
  auto shift = [&](double dx, double dy) {
    for (int k = 0; k < 2; ++k) {
      var(self, v_startx).Elem(k) += dx;
      var(self, v_starty).Elem(k) += dy;
    }
  };
  shift(100, 60);
  var(self, v_ang) += 180;
  drawing::DrawJastrowShape(self, other, c_white, 3, 5, 5);
  shift(-100, -60);
  var(self, v_ang) -= 180;
  event_inherited(self, other);
}
