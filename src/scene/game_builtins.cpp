// The game builtins: their registration, the collision and placement queries and the
// plane geometry tests. The instance, room, game and movement rows are in
// game_builtins_instance.cpp.
#include "scene/game_builtins.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/instance_collision.h"
#include "core/instance.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "scene/collision_stage.h"
#include "scene/motion_planning.h"
#include "scene/instance_commands.h"
#include "scene/game_builtins_internal.h"
#include "gamedata/game_data.h"
#include "scene/object.h"
#include "scene/rtree.h"

namespace gamebuiltins {

// Implements the script functions for collision queries, placement tests, distances and plane
// geometry, and registers these and the other game functions by name. A typical builtin reads its
// arguments, hands them to a Command_ function and stores the answer as a number; for a single hit
// that is the instance's id, or `none` when there is no instance. The _list variants go through
// ListQuery, which passes the command a vector to fill and copies the hits to the caller's
// ds_list. The geometry tests are plain functions wrapped by thin builtins, so other code can call
// them without script values. InitGameFunctions ties each script name to its function.
void IdResult(RValue& result, const CInstance* instance, double none) {
  RValue_SetReal(&result, instance ? static_cast<double>(instance->id) : none);
}

// Answers in one of two forms: with the garbage collector, an object reference or null, and `none`
// is ignored; without it, the id as a number, or `none`.
void InstanceResult(RValue& result, CInstance* instance, double none) {
  if (GameData_GarbageCollector()) {
    // Whatever the result held is released before the new value is written.
    RValue_Free(&result);
    if (instance) RValue_MakeObjectRef(&result, instance);
    else RValue_MakeNull(&result);
    return;
  }
  IdResult(result, instance, none);
}

}  // namespace gamebuiltins

using gamebuiltins::IdResult;

namespace {

// The *_list builtins: the hits go to the caller's ds_list as ids, nearest to (rx, ry)
// first when ordered; the result is their number. Without the list (reported by the
// lookup) nothing runs and the result stays undefined.
template <class Query>
void ListQuery(RValue& result, int32_t listIndex, bool ordered, float rx, float ry, Query query) {
  // The list is looked up before the query runs. It is not cleared: hits are added after what it
  // already holds.
  CDS_List* list = DsList_Get(listIndex);
  if (!list) return;
  std::vector<CInstance*> hits;
  query(&hits);
  if (ordered) {
    // Squared distance gives the same order as the distance without a square root. It is measured
    // to the instance's x and y, not to its box.
    auto d2 = [rx, ry](const CInstance* i) {
      const float dx = i->x - rx, dy = i->y - ry;
      return dx * dx + dy * dy;
    };
    // Stable, so instances at equal distance keep the order in which the query found them.
    std::stable_sort(hits.begin(), hits.end(), [&](CInstance* a, CInstance* b) { return d2(a) < d2(b); });
  }
  for (CInstance* i : hits) {
    RValue v;
    RValue_MakeReal(&v, i->id);
    list->Add(&v);
  }
  // The hits of this query, not the length of the list: three hits added to a list of five return
  // 3.
  RValue_SetReal(&result, static_cast<double>(hits.size()));
}

// Script truth as the numbers 1 and 0.
void Flag(RValue& result, bool b) { RValue_SetReal(&result, b ? 1.0 : 0.0); }

// To be called before reading bbox, which is out of date while the dirty flag is set.
void FreshBox(CInstance* i) {
  if (i->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, true);
}

}  // namespace

// ---- collision queries -----------------------------------------------------------------------------
BUILTIN(F_CollisionPoint) {
  // The null last argument asks for a single hit; the _list variants pass a vector there instead.
  NEED_ARGS(5);
  IdResult(result, Command_CollisionPoint(self, VXGF(arg, 0), VXGF(arg, 1), VXGI32(arg, 2), VXGB(arg, 3),
                                          VXGB(arg, 4), nullptr));
}

