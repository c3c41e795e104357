// Glimmerfold's function table: row i runs code unit i of the game's data file. This file
// alone knows the row order; the data-file generator (game/data) writes the code units,
// the scripts, the objects' events, the rooms' instance codes and the game-start list
// from these rows, so the game and its data cannot drift apart.
//
// Order: the 119 scripts by name (script i is code unit i), the objects' events by object
// index, then event type and number; the level-select room's ten instance codes, the
// Ebbinghaus room's seven, and the two game-start scripts.
//
// A row's function lives in its subsystem's files, under the row's name.
#include "game_table.h"

#include "core/error.h"
#include "core/rvalue.h"
#include "gamedata/code_table.h"
#include "kit/builtins.h"
#include "kit/instances.h"
#include "kit/vars.h"
#include "autoplay/autoplay_events.h"
#include "menus/menu_events.h"
#include "previews/preview_events.h"
#include "levels/size_motion/size_motion_events.h"
#include "puzzle/puzzle_events.h"
#include "settings/settings_events.h"
#include "scripts.h"

// ---- rows written in their subsystems' files -------------------------------------------------
#define GAME_EVENT_DECL(name) void name(CInstance* self, CInstance* other);
// The controller's events and its carrier of sound effects (game/controller).
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Create_0)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Destroy_0)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Alarm_0)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Step_1)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Step_0)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Mouse_53)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Other_3)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Other_4)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Other_5)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Draw_72)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_116)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_115)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_113)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_109)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_107)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_49)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_50)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_51)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_52)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_53)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_54)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_55)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_45)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_118)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_119)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_120)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_121)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_122)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_KeyPress_123)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Alarm_7)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Alarm_9)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Alarm_8)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Alarm_10)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Alarm_11)
GAME_EVENT_DECL(twl_Object_o_spatialAudio_Create_0)
GAME_EVENT_DECL(twl_Object_o_spatialAudio_Step_0)
GAME_EVENT_DECL(twl_Object_o_spatialAudio_Destroy_0)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Other_72)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Draw_64)
GAME_EVENT_DECL(twl_Object_o_KORVATEL_Draw_75)
// Every object's Pre-Create (precreate.cpp) and the game-start scripts (game_start.cpp).
GAME_EVENT_DECL(twl_Object_o_KORVATEL_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_levelselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_levelsparent_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_hermannselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_tutorialselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_shuffleselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_mullerselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_tillusionselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_contourselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_zollnerselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_ebbingselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_colorillusionselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_checkergridselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_anomalousselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_ponzoselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_poggenselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_pinnaselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_cornsweetselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_flashlagselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_leveltemplate_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_cafewallselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_ehrensteinselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_levelselecttoggler_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_jastrovselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_munkerselect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_bridgex_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_bridgey_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_bridgez_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_credits_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_normalmode_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_endlessmode_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_baseslider_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_brightnessslider_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_difficultyslider_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_smallslider_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_musicslider_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_sfxslider_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_zoomslider_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_settingsbackground_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_audiotoggle_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_darkmodetoggle_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_unlockalltoggle_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_cursortoggle_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_deletebutton_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_numbertoggle_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_fullscreentoggle_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_close_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_keymapredirect_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_creditstoggle_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_settingstoggle_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_brightnessguide_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_settingenable_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_settingdisable_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_hermannbrighttest_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_softtransition_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_mullerlyercontrol_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_MLline_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_hermanncontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_scintdot_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_HermannDistraction_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_HermannShadow_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_zollnercontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_zollnerarrow_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_decozollnerarrow_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_colorcontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_colorparent_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_ebbinghauscontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_ebbinghaus_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_checkercontrol_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_checkergridsquare_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_tcontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_tline_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_contourcontrol_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_contourobject_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_anomalouscontrol_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_anomalouscircle_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_flashlight_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_ponzocontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_ponzotarget_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_poggenline_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_poggencontrol_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_watercolor_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_watercontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_cornsweet_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_corncontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_movingring_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_flashlag_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_flashcontrol_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_jastrovobject_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_jastrovcontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_ehrenstein_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_ehrencontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_cafewall_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_cafewallcontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_decocafewall_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_munkerline_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_munkercontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_shapescontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_shape_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_tutorialcolorcontroller_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_colortut_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_tutorialmousehint_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_tutorialkeyhint_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_tutorialbuttonhint_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_blockerorb_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_difftoggler_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_jailbars_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_decologo_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_topbackground_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_bottombackground_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_focus_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_ripple_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_promptcontinue_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_prompttakebreak_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_difficultytoggle_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_loading_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_validation_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_backbutton_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_gifrecord_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_transition_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_keymapmenu_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_keymapbutton_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_keymapreset_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_spatialAudio_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_interactableparent_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_controllerparent_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_autoQA_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_enableshuffle_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_shader_startofframe_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_shader_drawbg_PreCreate_0)
GAME_EVENT_DECL(twl_Object_o_thankyou_PreCreate_0)
// The shader objects' blending switches (drawing/shaders.cpp).
GAME_EVENT_DECL(twl_Object_o_shader_startofframe_Draw_0)
GAME_EVENT_DECL(twl_Object_o_shader_startofframe_Draw_73)
GAME_EVENT_DECL(twl_Object_o_shader_startofframe_Draw_74)
GAME_EVENT_DECL(twl_Object_o_shader_drawbg_Draw_0)
GAME_EVENT_DECL(twl_Object_o_shader_drawbg_Draw_73)
GAME_EVENT_DECL(twl_GlobalScript_0)
GAME_EVENT_DECL(twl_GlobalScript_1)
// The focus manager (game/input).
GAME_EVENT_DECL(twl_Object_o_focus_Create_0)
GAME_EVENT_DECL(twl_Object_o_focus_Alarm_0)
GAME_EVENT_DECL(twl_Object_o_focus_Step_0)
GAME_EVENT_DECL(twl_Object_o_focus_Other_4)
GAME_EVENT_DECL(twl_Object_o_focus_Other_5)
GAME_EVENT_DECL(twl_Object_o_focus_Other_10)
GAME_EVENT_DECL(twl_Object_o_focus_Other_11)
GAME_EVENT_DECL(twl_Object_o_focus_Draw_0)
GAME_EVENT_DECL(twl_Object_o_focus_Draw_73)
GAME_EVENT_DECL(twl_Object_o_focus_Draw_75)
// The key-map menu, its rows and its reset button (game/input).
GAME_EVENT_DECL(twl_Object_o_keymapmenu_Create_0)
GAME_EVENT_DECL(twl_Object_o_keymapmenu_Alarm_0)
GAME_EVENT_DECL(twl_Object_o_keymapmenu_Step_1)
GAME_EVENT_DECL(twl_Object_o_keymapmenu_Other_5)
GAME_EVENT_DECL(twl_Object_o_keymapmenu_Other_10)
GAME_EVENT_DECL(twl_Object_o_keymapmenu_Other_11)
GAME_EVENT_DECL(twl_Object_o_keymapmenu_Draw_0)
GAME_EVENT_DECL(twl_Object_o_keymapbutton_Create_0)
GAME_EVENT_DECL(twl_Object_o_keymapbutton_Step_0)
GAME_EVENT_DECL(twl_Object_o_keymapbutton_Other_10)
GAME_EVENT_DECL(twl_Object_o_keymapbutton_Other_11)
GAME_EVENT_DECL(twl_Object_o_keymapreset_Create_0)
GAME_EVENT_DECL(twl_Object_o_keymapreset_Step_0)
GAME_EVENT_DECL(twl_Object_o_keymapreset_Other_5)
GAME_EVENT_DECL(twl_Object_o_keymapreset_Other_11)
GAME_EVENT_DECL(twl_Object_o_keymapreset_Draw_0)
// The geometric illusion levels (game/levels/geometric).
GAME_EVENT_DECL(twl_Object_o_zollnercontroller_Create_0)
GAME_EVENT_DECL(twl_Object_o_zollnercontroller_Step_0)
GAME_EVENT_DECL(twl_Object_o_zollnercontroller_Other_10)
GAME_EVENT_DECL(twl_Object_o_zollnercontroller_Draw_0)
GAME_EVENT_DECL(twl_Object_o_zollnerarrow_Create_0)
GAME_EVENT_DECL(twl_Object_o_zollnerarrow_Step_0)
GAME_EVENT_DECL(twl_Object_o_zollnerarrow_Other_10)
GAME_EVENT_DECL(twl_Object_o_zollnerarrow_Other_11)
GAME_EVENT_DECL(twl_Object_o_decozollnerarrow_Create_0)
GAME_EVENT_DECL(twl_Object_o_decozollnerarrow_Other_11)
GAME_EVENT_DECL(twl_Object_o_decozollnerarrow_Draw_0)
GAME_EVENT_DECL(twl_Object_o_contourcontrol_Create_0)
GAME_EVENT_DECL(twl_Object_o_contourcontrol_Step_0)
GAME_EVENT_DECL(twl_Object_o_contourcontrol_Other_10)
GAME_EVENT_DECL(twl_Object_o_contourcontrol_Draw_72)
GAME_EVENT_DECL(twl_Object_o_contourobject_Create_0)
GAME_EVENT_DECL(twl_Object_o_contourobject_Step_0)
GAME_EVENT_DECL(twl_Object_o_contourobject_Other_10)
GAME_EVENT_DECL(twl_Object_o_contourobject_Other_11)
GAME_EVENT_DECL(twl_Object_o_poggenline_Create_0)
GAME_EVENT_DECL(twl_Object_o_poggenline_Step_0)
GAME_EVENT_DECL(twl_Object_o_poggenline_Step_2)
GAME_EVENT_DECL(twl_Object_o_poggenline_Other_10)
GAME_EVENT_DECL(twl_Object_o_poggenline_Other_11)
GAME_EVENT_DECL(twl_Object_o_poggencontrol_Create_0)
GAME_EVENT_DECL(twl_Object_o_poggencontrol_Step_0)
GAME_EVENT_DECL(twl_Object_o_poggencontrol_Other_10)
GAME_EVENT_DECL(twl_Object_o_poggencontrol_Draw_0)
GAME_EVENT_DECL(twl_Object_o_ehrenstein_Create_0)
GAME_EVENT_DECL(twl_Object_o_ehrenstein_Step_0)
GAME_EVENT_DECL(twl_Object_o_ehrenstein_Other_10)
GAME_EVENT_DECL(twl_Object_o_ehrenstein_Other_11)
GAME_EVENT_DECL(twl_Object_o_ehrencontroller_Create_0)
GAME_EVENT_DECL(twl_Object_o_ehrencontroller_Step_0)
GAME_EVENT_DECL(twl_Object_o_ehrencontroller_Other_10)
GAME_EVENT_DECL(twl_Object_o_ehrencontroller_Draw_0)
GAME_EVENT_DECL(twl_Object_o_cafewall_Create_0)
GAME_EVENT_DECL(twl_Object_o_cafewall_Step_0)
GAME_EVENT_DECL(twl_Object_o_cafewall_Step_2)
GAME_EVENT_DECL(twl_Object_o_cafewall_Other_10)
GAME_EVENT_DECL(twl_Object_o_cafewall_Other_11)
GAME_EVENT_DECL(twl_Object_o_cafewall_Draw_73)
GAME_EVENT_DECL(twl_Object_o_cafewallcontroller_Create_0)
GAME_EVENT_DECL(twl_Object_o_cafewallcontroller_Step_0)
GAME_EVENT_DECL(twl_Object_o_cafewallcontroller_Other_10)
GAME_EVENT_DECL(twl_Object_o_cafewallcontroller_Draw_73)
GAME_EVENT_DECL(twl_Object_o_decocafewall_Create_0)
GAME_EVENT_DECL(twl_Object_o_decocafewall_Step_0)
GAME_EVENT_DECL(twl_Object_o_decocafewall_Other_11)
GAME_EVENT_DECL(twl_Object_o_decocafewall_Draw_0)

