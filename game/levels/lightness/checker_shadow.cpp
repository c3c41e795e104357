// The checker shadow: flat grey rectangles over a board whose cast shadow makes equal
// greys look unequal; the faker's grey really differs. Steps scatter the squares and let
// them glide and bounce, and fade extra pictures in over and under them.
#include <algorithm>
#include <cmath>

#include "kit/kit.h"
#include "levels/lightness/lightness.h"
#include "scripts.h"

using namespace kit;
using namespace lightness;

namespace {

constexpr double kWidth = 100, kHeight = 50;

// Fades a picture layer in over ten steps while its step is on, and out (then hides it)
// while it is off.
void FollowStep(CInstance* self, CInstance* other, bool on, const RValue& layer, const RValue& background) {
  const double a = call(b_layer_background_get_alpha, self, other, background).Real();
  if (on) {
    call(b_layer_set_visible, self, other, layer, true);
    call(b_layer_background_alpha, self, other, background, std::min(a + 0.1, 1.0));
  } else {
    call(b_layer_background_alpha, self, other, background, std::max(a - 0.1, 0.0));
    if (le(a, 0)) call(b_layer_set_visible, self, other, layer, false);
  }
}

void FindLayer(CInstance* self, CInstance* other, const char* name, const GameVarRef& layer,
               const GameVarRef& background) {
  var(self, layer) = call(b_layer_get_id, self, other, name);
  var(self, background) = call(b_layer_background_get_id, self, other, var(self, layer));
}

// Bounces `pos` between the margins, turning `direction` round.
void Bounce(CInstance* self, const GameVarRef& pos, const GameVarRef& direction, double low, double high) {
  const double p = get(self, pos).Real();
  if (p < low) {
    set(self, pos, low);
    var(self, direction) = -var(self, direction).Real();
  }
  if (get(self, pos).Real() > high) {
    set(self, pos, high);
    var(self, direction) = -var(self, direction).Real();
  }
}

// ---- the board under the moving stripes -------------------------------------------------
//
// While the moving stripes show, fully faded in, the board and the stripes are one
// unblended pass of a shader that blends the stripe tile over the board as the blender
// would; the pictures above them draw as layers. The board and the pictures that stand
// still are otherwise drawn by their layers, and kept by the runner while they stand still.

constexpr int32_t kWhite = 0xFFFFFF;

// A picture layer's alpha, -1 when the layer is hidden.
double ShownAlpha(CInstance* c, CInstance* other, const GameVarRef& layer, const GameVarRef& background) {
  if (!truthy(call(b_layer_get_visible, c, other, var(c, layer)))) return -1;
  return call(b_layer_background_get_alpha, c, other, var(c, background)).Real();
}

// One picture layer drawn as the layer draws itself: at the layer's place, in its blend.
void DrawLayerPicture(CInstance* c, CInstance* other, const RValue& layer, const RValue& background,
                      int32_t sprite, double alpha) {
  const float x = float(call(b_layer_get_x, c, other, layer).Real());
  const float y = float(call(b_layer_get_y, c, other, layer).Real());
  const int32_t blend = call(b_layer_background_get_blend, c, other, background).I32();
  draw_sprite_ext(c, sprite, 0, x, y, 1, 1, 0, blend, float(alpha));
}

// The blinds' slats: rows kSlatTop .. kSlatTop + kSlatRows - 1 of every period of the
// picture, opaque. Untinted and fully faded in they hide whatever lies under them.
constexpr int kSlatTop = 20, kSlatRows = 30;

// The board, at its layer's place and in its blend, only in the rows the blinds leave
// open; false (nothing drawn) unless the blinds show with their slats opaque, at whole
// rows, across the board's whole width.
bool DrawBoardBetweenSlats(CInstance* c, CInstance* other, const RValue& board, double alpha) {
  if (ShownAlpha(c, other, v_blay, v_bback) != 1) return false;
  const RValue& blinds = var(c, v_bback);
  if (!truthy(call(b_layer_background_get_visible, c, other, blinds)) ||
      ne(call(b_layer_background_get_blend, c, other, blinds), kWhite) ||
      ne(call(b_layer_background_get_sprite, c, other, blinds), Spr::CheckerBlinds))
    return false;
  const double x = call(b_layer_get_x, c, other, var(c, v_lay)).Real(), y = call(b_layer_get_y, c, other, var(c, v_lay)).Real();
  const double bx = call(b_layer_get_x, c, other, var(c, v_blay)).Real(), by = call(b_layer_get_y, c, other, var(c, v_blay)).Real();
  const int width = call(b_sprite_get_width, c, other, Spr::CheckerBoard).I32();
  const int height = call(b_sprite_get_height, c, other, Spr::CheckerBoard).I32();
  const int period = call(b_sprite_get_height, c, other, Spr::CheckerBlinds).I32();
  if (bx != x || y != std::floor(y) || by != std::floor(by) || period <= kSlatTop + kSlatRows ||
      ne(call(b_sprite_get_width, c, other, Spr::CheckerBlinds), width))
    return false;
  const int32_t blend = call(b_layer_background_get_blend, c, other, board).I32();
  for (int row = 0; row < height;) {
    // Where this board row falls in the blinds' period, counted from a slat's top.
    const int phase = (((int(y - by) + row - kSlatTop) % period) + period) % period;
    if (phase < kSlatRows) {
      row += kSlatRows - phase;
      continue;
    }
    const int rows = std::min(period - phase, height - row);
    call(b_draw_sprite_part_ext, c, other, Spr::CheckerBoard, 0, 0, row, width, rows, x, y + row, 1, 1, blend, alpha);
    row += rows;
  }
  return true;
}

// The board with the stripe tile blended over it, as the two layers would draw them, in one
// pass; false (nothing drawn) where the shader cannot give the same pixels: no shaders, the
// tile off whole pixels or tinted. Its caller has made sure no game shader is set.
bool DrawBoardUnderStripes(CInstance* c, CInstance* other) {
  if (!truthy(global(v_shaderssupported))) return false;
  const RValue& stripes = var(c, v_mlay);
  const double x = call(b_layer_get_x, c, other, stripes).Real(), y = call(b_layer_get_y, c, other, stripes).Real();
  if (x != std::floor(x) || y != std::floor(y)) return false;
  if (ne(call(b_layer_background_get_blend, c, other, var(c, v_mback)), kWhite)) return false;
  const Value uvs = call(b_sprite_get_uvs, c, other, Spr::CheckerStripes, 0);
  const Value texture = call(b_sprite_get_texture, c, other, Spr::CheckerStripes, 0);
  if (!uvs.IsArray() || uvs.Length() < 2) return false;
  const double shader = shd_stripes_under;
  call(b_shader_set, c, other, shader);
  call(b_texture_set_stage, c, other, call(b_shader_get_sampler_index, c, other, shader, "u_tile"), texture);
  const Value width = call(b_sprite_get_width, c, other, Spr::CheckerStripes);
  const Value height = call(b_sprite_get_height, c, other, Spr::CheckerStripes);
  call(b_shader_set_uniform_f, c, other, call(b_shader_get_uniform, c, other, shader, "u_place"), x, y, width, height);
  const Value origin = call(b_shader_get_uniform, c, other, shader, "u_origin");
  call(b_shader_set_uniform_f, c, other, origin, uvs.At(0), uvs.At(1), 0, 0);
  const RValue board = call(b_layer_background_get_id, c, other, var(c, v_lay));
  const double alpha = call(b_layer_background_get_alpha, c, other, board).Real();
  if (!DrawBoardBetweenSlats(c, other, board, alpha))
    DrawLayerPicture(c, other, var(c, v_lay), board, Spr::CheckerBoard, alpha);
  call(b_shader_reset, c, other);
  return true;
}

}  // namespace