BUILTIN(F_CollisionPointList) {
  NEED_ARGS(7);
  const float x = VXGF(arg, 0), y = VXGF(arg, 1);
  const int32_t obj = VXGI32(arg, 2);
  const bool prec = VXGB(arg, 3), notMe = VXGB(arg, 4);
  // ListQuery runs the lambda before it returns, so capturing these locals by reference is fine.
  ListQuery(result, VXGI32(arg, 5), VXGB(arg, 6), x, y,
            [&](std::vector<CInstance*>* hits) { Command_CollisionPoint(self, x, y, obj, prec, notMe, hits); });
}

BUILTIN(F_CollisionRectangle) {
  NEED_ARGS(7);
  IdResult(result, Command_CollisionRectangle(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3),
                                              VXGI32(arg, 4), VXGB(arg, 5), VXGB(arg, 6), nullptr));
}

BUILTIN(F_CollisionRectangleList) {
  NEED_ARGS(9);
  const float x1 = VXGF(arg, 0), y1 = VXGF(arg, 1), x2 = VXGF(arg, 2), y2 = VXGF(arg, 3);
  const int32_t obj = VXGI32(arg, 4);
  const bool prec = VXGB(arg, 5), notMe = VXGB(arg, 6);
  // Ordered hits are sorted by distance from the rectangle's centre: corners (0,0) and (10,20)
  // give (5,10).
  ListQuery(result, VXGI32(arg, 7), VXGB(arg, 8), (x1 + x2) / 2, (y1 + y2) / 2, [&](std::vector<CInstance*>* hits) {
    Command_CollisionRectangle(self, x1, y1, x2, y2, obj, prec, notMe, hits);
  });
}

BUILTIN(F_CollisionCircle) {
  NEED_ARGS(6);
  // A circle is queried as the ellipse in its bounding square: centre (50,40) and radius 10 give
  // 40, 30, 60, 50.
  const float x = VXGF(arg, 0), y = VXGF(arg, 1), r = VXGF(arg, 2);
  IdResult(result, Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, VXGI32(arg, 3), VXGB(arg, 4),
                                            VXGB(arg, 5), nullptr));
}

BUILTIN(F_CollisionCircleList) {
  NEED_ARGS(8);
  const float x = VXGF(arg, 0), y = VXGF(arg, 1), r = VXGF(arg, 2);
  const int32_t obj = VXGI32(arg, 3);
  const bool prec = VXGB(arg, 4), notMe = VXGB(arg, 5);
  // Ordering starts from the centre as given, not from a corner of the square.
  ListQuery(result, VXGI32(arg, 6), VXGB(arg, 7), x, y, [&](std::vector<CInstance*>* hits) {
    Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, obj, prec, notMe, hits);
  });
}

BUILTIN(F_CollisionEllipse) {
  NEED_ARGS(7);
  IdResult(result, Command_CollisionEllipse(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3),
                                            VXGI32(arg, 4), VXGB(arg, 5), VXGB(arg, 6), nullptr));
}

BUILTIN(F_CollisionEllipseList) {
  NEED_ARGS(9);
  const float x1 = VXGF(arg, 0), y1 = VXGF(arg, 1), x2 = VXGF(arg, 2), y2 = VXGF(arg, 3);
  const int32_t obj = VXGI32(arg, 4);
  const bool prec = VXGB(arg, 5), notMe = VXGB(arg, 6);
  // The middle of the ellipse's box is its centre, which serves as the reference point for
  // ordering.
  ListQuery(result, VXGI32(arg, 7), VXGB(arg, 8), (x1 + x2) / 2, (y1 + y2) / 2, [&](std::vector<CInstance*>* hits) {
    Command_CollisionEllipse(self, x1, y1, x2, y2, obj, prec, notMe, hits);
  });
}

BUILTIN(F_CollisionLine) {
  NEED_ARGS(7);
  IdResult(result, Command_CollisionLine(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3),
                                         VXGI32(arg, 4), VXGB(arg, 5), VXGB(arg, 6), nullptr));
}

