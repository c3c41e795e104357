// Coloured shadows: grey patches on surrounds alternately lighter and darker, which make
// equal greys look unequal; the faker's patch really is lighter or darker. Steps shift and
// drift the pieces, turn them, change their picture and let surrounds change brightness.
// The settings screen shows pieces of this kind as a difficulty preview.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/kit.h"
#include "levels/lightness/colour_piece.h"
#include "levels/lightness/lightness.h"
#include "scripts.h"

using namespace kit;
using namespace lightness;

namespace {

// The pieces that move against the others: with rows of five these alternate by row.
bool Counterwise(double n) {
  for (double k : {1, 6, 11, 3, 8, 13}) {
    if (eq(n, k)) return true;
  }
  return false;
}

bool SameColour(const RValue& a, CInstance* controller) {
  return controller && eq(a, var(controller, v_fakecolor));
}

// The round's two greys, and the optional shift and turn of every piece.
void PrepareRound(CInstance* self, CInstance* other) {
  var(self, v_backalph) = 1;
  const int32_t real = Hsv(self, other, 128, 0, 128);
  var(self, v_realcolor) = real;
  double d = 45 * global(v_diffmultiplier).Real();
  if (get(self, v_room).I32() == rm_Primer) d = 60 * global(v_diffmultiplier).Real();
  const double sign = controller::SChoose(self, other, {-1, 1}).Real();
  var(self, v_fakecolor) = ValueShifted(self, other, real, d * sign);
  const int32_t pieces = var(self, v_illusioninstance).I32();
  if (puzzle::StepOn(3)) {
    double g = -0.3 * controller::SIRandom(self, other, 1200);
    for (int32_t k = 0; k < instance_number(pieces); ++k) {
      if (Counterwise(k)) g = -g;
      CInstance* piece = instance_find(pieces, k);
      set(piece, v_y, get(piece, v_y).Real() + g);
    }
  }
  if (puzzle::StepOn(2)) {
    const Value angle = controller::SIRandom(self, other, 360);
    with(self, other, pieces, [&](CInstance* s, CInstance*) { set(s, v_image_angle, angle); });
  }
}

// ---- pieces as flat rectangles ------------------------------------------------------------
//
// A piece's frame is a white rounded square tinted by the level. Drawn as a sprite it shades
// every pixel of its square from the texture; where a texel and its neighbours are opaque
// white the tinted result is the colour itself, so those pixels are drawn as rectangles of
// the colour (blended, opaque colour: the result is the colour, and the rasteriser fills
// them on its fast path) and only the soft rim as parts of the sprite. This holds for an
// upright, unscaled piece at a whole pixel across, where one room pixel is one pixel of the
// application surface; the piece may stand between pixels downwards, as a drifting piece
// does: its pixels then mix two texel rows, and a rectangle only takes rows whose both
// texel rows are opaque.

// Columns [left, right) of a texel row; empty when left >= right.
struct Span {
  int left, right;
  int Width() const { return right > left ? right - left : 0; }
  Span And(Span o) const { return {std::max(left, o.left), std::min(right, o.right)}; }
  Span Or(Span o) const {
    if (!Width()) return o;
    if (!o.Width()) return *this;
    return {std::min(left, o.left), std::max(right, o.right)};
  }
};

// The painter's soft edge spreads less than this far (texels) either side of the outline.
constexpr double kEdge = 0.5;

// Texel row j of the square q: the columns surely opaque (inner) and those that may not be
// fully clear (outer). A corner is a quarter circle of q.radius.
Span RowSpan(const colour_piece::Square& q, int j, bool outer) {
  if (j < 0 || j >= q.size) return {0, 0};
  const double r = q.radius;
  double dy = 0;  // from the corners' centre row to the row's far edge (inner) or near edge
  if (j < r) dy = outer ? r - (j + 1) : r - j;
  else if (j >= q.size - r) dy = outer ? j - (q.size - r) : j + 1 - (q.size - r);
  if (dy <= 0) return {0, q.size};
  const double reach = outer ? r + kEdge : r - kEdge;
  const double half = dy < reach ? std::sqrt(reach * reach - dy * dy) : 0;
  const int left = std::max(0, int(outer ? std::floor(r - half) : std::ceil(r - half)));
  const int right = std::min(q.size, int(outer ? std::ceil(q.size - r + half) : std::floor(q.size - r + half)));
  return {left, right};
}

// A band of texel rows [top, bottom): the columns drawn flat and those drawn from the sprite.
struct Band {
  int top, bottom;
  Span flat, drawn;
};

// Bands over the square's rows. A pixel row samples its texel row alone at a whole pixel,
// else that row and its neighbours. A band runs on while it gives up at most kSlack flat
// columns: fewer bands are fewer draws, each column given up is shaded from the texture.
std::vector<Band> Bands(const colour_piece::Square& q, bool wholeRows, bool clearSkipped) {
  constexpr int kSlack = 16;
  auto sampled = [&](int j, bool outer) {
    Span s = RowSpan(q, j, outer);
    if (wholeRows) return s;
    return outer ? s.Or(RowSpan(q, j - 1, true)).Or(RowSpan(q, j + 1, true))
                 : s.And(RowSpan(q, j - 1, false)).And(RowSpan(q, j + 1, false));
  };
  std::vector<Band> bands;
  for (int j = 0; j < q.size;) {
    Band b{j, j + 1, sampled(j, false), clearSkipped ? sampled(j, true) : Span{0, q.size}};
    int widest = b.flat.Width();
    while (b.bottom < q.size) {
      const Span next = sampled(b.bottom, false);
      const Span flat = b.flat.And(next);
      widest = std::max(widest, next.Width());
      if (flat.Width() < widest - kSlack) break;
      b.flat = flat;
      if (clearSkipped) b.drawn = b.drawn.Or(sampled(b.bottom, true));
      ++b.bottom;
    }
    if (!b.flat.Width()) b.flat = {b.drawn.left, b.drawn.left};
    bands.push_back(b);
    j = b.bottom;
  }
  return bands;
}

// A frame of a piece's sprite as draw_sprite_ext draws it.
void DrawPieceFrame(CInstance* self, CInstance* other, int32_t sprite, int32_t frame, float x, float y, float scale,
                    float angle, int32_t colour) {
  const bool round = sprite == Spr::ColourPieceRound;
  // Halfway between two pixel rows the rasteriser's rule decides which row a rectangle's
  // edge takes: the sprite draws those.
  const double down = y - std::floor(y);
  if ((sprite != Spr::ColourPiece && !round) || scale != 1 || angle != 0 || x != std::floor(x) ||
      std::abs(down - 0.5) < 1.0 / 64 || !drawing::DrawsPixelForPixel(self, other)) {
    draw_sprite_ext(self, sprite, frame, x, y, scale, scale, angle, colour, 1);
    return;
  }
  using namespace colour_piece;
  const Square& q = round ? (frame == 0 ? kRoundSurround : kRoundPatch) : (frame == 0 ? kSurround : kPatch);
  const double left = x - kSize / 2 + q.left, top = y - kSize / 2 + q.left;
  const bool wholeRows = down == 0;
  const bool blending = truthy(call(b_gpu_get_blendenable, self, other));
  // Blended, a clear texel leaves the pixel as it is: those need not be drawn.
  static std::vector<Band> made[2][2][2][2];  // by shape, frame, whole rows, blending
  std::vector<Band>& bands = made[round][frame != 0][wholeRows][blending];
  if (bands.empty()) bands = Bands(q, wholeRows, blending);
  // The first pixel row whose centre lies at or below texel row j's top edge.
  auto row = [&](int j) { return wholeRows ? top + j : std::ceil(top + j - 0.5); };
  const int32_t drawColour = draw_get_colour();
  const float drawAlpha = draw_get_alpha();
  draw_set_colour(colour);
  draw_set_alpha(1);
  call(b_gpu_set_blendenable, self, other, true);
  // Rectangles take their last pixel inclusive.
  for (const Band& b : bands) {
    if (!b.flat.Width()) continue;
    draw_rectangle(float(left + b.flat.left), float(row(b.top)), float(left + b.flat.right - 1),
                   float(row(b.bottom) - 1), false);
  }
  call(b_gpu_set_blendenable, self, other, blending);
  draw_set_alpha(drawAlpha);
  draw_set_colour(drawColour);
  auto part = [&](const Band& b, int from, int to) {
    if (to <= from) return;
    call(b_draw_sprite_part_ext, self, other, sprite, frame, q.left + from, q.left + b.top, to - from,
         b.bottom - b.top, left + from, top + b.top, 1, 1, colour, 1);
  };
  for (const Band& b : bands) {
    part(b, b.drawn.left, b.flat.left);
    part(b, b.flat.right, b.drawn.right);
  }
}

}  // namespace

