// The Munker illusion: columns of short grey bars over coloured stripes, which make equal
// greys look unequal; the faker's grey is really darker (on an even line) or lighter (on
// an odd one). Steps move the stripes, put light backdrops behind every other line, make
// the stripes finer and tile and scroll them sideways.
#include <algorithm>
#include <cmath>

#include "kit/kit.h"
#include "levels/lightness/lightness.h"
#include "scripts.h"

using namespace kit;
using namespace lightness;

namespace {

constexpr double kColumnWidth = 80;
constexpr double kReach = 350;  // how far down the bars go, before the last one
constexpr double kBackdropValue = 230;

struct Stripes {
  int32_t sprite;
  double spacing;
  bool tiled;
};

// The stripe picture by steps 4 (finer) and 5 (tiled and scrolled).
Stripes StripesFor(bool finer, bool scrolled) {
  if (finer) return scrolled ? Stripes{Spr::MunkerFineTile, 10, true} : Stripes{Spr::MunkerFine, 10, false};
  return scrolled ? Stripes{Spr::MunkerStripesTile, 18, true} : Stripes{Spr::MunkerStripes, 18, false};
}

// Moves `pos` by `by`, hands it to the layer, then wraps it into (-period, period); the
// layer gets the wrapped value in the next step.
void Drift(CInstance* self, CInstance* other, const GameVarRef& pos, double by, const GameBuiltinRef& setter,
           double period) {
  Ref p = var(self, pos);
  p += by;
  call(setter, self, other, var(self, v_flay), p);
  if (ge(p, period)) p -= period;
  if (le(p, -period)) p += period;
}

// ---- the stripes as flat shapes ---------------------------------------------------------
//
// The two window-wide stripe pictures are rows of flat red and blue. Drawn by their layer
// they shade the whole view from a texture each frame; a blue clear and a red rectangle a
// row show the same pixels and shade half of it. A picture drifted between whole pixels
// mixes two texels in the pixels along its row edges: those rows are copied from the
// picture itself, placed as the layer places it. The tiled pictures carry a sheen (they
// are copied from one band, below) and a fading picture is blended: its layer draws.

// The pictures' two colours, as the game writes colours (blue in the high byte).
constexpr int32_t kStripeRed = 0x3E39E0, kStripeBlue = 0xD35B2F;

// The height of one row of a window-wide picture, 0 for a picture the layer must draw.
double FlatRow(double sprite) {
  if (eq(sprite, Spr::MunkerStripes)) return 18;
  if (eq(sprite, Spr::MunkerFine)) return 10;
  return 0;
}

// ---- the tiled stripes as copies of one band -----------------------------------------------
//
// The tiled pictures' sheen changes along every row, but the layer tiles them both ways:
// one tile high, the same band of rows comes again and again down the view. That band,
// drawn as the layer places its tiles, is kept in a surface and copied down the view, a
// plain move of memory where the layer would shade the whole view from the tile. The band
// is drawn again when the layer has moved, its surface remade when lost and freed when the
// room no longer draws it.

// The tiled pictures, opaque in every texel.
bool IsTile(double sprite) { return eq(sprite, Spr::MunkerStripesTile) || eq(sprite, Spr::MunkerFineTile); }

void FreeBand(CInstance* self, CInstance* other) { drawing::FreeKeptSurface(self, other, global(v_munkerband)); }

// The band: the view's first tile height of rows of the picture at (lx, ly), its tiles
// placed as the layer places them across a view at (vx, vy). Blending is off on entry and
// on return.
bool DrawBand(CInstance* self, CInstance* other, double sprite, double lx, double ly, double vx, double vy, double vw,
              double width, double height) {
  Ref surface = global(v_munkerband);
  const bool kept = truthy(call(b_surface_exists, self, other, surface)) &&
                    eq(call(b_surface_get_width, self, other, surface), vw) &&
                    eq(call(b_surface_get_height, self, other, surface), height);
  if (kept && eq(global(v_munkerbandx), lx - vx) && eq(global(v_munkerbandy), ly - vy) &&
      eq(global(v_munkerbandsprite), sprite))
    return true;
  if (!kept) {
    FreeBand(self, other);
    surface = call(b_surface_create, self, other, vw, height);
    if (lt(surface, 0)) return false;
  }
  call(b_surface_set_target, self, other, surface);
  // The layer's first tile starts one tile before where the picture's tiling meets the
  // view's corner, in the layer's single precision.
  const double left = double(std::fmod(float(lx - vx), float(width))) - width;
  const double top = double(std::fmod(float(ly - vy), float(height))) - height;
  for (double y = top; y < height; y += height) {
    for (double x = left; x < vw; x += width) call(b_draw_sprite_part, self, other, sprite, 0, 0, 0, width, height, x, y);
  }
  call(b_surface_reset_target, self, other);
  global(v_munkerbandx) = lx - vx;
  global(v_munkerbandy) = ly - vy;
  global(v_munkerbandsprite) = sprite;
  return true;
}

// The tiled picture as copies of its band down the view; false (nothing drawn) where that
// would not show the layer's pixels: the layer tinted, faded, scaled or not tiled both ways.
bool DrawBands(CInstance* self, CInstance* other, CInstance* c, const Value& sprite, double vx, double vy, double vw,
               double vh) {
  if (!IsTile(sprite.Real()) || truthy(global(v_layerpictures))) return false;
  const Value layer = var(c, v_flay), background = var(c, v_fback);
  if (!truthy(call(b_layer_get_visible, c, other, layer)) ||
      !truthy(call(b_layer_background_get_htiled, c, other, background)) ||
      !truthy(call(b_layer_background_get_vtiled, c, other, background)) ||
      truthy(call(b_layer_background_get_stretch, c, other, background)) ||
      ne(call(b_layer_background_get_xscale, c, other, background), 1) ||
      ne(call(b_layer_background_get_yscale, c, other, background), 1) ||
      ne(call(b_layer_background_get_blend, c, other, background), 0xFFFFFF) ||
      lt(call(b_layer_background_get_alpha, c, other, background), 1) || !drawing::DrawsPixelForPixel(self, other))
    return false;
  const double lx = call(b_layer_get_x, c, other, layer).Real(), ly = call(b_layer_get_y, c, other, layer).Real();
  const double width = call(b_sprite_get_width, c, other, sprite).Real();
  const double height = call(b_sprite_get_height, c, other, sprite).Real();
  if (!(width >= 1 && height >= 1)) return false;
  // Every texel is opaque: an alpha test that passes texels above a reference under 255
  // passes all of them, and is left out of the copies, which the runner can then make
  // plain moves of memory.
  const bool tested = truthy(call(b_gpu_get_alphatestenable, self, other));
  if (tested && !drawing::LeaveOutAlphaTest(self, other, 255)) return false;
  const bool drawn = DrawBand(self, other, sprite.Real(), lx, ly, vx, vy, vw, width, height);
  if (drawn) {
    for (double y = vy; y < vy + vh; y += height) {
      call(b_draw_surface_ext, self, other, global(v_munkerband), vx, y, 1, 1, 0, 0xFFFFFF, 1);
    }
  }
  if (tested) call(b_gpu_set_alphatestenable, self, other, true);
  return drawn;
}

}  // namespace