BUILTIN(F_CollisionLineList) {
  NEED_ARGS(9);
  const float x1 = VXGF(arg, 0), y1 = VXGF(arg, 1), x2 = VXGF(arg, 2), y2 = VXGF(arg, 3);
  const int32_t obj = VXGI32(arg, 4);
  const bool prec = VXGB(arg, 5), notMe = VXGB(arg, 6);
  // Ordering is from the line's first point, so swapping the two ends can reverse the list.
  ListQuery(result, VXGI32(arg, 7), VXGB(arg, 8), x1, y1, [&](std::vector<CInstance*>* hits) {
    Command_CollisionLine(self, x1, y1, x2, y2, obj, prec, notMe, hits);
  });
}

// ---- position and placement --------------------------------------------------------------------------
BUILTIN(F_InstancePosition) {
  // Self is not handed over, unlike in instance_place: the test concerns a point, not the calling
  // instance.
  NEED_ARGS(3);
  IdResult(result, Command_InstancePosition(VXGF(arg, 0), VXGF(arg, 1), VXGI32(arg, 2), nullptr));
}

BUILTIN(F_InstancePositionList) {
  // Registered with four arguments; a call without the fifth is not ordered.
  NEED_ARGS(5);
  const float x = VXGF(arg, 0), y = VXGF(arg, 1);
  const int32_t obj = VXGI32(arg, 2);
  ListQuery(result, VXGI32(arg, 3), VXGB(arg, 4), x, y,
            [&](std::vector<CInstance*>* hits) { Command_InstancePosition(x, y, obj, hits); });
}

BUILTIN(F_InstancePlace) {
  NEED_ARGS(3);
  IdResult(result, Command_InstancePlace(self, VXGF(arg, 0), VXGF(arg, 1), VXGI32(arg, 2), nullptr));
}

BUILTIN(F_InstancePlaceList) {
  NEED_ARGS(5);
  const float x = VXGF(arg, 0), y = VXGF(arg, 1);
  const int32_t obj = VXGI32(arg, 2);
  // Ordered from the position being tried, which may differ from where self stands now.
  ListQuery(result, VXGI32(arg, 3), VXGB(arg, 4), x, y,
            [&](std::vector<CInstance*>* hits) { Command_InstancePlace(self, x, y, obj, hits); });
}

BUILTIN(F_InstanceNearest) {
  NEED_ARGS(3);
  IdResult(result, Command_InstanceNearest(VXGF(arg, 0), VXGF(arg, 1), VXGI32(arg, 2)));
}

BUILTIN(F_InstanceFurthest) {
  NEED_ARGS(3);
  IdResult(result, Command_InstanceFurthest(VXGF(arg, 0), VXGF(arg, 1), VXGI32(arg, 2)));
}

BUILTIN(F_PlaceFree) {
  NEED_ARGS(2);
  Flag(result, Command_PlaceFree(self, VXGF(arg, 0), VXGF(arg, 1)));
}

BUILTIN(F_PlaceEmpty) {
  NEED_ARGS(3);
  // The third argument is optional although the function is registered with two. Without it the
  // target is -3, the same value F_PositionEmpty passes.
  const int32_t target = argc == 3 ? VXGI32(arg, 2) : -3;
  Flag(result, Command_PlaceEmpty(self, VXGF(arg, 0), VXGF(arg, 1), target));
}

BUILTIN(F_PlaceMeeting) {
  NEED_ARGS(3);
  // -1 and -2 stand for self and other and are turned into the instance's id here, because the
  // command is not given `other`. When that instance is null, the number goes on unchanged.
  int32_t target = VXGI32(arg, 2);
  if (target == -1 && self) target = self->id;
  else if (target == -2 && other) target = other->id;
  // Target -4 answers false without running a query.
  if (target == -4) {
    Flag(result, false);
    return;
  }
  Flag(result, Command_PlaceMeeting(self, target, VXGF(arg, 0), VXGF(arg, 1)));
}

