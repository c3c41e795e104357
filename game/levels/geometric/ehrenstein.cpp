// The Ehrenstein/Orbison level: straight-edged figures (a diamond, or a pair of parallel
// lines) over patterns that make straight lines look bent. The faker's lines really are
// curved, by an amount that grows with the difficulty multiplier.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "levels/geometric/level_helpers.h"

using namespace kit;
using namespace geometric;

namespace {

constexpr int32_t kRed = 255;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr double kWidth = 4;
constexpr int kCurveSegments = 20;
constexpr double kLineHalf = 120;  // half the line pair's length: 200 / 2 + 20

// The figure modes: 0 and 1 diamonds (1 over the room's layer), 2 and 3 line pairs.
enum Mode { kDiamondOverSprite = 0, kDiamondOverLayer = 1, kNarrowPair = 2, kWidePair = 3 };

int FigureMode(CInstance* self, CInstance* other) {
  const bool s2 = puzzle::StepOn(2), s3 = puzzle::StepOn(3);
  if (s2 && s3) return var(self, v_randshape).I32();
  if (s3) return kNarrowPair;
  if (s2) return kWidePair;
  if (puzzle::StepOn(4) || puzzle::StepOn(5)) return kDiamondOverLayer;
  return kDiamondOverSprite;
}

void StraightLine(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2, int32_t colour,
                  double angle) {
  drawing::DrawLineRotated(Num(self, v_x), Num(self, v_y), x1, y1, x2, y2, kWidth, colour, colour, angle);
}

void Curve(CInstance* self, CInstance* other, double x0, double y0, double x1, double y1, double x2, double y2, double x3,
           double y3, double angle) {
  drawing::DrawBezierRotated(Num(self, v_x), Num(self, v_y), x0, y0, x1, y1, x2, y2, x3, y3, kWidth, kRed, angle,
                             kCurveSegments);
}

// a mod b in 0 .. b.
double Wrapped(double a, double b) {
  const double r = std::fmod(a, b);
  return r < 0 ? r + b : r;
}

void FreeOrbison(CInstance* self, CInstance* other) { drawing::FreeKeptSurface(self, other, global(v_orbisoncomposite)); }

// The composite: the room's colour with the pattern's tiles blended over it from its
// corner, one tile wider and taller than the view, so that any whole-pixel place of the
// pattern is a part of it. False when no surface can be made.
bool BuildOrbison(CInstance* self, CInstance* other, double width, double height, int32_t roomColour,
                  double roomAlpha, int32_t blend, double alpha) {
  Ref surface = global(v_orbisoncomposite);
  if (!truthy(call(b_surface_exists, self, other, surface))) {
    surface = call(b_surface_create, self, other, width, height);
    if (lt(surface, 0)) return false;
  }
  call(b_surface_set_target, self, other, surface);
  call(b_draw_clear_alpha, self, other, roomColour, roomAlpha);
  call(b_gpu_set_blendenable, self, other, true);
  call(b_draw_sprite_tiled_ext, self, other, Spr::OrbisonTile, 0, 0, 0, 1, 1, blend, alpha);
  call(b_gpu_set_blendenable, self, other, false);
  call(b_surface_reset_target, self, other);
  return true;
}

}  // namespace

