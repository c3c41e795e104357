// o_interactableparent: the base of every illusion piece and of the widgets that live in
// rooms. One hit test against a turned box (and its copies across the room edges), hover
// feedback, press and release under mouse and focus control, dragging for sliders, and
// one hook, user event 0, through which a piece is accused or a widget used.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kLeft = 1;  // the left mouse button

bool Pressed(CInstance* self, CInstance* other) {
  return truthy(call(b_mouse_check_button_pressed, self, other, kLeft));
}
bool Released(CInstance* self, CInstance* other) {
  return truthy(call(b_mouse_check_button_released, self, other, kLeft));
}
bool Visible(CInstance* self) { return truthy(get(self, v_visible)); }
bool InFocus(CInstance* self, CInstance* other) { return input::InFocus(self); }
bool Autoplaying(CInstance* self, CInstance* other) {
  return puzzle::IsAutoplaying();
}

// The soft sounds of hovering, grabbing and letting go: one of five pitches.
void Tick(CInstance* self, CInstance* other, int32_t sound) {
  controller::PlaySound(self, other, sound, -1, 0.9 + 0.05 * irandom(4), 0.3);
}

bool Hit(CInstance* self, CInstance* other, double px, double py, double ox, double oy) {
  return controller::PointInRotatedRectangle(px, py, get(self, v_x).Real() + ox, get(self, v_y).Real() + oy,
                                             var(self, v_i_left).Real(), var(self, v_i_right).Real(),
                                             var(self, v_i_top).Real(), var(self, v_i_bottom).Real(),
                                             var(self, v_i_rotation).Real());
}

// A pointer outside the room is ignored by pieces that are drawn there, unless their
// copies reach that side.
bool PointerOffRoom(CInstance* self, double px, double py) {
  const double w = get(self, v_room_width).Real(), h = get(self, v_room_height).Real();
  const bool hor = truthy(var(self, v_i_horwrap)), vert = truthy(var(self, v_i_vertwrap));
  const bool offX = px < 0 || px > w, offY = py < 0 || py > h;
  if (!hor && !vert) return offX || offY;
  if (hor && !vert) return offY;
  if (vert && !hor) return offX;
  return false;
}

// Whether the pointer is over the piece or one of its copies; records which copy.
bool HitTest(CInstance* self, CInstance* other, double px, double py) {
  if (!truthy(var(self, v_i_wrapped))) return Hit(self, other, px, py, 0, 0);
  const double w = get(self, v_room_width).Real(), h = get(self, v_room_height).Real();
  const bool horizontal = !eq(var(self, v_i_horwrap), -1);
  if (Hit(self, other, px, py, 0, 0)) return true;
  if (horizontal && Hit(self, other, px, py, -w, 0)) {
    var(self, v_i_drawxoff) = -w;
    return true;
  }
  if (horizontal && Hit(self, other, px, py, w, 0)) {
    var(self, v_i_drawxoff) = w;
    return true;
  }
  if (Hit(self, other, px, py, 0, -h)) {
    var(self, v_i_drawyoff) = -h;
    return true;
  }
  if (Hit(self, other, px, py, 0, h)) {
    var(self, v_i_drawyoff) = h;
    return true;
  }
  return false;
}

void HoverFeedback(CInstance* self, CInstance* other) {
  if (truthy(var(self, v_i_mouseover)) && !Autoplaying(self, other)) {
    input::AddCursorHover(self, other);
    if (!truthy(var(self, v_i_held)) && eq(global(v_inputmethod), 0)) Tick(self, other, Snd::Tick);
  } else {
    input::RemoveCursorHover(self, other, false);
  }
}

// Sliders: held from the press to the release, user event 0 on every step between.
void DragMode(CInstance* self, CInstance* other) {
  const bool mousePress = Pressed(self, other) && truthy(var(self, v_i_mouseover));
  if (mousePress || (eq(global(v_inputmethod), 1) && input::KeyCheck(self, other, input::kConfirm, input::kPressed) &&
                     InFocus(self, other))) {
    var(self, v_i_held) = 1;
    if (Visible(self)) Tick(self, other, Snd::Click);
  }
  if (truthy(var(self, v_i_held)) && truthy(call(b_mouse_check_button, self, other, kLeft)) && Visible(self) &&
      eq(var(self, v_i_cantbefaker), 0) && !Autoplaying(self, other)) {
    event_user(self, other, 0);
  }
  if (truthy(var(self, v_i_held)) && Released(self, other)) {
    var(self, v_i_held) = 0;
    Tick(self, other, Snd::Tick);
  }
}

