// The two sides of the level select: the side switch o_levelselecttoggler, a level button
// that leads to the other side (locked on the A-side until enough steps are beaten), and
// the bridges between beaten levels and their neighbours, which build themselves once
// when their level is new.
#include "kit/kit.h"
#include "menus.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr double kRaise = 60;

}  // namespace

void twl_Object_o_levelselecttoggler_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  set(self, v_y, get(self, v_y).Real() - kRaise);
  set(self, v_ystart, get(self, v_ystart).Real() - kRaise);
  event_inherited(self, other);
  var(self, v_lateinit) = 0;
  var(self, v_active) = global(v_activeset);
  var(self, v_zoom) = 0;
  var(self, v_maxzoom) = 10;
  var(self, v_new) = truthy(global(v_visited_side_b)) ? 0 : 1;
  var(self, v_exclaim_off_x) = -75;
}

void twl_Object_o_levelselecttoggler_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_illusionname) = truthy(var(self, v_active)) ? global(v_l_side_a) : global(v_l_side_b);
  var(self, v_zoom) += 0.1;
  if (ge(var(self, v_zoom), var(self, v_maxzoom))) var(self, v_zoom) = 0;
}

// While the B-side is closed, the switch on the A-side gives its place to a locked
// placeholder counting the steps still needed.
void twl_Object_o_levelselecttoggler_Step_2(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(var(self, v_lateinit))) return;
  const double beaten = controller::CountCompletedDifficulties();
  const bool open = ge(beaten, global(v_side_b_unlocked).Real()) || truthy(global(v_set_unlock_all));
  if (open || !eq(global(v_activeset), 0)) return;
  CInstance* placeholder = instance_create_depth(menus::X(self), float(get(self, v_ystart).Real()),
                                                 float(get(self, v_depth).Real()), o_levelsparent);
  if (placeholder) var(placeholder, v_locked) = global(v_side_b_unlocked).Real() - beaten;
  instance_destroy(self);
  with(self, other, o_focus, [](CInstance* f, CInstance*) { set(f, v_alarm, 1, 0); });
}

void twl_Object_o_levelselecttoggler_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const double state = menus::MenuState(self, other);
  if (eq(state, menus::kSettings) || !truthy(var(self, v_i_held))) return;
  if (menus::TransitionActive() || ne(get(self, v_y), get(self, v_ystart))) return;
  if (eq(state, menus::kCredits)) {
    menus::CloseCredits(self, other);
    return;
  }
  if (ne(global(v_camx), 0)) return;
  global(v_activeset) = truthy(global(v_activeset)) ? 0 : 1;
  global(v_lastenteredroom) = int32_t(rm_LevelSelect);
  global(v_visited_side_b) = 1;
  // The transition's default target restarts the room, which builds the other side.
  instance_create_depth(menus::X(self), menus::Y(self), float(get(self, v_depth).Real()), o_transition);
}

void twl_Object_o_levelselecttoggler_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const float x = menus::X(self), y = menus::Y(self);
  const bool bSide = truthy(var(self, v_active));
  draw_sprite_ext(self, get(self, v_sprite_index).I32(), 3, x, y, 1, 1, 0, -1, 1);
  drawing::ApplyClipShader(self, other);
  drawing::DrawSpriteRepeat(self, other, x, y, bSide ? Spr::CubesA : Spr::CubesB, -1, 1, -1, 1);
  draw_set_colour(0xEEEEEE);
  draw_set_alpha(0.8f);
  draw_rectangle(x - 100, y - 100, x + 100, y + 100, false);
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  draw_set_alpha(1);
  draw_set_font(fnt_gui);
  const char* letter = bSide ? "A" : "B";
  const float cx = x + 25, cy = y + 25;
  const double zoom = var(self, v_zoom).Real(), maxzoom = var(self, v_maxzoom).Real();
  for (int s = 0; s < 4; ++s) {
    const double p = s + 1 - zoom / maxzoom;
    call(b_draw_text_color, self, other, cx - 25 * p, cy - 5 * p, letter, c_black, c_black, c_black, c_black,
         (1 - p / 4) * 0.4);
  }
  const double scale = 1 + zoom;
  call(b_draw_text_transformed_color, self, other, cx, cy, letter, scale, scale, 0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0,
       0xC0C0C0, 1 - 3 * zoom / maxzoom);
  draw_set_colour(c_black);
  draw_text(cx, cy, letter);
  event_inherited(self, other);
}

void twl_Object_o_bridgex_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
 
  set(self, v_image_speed, 0.2);
}

void twl_Object_o_bridgex_Mouse_8(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
 
  if (truthy(global(v_debug))) instance_destroy(self);
}

// The build animation plays once and rests on its last frame.
void twl_Object_o_bridgex_Other_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
 
  set(self, v_image_index, get(self, v_image_number).Real() - 1);
  set(self, v_image_speed, 0);
}