// The lightness and colour levels (game/levels/lightness).
GAME_EVENT_DECL(twl_Object_o_hermanncontroller_Create_0)
GAME_EVENT_DECL(twl_Object_o_hermanncontroller_Step_0)
GAME_EVENT_DECL(twl_Object_o_hermanncontroller_Other_10)
GAME_EVENT_DECL(twl_Object_o_scintdot_Create_0)
GAME_EVENT_DECL(twl_Object_o_scintdot_Step_0)
GAME_EVENT_DECL(twl_Object_o_scintdot_Other_10)
GAME_EVENT_DECL(twl_Object_o_scintdot_Other_11)
GAME_EVENT_DECL(twl_Object_o_HermannDistraction_Create_0)
GAME_EVENT_DECL(twl_Object_o_HermannDistraction_Alarm_0)
GAME_EVENT_DECL(twl_Object_o_HermannShadow_Create_0)
GAME_EVENT_DECL(twl_Object_o_HermannShadow_Alarm_0)
GAME_EVENT_DECL(twl_Object_o_colorcontroller_Create_0)
GAME_EVENT_DECL(twl_Object_o_colorcontroller_Step_0)
GAME_EVENT_DECL(twl_Object_o_colorcontroller_Other_10)
GAME_EVENT_DECL(twl_Object_o_colorparent_Create_0)
GAME_EVENT_DECL(twl_Object_o_colorparent_Alarm_0)
GAME_EVENT_DECL(twl_Object_o_colorparent_Step_0)
GAME_EVENT_DECL(twl_Object_o_colorparent_Other_10)
GAME_EVENT_DECL(twl_Object_o_colorparent_Other_11)
GAME_EVENT_DECL(twl_Object_o_checkercontrol_Create_0)
GAME_EVENT_DECL(twl_Object_o_checkercontrol_Step_0)
GAME_EVENT_DECL(twl_Object_o_checkercontrol_Other_10)
GAME_EVENT_DECL(twl_Object_o_checkergridsquare_Create_0)
GAME_EVENT_DECL(twl_Object_o_checkergridsquare_Alarm_0)
GAME_EVENT_DECL(twl_Object_o_checkergridsquare_Step_0)
GAME_EVENT_DECL(twl_Object_o_checkergridsquare_Other_10)
GAME_EVENT_DECL(twl_Object_o_checkergridsquare_Other_11)
GAME_EVENT_DECL(twl_Object_o_watercolor_Create_0)
GAME_EVENT_DECL(twl_Object_o_watercolor_Step_0)
GAME_EVENT_DECL(twl_Object_o_watercolor_Other_10)
GAME_EVENT_DECL(twl_Object_o_watercolor_Other_11)
GAME_EVENT_DECL(twl_Object_o_watercontroller_Create_0)
GAME_EVENT_DECL(twl_Object_o_watercontroller_Step_0)
GAME_EVENT_DECL(twl_Object_o_watercontroller_Other_10)
GAME_EVENT_DECL(twl_Object_o_cornsweet_Create_0)
GAME_EVENT_DECL(twl_Object_o_cornsweet_Step_0)
GAME_EVENT_DECL(twl_Object_o_cornsweet_Other_10)
GAME_EVENT_DECL(twl_Object_o_cornsweet_Other_11)
GAME_EVENT_DECL(twl_Object_o_corncontroller_Create_0)
GAME_EVENT_DECL(twl_Object_o_corncontroller_Step_0)
GAME_EVENT_DECL(twl_Object_o_corncontroller_Other_10)
GAME_EVENT_DECL(twl_Object_o_corncontroller_Draw_73)
GAME_EVENT_DECL(twl_Object_o_munkerline_Create_0)
GAME_EVENT_DECL(twl_Object_o_munkerline_Step_0)
GAME_EVENT_DECL(twl_Object_o_munkerline_Other_10)
GAME_EVENT_DECL(twl_Object_o_munkerline_Other_11)
GAME_EVENT_DECL(twl_Object_o_munkercontroller_Create_0)
GAME_EVENT_DECL(twl_Object_o_munkercontroller_Step_0)
GAME_EVENT_DECL(twl_Object_o_munkercontroller_Other_10)

