// The controller o_KORVATEL: the game's start-up, its per-step and per-room work, the
// seeded list's filler and the shared mask surfaces. One persistent instance lives for
// the whole run; other game code reaches it by object index.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "autoplay/autoplay.h"
#include "controller.h"
#include "kit/kit.h"
#include "puzzle/distractions.h"
#include "scripts.h"

using namespace kit;
using controller::SetAlarm;

namespace {

constexpr int32_t kButtonCount = 24;
constexpr int32_t kRandomBatch = 200;
constexpr int32_t kRandomListLast = 49800;  // the batch starting here is the last
constexpr int32_t kWhite = 16777215;
constexpr int32_t kKeyAny = 1;
constexpr int32_t kKeyHome = 36;
constexpr int32_t kBlendNormal = 0, kBlendSubtract = 3;

double RoomWidth(CInstance* self) { return get(self, v_room_width).Real(); }
double RoomHeight(CInstance* self) { return get(self, v_room_height).Real(); }

}  // namespace

void twl_Object_o_KORVATEL_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // Nothing the game draws tests or writes depth or stencil: its surfaces, the application
  // surface among them (made at the first frame's draw, after this), need no depth buffer.
  call(b_surface_depth_disable, self, other, true);
  global(v_set_audio) = 1;
  global(v_debug) = 0;
  global(v_fartmode) = 0;
  global(v_inputmethod) = 0;
  input::SetBasicBindings();
  input::LoadBindings(self, other);
  global(v_gamepad) = 1;
  global(v_darkmode) = 1;
  global(v_compatiblescale) = 0;
  controller::HandleCommandFlags(self, other);

  global(v_set_musicvolume) = 0.7;
  global(v_set_sfxvolume) = 0.7;
  call(b_audio_group_set_gain, self, other, int32_t(ag_music), global(v_set_musicvolume), 0);
  call(b_audio_group_set_gain, self, other, int32_t(ag_effects), global(v_set_sfxvolume), 0);
  call(b_audio_group_load, self, other, int32_t(ag_music));
  call(b_audio_group_load, self, other, int32_t(ag_effects));

  global(v_set_unlock_all) = 0;
  global(v_set_cursor) = 1;
  global(v_savedseed) = -1;
  global(v_savedprev) = -1;
  call(b_randomize, self, other);
  global(v_randomlist) = call(b_ds_list_create, self, other);
  SetAlarm(self, 0, 1);
  global(v_randompointer) = 0;

  global(v_level) = 1;
  global(v_points) = 0;
  global(v_won) = 0;
  puzzle::DisableDistractions();
  global(v_ui) = 1;
  global(v_showids) = 1;
  global(v_temphideids) = 0;
  global(v_diffmultiplier) = 1.25;
  global(v_diffjusttoggled) = -1;
  global(v_shaderssupported) = call(b_shaders_are_supported, self, other);
  show_debug_message(join("Shaders supported: ", global(v_shaderssupported)));
  global(v_prevrandom) = -1;

  set(self, v_cursor_sprite, Spr::Cursor);
  call(b_window_set_cursor, self, other, -1);  // cr_none: the game draws its own pointer
  draw_set_circle_precision(64);

  global(v_zoompercentage) = 0;
  global(v_clip_mask) = -1;
  global(v_flashlight_mask) = -1;
  global(v_circle_surface) = -1;
  global(v_circle_surface_dark) = -1;
  global(v_tri_pie_surface) = -1;
  global(v_square_pie_surface) = -1;
  global(v_orbisoncomposite) = -1;
  global(v_orbisonbuilt) = "";
  global(v_munkerband) = -1;
  global(v_layerpictures) = 0;
  global(v_pointstowin) = 25;
  global(v_pointsperhit) = 5;
  global(v_pointspermiss) = -1;

  global(v_levelset) = call(b_ds_grid_create, self, other, 7, 6);
  global(v_altlevelset) = call(b_ds_grid_create, self, other, 7, 6);
  for (int i = 0; i <= 6; ++i) {
    for (int j = 0; j <= 5; ++j) {
      call(b_ds_grid_set, self, other, global(v_levelset), i, j, 0);
      call(b_ds_grid_set, self, other, global(v_altlevelset), i, j, 0);
    }
  }
  global(v_activeset) = 0;
  global(v_prevdiffcompleted) = 0;
  global(v_endlessunlocked) = 10;
  global(v_side_b_unlocked) = 33;
  global(v_visited_side_b) = 0;
  controller::InitValues(self, other);

  set(self, v_image_alpha, 0);
  global(v_shufflemode) = 0;
  global(v_shuffletype) = noone;
  global(v_endlessmode) = 0;
  var(self, v_targetwidth) = 1280;
  var(self, v_targetheight) = 720;
  SetAlarm(self, 10, 10);
  global(v_blink) = 0;
  global(v_cursorhover) = 0;
  global(v_brightness) = 0;
  call(b_gpu_set_alphatestenable, self, other, 1);
  global(v_visitedsettings) = 0;
  global(v_visitedendless) = 0;

  // The saved values overwrite the start values above.
  menus::LoadTranslation(self, other);
  controller::Load(self, other);

  var(self, v_audioplay) = noone;
  var(self, v_audioinst) = noone;
  var(self, v_audionext) = noone;
  controller::QueueMusic(self, other, 0.1, 0);

  global(v_mouseEmitter) = call(b_audio_emitter_create, self, other);
  call(b_audio_listener_position, self, other, RoomWidth(self) / 2, RoomHeight(self) / 2, 0);
  call(b_audio_listener_orientation, self, other, 0, 1, 0, 0, 0, 1);

  global(v_scale) = 1;
  global(v_minimumscale) = 0.75;
  global(v_minwidth) = var(self, v_targetwidth).Real() * global(v_minimumscale).Real();
  global(v_minheight) = var(self, v_targetheight).Real() * global(v_minimumscale).Real();
  if (truthy(global(v_compatiblescale))) {
    call(b_window_set_min_width, self, other, 1280);
    call(b_window_set_min_height, self, other, 720);
    call(b_window_set_max_width, self, other, 1280);
    call(b_window_set_max_height, self, other, 720);
  } else {
    call(b_window_set_min_width, self, other, global(v_minwidth));
    call(b_window_set_min_height, self, other, global(v_minheight));
  }

  global(v_camx) = 0;
  global(v_camy) = 0;
  global(v_prevroom) = 0;
  global(v_lastenteredroom) = int32_t(rm_Primer);
  global(v_consecutivewins) = 0;
  global(v_infinitewins) = 0;
  global(v_difficultwins) = 0;
  global(v_anybuttonpressed) = 0;
  global(v_buttoncount) = kButtonCount;
  global(v_promptstodisplay) = 1;
  for (int i = 0; i < global(v_buttoncount).I32(); ++i) {
    global(v_buttonspressed).Elem(i) = -1;
    global(v_prevbuttonspressed).Elem(i) = -1;
  }
  if (instance_exists(o_transition)) instance_destroy_target(self, other, o_transition);
  autoplay::StartCommandLineTour(self, other);
}