namespace geometric {

void DrawOrbisonComposite(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* c = instance_number(o_ehrencontroller) > 0 ? instance_find(o_ehrencontroller, 0) : nullptr;
  if (!c) {
    FreeOrbison(self, other);
    return;
  }
  const RValue& layer = var(c, v_orb_lay);
  const RValue& back = var(c, v_orb_bg);
  call(b_layer_background_visible, c, other, back, true);
  const Value roomLayer = call(b_layer_get_id, c, other, "Background");
  const Value roomBack = call(b_layer_background_get_id, c, other, roomLayer);
  const double x = call(b_layer_get_x, c, other, layer).Real(), y = call(b_layer_get_y, c, other, layer).Real();
  // Under the pattern lies the room's colour alone, and the pattern sits on whole pixels.
  if (!truthy(call(b_layer_get_visible, c, other, layer)) || !truthy(call(b_layer_get_visible, c, other, roomLayer)) ||
      !truthy(call(b_layer_background_get_visible, c, other, roomBack)) || x != std::floor(x) || y != std::floor(y)) {
    var(c, v_orbisonseen) = "";
    FreeOrbison(self, other);
    return;
  }
  const double alpha = call(b_layer_background_get_alpha, c, other, back).Real();
  const int32_t blend = call(b_layer_background_get_blend, c, other, back).I32();
  const double roomAlpha = call(b_layer_background_get_alpha, c, other, roomBack).Real();
  const int32_t roomColour = call(b_layer_background_get_blend, c, other, roomBack).I32();
  const Value cam = get(self, v_view_camera, 0);
  const double vx = call(b_camera_get_view_x, self, other, cam).Real(), vy = call(b_camera_get_view_y, self, other, cam).Real();
  const double vw = call(b_camera_get_view_width, self, other, cam).Real();
  const double vh = call(b_camera_get_view_height, self, other, cam).Real();
  const double tw = call(b_sprite_get_width, self, other, Spr::OrbisonTile).Real();
  const double th = call(b_sprite_get_height, self, other, Spr::OrbisonTile).Real();
  char key[192];
  std::snprintf(key, sizeof key, "%a %d %a %d %a %a %a %a", alpha, blend, roomAlpha, roomColour, vw, vh, tw, th);
  // A fading pattern changes every frame: the layer draws it until it settles.
  const bool settled = text(var(c, v_orbisonseen)) == key;
  var(c, v_orbisonseen) = std::string(key);
  if (settled && tw > 0 && th > 0 && !truthy(global(v_layerpictures)) && drawing::DrawsPixelForPixel(self, other)) {
    const bool current = truthy(call(b_surface_exists, self, other, global(v_orbisoncomposite))) &&
                         text(global(v_orbisonbuilt)) == key;
    if (current || BuildOrbison(self, other, vw + tw, vh + th, roomColour, roomAlpha, blend, alpha)) {
      global(v_orbisonbuilt) = std::string(key);
      // Over the opaque room colour every texel keeps an alpha of 1 - a + a * a, 191 or
      // more: an alpha test under that lets all through, and the copy may leave it out.
      const bool untested = roomAlpha >= 1 && drawing::LeaveOutAlphaTest(self, other, 191);
      call(b_draw_surface_part_ext, self, other, global(v_orbisoncomposite), Wrapped(vx - x, tw), Wrapped(vy - y, th),
           vw, vh, vx, vy, 1, 1, kWhite, 1);
      if (untested) call(b_gpu_set_alphatestenable, self, other, true);
      call(b_layer_background_visible, c, other, back, false);
      return;
    }
  }
  FreeOrbison(self, other);
}

}  // namespace geometric

void twl_Object_o_ehrencontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_ehrenstein);
  drawing::SetLayerColour(self, other, drawing::SubtleBackgroundColour());
  var(self, v_alph) = 1;
  var(self, v_bgalph) = 0;
  if (puzzle::StepOn(4) || puzzle::StepOn(5)) var(self, v_bgalph) = 1;
  var(self, v_maxx) = 75;
  var(self, v_movex) = kit::round(controller::SRandom(self, other, var(self, v_maxx).Real()));
  var(self, v_illusionsstart) = 1 + 7 * global(v_points).Real() / global(v_pointstowin).Real();
  var(self, v_orb_lay) = call(b_layer_get_name, self, other, "Orbison");
  var(self, v_orb_bg) = call(b_layer_background_get_id, self, other, var(self, v_orb_lay));
  call(b_layer_background_blend, self, other, var(self, v_orb_bg), drawing::MainColour());
  // Nothing seen yet: the first frame draws the layer.
  var(self, v_orbisonseen) = "";
}

// The room's Orbison pattern: fades in under steps 4 and 5, scrolls under step 5, and
// keeps a trace once the round is won.
void twl_Object_o_ehrencontroller_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (truthy(global(v_won))) {
    var(self, v_alph) -= 0.05;
    if (var(self, v_alph).Real() < 0.025) var(self, v_alph) = 0.025;
  }
  if (puzzle::StepOn(5)) var(self, v_movex) = mod(var(self, v_movex).Real() + 1, var(self, v_maxx).Real());
  const double bgalph = var(self, v_bgalph).Real();
  var(self, v_bgalph) = puzzle::StepOn(4) || puzzle::StepOn(5) ? std::min(bgalph + 0.1, 1.0) : std::max(bgalph - 0.1, 0.0);
  const Value layer = var(self, v_orb_lay);
  call(b_layer_set_visible, self, other, layer, var(self, v_bgalph).Real() > 0);
  call(b_layer_x, self, other, layer, var(self, v_movex));
  call(b_layer_background_alpha, self, other, var(self, v_orb_bg),
       var(self, v_alph).Real() * var(self, v_bgalph).Real());
}

