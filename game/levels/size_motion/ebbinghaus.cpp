// The Ebbinghaus level: discs ringed by grey circles, six large ones around some and ten
// small ones around the others. Every disc has the same radius but the faker's, which is
// larger among large circles and smaller among small ones, just where the surround hides
// it. In the level-select room the same pieces preview the faker's deviation: there they
// stand still, draw their discs white and take no accusations.
#include <algorithm>
#include <cmath>

#include "level_common.h"

using namespace kit;
using namespace levels;

namespace {

constexpr int32_t kGrey = 0x808080;
// The ring of circles is laid out over this angle, a little more than a full turn.
constexpr double kRingTurn = 6.32;

bool InLevelSelect(CInstance* self) { return get(self, v_room).I32() == rm_LevelSelect; }

}  // namespace

void twl_Object_o_ebbinghauscontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_ebbinghaus);
  var(self, v_illusionsstart) = 1 + Progress() * 14;
  drawing::SetLayerColour(self, other, drawing::SubtleBackgroundColour());
}

// Now and then one piece changes its circle count, keeping the surround's overall size:
// radius and distance follow the count along one line.
void twl_Object_o_ebbinghauscontroller_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (!puzzle::StepOn(5) || Won()) return;
  const Value target = controller::SChooseObject(self, other, 80, var(self, v_illusioninstance).I32());
  if (eq(target, noone)) return;
  with(self, other, target.I32(), [&](CInstance* s, CInstance* o) {
    if (eq(var(s, v_accusedstate), 1)) return;
    Ref circles = var(s, v_circles);
    const double n = std::clamp(circles.Real() + controller::SChoose(s, o, {-1, 0, 1}).Real(), 6.0, 11.0);
    if (eq(n, circles.Real())) return;
    var(s, v_outerr) -= (n - circles.Real()) * 6.25;
    var(s, v_dist) -= 8 * (n - circles.Real());
    circles = n;
    var(s, v_angoff) += controller::SRandom(s, o, 90);
    var(s, v_outeralph) = 0.4;
  });
}

// Each piece's surround, its place once the round is won (the three rows close up) and,
// for the faker, its disc's deviation.
void twl_Object_o_ebbinghauscontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  CInstance* piece = SetUpPiece(self);
  if (!piece) return;
  const double i = var(self, v_i).Real();
  var(piece, v_wontargety) = Y(piece);
  if (i < 5) {
    var(piece, v_wontargetx) = Num(piece, v_xstart) + 32;
    var(piece, v_wontargety) = Num(piece, v_ystart) + 120;
  }
  if (i > 9) {
    var(piece, v_wontargetx) = Num(piece, v_xstart) - 32;
    var(piece, v_wontargety) = Num(piece, v_ystart) - 120;
  }
  const bool large = eq(var(piece, v_outcirclemode), 1);
  if (large) {
    var(piece, v_outerr) = 35;
    var(piece, v_dist) = 80;
  } else {
    var(piece, v_outerr) = 10;
    var(piece, v_dist) = 48;
    var(piece, v_circles) = 10;
  }
  if (truthy(var(self, v_faker))) {
    const double m = Global(v_diffmultiplier);
    var(piece, v_r) += large ? 3 * m : -4 * m;
  }
}

void twl_Object_o_ebbinghaus_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_outcirclemode) = 0;
}

// The seven placed pieces that carry the large surround.
void twl_RoomCC_Ebbinghaus_0_PreCreate(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_outcirclemode) = 1;
}
void twl_RoomCC_Ebbinghaus_1_PreCreate(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_outcirclemode) = 1;
}
void twl_RoomCC_Ebbinghaus_2_PreCreate(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_outcirclemode) = 1;
}
void twl_RoomCC_Ebbinghaus_3_PreCreate(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_outcirclemode) = 1;
}
void twl_RoomCC_Ebbinghaus_4_PreCreate(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_outcirclemode) = 1;
}
void twl_RoomCC_Ebbinghaus_5_PreCreate(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_outcirclemode) = 1;
}
void twl_RoomCC_Ebbinghaus_6_PreCreate(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_outcirclemode) = 1;
}

