// The bracket every level button's picture is drawn in, and the empty template button.
#include "previews/previews.h"

using namespace kit;

namespace previews {

void Background(CInstance* self) {
  draw_sprite_ext(self, get(self, v_sprite_index).I32(), 3, float(X(self)), float(Y(self)), 1, 1, 0, c_white, 1);
}

void DarkBackdrop(CInstance* self) {
  constexpr int32_t kDarkGrey = 4210752;
  draw_sprite_ext(self, Spr::Square, 0, float(X(self)), float(Y(self)), 100, 100, 0, kDarkGrey, 1);
}

void Finish(CInstance* self, CInstance* other) {
  ShaderMode(self, other, 1);
  event_inherited(self, other);
}

void Scroll(Ref offset, double speed, double period) {
  offset += speed;
  if (speed > 0 && gt(offset, period)) offset -= period;
  if (speed < 0 && lt(offset, -period)) offset += period;
}

}  // namespace previews

using namespace previews;

void twl_Object_o_leveltemplate_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
}

void twl_Object_o_leveltemplate_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
}

// No picture: the window's background, clipped, under the parent's frame.
void twl_Object_o_leveltemplate_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Background(self);
  Clip(self, other);
  event_inherited(self, other);
}