namespace lightness {

void DrawCheckerBoard(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* c = Controller(o_checkercontrol);
  if (!c) return;
  const double stripes = ShownAlpha(c, other, v_mlay, v_mback);
  // Fading stripes change every frame: the layers draw them until they settle.
  const bool settled = eq(var(c, v_seenstripes), stripes);
  var(c, v_seenstripes) = stripes;
  const RValue board = call(b_layer_background_get_id, c, other, var(c, v_lay));
  const RValue stripesBackground = var(c, v_mback);
  const bool onePass = truthy(call(b_layer_get_visible, c, other, var(c, v_lay))) && settled && stripes == 1 &&
                       drawing::DrawsPixelForPixel(self, other) && DrawBoardUnderStripes(c, other);
  call(b_layer_background_visible, c, other, board, !onePass);
  call(b_layer_background_visible, c, other, stripesBackground, !onePass);
}

}  // namespace lightness

void twl_Object_o_checkercontrol_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_checkergridsquare);
  // Saturation 0: the hue draw only moves the seeded list on.
  const double hue = controller::SRandomRange(self, other, 35, 220);
  const int32_t real = Hsv(self, other, hue, 0, 128);
  var(self, v_realcolor) = real;
  const double d = 20 * global(v_diffmultiplier).Real();
  const double sign = controller::SChoose(self, other, {-1, 1}).Real();
  var(self, v_fakecolor) = ValueShifted(self, other, real, d * sign);
  var(self, v_lay) = call(b_layer_get_id, self, other, "Background");
  FindLayer(self, other, "Background_Moving", v_mlay, v_mback);
  FindLayer(self, other, "Background_Radial", v_rlay, v_rback);
  FindLayer(self, other, "Background_Finish", v_flay, v_fback);
  FindLayer(self, other, "Foreground_Blocker", v_blay, v_bback);
  call(b_layer_x, self, other, var(self, v_mlay), controller::SIRandom(self, other, 2000));
  call(b_layer_hspeed, self, other, var(self, v_mlay), controller::SChoose(self, other, {-5, 5}));
  // The answer's picture waits hidden (not drawn at alpha 0) until the round is won.
  call(b_layer_background_alpha, self, other, var(self, v_fback), 0);
  call(b_layer_set_visible, self, other, var(self, v_flay), false);
  call(b_layer_set_visible, self, other, var(self, v_lay), true);
  var(self, v_illusionsstart) = 1 + 8 * global(v_points).Real() / global(v_pointstowin).Real();
  // Nothing seen yet: the first frame draws the layers.
  var(self, v_seenstripes) = -2;
}