void twl_Object_o_KORVATEL_Destroy_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  instance_destroy_target(self, other, o_autoQA);
  call(b_audio_stop_all, self, other);
  room_goto(rm_Start);
}

// Fills the seeded list 200 entries a step, up to 50000.
void twl_Object_o_KORVATEL_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const Value list = global(v_randomlist);
  const int32_t n = call(b_ds_list_size, self, other, list).I32();
  for (int32_t i = n; i < n + kRandomBatch; ++i) call(b_ds_list_set, self, other, list, i, random(1));
  if (n < kRandomListLast) SetAlarm(self, 0, 1);
}

void twl_Object_o_KORVATEL_Step_1(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  input::PollPad(self, other);
  const bool button = truthy(global(v_anybuttonpressed));
  const bool key = truthy(call(b_keyboard_check, self, other, kKeyAny));
  if (button && !key && ne(global(v_promptstodisplay), 1)) {
    global(v_promptstodisplay) = 1;
  } else if (!button && key && ne(global(v_promptstodisplay), 0)) {
    global(v_promptstodisplay) = 0;
  }
  if (instance_exists(o_focus)) {
    if (ne(global(v_inputmethod), 0) && truthy(call(b_mouse_check_button_pressed, self, other, -1))) {
      input::UseMouseControl(self, other);
    } else if (ne(global(v_inputmethod), 1) && input::AnyActionCheck(self, other)) {
      input::UseFocusControl(self, other);
    }
  } else {
    instance_create_depth(float(RoomWidth(self) / 2), float(RoomHeight(self) / 2),
                          float(get(self, v_depth).Real() - 1000), o_focus);
  }
}

