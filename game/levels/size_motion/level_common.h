// What the size and motion levels share: reading and moving an instance's position and
// the controller's per-piece set-up variables.
#pragma once

#include "kit/kit.h"
#include "scripts.h"

namespace levels {

inline double X(CInstance* inst) { return kit::get(inst, v_x).Real(); }
inline double Y(CInstance* inst) { return kit::get(inst, v_y).Real(); }
inline void SetX(CInstance* inst, double x) { kit::set(inst, v_x, x); }
inline void SetY(CInstance* inst, double y) { kit::set(inst, v_y, y); }
inline double Num(CInstance* inst, const GameVarRef& v) { return kit::get(inst, v).Real(); }
inline double Global(const GameVarRef& v) { return kit::global(v).Real(); }
inline bool Won() { return kit::truthy(kit::global(v_won)); }

// The piece the parent's set-up is handing to the controller's user event 0.
inline CInstance* SetUpPiece(CInstance* controller) {
  return kit::instance_by_id(kit::var(controller, v_ins).I32());
}

// Moves a coordinate toward its target by `step`, stopping on it.
inline double Approach(double value, double target, double step) {
  if (value < target) return value + step > target ? target : value + step;
  if (value > target) return value - step < target ? target : value - step;
  return value;
}

// The share of the level's points won so far, which sets how many pieces take part.
inline double Progress() { return Global(v_points) / Global(v_pointstowin); }

}  // namespace levels