// ---- the table --------------------------------------------------------------------------------
namespace {

// Builds one row from a single token, so the text and the function cannot disagree:
// ROW(twl_Script_even) becomes GameCodeRow("twl_Script_even", twl_Script_even). The # operator
// takes the token as written, which makes a renamed function change its row's text too. Rows come
// in two shapes, scripts with a result and an argument list and events with only self and other,
// so GameCodeRow has to accept both function types. A row whose function is declared nowhere fails
// to compile, and one that is declared but defined nowhere fails to link.
#define ROW(name) GameCodeRow(#name, name)

// Position is the only index a row has, so inserting, removing or swapping a row renumbers what
// follows. The 119 scripts fill rows 0 to 118, which puts o_KORVATEL's first event at 119; its 38
// rows then place o_levelselect at 157. Nothing in this file checks the row numbers in the
// comments, so a change here means updating each later one and writing the data file again. Script
// names sort by character code, with the underscore before lowercase letters: draw_tri precedes
// drawtxtoutline, and in_focus precedes inbrowser. An event without a function takes no row, so
// o_bridgey holds just row 270.
const GameCodeRow kRows[] = {
    // Scripts, rows 0 .. 118.
    ROW(twl_Script___background_get_colour),
    ROW(twl_Script___background_get_colour_element),
    ROW(twl_Script___background_set_colour),
    ROW(twl_Script___background_set_element),
    ROW(twl_Script___background_set_showcolour),
    ROW(twl_Script___init_action),
    ROW(twl_Script___init_background),
    ROW(twl_Script___init_global),
    ROW(twl_Script_achievement),
    ROW(twl_Script_add_level_def),
    ROW(twl_Script_addcursorhover),
    ROW(twl_Script_anykey_check),
    ROW(twl_Script_apply_bright),
    ROW(twl_Script_apply_cursor),
    ROW(twl_Script_apply_music),
    ROW(twl_Script_apply_mute),
    ROW(twl_Script_apply_sfx),
    ROW(twl_Script_array_push),
    ROW(twl_Script_array_randomindex),
    ROW(twl_Script_array_remove),
    ROW(twl_Script_array_remove_2d),
    ROW(twl_Script_bezier_curve_point_find),
    ROW(twl_Script_btn_released),
    ROW(twl_Script_calculate_scale),
    ROW(twl_Script_calculate_zoomscale),
    ROW(twl_Script_chooseshufflelevel),
    ROW(twl_Script_cl_background),
    ROW(twl_Script_cl_main),
    ROW(twl_Script_cl_subtlebg),
    ROW(twl_Script_cl_subtlemain),
    ROW(twl_Script_countcompleteddifficulties),
    ROW(twl_Script_create_moving_object),
    ROW(twl_Script_creditsend),
    ROW(twl_Script_delete_save_file),
    ROW(twl_Script_difficulty),
    ROW(twl_Script_disable_distractions),
    ROW(twl_Script_draw_bezier),
    ROW(twl_Script_draw_bezier_rotated),
    ROW(twl_Script_draw_circle_curve),
    ROW(twl_Script_draw_jastrov_shape),
    ROW(twl_Script_draw_keyicon),
    ROW(twl_Script_draw_keyremap_key),
    ROW(twl_Script_draw_line_rotated),
    ROW(twl_Script_draw_pie),
    ROW(twl_Script_draw_rectangle_int),
    ROW(twl_Script_draw_rectangle_rotated),
    ROW(twl_Script_draw_settingicon),
    ROW(twl_Script_draw_sprite_repeat),
    ROW(twl_Script_draw_tri),
    ROW(twl_Script_drawtxtoutline),
    ROW(twl_Script_endlessUnlocked),
    ROW(twl_Script_even),
    ROW(twl_Script_focus),
    ROW(twl_Script_focus_check_keyrepeat),
    ROW(twl_Script_focus_wrap_leftright),
    ROW(twl_Script_focus_wrap_updown),
    ROW(twl_Script_get_bg_color),
    ROW(twl_Script_get_save_location),
    ROW(twl_Script_gif_asksave),
    ROW(twl_Script_handle_command_flags),
    ROW(twl_Script_in_focus),
    ROW(twl_Script_inbrowser),
    ROW(twl_Script_initvalues),
    ROW(twl_Script_input_clear),
    ROW(twl_Script_input_keys),
    ROW(twl_Script_input_mouse),
    ROW(twl_Script_is_autoplaying),
    ROW(twl_Script_key_basicmap),
    ROW(twl_Script_key_check),
    ROW(twl_Script_key_defaultmap),
    ROW(twl_Script_key_to_icon),
    ROW(twl_Script_key_to_string),
    ROW(twl_Script_lazybitshift),
    ROW(twl_Script_load),
    ROW(twl_Script_load_bool_setting),
    ROW(twl_Script_load_translation),
    ROW(twl_Script_mapping_change),
    ROW(twl_Script_mapping_drawstateicon),
    ROW(twl_Script_mapping_load),
    ROW(twl_Script_mapping_log),
    ROW(twl_Script_mapping_save),
    ROW(twl_Script_menustate),
    ROW(twl_Script_move_focus),
    ROW(twl_Script_overwrite_scale),
    ROW(twl_Script_point_in_rotated_rectangle),
    ROW(twl_Script_pragma),
    ROW(twl_Script_randbase),
    ROW(twl_Script_removecursorhover),
    ROW(twl_Script_rescale_ui),
    ROW(twl_Script_save),
    ROW(twl_Script_savescore),
    ROW(twl_Script_schoose),
    ROW(twl_Script_schoose_object),
    ROW(twl_Script_scr_applyclipshader),
    ROW(twl_Script_scr_credits),
    ROW(twl_Script_scr_queuemusic),
    ROW(twl_Script_scr_shownumber),
    ROW(twl_Script_scr_validate),
    ROW(twl_Script_set_bg_color),
    ROW(twl_Script_set_shuffle_distractions),
    ROW(twl_Script_settingsmenu),
    ROW(twl_Script_settingstoggle_effect),
    ROW(twl_Script_shader),
    ROW(twl_Script_shadermode),
    ROW(twl_Script_sirandom),
    ROW(twl_Script_sirandom_range),
    ROW(twl_Script_sound_pitch),
    ROW(twl_Script_srand),
    ROW(twl_Script_srandom),
    ROW(twl_Script_srandom_range),
    ROW(twl_Script_stringtogether),
    ROW(twl_Script_toggle_endless),
    ROW(twl_Script_toggle_fullscreen),
    ROW(twl_Script_transition_active),
    ROW(twl_Script_translation_default),
    ROW(twl_Script_translation_dutch),
    ROW(twl_Script_update_analogue_button),
    ROW(twl_Script_update_controller_state),
    ROW(twl_Script_update_digital_button),
    // o_KORVATEL (object 0), from row 119.
    ROW(twl_Object_o_KORVATEL_Create_0),
    ROW(twl_Object_o_KORVATEL_Destroy_0),
    ROW(twl_Object_o_KORVATEL_Alarm_0),
    ROW(twl_Object_o_KORVATEL_Alarm_7),
    ROW(twl_Object_o_KORVATEL_Alarm_8),
    ROW(twl_Object_o_KORVATEL_Alarm_9),
    ROW(twl_Object_o_KORVATEL_Alarm_10),
    ROW(twl_Object_o_KORVATEL_Alarm_11),
    ROW(twl_Object_o_KORVATEL_Step_0),
    ROW(twl_Object_o_KORVATEL_Step_1),
    ROW(twl_Object_o_KORVATEL_Mouse_53),
    ROW(twl_Object_o_KORVATEL_Other_3),
    ROW(twl_Object_o_KORVATEL_Other_4),
    ROW(twl_Object_o_KORVATEL_Other_5),
    ROW(twl_Object_o_KORVATEL_Other_72),
    ROW(twl_Object_o_KORVATEL_Draw_64),
    ROW(twl_Object_o_KORVATEL_Draw_72),
    ROW(twl_Object_o_KORVATEL_Draw_75),
    ROW(twl_Object_o_KORVATEL_KeyPress_45),
    ROW(twl_Object_o_KORVATEL_KeyPress_49),
    ROW(twl_Object_o_KORVATEL_KeyPress_50),
    ROW(twl_Object_o_KORVATEL_KeyPress_51),
    ROW(twl_Object_o_KORVATEL_KeyPress_52),
    ROW(twl_Object_o_KORVATEL_KeyPress_53),
    ROW(twl_Object_o_KORVATEL_KeyPress_54),
    ROW(twl_Object_o_KORVATEL_KeyPress_55),
    ROW(twl_Object_o_KORVATEL_KeyPress_107),
    ROW(twl_Object_o_KORVATEL_KeyPress_109),
    ROW(twl_Object_o_KORVATEL_KeyPress_113),
    ROW(twl_Object_o_KORVATEL_KeyPress_115),
    ROW(twl_Object_o_KORVATEL_KeyPress_116),
    ROW(twl_Object_o_KORVATEL_KeyPress_118),
    ROW(twl_Object_o_KORVATEL_KeyPress_119),
    ROW(twl_Object_o_KORVATEL_KeyPress_120),
    ROW(twl_Object_o_KORVATEL_KeyPress_121),
    ROW(twl_Object_o_KORVATEL_KeyPress_122),
    ROW(twl_Object_o_KORVATEL_KeyPress_123),
    ROW(twl_Object_o_KORVATEL_PreCreate_0),
    // o_levelselect (object 1), from row 157.
    ROW(twl_Object_o_levelselect_Create_0),
    ROW(twl_Object_o_levelselect_Alarm_0),
    ROW(twl_Object_o_levelselect_Alarm_1),
    ROW(twl_Object_o_levelselect_Step_0),
    ROW(twl_Object_o_levelselect_Step_2),
    ROW(twl_Object_o_levelselect_Other_10),
    ROW(twl_Object_o_levelselect_Other_11),
    ROW(twl_Object_o_levelselect_Draw_0),
    ROW(twl_Object_o_levelselect_KeyPress_80),
    ROW(twl_Object_o_levelselect_PreCreate_0),
    // o_levelsparent (object 2), from row 167.
    ROW(twl_Object_o_levelsparent_Create_0),
    ROW(twl_Object_o_levelsparent_Step_0),
    ROW(twl_Object_o_levelsparent_Mouse_4),
    ROW(twl_Object_o_levelsparent_Mouse_7),
    ROW(twl_Object_o_levelsparent_Mouse_8),
    ROW(twl_Object_o_levelsparent_Mouse_10),
    ROW(twl_Object_o_levelsparent_Mouse_56),
    ROW(twl_Object_o_levelsparent_Draw_0),
    ROW(twl_Object_o_levelsparent_Draw_73),
    ROW(twl_Object_o_levelsparent_PreCreate_0),
    // o_hermannselect (object 3), from row 177.
    ROW(twl_Object_o_hermannselect_Create_0),
    ROW(twl_Object_o_hermannselect_Step_0),
    ROW(twl_Object_o_hermannselect_Draw_0),
    ROW(twl_Object_o_hermannselect_PreCreate_0),
    // o_tutorialselect (object 4), from row 181.
    ROW(twl_Object_o_tutorialselect_Create_0),
    ROW(twl_Object_o_tutorialselect_Step_0),
    ROW(twl_Object_o_tutorialselect_Draw_0),
    ROW(twl_Object_o_tutorialselect_PreCreate_0),
    // o_shuffleselect (object 5), from row 185.
    ROW(twl_Object_o_shuffleselect_Create_0),
    ROW(twl_Object_o_shuffleselect_Alarm_0),
    ROW(twl_Object_o_shuffleselect_Step_0),
    ROW(twl_Object_o_shuffleselect_Draw_0),
    ROW(twl_Object_o_shuffleselect_PreCreate_0),
    // o_mullerselect (object 6), from row 190.
    ROW(twl_Object_o_mullerselect_Step_0),
    ROW(twl_Object_o_mullerselect_Draw_0),
    ROW(twl_Object_o_mullerselect_PreCreate_0),
    // o_tillusionselect (object 7), from row 193.
    ROW(twl_Object_o_tillusionselect_Create_0),
    ROW(twl_Object_o_tillusionselect_Step_0),
    ROW(twl_Object_o_tillusionselect_Draw_0),
    ROW(twl_Object_o_tillusionselect_PreCreate_0),
    // o_contourselect (object 8), from row 197.
    ROW(twl_Object_o_contourselect_Create_0),
    ROW(twl_Object_o_contourselect_Step_0),
    ROW(twl_Object_o_contourselect_Draw_0),
    ROW(twl_Object_o_contourselect_PreCreate_0),
    // o_zollnerselect (object 9), from row 201.
    ROW(twl_Object_o_zollnerselect_Step_0),
    ROW(twl_Object_o_zollnerselect_Draw_0),
    ROW(twl_Object_o_zollnerselect_PreCreate_0),
    // o_ebbingselect (object 10), from row 204.
    ROW(twl_Object_o_ebbingselect_Step_0),
    ROW(twl_Object_o_ebbingselect_Draw_0),
    ROW(twl_Object_o_ebbingselect_PreCreate_0),
    // o_colorillusionselect (object 11), from row 207.
    ROW(twl_Object_o_colorillusionselect_Create_0),
    ROW(twl_Object_o_colorillusionselect_Alarm_0),
    ROW(twl_Object_o_colorillusionselect_Step_0),
    ROW(twl_Object_o_colorillusionselect_Draw_0),
    ROW(twl_Object_o_colorillusionselect_PreCreate_0),
    // o_checkergridselect (object 12), from row 212.
    ROW(twl_Object_o_checkergridselect_Create_0),
    ROW(twl_Object_o_checkergridselect_Step_0),
    ROW(twl_Object_o_checkergridselect_Draw_0),
    ROW(twl_Object_o_checkergridselect_PreCreate_0),
    // o_anomalousselect (object 13), from row 216.
    ROW(twl_Object_o_anomalousselect_Create_0),
    ROW(twl_Object_o_anomalousselect_Step_0),
    ROW(twl_Object_o_anomalousselect_Draw_0),
    ROW(twl_Object_o_anomalousselect_PreCreate_0),
    // o_ponzoselect (object 14), from row 220.
    ROW(twl_Object_o_ponzoselect_Create_0),
    ROW(twl_Object_o_ponzoselect_Step_0),
    ROW(twl_Object_o_ponzoselect_Draw_0),
    ROW(twl_Object_o_ponzoselect_PreCreate_0),
    // o_poggenselect (object 15), from row 224.
    ROW(twl_Object_o_poggenselect_Create_0),
    ROW(twl_Object_o_poggenselect_Step_0),
    ROW(twl_Object_o_poggenselect_Draw_0),
    ROW(twl_Object_o_poggenselect_PreCreate_0),
    // o_pinnaselect (object 16), from row 228.
    ROW(twl_Object_o_pinnaselect_Create_0),
    ROW(twl_Object_o_pinnaselect_Step_0),
    ROW(twl_Object_o_pinnaselect_Draw_0),
    ROW(twl_Object_o_pinnaselect_PreCreate_0),
    // o_cornsweetselect (object 17), from row 232.
    ROW(twl_Object_o_cornsweetselect_Create_0),
    ROW(twl_Object_o_cornsweetselect_Step_0),
    ROW(twl_Object_o_cornsweetselect_Draw_0),
    ROW(twl_Object_o_cornsweetselect_PreCreate_0),
    // o_flashlagselect (object 18), from row 236.
    ROW(twl_Object_o_flashlagselect_Create_0),
    ROW(twl_Object_o_flashlagselect_Step_0),
    ROW(twl_Object_o_flashlagselect_Draw_0),
    ROW(twl_Object_o_flashlagselect_PreCreate_0),
    // o_leveltemplate (object 19), from row 240.
    ROW(twl_Object_o_leveltemplate_Create_0),
    ROW(twl_Object_o_leveltemplate_Step_0),
    ROW(twl_Object_o_leveltemplate_Draw_0),
    ROW(twl_Object_o_leveltemplate_PreCreate_0),
    // o_cafewallselect (object 20), from row 244.
    ROW(twl_Object_o_cafewallselect_Create_0),
    ROW(twl_Object_o_cafewallselect_Step_0),
    ROW(twl_Object_o_cafewallselect_Draw_0),
    ROW(twl_Object_o_cafewallselect_PreCreate_0),
    // o_ehrensteinselect (object 21), from row 248.
    ROW(twl_Object_o_ehrensteinselect_Create_0),
    ROW(twl_Object_o_ehrensteinselect_Step_0),
    ROW(twl_Object_o_ehrensteinselect_Draw_0),
    ROW(twl_Object_o_ehrensteinselect_PreCreate_0),
    // o_levelselecttoggler (object 22), from row 252.
    ROW(twl_Object_o_levelselecttoggler_Create_0),
    ROW(twl_Object_o_levelselecttoggler_Step_0),
    ROW(twl_Object_o_levelselecttoggler_Step_2),
    ROW(twl_Object_o_levelselecttoggler_Mouse_7),
    ROW(twl_Object_o_levelselecttoggler_Draw_0),
    ROW(twl_Object_o_levelselecttoggler_PreCreate_0),
    // o_jastrovselect (object 23), from row 258.
    ROW(twl_Object_o_jastrovselect_Create_0),
    ROW(twl_Object_o_jastrovselect_Step_0),
    ROW(twl_Object_o_jastrovselect_Draw_0),
    ROW(twl_Object_o_jastrovselect_PreCreate_0),
    // o_munkerselect (object 24), from row 262.
    ROW(twl_Object_o_munkerselect_Create_0),
    ROW(twl_Object_o_munkerselect_Step_0),
    ROW(twl_Object_o_munkerselect_Draw_0),
    ROW(twl_Object_o_munkerselect_PreCreate_0),
    // o_bridgex (object 25), from row 266.
    ROW(twl_Object_o_bridgex_Create_0),
    ROW(twl_Object_o_bridgex_Mouse_8),
    ROW(twl_Object_o_bridgex_Other_7),
    ROW(twl_Object_o_bridgex_PreCreate_0),
    // o_bridgey (object 26), from row 270.
    ROW(twl_Object_o_bridgey_PreCreate_0),
    // o_bridgez (object 27), from row 271.
    ROW(twl_Object_o_bridgez_PreCreate_0),
    // o_credits (object 28), from row 272.
    ROW(twl_Object_o_credits_Create_0),
    ROW(twl_Object_o_credits_Step_0),
    ROW(twl_Object_o_credits_Draw_0),
    ROW(twl_Object_o_credits_PreCreate_0),
    // o_normalmode (object 29), from row 276.
    ROW(twl_Object_o_normalmode_Create_0),
    ROW(twl_Object_o_normalmode_Step_0),
    ROW(twl_Object_o_normalmode_Other_10),
    ROW(twl_Object_o_normalmode_Other_11),
    ROW(twl_Object_o_normalmode_PreCreate_0),
    // o_endlessmode (object 30), from row 281.
    ROW(twl_Object_o_endlessmode_Create_0),
    ROW(twl_Object_o_endlessmode_Step_0),
    ROW(twl_Object_o_endlessmode_Other_10),
    ROW(twl_Object_o_endlessmode_Other_11),
    ROW(twl_Object_o_endlessmode_PreCreate_0),
    // o_baseslider (object 31), from row 286.
    ROW(twl_Object_o_baseslider_Create_0),
    ROW(twl_Object_o_baseslider_Step_0),
    ROW(twl_Object_o_baseslider_Other_10),
    ROW(twl_Object_o_baseslider_Other_11),
    ROW(twl_Object_o_baseslider_Draw_73),
    ROW(twl_Object_o_baseslider_PreCreate_0),
    // o_brightnessslider (object 32), from row 292.
    ROW(twl_Object_o_brightnessslider_Create_0),
    ROW(twl_Object_o_brightnessslider_Step_0),
    ROW(twl_Object_o_brightnessslider_Other_10),
    ROW(twl_Object_o_brightnessslider_PreCreate_0),
    // o_difficultyslider (object 33), from row 296.
    ROW(twl_Object_o_difficultyslider_Create_0),
    ROW(twl_Object_o_difficultyslider_Alarm_0),
    ROW(twl_Object_o_difficultyslider_Step_0),
    ROW(twl_Object_o_difficultyslider_Step_1),
    ROW(twl_Object_o_difficultyslider_Other_10),
    ROW(twl_Object_o_difficultyslider_Other_11),
    ROW(twl_Object_o_difficultyslider_Other_20),
    ROW(twl_Object_o_difficultyslider_PreCreate_0),
    // o_smallslider (object 34), from row 304.
    ROW(twl_Object_o_smallslider_Create_0),
    ROW(twl_Object_o_smallslider_Other_10),
    ROW(twl_Object_o_smallslider_PreCreate_0),
    // o_musicslider (object 35), from row 307.
    ROW(twl_Object_o_musicslider_Create_0),
    ROW(twl_Object_o_musicslider_Step_0),
    ROW(twl_Object_o_musicslider_Other_10),
    ROW(twl_Object_o_musicslider_PreCreate_0),
    // o_sfxslider (object 36), from row 311.
    ROW(twl_Object_o_sfxslider_Create_0),
    ROW(twl_Object_o_sfxslider_Alarm_0),
    ROW(twl_Object_o_sfxslider_Step_0),
    ROW(twl_Object_o_sfxslider_Other_10),
    ROW(twl_Object_o_sfxslider_PreCreate_0),
    // o_zoomslider (object 37), from row 316.
    ROW(twl_Object_o_zoomslider_Create_0),
    ROW(twl_Object_o_zoomslider_Alarm_0),
    ROW(twl_Object_o_zoomslider_Step_0),
    ROW(twl_Object_o_zoomslider_Other_10),
    ROW(twl_Object_o_zoomslider_PreCreate_0),
    // o_settingsbackground (object 38), from row 321.
    ROW(twl_Object_o_settingsbackground_Create_0),
    ROW(twl_Object_o_settingsbackground_Step_0),
    ROW(twl_Object_o_settingsbackground_Draw_0),
    ROW(twl_Object_o_settingsbackground_PreCreate_0),
    // o_audiotoggle (object 39), from row 325.
    ROW(twl_Object_o_audiotoggle_Create_0),
    ROW(twl_Object_o_audiotoggle_Step_0),
    ROW(twl_Object_o_audiotoggle_Mouse_7),
    ROW(twl_Object_o_audiotoggle_Draw_0),
    ROW(twl_Object_o_audiotoggle_PreCreate_0),
    // o_darkmodetoggle (object 40), from row 330.
    ROW(twl_Object_o_darkmodetoggle_Create_0),
    ROW(twl_Object_o_darkmodetoggle_Step_0),
    ROW(twl_Object_o_darkmodetoggle_Mouse_7),
    ROW(twl_Object_o_darkmodetoggle_Draw_0),
    ROW(twl_Object_o_darkmodetoggle_Draw_73),
    ROW(twl_Object_o_darkmodetoggle_PreCreate_0),
    // o_unlockalltoggle (object 41), from row 336.
    ROW(twl_Object_o_unlockalltoggle_Create_0),
    ROW(twl_Object_o_unlockalltoggle_Step_0),
    ROW(twl_Object_o_unlockalltoggle_Mouse_7),
    ROW(twl_Object_o_unlockalltoggle_Draw_0),
    ROW(twl_Object_o_unlockalltoggle_Draw_73),
    ROW(twl_Object_o_unlockalltoggle_PreCreate_0),
    // o_cursortoggle (object 42), from row 342.
    ROW(twl_Object_o_cursortoggle_Create_0),
    ROW(twl_Object_o_cursortoggle_Step_0),
    ROW(twl_Object_o_cursortoggle_Mouse_7),
    ROW(twl_Object_o_cursortoggle_Draw_0),
    ROW(twl_Object_o_cursortoggle_Draw_73),
    ROW(twl_Object_o_cursortoggle_PreCreate_0),
    // o_deletebutton (object 43), from row 348.
    ROW(twl_Object_o_deletebutton_Create_0),
    ROW(twl_Object_o_deletebutton_Step_0),
    ROW(twl_Object_o_deletebutton_Mouse_7),
    ROW(twl_Object_o_deletebutton_Draw_0),
    ROW(twl_Object_o_deletebutton_Draw_75),
    ROW(twl_Object_o_deletebutton_PreCreate_0),
    // o_numbertoggle (object 44), from row 354.
    ROW(twl_Object_o_numbertoggle_Create_0),
    ROW(twl_Object_o_numbertoggle_Step_0),
    ROW(twl_Object_o_numbertoggle_Mouse_7),
    ROW(twl_Object_o_numbertoggle_Draw_0),
    ROW(twl_Object_o_numbertoggle_Draw_73),
    ROW(twl_Object_o_numbertoggle_PreCreate_0),
    // o_fullscreentoggle (object 45), from row 360.
    ROW(twl_Object_o_fullscreentoggle_Create_0),
    ROW(twl_Object_o_fullscreentoggle_Mouse_7),
    ROW(twl_Object_o_fullscreentoggle_Draw_0),
    ROW(twl_Object_o_fullscreentoggle_PreCreate_0),
    // o_close (object 46), from row 364.
    ROW(twl_Object_o_close_Create_0),
    ROW(twl_Object_o_close_Mouse_7),
    ROW(twl_Object_o_close_Draw_0),
    ROW(twl_Object_o_close_PreCreate_0),
    // o_keymapredirect (object 47), from row 368.
    ROW(twl_Object_o_keymapredirect_Create_0),
    ROW(twl_Object_o_keymapredirect_Step_0),
    ROW(twl_Object_o_keymapredirect_Mouse_7),
    ROW(twl_Object_o_keymapredirect_Draw_0),
    ROW(twl_Object_o_keymapredirect_PreCreate_0),
    // o_creditstoggle (object 48), from row 373.
    ROW(twl_Object_o_creditstoggle_Create_0),
    ROW(twl_Object_o_creditstoggle_Alarm_0),
    ROW(twl_Object_o_creditstoggle_Mouse_7),
    ROW(twl_Object_o_creditstoggle_Other_10),
    ROW(twl_Object_o_creditstoggle_Draw_0),
    ROW(twl_Object_o_creditstoggle_PreCreate_0),
    // o_settingstoggle (object 49), from row 379.
    ROW(twl_Object_o_settingstoggle_Create_0),
    ROW(twl_Object_o_settingstoggle_Step_0),
    ROW(twl_Object_o_settingstoggle_Mouse_7),
    ROW(twl_Object_o_settingstoggle_Draw_0),
    ROW(twl_Object_o_settingstoggle_PreCreate_0),
    // o_brightnessguide (object 50), from row 384.
    ROW(twl_Object_o_brightnessguide_Create_0),
    ROW(twl_Object_o_brightnessguide_PreCreate_0),
    // o_settingenable (object 51), from row 386.
    ROW(twl_Object_o_settingenable_Create_0),
    ROW(twl_Object_o_settingenable_Step_0),
    ROW(twl_Object_o_settingenable_Draw_0),
    ROW(twl_Object_o_settingenable_PreCreate_0),
    // o_settingdisable (object 52), from row 390.
    ROW(twl_Object_o_settingdisable_Create_0),
    ROW(twl_Object_o_settingdisable_Step_0),
    ROW(twl_Object_o_settingdisable_Draw_0),
    ROW(twl_Object_o_settingdisable_PreCreate_0),
    // o_hermannbrighttest (object 53), from row 394.
    ROW(twl_Object_o_hermannbrighttest_Draw_0),
    ROW(twl_Object_o_hermannbrighttest_PreCreate_0),
    // o_circle (object 54), from row 396.
    ROW(twl_Object_o_circle_Create_0),
    ROW(twl_Object_o_circle_Draw_0),
    ROW(twl_Object_o_circle_PreCreate_0),
    // o_softtransition (object 55), from row 399.
    ROW(twl_Object_o_softtransition_Create_0),
    ROW(twl_Object_o_softtransition_Step_0),
    ROW(twl_Object_o_softtransition_Draw_75),
    ROW(twl_Object_o_softtransition_PreCreate_0),
    // o_mullerlyercontrol (object 56), from row 403.
    ROW(twl_Object_o_mullerlyercontrol_Create_0),
    ROW(twl_Object_o_mullerlyercontrol_Other_10),
    ROW(twl_Object_o_mullerlyercontrol_Draw_0),
    ROW(twl_Object_o_mullerlyercontrol_PreCreate_0),
    // o_MLline (object 57), from row 407.
    ROW(twl_Object_o_MLline_Create_0),
    ROW(twl_Object_o_MLline_Step_0),
    ROW(twl_Object_o_MLline_Other_10),
    ROW(twl_Object_o_MLline_Other_11),
    ROW(twl_Object_o_MLline_PreCreate_0),
    // o_hermanncontroller (object 58), from row 412.
    ROW(twl_Object_o_hermanncontroller_Create_0),
    ROW(twl_Object_o_hermanncontroller_Step_0),
    ROW(twl_Object_o_hermanncontroller_Other_10),
    ROW(twl_Object_o_hermanncontroller_PreCreate_0),
    // o_scintdot (object 59), from row 416.
    ROW(twl_Object_o_scintdot_Create_0),
    ROW(twl_Object_o_scintdot_Step_0),
    ROW(twl_Object_o_scintdot_Other_10),
    ROW(twl_Object_o_scintdot_Other_11),
    ROW(twl_Object_o_scintdot_PreCreate_0),
    // o_HermannDistraction (object 60), from row 421.
    ROW(twl_Object_o_HermannDistraction_Create_0),
    ROW(twl_Object_o_HermannDistraction_Alarm_0),
    ROW(twl_Object_o_HermannDistraction_PreCreate_0),
    // o_HermannShadow (object 61), from row 424.
    ROW(twl_Object_o_HermannShadow_Create_0),
    ROW(twl_Object_o_HermannShadow_Alarm_0),
    ROW(twl_Object_o_HermannShadow_PreCreate_0),
    // o_zollnercontroller (object 62), from row 427.
    ROW(twl_Object_o_zollnercontroller_Create_0),
    ROW(twl_Object_o_zollnercontroller_Step_0),
    ROW(twl_Object_o_zollnercontroller_Other_10),
    ROW(twl_Object_o_zollnercontroller_Draw_0),
    ROW(twl_Object_o_zollnercontroller_PreCreate_0),
    // o_zollnerarrow (object 63), from row 432.
    ROW(twl_Object_o_zollnerarrow_Create_0),
    ROW(twl_Object_o_zollnerarrow_Step_0),
    ROW(twl_Object_o_zollnerarrow_Other_10),
    ROW(twl_Object_o_zollnerarrow_Other_11),
    ROW(twl_Object_o_zollnerarrow_PreCreate_0),
    // o_decozollnerarrow (object 64), from row 437.
    ROW(twl_Object_o_decozollnerarrow_Create_0),
    ROW(twl_Object_o_decozollnerarrow_Other_11),
    ROW(twl_Object_o_decozollnerarrow_Draw_0),
    ROW(twl_Object_o_decozollnerarrow_PreCreate_0),
    // o_colorcontroller (object 65), from row 441.
    ROW(twl_Object_o_colorcontroller_Create_0),
    ROW(twl_Object_o_colorcontroller_Step_0),
    ROW(twl_Object_o_colorcontroller_Other_10),
    ROW(twl_Object_o_colorcontroller_PreCreate_0),
    // o_colorparent (object 66), from row 445.
    ROW(twl_Object_o_colorparent_Create_0),
    ROW(twl_Object_o_colorparent_Alarm_0),
    ROW(twl_Object_o_colorparent_Step_0),
    ROW(twl_Object_o_colorparent_Other_10),
    ROW(twl_Object_o_colorparent_Other_11),
    ROW(twl_Object_o_colorparent_PreCreate_0),
    // o_ebbinghauscontroller (object 67), from row 451.
    ROW(twl_Object_o_ebbinghauscontroller_Create_0),
    ROW(twl_Object_o_ebbinghauscontroller_Step_0),
    ROW(twl_Object_o_ebbinghauscontroller_Other_10),
    ROW(twl_Object_o_ebbinghauscontroller_PreCreate_0),
    // o_ebbinghaus (object 68), from row 455.
    ROW(twl_Object_o_ebbinghaus_Create_0),
    ROW(twl_Object_o_ebbinghaus_Step_0),
    ROW(twl_Object_o_ebbinghaus_Other_10),
    ROW(twl_Object_o_ebbinghaus_Other_11),
    ROW(twl_Object_o_ebbinghaus_PreCreate_0),
    // o_checkercontrol (object 69), from row 460.
    ROW(twl_Object_o_checkercontrol_Create_0),
    ROW(twl_Object_o_checkercontrol_Step_0),
    ROW(twl_Object_o_checkercontrol_Other_10),
    ROW(twl_Object_o_checkercontrol_PreCreate_0),
    // o_checkergridsquare (object 70), from row 464.
    ROW(twl_Object_o_checkergridsquare_Create_0),
    ROW(twl_Object_o_checkergridsquare_Alarm_0),
    ROW(twl_Object_o_checkergridsquare_Step_0),
    ROW(twl_Object_o_checkergridsquare_Other_10),
    ROW(twl_Object_o_checkergridsquare_Other_11),
    ROW(twl_Object_o_checkergridsquare_PreCreate_0),
    // o_tcontroller (object 71), from row 470.
    ROW(twl_Object_o_tcontroller_Create_0),
    ROW(twl_Object_o_tcontroller_Step_0),
    ROW(twl_Object_o_tcontroller_Other_10),
    ROW(twl_Object_o_tcontroller_PreCreate_0),
    // o_tline (object 72), from row 474.
    ROW(twl_Object_o_tline_Create_0),
    ROW(twl_Object_o_tline_Step_0),
    ROW(twl_Object_o_tline_Other_10),
    ROW(twl_Object_o_tline_Other_11),
    ROW(twl_Object_o_tline_PreCreate_0),
    // o_contourcontrol (object 73), from row 479.
    ROW(twl_Object_o_contourcontrol_Create_0),
    ROW(twl_Object_o_contourcontrol_Step_0),
    ROW(twl_Object_o_contourcontrol_Other_10),
    ROW(twl_Object_o_contourcontrol_Draw_72),
    ROW(twl_Object_o_contourcontrol_PreCreate_0),
    // o_contourobject (object 74), from row 484.
    ROW(twl_Object_o_contourobject_Create_0),
    ROW(twl_Object_o_contourobject_Step_0),
    ROW(twl_Object_o_contourobject_Other_10),
    ROW(twl_Object_o_contourobject_Other_11),
    ROW(twl_Object_o_contourobject_PreCreate_0),
    // o_anomalouscontrol (object 75), from row 489.
    ROW(twl_Object_o_anomalouscontrol_Create_0),
    ROW(twl_Object_o_anomalouscontrol_Step_0),
    ROW(twl_Object_o_anomalouscontrol_Other_10),
    ROW(twl_Object_o_anomalouscontrol_PreCreate_0),
    // o_anomalouscircle (object 76), from row 493.
    ROW(twl_Object_o_anomalouscircle_Create_0),
    ROW(twl_Object_o_anomalouscircle_Alarm_0),
    ROW(twl_Object_o_anomalouscircle_Alarm_1),
    ROW(twl_Object_o_anomalouscircle_Step_0),
    ROW(twl_Object_o_anomalouscircle_Other_10),
    ROW(twl_Object_o_anomalouscircle_Other_11),
    ROW(twl_Object_o_anomalouscircle_PreCreate_0),
    // o_flashlight (object 77), from row 500.
    ROW(twl_Object_o_flashlight_Create_0),
    ROW(twl_Object_o_flashlight_Step_0),
    ROW(twl_Object_o_flashlight_Draw_0),
    ROW(twl_Object_o_flashlight_PreCreate_0),
    // o_ponzocontroller (object 78), from row 504.
    ROW(twl_Object_o_ponzocontroller_Create_0),
    ROW(twl_Object_o_ponzocontroller_Step_0),
    ROW(twl_Object_o_ponzocontroller_Other_10),
    ROW(twl_Object_o_ponzocontroller_Draw_0),
    ROW(twl_Object_o_ponzocontroller_PreCreate_0),
    // o_ponzotarget (object 79), from row 509.
    ROW(twl_Object_o_ponzotarget_Create_0),
    ROW(twl_Object_o_ponzotarget_Step_0),
    ROW(twl_Object_o_ponzotarget_Other_10),
    ROW(twl_Object_o_ponzotarget_Other_11),
    ROW(twl_Object_o_ponzotarget_PreCreate_0),
    // o_poggenline (object 80), from row 514.
    ROW(twl_Object_o_poggenline_Create_0),
    ROW(twl_Object_o_poggenline_Step_0),
    ROW(twl_Object_o_poggenline_Step_2),
    ROW(twl_Object_o_poggenline_Other_10),
    ROW(twl_Object_o_poggenline_Other_11),
    ROW(twl_Object_o_poggenline_PreCreate_0),
    // o_poggencontrol (object 81), from row 520.
    ROW(twl_Object_o_poggencontrol_Create_0),
    ROW(twl_Object_o_poggencontrol_Step_0),
    ROW(twl_Object_o_poggencontrol_Other_10),
    ROW(twl_Object_o_poggencontrol_Draw_0),
    ROW(twl_Object_o_poggencontrol_PreCreate_0),
    // o_watercolor (object 82), from row 525.
    ROW(twl_Object_o_watercolor_Create_0),
    ROW(twl_Object_o_watercolor_Step_0),
    ROW(twl_Object_o_watercolor_Other_10),
    ROW(twl_Object_o_watercolor_Other_11),
    ROW(twl_Object_o_watercolor_PreCreate_0),
    // o_watercontroller (object 83), from row 530.
    ROW(twl_Object_o_watercontroller_Create_0),
    ROW(twl_Object_o_watercontroller_Step_0),
    ROW(twl_Object_o_watercontroller_Other_10),
    ROW(twl_Object_o_watercontroller_PreCreate_0),
    // o_cornsweet (object 84), from row 534.
    ROW(twl_Object_o_cornsweet_Create_0),
    ROW(twl_Object_o_cornsweet_Step_0),
    ROW(twl_Object_o_cornsweet_Other_10),
    ROW(twl_Object_o_cornsweet_Other_11),
    ROW(twl_Object_o_cornsweet_PreCreate_0),
    // o_corncontroller (object 85), from row 539.
    ROW(twl_Object_o_corncontroller_Create_0),
    ROW(twl_Object_o_corncontroller_Step_0),
    ROW(twl_Object_o_corncontroller_Other_10),
    ROW(twl_Object_o_corncontroller_Draw_73),
    ROW(twl_Object_o_corncontroller_PreCreate_0),
    // o_movingring (object 86), from row 544.
    ROW(twl_Object_o_movingring_Create_0),
    ROW(twl_Object_o_movingring_Step_0),
    ROW(twl_Object_o_movingring_Draw_0),
    ROW(twl_Object_o_movingring_PreCreate_0),
    // o_flashlag (object 87), from row 548.
    ROW(twl_Object_o_flashlag_Create_0),
    ROW(twl_Object_o_flashlag_Step_0),
    ROW(twl_Object_o_flashlag_Other_10),
    ROW(twl_Object_o_flashlag_Other_11),
    ROW(twl_Object_o_flashlag_PreCreate_0),
    // o_flashcontrol (object 88), from row 553.
    ROW(twl_Object_o_flashcontrol_Create_0),
    ROW(twl_Object_o_flashcontrol_Other_10),
    ROW(twl_Object_o_flashcontrol_PreCreate_0),
    // o_jastrovobject (object 89), from row 556.
    ROW(twl_Object_o_jastrovobject_Create_0),
    ROW(twl_Object_o_jastrovobject_Step_0),
    ROW(twl_Object_o_jastrovobject_Other_10),
    ROW(twl_Object_o_jastrovobject_Other_11),
    ROW(twl_Object_o_jastrovobject_Other_18),
    ROW(twl_Object_o_jastrovobject_PreCreate_0),
    // o_jastrovcontroller (object 90), from row 562.
    ROW(twl_Object_o_jastrovcontroller_Create_0),
    ROW(twl_Object_o_jastrovcontroller_Other_10),
    ROW(twl_Object_o_jastrovcontroller_PreCreate_0),
    // o_ehrenstein (object 91), from row 565.
    ROW(twl_Object_o_ehrenstein_Create_0),
    ROW(twl_Object_o_ehrenstein_Step_0),
    ROW(twl_Object_o_ehrenstein_Other_10),
    ROW(twl_Object_o_ehrenstein_Other_11),
    ROW(twl_Object_o_ehrenstein_PreCreate_0),
    // o_ehrencontroller (object 92), from row 570.
    ROW(twl_Object_o_ehrencontroller_Create_0),
    ROW(twl_Object_o_ehrencontroller_Step_0),
    ROW(twl_Object_o_ehrencontroller_Other_10),
    ROW(twl_Object_o_ehrencontroller_Draw_0),
    ROW(twl_Object_o_ehrencontroller_PreCreate_0),
    // o_cafewall (object 93), from row 575.
    ROW(twl_Object_o_cafewall_Create_0),
    ROW(twl_Object_o_cafewall_Step_0),
    ROW(twl_Object_o_cafewall_Step_2),
    ROW(twl_Object_o_cafewall_Other_10),
    ROW(twl_Object_o_cafewall_Other_11),
    ROW(twl_Object_o_cafewall_Draw_73),
    ROW(twl_Object_o_cafewall_PreCreate_0),
    // o_cafewallcontroller (object 94), from row 582.
    ROW(twl_Object_o_cafewallcontroller_Create_0),
    ROW(twl_Object_o_cafewallcontroller_Step_0),
    ROW(twl_Object_o_cafewallcontroller_Other_10),
    ROW(twl_Object_o_cafewallcontroller_Draw_73),
    ROW(twl_Object_o_cafewallcontroller_PreCreate_0),
    // o_decocafewall (object 95), from row 587.
    ROW(twl_Object_o_decocafewall_Create_0),
    ROW(twl_Object_o_decocafewall_Step_0),
    ROW(twl_Object_o_decocafewall_Other_11),
    ROW(twl_Object_o_decocafewall_Draw_0),
    ROW(twl_Object_o_decocafewall_PreCreate_0),
    // o_munkerline (object 96), from row 592.
    ROW(twl_Object_o_munkerline_Create_0),
    ROW(twl_Object_o_munkerline_Step_0),
    ROW(twl_Object_o_munkerline_Other_10),
    ROW(twl_Object_o_munkerline_Other_11),
    ROW(twl_Object_o_munkerline_PreCreate_0),
    // o_munkercontroller (object 97), from row 597.
    ROW(twl_Object_o_munkercontroller_Create_0),
    ROW(twl_Object_o_munkercontroller_Step_0),
    ROW(twl_Object_o_munkercontroller_Other_10),
    ROW(twl_Object_o_munkercontroller_PreCreate_0),
    // o_shapescontroller (object 98), from row 601.
    ROW(twl_Object_o_shapescontroller_Create_0),
    ROW(twl_Object_o_shapescontroller_Other_10),
    ROW(twl_Object_o_shapescontroller_PreCreate_0),
    // o_shape (object 99), from row 604.
    ROW(twl_Object_o_shape_Create_0),
    ROW(twl_Object_o_shape_Step_0),
    ROW(twl_Object_o_shape_Other_10),
    ROW(twl_Object_o_shape_Other_11),
    ROW(twl_Object_o_shape_PreCreate_0),
    // o_tutorialcolorcontroller (object 100), from row 609.
    ROW(twl_Object_o_tutorialcolorcontroller_Create_0),
    ROW(twl_Object_o_tutorialcolorcontroller_Destroy_0),
    ROW(twl_Object_o_tutorialcolorcontroller_PreCreate_0),
    // o_colortut (object 101), from row 612.
    ROW(twl_Object_o_colortut_Create_0),
    ROW(twl_Object_o_colortut_PreCreate_0),
    // o_tutorialmousehint (object 102), from row 614.
    ROW(twl_Object_o_tutorialmousehint_Create_0),
    ROW(twl_Object_o_tutorialmousehint_PreCreate_0),
    // o_tutorialkeyhint (object 103), from row 616.
    ROW(twl_Object_o_tutorialkeyhint_Create_0),
    ROW(twl_Object_o_tutorialkeyhint_PreCreate_0),
    // o_tutorialbuttonhint (object 104), from row 618.
    ROW(twl_Object_o_tutorialbuttonhint_Create_0),
    ROW(twl_Object_o_tutorialbuttonhint_PreCreate_0),
    // o_blockerorb (object 105), from row 620.
    ROW(twl_Object_o_blockerorb_Create_0),
    ROW(twl_Object_o_blockerorb_Step_0),
    ROW(twl_Object_o_blockerorb_Draw_0),
    ROW(twl_Object_o_blockerorb_PreCreate_0),
    // o_difftoggler (object 106), from row 624.
    ROW(twl_Object_o_difftoggler_Create_0),
    ROW(twl_Object_o_difftoggler_Alarm_0),
    ROW(twl_Object_o_difftoggler_PreCreate_0),
    // o_jailbars (object 107), from row 627.
    ROW(twl_Object_o_jailbars_Create_0),
    ROW(twl_Object_o_jailbars_Alarm_0),
    ROW(twl_Object_o_jailbars_Step_0),
    ROW(twl_Object_o_jailbars_PreCreate_0),
    // o_decologo (object 108), from row 631.
    ROW(twl_Object_o_decologo_PreCreate_0),
    // o_topbackground (object 109), from row 632.
    ROW(twl_Object_o_topbackground_Draw_0),
    ROW(twl_Object_o_topbackground_PreCreate_0),
    // o_bottombackground (object 110), from row 634.
    ROW(twl_Object_o_bottombackground_Draw_0),
    ROW(twl_Object_o_bottombackground_PreCreate_0),
    // o_focus (object 111), from row 636.
    ROW(twl_Object_o_focus_Create_0),
    ROW(twl_Object_o_focus_Alarm_0),
    ROW(twl_Object_o_focus_Step_0),
    ROW(twl_Object_o_focus_Other_4),
    ROW(twl_Object_o_focus_Other_5),
    ROW(twl_Object_o_focus_Other_10),
    ROW(twl_Object_o_focus_Other_11),
    ROW(twl_Object_o_focus_Draw_0),
    ROW(twl_Object_o_focus_Draw_73),
    ROW(twl_Object_o_focus_Draw_75),
    ROW(twl_Object_o_focus_PreCreate_0),
    // o_ripple (object 112), from row 647.
    ROW(twl_Object_o_ripple_Create_0),
    ROW(twl_Object_o_ripple_Other_7),
    ROW(twl_Object_o_ripple_Draw_0),
    ROW(twl_Object_o_ripple_PreCreate_0),
    // o_promptcontinue (object 113), from row 651.
    ROW(twl_Object_o_promptcontinue_Create_0),
    ROW(twl_Object_o_promptcontinue_Step_0),
    ROW(twl_Object_o_promptcontinue_Step_2),
    ROW(twl_Object_o_promptcontinue_Other_10),
    ROW(twl_Object_o_promptcontinue_Other_11),
    ROW(twl_Object_o_promptcontinue_PreCreate_0),
    // o_prompttakebreak (object 114), from row 657.
    ROW(twl_Object_o_prompttakebreak_Create_0),
    ROW(twl_Object_o_prompttakebreak_Alarm_0),
    ROW(twl_Object_o_prompttakebreak_Alarm_1),
    ROW(twl_Object_o_prompttakebreak_Step_0),
    ROW(twl_Object_o_prompttakebreak_Step_2),
    ROW(twl_Object_o_prompttakebreak_Other_10),
    ROW(twl_Object_o_prompttakebreak_Other_11),
    ROW(twl_Object_o_prompttakebreak_PreCreate_0),
    // o_difficultytoggle (object 115), from row 665.
    ROW(twl_Object_o_difficultytoggle_Create_0),
    ROW(twl_Object_o_difficultytoggle_Alarm_0),
    ROW(twl_Object_o_difficultytoggle_Step_0),
    ROW(twl_Object_o_difficultytoggle_Other_10),
    ROW(twl_Object_o_difficultytoggle_Other_11),
    ROW(twl_Object_o_difficultytoggle_PreCreate_0),
    // o_loading (object 116), from row 671.
    ROW(twl_Object_o_loading_Create_0),
    ROW(twl_Object_o_loading_Alarm_0),
    ROW(twl_Object_o_loading_Alarm_1),
    ROW(twl_Object_o_loading_Step_0),
    ROW(twl_Object_o_loading_Other_7),
    ROW(twl_Object_o_loading_Other_10),
    ROW(twl_Object_o_loading_Draw_0),
    ROW(twl_Object_o_loading_PreCreate_0),
    // o_validation (object 117), from row 679.
    ROW(twl_Object_o_validation_Create_0),
    ROW(twl_Object_o_validation_Step_0),
    ROW(twl_Object_o_validation_Draw_0),
    ROW(twl_Object_o_validation_Draw_73),
    ROW(twl_Object_o_validation_PreCreate_0),
    // o_backbutton (object 118), from row 684.
    ROW(twl_Object_o_backbutton_Create_0),
    ROW(twl_Object_o_backbutton_Alarm_0),
    ROW(twl_Object_o_backbutton_Step_0),
    ROW(twl_Object_o_backbutton_Step_2),
    ROW(twl_Object_o_backbutton_Mouse_10),
    ROW(twl_Object_o_backbutton_Other_10),
    ROW(twl_Object_o_backbutton_Other_11),
    ROW(twl_Object_o_backbutton_PreCreate_0),
    // o_gifrecord (object 119), from row 692.
    ROW(twl_Object_o_gifrecord_Create_0),
    ROW(twl_Object_o_gifrecord_Step_0),
    ROW(twl_Object_o_gifrecord_Step_1),
    ROW(twl_Object_o_gifrecord_Mouse_10),
    ROW(twl_Object_o_gifrecord_Other_10),
    ROW(twl_Object_o_gifrecord_Other_11),
    ROW(twl_Object_o_gifrecord_PreCreate_0),
    // o_transition (object 120), from row 699.
    ROW(twl_Object_o_transition_Create_0),
    ROW(twl_Object_o_transition_Step_0),
    ROW(twl_Object_o_transition_Draw_75),
    ROW(twl_Object_o_transition_PreCreate_0),
    // o_keymapmenu (object 121), from row 703.
    ROW(twl_Object_o_keymapmenu_Create_0),
    ROW(twl_Object_o_keymapmenu_Alarm_0),
    ROW(twl_Object_o_keymapmenu_Step_1),
    ROW(twl_Object_o_keymapmenu_Other_5),
    ROW(twl_Object_o_keymapmenu_Other_10),
    ROW(twl_Object_o_keymapmenu_Other_11),
    ROW(twl_Object_o_keymapmenu_Draw_0),
    ROW(twl_Object_o_keymapmenu_PreCreate_0),
    // o_keymapbutton (object 122), from row 711.
    ROW(twl_Object_o_keymapbutton_Create_0),
    ROW(twl_Object_o_keymapbutton_Step_0),
    ROW(twl_Object_o_keymapbutton_Other_10),
    ROW(twl_Object_o_keymapbutton_Other_11),
    ROW(twl_Object_o_keymapbutton_PreCreate_0),
    // o_keymapreset (object 123), from row 716.
    ROW(twl_Object_o_keymapreset_Create_0),
    ROW(twl_Object_o_keymapreset_Step_0),
    ROW(twl_Object_o_keymapreset_Other_5),
    ROW(twl_Object_o_keymapreset_Other_11),
    ROW(twl_Object_o_keymapreset_Draw_0),
    ROW(twl_Object_o_keymapreset_PreCreate_0),
    // o_spatialAudio (object 124), from row 722.
    ROW(twl_Object_o_spatialAudio_Create_0),
    ROW(twl_Object_o_spatialAudio_Destroy_0),
    ROW(twl_Object_o_spatialAudio_Step_0),
    ROW(twl_Object_o_spatialAudio_PreCreate_0),
    // o_interactableparent (object 125), from row 726.
    ROW(twl_Object_o_interactableparent_Create_0),
    ROW(twl_Object_o_interactableparent_Step_0),
    ROW(twl_Object_o_interactableparent_Step_1),
    ROW(twl_Object_o_interactableparent_Other_10),
    ROW(twl_Object_o_interactableparent_Other_11),
    ROW(twl_Object_o_interactableparent_Other_23),
    ROW(twl_Object_o_interactableparent_Other_24),
    ROW(twl_Object_o_interactableparent_Other_25),
    ROW(twl_Object_o_interactableparent_Draw_0),
    ROW(twl_Object_o_interactableparent_Draw_64),
    ROW(twl_Object_o_interactableparent_Draw_73),
    ROW(twl_Object_o_interactableparent_Draw_75),
    ROW(twl_Object_o_interactableparent_PreCreate_0),
    // o_controllerparent (object 126), from row 739.
    ROW(twl_Object_o_controllerparent_Create_0),
    ROW(twl_Object_o_controllerparent_Alarm_0),
    ROW(twl_Object_o_controllerparent_Step_0),
    ROW(twl_Object_o_controllerparent_Keyboard_69),
    ROW(twl_Object_o_controllerparent_Other_10),
    ROW(twl_Object_o_controllerparent_PreCreate_0),
    // o_autoQA (object 127), from row 745.
    ROW(twl_Object_o_autoQA_Create_0),
    ROW(twl_Object_o_autoQA_Destroy_0),
    ROW(twl_Object_o_autoQA_Alarm_0),
    ROW(twl_Object_o_autoQA_Alarm_1),
    ROW(twl_Object_o_autoQA_Alarm_2),
    ROW(twl_Object_o_autoQA_Alarm_11),
    ROW(twl_Object_o_autoQA_Step_0),
    ROW(twl_Object_o_autoQA_Step_2),
    ROW(twl_Object_o_autoQA_Other_4),
    ROW(twl_Object_o_autoQA_Other_5),
    ROW(twl_Object_o_autoQA_Draw_73),
    ROW(twl_Object_o_autoQA_Draw_75),
    ROW(twl_Object_o_autoQA_KeyPress_16),
    ROW(twl_Object_o_autoQA_KeyPress_17),
    ROW(twl_Object_o_autoQA_KeyPress_18),
    ROW(twl_Object_o_autoQA_KeyPress_27),
    ROW(twl_Object_o_autoQA_KeyPress_76),
    ROW(twl_Object_o_autoQA_KeyPress_78),
    ROW(twl_Object_o_autoQA_KeyPress_85),
    ROW(twl_Object_o_autoQA_KeyPress_107),
    ROW(twl_Object_o_autoQA_KeyPress_109),
    ROW(twl_Object_o_autoQA_PreCreate_0),
    // o_enableshuffle (object 128), from row 767.
    ROW(twl_Object_o_enableshuffle_Create_0),
    ROW(twl_Object_o_enableshuffle_Alarm_0),
    ROW(twl_Object_o_enableshuffle_PreCreate_0),
    // o_shader_startofframe (object 129), from row 770.
    ROW(twl_Object_o_shader_startofframe_Draw_0),
    ROW(twl_Object_o_shader_startofframe_Draw_73),
    ROW(twl_Object_o_shader_startofframe_Draw_74),
    ROW(twl_Object_o_shader_startofframe_PreCreate_0),
    // o_shader_drawbg (object 130), from row 774.
    ROW(twl_Object_o_shader_drawbg_Draw_0),
    ROW(twl_Object_o_shader_drawbg_Draw_73),
    ROW(twl_Object_o_shader_drawbg_PreCreate_0),
    // o_thankyou (object 131), from row 777.
    ROW(twl_Object_o_thankyou_Draw_0),
    ROW(twl_Object_o_thankyou_PreCreate_0),
    // Instance codes of the level-select room, from row 779.
    ROW(twl_RoomCC_LevelSelect_0_Create),
    ROW(twl_RoomCC_LevelSelect_1_Create),
    ROW(twl_RoomCC_LevelSelect_2_Create),
    ROW(twl_RoomCC_LevelSelect_3_Create),
    ROW(twl_RoomCC_LevelSelect_4_Create),
    ROW(twl_RoomCC_LevelSelect_5_Create),
    ROW(twl_RoomCC_LevelSelect_6_Create),
    ROW(twl_RoomCC_LevelSelect_7_PreCreate),
    ROW(twl_RoomCC_LevelSelect_8_Create),
    ROW(twl_RoomCC_LevelSelect_9_Create),
    // Instance codes of the Ebbinghaus room, from row 789.
    ROW(twl_RoomCC_Ebbinghaus_0_PreCreate),
    ROW(twl_RoomCC_Ebbinghaus_1_PreCreate),
    ROW(twl_RoomCC_Ebbinghaus_2_PreCreate),
    ROW(twl_RoomCC_Ebbinghaus_3_PreCreate),
    ROW(twl_RoomCC_Ebbinghaus_4_PreCreate),
    ROW(twl_RoomCC_Ebbinghaus_5_PreCreate),
    ROW(twl_RoomCC_Ebbinghaus_6_PreCreate),
    // The game-start scripts, rows 796 and 797.
    ROW(twl_GlobalScript_0),
    ROW(twl_GlobalScript_1),
};

#undef ROW

}  // namespace

