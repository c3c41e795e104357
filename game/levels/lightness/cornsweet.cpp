// The Cornsweet illusion: pieces of the background's own colour, with faint edge pictures
// over their edges that make equal colours look unequal; only the faker's colour really
// differs from the background. With no step on, each piece is a disc under a ring edge;
// under any step the pieces are squares in touching rows with edges that may pulse and
// rows that may scroll.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "levels/lightness/lightness.h"
#include "scripts.h"

using namespace kit;
using namespace lightness;

namespace {

constexpr double kHalf = 96;      // half a square
constexpr int32_t kRowLength = 6;
constexpr double kRowBar = 0x808080;

// The disc mode's checkerboard of black edge tints.
bool DarkEdge(double iid) {
  for (double k : {1, 3, 5, 6, 8, 10, 13, 15, 17}) {
    if (eq(iid, k)) return true;
  }
  return false;
}

int32_t Background(CInstance* self, CInstance* other) { return drawing::LayerColour(self, other); }

// Whether an instance other than a piece draws nothing in the room's Draw: a sprite-less
// instance of the room's controller, the game's controller, the self-playing rounds'
// driver, the blending switches or the sound carrier, or an interactable piece drawn in the
// GUI (over the whole room, after it).
bool DrawsNothingInRoom(CInstance* s, CInstance* other, int32_t object) {
  if (get(s, v_sprite_index).I32() < 0 &&
      (object == o_corncontroller || object == o_KORVATEL || object == o_autoQA || object == o_shader_startofframe ||
       object == o_shader_drawbg || object == o_spatialAudio)) {
    return true;
  }
  return truthy(call(b_object_is_ancestor, s, other, object, int32_t(o_interactableparent))) && ne(var(s, v_i_drawgui), 0);
}

bool DiffersFromBackground(CInstance* self, CInstance* other) {
  return ne(var(self, v_clr), Value(Background(self, other)));
}

// A square of the background's own colour, drawn opaque with the engine's shader (at
// brightness 0 the game sets none), over nothing but the background layer, leaves every
// pixel as it was: the room's grey shows through instead, and most of a window of shading
// a frame is saved. Two things can lie under a square: a moving ring (the rings draw
// before the pieces) and, in scrolling rows, the outer edge of a row's first piece under
// the wrapped copy of its last; where either may be, the square is drawn as before.
bool SquareShowsNothing(CInstance* self, CInstance* other, double px, double py) {
  if (DiffersFromBackground(self, other) || global(v_brightness).Real() != 0 || puzzle::StepOn(5)) return false;
  constexpr double kReach = 100 + kHalf + 1;  // the ring picture's half size, the square's, a pixel
  bool ringUnder = false;
  with(self, other, o_movingring, [&](CInstance* s, CInstance*) {
    if (!truthy(get(s, v_visible))) return;
    const double rx = kit::round(get(s, v_x).Real()), ry = kit::round(get(s, v_y).Real());
    if (std::fabs(rx - px) < kReach && std::fabs(ry - py) < kReach) ringUnder = true;
  });
  return !ringUnder;
}

// Whether the row bars may be drawn only where the pieces reach under them: drawn in the
// bars' grey over the plain background of that grey, at full alpha and with no game shader,
// while nothing but the pieces has drawn in the room before them (every other visible
// instance known to draw nothing there or to draw after them, as the GUI's buttons and
// the focus marker do) and no piece wraps vertically or reaches past the room's top or
// bottom, where copies of it would show.
bool BarsShowOnlyOverPieces(CInstance* self, CInstance* other) {
  if (Background(self, other) != int32_t(kRowBar) || global(v_brightness).Real() != 0 || draw_get_alpha() < 1 ||
      truthy(global(v_layerpictures)) || !drawing::DrawsPixelForPixel(self, other)) {
    return false;
  }
  const Value layer = call(b_layer_get_id, self, other, "Background");
  const Value background = call(b_layer_background_get_id, self, other, layer);
  if (!truthy(call(b_layer_get_visible, self, other, layer)) ||
      !truthy(call(b_layer_background_get_visible, self, other, background)) ||
      ge(call(b_layer_background_get_sprite, self, other, background), 0) ||
      lt(call(b_layer_background_get_alpha, self, other, background), 1)) {
    return false;
  }
  const double depth = get(self, v_depth).Real(), height = get(self, v_room_height).Real();
  bool alone = true;
  with(self, other, all, [&](CInstance* s, CInstance*) {
    if (!truthy(get(s, v_visible))) return true;
    const int32_t object = get(s, v_object_index).I32();
    if (object == o_cornsweet) {
      const double y = get(s, v_y).Real();
      alone = y - kHalf >= 0 && y + kHalf <= height && !truthy(var(s, v_i_vertwrap));
    } else if (object == o_focus) {
      alone = get(s, v_depth).Real() < depth;  // its marker draws in Draw End, in front
    } else {
      alone = DrawsNothingInRoom(s, other, object);
    }
    return alone;
  });
  return alone;
}

}  // namespace