// Pieces and buttons: a press on them and a release still over them is a click. Under
// focus control the focus manager holds and releases the focused one.
void ClickMode(CInstance* self, CInstance* other) {
  const bool mousePress = Pressed(self, other) && truthy(var(self, v_i_mouseover));
  const bool keyPress = eq(global(v_inputmethod), 1) && input::KeyCheck(self, other, input::kConfirm, input::kPressed) &&
                        InFocus(self, other) && !truthy(var(self, v_i_held)) && Visible(self);
  if (mousePress || keyPress) {
    // Candidates click from the first number on; the unnumbered (noone) stay silent.
    if (eq(var(self, v_i_cantbefaker), 0) && ge(var(self, v_nid), 0)) {
      controller::PlaySound(self, other, Snd::Click, 0, random_range(0.9, 1.1), 0.4);
    }
    if (mousePress) var(self, v_i_held) = 1;
  }
  if (Released(self, other)) {
    if (eq(var(self, v_i_held), 1) && truthy(var(self, v_i_mouseover)) && Visible(self) &&
        eq(var(self, v_i_cantbefaker), 0) && !Autoplaying(self, other)) {
      event_user(self, other, 0);
    }
    var(self, v_i_held) = 0;
  }
}

}  // namespace

void twl_Object_o_interactableparent_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_i_top) = 0;
  var(self, v_i_bottom) = -1;
  var(self, v_i_left) = 0;
  var(self, v_i_right) = -1;
  var(self, v_i_rotation) = 0;
  var(self, v_i_wrapped) = 1;
  var(self, v_i_horwrap) = 0;
  var(self, v_i_vertwrap) = 0;
  var(self, v_i_wraphoroff) = 100;
  var(self, v_i_borderhor) = 100;
  var(self, v_i_dragable) = 0;
  var(self, v_i_drawgui) = 0;
  var(self, v_i_beginstep) = 0;
  var(self, v_i_cantbefaker) = 0;
  var(self, v_i_transitionactive) = 0;
  var(self, v_i_cursorhover) = 1;
  var(self, v_usestartpos) = 0;
  var(self, v_unfocusable) = 0;
  var(self, v_wraphorizontal) = 0;
  var(self, v_upoverwrite) = noone;
  var(self, v_downoverwrite) = noone;
  var(self, v_leftoverwrite) = noone;
  var(self, v_rightoverwrite) = noone;
  var(self, v_cursorposx) = 0;
  var(self, v_cursorposy) = 0;
  var(self, v_i_mouseover) = 0;
  var(self, v_i_keyover) = 0;
  var(self, v_i_held) = 0;
  var(self, v_i_debug) = 0;
  var(self, v_i_drawxoff) = 0;
  var(self, v_i_drawyoff) = 0;
  var(self, v_nid) = noone;
  var(self, v_iid) = noone;
  var(self, v_accusedstate) = 0;
  const int32_t room = get(self, v_room).I32();
  const bool menuRoom = room == rm_LevelSelect || room == rm_KeyMap || room == rm_ThankYou;
  if (!menuRoom && !instance_exists(o_controllerparent)) {
    show_debug_message("Instance created in a room without a controller!");
  }
  var(self, v_show_number) = 1;
  var(self, v_wrap_number) = 1;
  var(self, v_number_x) = 0;
  var(self, v_number_y) = 0;
  var(self, v_number_x_relative) = 1;
  var(self, v_number_y_relative) = 1;
}

void twl_Object_o_interactableparent_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (eq(var(self, v_i_beginstep), 0)) event_user(self, other, 14);
}

void twl_Object_o_interactableparent_Step_1(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (eq(var(self, v_i_beginstep), 1)) event_user(self, other, 14);
}

void twl_Object_o_interactableparent_Other_10(CInstance* self, CInstance* other) { GAME_FUNCTION(); }

// The interaction update, once a step.
void twl_Object_o_interactableparent_Other_24(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  double px = get(self, v_mouse_x).Real(), py = get(self, v_mouse_y).Real();
  const bool gui = !eq(var(self, v_i_drawgui), 0);
  if (gui) {
    px = device_mouse_x_to_gui(0);
    py = device_mouse_y_to_gui(0);
  }
  var(self, v_mousepos_x) = px;
  var(self, v_mousepos_y) = py;
  if (!gui && truthy(var(self, v_i_wrapped)) && PointerOffRoom(self, px, py)) return;

  const Value wasOver = var(self, v_i_mouseover);
  var(self, v_i_drawxoff) = 0;
  var(self, v_i_drawyoff) = 0;
  var(self, v_i_mouseover) = HitTest(self, other, px, py) ? 1 : 0;

  const bool transitionActive = truthy(var(self, v_i_transitionactive));
  if (truthy(var(self, v_i_cursorhover)) && ne(var(self, v_i_mouseover), wasOver) &&
      eq(var(self, v_i_cantbefaker), 0) && eq(var(self, v_accusedstate), 0) && Visible(self) &&
      (eq(global(v_won), 0) || transitionActive)) {
    HoverFeedback(self, other);
  }

  if (!transitionActive &&
      (truthy(global(v_won)) || menus::TransitionActive() ||
       !eq(var(self, v_accusedstate), 0) || instance_exists(o_validation))) {
    return;
  }
  if (truthy(var(self, v_i_dragable))) {
    DragMode(self, other);
  } else {
    ClickMode(self, other);
  }
}
