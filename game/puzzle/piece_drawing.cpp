// The drawing half of o_interactableparent: the stage a piece is drawn in, the piece at
// its place and again as copies across the room edges when it wraps around, the move of
// a piece that drifted wholly across an edge, the number labels and the debug frames.
// The piece's look is the level's user event 1, drawn at (x + i_xoff, y + i_yoff).
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kDrawLook = 1, kDrawLabel = 13, kDrawWrapped = 15;
constexpr int32_t kGrey = 8421504;

double X(CInstance* self) { return get(self, v_x).Real(); }
double Y(CInstance* self) { return get(self, v_y).Real(); }
double V(CInstance* self, const GameVarRef& v) { return var(self, v).Real(); }

void StartDraw(CInstance* self) {
  var(self, v_i_xoff) = 0;
  var(self, v_i_yoff) = 0;
  var(self, v_wrapwidth) = get(self, v_room_width);
  var(self, v_wrapheight) = get(self, v_room_height);
}

// The edge tests of a wrapping piece at its current place.
struct Edges {
  bool left, right, top, bottom;
};

Edges EdgesOf(CInstance* self) {
  const double x = X(self), y = Y(self);
  const double off = V(self, v_i_wraphoroff), margin = V(self, v_i_borderhor);
  const double w = V(self, v_wrapwidth), h = V(self, v_wrapheight);
  const Value hor = var(self, v_i_horwrap);
  const bool always = eq(hor, 1), never = eq(hor, -1);
  const bool vert = truthy(var(self, v_i_vertwrap));
  return {(x + V(self, v_i_left) + margin < off || always) && !never,
          (x + V(self, v_i_right) - margin > w - off || always) && !never, y + V(self, v_i_top) < 0 || vert,
          y + V(self, v_i_bottom) > h || vert};
}

}  // namespace

void twl_Object_o_interactableparent_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (eq(var(self, v_i_drawgui), 0)) event_user(self, other, kDrawWrapped);
}

void twl_Object_o_interactableparent_Draw_64(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (eq(var(self, v_i_drawgui), 1)) event_user(self, other, kDrawWrapped);
}

void twl_Object_o_interactableparent_Draw_75(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (eq(var(self, v_i_drawgui), 2)) event_user(self, other, kDrawWrapped);
}

// Drawing with wrap-around. A piece wholly past a boundary moves to the other side here,
// in the draw stage, and is drawn at its new place in the same frame.
void twl_Object_o_interactableparent_Other_25(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  StartDraw(self);
  event_user(self, other, kDrawLook);
  if (!truthy(var(self, v_i_wrapped))) return;
  const double off = V(self, v_i_wraphoroff);
  const double w = V(self, v_wrapwidth), h = V(self, v_wrapheight);
  const double span = w + off;
  bool moved = false;
  if (EdgesOf(self).left) {
    if (X(self) + V(self, v_i_right) < off) {
      set(self, v_x, X(self) + span);
      moved = true;
    } else {
      var(self, v_i_xoff) = span;
    }
    event_user(self, other, kDrawLook);
  }
  if (EdgesOf(self).right) {
    if (X(self) + V(self, v_i_left) > w - off && !moved) {
      set(self, v_x, X(self) - span);
      var(self, v_i_xoff) = 0;
    } else {
      var(self, v_i_xoff) = -span;
    }
    event_user(self, other, kDrawLook);
  }
  var(self, v_i_xoff) = 0;
  moved = false;
  if (EdgesOf(self).top) {
    if (Y(self) < 0) {
      set(self, v_y, Y(self) + h);
      moved = true;
    } else {
      var(self, v_i_yoff) = h;
    }
    event_user(self, other, kDrawLook);
  }
  if (EdgesOf(self).bottom) {
    if (Y(self) > h && !moved) {
      set(self, v_y, Y(self) - h);
      var(self, v_i_yoff) = 0;
    } else {
      var(self, v_i_yoff) = -h;
    }
    event_user(self, other, kDrawLook);
  }
}

void twl_Object_o_interactableparent_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (get(self, v_sprite_index).I32() != -1) draw_self(self);
}

// The number label at the current copy's offset; non-candidates pass -3, drawn as nothing.
void twl_Object_o_interactableparent_Other_23(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const Value nid = var(self, v_nid);
  const double number = eq(nid, noone) ? -3 : nid.Real() + 1;
  const double bx = truthy(var(self, v_number_x_relative)) ? X(self) : 0;
  const double by = truthy(var(self, v_number_y_relative)) ? Y(self) : 0;
  drawing::ShowNumber(self, other, number, kit::round(bx + V(self, v_number_x) + V(self, v_i_xoff)),
                     kit::round(by + V(self, v_number_y) + V(self, v_i_yoff)), var(self, v_accusedstate).Real());
}

// Labels (on the copies too) and the debug frames, always in the room's Draw End.
void twl_Object_o_interactableparent_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(var(self, v_show_number))) return;
  drawing::ShaderMode(self, other, 1);
  StartDraw(self);
  event_user(self, other, kDrawLabel);
  if (!truthy(var(self, v_wrap_number))) return;
  if (truthy(var(self, v_i_wrapped))) {
    const double w = V(self, v_wrapwidth), h = V(self, v_wrapheight);
    const double span = w + V(self, v_i_wraphoroff);
    const Edges e = EdgesOf(self);
    if (e.left) {
      var(self, v_i_xoff) = span;
      event_user(self, other, kDrawLabel);
    }
    if (e.right) {
      var(self, v_i_xoff) = -span;
      event_user(self, other, kDrawLabel);
    }
    var(self, v_i_xoff) = 0;
    if (e.top) {
      var(self, v_i_yoff) = h;
      event_user(self, other, kDrawLabel);
    }
    if (e.bottom) {
      var(self, v_i_yoff) = -h;
      event_user(self, other, kDrawLabel);
    }
  }
  if (!truthy(var(self, v_i_debug)) || !truthy(global(v_debug))) return;
  drawing::ShaderMode(self, other, 0);
  draw_set_colour(kGrey);
  const double x = X(self), y = Y(self), rot = V(self, v_i_rotation);
  const double l = x + V(self, v_i_left), t = y + V(self, v_i_top);
  const double r = x + V(self, v_i_right), b = y + V(self, v_i_bottom);
  drawing::DrawRectangleRotated(l, t, r, b, 1, rot);
  if (truthy(var(self, v_i_held))) drawing::DrawRectangleRotated(l, t, l + 10, t + 10, 3, rot);
  if (input::InFocus(self)) {
    drawing::DrawRectangleRotated(l + 3, t + 3, r - 3, b - 3, 3, rot);
  }
  drawing::ShaderMode(self, other, 1);
}
