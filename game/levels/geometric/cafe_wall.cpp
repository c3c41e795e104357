// The café-wall level: a stack of tiled rows, neighbours alternating between two frames of
// the row sprite, so that the mortar lines between them look tilted. Every row lies at the
// wall's common angle except the faker, which is really turned by a small extra angle.
#include <algorithm>
#include <cmath>

#include "levels/geometric/cafe_row.h"
#include "levels/geometric/level_helpers.h"

using namespace kit;
using namespace geometric;

namespace {


int32_t RowSprite(CInstance* self, CInstance* other) { return puzzle::StepOn(5) ? Spr::CafeRowFine : Spr::CafeRow; }

// A row's frame (or the faker's cover) as draw_sprite_ext draws it. Upright, unscaled,
// opaque, at a whole pixel where one room pixel is one pixel of the application surface,
// the picture is its flat rectangles, and drawn as those it is the same pixels: they read
// no texture, and blended (opaque colour: the result is the colour) the rasteriser fills
// plain rectangles on its fast path. The cover's clear middle changes nothing, so only its
// mortar lines are drawn, while blending is on (unblended, the middle would be drawn too).
void DrawRow(CInstance* self, CInstance* other, int32_t sprite, int32_t frame, float x, float y, float xs, float ys,
             float angle, float alpha) {
  const bool row = sprite == Spr::CafeRow || sprite == Spr::CafeRowFine, cover = sprite == Spr::CafeFakerCover;
  const bool blending = truthy(call(b_gpu_get_blendenable, self, other));
  if (!(row || (cover && blending)) || (frame != 0 && frame != 1) || xs != 1 || ys != 1 || angle != 0 || alpha != 1 ||
      x != std::floor(x) || y != std::floor(y) || !drawing::DrawsPixelForPixel(self, other)) {
    draw_sprite_ext(self, sprite, frame, x, y, xs, ys, angle, -1, alpha);
    return;
  }
  using namespace cafe_row;
  const Look& look = sprite == Spr::CafeRowFine || (cover && frame == 1) ? kFine : kNormal;
  const float left = x - kWidth / 2, top = y - kHeight / 2;
  // The rectangle of row pixels [x0, x0 + w) x [y0, y0 + h).
  auto fill = [&](int x0, int y0, int w, int h, int32_t colour) {
    draw_set_colour(colour);
    draw_rectangle(left + x0, top + y0, left + x0 + w - 1, top + y0 + h - 1, false);
  };
  const int32_t colour = draw_get_colour();
  const float drawAlpha = draw_get_alpha();
  draw_set_alpha(1);
  call(b_gpu_set_blendenable, self, other, true);
  if (row) {
    ForEachBrick(frame, [&](int bx, int w, bool dark) {
      fill(bx, look.mortar, w, kHeight - 2 * look.mortar, dark ? c_black : c_white);
    });
  }
  const uint32_t rgb = look.mortarRgb;
  const int32_t mortar = int32_t((rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16);
  fill(0, 0, kWidth, look.mortar, mortar);
  fill(0, kHeight - look.mortar, kWidth, look.mortar, mortar);
  call(b_gpu_set_blendenable, self, other, blending);
  draw_set_alpha(drawAlpha);
  draw_set_colour(colour);
}

// The state of a difficulty step as last seen in `seen`: a change resets the slide.
void FollowStep(CInstance* self, CInstance* other, const GameVarRef& seen, int step) {
  const double now = puzzle::StepOn(step) ? 1 : 0;
  if (ne(var(self, seen), now) && !truthy(global(v_won))) {
    var(self, seen) = now;
    ResetSlide(self);
  }
}

}  // namespace

void twl_Object_o_cafewallcontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_cafewall);
  var(self, v_illusionsstart) = 1 + global(v_points).Real() / global(v_pointstowin).Real() * 8;
  var(self, v_fakerotate) = 5 * controller::SChoose(self, other, {-1, 1}).Real();
  for (int32_t i = 0; i < instance_number(o_decocafewall); ++i) set(instance_find(o_decocafewall, i), v_image_index, 1);
  var(self, v_fakerrot) = 1.1;
  if (puzzle::StepOn(5)) var(self, v_fakerrot) = 0.9;
}

