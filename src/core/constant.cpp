/*
 * Keeps a growing list of named values and answers lookups by walking it backwards, so a later
 * entry shadows an earlier one without removing it. Additions end in Code_Constant_Add, which
 * appends to two parallel vectors. Code_Constant_InitBuiltins goes through a static table and
 * sends the rows that fit the game's flags down the same path, so builtin and declared constants
 * are found alike. Order decides who wins: what is added after the builtins overrides them, what
 * was added before is hidden by them. Code_Constant_Free releases the contents and leaves an empty
 * list that can be filled again.
 */
#include "core/constant.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/dialog_hooks.h"
#include "core/rvalue.h"

namespace {

// Two parallel vectors: names[i] and values[i] describe the same constant. They must keep the same
// length and order, because the lookups find an index in one and use it on the other without a
// further check.
struct ConstantTable {
  // Owned copies made by String_Duplicate and given back with String_Free. Never null, as a null
  // name is stored as "".
  std::vector<char*> names;
  // Owned values, released one by one with RValue_Free. The find functions hand out or copy from
  // these elements directly, so growing the vector can move what an earlier pointer referred to.
  std::vector<RValue> values;
};
// The one table behind every function below. It starts empty; the builtins are in it only after
// Code_Constant_InitBuiltins has run.
ConstantTable g_constants;

// Says when a builtin row is registered. Code_Constant_InitBuiltins tests the three restricted
// kinds by name and lets the rest through, so a new kind without a test there would behave like
// kAlways.
enum ConstantCondition { kAlways, kVersion2, kNotVersion2, kNoSteam };
// One row of the static builtin list. Rows are plain data and are never searched themselves: a
// lookup sees a row only once it has been copied into g_constants.
struct BuiltinConstant {
  // Case as written here matters to Code_Constant_FindExact: "ugc_list_VotedOn" is not found there
  // as "ugc_list_votedon", while Code_Constant_Find accepts both.
  const char* name;
  // Registered as a real whatever the constant stands for. A colour such as c_orange, 4235519, is
  // 0x40A0FF: blue 64, green 160, red 255. Whole numbers of this size are exact in a double, so
  // they survive the trip unchanged.
  double value;
  // Checked once, while the list is being registered. It is not kept in g_constants, so a flag
  // that changes later neither adds nor removes entries.
  ConstantCondition condition;
};

// In registration order. pi is stored as the float nearest to pi, widened, which is the
// value games have always compared against. The audio names appear twice on purpose:
// games and tools count on both entries.
// clang-format off
const BuiltinConstant kBuiltinConstants[] = {
    // Instance targets, truth values and π
    {"self", -1, kAlways}, {"other", -2, kAlways}, {"all", -3, kAlways}, {"noone", -4, kAlways},
    {"global", -5, kAlways}, {"local", -7, kAlways}, {"true", 1, kAlways}, {"false", 0, kAlways},
    {"pi", 3.1415927410125732, kAlways},
    // Primitive kinds
    {"pr_pointlist", 1, kAlways}, {"pr_linelist", 2, kAlways}, {"pr_linestrip", 3, kAlways},
    {"pr_trianglelist", 4, kAlways}, {"pr_trianglestrip", 5, kAlways}, {"pr_trianglefan", 6., kAlways},
    // Colours (0xBBGGRR)
    {"c_aqua", 16776960, kAlways}, {"c_black", 0, kAlways}, {"c_blue", 16711680, kAlways},
    {"c_dkgray", 4210752, kAlways}, {"c_fuchsia", 16711935, kAlways}, {"c_gray", 8421504, kAlways},
    {"c_green", 32768, kAlways}, {"c_lime", 65280, kAlways}, {"c_ltgray", 12632256, kAlways},
    {"c_maroon", 128, kAlways}, {"c_navy", 8388608, kAlways}, {"c_olive", 32896, kAlways},
    {"c_purple", 8388736, kAlways}, {"c_red", 255, kAlways}, {"c_silver", 12632256, kAlways},
    {"c_teal", 8421376, kAlways}, {"c_white", 16777215, kAlways}, {"c_yellow", 65535, kAlways},
    {"c_orange", 4235519., kAlways},
    // Blend modes
    {"bm_normal", 0, kAlways}, {"bm_add", 1, kAlways}, {"bm_max", 2, kAlways}, {"bm_subtract", 3., kAlways},
    // Blend factors
    {"bm_zero", 1, kAlways}, {"bm_one", 2, kAlways}, {"bm_src_color", 3, kAlways},
    {"bm_src_colour", 3, kAlways}, {"bm_inv_src_color", 4, kAlways}, {"bm_inv_src_colour", 4, kAlways},
    {"bm_src_alpha", 5, kAlways}, {"bm_inv_src_alpha", 6, kAlways}, {"bm_dest_alpha", 7, kAlways},
    {"bm_inv_dest_alpha", 8, kAlways}, {"bm_dest_color", 9, kAlways}, {"bm_dest_colour", 9, kAlways},
    {"bm_inv_dest_colour", 10, kAlways}, {"bm_src_alpha_sat", 11., kAlways},
    // Texture filters (version-2 flag)
    {"tf_point", 0, kVersion2}, {"tf_linear", 1, kVersion2}, {"tf_anisotropic", 2., kVersion2},
    // Mipmapping (version-2 flag)
    {"mip_off", 0, kVersion2}, {"mip_on", 1, kVersion2}, {"mip_markedonly", 2., kVersion2},
    // Audio (first registration)
    {"audio_falloff_none", 0, kAlways}, {"audio_falloff_inverse_distance", 1, kAlways},
    {"audio_falloff_inverse_distance_clamped", 2, kAlways}, {"audio_falloff_linear_distance", 3, kAlways},
    {"audio_falloff_linear_distance_clamped", 4, kAlways}, {"audio_falloff_exponent_distance", 5, kAlways},
    {"audio_falloff_exponent_distance_clamped", 6, kAlways}, {"audio_old_system", 0, kAlways},
    {"audio_new_system", 1, kAlways}, {"audio_mono", 0, kAlways}, {"audio_stereo", 1, kAlways},
    {"audio_3d", 2., kAlways},
    // Text alignment
    {"fa_left", 0, kAlways}, {"fa_center", 1, kAlways}, {"fa_right", 2, kAlways}, {"fa_top", 0, kAlways},
    {"fa_middle", 1, kAlways}, {"fa_bottom", 2., kAlways},
    // Mouse buttons
    {"mb_any", -1, kAlways}, {"mb_none", 0, kAlways}, {"mb_left", 1, kAlways}, {"mb_right", 2, kAlways},
    {"mb_middle", 3., kAlways},
    // Keys
    {"vk_nokey", 0, kAlways}, {"vk_anykey", 1, kAlways}, {"vk_enter", 13, kAlways},
    {"vk_return", 13, kAlways}, {"vk_shift", 16, kAlways}, {"vk_control", 17, kAlways},
    {"vk_alt", 18, kAlways}, {"vk_escape", 27, kAlways}, {"vk_space", 32, kAlways},
    {"vk_backspace", 8, kAlways}, {"vk_tab", 9, kAlways}, {"vk_pause", 19, kAlways},
    {"vk_printscreen", 44, kAlways}, {"vk_left", 37, kAlways}, {"vk_right", 39, kAlways},
    {"vk_up", 38, kAlways}, {"vk_down", 40, kAlways}, {"vk_home", 36, kAlways}, {"vk_end", 35, kAlways},
    {"vk_delete", 46, kAlways}, {"vk_insert", 45, kAlways}, {"vk_pageup", 33, kAlways},
    {"vk_pagedown", 34, kAlways}, {"vk_f1", 112, kAlways}, {"vk_f2", 113, kAlways}, {"vk_f3", 114, kAlways},
    {"vk_f4", 115, kAlways}, {"vk_f5", 116, kAlways}, {"vk_f6", 117, kAlways}, {"vk_f7", 118, kAlways},
    {"vk_f8", 119, kAlways}, {"vk_f9", 120, kAlways}, {"vk_f10", 121, kAlways}, {"vk_f11", 122, kAlways},
    {"vk_f12", 123, kAlways}, {"vk_numpad0", 96, kAlways}, {"vk_numpad1", 97, kAlways},
    {"vk_numpad2", 98, kAlways}, {"vk_numpad3", 99, kAlways}, {"vk_numpad4", 100, kAlways},
    {"vk_numpad5", 101, kAlways}, {"vk_numpad6", 102, kAlways}, {"vk_numpad7", 103, kAlways},
    {"vk_numpad8", 104, kAlways}, {"vk_numpad9", 105, kAlways}, {"vk_divide", 111, kAlways},
    {"vk_multiply", 106, kAlways}, {"vk_subtract", 109, kAlways}, {"vk_add", 107, kAlways},
    {"vk_decimal", 110, kAlways}, {"vk_lshift", 160, kAlways}, {"vk_lcontrol", 162, kAlways},
    {"vk_lalt", 164, kAlways}, {"vk_rshift", 161, kAlways}, {"vk_rcontrol", 163, kAlways},
    {"vk_ralt", 165., kAlways},
    // Gamepad controls
    {"gp_face1", 32769, kAlways}, {"gp_face2", 32770, kAlways}, {"gp_face3", 32771, kAlways},
    {"gp_face4", 32772, kAlways}, {"gp_shoulderl", 32773, kAlways}, {"gp_shoulderr", 32774, kAlways},
    {"gp_shoulderlb", 32775, kAlways}, {"gp_shoulderrb", 32776, kAlways}, {"gp_select", 32777, kAlways},
    {"gp_start", 32778, kAlways}, {"gp_stickl", 32779, kAlways}, {"gp_stickr", 32780, kAlways},
    {"gp_padu", 32781, kAlways}, {"gp_padd", 32782, kAlways}, {"gp_padl", 32783, kAlways},
    {"gp_padr", 32784, kAlways}, {"gp_axislh", 32785, kAlways}, {"gp_axislv", 32786, kAlways},
    {"gp_axisrh", 32787, kAlways}, {"gp_axisrv", 32788., kAlways},
    // Event types (the last three only with the version-2 flag)
    {"ev_create", 0, kAlways}, {"ev_destroy", 1, kAlways}, {"ev_clean_up", 12, kAlways},
    {"ev_step", 3, kAlways}, {"ev_alarm", 2, kAlways}, {"ev_keyboard", 5, kAlways}, {"ev_mouse", 6, kAlways},
    {"ev_collision", 4, kAlways}, {"ev_other", 7, kAlways}, {"ev_draw", 8, kAlways},
    {"ev_keypress", 9, kAlways}, {"ev_keyrelease", 10, kAlways}, {"ev_trigger", 11, kAlways},
    {"ev_cleanup", 12, kVersion2}, {"ev_gesture", 13, kVersion2}, {"ev_pre_create", 14., kVersion2},
    // Mouse, joystick and global mouse event numbers
    {"ev_left_button", 0, kAlways}, {"ev_right_button", 1, kAlways}, {"ev_middle_button", 2, kAlways},
    {"ev_no_button", 3, kAlways}, {"ev_left_press", 4, kAlways}, {"ev_right_press", 5, kAlways},
    {"ev_middle_press", 6, kAlways}, {"ev_left_release", 7, kAlways}, {"ev_right_release", 8, kAlways},
    {"ev_middle_release", 9, kAlways}, {"ev_mouse_enter", 10, kAlways}, {"ev_mouse_leave", 11, kAlways},
    {"ev_global_press", 12, kAlways}, {"ev_global_release", 13, kAlways}, {"ev_joystick1_left", 16, kAlways},
    {"ev_joystick1_right", 17, kAlways}, {"ev_joystick1_up", 18, kAlways},
    {"ev_joystick1_down", 19, kAlways}, {"ev_joystick1_button1", 21, kAlways},
    {"ev_joystick1_button2", 22, kAlways}, {"ev_joystick1_button3", 23, kAlways},
    {"ev_joystick1_button4", 24, kAlways}, {"ev_joystick1_button5", 25, kAlways},
    {"ev_joystick1_button6", 26, kAlways}, {"ev_joystick1_button7", 27, kAlways},
    {"ev_joystick1_button8", 28, kAlways}, {"ev_joystick2_left", 31, kAlways},
    {"ev_joystick2_right", 32, kAlways}, {"ev_joystick2_up", 33, kAlways},
    {"ev_joystick2_down", 34, kAlways}, {"ev_joystick2_button1", 36, kAlways},
    {"ev_joystick2_button2", 37, kAlways}, {"ev_joystick2_button3", 38, kAlways},
    {"ev_joystick2_button4", 39, kAlways}, {"ev_joystick2_button5", 40, kAlways},
    {"ev_joystick2_button6", 41, kAlways}, {"ev_joystick2_button7", 42, kAlways},
    {"ev_joystick2_button8", 43, kAlways}, {"ev_global_left_button", 50, kAlways},
    {"ev_global_right_button", 51, kAlways}, {"ev_global_middle_button", 52, kAlways},
    {"ev_global_left_press", 53, kAlways}, {"ev_global_right_press", 54, kAlways},
    {"ev_global_middle_press", 55, kAlways}, {"ev_global_left_release", 56, kAlways},
    {"ev_global_right_release", 57, kAlways}, {"ev_global_middle_release", 58, kAlways},
    {"ev_mouse_wheel_up", 60, kAlways}, {"ev_mouse_wheel_down", 61., kAlways},
    // Other event numbers
    {"ev_outside", 0, kAlways}, {"ev_boundary", 1, kAlways}, {"ev_game_start", 2, kAlways},
    {"ev_game_end", 3, kAlways}, {"ev_room_start", 4, kAlways}, {"ev_room_end", 5, kAlways},
    {"ev_no_more_lives", 6, kAlways}, {"ev_animation_end", 7, kAlways}, {"ev_end_of_path", 8, kAlways},
    {"ev_no_more_health", 9, kAlways}, {"ev_user0", 10, kAlways}, {"ev_user1", 11, kAlways},
    {"ev_user2", 12, kAlways}, {"ev_user3", 13, kAlways}, {"ev_user4", 14, kAlways},
    {"ev_user5", 15, kAlways}, {"ev_user6", 16, kAlways}, {"ev_user7", 17, kAlways},
    {"ev_user8", 18, kAlways}, {"ev_user9", 19, kAlways}, {"ev_user10", 20, kAlways},
    {"ev_user11", 21, kAlways}, {"ev_user12", 22, kAlways}, {"ev_user13", 23, kAlways},
    {"ev_user14", 24, kAlways}, {"ev_user15", 25, kAlways}, {"ev_close_button", 30., kAlways},
    // Step event numbers
    {"ev_step_normal", 0, kAlways}, {"ev_step_begin", 1, kAlways}, {"ev_step_end", 2., kAlways},
    // Gesture event numbers (version-2 flag)
    {"ev_gesture_tap", 0, kVersion2}, {"ev_gesture_double_tap", 1, kVersion2},
    {"ev_gesture_drag_start", 2, kVersion2}, {"ev_gesture_dragging", 3, kVersion2},
    {"ev_gesture_drag_end", 4, kVersion2}, {"ev_gesture_flick", 5, kVersion2},
    {"ev_gesture_pinch_start", 6, kVersion2}, {"ev_gesture_pinch_in", 7, kVersion2},
    {"ev_gesture_pinch_out", 8, kVersion2}, {"ev_gesture_pinch_end", 9, kVersion2},
    {"ev_gesture_rotate_start", 10, kVersion2}, {"ev_gesture_rotating", 11, kVersion2},
    {"ev_gesture_rotate_end", 12, kVersion2}, {"ev_global_gesture_tap", 64, kVersion2},
    {"ev_global_gesture_double_tap", 65, kVersion2}, {"ev_global_gesture_drag_start", 66, kVersion2},
    {"ev_global_gesture_dragging", 67, kVersion2}, {"ev_global_gesture_drag_end", 68, kVersion2},
    {"ev_global_gesture_flick", 69, kVersion2}, {"ev_global_gesture_pinch_start", 70, kVersion2},
    {"ev_global_gesture_pinch_in", 71, kVersion2}, {"ev_global_gesture_pinch_out", 72, kVersion2},
    {"ev_global_gesture_pinch_end", 73, kVersion2}, {"ev_global_gesture_rotate_start", 74, kVersion2},
    {"ev_global_gesture_rotating", 75, kVersion2}, {"ev_global_gesture_rotate_end", 76., kVersion2},
    // Asynchronous and GUI event numbers
    {"ev_async", 62, kAlways}, {"ev_dialog", 63, kAlways}, {"ev_gui", 64, kAlways},
    {"ev_cloud", 67, kAlways}, {"ev_networking", 68, kAlways}, {"ev_steam", 69, kAlways},
    {"ev_social", 70, kAlways}, {"ev_push_notification", 71, kAlways}, {"ev_save_load", 72, kAlways},
    {"ev_audio_recording", 73, kAlways}, {"ev_audio_playback", 74, kAlways},
    {"ev_system_event", 75., kAlways},
    // External call types (the last two only without the Steam flag)
    {"ty_real", 0, kAlways}, {"ty_string", 1, kAlways}, {"dll_cdecl", 0, kNoSteam},
    {"dll_stdcall", 1., kNoSteam},
    // File attributes
    {"fa_readonly", 1, kAlways}, {"fa_hidden", 2, kAlways}, {"fa_sysfile", 4, kAlways},
    {"fa_volumeid", 8, kAlways}, {"fa_directory", 16, kAlways}, {"fa_archive", 32., kAlways},
    // Cursors
    {"cr_default", 0, kAlways}, {"cr_none", -1, kAlways}, {"cr_arrow", -2, kAlways},
    {"cr_cross", -3, kAlways}, {"cr_beam", -4, kAlways}, {"cr_size_nesw", -6, kAlways},
    {"cr_size_ns", -7, kAlways}, {"cr_size_nwse", -8, kAlways}, {"cr_size_we", -9, kAlways},
    {"cr_uparrow", -10, kAlways}, {"cr_hourglass", -11, kAlways}, {"cr_drag", -12, kAlways},
    {"cr_nodrop", -13, kAlways}, {"cr_hsplit", -14, kAlways}, {"cr_vsplit", -15, kAlways},
    {"cr_multidrag", -16, kAlways}, {"cr_sqlwait", -17, kAlways}, {"cr_no", -18, kAlways},
    {"cr_appstart", -19, kAlways}, {"cr_help", -20, kAlways}, {"cr_handpoint", -21, kAlways},
    {"cr_size_all", -22., kAlways},
    // Particle shapes
    {"pt_shape_pixel", 0, kAlways}, {"pt_shape_disk", 1, kAlways}, {"pt_shape_square", 2, kAlways},
    {"pt_shape_line", 3, kAlways}, {"pt_shape_star", 4, kAlways}, {"pt_shape_circle", 5, kAlways},
    {"pt_shape_ring", 6, kAlways}, {"pt_shape_sphere", 7, kAlways}, {"pt_shape_flare", 8, kAlways},
    {"pt_shape_spark", 9, kAlways}, {"pt_shape_explosion", 10, kAlways}, {"pt_shape_cloud", 11, kAlways},
    {"pt_shape_smoke", 12, kAlways}, {"pt_shape_snow", 13., kAlways},
    // Particle distributions, emitter shapes, forces, deflection and changers
    {"ps_distr_linear", 0, kAlways}, {"ps_distr_gaussian", 1, kAlways}, {"ps_distr_invgaussian", 2, kAlways},
    {"ps_shape_rectangle", 0, kAlways}, {"ps_shape_ellipse", 1, kAlways}, {"ps_shape_diamond", 2, kAlways},
    {"ps_shape_line", 3, kAlways}, {"ps_force_constant", 0, kAlways}, {"ps_force_linear", 1, kAlways},
    {"ps_force_quadratic", 2, kAlways}, {"ps_deflect_vertical", 0, kAlways},
    {"ps_deflect_horizontal", 1, kAlways}, {"ps_change_all", 0, kAlways}, {"ps_change_shape", 1, kAlways},
    {"ps_change_motion", 2., kAlways},
    // Effects
    {"ef_explosion", 0, kAlways}, {"ef_ring", 1, kAlways}, {"ef_ellipse", 2, kAlways},
    {"ef_firework", 3, kAlways}, {"ef_smoke", 4, kAlways}, {"ef_smokeup", 5, kAlways},
    {"ef_star", 6, kAlways}, {"ef_spark", 7, kAlways}, {"ef_flare", 8, kAlways}, {"ef_cloud", 9, kAlways},
    {"ef_rain", 10, kAlways}, {"ef_snow", 11., kAlways},
    // Display orientations
    {"display_landscape", 0, kAlways}, {"display_portrait", 1, kAlways},
    {"display_landscape_flipped", 2, kAlways}, {"display_portrait_flipped", 3., kAlways},
    // Operating systems (os_psp only without the version-2 flag)
    {"os_unknown", -1, kAlways}, {"os_win32", 0, kAlways}, {"os_windows", 0, kAlways},
    {"os_macosx", 1, kAlways}, {"os_psp", 2, kNotVersion2}, {"os_ios", 3, kAlways},
    {"os_android", 4, kAlways}, {"os_symbian", 5, kAlways}, {"os_linux", 6, kAlways},
    {"os_winphone", 7, kAlways}, {"os_tizen", 8, kAlways}, {"os_win8native", 9, kAlways},
    {"os_wiiu", 10, kAlways}, {"os_3ds", 11, kAlways}, {"os_psvita", 12, kAlways}, {"os_bb10", 13, kAlways},
    {"os_ps4", 14, kAlways}, {"os_xboxone", 15, kAlways}, {"os_ps3", 16, kAlways},
    {"os_xbox360", 17, kAlways}, {"os_uwp", 18, kAlways}, {"os_tvos", 20., kAlways},
    // Physics joint properties
    {"phy_joint_anchor_1_x", 0, kAlways}, {"phy_joint_anchor_1_y", 1, kAlways},
    {"phy_joint_anchor_2_x", 2, kAlways}, {"phy_joint_anchor_2_y", 3, kAlways},
    {"phy_joint_reaction_force_x", 4, kAlways}, {"phy_joint_reaction_force_y", 5, kAlways},
    {"phy_joint_reaction_torque", 6, kAlways}, {"phy_joint_angle", 8, kAlways},
    {"phy_joint_motor_speed", 7, kAlways}, {"phy_joint_motor_torque", 9, kAlways},
    {"phy_joint_max_motor_torque", 10, kAlways}, {"phy_joint_translation", 11, kAlways},
    {"phy_joint_speed", 12, kAlways}, {"phy_joint_motor_force", 13, kAlways},
    {"phy_joint_max_motor_force", 14, kAlways}, {"phy_joint_length_1", 15, kAlways},
    {"phy_joint_length_2", 16, kAlways}, {"phy_joint_damping_ratio", 17, kAlways},
    {"phy_joint_frequency", 18., kAlways},
    // Physics debug drawing flags
    {"phy_debug_render_shapes", 1, kAlways}, {"phy_debug_render_joints", 2, kAlways},
    {"phy_debug_render_coms", 4, kAlways}, {"phy_debug_render_aabb", 8, kAlways},
    {"phy_debug_render_obb", 16, kAlways}, {"phy_debug_render_core_shapes", 32, kAlways},
    {"phy_debug_render_collision_pairs", 64., kAlways},
    // Audio (second registration, same values)
    {"audio_falloff_none", 0, kAlways}, {"audio_falloff_inverse_distance", 1, kAlways},
    {"audio_falloff_inverse_distance_clamped", 2, kAlways}, {"audio_falloff_linear_distance", 3, kAlways},
    {"audio_falloff_linear_distance_clamped", 4, kAlways}, {"audio_falloff_exponent_distance", 5, kAlways},
    {"audio_falloff_exponent_distance_clamped", 6, kAlways}, {"audio_old_system", 0, kAlways},
    {"audio_new_system", 1, kAlways}, {"audio_mono", 0, kAlways}, {"audio_stereo", 1, kAlways},
    {"audio_3d", 2., kAlways},
    // Matrices
    {"matrix_view", 0, kAlways}, {"matrix_projection", 1, kAlways}, {"matrix_world", 2., kAlways},
    // Steam overlay, leaderboards and workshop
    {"ov_friends", 0, kAlways}, {"ov_community", 1, kAlways}, {"ov_players", 2, kAlways},
    {"ov_settings", 3, kAlways}, {"ov_gamegroup", 4, kAlways}, {"ov_achievements", 5, kAlways},
    {"lb_sort_none", 0, kAlways}, {"lb_sort_ascending", 1, kAlways}, {"lb_sort_descending", 2, kAlways},
    {"lb_disp_none", 0, kAlways}, {"lb_disp_numeric", 1, kAlways}, {"lb_disp_time_sec", 2, kAlways},
    {"lb_disp_time_ms", 3, kAlways}, {"ugc_result_success", 1, kAlways},
    {"ugc_filetype_community", 0, kAlways}, {"ugc_filetype_microtrans", 1, kAlways},
    {"ugc_visibility_public", 0, kAlways}, {"ugc_visibility_friends_only", 1, kAlways},
    {"ugc_visibility_private", 2, kAlways}, {"ugc_query_RankedByVote", 0, kAlways},
    {"ugc_query_RankedByPublicationDate", 1, kAlways},
    {"ugc_query_AcceptedForGameRankedByAcceptanceDate", 2, kAlways}, {"ugc_query_RankedByTrend", 3, kAlways},
    {"ugc_query_FavoritedByFriendsRankedByPublicationDate", 4, kAlways},
    {"ugc_query_CreatedByFriendsRankedByPublicationDate", 5, kAlways},
    {"ugc_query_RankedByNumTimesReported", 6, kAlways},
    {"ugc_query_CreatedByFollowedUsersRankedByPublicationDate", 7, kAlways},
    {"ugc_query_NotYetRated", 8, kAlways}, {"ugc_query_RankedByTotalVotesAsc", 9, kAlways},
    {"ugc_query_RankedByVotesUp", 10, kAlways}, {"ugc_query_RankedByTextSearch", 11, kAlways},
    {"ugc_sortorder_CreationOrderDesc", 0, kAlways}, {"ugc_sortorder_CreationOrderAsc", 1, kAlways},
    {"ugc_sortorder_TitleAsc", 2, kAlways}, {"ugc_sortorder_LastUpdatedDesc", 3, kAlways},
    {"ugc_sortorder_SubscriptionDateDesc", 4, kAlways}, {"ugc_sortorder_VoteScoreDesc", 5, kAlways},
    {"ugc_sortorder_ForModeration", 6, kAlways}, {"ugc_list_Published", 0, kAlways},
    {"ugc_list_VotedOn", 1, kAlways}, {"ugc_list_VotedUp", 2, kAlways}, {"ugc_list_VotedDown", 3, kAlways},
    {"ugc_list_WillVoteLater", 4, kAlways}, {"ugc_list_Favorited", 5, kAlways},
    {"ugc_list_Subscribed", 6, kAlways}, {"ugc_list_UsedOrPlayed", 7, kAlways},
    {"ugc_list_Followed", 8, kAlways}, {"ugc_match_Items", 0, kAlways}, {"ugc_match_Items_Mtx", 1, kAlways},
    {"ugc_match_Items_ReadyToUse", 2, kAlways}, {"ugc_match_Collections", 3, kAlways},
    {"ugc_match_Artwork", 4, kAlways}, {"ugc_match_Videos", 5, kAlways},
    {"ugc_match_Screenshots", 6, kAlways}, {"ugc_match_AllGuides", 7, kAlways},
    {"ugc_match_WebGuides", 8, kAlways}, {"ugc_match_IntegratedGuides", 9, kAlways},
    {"ugc_match_UsableInGame", 10, kAlways}, {"ugc_match_ControllerBindings", 11., kAlways},
    // Time zones
    {"timezone_local", 0, kAlways}, {"timezone_utc", 1., kAlways},
    // Buffers
    {"buffer_fixed", 0, kAlways}, {"buffer_grow", 1, kAlways}, {"buffer_wrap", 2, kAlways},
    {"buffer_fast", 3, kAlways}, {"buffer_vbuffer", 4, kAlways}, {"buffer_u8", 1, kAlways},
    {"buffer_s8", 2, kAlways}, {"buffer_u16", 3, kAlways}, {"buffer_s16", 4, kAlways},
    {"buffer_u32", 5, kAlways}, {"buffer_s32", 6, kAlways}, {"buffer_f16", 7, kAlways},
    {"buffer_f32", 8, kAlways}, {"buffer_f64", 9, kAlways}, {"buffer_bool", 10, kAlways},
    {"buffer_string", 11, kAlways}, {"buffer_u64", 12, kAlways}, {"buffer_text", 13, kAlways},
    {"buffer_seek_start", 0, kAlways}, {"buffer_seek_relative", 1, kAlways}, {"buffer_seek_end", 2, kAlways},
    {"buffer_surface_copy", 0., kAlways},
};
// clang-format on

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Compares byte by byte in step, folding just A-Z, independent of the locale. Bytes above 127 must
// match exactly, so accented letters in different case count as different. Both pointers must be
// non-null and NUL-terminated.
bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Unsigned bytes keep the range tests and the comparison free of sign trouble where plain char
    // is signed.
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    // Upper and lower case lie 32 apart in ASCII: 'A' is 65 and becomes 97, 'a'. Digits and "_"
    // fall outside the range and stay as they are.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    // Also settles names of different length: "vk" against "vk_up" compares 0 with '_' at the
    // third byte and stops, so neither string is read past its end.
    if (x != y) return false;
    // The bytes are equal here, so a zero in x means both names ended together.
    if (x == 0) return true;
  }
}