// Hands out the one table that describes the game's code: the rows above with their count, the
// variable counts and list, the builtins, and the address of the stack-trace head. The table is
// filled on the first call and kept for the rest of the run, so later calls cost only the check
// that it exists and return a reference to the same object. Callers get it as const and do not own
// it.
const GameCodeTable& Glimmerfold_CodeTable() {
  // A function-local static is initialised once, when control first reaches it, and C++ makes
  // other threads wait until that is finished. The lambda, called on the spot, allows the fields
  // to be assigned one by one while the finished table is still const. Nothing called inside it
  // may come back to Glimmerfold_CodeTable, because re-entering the initialisation of a static is
  // undefined behaviour.
  static const GameCodeTable table = [] {
    // This is a default-initialised local, so a field added to GameCodeTable needs either an
    // initialiser in its own declaration or an assignment below; without both, a plain number or
    // pointer would hold an indeterminate value.
    GameCodeTable t;
    // The global and the instance count are both taken from kit::OwnVariableCount(), and a single
    // variable list is handed over below. Whoever changes how variables are counted changes both
    // fields at once.
    t.globalCount = kit::OwnVariableCount();
    t.instanceCount = kit::OwnVariableCount();
    // Dividing the size of the whole array by the size of one row gives the number of rows at
    // compile time: with the last row at index 797 the result is 798, made up of 119 scripts, 660
    // object events, 17 room instance codes and 2 game-start scripts. The count follows the list
    // by itself when rows are added. It works only while kRows is visible here as an array; on a
    // pointer the same expression would compile and give a wrong number. The cast narrows size_t
    // to the int32_t used for the count.
    t.functionCount = int32_t(sizeof kRows / sizeof kRows[0]);
    // The rows have static storage, so a pointer to the first of them stays valid for the whole
    // run and needs no release. Index i from this pointer is code unit i, valid from 0 up to but
    // not including functionCount, so these two fields must describe the same array.
    t.functions = kRows;
    // The variable list and the builtin list are fetched here once, during the first call, and are
    // not asked for again by later calls. Whatever they depend on in kit therefore has to be ready
    // before anyone first asks for the table.
    t.variables = kit::VariableList();
    t.builtins = kit::BuiltinList();
    // The address is stored, not the current value, so a reader of the table sees whatever head
    // g_StackTraceHead holds at that moment. A copy of the value would stay frozen at what it was
    // when the table was built.
    t.stackTraceHead = &g_StackTraceHead;
    // The local is returned by value and becomes the static table, so no reference to the local
    // outlives the lambda.
    return t;
  }();
  // Returning a reference is sound because the table has static storage and outlives the call. Its
  // address is the same on each call, so callers may keep it instead of asking again.
  return table;
}