void twl_Object_o_corncontroller_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusioninstance) = int32_t(o_cornsweet);
  var(self, v_colorsin) = 0.5;
  var(self, v_illusionsstart) = 1 + 17 * global(v_points).Real() / global(v_pointstowin).Real();
  const double visible = puzzle::StepOn(4) ? 1 : 0;
  with(self, other, o_movingring, [&](CInstance* s, CInstance*) { set(s, v_visible, visible); });
}

void twl_Object_o_corncontroller_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (puzzle::StepOn(3)) var(self, v_colorsin) += 0.05;
}

void twl_Object_o_corncontroller_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  int32_t c = Background(self, other);
  if (truthy(var(self, v_faker))) {
    double off = 4 * global(v_diffmultiplier).Real() * controller::SChoose(self, other, {-1, 1}).Real();
    // With the picture brightened the darker faker would be lost: it is the lighter one.
    if (global(v_brightness).Real() > 0 && puzzle::StepOn(1)) off = std::fabs(off);
    c = ValueShifted(self, other, c, off);
  }
  if (CInstance* piece = instance_by_id(var(self, v_ins).I32())) var(piece, v_clr) = c;
}

// Grey bars above, between and below the rows of squares, past both sides of the room.
// On a background of the bars' own grey a bar changes only the pixels something drew on
// before it: the rows it shares with the pieces (a square's outermost rows lie under a
// bar). When nothing else can have drawn there, only those rows are drawn, and most of a
// fifth of a window of shading a frame is saved.
void twl_Object_o_corncontroller_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  draw_set_colour(int32_t(kRowBar));
  if (puzzle::StepOn(1)) return;
  const float reach = float(36 + 2 * get(self, v_room_width).Real());
  const float left = 32 - reach, right = float(32 + 6 * 192) + reach;
  const bool onlyOverPieces = BarsShowOnlyOverPieces(self, other);
  for (int i = 0; i < 4; ++i) {
    const double top = 8 + 224 * i, bottom = 40 + 224 * i;
    if (!onlyOverPieces) {
      draw_rectangle(left, float(top), right, float(bottom), false);
      continue;
    }
    // The rows of the bar within each piece's reach (rectangles take both ends), each
    // band once: a row of pieces above the bar reaches its top rows, one below its bottom.
    std::vector<std::pair<double, double>> bands;
    with(self, other, o_cornsweet, [&](CInstance* s, CInstance*) {
      const double y = get(s, v_y).Real();
      const std::pair<double, double> band{std::max(top, std::floor(y - kHalf)), std::min(bottom, std::ceil(y + kHalf))};
      if (band.first <= band.second && std::find(bands.begin(), bands.end(), band) == bands.end()) bands.push_back(band);
    });
    for (const auto& [from, to] : bands) draw_rectangle(left, float(from), right, float(to), false);
  }
}

