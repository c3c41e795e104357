// The Hermann grid: a grid picture whose crossings flicker with spots that are not there,
// and a dot over every crossing of which only the faker is really drawn, faintly. Steps
// add gliding distractions and shadows, a drifting grid that wraps around, and other
// pictures of the grid.
#include <cmath>

#include "kit/kit.h"
#include "levels/lightness/lightness.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kRowLength = 7;

// The last dot of each row of seven reaches less far to the right until the grid drifts.
bool LastInRow(CInstance* self) {
  const double iid = var(self, v_iid).Real();
  return eq(iid, 6) || eq(iid, 13) || eq(iid, 20) || eq(iid, 27);
}

// A moving object of `object` entering along a grid line; `advance` steps already gone.
void SendAcross(CInstance* self, CInstance* other, int32_t object, double offA, double offB, double speed,
                double advance, double xshift = 0, double yshift = 0) {
  puzzle::CreateMovingObject(self, other, object, offA, offB, speed, advance, xshift, yshift);
}

Value GridLayer(CInstance* self, CInstance* other) { return call(b_layer_get_id, self, other, "Bg"); }

// ---- the grid as flat shapes ------------------------------------------------------------
//
// The grid pictures are black tiles crossed by one flat street each way; the scintillating
// one has a soft white disc where they cross. The tiled layer shades every pixel of the
// view from its texture each frame; a black clear and a rectangle a street show the same
// pixels and shade only the streets, about a third of the view, and the discs are copied
// from the picture at each crossing. A grid drifted between whole pixels has the pixels
// along its edges and tile seams filtered from two texels: those are copied from the
// picture too.

constexpr double kTile = 180;
constexpr double kStreetLeft = 61, kStreetTop = 81, kStreet = 30;  // in the tile
// The square round a crossing that holds its disc, in the tile.
constexpr double kDiscLeft = 56, kDiscTop = 76, kDiscSize = 40;

// The street colour of a picture drawn as shapes, -1 for one the layer must draw.
int32_t StreetColour(double sprite) {
  if (eq(sprite, Spr::HermannGrid)) return 0xFFFFFF;
  if (eq(sprite, Spr::HermannGrey)) return 0xA8A8A8;
  if (eq(sprite, Spr::HermannScintillating)) return 0x8C8C8C;
  return -1;
}

// Where the first band `size` wide that reaches into the view from `viewStart` on begins:
// `at` into a tile, the tiles repeating from the picture's corner.
double FirstBand(double corner, double at, double size, double viewStart) {
  return corner + at - kTile * std::floor((corner + at + size - viewStart) / kTile);
}

// Copies of the picture's parts (tile pixels) at its tiles over the view, placed as the
// layer places its tiles: each copy then samples the picture as the layer would there.
void CopyParts(CInstance* self, CInstance* other, double sprite, double lx, double ly, double vx, double vy, double vw,
               double vh, double left, double top, double w, double h) {
  for (double y = FirstBand(ly, top, h, vy); y < vy + vh; y += kTile) {
    for (double x = FirstBand(lx, left, w, vx); x < vx + vw; x += kTile) {
      call(b_draw_sprite_part, self, other, sprite, 0, left, top, w, h, x, y);
    }
  }
}

}  // namespace

