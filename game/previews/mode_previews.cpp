// The pictures of the two buttons that open a mode: the tutorial and the shuffle button
// (for both shuffle levels). Each fills its window with a tile pattern drifting right and
// up and puts an icon on top; the shuffle button's caption names, every second or so, a
// level the shuffle may pick next.
#include "previews/previews.h"

using namespace kit;
using namespace previews;

namespace {

// The diagonal drift of both patterns, each offset wrapped into its period.
void Drift(CInstance* self, double dx, double dy) {
  Scroll(var(self, v_xx), dx, var(self, v_xw).Real());
  Scroll(var(self, v_yy), -dy, var(self, v_xh).Real());
}

void Pattern(CInstance* self, CInstance* other, int32_t tile, int i0, int i1, int j0, int j1) {
  drawing::DrawSpriteRepeat(self, other, X(self) + var(self, v_xx).Real(), Y(self) + var(self, v_yy).Real(), tile,
                            i0, i1, j0, j1);
}

}  // namespace

// ---- tutorial ------------------------------------------------------------------------------

void twl_Object_o_tutorialselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  var(self, v_xw) = 60;
  var(self, v_xh) = 40;
}

void twl_Object_o_tutorialselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Drift(self, 0.1, 0.065);
}

void twl_Object_o_tutorialselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Clip(self, other);
  Pattern(self, other, Spr::PreviewTutorialTile, -2, 1, -2, 2);
  draw_sprite(self, Spr::PreviewTutorialIcon, 0, float(X(self)), float(Y(self)));
  Finish(self, other);
}

// ---- shuffle -------------------------------------------------------------------------------

void twl_Object_o_shuffleselect_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // On side B the button rests 60 pixels higher; the parent records its clip window there.
  if (truthy(global(v_activeset))) {
    set(self, v_y, Y(self) - 60);
    set(self, v_ystart, Num(self, v_ystart) - 60);
  }
  event_inherited(self, other);
  var(self, v_xw) = 25;
  var(self, v_xh) = 16;
  set(self, v_alarm, 5, 0);
  var(self, v_exclaim_off_x) = -75;
  // Right from this button keeps the focus here.
  var(self, v_rightoverwrite) = id_of(self);
}

// The caption: a level the shuffle may pick, drawn again once when it repeats the shown
// one (the second draw stands even if it repeats too).
void twl_Object_o_shuffleselect_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const Value target = var(self, v_target);
  auto pick = [&] { return global(v_name).At(puzzle::ChooseShuffleLevel(self, other, target.Real())); };
  Value name = pick();
  if (eq(name, var(self, v_illusionname))) name = pick();
  var(self, v_illusionname) = name;
  set(self, v_alarm, eq(global(v_activeset), 1) ? 15 : 60, 0);
}

void twl_Object_o_shuffleselect_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  Drift(self, 0.25, 0.065);
}

void twl_Object_o_shuffleselect_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Clip(self, other);
  Pattern(self, other, Spr::PreviewShuffleTile, -3, 3, -4, 5);
  const int32_t frame = var(self, v_target).I32() == rm_Shuffle ? 0 : 1;
  draw_sprite(self, Spr::IconShuffle, frame, float(X(self) + 30), float(Y(self) + 25));
  Finish(self, other);
}