BUILTIN(F_PlaceSnapped) {
  NEED_ARGS(2);
  const double hsnap = VXGR(arg, 0), vsnap = VXGR(arg, 1);
  // Without an instance there is no position to test, so the answer is false.
  if (!self) {
    Flag(result, false);
    return;
  }
  auto on = [](double v, double snap) {
    // A zero or negative snap switches the test off for that axis and avoids dividing by zero.
    if (snap <= 0.0) return true;
    // Compares with the nearest multiple, so a value just below one passes too: 95.9995 with snap
    // 32 rounds to 3 steps, 96, and is 0.0005 off. 100 also rounds to 96, is 4 off and fails.
    return std::fabs(v - std::nearbyint(v / snap) * snap) < 0.001;
  };
  Flag(result, on(self->x, hsnap) && on(self->y, vsnap));
}

BUILTIN(F_PositionEmpty) {
  NEED_ARGS(2);
  // The opposite of a meeting test with target -3.
  Flag(result, !Command_PositionMeeting(VXGF(arg, 0), VXGF(arg, 1), -3));
}

BUILTIN(F_PositionMeeting) {
  NEED_ARGS(3);
  // Same handling of self and other as in F_PlaceMeeting, but with the pixel variant of the point
  // test and a boolean result instead of 1 or 0.
  int32_t target = VXGI32(arg, 2);
  if (target == -1 && self) target = self->id;
  else if (target == -2 && other) target = other->id;
  RValue_SetBool(&result, Command_PositionMeetingPixel(VXGF(arg, 0), VXGF(arg, 1), target));
}

BUILTIN(F_PositionDestroy) {
  NEED_ARGS(2);
  Command_PositionDestroy(VXGF(arg, 0), VXGF(arg, 1));
}

BUILTIN(F_PositionChange) {
  NEED_ARGS(4);
  Command_PositionChange(VXGF(arg, 0), VXGF(arg, 1), VXGI32(arg, 2), VXGB(arg, 3));
}

BUILTIN(F_DistanceToPoint) {
  NEED_ARGS(2);
  const double x = VXGR(arg, 0), y = VXGR(arg, 1);
  if (!self) {
    RValue_SetReal(&result, 0.0);
    return;
  }
  FreshBox(self);
  // The gap on each axis is 0 while the point lies between the box's sides. For a box from (10,10)
  // to (20,20), the point (23,24) gives gaps 3 and 4 and a distance of 5; a point inside gives 0.
  const double dx = x < self->bbox[0] ? x - self->bbox[0] : x > self->bbox[2] ? x - self->bbox[2] : 0.0;
  const double dy = y < self->bbox[1] ? y - self->bbox[1] : y > self->bbox[3] ? y - self->bbox[3] : 0.0;
  RValue_SetReal(&result, std::sqrt(dx * dx + dy * dy));
}

BUILTIN(F_DistanceToObject) {
  NEED_ARGS(1);
  const int32_t target = VXGI32(arg, 0);
  // Both the answer when nothing matches and an upper limit on the distance returned.
  double best = 1000000.0;
  for (CInstanceIterator it(target, self, other, false); CInstance* i = it.Current(); it.Next()) {
    // Self is never measured against itself. With a null self every instance is skipped and the
    // starting value is returned.
    if (!i->Live() || i == self || !self) continue;
    FreshBox(self);
    FreshBox(i);
    // The gap between the facing sides, 0 when the boxes overlap or touch on this axis. Widening
    // to 64 bits before subtracting keeps large coordinates from overflowing, and the squares
    // below as well.
    const int64_t dx = i->bbox[2] < self->bbox[0]   ? int64_t(i->bbox[2]) - self->bbox[0]
                       : self->bbox[2] < i->bbox[0] ? int64_t(i->bbox[0]) - self->bbox[2]
                                                    : 0;
    const int64_t dy = i->bbox[3] < self->bbox[1]   ? int64_t(i->bbox[3]) - self->bbox[1]
                       : self->bbox[3] < i->bbox[1] ? int64_t(i->bbox[1]) - self->bbox[3]
                                                    : 0;
    const double d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    best = std::min(best, d);
  }
  RValue_SetReal(&result, best);
}

