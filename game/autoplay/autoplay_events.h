// The automatic play-through's and the GIF button's object events, for the function
// table's rows (game/autoplay).
#pragma once

// Event handlers through which the GIF button hands a round to the play-through. Activating the
// button creates an o_autoQA instance, whose alarms alternate between changing rooms and accusing
// pieces until it is destroyed, which brings the button back after a one-round run.
class CInstance;

void twl_Object_o_gifrecord_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_gifrecord_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_gifrecord_Step_1(CInstance* self, CInstance* other);
void twl_Object_o_gifrecord_Mouse_10(CInstance* self, CInstance* other);
void twl_Object_o_gifrecord_Other_10(CInstance* self, CInstance* other);
void twl_Object_o_gifrecord_Other_11(CInstance* self, CInstance* other);
// Sets defaults only; creators change the mode flags afterwards, so settings that depend on them
// wait for the first Alarm_0.
void twl_Object_o_autoQA_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_Destroy_0(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_Alarm_0(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_Alarm_1(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_Alarm_2(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_Alarm_11(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_Step_0(CInstance* self, CInstance* other);
// Counts v_recordframein down and adds a frame at 0; a spacing of 6 steps gives a delay of 6 / 60
// * 100 = 10 hundredths of a second.
void twl_Object_o_autoQA_Step_2(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_Other_4(CInstance* self, CInstance* other);
// For one-round modes, puts back the random state captured in Create_0, so the restarted room
// deals the same round.
void twl_Object_o_autoQA_Other_5(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_Draw_73(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_Draw_75(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_KeyPress_16(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_KeyPress_17(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_KeyPress_18(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_KeyPress_27(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_KeyPress_76(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_KeyPress_78(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_KeyPress_85(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_KeyPress_107(CInstance* self, CInstance* other);
void twl_Object_o_autoQA_KeyPress_109(CInstance* self, CInstance* other);