void twl_Object_o_colorcontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_backalph) = 1;
  var(self, v_illusioninstance) = int32_t(o_colorparent);
  var(self, v_illusionsstart) = 3 + global(v_points).Real() / global(v_pointstowin).Real() * 12;
}

void twl_Object_o_colorcontroller_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (eq(var(self, v_inited), 0)) PrepareRound(self, other);
  event_inherited(self, other);
  // The answer: the background takes on the faker's patch colour.
  if (eq(var(self, v_backalph), 0)) {
    const Value b = call(b_layer_background_get_id, self, other, call(b_layer_get_id, self, other, "Backgrounds_1"));
    const int32_t now = call(b_layer_background_get_blend, self, other, b).I32();
    call(b_layer_background_blend, self, other, b, Merge(self, other, now, var(self, v_fakecolor).I32(), 0.15));
  }
  if (puzzle::StepOn(4)) {
    const int32_t id = controller::SChooseObject(self, other, 80, var(self, v_illusioninstance).I32());
    CInstance* p = id == noone ? nullptr : instance_by_id(id);
    if (p && eq(var(p, v_blendamount), 0)) {
      const int32_t outer = var(p, v_outercolor).I32();
      const double value = controller::SRandom(self, other, 255);
      var(p, v_targetcolor) = Hsv(self, other, HueOf(self, other, outer), SaturationOf(self, other, outer), value);
      var(p, v_blendamount) = 10;
      set(p, v_alarm, 1, 0);
    }
  }
}

