// Coloured shadows: grey patches on surrounds alternately lighter and darker, which make
// equal greys look unequal; the faker's patch really is lighter or darker. Steps shift and
// drift the pieces, turn them, change their picture and let surrounds change brightness.
// The settings screen shows pieces of this kind as a difficulty preview.
#include <cmath>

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

// A frame of a piece's sprite as draw_sprite_ext draws it. Upright, unscaled, at a whole
// pixel where one room pixel is one pixel of the application surface, the tinted rounded
// square is its colour: three flat rectangles (blended, opaque colour: the result is the
// colour, and the rasteriser fills them on its fast path) and the four corners, whose
// edges are soft, as parts of the sprite.
void DrawPieceFrame(CInstance* self, CInstance* other, int32_t sprite, int32_t frame, float x, float y, float scale,
                    float angle, int32_t colour) {
  if (sprite != Spr::ColourPiece || scale != 1 || angle != 0 || x != std::floor(x) || y != std::floor(y) ||
      !drawing::DrawsPixelForPixel(self, other)) {
    draw_sprite_ext(self, sprite, frame, x, y, scale, scale, angle, colour, 1);
    return;
  }
  using namespace colour_piece;
  const Square& q = frame == 0 ? kSurround : kPatch;
  const float left = x - kSize / 2 + q.left, top = y - kSize / 2 + q.left;
  const int s = q.size, r = q.radius;
  // The rectangle [x0, x0 + w) x [y0, y0 + h) of the square's pixels.
  auto fill = [&](int x0, int y0, int w, int h) {
    draw_rectangle(left + x0, top + y0, left + x0 + w - 1, top + y0 + h - 1, false);
  };
  const int32_t drawColour = draw_get_colour();
  const float drawAlpha = draw_get_alpha();
  const bool blending = truthy(call(b_gpu_get_blendenable, self, other));
  draw_set_colour(colour);
  draw_set_alpha(1);
  call(b_gpu_set_blendenable, self, other, true);
  fill(0, r, s, s - 2 * r);
  fill(r, 0, s - 2 * r, r);
  fill(r, s - r, s - 2 * r, r);
  call(b_gpu_set_blendenable, self, other, blending);
  draw_set_alpha(drawAlpha);
  draw_set_colour(drawColour);
  for (int cy : {0, s - r})
    for (int cx : {0, s - r})
      call(b_draw_sprite_part_ext, self, other, sprite, frame, q.left + cx, q.left + cy, r, r, left + cx, top + cy, 1, 1,
           colour, 1);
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
