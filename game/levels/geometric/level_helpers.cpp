#include "levels/geometric/level_helpers.h"

#include <cmath>

using namespace kit;

namespace geometric {

void ResetSlide(CInstance* self) {
  var(self, v_xscroll) = 0;
  var(self, v_yscroll) = 0;
  var(self, v_scrollprogress) = 0;
}

void Slide(CInstance* self, double direction) {
  set(self, v_direction, direction);
  const float dir = float(get(self, v_direction).Real());
  const float spd = float(var(self, v_spd).Real());
  var(self, v_scrollprogress) += 1;
  var(self, v_xscroll) += lengthdir_x(spd, dir);
  var(self, v_yscroll) += lengthdir_y(spd, dir);
  // The jump back falls on whole steps: a period of 50.3 steps runs 51, then 50 each.
  if (ge(var(self, v_scrollprogress), var(self, v_scroll))) {
    var(self, v_xscroll) = 0;
    var(self, v_yscroll) = 0;
    var(self, v_scrollprogress) -= kit::round(std::fabs(var(self, v_scroll).Real()));
  }
}

}  // namespace geometric