namespace {

// A won round: the room change, the prompts after a beaten difficulty step, the music and
// the achievement after a level's last step, and the save.
void AfterWonRound(CInstance* self, CInstance* other) {
  CInstance* t = instance_create_depth(0, 0, -10, o_transition);
  if (!t) return;
  if (truthy(global(v_shufflemode))) set(t, v_target, -2);
  if (ge(global(v_points), global(v_pointstowin))) {
    set(t, v_freeze, 60);
    set(t, v_leveluplogic, 1);
    int32_t r = get(self, v_room).I32();
    if (truthy(global(v_shufflemode))) r = global(v_shuffletype).I32();
    const double w = RoomWidth(self), h = RoomHeight(self);
    if (lt(global(v_level), global(v_difficulties).At(r))) {
      input::ClearInput(self, other);
      set(t, v_promptcontinue, 1);
      instance_create_depth(-4, 80, -10000, o_difficultyslider);
      instance_create_depth(float(w / 2 + 300), float(h - 150 - 280), -10000, o_promptcontinue);
      instance_create_depth(float(w / 2 + 130), float(h - 150 - 280), -10000, o_prompttakebreak);
      if (instance_exists(o_gifrecord)) instance_destroy_target(self, other, o_gifrecord);
    } else {
      set(t, v_freeze, 90);
      set(t, v_target, 1);
      show_debug_message(join("Shufflemode: ", global(v_shufflemode), ", Shuffletype: ", global(v_shuffletype)));
      if (eq(global(v_shufflemode), 1) && eq(global(v_shuffletype), rm_UltimateShuffle)) set(t, v_target, -5);
      if (r == rm_Primer) set(t, v_showdevname, 1);
      controller::QueueMusic(self, other, 1.5, 0);
      if (instance_exists(o_gifrecord)) instance_destroy_target(self, other, o_gifrecord);
      global(v_completed).Elem(r) = -1;
      global(v_progress).Elem(r) = 0;
      controller::Achievement(self, other, text(call(b_room_get_name, self, other, r)));
    }
  }
  controller::Save(self, other);
}

}  // namespace

void twl_Object_o_KORVATEL_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The pointer's emitter and the listener at the centre of the view.
  call(b_audio_emitter_position, self, other, global(v_mouseEmitter), get(self, v_mouse_x), get(self, v_mouse_y), 0);
  const Value cam = get(self, v_view_camera, 0);
  const double cx = call(b_camera_get_view_x, self, other, cam).Real();
  const double cy = call(b_camera_get_view_y, self, other, cam).Real();
  const double cw = call(b_camera_get_view_width, self, other, cam).Real();
  const double ch = call(b_camera_get_view_height, self, other, cam).Real();
  call(b_audio_listener_position, self, other, cx + cw / 2, cy + ch / 2, 0);

  global(v_blink) += 0.01;
  if (ge(global(v_blink), 1)) global(v_blink) -= 1;

  bool click = truthy(call(b_mouse_check_button_released, self, other, 1));
  if (!click) click = input::AnyActionCheck(self, other, input::kReleased);
  if (click && truthy(global(v_won)) && !menus::TransitionActive() &&
      !puzzle::IsAutoplaying()) {
    AfterWonRound(self, other);
  }

  // The highlight the verdict sets fades back to nothing.
  double alpha = get(self, v_image_alpha).Real();
  if (ge(alpha, 0)) {
    alpha -= 0.0075;
    if (alpha < 0) alpha = 0;
    set(self, v_image_alpha, alpha);
  }

  // Endless music: less than 6 seconds left and nothing queued.
  const Value inst = var(self, v_audioinst);
  if (ne(inst, noone)) {
    const double length = call(b_audio_sound_length, self, other, inst).Real();
    const double position = call(b_audio_sound_get_track_position, self, other, inst).Real();
    if (gt(position + 6, length) && eq(var(self, v_audionext), noone)) {
      controller::QueueMusic(self, other, 5);
    }
  }

  if (truthy(global(v_debug))) {
    call(b_show_debug_overlay, self, other, call(b_keyboard_check, self, other, kKeyHome));
  } else {
    call(b_show_debug_overlay, self, other, 0);
  }
}

// A click on nothing interactive: the click sound at a random pitch and a ripple.
void twl_Object_o_KORVATEL_Mouse_53(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (eq(global(v_cursorhover), 0) && !truthy(global(v_won))) {
    controller::PlaySound(self, other, Snd::Tick, -1, random_range(0.9, 1.1), 1);
    instance_create_depth(float(get(self, v_mouse_x).Real()), float(get(self, v_mouse_y).Real()), -100, o_ripple);
  }
}