void twl_Object_o_checkercontrol_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  FollowStep(self, other, puzzle::StepOn(3), var(self, v_mlay), var(self, v_mback));
  FollowStep(self, other, puzzle::StepOn(4), var(self, v_rlay), var(self, v_rback));
  FollowStep(self, other, puzzle::StepOn(5), var(self, v_blay), var(self, v_bback));
  // The answer: the board with the compared squares joined fades in.
  if (truthy(global(v_won))) {
    call(b_layer_set_visible, self, other, var(self, v_flay), true);
    var(self, v_alph) = call(b_layer_background_get_alpha, self, other, var(self, v_fback));
    if (lt(var(self, v_alph), 1)) {
      call(b_layer_background_alpha, self, other, var(self, v_fback), std::min(1.0, var(self, v_alph).Real() + 0.04));
    }
  }
}

void twl_Object_o_checkercontrol_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* square = instance_by_id(var(self, v_ins).I32());
  if (!square) return;
  var(square, v_xspd) = controller::SRandomRange(self, other, 2, 3);
  var(square, v_yspd) = controller::SRandomRange(self, other, 2, 3);
  if (puzzle::StepOn(1)) {
    var(square, v_xspd) = 0;
    var(square, v_yspd) = 0;
  }
  set(square, v_image_blend, truthy(var(self, v_faker)) ? var(self, v_fakecolor) : var(self, v_realcolor));
}

