// The level-select manager o_levelselect: it resets the run's per-level state when the
// room starts, lays out one button per level on the staggered grid of the shown side,
// decides which levels are open, joins beaten levels to their neighbours with bridges,
// slides the camera between the grid, the settings (left) and the credits (right), and
// fades the room between the normal and the endless look. `menustate` tells the other
// menu objects which of the three screens is meant.
#include "kit/kit.h"
#include "menus.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kColumns = 7;
constexpr int32_t kLastLevelSideB = 24;
constexpr int32_t kEveryStep = 103;
constexpr double kCamSpeed = 64;
constexpr double kFadeStep = 0.05;

double CellX(int32_t i) { return 343 + 166 * i; }
double CellY(int32_t i, int32_t j) {
  const double base = eq(global(v_activeset), 0) ? 316 : 276;
  return base + 166 * j - 83 * i;
}

Value Cubes(CInstance* self, CInstance* other) { return call(b_layer_get_id, self, other, "Cubes"); }

// The room in cell (i, j) of the shown side; 0 for an empty cell or one off the grid.
int32_t Cell(CInstance* self, CInstance* other, int32_t i, int32_t j) {
  const Value grid = var(self, v_lvlset);
  if (i < 0 || j < 0 || i >= call(b_ds_grid_width, self, other, grid).I32() ||
      j >= call(b_ds_grid_height, self, other, grid).I32())
    return 0;
  return call(b_ds_grid_get, self, other, grid, i, j).I32();
}

CInstance* Bridge(int32_t object, double x, double y, float depth, bool fresh) {
  CInstance* b = instance_create_depth(float(x), float(y), depth, object);
  if (b && !fresh) set(b, v_image_index, get(b, v_image_number).Real() - 1);
  return b;
}

void BuildCell(CInstance* self, CInstance* other, int32_t i, int32_t j, int32_t r) {
  const double px = CellX(i), py = CellY(i, j);
  const bool unlockAll = truthy(global(v_set_unlock_all));
  const Value need = global(v_unlockcondition).At(r);
  const bool unlocked = ge(var(self, v_totalDifficultiesBeaten), need);
  const bool fresh = eq(global(v_completed).At(r), -1) && !unlockAll;
  const bool beaten = ge(global(v_completed).At(r), -1);

  if (beaten && i < kColumns - 1 && Cell(self, other, i + 1, j + 1) != 0)
    Bridge(o_bridgey, px + 106, py + 48, -2, fresh);

  if (unlocked || unlockAll) {
    CInstance* button = instance_create_depth(float(px), float(py), 0, global(v_lvlselect).At(r).I32());
    if (button) {
      var(button, v_target) = r;
      if (lt(global(v_prevdiffcompleted), need) && !unlockAll) var(button, v_new) = 1;
      if (r == global(v_lastenteredroom).I32() && truthy(var(self, v_forcemovefocus))) {
        input::MoveFocus(self, other, id_of(button));
        show_debug_message("Should have moved focus to level button.");
        var(self, v_forcemovefocus) = 0;
      }
    }
  } else if (CInstance* placeholder = instance_create_depth(float(px), float(py), 0, o_levelsparent)) {
    var(placeholder, v_locked) = need.Real() - var(self, v_totalDifficultiesBeaten).Real();
  }

  if (beaten && i < kColumns - 1 && Cell(self, other, i + 1, j) != 0) Bridge(o_bridgex, px + 96, py - 48, -1, fresh);
  if (beaten && Cell(self, other, i, j + 1) != 0) Bridge(o_bridgez, px, py + 78, -2, fresh);
  // The final level's reveal is consumed by Create, which opens the credits.
  if (fresh && r != global(v_winlevel).I32()) global(v_completed).Elem(r) = 0;
}

}  // namespace

namespace menus {

// Without a manager it reads 0 and writes nothing.
double MenuState(CInstance* self, CInstance* other, std::optional<double> newState) {
  GAME_FUNCTION_AS(twl_Script_menustate);
  double state = 0;
  if (instance_exists(o_levelselect)) {
    if (!newState) {
      state = var(instance_find(o_levelselect, 0), v_menu_state).Real();
    } else {
      const double s = *newState;
      with(self, other, o_levelselect, [&](CInstance* m, CInstance*) { var(m, v_menu_state) = s; });
    }
  }
  return state;
}

}  // namespace menus

// ([state]): with an argument, sets the state.
RValue& twl_Script_menustate(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  if (argc == 0) return ret(result, menus::MenuState(self, other));
  return ret(result, menus::MenuState(self, other, arg.Real(0)));
}