void twl_Object_o_ebbinghaus_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_circles) = 6;
  var(self, v_rbase) = 30;
  var(self, v_r) = var(self, v_rbase);
  var(self, v_outerr) = 0;
  var(self, v_dist) = 0;
  var(self, v_outeralph) = 1;
  var(self, v_angoff) = 0;
  var(self, v_i_top) = -90;
  var(self, v_i_bottom) = 90;
  var(self, v_i_left) = -90;
  var(self, v_i_right) = 90;
  var(self, v_wontargetx) = get(self, v_xstart);
  var(self, v_pathdir) = controller::SChoose(self, other, {1, -1}).Real() * 0.75;
  call(b_path_start, self, other, int32_t(pth_drift), var(self, v_pathdir), 1, 0);
  if (puzzle::StepOn(4) && !InLevelSelect(self)) {
    set(self, v_path_position, controller::SRandom(self, other, 1));
  } else {
    set(self, v_path_speed, 0);
  }
  set(self, v_image_blend, drawing::MainColour());
  var(self, v_number_x) = 40;
  var(self, v_number_y) = 40;
}

void twl_Object_o_ebbinghaus_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  const bool won = Won();
  // The two surrounds turn opposite ways.
  if (puzzle::StepOn(2) && !won) var(self, v_angoff) += eq(var(self, v_outcirclemode), 0) ? 0.01 : -0.01;
  const bool drift = puzzle::StepOn(4) && !InLevelSelect(self);
  set(self, v_path_speed, drift ? var(self, v_pathdir).Real() : 0.0);
  if (puzzle::StepOn(5) && ne(var(self, v_outeralph), 1)) var(self, v_outeralph) += 0.05;
  if (won) {
    SetX(self, Approach(X(self), var(self, v_wontargetx).Real(), 2.7));
    SetY(self, Approach(Y(self), var(self, v_wontargety).Real(), 10));
  }
  if (won || eq(var(self, v_accusedstate), 1) || truthy(var(self, v_i_cantbefaker))) {
    Ref alpha = var(self, v_outeralph);
    alpha = std::max(0.1, alpha.Real() - 0.1);
  }
}

// The verdict comes from the disc itself. A hit stops every piece's drift and brings the
// found one in front while the rows close up.
void twl_Object_o_ebbinghaus_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (InLevelSelect(self) || Won()) return;
  const bool differs = ne(var(self, v_r), var(self, v_rbase));
  puzzle::Judge(self, other, X(self) + var(self, v_i_drawxoff).Real(),
                Y(self) + var(self, v_i_drawyoff).Real(), differs ? 1 : 0);
  if (!Won()) return;
  with(self, other, o_ebbinghaus, [&](CInstance* s, CInstance* o) { call(b_path_end, s, o); });
  set(self, v_depth, get(self, v_depth).Real() - 50);
}

void twl_Object_o_ebbinghaus_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 0);
  const float x0 = float(kit::round(X(self))), y0 = float(kit::round(Y(self)));
  const int32_t blend = get(self, v_image_blend).I32();
  const int32_t disc = InLevelSelect(self) ? c_white : blend;
  const float r = float(var(self, v_r).Real());
  draw_circle_colour(x0, y0, r, disc, disc, false);
  const double dist = var(self, v_dist).Real();
  const bool large = eq(var(self, v_outcirclemode), 1);
  draw_set_alpha(float(var(self, v_outeralph).Real()));
  if (puzzle::StepOn(3)) {
    // A thin triple ring in place of the circles; it pulses while the surround turns.
    double d = dist;
    if (puzzle::StepOn(2)) d = (dist + 5) + std::sin(var(self, v_angoff).Real()) * 5;
    const double first = large ? d - 10 : d;
    for (int k = 0; k < 3; ++k) draw_circle_colour(x0, y0, float(first + 0.5 * k), blend, blend, true);
  } else {
    const double circles = var(self, v_circles).Real(), radius = var(self, v_outerr).Real();
    const double angoff = var(self, v_angoff).Real();
    for (int j = 0; j < circles; ++j) {
      const double ang = (j / circles) * kRingTurn + angoff;
      var(self, v_ang) = ang;
      draw_circle_colour(float(x0 + std::cos(ang) * dist), float(y0 - std::sin(ang) * dist), float(radius), kGrey,
                         kGrey, false);
    }
  }
  draw_set_alpha(1);
  drawing::ShaderMode(self, other, 1);
  // Once found, lines across the room touch the disc's edges, to compare it with the rest.
  if (eq(var(self, v_accusedstate), -1) && !InLevelSelect(self)) {
    drawing::ShaderMode(self, other, 0);
    draw_set_colour(blend);
    const float w = float(Num(self, v_room_width)), h = float(Num(self, v_room_height));
    draw_line(x0 - r, 0, x0 - r, h);
    draw_line(x0 + r + 1, 0, x0 + r + 1, h);
    draw_line(0, y0 - r, w, y0 - r);
    draw_line(0, y0 + r + 1, w, y0 + r + 1);
    drawing::ShaderMode(self, other, 1);
  }
}
