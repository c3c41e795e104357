// The Ehrenstein/Orbison level: straight-edged figures (a diamond, or a pair of parallel
// lines) over patterns that make straight lines look bent. The faker's lines really are
// curved, by an amount that grows with the difficulty multiplier.
#include <algorithm>
#include <cmath>

#include "levels/geometric/level_helpers.h"
#include "levels/lightness/lightness.h"

using namespace kit;
using namespace geometric;

namespace {

constexpr int32_t kRed = 255;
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

// ---- the Orbison pattern, composited ---------------------------------------------------
//
// The pattern is thin rings on a tile that is mostly clear, blended over the room's flat
// ground: every pixel of the view is shaded, and read back, every frame. Settled, the
// ground and the pattern over it are the same picture shifted by the layer's whole-pixel
// scroll, so they are drawn once into a surface of the view's size, one tile period
// starting at its left edge, and copied unblended in two parts (the wrap of the scroll
// is one period). The surface is remade when it is lost or what it holds changes, and
// freed while the layer draws and in the first frame of any other room.

constexpr double kOrbisonPeriod = 75;

// What the composite holds: the ground's colour, the pattern's tint and alpha.
struct OrbisonLook {
  int32_t ground, tint;
  double alpha;
};

void FreeOrbison(CInstance* self, CInstance* other) {
  Ref surface = global(v_orbisoncomposite);
  if (truthy(call(b_surface_exists, self, other, surface))) call(b_surface_free, self, other, surface);
  surface = -1;
}

bool BuildOrbison(CInstance* self, CInstance* other, double w, double h, const OrbisonLook& look) {
  Ref surface = global(v_orbisoncomposite);
  if (!truthy(call(b_surface_exists, self, other, surface))) {
    surface = call(b_surface_create, self, other, w, h);
    if (lt(surface, 0)) return false;
  }
  call(b_surface_set_target, self, other, surface);
  call(b_draw_clear_alpha, self, other, look.ground, 1);
  call(b_gpu_set_blendenable, self, other, true);
  for (double y = 0; y < h; y += kOrbisonPeriod) {
    for (double x = 0; x < w; x += kOrbisonPeriod) {
      draw_sprite_ext(self, Spr::OrbisonTile, 0, float(x), float(y), 1, 1, 0, look.tint, float(look.alpha));
    }
  }
  call(b_gpu_set_blendenable, self, other, false);
  call(b_surface_reset_target, self, other);
  global(v_orbisonground) = look.ground;
  global(v_orbisontint) = look.tint;
  global(v_orbisonalpha) = look.alpha;
  return true;
}

}  // namespace

namespace geometric {

void DrawOrbisonPattern(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* c = lightness::Controller(o_ehrencontroller);
  if (!c) {
    FreeOrbison(self, other);
    return;
  }
  const Value layer = var(c, v_orb_lay), background = var(c, v_orb_bg);
  const Value ground = call(b_layer_background_get_id, c, other, call(b_layer_get_id, c, other, "Background"));
  const bool shown = truthy(call(b_layer_get_visible, c, other, layer));
  const OrbisonLook look{drawing::LayerColour(c, other), call(b_layer_background_get_blend, c, other, background).I32(),
                         shown ? call(b_layer_background_get_alpha, c, other, background).Real() : -1};
  // A fading pattern changes every frame: the layer draws it until it settles.
  const bool settled = eq(var(c, v_seenorbison), look.alpha);
  var(c, v_seenorbison) = look.alpha;
  const Value cam = get(self, v_view_camera, 0);
  const double vx = call(b_camera_get_view_x, self, other, cam).Real();
  const double vy = call(b_camera_get_view_y, self, other, cam).Real();
  const double vw = call(b_camera_get_view_width, self, other, cam).Real();
  const double vh = call(b_camera_get_view_height, self, other, cam).Real();
  const double lx = call(b_layer_get_x, c, other, layer).Real(), ly = call(b_layer_get_y, c, other, layer).Real();
  const double shift = mod(mod(vx - lx, kOrbisonPeriod) + kOrbisonPeriod, kOrbisonPeriod);
  const bool copied = shown && look.alpha > 0 && settled && !truthy(global(v_layerpictures)) && lx == std::floor(lx) &&
                    eq(mod(vy - ly, kOrbisonPeriod), 0) && vw >= kOrbisonPeriod &&
                    truthy(call(b_layer_get_visible, c, other, call(b_layer_get_id, c, other, "Background"))) &&
                    ge(call(b_layer_background_get_alpha, c, other, ground), 1) &&
                    lightness::PlainShading(self, other) && lightness::OnePixelPerPixel(self, other);
  if (copied) {
    const Value held = global(v_orbisoncomposite);
    const bool current = truthy(call(b_surface_exists, self, other, held)) &&
                         eq(call(b_surface_get_width, self, other, held), vw) &&
                         eq(call(b_surface_get_height, self, other, held), vh) &&
                         eq(global(v_orbisonground), look.ground) && eq(global(v_orbisontint), look.tint) &&
                         eq(global(v_orbisonalpha), look.alpha);
    call(b_gpu_set_blendenable, self, other, false);
    if (!current) FreeOrbison(self, other);
    if (current || BuildOrbison(self, other, vw, vh, look)) {
      draw_set_alpha(1);
      const Value surface = global(v_orbisoncomposite);
      // The view's first column shows the composite's column `shift`; past the
      // composite's right edge the columns one period back show the same.
      call(b_draw_surface_part, self, other, surface, shift, 0, vw - shift, vh, vx, vy);
      if (shift > 0) call(b_draw_surface_part, self, other, surface, vw - kOrbisonPeriod, 0, shift, vh, vx + vw - shift, vy);
      call(b_layer_background_visible, c, other, background, false);
      return;
    }
  }
  call(b_layer_background_visible, c, other, background, true);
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
  var(self, v_seenorbison) = -2;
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
