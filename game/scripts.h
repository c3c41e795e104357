// The game's scripts. Game code calls each as a typed C++ function, declared in its
// subsystem's header below; the 119 twl_Script_... entries further down are what the
// function table binds: each unboxes its arguments and calls the typed function.
#pragma once

#include "autoplay/autoplay_scripts.h"
#include "controller/controller_scripts.h"
#include "drawing/drawing_scripts.h"
#include "input/input_scripts.h"
#include "menus/menu_scripts.h"
#include "puzzle/puzzle_scripts.h"
#include "settings/settings_scripts.h"

class CInstance;
struct RValue;

RValue& twl_Script___background_get_colour(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script___background_get_colour_element(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script___background_set_colour(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script___background_set_element(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script___background_set_showcolour(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script___init_action(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script___init_background(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script___init_global(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_achievement(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_add_level_def(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_addcursorhover(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_anykey_check(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_apply_bright(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_apply_cursor(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_apply_music(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_apply_mute(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_apply_sfx(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_array_push(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_array_randomindex(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_array_remove(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_array_remove_2d(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_bezier_curve_point_find(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_btn_released(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_calculate_scale(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_calculate_zoomscale(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_chooseshufflelevel(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_cl_background(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_cl_main(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_cl_subtlebg(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_cl_subtlemain(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_countcompleteddifficulties(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_create_moving_object(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_creditsend(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_delete_save_file(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_difficulty(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_disable_distractions(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_bezier(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_bezier_rotated(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_circle_curve(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_jastrov_shape(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_keyicon(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_keyremap_key(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_line_rotated(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_pie(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_rectangle_int(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_rectangle_rotated(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_settingicon(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_sprite_repeat(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_draw_tri(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_drawtxtoutline(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_endlessUnlocked(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_even(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_focus(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_focus_check_keyrepeat(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_focus_wrap_leftright(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_focus_wrap_updown(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_get_bg_color(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_get_save_location(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_gif_asksave(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_handle_command_flags(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_in_focus(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_inbrowser(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_initvalues(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_input_clear(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_input_keys(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_input_mouse(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_is_autoplaying(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_key_basicmap(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_key_check(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_key_defaultmap(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_key_to_icon(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_key_to_string(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_lazybitshift(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_load(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_load_bool_setting(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_load_translation(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_mapping_change(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_mapping_drawstateicon(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_mapping_load(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_mapping_log(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_mapping_save(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_menustate(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_move_focus(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_overwrite_scale(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_point_in_rotated_rectangle(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_pragma(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_randbase(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_removecursorhover(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_rescale_ui(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_save(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_savescore(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_schoose(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_schoose_object(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_scr_applyclipshader(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_scr_credits(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_scr_queuemusic(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_scr_shownumber(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_scr_validate(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_set_bg_color(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_set_shuffle_distractions(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_settingsmenu(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_settingstoggle_effect(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_shader(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_shadermode(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_sirandom(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_sirandom_range(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_sound_pitch(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_srand(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_srandom(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_srandom_range(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_stringtogether(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_toggle_endless(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_toggle_fullscreen(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_transition_active(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_translation_default(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_translation_dutch(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_update_analogue_button(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_update_controller_state(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& twl_Script_update_digital_button(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
