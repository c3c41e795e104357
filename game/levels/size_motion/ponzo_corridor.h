// The geometry of a Ponzo corridor: rectangle k (fractional k slides between places) has
// these half sizes, growing by `addw`, `addh` per place plus the second-order terms. The
// level's corridor and the level button's picture both use it.
#pragma once

namespace levels {

struct Corridor {
  double initw, inith, addw, addh, intw, inth;
  double HalfWidth(double k) const { return initw + k * (addw + k * intw); }
  double HalfHeight(double k) const { return inith + k * (addh + k * inth); }
};

}  // namespace levels