namespace lightness {

void DrawMunkerStripes(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* c = Controller(o_munkercontroller);
  if (!c) {
    FreeBand(self, other);
    return;
  }
  const Value layer = var(c, v_flay), background = var(c, v_fback);
  const Value sprite = call(b_layer_background_get_sprite, c, other, background);
  const double row = FlatRow(sprite.Real());
  const Value cam = get(self, v_view_camera, 0);
  const double vx = call(b_camera_get_view_x, self, other, cam).Real();
  const double vy = call(b_camera_get_view_y, self, other, cam).Real();
  const double vw = call(b_camera_get_view_width, self, other, cam).Real();
  const double vh = call(b_camera_get_view_height, self, other, cam).Real();
  const double lx = call(b_layer_get_x, c, other, layer).Real(), ly = call(b_layer_get_y, c, other, layer).Real();
  // The picture is not tiled sideways: it must span the view, at a whole pixel.
  const double width = call(b_sprite_get_width, c, other, sprite).Real();
  const bool spans = row > 0 && lx == std::floor(lx) && lx <= vx && lx + width >= vx + vw;
  const bool flat = spans && !truthy(global(v_layerpictures)) && truthy(call(b_layer_get_visible, c, other, layer)) &&
                    eq(call(b_layer_background_get_blend, c, other, background), 0xFFFFFF) &&
                    ge(call(b_layer_background_get_alpha, c, other, background), 1) &&
                    drawing::DrawsPixelForPixel(self, other);
  if (!flat) {
    const bool banded = DrawBands(self, other, c, sprite, vx, vy, vw, vh);
    if (!banded) FreeBand(self, other);
    call(b_layer_background_visible, c, other, background, !banded);
    return;
  }
  FreeBand(self, other);
  call(b_layer_background_visible, c, other, background, false);
  call(b_gpu_set_blendenable, self, other, false);
  draw_set_alpha(1);
  // The view is the whole target: a clear, not a rectangle batched with the rows.
  call(b_draw_clear_alpha, self, other, kStripeBlue, 1);
  // Rectangles take their last pixel inclusive. The red rows begin every two rows from
  // the layer's top.
  draw_set_colour(kStripeRed);
  for (double y = ly - 2 * row * std::floor((ly + row - vy) / (2 * row)); y < vy + vh; y += 2 * row) {
    draw_rectangle(float(vx), float(y), float(vx + vw - 1), float(y + row - 1), false);
  }
  if (ly == std::floor(ly)) return;
  // Two texel rows across each colour edge and each seam between the picture's repeats.
  const double period = 2 * row;
  for (double top = ly - period * std::floor((ly + period - vy) / period); top < vy + vh; top += period) {
    for (double at : {0.0, row - 1, period - 2}) {
      call(b_draw_sprite_part, self, other, sprite, 0, 0, at, width, 2, lx, top + at);
    }
  }
}

}  // namespace lightness

