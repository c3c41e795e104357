// The pictures on the buttons of the lightness and colour illusions: a scrolling Hermann
// grid, grey tiles whose surrounds change lightness one by one (coloured shadows), shapes
// drifting over a radial backdrop (checker shadow), watercolour bands breathing, Cornsweet
// edges swinging in lightness and Munker stripes scrolling.
#include <cmath>

#include "levels/lightness/lightness.h"
#include "previews/previews.h"

using namespace kit;
using namespace previews;

namespace {

constexpr int32_t kMiddleGrey = 8421504, kLightGrey = 11776947;

double SpriteWidth(CInstance* self, CInstance* other, int32_t sprite) {
  return call(b_sprite_get_width, self, other, sprite).Real();
}

}  // namespace

// ---- Hermann grid --------------------------------------------------------------------------

void twl_Object_o_hermannselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_xw) = SpriteWidth(self, other, Spr::PreviewHermann);
}

void twl_Object_o_hermannselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Scroll(var(self, v_xx), 0.25, var(self, v_xw).Real());
}

// The tiles fill the whole window: no background.
void twl_Object_o_hermannselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Clip(self, other);
  drawing::DrawSpriteRepeat(self, other, X(self) + var(self, v_xx).Real(), Y(self) + var(self, v_yy).Real(),
                            Spr::PreviewHermann, -2, 0, 0, 1);
  Finish(self, other);
}

// ---- coloured shadows ----------------------------------------------------------------------

void twl_Object_o_colorillusionselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  // Greys only (saturation 0): the hues just take their numbers from the seeded list, the
  // hue drawn before the value.
  constexpr double d = 35;
  Value surrounds = Value::Array();
  for (int i = 0; i <= 25; ++i) {
    const double hue = controller::SRandomRange(self, other, d, 255 - d);
    surrounds.Elem(i) = lightness::Hsv(self, other, hue, 0, controller::SIRandomRange(self, other, 20, 120));
  }
  var(self, v_outercolor) = surrounds;
  var(self, v_centercolor) = lightness::Hsv(self, other, controller::SRandomRange(self, other, d, 255 - d), 0, 128);
  set(self, v_alarm, 1, 0);
}

// Every 3 steps one surround, picked among all of them, gets a new lightness.
void twl_Object_o_colorillusionselect_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Ref surrounds = var(self, v_outercolor);
  const int32_t i = int32_t(controller::SIRandomRange(self, other, 0, surrounds.Length() - 1));
  const int32_t old = surrounds.At(i).I32();
  const double hue = lightness::HueOf(self, other, old), saturation = lightness::SaturationOf(self, other, old);
  surrounds.Elem(i) = lightness::Hsv(self, other, hue, saturation, controller::SRandom(self, other, 255));
  set(self, v_alarm, 3, 0);
}

void twl_Object_o_colorillusionselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
}

// A 5 by 5 grid of tiles, the even columns 12 pixels lower; the last surround is never
// shown.
void twl_Object_o_colorillusionselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Background(self);
  Clip(self, other);
  const double x = X(self), y = Y(self), x0 = -(Width(self) / 4) - 19;
  const Value surrounds = var(self, v_outercolor);
  const int32_t centre = var(self, v_centercolor).I32();
  for (int32_t i = 0; i != surrounds.Length() - 1; ++i) {
    const int32_t row = i / 5, column = i - 5 * row;
    const double offset = -60 + (controller::Even(column) ? 12 : 0);
    const float tx = float(x + x0 + 25 * column), ty = float(y + 25 * row + offset);
    draw_sprite_ext(self, Spr::PreviewColourTile, 0, tx, ty, 0.1f, 0.1f, 0, surrounds.At(i).I32(), 1);
    draw_sprite_ext(self, Spr::PreviewColourTile, 1, tx, ty, 0.1f, 0.1f, 0, centre, 1);
  }
  Finish(self, other);
}

// ---- checker shadow ------------------------------------------------------------------------

void twl_Object_o_checkergridselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_xx) = array_of(45, 5, 90, 74, 12, 64, 19, 46);
  var(self, v_yy) = array_of(0, 50, 100, 120, 56, 19, 45, 90);
}

// Shapes 0 to 4 drift right, 5 to 7 left, all sinking slowly; each wraps at the window's
// sides and bottom.
void twl_Object_o_checkergridselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Ref xs = var(self, v_xx), ys = var(self, v_yy);
  for (int32_t i = 0; i < xs.Length(); ++i) {
    Ref px = xs.Elem(i), py = ys.Elem(i);
    px += i >= 5 ? -0.35 : 0.35;
    py += 0.14;
    if (le(px, -20)) {
      px = 140;
    } else if (ge(px, 140)) {
      px = -20;
    }
    if (ge(py, 145)) py = 0;
  }
}