namespace lightness {

void DrawHermannStreets(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* c = Controller(o_hermanncontroller);
  if (!c) return;
  const Value layer = GridLayer(c, other);
  const Value background = call(b_layer_background_get_id, c, other, layer);
  const double sprite = call(b_layer_background_get_sprite, c, other, background).Real();
  const int32_t street = StreetColour(sprite);
  const double lx = call(b_layer_get_x, c, other, layer).Real(), ly = call(b_layer_get_y, c, other, layer).Real();
  const bool flat = street >= 0 && !truthy(global(v_layerpictures)) &&
                    truthy(call(b_layer_get_visible, c, other, layer)) &&
                    eq(call(b_layer_background_get_blend, c, other, background), 0xFFFFFF) &&
                    ge(call(b_layer_background_get_alpha, c, other, background), 1) &&
                    drawing::DrawsPixelForPixel(self, other);
  call(b_layer_background_visible, c, other, background, !flat);
  if (!flat) return;
  const Value cam = get(self, v_view_camera, 0);
  const double vx = call(b_camera_get_view_x, self, other, cam).Real();
  const double vy = call(b_camera_get_view_y, self, other, cam).Real();
  const double vw = call(b_camera_get_view_width, self, other, cam).Real();
  const double vh = call(b_camera_get_view_height, self, other, cam).Real();
  draw_set_alpha(1);
  // The view is the whole target: a clear, not a rectangle batched with the streets.
  call(b_draw_clear_alpha, self, other, 0, 1);
  // Rectangles take their last pixel inclusive.
  draw_set_colour(street);
  for (double x = FirstBand(lx, kStreetLeft, kStreet, vx); x < vx + vw; x += kTile) {
    draw_rectangle(float(x), float(vy), float(x + kStreet - 1), float(vy + vh - 1), false);
  }
  for (double y = FirstBand(ly, kStreetTop, kStreet, vy); y < vy + vh; y += kTile) {
    draw_rectangle(float(vx), float(y), float(vx + vw - 1), float(y + kStreet - 1), false);
  }
  // The disc's square reaches a texel past its soft rim: its own edge pixels sample flat
  // street or black, as the rectangles drew them.
  if (eq(sprite, Spr::HermannScintillating)) {
    CopyParts(self, other, sprite, lx, ly, vx, vy, vw, vh, kDiscLeft, kDiscTop, kDiscSize, kDiscSize);
  }
  // Along an axis the layer stands between whole pixels, each pixel mixes two texels: the
  // two-texel strips across every street edge and tile seam are copied.
  const double across[] = {0, kStreetLeft - 1, kStreetLeft + kStreet - 1, kTile - 2};
  if (lx != std::floor(lx)) {
    for (double at : across) CopyParts(self, other, sprite, lx, ly, vx, vy, vw, vh, at, 0, 2, kTile);
  }
  const double down[] = {0, kStreetTop - 1, kStreetTop + kStreet - 1, kTile - 2};
  if (ly != std::floor(ly)) {
    for (double at : down) CopyParts(self, other, sprite, lx, ly, vx, vy, vw, vh, 0, at, kTile, 2);
  }
}

}  // namespace lightness

void twl_Object_o_hermanncontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_firstrow) = 76;
  var(self, v_firstcolumn) = 96;
  var(self, v_spacebetween) = 180;
  var(self, v_amountofrows) = kRowLength;
  var(self, v_amountofcolumns) = 4;
  const double first = var(self, v_firstrow).Real(), top = var(self, v_firstcolumn).Real();
  const double space = var(self, v_spacebetween).Real();
  for (int32_t row = 0; row < var(self, v_amountofcolumns).I32(); ++row) {
    for (int32_t column = 0; column < kRowLength; ++column) {
      instance_create_layer(float(first + space * column), float(top + space * row), "Depth_0", o_scintdot);
    }
  }
  var(self, v_illusioninstance) = int32_t(o_scintdot);
  var(self, v_illusionsstart) = 4 + global(v_points).Real() / global(v_pointstowin).Real() * 24;
  // Both draws happen whether or not the grid will drift.
  var(self, v_xdelta) = 0;
  var(self, v_ydelta) = 0;
  if (eq(controller::SChoose(self, other, {1, 0}), 1)) {
    var(self, v_xdelta) = controller::SChoose(self, other, {1, -1}).Real() * 0.75;
  } else {
    var(self, v_ydelta) = controller::SChoose(self, other, {1, -1}).Real() * 0.5;
  }
  // The first distractions are already spread over the room.
  if (puzzle::StepOn(2)) {
    for (int k = 0; k < 20; ++k) {
      const double advance = 20 + controller::SIRandom(self, other, 200);
      const double speed = controller::SRandomRange(self, other, 4, 8);
      SendAcross(self, other, o_HermannDistraction, 300, 600, speed, advance);
    }
  }
  if (puzzle::StepOn(4)) {
    for (int k = 0; k < 10; ++k) {
      const double advance = 20 + controller::SIRandom(self, other, 150);
      const double speed = controller::SRandomRange(self, other, 3, 6);
      SendAcross(self, other, o_HermannShadow, 400, 700, speed, advance);
    }
  }
}