namespace {

// The pages a room draws from: the texture groups of large pictures are uploaded as the
// room starts (under the transition's cover, or before the intro's first frame, not at
// their first draw mid-room), and those of other rooms are let go, so memory holds the
// default pages and one room's own.
void KeepRoomTextures(CInstance* self, CInstance* other, int32_t room) {
  struct RoomGroup {
    const char* name;
    int32_t rooms[3];
    // In the level select, only while it shows its B-side (the side switch restarts the
    // room, so each side's start decides): the A-side has no button that draws the group.
    bool levelSelectBSideOnly = false;
  };
  static constexpr RoomGroup kRoomGroups[] = {
      {kTextureGroupIntro, {rm_Start, -1, -1}},
      // No room's start: the start room's o_loading fetches it when the warning begins.
      {kTextureGroupWarning, {-1, -1, -1}},
      {kTextureGroupCheckerShadow, {rm_CheckerShadow, -1, -1}},
      // The cafe wall's level button, on the B-side, previews its rows.
      {kTextureGroupCafeWall, {rm_CafeWall, rm_LevelSelect, -1}, true},
      {kTextureGroupTutorialHints, {rm_Primer, rm_KeyMap, -1}},
      // The settings and the credits open inside the level select's room.
      {kTextureGroupMenus, {rm_LevelSelect, rm_KeyMap, rm_ThankYou}},
      {kTextureGroupKeyMap, {rm_KeyMap, -1, -1}},
      // Not fetched with the level select: its grid never shows them, and most visits never
      // open the settings. They upload at the settings' first draw and go with the room.
      {kTextureGroupSettingPreviews, {-1, -1, -1}},
  };
  // Every page let go before any is uploaded: the new room's pages then take the memory
  // the old room's gave back, rather than both rooms' pages being held at once.
  const bool bSide = ne(global(v_activeset), 0);
  auto drawn = [room, bSide](const RoomGroup& g) {
    if (room == rm_LevelSelect && g.levelSelectBSideOnly && !bSide) return false;
    return room >= 0 && std::find(std::begin(g.rooms), std::end(g.rooms), room) != std::end(g.rooms);
  };
  for (const RoomGroup& g : kRoomGroups)
    if (!drawn(g)) call(b_texture_flush, self, other, g.name);
  for (const RoomGroup& g : kRoomGroups)
    if (drawn(g)) call(b_texture_prefetch, self, other, g.name);
}

}  // namespace

void twl_Object_o_KORVATEL_Other_3(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  call(b_audio_stop_all, self, other);
}

void twl_Object_o_KORVATEL_Other_4(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const int32_t room = get(self, v_room).I32();
  KeepRoomTextures(self, other, room);
  show_debug_message(join("STARTING ROOM: ", call(b_room_get_name, self, other, room), " ", global(v_randompointer)));
  if (!controller::InBrowser()) SetAlarm(self, 9, 1);
  const bool autoplaying = puzzle::IsAutoplaying();
  if (room > rm_ThankYou) {
    const float depth = float(get(self, v_depth).Real());
    instance_create_depth(float(get(self, v_x).Real()), float(get(self, v_y).Real()), depth, o_backbutton);
    if (truthy(global(v_endlessmode)) && !autoplaying) {
      int32_t n = global(v_difficulties).At(room).I32() - 1;
      if (truthy(global(v_shufflemode))) n = 5;
      for (int32_t i = 0; i < n; ++i) {
        if (CInstance* d = instance_create_depth(35, 0, depth, o_difficultytoggle)) set(d, v_diff, i);
      }
      CInstance* first = instance_find(o_difficultytoggle, 0);
      CInstance* last = instance_find(o_difficultytoggle, n - 1);
      if (first) set(first, v_downoverwrite, id_of(last));
      if (last) set(last, v_upoverwrite, id_of(first));
    }
  }
  if (!autoplaying) {
    global(v_temphideids) = 0;
    global(v_ui) = 1;
  }
  if (truthy(global(v_shufflemode)) && eq(global(v_shuffletype), rm_UltimateShuffle) && room != rm_ThankYou) {
    int32_t k = global(v_level).I32();
    if (truthy(global(v_endlessmode))) {
      k = truthy(global(v_distractions).At(4)) ? int32_t(controller::SIRandomRange(self, other, 1, 5)) : -1;
    }
    puzzle::CreateRoomDistraction(self, other, k);
  }
  set(self, v_image_alpha, 0);
}

void twl_Object_o_KORVATEL_Other_5(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const int32_t room = get(self, v_room).I32();
  show_debug_message(join("ENDING ROOM: ", call(b_room_get_name, self, other, room), " ", global(v_randompointer)));
  global(v_savedseed) = global(v_randompointer);
  global(v_savedprev) = global(v_prevrandom);
  global(v_camx) = 0;
  global(v_camy) = 0;
  global(v_prevroom) = room;
}

