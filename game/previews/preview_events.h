// The level buttons' picture events, for the function table's rows (game/previews).
#pragma once

// Gives the handlers one shared signature that only passes CInstance by pointer, so a forward
// declaration is enough. An animated button keeps its state in variables of its own instance:
// Create seeds them, Step advances them and Draw turns them into a picture, so Create has to run
// before the first Step.
class CInstance;

// The empty template.
void twl_Object_o_leveltemplate_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_leveltemplate_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_leveltemplate_Draw_0(CInstance* self, CInstance* other);
// Size illusions.
void twl_Object_o_mullerselect_Step_0(CInstance* self, CInstance* other);
// Neighbouring sprites sit one radian apart on the same sine, which makes the row move as a
// travelling wave.
void twl_Object_o_mullerselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_tillusionselect_Create_0(CInstance* self, CInstance* other);
// Adds 0.2 to the four counters; Draw floors them, so a frame lasts five steps.
void twl_Object_o_tillusionselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_tillusionselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_ebbingselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_ebbingselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_ponzoselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_ponzoselect_Step_0(CInstance* self, CInstance* other);
// The wrap from offset 1 to 0 is hidden because frame k at offset 1 has the size of frame k + 1 at
// offset 0, and the fading frame is opaque just when it becomes frame 0.
void twl_Object_o_ponzoselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_jastrovselect_Create_0(CInstance* self, CInstance* other);
// Takes off the old sine term and adds the new one, so the scale stays 0.25 + 0.05 * sin(phase),
// between 0.20 and 0.30.
void twl_Object_o_jastrovselect_Step_0(CInstance* self, CInstance* other);
// The second segment borrows the first one's variables and must put them back: Step rewrites the
// start points but not the angle.
void twl_Object_o_jastrovselect_Draw_0(CInstance* self, CInstance* other);
// Geometric illusions.
void twl_Object_o_contourselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_contourselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_contourselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_zollnerselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_zollnerselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_poggenselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_poggenselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_poggenselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_cafewallselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_cafewallselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_cafewallselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_ehrensteinselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_ehrensteinselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_ehrensteinselect_Draw_0(CInstance* self, CInstance* other);
// Lightness and colour illusions.
void twl_Object_o_hermannselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_hermannselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_hermannselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_colorillusionselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_colorillusionselect_Alarm_0(CInstance* self, CInstance* other);
void twl_Object_o_colorillusionselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_colorillusionselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_checkergridselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_checkergridselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_checkergridselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_pinnaselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_pinnaselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_pinnaselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_cornsweetselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_cornsweetselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_cornsweetselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_munkerselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_munkerselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_munkerselect_Draw_0(CInstance* self, CInstance* other);
// Motion illusions.
void twl_Object_o_anomalousselect_Create_0(CInstance* self, CInstance* other);
// The phase starts at a quarter turn, where the speed peaks, so the pattern swings evenly about
// its starting height.
void twl_Object_o_anomalousselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_anomalousselect_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_flashlagselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_flashlagselect_Step_0(CInstance* self, CInstance* other);
// With steps of 10, a hand at 14 degrees flashes at 10 and one at 16 flashes at 20.
void twl_Object_o_flashlagselect_Draw_0(CInstance* self, CInstance* other);
// The tutorial and shuffle buttons.
void twl_Object_o_tutorialselect_Create_0(CInstance* self, CInstance* other);
void twl_Object_o_tutorialselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_tutorialselect_Draw_0(CInstance* self, CInstance* other);
// The side B shift must come before the inherited Create, which would otherwise see the unshifted
// position.
void twl_Object_o_shuffleselect_Create_0(CInstance* self, CInstance* other);
// Rearms itself on each run, after 15 steps when the active set is 1 and 60 otherwise.
void twl_Object_o_shuffleselect_Alarm_0(CInstance* self, CInstance* other);
void twl_Object_o_shuffleselect_Step_0(CInstance* self, CInstance* other);
void twl_Object_o_shuffleselect_Draw_0(CInstance* self, CInstance* other);
