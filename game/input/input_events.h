// The focus manager's, the key-map menu's, its rows' and its reset button's events, for the function table's rows.
#pragma once

// Declares one handler per object event, all sharing one signature; the suffix is GameMaker's
// event type and number, so Other_10 and Other_11 are user events 0 and 1.
class CInstance;

void twl_Object_o_focus_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_focus_Alarm_0(CInstance* self, CInstance* other);
void twl_Object_o_focus_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_focus_Other_4(CInstance* self, CInstance* other);
void twl_Object_o_focus_Other_5(CInstance* self, CInstance* other);
void twl_Object_o_focus_Other_10(CInstance* self, CInstance* other);
// Each run that reaches the pointer code adds 1 to `timesincelastjump`, so running it twice a
// frame would end the five-frame glide in three.
void twl_Object_o_focus_Other_11(CInstance* self, CInstance* other);
void twl_Object_o_focus_Draw_0(CInstance* self, CInstance* other);
// Having no focus counts as not being in the GUI layer, so user event 1 still runs from here and
// can draw the debug line.
void twl_Object_o_focus_Draw_73(CInstance* self, CInstance* other);
// Tests the opposite of Draw_73, so a given focus gets user event 1 from one of them, not both.
void twl_Object_o_focus_Draw_75(CInstance* self, CInstance* other);
void twl_Object_o_keymapmenu_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_keymapmenu_Alarm_0(CInstance* self, CInstance* other);
// Begin Step, which comes before the rows' and the reset button's Step_0.
void twl_Object_o_keymapmenu_Step_1(CInstance* self, CInstance* other);
void twl_Object_o_keymapmenu_Other_5(CInstance* self, CInstance* other);
void twl_Object_o_keymapmenu_Other_10(CInstance* self, CInstance* other);
void twl_Object_o_keymapmenu_Other_11(CInstance* self, CInstance* other);
void twl_Object_o_keymapmenu_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_keymapbutton_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_keymapbutton_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_keymapbutton_Other_10(CInstance* self, CInstance* other);
void twl_Object_o_keymapbutton_Other_11(CInstance* self, CInstance* other);
void twl_Object_o_keymapreset_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_keymapreset_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_keymapreset_Other_5(CInstance* self, CInstance* other);
void twl_Object_o_keymapreset_Other_11(CInstance* self, CInstance* other);
void twl_Object_o_keymapreset_Draw_0(CInstance* self, CInstance* other);