// Even-numbered pieces get a lighter surround, odd ones a darker.
void twl_Object_o_colorcontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* piece = instance_by_id(var(self, v_ins).I32());
  if (!piece) return;
  const int32_t real = var(self, v_realcolor).I32();
  const bool lighter = controller::Even(var(piece, v_nid).Real());
  const double delta = lighter ? controller::SIRandomRange(self, other, 60, 100)
                               : controller::SIRandomRange(self, other, -60, -100);
  var(piece, v_outercolor) = ValueShifted(self, other, real, delta);
  var(piece, v_innercolor) = truthy(var(self, v_faker)) ? var(self, v_fakecolor).Real() : double(real);
}

void twl_Object_o_colorparent_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_outercolor) = 16777215;
  var(self, v_innercolor) = 0;
  var(self, v_targetcolor) = -1;
  var(self, v_blendamount) = 0;
  var(self, v_borderscale) = 1;
  var(self, v_inited) = 0;
  var(self, v_usestartpos) = 0;
  var(self, v_i_top) = -105;
  var(self, v_i_bottom) = 105;
  var(self, v_i_left) = -105;
  var(self, v_i_right) = 105;
  var(self, v_i_debug) = 0;
  if (get(self, v_room).I32() == rm_ColoredShadows) var(self, v_wraphorizontal) = 1;
  var(self, v_number_x) = 70;
  var(self, v_number_y) = 70;
}

// One step of the surround's blend towards its target.
void twl_Object_o_colorparent_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_blendamount) -= 1;
  var(self, v_outercolor) = Merge(self, other, var(self, v_outercolor).I32(), var(self, v_targetcolor).I32(), 0.25);
  if (gt(var(self, v_blendamount), 0)) {
    set(self, v_alarm, 1, 0);
  } else {
    var(self, v_targetcolor) = Value(var(self, v_outercolor));
  }
}

void twl_Object_o_colorparent_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (eq(var(self, v_inited), 0)) var(self, v_inited) = 1;
  const bool drifting = puzzle::StepOn(3);
  if (drifting) {
    if (get(self, v_room).I32() == rm_ColoredShadows) input::WrapFocusUpDown(self, o_colorparent, 5);
    var(self, v_i_vertwrap) = 1;
    with(self, other, o_focus, [&](CInstance* s, CInstance*) { var(s, v_animated) = 0; });
  }
  // Once the answer shows, and on a wrong accusation, the surrounds shrink away.
  CInstance* controller = instance_find(o_colorcontroller, 0);
  if (controller &&
      (eq(var(controller, v_backalph), 0) || eq(var(self, v_accusedstate), 1) || truthy(var(self, v_i_cantbefaker))) &&
      !SameColour(var(self, v_innercolor), controller) && gt(var(self, v_borderscale), 0.4)) {
    var(self, v_borderscale) -= 0.025;
  }
  if (drifting) set(self, v_y, get(self, v_y).Real() + (Counterwise(var(self, v_nid).Real()) ? 0.3 : -0.3));
  if (puzzle::StepOn(2)) set(self, v_image_angle, get(self, v_image_angle).Real() + 0.75);
  if (puzzle::StepOn(5)) set(self, v_sprite_index, Spr::ColourPieceRound);
}

void twl_Object_o_colorparent_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The settings screen's samples are not for accusing.
  if (get(self, v_room).I32() == rm_LevelSelect) return;
  CInstance* controller = instance_find(o_colorcontroller, 0);
  const double x = get(self, v_x).Real() + var(self, v_i_drawxoff).Real();
  const double y = get(self, v_y).Real() + var(self, v_i_drawyoff).Real();
  if (!SameColour(var(self, v_innercolor), controller)) {
    puzzle::Judge(self, other, x, y, 0);
    return;
  }
  if (controller) var(controller, v_backalph) = 0;
  set(self, v_depth, get(self, v_depth).Real() - 1);
  puzzle::Judge(self, other, x, y, 1);
}

void twl_Object_o_colorparent_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const float s = float(get(self, v_image_xscale).Real());
  drawing::ShaderMode(self, other, 1);
  const int32_t sprite = get(self, v_sprite_index).I32();
  const float x = float(get(self, v_x).Real() + var(self, v_i_xoff).Real());
  const float y = float(get(self, v_y).Real() + var(self, v_i_yoff).Real());
  const float angle = float(get(self, v_image_angle).Real());
  if (!truthy(var(self, v_i_cantbefaker))) {
    const float border = s * float(var(self, v_borderscale).Real());
    DrawPieceFrame(self, other, sprite, 0, x, y, border, angle, var(self, v_outercolor).I32());
  }
  DrawPieceFrame(self, other, sprite, 1, x, y, s, angle, var(self, v_innercolor).I32());
}