// Marks the faker and tilts every piece by 2 to 5 degrees one way or the other.
void twl_Object_o_ehrencontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* ins = instance_by_id(var(self, v_ins).I32());
  if (!ins) return;
  if (truthy(var(self, v_faker))) var(ins, v_faker) = 1;
  const double a = controller::SRandomRange(self, other, 2, 5);
  const double s = controller::SChoose(self, other, {-1, 1}).Real();
  var(ins, v_ang) = s * a;
}

void twl_Object_o_ehrencontroller_Draw_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); }

void twl_Object_o_ehrenstein_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_cuberadius) = 110;
  var(self, v_faker) = 0;
  var(self, v_i_top) = -120;
  var(self, v_i_bottom) = 120;
  var(self, v_i_left) = -120;
  var(self, v_i_right) = 120;
  var(self, v_alph) = 1;
  var(self, v_ang) = 0;
  var(self, v_number_x) = 100;
  var(self, v_number_y) = 100;
  var(self, v_randshape) = controller::SChoose(self, other, {0, 2, 3});
}

void twl_Object_o_ehrenstein_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (truthy(global(v_won)) || eq(var(self, v_accusedstate), 1))
    var(self, v_alph) = std::max(var(self, v_alph).Real() - 0.05, -0.1);
}

void twl_Object_o_ehrenstein_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  puzzle::Judge(self, other, get(self, v_x).Real(), get(self, v_y).Real(), var(self, v_faker).Real());
}

void twl_Object_o_ehrenstein_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ShaderMode(self, other, 1);
  var(self, v_lineclr) = drawing::SubtleMainColour();
  draw_set_alpha(1);
  const int mode = FigureMode(self, other);
  const float x = float(Num(self, v_x)), y = float(Num(self, v_y));
  const double ang = var(self, v_ang).Real();
  const int32_t lineclr = var(self, v_lineclr).I32();
  const float alph = float(var(self, v_alph).Real());
  if (mode == kDiamondOverSprite) draw_sprite_ext(self, Spr::EhrensteinCircles, 0, x, y, 1, 1, 0, lineclr, alph);
  if (mode == kNarrowPair) draw_sprite_ext(self, Spr::EhrensteinFans, 0, x, y, 1, 1, float(ang), lineclr, alph);
  if (mode == kWidePair) draw_sprite_ext(self, Spr::EhrensteinRays, 0, x, y, 1, 1, float(ang), lineclr, alph);
  ShaderMode(self, other, 0);
  draw_set_alpha(1);

  const bool faker = truthy(var(self, v_faker));
  const bool won = truthy(global(v_won));
  const bool greyed = faker || won || eq(var(self, v_accusedstate), 1) || truthy(var(self, v_i_cantbefaker));
  const int32_t grey = truthy(global(v_darkmode)) ? 0xBBBBBB : 0x808080;
  const int32_t c = greyed ? grey : kRed;
  const double multiplier = global(v_diffmultiplier).Real();
  // The faker's straight figure shows only after the win, grey under its red curves.
  const bool straight = !(faker && !won);
  if (mode == kNarrowPair || mode == kWidePair) {
    const double C = mode == kNarrowPair ? 20 : 50;
    const double D = mode == kNarrowPair ? 3.5 * multiplier : -4 * multiplier;
    if (straight) {
      StraightLine(self, other, -C, -kLineHalf, -C, kLineHalf, c, ang);
      StraightLine(self, other, C, -kLineHalf, C, kLineHalf, c, ang);
    }
    if (faker) {
      draw_set_colour(kRed);
      Curve(self, other, -C, -kLineHalf, -C + D, -125, -C + D, -125, -C, kLineHalf, ang);
      Curve(self, other, C, -kLineHalf, C - D, -125, C - D, -125, C, kLineHalf, ang);
    }
  } else {
    const double r = var(self, v_cuberadius).Real();
    if (straight) {
      for (int k = 0; k < 4; ++k) {
        drawing::DrawLineRotated(x, y, 0, -r, r, 0, kWidth, c, c, ang + 90 * k, 1);
      }
    }
    if (faker) {
      draw_set_colour(kRed);
      const double S = -5 * multiplier;
      for (int k = 0; k < 4; ++k) {
        draw_set_alpha(1);
        Curve(self, other, 0, -r, 0, -r - S, S, -r, r, 0, ang + 90 * k);
      }
    }
    draw_set_colour(faker ? kRed : c);
    for (int k = 0; k < 4; ++k) {
      const float dir = float(ang + 90 * k - 90);
      draw_circle(x + lengthdir_x(float(r), dir), y + lengthdir_y(float(r), dir), float(kWidth / 2 - 0.25), false);
    }
  }
  ShaderMode(self, other, 1);
}