void twl_Object_o_munkercontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_munkerline);
  var(self, v_illusionsstart) = 1 + 8 * global(v_points).Real() / global(v_pointstowin).Real();
  var(self, v_inited) = 0;
  var(self, v_realcolor) = Hsv(self, other, 128, 0, 128);
  var(self, v_fakecolor) = Value(var(self, v_realcolor));
  var(self, v_flay) = call(b_layer_get_id, self, other, "Lines");
  var(self, v_fback) = call(b_layer_background_get_id, self, other, var(self, v_flay));
  var(self, v_bgpos) = 0;
  var(self, v_bgdir) = controller::SChoose(self, other, {-1, 1});
  var(self, v_bghorpos) = 0;
  var(self, v_bghordir) = controller::SChoose(self, other, {-1, 1});
  var(self, v_spacing) = 15;
  var(self, v_diff) = 22.5 * global(v_diffmultiplier).Real();
  if (puzzle::StepOn(2)) var(self, v_bgpos) = controller::SRandom(self, other, var(self, v_spacing).Real() * 2);
}

void twl_Object_o_munkercontroller_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const Value layer = var(self, v_flay), background = var(self, v_fback);
  const bool scrolled = puzzle::StepOn(5);
  const Stripes stripes = StripesFor(puzzle::StepOn(4), scrolled);
  call(b_layer_background_sprite, self, other, background, stripes.sprite);
  var(self, v_spacing) = stripes.spacing;
  call(b_layer_background_htiled, self, other, background, stripes.tiled);
  if (!scrolled) call(b_layer_x, self, other, layer, 0);
  if (puzzle::StepOn(2)) {
    Drift(self, other, v_bgpos, 0.1 * var(self, v_bgdir).Real(), b_layer_y, 2 * stripes.spacing);
  }
  if (scrolled) {
    const double w = call(b_sprite_get_width, self, other, call(b_layer_background_get_sprite, self, other, background)).Real();
    Drift(self, other, v_bghorpos, 0.5 * var(self, v_bghordir).Real(), b_layer_x, w);
  }
  // The answer: the stripes fade to a trace.
  if (truthy(global(v_won))) {
    var(self, v_alph) = call(b_layer_background_get_alpha, self, other, background);
    if (gt(var(self, v_alph), 0.1)) {
      call(b_layer_background_alpha, self, other, background, std::max(0.1, var(self, v_alph).Real() - 0.04));
    }
  }
}