// A byte taken as signed: space, control characters and every byte above 127.
bool IsTrimmed(char c) { return static_cast<signed char>(c) <= 32; }

}  // namespace

// The single place where the table grows. The name is taken as it comes, with no check of its
// characters and no search for an earlier entry; a repeated name simply adds another one. Adding
// may move the values, so a pointer from Code_Constant_Find must not be held across this call.
void Code_Constant_Add(const char* name, const RValue* value) {
  // The table needs its own copy, since callers pass short-lived buffers, such as the trimmed
  // string in Code_Constant_AddText. Replacing null by "" lets the lookups compare without testing
  // each entry.
  g_constants.names.push_back(String_Duplicate(name ? name : ""));
  RValue copy;
  // Gives the entry a defined state before anything is copied into it. With a null value pointer
  // it stays undefined, and the name still gets a matching slot in values.
  RValue_MakeUndefined(&copy);
  if (value) RValue_Copy(&copy, value);
  // No RValue_Free follows for the local: what it holds now belongs to the table's element, and
  // Code_Constant_Free releases it there. Freeing it here as well would release it twice.
  g_constants.values.push_back(copy);
}

// Wraps the number in a temporary RValue. The temporary may go out of scope at once because
// Code_Constant_Add keeps a copy, not the pointer.
void Code_Constant_AddReal(const char* name, double value) {
  RValue v;
  RValue_MakeReal(&v, value);
  Code_Constant_Add(name, &v);
}