void twl_Object_o_cornsweet_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_i_top) = -kHalf;
  var(self, v_i_bottom) = kHalf;
  var(self, v_i_left) = -kHalf;
  var(self, v_i_right) = kHalf;
  var(self, v_i_wraphoroff) = 0;
  var(self, v_clr) = 16777215;
  var(self, v_number_x) = 72;
  var(self, v_number_y) = 76;
  var(self, v_wrapping) = 0;
}

void twl_Object_o_cornsweet_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  if (ne(var(self, v_accusedstate), 0) || truthy(global(v_won))) {
    set(self, v_image_alpha, std::max(0.0, get(self, v_image_alpha).Real() - 0.05));
  }
  const bool scrolling = puzzle::StepOn(5);
  // The row links need the numbers the round set-up gives.
  if (scrolling && eq(var(self, v_wrapping), 0) && truthy(lightness::ControllerReal(o_corncontroller, v_inited))) {
    var(self, v_wrapping) = 1;
    var(self, v_i_horwrap) = 1;
    var(self, v_wraphorizontal) = 1;
    var(self, v_i_wrapped) = 1;
    with(self, other, o_focus, [&](CInstance* s, CInstance*) { var(s, v_animated) = 0; });
    input::WrapFocusLeftRight(self, o_cornsweet, kRowLength);
  }
  if (scrolling) {
    const double nid = var(self, v_nid).Real();
    const double d = (nid >= 6 && nid <= 11) ? -0.5 : 0.5;
    set(self, v_x, get(self, v_x).Real() + d);
  }
}

void twl_Object_o_cornsweet_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double verdict = DiffersFromBackground(self, other) ? 1 : 0;
  puzzle::Judge(self, other, get(self, v_x).Real(), get(self, v_y).Real(), verdict);
}

void twl_Object_o_cornsweet_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const float px = float(get(self, v_x).Real() + var(self, v_i_xoff).Real());
  const float y = float(get(self, v_y).Real());
  const float fade = float(get(self, v_image_alpha).Real());
  drawing::ShaderMode(self, other, 1);
  draw_set_colour(var(self, v_clr).I32());
  draw_set_alpha(1);
  if (puzzle::StepOn(1)) {
    // Only a colour unlike the background needs a disc of its own.
    if (DiffersFromBackground(self, other)) {
      drawing::ShaderMode(self, other, 0);
      draw_circle(px, y, 80, false);
      drawing::ShaderMode(self, other, 1);
    }
    const int32_t tint = DarkEdge(var(self, v_iid).Real()) ? c_black : c_white;
    draw_set_colour(tint);
    draw_sprite_ext(self, Spr::CornsweetRing, 0, px, y, 1, 1, 0, tint, 0.1f * fade);
  } else {
    const float h = float(kHalf);
    if (!SquareShowsNothing(self, other, px, y)) draw_rectangle(px - h, y - h, px + h, y + h, false);
    draw_set_colour(c_white);
    const double w = 128 + 128 * std::sin(lightness::ControllerReal(o_corncontroller, v_colorsin));
    const int32_t a = Hsv(self, other, 0, 0, w), b = Hsv(self, other, 0, 0, 256 - w);
    draw_sprite_ext(self, Spr::CornsweetLeft, 0, px - h, y, 1, 1, 0, a, 0.05f * fade);
    draw_sprite_ext(self, Spr::CornsweetRight, 0, px + h, y, 1, 1, 0, b, 0.05f * fade);
    // The outer edges of a row carry the same pair as the inner boundaries.
    const double nid = var(self, v_nid).Real();
    if (eq(mod(nid + 5, 6) - 5, 0)) draw_sprite_ext(self, Spr::CornsweetRight, 0, px - h, y, 1, 1, 0, b, 0.05f * fade);
    if (eq(std::fmod(nid, 6) - 5, 0)) draw_sprite_ext(self, Spr::CornsweetLeft, 0, px + h, y, 1, 1, 0, a, 0.05f * fade);
  }
  draw_set_alpha(1);
}
