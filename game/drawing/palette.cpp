// The game's grey palette, light or dark by the player's dark-mode setting (read on every
// call, so a switch shows at once), and the blend colour of a room's background layer.
// The main colour is always the background's opposite; the two subtle greys swap.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

// Each grey has three equal bytes, so it reads the same in 0xBBGGRR as in RGB order. Light and
// dark here name the shade itself, not the mode it is used in.
constexpr int32_t kSubtleLight = 0xC0C0C0, kSubtleDark = 0x404040;

// The first argument is the colour with dark mode off, the second the one with it on; callers set
// a colour's role purely by the order they pass.
int32_t Pick(int32_t light, int32_t dark) { return truthy(global(v_darkmode)) ? dark : light; }

// Goes from name to layer to the background element on it. Neither result is checked here, so a
// failed lookup is passed on to the caller's blend call.
Value BackgroundElement(CInstance* self, CInstance* other, const char* layerName) {
  const Value layer = call(b_layer_get_id, self, other, layerName);
  return call(b_layer_background_get_id, self, other, layer);
}

}  // namespace

namespace drawing {

int32_t BackgroundColour() {
  GAME_FUNCTION_AS(twl_Script_cl_background);
  return Pick(c_white, c_black);
}

int32_t SubtleBackgroundColour() {
  GAME_FUNCTION_AS(twl_Script_cl_subtlebg);
  return Pick(kSubtleLight, kSubtleDark);
}

int32_t MainColour() {
  GAME_FUNCTION_AS(twl_Script_cl_main);
  return Pick(c_black, c_white);
}

int32_t SubtleMainColour() {
  GAME_FUNCTION_AS(twl_Script_cl_subtlemain);
  // The reverse order of SubtleBackgroundColour: with dark mode off this gives 0x404040 against
  // that one's 0xC0C0C0, so the two stay apart in both modes.
  return Pick(kSubtleDark, kSubtleLight);
}

void SetLayerColour(CInstance* self, CInstance* other, int32_t colour, const char* layer) {
  GAME_FUNCTION_AS(twl_Script_set_bg_color);
  call(b_layer_background_blend, self, other, BackgroundElement(self, other, layer), colour);
}

int32_t LayerColour(CInstance* self, CInstance* other, const char* layer) {
  GAME_FUNCTION_AS(twl_Script_get_bg_color);
  return call(b_layer_background_get_blend, self, other, BackgroundElement(self, other, layer)).I32();
}

}  // namespace drawing

RValue& twl_Script_cl_background(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, drawing::BackgroundColour());
}

RValue& twl_Script_cl_subtlebg(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, drawing::SubtleBackgroundColour());
}

RValue& twl_Script_cl_main(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, drawing::MainColour());
}

RValue& twl_Script_cl_subtlemain(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, drawing::SubtleMainColour());
}

// (colour, [layer name])
RValue& twl_Script_set_bg_color(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const int32_t colour = arg.I32(0);
  // Without a name the shorter call lets the declaration's default layer apply, so that default is
  // not repeated here.
  if (argc >= 2) {
    // The string from text() is a temporary that lives until this call returns; a pointer from
    // c_str() kept beyond the statement would dangle.
    drawing::SetLayerColour(self, other, colour, text(arg[1]).c_str());
  } else {
    drawing::SetLayerColour(self, other, colour);
  }
  return ret(result, 0);
}

// ([layer name])
RValue& twl_Script_get_bg_color(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  if (argc >= 1) return ret(result, drawing::LayerColour(self, other, text(arg[0]).c_str()));
  return ret(result, drawing::LayerColour(self, other));
}