void twl_Object_o_hermanncontroller_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const Value background = call(b_layer_background_get_id, self, other, "Bg");
  int32_t picture = Spr::HermannGrid;
  if (puzzle::StepOn(5)) {
    picture = Spr::HermannScintillating;
  } else if (puzzle::StepOn(6)) {
    picture = Spr::HermannGrey;
  }
  call(b_layer_background_sprite, self, other, background, picture);

  if (puzzle::StepOn(2) && instance_number(o_HermannDistraction) <= 50 &&
      eq(controller::SIRandom(self, other, 20), 20)) {
    const Value l = GridLayer(self, other);
    const double speed = controller::SRandomRange(self, other, 4, 8);
    SendAcross(self, other, o_HermannDistraction, 300, 600, speed, 0, call(b_layer_get_x, self, other, l).Real(),
               call(b_layer_get_y, self, other, l).Real());
  }

  if (puzzle::StepOn(3)) {
    const Value l = GridLayer(self, other);
    const double dx = var(self, v_xdelta).Real(), dy = var(self, v_ydelta).Real();
    call(b_layer_x, self, other, l, call(b_layer_get_x, self, other, l).Real() + dx);
    // Only a rightward drift wraps; the picture tiles, so the jump is not seen.
    const double roomWidth = get(self, v_room_width).Real();
    const double lx = call(b_layer_get_x, self, other, l).Real();
    if (lx > roomWidth) call(b_layer_x, self, other, l, lx - roomWidth + 19);
    call(b_layer_y, self, other, l, call(b_layer_get_y, self, other, l).Real() + dy);
    for (int32_t object : {var(self, v_illusioninstance).I32(), int32_t(o_HermannDistraction), int32_t(o_HermannShadow)}) {
      with(self, other, object, [&](CInstance* s, CInstance*) {
        set(s, v_x, get(s, v_x).Real() + dx);
        set(s, v_y, get(s, v_y).Real() + dy);
      });
    }
    with(self, other, o_focus, [&](CInstance* s, CInstance*) { var(s, v_animated) = 0; });
  }

  if (puzzle::StepOn(4) && instance_number(o_HermannShadow) <= 20 &&
      eq(controller::SIRandom(self, other, 25), 20)) {
    const Value l = GridLayer(self, other);
    const double speed = controller::SRandomRange(self, other, 3, 6);
    SendAcross(self, other, o_HermannShadow, 400, 700, speed, 0, call(b_layer_get_x, self, other, l).Real(),
               call(b_layer_get_y, self, other, l).Real());
  }
}

// Only the faker is drawn at all.
void twl_Object_o_hermanncontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(var(self, v_faker))) return;
  if (CInstance* dot = instance_by_id(var(self, v_ins).I32())) {
    var(dot, v_alphmax) = 0.35 * global(v_diffmultiplier).Real();
  }
}

void twl_Object_o_scintdot_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_top) = -80;
  var(self, v_i_bottom) = 80;
  var(self, v_i_left) = -80;
  var(self, v_i_wraphoroff) = -19;
  var(self, v_i_borderhor) = -100;
  var(self, v_i_wrapped) = 0;
  var(self, v_alph) = 0;
  var(self, v_alphmax) = 0;
  var(self, v_alphdec) = 0.05;
  set(self, v_image_speed, 0);
  var(self, v_lateinit) = 0;
  var(self, v_vanish) = 0;
  var(self, v_number_x) = 36;
  var(self, v_number_y) = 32;
  var(self, v_wrapped) = 0;
}