// ---- plane geometry -------------------------------------------------------------------------------
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
  // Writes the point as the first corner plus u times the side to the third corner plus v times
  // the side to the second. For (0,0), (10,0), (0,10) and the point (2,3), u is 0.3 and v is 0.2,
  // so it is inside. The direction in which the corners are listed does not matter.
  const float e0x = x3 - x1, e0y = y3 - y1, e1x = x2 - x1, e1y = y2 - y1, e2x = px - x1, e2y = py - y1;
  const float d00 = e0x * e0x + e0y * e0y, d01 = e0x * e1x + e0y * e1y, d02 = e0x * e2x + e0y * e2y;
  const float d11 = e1x * e1x + e1y * e1y, d12 = e1x * e2x + e1y * e2y;
  // Three equal corners make the divisor 0; u and v then become NaN, the comparisons below fail
  // and the point counts as outside.
  const float inv = 1.0f / (d00 * d11 - d01 * d01);
  const float u = (d11 * d02 - d01 * d12) * inv, v = (d00 * d12 - d01 * d02) * inv;
  // The two sides that meet at the first corner belong to the triangle, the side opposite does
  // not: in the example (0,5) is inside, while (5,5) has u + v = 1 and is outside.
  return u >= 0.0f && v >= 0.0f && u + v < 1.0f;
}

// 1 when the first rectangle lies wholly in the second, 2 when they overlap or touch, 0 when
// apart. A first rectangle that encloses the second gives 2, not 1.
int32_t RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2) {
  // The comparisons need the smaller coordinate first, so corners may be given in any order.
  if (sx1 > sx2) std::swap(sx1, sx2);
  if (sy1 > sy2) std::swap(sy1, sy2);
  if (dx1 > dx2) std::swap(dx1, dx2);
  if (dy1 > dy2) std::swap(dy1, dy2);
  if (sx1 >= dx1 && sx2 <= dx2 && sy1 >= dy1 && sy2 <= dy2) return 1;
  if (sx1 <= dx2 && sx2 >= dx1 && sy1 <= dy2 && sy2 >= dy1) return 2;
  return 0;
}

// Returns the same codes: 1 inside, 2 overlapping, 0 apart. The corner count settles the easy
// cases, and a separating-axis test the rest.
int32_t RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                            float x3, float y3) {
  const float cx[4] = {sx1, sx2, sx1, sx2}, cy[4] = {sy1, sy1, sy2, sy2};
  int inside = 0;
  for (int k = 0; k < 4; ++k) inside += PointInTriangle(cx[k], cy[k], x1, y1, x2, y2, x3, y3);
  // A triangle is convex, so when all four corners are inside, the whole rectangle is.
  if (inside == 4) return 1;
  if (inside > 0) return 2;
  const float tx[3] = {x1, x2, x3}, ty[3] = {y1, y2, y3};
  // With no corner inside, the shapes may still cross, or the rectangle may enclose the triangle.
  // The axes are the two directions of the rectangle's sides and the normals of the triangle's
  // three sides; for the side from corner 1 to corner 2 that is (y2 - y1, x1 - x2). Their length
  // does not matter, as only ranges on the same axis are compared.
  const float axes[5][2] = {{0, 1}, {1, 0}, {y2 - y1, x1 - x2}, {y3 - y2, x2 - x3}, {y1 - y3, x3 - x1}};
  for (const auto& a : axes) {
    // Both shapes are projected onto the axis; a gap between the two ranges on a single axis
    // proves them apart.
    float rmin = cx[0] * a[0] + cy[0] * a[1], rmax = rmin;
    for (int k = 1; k < 4; ++k) {
      const float p = cx[k] * a[0] + cy[k] * a[1];
      rmin = std::min(rmin, p);
      rmax = std::max(rmax, p);
    }
    float tmin = tx[0] * a[0] + ty[0] * a[1], tmax = tmin;
    for (int k = 1; k < 3; ++k) {
      const float p = tx[k] * a[0] + ty[k] * a[1];
      tmin = std::min(tmin, p);
      tmax = std::max(tmax, p);
    }
    // Touching counts as apart.
    if (rmax <= tmin || rmin >= tmax) return 0;
  }
  // No axis separates them, so they overlap.
  return 2;
}