void twl_Object_o_levelselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // A second manager builds a second grid over the first; each goes on regardless. The
  // report is a non-fatal error: a dialog the player may dismiss (none in a headless run).
  if (instance_number(o_levelselect) >= 2)
    call(b_show_error, self, other, "Multiple level select managers detected.", false);
  global(v_level) = 1;
  global(v_points) = 0;
  global(v_won) = 0;
  global(v_prevrandom) = -1;
  puzzle::DisableDistractions();
  var(self, v_backgroundstate) = truthy(global(v_endlessmode)) ? 0 : 1;
  set(self, v_image_speed, 0);
  var(self, v_xx) = 0;
  var(self, v_yy) = 0;
  with(self, other, o_backbutton, [](CInstance* b, CInstance*) { set(b, v_visible, 0); });
  global(v_shufflemode) = 0;
  const int32_t win = global(v_winlevel).I32();
  if (eq(global(v_completed).At(win), -1)) {
    global(v_completed).Elem(win) = 0;
    controller::Save(self, other);
    set(self, v_alarm, 1, 0);
  }
  var(self, v_lvlset) = global(v_levelset);
  if (ne(global(v_activeset), 0)) var(self, v_lvlset) = global(v_altlevelset);
  var(self, v_totalDifficultiesBeaten) = controller::CountCompletedDifficulties();
  show_debug_message(join("Total difficulties beaten: ", var(self, v_totalDifficultiesBeaten)));
  var(self, v_forcemovefocus) = 1;
  event_user(self, other, 0);
  var(self, v_camtarget) = 0;
  var(self, v_menu_state) = 0;
  if (eq(global(v_activeset), 1)) {
    const Value bg = call(b_layer_background_get_id, self, other, Cubes(self, other));
    call(b_layer_background_sprite, self, other, bg, Spr::CubesB);
  }
}

// The final level was just beaten: the credits open by themselves.
void twl_Object_o_levelselect_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  show_debug_message("Showing credits");
  with(self, other, o_creditstoggle, [](CInstance* s, CInstance* o) { event_user(s, o, 0); });
}

void twl_Object_o_levelselect_Alarm_1(CInstance* self, CInstance* other) { GAME_FUNCTION(); }

void twl_Object_o_levelselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const bool endless = truthy(global(v_endlessmode));
  Ref state = var(self, v_backgroundstate);
  if (lt(state, 1) && !endless) {
    state += kFadeStep;
  } else if (gt(state, 0) && endless) {
    state -= kFadeStep;
  }
  const Value layer = Cubes(self, other);
  const double f = state.Real() * 2 - 1;
  const double lx = call(b_layer_get_x, self, other, layer).Real();
  if (eq(global(v_activeset), 0)) {
    call(b_layer_x, self, other, layer, lx + 0.2 * f);
    call(b_layer_y, self, other, layer, call(b_layer_get_y, self, other, layer).Real() + 0.1 * f);
  } else {
    call(b_layer_x, self, other, layer, lx + 0.3 * f);
  }
  const Value bg = call(b_layer_background_get_id, self, other, layer);
  call(b_layer_background_blend, self, other, bg, call(b_merge_color, self, other, 0x888888, 0xFFFFFF, state));

  if (eq(menus::MenuState(self, other), menus::kGrid) && eq(global(v_inputmethod), 1) &&
      input::KeyCheck(self, other, input::kTab, input::kReleased) && !menus::TransitionActive() &&
      controller::EndlessUnlocked()) {
    menus::SetEndless(self, other, !truthy(global(v_endlessmode)));
  }
}

// The camera slides 64 pixels a step toward its target; the settings, fullscreen and
// key-map buttons keep their screen place while it goes left and stay behind going right.
void twl_Object_o_levelselect_Step_2(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (eq(global(v_camx), var(self, v_camtarget))) return;
  const double speed = gt(global(v_camx), var(self, v_camtarget)) ? -kCamSpeed : kCamSpeed;
  const Value cam = get(self, v_view_camera, 0);
  const double vx = call(b_camera_get_view_x, self, other, cam).Real();
  const Value vy = call(b_camera_get_view_y, self, other, cam);
  call(b_camera_set_view_pos, self, other, cam, vx + speed, vy);
  global(v_camx) += speed;
  for (int32_t object : {o_settingstoggle, o_fullscreentoggle, o_keymapredirect}) {
    with(self, other, object, [](CInstance* s, CInstance*) {
      const double xs = get(s, v_xstart).Real();
      set(s, v_x, std::min(xs, xs + global(v_camx).Real()));
    });
  }
}

void twl_Object_o_levelselect_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  for (int32_t i = 0; i < call(b_ds_grid_width, self, other, var(self, v_lvlset)).I32(); ++i) {
    for (int32_t j = 0; j < call(b_ds_grid_height, self, other, var(self, v_lvlset)).I32(); ++j) {
      const int32_t r = Cell(self, other, i, j);
      if (r != 0) BuildCell(self, other, i, j, r);
    }
  }
}

