// The game's grey palette, light or dark by the player's dark-mode setting (read on every
// call, so a switch shows at once), and the blend colour of a room's background layer.
// The main colour is always the background's opposite; the two subtle greys swap.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kSubtleLight = 0xC0C0C0, kSubtleDark = 0x404040;
constexpr const char* kBackgroundLayer = "Background";

double Pick(double light, double dark) { return truthy(global(v_darkmode)) ? dark : light; }

Value BackgroundElement(CInstance* self, CInstance* other, const RValue& layerName) {
  const Value layer = call(b_layer_get_id, self, other, layerName);
  return call(b_layer_background_get_id, self, other, layer);
}

}  // namespace

RValue& twl_Script_cl_background(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return ret(result, Pick(c_white, c_black));
}

RValue& twl_Script_cl_subtlebg(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return ret(result, Pick(kSubtleLight, kSubtleDark));
}

RValue& twl_Script_cl_main(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return ret(result, Pick(c_black, c_white));
}

RValue& twl_Script_cl_subtlemain(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return ret(result, Pick(kSubtleDark, kSubtleLight));
}

// (colour, [layer name]): tints the background element of the layer ("Background").
RValue& twl_Script_set_bg_color(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const Value layerName = argc >= 2 ? Value(arg[1]) : Value(kBackgroundLayer);
  const Value colour = arg[0];
  call(b_layer_background_blend, self, other, BackgroundElement(self, other, layerName), colour);
  return ret(result, 0);
}

// ([layer name]): the blend colour of the layer's background element; 0 without one.
RValue& twl_Script_get_bg_color(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const Value layerName = argc >= 1 ? Value(arg[0]) : Value(kBackgroundLayer);
  return ret(result, call(b_layer_background_get_blend, self, other, BackgroundElement(self, other, layerName)));
}
