// The controller's events, its carrier of sound effects and the game-start scripts, for the function table's rows.
#pragma once

// Gives the function table free functions of one shape, so an event is called with the instance it
// runs on and a second one. A forward declaration is enough because the signatures hold only
// pointers. Alarms 7, 9, 8 and 10 pass control on by arming one another, while the debug keys work
// through shared globals such as v_debug and v_won.
class CInstance;

void twl_Object_o_KORVATEL_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Destroy_0(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Alarm_0(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Step_1(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Mouse_53(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Other_3(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Other_4(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Other_5(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Draw_72(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_116(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_115(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_113(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_109(CInstance* self, CInstance* other);
// Stops at the v_difficulties entry of the current room, or of v_shuffletype in shuffle mode;
// points and v_won are cleared before the transition.
void twl_Object_o_KORVATEL_KeyPress_107(CInstance* self, CInstance* other);
// Codes 49 to 53 flip v_distractions elements 0 to 4, so key 3 (51) flips element 2.
void twl_Object_o_KORVATEL_KeyPress_49(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_50(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_51(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_52(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_53(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_54(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_55(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_45(CInstance* self, CInstance* other);
// Shift is tested after Ctrl, so holding both records a single round.
void twl_Object_o_KORVATEL_KeyPress_118(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_119(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_120(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_121(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_122(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_KeyPress_123(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Alarm_7(CInstance* self, CInstance* other);
// At zoom scale 1 a 1920 x 1080 window puts the view at (-320, -180) before the camera offset.
void twl_Object_o_KORVATEL_Alarm_9(CInstance* self, CInstance* other);
// Reads the target size alarm 7 stored, so it must run after it.
void twl_Object_o_KORVATEL_Alarm_8(CInstance* self, CInstance* other);
// Rearms itself every 10 steps until the sizes differ; a zero-sized or paused window counts as no
// change.
void twl_Object_o_KORVATEL_Alarm_10(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Alarm_11(CInstance* self, CInstance* other);
void twl_Object_o_spatialAudio_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_spatialAudio_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_spatialAudio_Destroy_0(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Other_72(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Draw_64(CInstance* self, CInstance* other);
void twl_Object_o_KORVATEL_Draw_75(CInstance* self, CInstance* other);
void twl_GlobalScript_0(CInstance* self, CInstance* other);
void twl_GlobalScript_1(CInstance* self, CInstance* other);