namespace {

bool SurfaceMissing(CInstance* self, CInstance* other, const GameVarRef& surface) {
  return !truthy(call(b_surface_exists, self, other, global(surface)));
}

// A ring of the given colour: a disc, its inside cut away by subtracting.
void DrawRing(CInstance* self, CInstance* other, int32_t colour) {
  constexpr float kSize = 256, kRadius = 75;
  drawing::ShaderMode(self, other, 0);
  draw_set_colour(colour);
  draw_circle(kSize * 0.5f, kSize * 0.5f, kRadius + 3, false);
  call(b_gpu_set_blendmode, self, other, kBlendSubtract);
  draw_circle(kSize * 0.5f, kSize * 0.5f, kRadius, false);
  draw_set_colour(colour);
  call(b_gpu_set_blendmode, self, other, kBlendNormal);
  call(b_surface_reset_target, self, other);
}

}  // namespace

// The shared mask surfaces, built whenever one is missing (first frame, lost surfaces).
void twl_Object_o_KORVATEL_Draw_72(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(global(v_shaderssupported))) return;
  draw_set_alpha(1);
  if (SurfaceMissing(self, other, v_clip_mask)) {
    constexpr float w = 256, h = 256, a = 60.5f, b = 66, p = 60, q = 30;
    global(v_clip_mask) = call(b_surface_create, self, other, w, h);
    const int32_t c = draw_get_colour();
    call(b_surface_set_target, self, other, global(v_clip_mask));
    call(b_draw_clear_alpha, self, other, kWhite, 0);
    draw_set_colour(kWhite);
    const float cx = w / 2, cy = h / 2;
    draw_rectangle(cx - a, cy - b, cx + a, cy + b, false);
    // Cutting the four corners leaves a hexagon pointed at the top and the bottom.
    call(b_gpu_set_blendmode, self, other, kBlendSubtract);
    drawing::DrawRightTriangle(cx + a, cy - b - 1, -p, q, false);
    drawing::DrawRightTriangle(cx - a - 1, cy - b - 1, p, q, false);
    drawing::DrawRightTriangle(cx + a, cy + b, -p, -q, false);
    drawing::DrawRightTriangle(cx - a - 1, cy + b, p, -q, false);
    draw_rectangle(cx - a - 1, cy + b, cx + a + 1, cy + b + 5, false);
    call(b_gpu_set_blendmode, self, other, kBlendNormal);
    call(b_surface_reset_target, self, other);
    draw_set_colour(c);
  }
  // The flashlight's mask (1024 x 1024, 4 MB) is held only while a room has a flashlight:
  // most rooms never draw one. Flashlights are made in steps and room starts, so this
  // frame's draw finds the mask ready.
  if (!instance_exists(o_flashlight)) {
    if (!SurfaceMissing(self, other, v_flashlight_mask)) {
      call(b_surface_free, self, other, global(v_flashlight_mask));
      global(v_flashlight_mask) = -1;
    }
  } else if (SurfaceMissing(self, other, v_flashlight_mask)) {
    constexpr float w = 1024, h = 1024;
    global(v_flashlight_mask) = call(b_surface_create, self, other, w, h);
    call(b_surface_set_target, self, other, global(v_flashlight_mask));
    draw_set_colour(kWhite);
    draw_set_alpha(1);
    drawing::ShaderMode(self, other, 1);
    const float cx = w * 0.5f, cy = h * 0.5f;
    const float r = float(call(b_sprite_get_height, self, other, Spr::Flashlight).Real() * 0.5);
    call(b_draw_clear_alpha, self, other, kWhite, 0);
    draw_sprite(self, Spr::Flashlight, 0, cx, cy);
    draw_rectangle(0, 0, cx - r, h, false);
    draw_rectangle(cx + r, 0, w, h, false);
    draw_rectangle(cx - r, 0, cx + r, cy - r, false);
    draw_rectangle(cx - r, cy + r, cx + r, h, false);
    call(b_surface_reset_target, self, other);
  }
  if (SurfaceMissing(self, other, v_circle_surface)) {
    global(v_circle_surface) = call(b_surface_create, self, other, 256, 256);
    call(b_surface_set_target, self, other, global(v_circle_surface));
    DrawRing(self, other, 0);
  }
  if (SurfaceMissing(self, other, v_circle_surface_dark)) {
    global(v_circle_surface_dark) = call(b_surface_create, self, other, 256, 256);
    call(b_surface_set_target, self, other, global(v_circle_surface_dark));
    call(b_draw_clear_alpha, self, other, kWhite, 0);
    DrawRing(self, other, kWhite);
  }
}