// Accepts ASCII identifiers only: "_hp2" passes, "2hp" fails on its first character and "max hp"
// on the space. Null and "" are invalid. It looks at spelling alone, so a name already in the
// table is still valid.
bool Code_Constant_IsValidName(const char* name) {
  if (!name || !*name) return false;
  // Read as unsigned, so bytes above 127 compare as large numbers, fall outside each range and
  // make the name invalid.
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  // The first character is tested apart from the others because a digit is refused here but
  // allowed from the second position on.
  if (!IsLetter(*p) && *p != '_') return false;
  // Starts at the second character. A one-letter name reaches the terminator immediately and is
  // accepted.
  for (++p; *p; ++p) {
    if (!IsLetter(*p) && *p != '_' && !(*p >= '0' && *p <= '9')) return false;
  }
  return true;
}

// Trims, validates, then registers. Nothing is added unless the name passes, so a false result
// leaves the table as it was. An existing constant of the same name is not refused: the new entry,
// with value 0, hides it from then on.
bool Code_Constant_AddText(const char* name, const char* /*valueText*/) {
  // A null name is treated as "", which then fails the validity check and is reported like any
  // other bad name.
  const char* begin = name ? name : "";
  // One past the last character. The two loops move begin and end towards each other and stop when
  // they meet, so a name made up of blanks ends as an empty range. UTF-8 "é" is the bytes C3 and
  // A9, -61 and -87 when signed, so "éhp " is cut down to "hp".
  const char* end = begin + std::strlen(begin);
  while (begin < end && IsTrimmed(*begin)) ++begin;
  while (end > begin && IsTrimmed(end[-1])) --end;
  // Copies the range because end no longer points at a terminator, while the functions called
  // below expect a C string. The caller's text is not modified.
  const std::string trimmed(begin, static_cast<size_t>(end - begin));
  // Trimming touches the ends only, so a blank or a non-ASCII byte between two letters is still
  // there and makes the name fail.
  if (!Code_Constant_IsValidName(trimmed.c_str())) {
    char text[1024];
    // snprintf bounds the text to the buffer: a very long name is cut so that the message with its
    // terminator fits in 1024 bytes. The message shows the trimmed name, not the one passed in.
    snprintf(text, sizeof text, "Constant name %s  is not valid.", trimmed.c_str());
    // Goes through the dialog hook instead of calling a dialog directly, so whatever is installed
    // there decides how the message appears.
    g_DialogHooks.message(text);
    return false;
  }
  Code_Constant_AddReal(trimmed.c_str(), 0.0);
  return true;
}