void twl_Object_o_cafewallcontroller_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const double angle = puzzle::StepOn(3) ? var(self, v_fakerotate).Real() : 0;
  const int32_t sprite = RowSprite(self, other);
  for (int32_t i = 0; i < instance_number(o_decocafewall); ++i) {
    CInstance* d = instance_find(o_decocafewall, i);
    set(d, v_image_angle, angle);
    set(d, v_sprite_index, sprite);
  }
}

// Rows alternate frames; the faker is turned by the extra angle, drawn twice as high and
// further back, so that it hides under its neighbours until it is found.
void twl_Object_o_cafewallcontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* ins = instance_by_id(var(self, v_ins).I32());
  if (!ins) return;
  set(ins, v_image_index, controller::Even(var(self, v_i).Real()) ? 0 : 1);
  if (!truthy(var(self, v_faker))) return;
  const double side = controller::SChoose(self, other, {-1, 1}).Real();
  var(ins, v_fakerrot) = var(ins, v_fakerrot).Real() + var(self, v_fakerrot).Real() * side * global(v_diffmultiplier).Real();
  set(ins, v_depth, Num(ins, v_depth) + 10);
  set(ins, v_image_yscale, Num(ins, v_image_yscale) + 1);
}

// Black masks over the rows' ends beyond the room's sides.
void twl_Object_o_cafewallcontroller_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ShaderMode(self, other, 0);
  const Value surface = get(self, v_application_surface);
  const double w = call(b_surface_get_width, self, other, surface).Real();
  const double h = call(b_surface_get_height, self, other, surface).Real();
  const double s = global(v_scale).Real();
  draw_set_alpha(1);
  call(b_draw_rectangle_color, self, other, -w, -h, 0, h / s, 0, 0, 0, 0, false);
  call(b_draw_rectangle_color, self, other, Num(self, v_room_width), -h, w / s, h / s, 0, 0, 0, 0, false);
  ShaderMode(self, other, 1);
}

void twl_Object_o_cafewall_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_left) = -600;
  var(self, v_i_right) = 540;
  var(self, v_i_top) = -34;
  var(self, v_i_bottom) = 35;
  var(self, v_cursorposx) = 40;
  var(self, v_cursorposy) = 1;
  var(self, v_fadealph) = 0;
  var(self, v_fadealphinc) = 0.005;
  set(self, v_image_speed, 0);
  var(self, v_spd) = 1;
  var(self, v_scroll) = 144 * (1 / var(self, v_spd).Real());
  var(self, v_scrollprogress) = 0;
  var(self, v_number_y_relative) = 0;
  var(self, v_number_y) = get(self, v_ystart);
  var(self, v_lateinit) = 0;
  var(self, v_fakerrot) = 0;
  var(self, v_tilted) = 0;
  var(self, v_shifted) = 0;
  var(self, v_proofalph) = 0;
  var(self, v_actualalph) = 1;
  var(self, v_usestartpos) = 1;
  var(self, v_xscroll) = 0;
  var(self, v_yscroll) = 0;
  var(self, v_i_wrapped) = 0;
  var(self, v_i_debug) = 1;
}

void twl_Object_o_cafewall_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_rotation) = puzzle::StepOn(3) ? get_on(o_cafewallcontroller, v_fakerotate).Real() : 0;
  set(self, v_sprite_index, RowSprite(self, other));
  if (truthy(global(v_debug))) var(self, v_i_debug) = call(b_mouse_check_button, self, other, 3);
  const bool won = truthy(global(v_won));
  if (won && eq(var(self, v_accusedstate), -1)) {
    // The found faker shrinks back to its real height in front and brightens.
    set(self, v_image_yscale, std::max(Num(self, v_image_yscale) - 0.1, 1.0));
    set(self, v_depth, 50);
    var(self, v_actualalph) = std::min(var(self, v_actualalph).Real() + 0.05, 1.0);
  } else if (won || eq(var(self, v_accusedstate), 1)) {
    var(self, v_proofalph) = std::min(var(self, v_proofalph).Real() + 0.05, 1.0);
  }
  // The step-2 overlay swings whatever the difficulty: slowly near 0, faster above 0.3.
  const double inc = var(self, v_fadealphinc).Real();
  var(self, v_fadealph) += lt(var(self, v_fadealph), 0.3) ? inc : 2 * inc;
  if (gt(var(self, v_fadealph), 1) || lt(var(self, v_fadealph), 0)) var(self, v_fadealphinc) = -inc;
  FollowStep(self, other, v_tilted, 3);
  FollowStep(self, other, v_shifted, 4);
  // Even-numbered rows (and rows out of the round) slide along the wall. The rows step
  // before their controller, so in the room's first step no row is numbered yet and all of
  // them would count as out of the round: the slide waits for the deal, or the odd rows,
  // which never slide back, would keep that first step's pixel for the rest of the round.
  const bool dealt = truthy(get_on(o_cafewallcontroller, v_inited));
  if (puzzle::StepOn(4) && dealt && controller::Even(var(self, v_nid).Real()) && !won) {
    Slide(self, var(self, v_i_rotation).Real());
  }
}