void twl_Object_o_scintdot_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The round set-up numbered the dots in this same frame, before their first step.
  if (!truthy(var(self, v_lateinit))) {
    var(self, v_lateinit) = 1;
    input::WrapFocusUpDown(self, o_scintdot, kRowLength);
    input::WrapFocusLeftRight(self, o_scintdot, kRowLength);
    var(self, v_i_right) = LastInRow(self) ? 40 : 80;
  }
  if (!truthy(var(self, v_wrapped)) && puzzle::StepOn(3)) {
    var(self, v_wrapped) = 1;
    var(self, v_i_wrapped) = 1;
    CInstance* controller = lightness::Controller(o_hermanncontroller);
    if (controller && ne(var(controller, v_xdelta), 0)) {
      var(self, v_i_horwrap) = 1;
    } else if (controller && ne(var(controller, v_ydelta), 0)) {
      var(self, v_i_vertwrap) = 1;
      var(self, v_i_horwrap) = -1;
    }
    if (LastInRow(self)) var(self, v_i_right) = 80;
  }
  Ref alph = var(self, v_alph);
  if (lt(alph, var(self, v_alphmax))) {
    alph += 0.02;
  } else {
    alph = Value(var(self, v_alphmax));
  }
  if (puzzle::StepOn(5)) {
    set(self, v_sprite_index, Spr::HermannDotDisc);
    set(self, v_image_index, 0);
  } else if (puzzle::StepOn(6)) {
    set(self, v_sprite_index, Spr::HermannDot);
    set(self, v_image_index, 1);
  } else {
    set(self, v_sprite_index, Spr::HermannDot);
    set(self, v_image_index, 0);
  }
  // The answer: the faker's dot comes up to full strength.
  if (truthy(global(v_won)) && ne(alph, 0)) {
    const double step = var(self, v_alphdec).Real();
    alph += step;
    var(self, v_alphmax) += step;
    if (gt(alph, 1)) alph = 1;
  }
  if (eq(var(self, v_accusedstate), 1) || truthy(var(self, v_i_cantbefaker))) {
    Ref vanish = var(self, v_vanish);
    vanish += 0.05;
    if (gt(vanish, 1)) vanish = 1;
  }
  event_inherited(self, other);
}

void twl_Object_o_scintdot_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double verdict = ne(var(self, v_alph), 0) ? 1 : 0;
  puzzle::Judge(self, other, get(self, v_x).Real() + var(self, v_i_drawxoff).Real(),
                get(self, v_y).Real() + var(self, v_i_drawyoff).Real(), verdict);
}

void twl_Object_o_scintdot_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const float x = float(get(self, v_x).Real() + var(self, v_i_xoff).Real());
  const float y = float(get(self, v_y).Real() + var(self, v_i_yoff).Real());
  // Blended at alpha 0 a picture leaves every pixel as it was: all dots but the faker, and
  // the covers of the dots still in the round, are not drawn at all.
  const float alpha = float(var(self, v_alph).Real());
  if (alpha > 0) {
    draw_sprite_ext(self, get(self, v_sprite_index).I32(), get(self, v_image_index).I32(), x, y, 1, 1, 0, -1, alpha);
  }
  // Dots out of the round and wrongly accused ones go dark under the cover.
  const float vanish = float(var(self, v_vanish).Real());
  if (vanish <= 0) return;
  // A finished cover is opaque black over an opaque white picture: blending would write
  // exactly what it writes unblended, and an unblended picture is cheaper to fill (the
  // grid under it need not be read back).
  const bool opaque = vanish >= 1;
  if (opaque) call(b_gpu_set_blendenable, self, other, false);
  draw_sprite_ext(self, Spr::HermannCover, 0, x - 90 * 1.4f, y - 90 * 1.3f, 1.4f, 1.3f, 0, 0, vanish);
  if (opaque) call(b_gpu_set_blendenable, self, other, true);
}

namespace {

// A gliding object fades out over ten steps once its time is up.
void FadeAway(CInstance* self) {
  const double alpha = get(self, v_image_alpha).Real() - 0.1;
  set(self, v_image_alpha, alpha);
  if (le(alpha, 0)) {
    instance_destroy(self);
  } else {
    set(self, v_alarm, 1, 0);
  }
}

}  // namespace

void twl_Object_o_HermannDistraction_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The spawner sets the speed again; this draw keeps the seeded list in step.
  set(self, v_speed, controller::SRandomRange(self, other, 4, 8));
  set(self, v_alarm, 480, 0);
}

void twl_Object_o_HermannDistraction_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  FadeAway(self);
}

void twl_Object_o_HermannShadow_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  set(self, v_alarm, 500, 0);
}

void twl_Object_o_HermannShadow_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  FadeAway(self);
}