// Linear search from the end, so its cost grows with the table and an absent name is compared with
// each entry. The result points into the table: it stays usable only until the next addition or
// Code_Constant_Free, and the caller must not release it.
const RValue* Code_Constant_Find(const char* name) {
  if (!name) return nullptr;
  // Tests before decrementing, which suits an unsigned index: with 3 entries i takes 2, 1, 0, and
  // with none the body is never entered.
  for (size_t i = g_constants.names.size(); i-- > 0;) {
    // The first hit is the newest. For "audio_3d", registered twice, this is the second
    // registration; both hold 2.
    if (EqualNoCase(g_constants.names[i], name)) return &g_constants.values[i];
  }
  return nullptr;
}

// Unlike Code_Constant_Find it hands over a copy, which stays valid when the table changes and is
// the caller's to release. "C_WHITE" finds c_white there but not here.
bool Code_Constant_FindExact(const char* name, RValue* result) {
  // Leaves before result is touched, as does the case of an absent name, so the caller keeps its
  // old value whenever this returns false.
  if (!name) return false;
  for (size_t i = g_constants.names.size(); i-- > 0;) {
    if (std::strcmp(g_constants.names[i], name) == 0) {
      // Releases what result held before it is overwritten. The caller must therefore pass an
      // initialised RValue, for instance an undefined one; leftover stack bytes would be freed as
      // if they were a value.
      RValue_Free(result);
      RValue_Copy(result, &g_constants.values[i]);
      return true;
    }
  }
  return false;
}