// The focus moves up and down through the rows and wraps at the ends; the rows are
// numbered by now.
void twl_Object_o_cafewall_Step_2(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(var(self, v_lateinit))) return;
  var(self, v_lateinit) = 1;
  input::WrapFocusUpDown(self, get(self, v_object_index).I32(), 1);
}

void twl_Object_o_cafewall_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ShaderMode(self, other, 1);
  const float dx = float(Num(self, v_x) + var(self, v_xscroll).Real());
  const float dy = float(Num(self, v_y) + var(self, v_yscroll).Real());
  const float rotation = float(var(self, v_i_rotation).Real());
  const float r = float(var(self, v_i_rotation).Real() + var(self, v_fakerrot).Real());
  const int32_t sprite = get(self, v_sprite_index).I32();
  const int32_t frame = get(self, v_image_index).I32();
  const float xs = float(Num(self, v_image_xscale)), ys = float(Num(self, v_image_yscale));
  const float alpha = float(var(self, v_actualalph).Real());
  const bool won = truthy(global(v_won));
  const Value accused = var(self, v_accusedstate);
  DrawRow(self, other, sprite, frame, dx, dy, xs, ys, r, alpha);
  if (puzzle::StepOn(2))
    draw_sprite_ext(self, sprite, frame + 2, dx, dy, xs, ys, r, -1, alpha * float(var(self, v_fadealph).Real()));
  if ((won && eq(accused, 0)) || eq(accused, 1))
    draw_sprite_ext(self, Spr::CafeProof, frame, dx, dy, xs, ys, r, -1, float(var(self, v_proofalph).Real()));
  if (ne(var(self, v_fakerrot), 0) && !won)
    DrawRow(self, other, Spr::CafeFakerCover, puzzle::StepOn(5) ? 1 : 0, float(Num(self, v_x)), float(Num(self, v_y)), 1, 1,
            rotation, 1);
}

// The verdict is the row's own extra angle; the found faker starts dim and brightens.
void twl_Object_o_cafewall_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  puzzle::Judge(self, other, get(self, v_x).Real(), get(self, v_y).Real(), ne(var(self, v_fakerrot), 0) ? 1 : 0);
  if (eq(var(self, v_accusedstate), -1)) var(self, v_actualalph) = 0.2;
}

void twl_Object_o_cafewall_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  ShaderMode(self, other, 1);
}

void twl_Object_o_decocafewall_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  set(self, v_image_speed, 0);
  var(self, v_i_cantbefaker) = 1;
  var(self, v_rotation) = 0;
  var(self, v_i_xoff) = 0;
  var(self, v_i_yoff) = 0;
  var(self, v_proofalph) = 0;
}

void twl_Object_o_decocafewall_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(global(v_won))) var(self, v_proofalph) = std::min(var(self, v_proofalph).Real() + 0.05, 1.0);
}

void twl_Object_o_decocafewall_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_user(self, other, 1);
}

void twl_Object_o_decocafewall_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  ShaderMode(self, other, 1);
  const int32_t frame = get(self, v_image_index).I32();
  const float xs = float(Num(self, v_image_xscale)), ys = float(Num(self, v_image_yscale));
  const float angle = float(Num(self, v_image_angle) + var(self, v_rotation).Real());
  DrawRow(self, other, get(self, v_sprite_index).I32(), frame, float(Num(self, v_x) + var(self, v_i_xoff).Real()),
          float(Num(self, v_y) + var(self, v_i_yoff).Real()), xs, ys, angle, 1);
  if (truthy(global(v_won)))
    draw_sprite_ext(self, Spr::CafeProof, frame, float(Num(self, v_x)), float(Num(self, v_y)), xs, ys, angle, -1,
                    float(var(self, v_proofalph).Real()));
}