void twl_Object_o_munkercontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* line = instance_by_id(var(self, v_ins).I32());
  if (!truthy(var(self, v_faker))) {
    if (line) var(line, v_color) = Value(var(self, v_realcolor));
    return;
  }
  const double sign = controller::Even(var(self, v_i).Real()) ? -1 : 1;
  var(self, v_fakecolor) = ValueShifted(self, other, var(self, v_realcolor).I32(), var(self, v_diff).Real() * sign);
  show_debug_message(var(self, v_fakecolor));
  if (line) var(line, v_color) = Value(var(self, v_fakecolor));
}

void twl_Object_o_munkerline_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double roomHeight = get(self, v_room_height).Real();
  var(self, v_i_left) = -20;
  var(self, v_i_right) = 100;
  var(self, v_i_top) = 0;
  var(self, v_i_bottom) = roomHeight;
  var(self, v_i_wrapped) = 0;
  var(self, v_number_x) = 40;
  var(self, v_number_y) = roomHeight - 30;
  var(self, v_cursorposy) = -20;
  var(self, v_color) = 8421504;
  var(self, v_lostoffset) = 1;
  var(self, v_alph) = puzzle::StepOn(3) ? 1 : 0;
}

// A wrongly accused line, and every line after a win, closes its gaps to show its colour.
void twl_Object_o_munkerline_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Ref alph = var(self, v_alph);
  if (eq(var(self, v_accusedstate), 1) || truthy(global(v_won))) {
    var(self, v_lostoffset) = std::min(2.0, var(self, v_lostoffset).Real() + 0.05);
    alph = std::max(0.0, alph.Real() - 0.035);
  } else if (puzzle::StepOn(3)) {
    alph = std::min(1.0, alph.Real() + 0.1);
  } else {
    alph = std::max(0.0, alph.Real() - 0.1);
  }
}

void twl_Object_o_munkerline_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* controller = lightness::Controller(o_munkercontroller);
  const double verdict = controller && eq(var(self, v_color), var(controller, v_fakecolor)) ? 1 : 0;
  puzzle::Judge(self, other, get(self, v_x).Real() + var(self, v_i_right).Real() * 0.5,
                get(self, v_y).Real() + var(self, v_i_bottom).Real() * 0.5, verdict);
}

// The bars replace what lies under them: blending is off while they are drawn.
void twl_Object_o_munkerline_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 0);
  call(b_gpu_set_blendenable, self, other, false);
  draw_set_alpha(1);
  const double sp = lightness::ControllerReal(o_munkercontroller, v_spacing);
  double n = sp > 0 ? std::floor(kReach / sp) : 0;
  double off = 0;
  const bool even = controller::Even(var(self, v_iid).Real());
  if (even) {
    off = -sp;
    n += 1;
  }
  const double x = get(self, v_x).Real(), y = get(self, v_y).Real();
  const double alph = var(self, v_alph).Real();
  if (alph > 0 && even) {
    call(b_gpu_set_blendenable, self, other, true);
    draw_set_colour(Hsv(self, other, 0, 0, kBackdropValue));
    draw_set_alpha(float(alph));
    draw_rectangle(float(x - 30), float(y + var(self, v_i_top).Real() - sp), float(x + kColumnWidth + 30),
                   float(y + var(self, v_i_bottom).Real() - 1), false);
    call(b_gpu_set_blendenable, self, other, false);
  }
  draw_set_colour(var(self, v_color).I32());
  draw_set_alpha(1);
  const double h = sp * var(self, v_lostoffset).Real();
  for (int k = 0; k <= int(n); ++k) {
    const double top = y + off + k * sp * 2;
    draw_rectangle(float(x), float(top), float(x + kColumnWidth), float(top + h - 1), false);
  }
  call(b_gpu_set_blendenable, self, other, true);
}