// Appends and never clears, so a second call without Code_Constant_Free in between would register
// the list twice. Constants that should override a builtin have to be added after this call.
void Code_Constant_InitBuiltins(bool version2, bool steam) {
  // Makes room beyond what is already there, so registering the list does not reallocate again and
  // again. The figure is a capacity, not a limit: the vectors still grow if more is added.
  g_constants.names.reserve(g_constants.names.size() + 640);
  g_constants.values.reserve(g_constants.values.size() + 640);
  // Table order becomes index order, which Code_Constant_Name exposes, apart from the gaps closed
  // by skipped rows.
  for (const BuiltinConstant& c : kBuiltinConstants) {
    // Each test names the case that drops a row. With version2 true and steam false, tf_point is
    // kept, os_psp is skipped and dll_cdecl is kept; with both flags reversed the three outcomes
    // are reversed too.
    if ((c.condition == kVersion2 && !version2) || (c.condition == kNotVersion2 && version2) ||
        (c.condition == kNoSteam && steam))
      continue;
    // Takes the same path as a game's own constants, so the name is duplicated and
    // Code_Constant_Free can treat all entries alike.
    Code_Constant_AddReal(c.name, c.value);
  }
}

// Invalidates pointers handed out by Code_Constant_Find and Code_Constant_Name. Copies made by
// Code_Constant_FindExact are not affected.
void Code_Constant_Free() {
  // The vector holds bare pointers, so emptying it would not give the strings back; they have to
  // be released first.
  for (char* name : g_constants.names) String_Free(name);
  for (RValue& v : g_constants.values) RValue_Free(&v);
  // Both vectors are emptied together, which keeps them in step. The count is then 0, so a
  // repeated call has nothing to release and new constants start at index 0.
  g_constants.names = {};
  g_constants.values = {};
}

// Counts entries, not distinct names: a name registered twice is counted twice.
int32_t Code_Constant_Count() { return static_cast<int32_t>(g_constants.names.size()); }

// Together with Code_Constant_Count this lists the table from oldest to newest, shadowed entries
// included. The string belongs to the table and must not be freed by the caller.
const char* Code_Constant_Name(int32_t index) {
  // The sign is tested before the cast; -1 turned into size_t would become a huge index.
  return index >= 0 && index < Code_Constant_Count() ? g_constants.names[static_cast<size_t>(index)] : nullptr;
}