// A rebuild: the level buttons and placeholders and every bridge go; the other buttons of
// the room (target 0) stay.
void twl_Object_o_levelselect_Other_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  with(self, other, o_levelsparent, [](CInstance* s, CInstance*) {
    if (ne(var(s, v_target), 0) || get(s, v_sprite_index).I32() == Spr::LevelButtonLocked) instance_destroy(s);
  });
  instance_destroy_target(self, other, o_bridgex);
  event_user(self, other, 0);
  with(self, other, o_focus, [](CInstance* f, CInstance*) { set(f, v_alarm, 1, 0); });
}

void twl_Object_o_levelselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!eq(global(v_ui), 1)) return;
  const float x = menus::X(self), y = menus::Y(self);
  const float xo = float(round(get(self, v_sprite_width).Real() * -0.275));
  const float yo = float(round(get(self, v_sprite_height).Real() * 0.275));
  int32_t tint = ne(global(v_completed).At(kLastLevelSideB), -2) ? 187 : 0;
  if (ge(var(self, v_totalDifficultiesBeaten), kEveryStep)) tint = 17920;
  const float bs = float(var(self, v_backgroundstate).Real());
  const int32_t frame = get(self, v_image_index).I32();
  draw_sprite_ext(self, Spr::Title, frame, x + xo, y + yo, 0.5f, 0.5f, 0, tint, bs);
  draw_sprite_ext(self, Spr::Title, frame, x + xo + 2, y + yo + 2, 0.5f, 0.5f, 0, c_white, bs * 0.5f);
  draw_sprite_ext(self, Spr::Title, frame, x + xo, y + yo, 0.5f, 0.5f, 0, c_white, 1 - bs);
  draw_sprite_ext(self, Spr::Title, frame, x + xo + 2, y + yo + 2, 0.5f, 0.5f, 0, tint, (1 - bs) * 0.5f);

  CInstance* n = instance_find(o_normalmode, 0);
  CInstance* e = instance_find(o_endlessmode, 0);
  if (!n || !e) return;
  const double ex = get(e, v_x).Real(), ey = get(e, v_y).Real();
  const double hx = ex + (get(n, v_x).Real() - ex) * bs, hy = ey + (get(n, v_y).Real() - ey) * bs;
  if (controller::EndlessUnlocked() && eq(global(v_camx), 0))
    call(b_draw_roundrect_color, self, other, hx - 57, hy - 57, hx + 57, hy + 57, c_gray, c_gray, false);
}

void twl_Object_o_levelselect_KeyPress_80(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(global(v_debug))) event_user(self, other, 1);
}

// The level-select room's instance codes: the two difficulty circles' shades, the sample
// pieces of the settings screen (two sets of three numbered pieces, the middle one shown
// as found, none of them reachable by focus), the outer-circle form of one Ebbinghaus
// sample, and the manager's mark frame.
namespace {

void SamplePiece(CInstance* self, int32_t nid, bool found) {
  // A sample drawn smaller than in its level keeps its label at its own corner.
  var(self, v_number_x) = var(self, v_number_x).Real() * get(self, v_image_xscale).Real();
  var(self, v_number_y) = var(self, v_number_y).Real() * get(self, v_image_yscale).Real();
  var(self, v_i_wrapped) = 0;
  var(self, v_i_cursorhover) = 0;
  var(self, v_nid) = nid;
  if (found) var(self, v_accusedstate) = -1;
  var(self, v_unfocusable) = 1;
}

}  // namespace

void twl_RoomCC_LevelSelect_0_Create(CInstance* self, CInstance* other) { GAME_FUNCTION(); set(self, v_image_blend, 0x111111); }
void twl_RoomCC_LevelSelect_1_Create(CInstance* self, CInstance* other) { GAME_FUNCTION(); set(self, v_image_blend, 0x222222); }
void twl_RoomCC_LevelSelect_2_Create(CInstance* self, CInstance* other) { GAME_FUNCTION(); SamplePiece(self, 0, false); }
void twl_RoomCC_LevelSelect_3_Create(CInstance* self, CInstance* other) { GAME_FUNCTION(); SamplePiece(self, 1, true); }
void twl_RoomCC_LevelSelect_4_Create(CInstance* self, CInstance* other) { GAME_FUNCTION(); SamplePiece(self, 2, false); }
void twl_RoomCC_LevelSelect_5_Create(CInstance* self, CInstance* other) { GAME_FUNCTION(); SamplePiece(self, 0, false); }
void twl_RoomCC_LevelSelect_6_Create(CInstance* self, CInstance* other) { GAME_FUNCTION(); SamplePiece(self, 1, true); }
void twl_RoomCC_LevelSelect_7_PreCreate(CInstance* self, CInstance* other) { GAME_FUNCTION(); var(self, v_outcirclemode) = 1; }
void twl_RoomCC_LevelSelect_8_Create(CInstance* self, CInstance* other) { GAME_FUNCTION(); SamplePiece(self, 2, false); }
void twl_RoomCC_LevelSelect_9_Create(CInstance* self, CInstance* other) { GAME_FUNCTION(); set(self, v_image_index, 1); }