void twl_Object_o_checkergridselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Background(self);
  Clip(self, other);
  const double x = X(self), y = Y(self);
  for (int a = 0; a <= 180; a += 30) draw_sprite_ext(self, Spr::PreviewRay, 0, float(x), float(y), 0.095f, 0.095f, float(a), c_white, 1);
  const Value xs = var(self, v_xx), ys = var(self, v_yy);
  const double left = x - Width(self) / 2, top = y - Height(self) / 2;
  for (int32_t i = 0; i < xs.Length(); ++i) {
    draw_sprite_ext(self, Spr::PreviewCheckerSquare, 0, float(left + xs.At(i).Real()), float(top + ys.At(i).Real()), 0.35f, 0.125f,
                    i >= 5 ? 20.0f : -20.0f, c_white, 1);
  }
  Finish(self, other);
}

// ---- watercolour ---------------------------------------------------------------------------

void twl_Object_o_pinnaselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  set(self, v_image_blend, kMiddleGrey);
  var(self, v_alph) = 1;
  var(self, v_innerwdt) = 0.4;
  var(self, v_wdtsin) = 0;
  if (puzzle::StepOn(4)) var(self, v_wdtsin) = controller::SRandom(self, other, 6);
}

// The bands' width follows the sine of the phase, moved from where it started.
void twl_Object_o_pinnaselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Ref width = var(self, v_innerwdt);
  Ref phase = var(self, v_wdtsin);
  width -= std::sin(phase.Real()) * 0.2;
  phase += 0.01;
  width += std::sin(phase.Real()) * 0.2;
}

void twl_Object_o_pinnaselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double w = Width(self), h = Height(self);
  const double left = kit::round(X(self) - w * 0.5), top = kit::round(Y(self) - h * 0.5);
  const int32_t fringe = get(self, v_image_blend).I32();
  const float alpha = float(var(self, v_alph).Real());
  const double inner = var(self, v_innerwdt).Real();
  Background(self);
  Clip(self, other);
  // Five black bands, each with a grey fringe on either side.
  const double s = kit::round(w / 5), g = 0.05;
  for (int i = 0; i < 5; ++i) {
    draw_set_alpha(alpha);
    draw_set_colour(fringe);
    draw_rectangle(float(left + (i - g) * s), float(top), float(left + (i + inner + g) * s), float(top + h), false);
    draw_set_colour(c_black);
    draw_set_alpha(1);
    draw_rectangle(float(left + i * s), float(top), float(left + (i + inner) * s), float(top + h), false);
  }
  // Three grey bars across.
  const double bar = w / 3;
  for (int i = 0; i < 3; ++i) {
    draw_set_colour(fringe);
    draw_set_alpha(alpha);
    draw_rectangle(float(left), float(top + (i + 0.4) * bar), float(left + w), float(top + (i + 0.6) * bar), false);
  }
  event_inherited(self, other);
}

// ---- Cornsweet -----------------------------------------------------------------------------

void twl_Object_o_cornsweetselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_colorsin) = 0.5;
}

void twl_Object_o_cornsweetselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_colorsin) += 0.05;
}

// Four tilted edges whose two sides swing in opposite lightness.
void twl_Object_o_cornsweetselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double x = X(self), y = Y(self);
  Background(self);
  Clip(self, other);
  draw_set_colour(kLightGrey);
  draw_rectangle(float(x - 100), float(y - 100), float(x + 100), float(y + 100), false);
  const double v = 128 + std::sin(var(self, v_colorsin).Real()) * 128;
  const int32_t light = lightness::Hsv(self, other, 0, 0, v), dark = lightness::Hsv(self, other, 0, 0, 256 - v);
  const float alpha = float(0.25 * Num(self, v_image_alpha));
  for (double d : {-30.0, 0.0, 30.0, 60.0}) {
    const float ex = float(x - 15 + d), ey = float(y);
    draw_sprite_ext(self, Spr::CornsweetLeft, 0, ex, ey, 0.3f, 1, 10, light, alpha);
    draw_sprite_ext(self, Spr::CornsweetRight, 0, ex, ey, 0.3f, 1, 10, dark, alpha);
  }
  event_inherited(self, other);
}

// ---- Munker --------------------------------------------------------------------------------

void twl_Object_o_munkerselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_xw) = SpriteWidth(self, other, Spr::PreviewMunker);
}

void twl_Object_o_munkerselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Scroll(var(self, v_xx), -0.25, var(self, v_xw).Real());
}

// The stripes fill the whole window: no background.
void twl_Object_o_munkerselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Clip(self, other);
  drawing::DrawSpriteRepeat(self, other, X(self) + var(self, v_xx).Real(), Y(self) + var(self, v_yy).Real(),
                            Spr::PreviewMunker, -1, 1, -5, 5);
  Finish(self, other);
}
