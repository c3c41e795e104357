/*
 * Wraps the runner's colour functions for packed integer colours and finds a level's controller
 * afresh on each call, so pieces can read its state without keeping a pointer.
 */
#include "levels/lightness/lightness.h"

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace lightness {

int32_t Hsv(CInstance* self, CInstance* other, double hue, double saturation, double value) {
  return call(b_make_colour_hsv, self, other, hue, saturation, value).I32();
}

double HueOf(CInstance* self, CInstance* other, int32_t colour) {
  return call(b_colour_get_hue, self, other, colour).Real();
}

double SaturationOf(CInstance* self, CInstance* other, int32_t colour) {
  return call(b_colour_get_saturation, self, other, colour).Real();
}

double ValueOf(CInstance* self, CInstance* other, int32_t colour) {
  return call(b_colour_get_value, self, other, colour).Real();
}

// The shift can come out smaller than `delta`, since Hsv clamps the sum: a value of 254 moved by 4
// ends at 255.
int32_t ValueShifted(CInstance* self, CInstance* other, int32_t colour, double delta) {
  return Hsv(self, other, HueOf(self, other, colour), SaturationOf(self, other, colour),
             ValueOf(self, other, colour) + delta);
}

int32_t Merge(CInstance* self, CInstance* other, int32_t a, int32_t b, double amount) {
  return call(b_merge_color, self, other, a, b, amount).I32();
}

CInstance* Controller(int32_t object) { return instance_find(object, 0); }

double ControllerReal(int32_t object, const GameVarRef& v) {
  CInstance* c = Controller(object);
  // Callers must allow for the 0: Cornsweet pieces then put off their row links, as v_inited reads
  // false, and Munker lines test the spacing before dividing by it.
  return c ? var(c, v).Real() : 0.0;
}

}  // namespace lightness