int32_t RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r) {
  // The rectangle's point nearest to the centre, found by clamping. This needs sx1 <= sx2 and sy1
  // <= sy2, as nothing is swapped here.
  const float nx = std::min(sx2, std::max(sx1, cx)), ny = std::min(sy2, std::max(sy1, cy));
  const float rr = r * r;
  // If even the nearest point is out of reach, the shapes are apart. With a rectangle from (0,0)
  // to (10,10), centre (13,14) and radius 5, the nearest point is (10,10) and 9 + 16 equals 25, so
  // touching counts as overlap.
  if ((nx - cx) * (nx - cx) + (ny - cy) * (ny - cy) > rr) return 0;
  const float xs[2] = {sx1, sx2}, ys[2] = {sy1, sy2};
  // The farthest point of a rectangle is one of its corners, so one corner beyond the radius means
  // partly outside.
  for (float x : xs)
    for (float y : ys)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > rr) return 2;
  return 1;
}

BUILTIN(F_PointInRectangle) {
  NEED_ARGS(6);
  const float px = VXGF(arg, 0), py = VXGF(arg, 1);
  // The sides belong to the rectangle. The corners are not reordered, so a first x above the
  // second makes the answer false.
  Flag(result, VXGF(arg, 2) <= px && px <= VXGF(arg, 4) && VXGF(arg, 3) <= py && py <= VXGF(arg, 5));
}

BUILTIN(F_PointInTriangle) {
  NEED_ARGS(8);
  Flag(result, PointInTriangle(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4), VXGF(arg, 5),
                               VXGF(arg, 6), VXGF(arg, 7)));
}

BUILTIN(F_PointInCircle) {
  NEED_ARGS(5);
  const float dx = VXGF(arg, 0) - VXGF(arg, 2), dy = VXGF(arg, 1) - VXGF(arg, 3);
  // A point exactly on the circle counts as inside.
  Flag(result, std::sqrt(dx * dx + dy * dy) <= VXGF(arg, 4));
}

BUILTIN(F_RectangleInRectangle) {
  NEED_ARGS(8);
  RValue_SetReal(&result, RectangleInRectangle(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4),
                                               VXGF(arg, 5), VXGF(arg, 6), VXGF(arg, 7)));
}

BUILTIN(F_RectangleInTriangle) {
  NEED_ARGS(10);
  RValue_SetReal(&result, RectangleInTriangle(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4),
                                              VXGF(arg, 5), VXGF(arg, 6), VXGF(arg, 7), VXGF(arg, 8), VXGF(arg, 9)));
}

BUILTIN(F_RectangleInCircle) {
  NEED_ARGS(7);
  RValue_SetReal(&result, RectangleInCircle(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4),
                                            VXGF(arg, 5), VXGF(arg, 6)));
}

