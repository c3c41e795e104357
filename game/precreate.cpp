// Every object's Pre-Create event: it only performs the parent's, so a parent's
// Pre-Create runs for its children's instances too.
#include "kit/instances.h"
#include "kit/trace.h"

// Hands the start of an instance's life up the object hierarchy, one handler per object. In
// GameMaker the Pre-Create event runs before Create, so what a parent prepares there is ready when
// the object's own Create starts. The handlers keep no state and do not call one another: each
// passes its two instances on and returns. For the objects with preview pictures, the starting
// values are set in their Create events, then moved by Step and read by Draw, so this stage adds
// nothing of their own.
void twl_Object_o_KORVATEL_PreCreate_0(CInstance* self, CInstance* other) {
  // Stays the first statement, ahead of the inherited call, as in the Create, Step, Alarm and Draw
  // handlers of the preview pictures. Plain helpers such as Corner and SpriteWidth do without it.
  GAME_FUNCTION();
  // Both instances go on unchanged, so the parent's event works on the same instance that is being
  // created. Setup added for a single object belongs after this call if it must win over the
  // parent's values, and before it if the parent's event needs to read it.
  kit::event_inherited(self, other);
}

void twl_Object_o_levelselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_levelsparent_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

// This object's own Create sets only v_xw, the sprite width that its Step hands to Scroll as the
// limit. Its Step and Draw also use v_xx and v_yy, so both must have been set outside its own
// handlers by the time the first Step or Draw runs.
void twl_Object_o_hermannselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_tutorialselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_shuffleselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_mullerselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_tillusionselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

// Create starts v_openedmouth at 300, which leaves a gap of 360 - 300 = 60 degrees. At 1.5 a step
// it reaches 315 after ten steps; the eleventh gives 316.5, which is clamped to 315 and turns the
// direction round. Draw starts each pie half the mouth before its corner's angle: with no rotation
// corner 0 lies at 90 degrees, so the pie starts at 90 - 150 = -60 and ends at 240, which centres
// the gap on 270, towards the middle.
void twl_Object_o_contourselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

// This preview has no Create of its own, so v_yy needs a starting value from elsewhere. Step adds
// 0.5 and resets only above 38: from 0 the offset climbs to 38 in 76 steps, and the next one makes
// 38.5, which becomes 0. Draw adds the offset to one strip's y and subtracts it from the other's,
// so a single variable drives both directions.
void twl_Object_o_zollnerselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_ebbingselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

// Create fills 26 surrounds, but Draw stops one short and shows 25, so an alarm that picks index
// 25 changes nothing on screen. The hue is held in a local before the lightness is drawn because
// C++ does not fix the order in which arguments are evaluated; two seeded calls inside one
// argument list could swap their numbers. Tile 7 shows the layout: row 1, column 2, an even
// column, so its y offset is 25 - 60 + 12 = -23.
void twl_Object_o_colorillusionselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

// The x and y arrays set in Create must keep equal lengths, because Step and Draw index both by
// the length of the x array. The side tests form an else-if chain for a reason: a shape sent from
// -20 to 140 would otherwise meet the second test and go straight back. The drift is added before
// the tests, so a shape placed at 140 moving left is at 139.65 when next checked and does not wrap
// again.
void twl_Object_o_checkergridselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_anomalousselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_ponzoselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

// Here v_rot is an array of five tilts, one per line, whereas the contour preview keeps a single
// number under the same name. Each line runs from -80 * (1 - wp) to 80 * wp, so its length stays
// 80 while the pivot slides along it: -40 to 40 at wp 0.5, and -28 to 52 at 0.65. Draw paints the
// lines first because the bar, from x - 25 to x + 5, has to cover their middles.
void twl_Object_o_poggenselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

// Step takes the old sine out of v_innerwdt before advancing the phase and then adds the new one,
// so the order matters: the width stays 0.4 + 0.2 * (sin(phase) - sin(start)) instead of piling
// up. From a start of 0 it moves between 0.2 and 0.6, and for any start it stays within 0 to 0.8.
// Even at 0.8 the fringe ends at 0.85 of the band spacing, short of the next band's fringe at
// 0.95.
void twl_Object_o_pinnaselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

// The phase in v_colorsin grows without being wrapped, since only its sine is used. Draw derives
// both sides from one value so that they always add up to 256: at the starting phase of 0.5 the
// sine is about 0.479, giving roughly 189 for one side and 67 for the other.
void twl_Object_o_cornsweetselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_flashlagselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_leveltemplate_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

// Only the even rows take the scrolling offset and the odd ones stand still, so one variable is
// enough to slide neighbouring rows against each other. Rows are 18 pixels apart, from y - 50 for
// row 0 to y + 112 for row 9.
void twl_Object_o_cafewallselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

// Unlike the other previews, this one sets v_movex and v_maxx before calling the inherited Create,
// and also moves v_movex before the inherited Step, so the parent's code runs with the new values
// in place. The modulo takes 74.5 + 0.5 = 75 back to 0, a cycle of 150 steps. In Draw each side's
// end offset leads to the next side's start: (cx, cy - 25) plus (25, 25) is (cx + 25, cy).
// Changing one side alone would open the diamond.
void twl_Object_o_ehrensteinselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_levelselecttoggler_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_jastrovselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

// Works like the Hermann preview, with the sprite width kept in v_xw as the scroll limit, but
// passes -0.25 to Scroll, so the stripes move the opposite way. Its v_xx and v_yy likewise need
// starting values from outside its own Create.
void twl_Object_o_munkerselect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_bridgex_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_bridgey_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_bridgez_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_credits_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_normalmode_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_endlessmode_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_baseslider_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_brightnessslider_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_difficultyslider_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_smallslider_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_musicslider_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_sfxslider_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_zoomslider_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_settingsbackground_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_audiotoggle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_darkmodetoggle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_unlockalltoggle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_cursortoggle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_deletebutton_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_numbertoggle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_fullscreentoggle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_close_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_keymapredirect_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_creditstoggle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_settingstoggle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_brightnessguide_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_settingenable_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_settingdisable_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_hermannbrighttest_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_softtransition_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_mullerlyercontrol_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_MLline_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_hermanncontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_scintdot_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_HermannDistraction_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_HermannShadow_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_zollnercontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_zollnerarrow_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_decozollnerarrow_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_colorcontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_colorparent_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_ebbinghauscontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_checkercontrol_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_checkergridsquare_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_tcontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_tline_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_contourcontrol_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_contourobject_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_anomalouscontrol_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_anomalouscircle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_flashlight_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_ponzocontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_ponzotarget_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_poggenline_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_poggencontrol_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_watercolor_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_watercontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_cornsweet_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_corncontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_movingring_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_flashlag_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_flashcontrol_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_jastrovobject_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_jastrovcontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_ehrenstein_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_ehrencontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_cafewall_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_cafewallcontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_decocafewall_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_munkerline_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_munkercontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_shapescontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_shape_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_tutorialcolorcontroller_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_colortut_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_tutorialmousehint_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_tutorialkeyhint_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_tutorialbuttonhint_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_blockerorb_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_difftoggler_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_jailbars_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_decologo_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_topbackground_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_bottombackground_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_focus_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_ripple_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_promptcontinue_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_prompttakebreak_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_difficultytoggle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_loading_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_validation_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_backbutton_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_gifrecord_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_transition_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_keymapmenu_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_keymapbutton_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_keymapreset_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_spatialAudio_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_interactableparent_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_controllerparent_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_autoQA_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_enableshuffle_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_shader_startofframe_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_shader_drawbg_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

void twl_Object_o_thankyou_PreCreate_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  kit::event_inherited(self, other);
}