void twl_Object_o_checkergridsquare_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_top) = -35;
  var(self, v_i_bottom) = 35;
  var(self, v_i_left) = -70;
  var(self, v_i_right) = 70;
  const double roomWidth = get(self, v_room_width).Real(), roomHeight = get(self, v_room_height).Real();
  if (!puzzle::StepOn(1)) set(self, v_x, controller::SIRandomRange(self, other, 100, roomWidth - 100));
  var(self, v_dir) = controller::SChoose(self, other, {-1, 1});
  var(self, v_ydir) = 0;
  if (puzzle::StepOn(4)) {
    set(self, v_y, controller::SIRandomRange(self, other, 100, roomHeight - 100));
    var(self, v_ydir) = controller::SChoose(self, other, {-1, 1});
  } else {
    var(self, v_usestartpos) = 1;
  }
  var(self, v_xspd) = 3;
  var(self, v_yspd) = 2;
  var(self, v_prevHeld) = 0;
  var(self, v_number_x) = 20;
  var(self, v_lateinit) = 0;
}

// A miss reported a step late, so that one click over overlapping squares counts once.
void twl_Object_o_checkergridsquare_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(global(v_won))) {
    puzzle::Judge(self, other, get(self, v_x).Real() + var(self, v_i_drawxoff).Real(),
                  get(self, v_y).Real() + var(self, v_i_drawyoff).Real(), 0);
  }
  for (int32_t i = 0; i < instance_number(o_checkergridsquare); ++i) {
    set(instance_find(o_checkergridsquare, i), v_alarm, -1, 0);
  }
}

void twl_Object_o_checkergridsquare_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (!truthy(var(self, v_lateinit))) {
    var(self, v_lateinit) = 1;
    if (!puzzle::StepOn(4)) input::WrapFocusUpDown(self, get(self, v_object_index).I32(), 1);
  }
  // A held square stands still, and for one step after.
  if (truthy(var(self, v_i_held))) {
    var(self, v_prevHeld) = 1;
    return;
  }
  if (truthy(var(self, v_prevHeld))) {
    var(self, v_prevHeld) = 0;
    return;
  }
  if (eq(var(self, v_accusedstate), 1) || truthy(var(self, v_i_cantbefaker))) {
    var(self, v_xspd) = 0;
    var(self, v_yspd) = 0;
  }
  const double margin = 100;
  var(self, v_marginy) = 50;
  set(self, v_x, get(self, v_x).Real() + var(self, v_xspd).Real() * var(self, v_dir).Real());
  if (ne(var(self, v_xspd), 0)) Bounce(self, v_x, v_dir, margin, get(self, v_room_width).Real() - margin);
  set(self, v_y, get(self, v_y).Real() + var(self, v_yspd).Real() * var(self, v_ydir).Real());
  const double marginY = var(self, v_marginy).Real();
  if (ne(var(self, v_yspd), 0)) Bounce(self, v_y, v_ydir, marginY, get(self, v_room_height).Real() - marginY);
}

void twl_Object_o_checkergridsquare_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* controller = instance_find(o_checkercontrol, 0);
  if (!controller || ne(get(self, v_image_blend), var(controller, v_fakecolor))) {
    set(self, v_alarm, 1, 0);
    return;
  }
  with(self, other, o_checkergridsquare, [&](CInstance* s, CInstance*) {
    var(s, v_dir) = 0;
    var(s, v_ydir) = 0;
  });
  puzzle::Judge(self, other, get(self, v_x).Real() + var(self, v_i_drawxoff).Real(),
                get(self, v_y).Real() + var(self, v_i_drawyoff).Real(), 1);
}

void twl_Object_o_checkergridsquare_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const float rx = float(kit::round(get(self, v_x).Real())), ry = float(kit::round(get(self, v_y).Real()));
  drawing::ShaderMode(self, other, 0);
  draw_set_colour(get(self, v_image_blend).I32());
  draw_set_alpha(float(get(self, v_image_alpha).Real()));
  draw_rectangle(rx - kWidth * 0.5f, ry - kHeight * 0.5f, rx + kWidth * 0.5f, ry + kHeight * 0.5f, false);
}