// ---- registration -----------------------------------------------------------------------------------
void InitGameFunctions() {
// Pastes F_ in front of the second argument, so a row whose function is not declared fails to
// compile. The macro is removed after the last row.
#define ROW(name, Name, count) Function_Add(name, F_##Name, count)
  ROW("move_random", MoveRandom, 2);
  ROW("place_free", PlaceFree, 2);
  // Registered with two arguments; the function itself checks argc for an optional third.
  ROW("place_empty", PlaceEmpty, 2);
  ROW("place_meeting", PlaceMeeting, 3);
  ROW("place_snapped", PlaceSnapped, 2);
  ROW("move_snap", MoveSnap, 2);
  ROW("move_towards_point", MoveTowardsPoint, 3);
  ROW("move_contact", MoveContact, 1);
  ROW("move_contact_solid", MoveContactSolid, 2);
  ROW("move_contact_all", MoveContactAll, 2);
  ROW("move_outside_solid", MoveOutsideSolid, 2);
  ROW("move_outside_all", MoveOutsideAll, 2);
  ROW("move_bounce", MoveBounce, 1);
  Function_Add("move_bounce_solid", F_MoveBounce, 1);  // one function for both names
  ROW("move_bounce_all", MoveBounceAll, 1);
  ROW("move_wrap", MoveWrap, 3);
  ROW("motion_set", MotionSet, 2);
  ROW("motion_add", MotionAdd, 2);
  ROW("distance_to_point", DistanceToPoint, 2);
  ROW("distance_to_object", DistanceToObject, 1);
  ROW("path_start", PathStart, 4);
  ROW("path_end", PathEnd, 0);
  // The motion planning functions register their own rows from here.
  Motion_RegisterPlanningRows();
  ROW("collision_point", CollisionPoint, 5);
  ROW("collision_point_list", CollisionPointList, 7);
  ROW("collision_rectangle", CollisionRectangle, 7);
  ROW("collision_rectangle_list", CollisionRectangleList, 9);
  ROW("collision_circle", CollisionCircle, 6);
  ROW("collision_circle_list", CollisionCircleList, 8);
  ROW("collision_ellipse", CollisionEllipse, 7);
  ROW("collision_ellipse_list", CollisionEllipseList, 9);
  ROW("collision_line", CollisionLine, 7);
  ROW("collision_line_list", CollisionLineList, 9);
  ROW("instance_find", InstanceFind, 2);
  ROW("instance_exists", InstanceExists, 1);
  ROW("instance_number", InstanceNumber, 1);
  ROW("instance_position", InstancePosition, 3);
  ROW("instance_position_list", InstancePositionList, 4);
  ROW("instance_nearest", InstanceNearest, 3);
  ROW("instance_furthest", InstanceFurthest, 3);
  ROW("instance_place", InstancePlace, 3);
  ROW("instance_place_list", InstancePlaceList, 5);
  // The name is registered just for games that are not version 2. ROW expands to a single call, so
  // the condition covers this row and not the next.
  if (!GameData_Version2()) ROW("instance_create", InstanceCreate, 3);
  ROW("instance_create_depth", InstanceCreateDepth, 4);
  ROW("instance_create_layer", InstanceCreateLayer, 4);
  ROW("instance_copy", InstanceCopy, 1);
  ROW("instance_change", InstanceChange, 2);
  ROW("instance_destroy", InstanceDestroy, FUNCTION_ARGS_ANY);
  ROW("position_empty", PositionEmpty, 2);
  ROW("position_meeting", PositionMeeting, 3);
  ROW("position_destroy", PositionDestroy, 2);
  ROW("position_change", PositionChange, 4);
  ROW("instance_id_get", InstanceIdGet, 1);
  ROW("instance_deactivate_all", InstanceDeactivateAll, 1);
  ROW("instance_deactivate_object", InstanceDeactivateObject, 1);
  ROW("instance_deactivate_region", InstanceDeactivateRegion, 6);
  ROW("instance_activate_all", InstanceActivateAll, 0);
  ROW("instance_activate_object", InstanceActivateObject, 1);
  ROW("instance_activate_region", InstanceActivateRegion, 5);
  ROW("instance_deactivate_region_special", InstanceDeactivateRegionSpecial, 5);
  ROW("room_goto", RoomGoto, 1);
  ROW("room_goto_previous", RoomGotoPrevious, 0);
  ROW("room_goto_next", RoomGotoNext, 0);
  ROW("room_previous", RoomPrevious, 1);
  ROW("room_next", RoomNext, 1);
  ROW("room_restart", RoomRestart, 0);
  ROW("game_end", GameEnd, FUNCTION_ARGS_ANY);
  ROW("game_restart", GameRestart, 0);
  ROW("game_load", GameLoad, 1);
  ROW("game_save", GameSave, 1);
  ROW("game_save_buffer", GameSaveBuffer, 1);
  ROW("game_load_buffer", GameLoadBuffer, 1);
  ROW("transition_define", TransitionDefine, 2);
  ROW("transition_exists", TransitionExists, 1);
  ROW("sleep", Sleep, 1);
  ROW("point_in_rectangle", PointInRectangle, 6);
  ROW("point_in_triangle", PointInTriangle, 8);
  ROW("point_in_circle", PointInCircle, 5);
  ROW("rectangle_in_rectangle", RectangleInRectangle, 8);
  ROW("rectangle_in_triangle", RectangleInTriangle, 10);
  ROW("rectangle_in_circle", RectangleInCircle, 7);
#undef ROW
}
