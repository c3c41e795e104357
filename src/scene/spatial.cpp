// Spatial queries and the movement commands that probe positions. Shape tests are the
// instance collision geometry's; the search goes through the collision tree when it
// serves the target, else through the room's and objects' instance lists.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include "core/instance_collision.h"
#include "core/instance.h"
#include "core/random.h"
#include "scene/collision_stage.h"
#include "scene/current_room.h"
#include "scene/instance_commands.h"
#include "scene/object.h"
#include "scene/rtree.h"
#include "visual/sprite.h"

namespace {

// Either flag hides an instance from the searches here, even while a list or the tree still links
// it.
constexpr uint32_t kGone = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED;
constexpr double kDegrees = 3.14159265358979323846 / 180.0;

using Test = std::function<bool(CInstance*)>;

// Under the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double RoundEven(double v) { return std::nearbyint(v); }

// Truncation towards zero, kept inside int32 for coordinates far outside any room.
int32_t TruncInt(float v) {
  // Only NaN differs from itself; it has no integer value, so it becomes 0.
  if (!(v == v)) return 0;
  // 2147483520 is the largest float below 2^31. Anything above it would overflow the cast, which
  // is undefined behaviour.
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Recomputes the box only when it is marked dirty. Callers that read bbox after moving an instance
// must come through here first, or they see the box of the old position.
void FreshBox(CInstance* i, bool updateTree) {
  if (i->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, updateTree);
}

bool Gone(const CInstance* i) { return (i->instanceFlags & kGone) != 0; }

// One search: every candidate passes the target's filter, then `test`; without an output
// list the first hit ends it.
struct Search {
  CInstance* self;
  int32_t target;
  bool notMe;
  std::vector<CInstance*>* list;
  // Held by reference, so the caller's Test must outlive the search; the commands below keep it in
  // a named local rather than passing a lambda straight in, which would leave a dangling
  // temporary.
  const Test& test;
  CInstance* found = nullptr;

  // True when the search is over.
  bool Visit(CInstance* i) {
    if (notMe && i == self) return false;
    // The flag check comes first, so the costlier shape test is not run on instances that cannot
    // count.
    if (Gone(i) || !test(i)) return false;
    // Collecting never ends the search and leaves `found` null, so a command given a list returns
    // null even when it has hits; the caller must look at the list.
    if (list) {
      list->push_back(i);
      return false;
    }
    found = i;
    return true;
  }
};

// The target picks the source: -3 walks the room's active instances, 100000 and up is one instance
// id, 0 to 99999 is an object with its recursive instance list. Other negative values find
// nothing.
CInstance* ListSearch(Search& s) {
  if (s.target == -3) {
    for (CInstance* i = Room_ActiveList()->head; i; i = i->next)
      if (s.Visit(i)) break;
  } else if (s.target >= 100000) {
    if (s.notMe && s.self && s.self->id == s.target) return nullptr;
    if (CInstance* i = Instance_Find(s.target)) s.Visit(i);
  } else if (s.target >= 0) {
    CObject* o = Object_Find(s.target);
    if (!o) return nullptr;
    for (ObjectInstanceList::Node* n = o->instancesRecursive.first; n; n = n->next)
      if (s.Visit(n->instance)) break;
  }
  return s.found;
}

// Tree entries must still be live instances of the room and match the target.
bool TreeEntryMatches(const CInstance* i, int32_t target) {
  if (Gone(i) || !i->list) return false;
  if (target == -3) return true;
  if (target >= 100000) return i->id == target;
  // Accepts descendants of the target object as well, to agree with the recursive list that
  // ListSearch walks.
  return i->objectIndex == target || (i->object && i->object->HasAncestor(target));
}

// The two conventions are opposite: the tree stops on false, while Visit returns true when the
// search is over. An entry that does not match returns true so that the search goes on.
bool TreeVisit(CInstance* i, void* context) {
  Search& s = *static_cast<Search*>(context);
  if (!TreeEntryMatches(i, s.target)) return true;
  return !s.Visit(i);
}

// The rectangle only narrows the candidates by bounding box; the search's test decides a hit. The
// tree must exist, and pending changes must be flushed before the call, or moved instances are
// looked up under old boxes.
CInstance* TreeSearch(Search& s, const RTreeRect& rect) {
  Collision_Tree()->Search(rect, TreeVisit, &s);
  return s.found;
}

// 1: search the tree, 2: the lists, -1: nothing to find.
int32_t Route(int32_t target) {
  const int32_t how = Collision_PrepareQuery(target);
  // Falls back to the lists when the tree was chosen but does not exist, so a result of 1
  // guarantees that callers can dereference it.
  if (how == 1 && !Collision_Tree()) return 2;
  return how;
}

RTreeRect BoxOf(const CInstance* i) { return RTreeRect_Normalised(i->bbox[0], i->bbox[1], i->bbox[2], i->bbox[3]); }

// The free test of the movement commands.
bool Free(CInstance* self, float x, float y, bool all) {
  // With `all`, any instance blocks the way; without it only solid ones do.
  return all ? Command_PlaceEmpty(self, x, y, -3) : Command_PlaceFree(self, x, y);
}

int32_t StepCount(float maximum) {
  if (maximum <= 0.0f) return 1000;
  const double r = RoundEven(maximum);
  return r > 1e9 ? 1000000000 : static_cast<int32_t>(r);
}

}  // namespace

// ---- queries -------------------------------------------------------------------------------------
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  std::vector<CInstance*>* list) {
  const Test test = [&](CInstance* i) { return i->CollisionPoint(x, y, precise); };
  Search s{self, target, notMe, list, test};
  return ListSearch(s);
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, std::vector<CInstance*>* list) {
  const Test test = [&](CInstance* i) { return i->CollisionRectangle(x1, y1, x2, y2, precise); };
  Search s{self, target, notMe, list, test};
  const int32_t how = Route(target);
  if (how == -1) return nullptr;
  if (how == 2) return ListSearch(s);
  // The only possible match is the caller itself, which is excluded, so the tree need not be
  // searched.
  if (notMe && self && target == self->id) return nullptr;
  Collision_FlushChanged();
  // Corners may come in either order, so they are sorted before truncation: (10.7, 4.2) and (2.9,
  // 8.5) search the box 2, 4, 10, 8. The shape test still uses the untruncated values.
  return TreeSearch(s, RTreeRect_Normalised(TruncInt(std::min(x1, x2)), TruncInt(std::min(y1, y2)),
                                            TruncInt(std::max(x1, x2)), TruncInt(std::max(y1, y2))));
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, std::vector<CInstance*>* list) {
  const Test test = [&](CInstance* i) { return i->CollisionEllipse(x1, y1, x2, y2, precise); };
  Search s{self, target, notMe, list, test};
  return ListSearch(s);
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe, std::vector<CInstance*>* list) {
  const Test test = [&](CInstance* i) { return i->CollisionLine(x1, y1, x2, y2, precise); };
  Search s{self, target, notMe, list, test};
  const int32_t how = Route(target);
  if (how == -1) return nullptr;
  if (how == 2) return ListSearch(s);
  Collision_FlushChanged();
  Collision_Tree()->SearchLine(x1, y1, x2, y2, TreeVisit, &s);
  return s.found;
}

CInstance* Command_InstancePosition(float x, float y, int32_t target, std::vector<CInstance*>* list) {
  const Test test = [&](CInstance* i) { return i->CollisionPoint(x, y, true); };
  // No instance is excluded here: there is no self, and notMe is false.
  Search s{nullptr, target, false, list, test};
  return ListSearch(s);
}

bool Command_PositionMeeting(float x, float y, int32_t target) {
  return Command_InstancePosition(x, y, target, nullptr) != nullptr;
}

bool Command_PositionMeetingPixel(float x, float y, int32_t target) {
  const int32_t how = Route(target);
  if (how == -1) return false;
  if (how == 2) return Command_PositionMeeting(x, y, target);
  Collision_FlushChanged();
  // On the tree route the point is cut to a whole pixel, so 10.9 tests pixel 10; the list route
  // above passes the coordinates on unchanged.
  const int32_t px = TruncInt(x), py = TruncInt(y);
  const Test test = [&](CInstance* i) {
    return i->CollisionPoint(static_cast<float>(px), static_cast<float>(py), true);
  };
  Search s{nullptr, target, false, nullptr, test};
  // Bounds are inclusive, so equal edges describe a box of one pixel, not an empty one.
  return TreeSearch(s, RTreeRect{px, py, px, py}) != nullptr;
}

// Collision_Instance tests self where it stands, so self is moved to the probe position for the
// search and put back afterwards on both routes. Code that adds a return between the two moves
// must restore the position too.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, std::vector<CInstance*>* list) {
  if (!self) return nullptr;
  const Test test = [&](CInstance* i) { return Collision_Instance(i, self, true); };
  Search s{self, target, true, list, test};
  const float sx = self->x, sy = self->y;
  const int32_t how = Route(target);
  if (how == -1) return nullptr;
  if (how == 2) {
    self->SetPosition(x, y);
    ListSearch(s);
    self->SetPosition(sx, sy);
    return s.found;
  }
  Collision_FlushChanged();
  // Brings the real box up to date, in the tree as well, before the move; the copy saved next is
  // therefore the box that belongs to the original position.
  FreshBox(self, true);
  int32_t saved[4];
  std::copy(self->bbox, self->bbox + 4, saved);
  // The probe box is computed in place; the tree keeps the real one.
  self->SetPosition(x, y);
  FreshBox(self, false);
  TreeSearch(s, BoxOf(self));
  self->SetPosition(sx, sy);
  // The position goes back first and the box after it, so that the saved box is what remains.
  std::copy(saved, saved + 4, self->bbox);
  return s.found;
}

bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y) {
  return Command_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target) {
  if (!self) return true;
  // Self is left out by comparing ids inside the test, so the search itself runs with notMe false.
  const Test test = [&](CInstance* i) { return i->id != self->id && Collision_Instance(i, self, true); };
  Search s{self, target, false, nullptr, test};
  const float sx = self->x, sy = self->y;
  const int32_t how = Route(target);
  // Nothing could match the target, so the place counts as empty.
  if (how == -1) return true;
  if (how == 2) {
    self->SetPosition(x, y);
    ListSearch(s);
  } else {
    Collision_FlushChanged();
    self->SetPosition(x, y);
    // BoxOf reads the stored box, so it must be recomputed after the move or the search would
    // cover the old position.
    FreshBox(self, true);
    TreeSearch(s, BoxOf(self));
  }
  self->SetPosition(sx, sy);
  return s.found == nullptr;
}

bool Command_PlaceFree(CInstance* self, float x, float y) {
  if (!self) return true;
  // A solid instance with collisions and a sprite or mask is always in the tree, so the
  // tree needs no preparation here.
  const Test test = [&](CInstance* i) {
    // The solid flag is checked first, which spares most candidates the geometry test.
    return (i->instanceFlags & INSTANCE_SOLID) && i->id != self->id && Collision_Instance(i, self, true);
  };
  Search s{self, -3, false, nullptr, test};
  const float sx = self->x, sy = self->y;
  if (g_CollisionMode.tree && Collision_Tree()) {
    Collision_FlushChanged();
    self->SetPosition(x, y);
    FreshBox(self, true);
    TreeSearch(s, BoxOf(self));
  } else {
    self->SetPosition(x, y);
    ListSearch(s);
  }
  self->SetPosition(sx, sy);
  return s.found == nullptr;
}

namespace {

// Nearest (sign 1) or furthest (sign -1): the first instance in list order wins ties.
CInstance* Extreme(float x, float y, int32_t target, bool nearest) {
  // Only objects and -3 are accepted; an instance id gives null, as do the other negative values.
  if (target >= 100000 || (target < 0 && target != -3)) return nullptr;
  CInstance* best = nullptr;
  // Squared distances are never negative, so starting at -1 lets an instance exactly on the point,
  // at distance 0, still count as the furthest.
  float bestD = nearest ? FLT_MAX : -1.0f;
  auto consider = [&](CInstance* i) {
    if (Gone(i)) return;
    const float dx = i->x - x, dy = i->y - y;
    // The square root is not needed to order distances: an offset of (3, 4) compares as 25.
    const float d = dx * dx + dy * dy;
    if (nearest ? d < bestD : d > bestD) {
      bestD = d;
      best = i;
    }
  };
  if (target == -3) {
    for (CInstance* i = Room_ActiveList()->head; i; i = i->next) consider(i);
  } else if (CObject* o = Object_Find(target)) {
    for (ObjectInstanceList::Node* n = o->instancesRecursive.first; n; n = n->next) consider(n->instance);
  }
  return best;
}

}  // namespace

CInstance* Command_InstanceNearest(float x, float y, int32_t target) { return Extreme(x, y, target, true); }
CInstance* Command_InstanceFurthest(float x, float y, int32_t target) { return Extreme(x, y, target, false); }

// ---- movement --------------------------------------------------------------------------------------
void Command_MoveContact(CInstance* self, float direction, float maximum, bool all) {
  if (!self) return;
  const int32_t steps = StepCount(maximum);
  const float cx = static_cast<float>(std::cos(direction * kDegrees));
  const float cy = static_cast<float>(std::sin(direction * kDegrees));
  if (!Free(self, self->x, self->y, all)) return;
  for (int32_t k = 0; k < steps; ++k) {
    // Room y grows downwards, hence the minus: direction 90 gives cy = 1 and lowers y by 1 a step.
    const float nx = self->x + cx, ny = self->y - cy;
    if (!Free(self, nx, ny, all)) return;
    self->SetPosition(nx, ny);
  }
}

void Command_MoveOutside(CInstance* self, float direction, float maximum, bool all) {
  if (!self) return;
  const int32_t steps = StepCount(maximum);
  const float cx = static_cast<float>(std::cos(direction * kDegrees));
  const float cy = static_cast<float>(std::sin(direction * kDegrees));
  // The place is probed before each step, so an instance that is already free stays put. When the
  // steps run out, self may still be blocked.
  for (int32_t moves = 0; moves < steps && !Free(self, self->x, self->y, all); ++moves)
    self->SetPosition(self->x + cx, self->y - cy);
}

void Command_Bounce(CInstance* self, bool angular, bool all) {
  if (!self) return;
  bool blocked = false;
  // An overlap at the present position is undone by returning to the previous one, and it counts
  // as a blockage in the angular case even if the probes around it are free.
  if (!Free(self, self->x, self->y, all)) {
    self->SetPosition(self->xprevious, self->yprevious);
    blocked = true;
  }
  const float x = self->x, y = self->y;
  if (angular) {
    // The heading is taken to the nearest ten degrees, so 47 is handled as 50 and 45, a tie, as
    // 40.
    const double base = RoundEven(self->direction / 10.0) * 10.0;
    const double speed = self->speed;
    auto probe = [&](double a) {
      // Each probe looks one full step ahead, at the current speed, along the given angle.
      return Free(self, static_cast<float>(x + std::cos(a * kDegrees) * speed),
                  static_cast<float>(y - std::sin(a * kDegrees) * speed), all);
    };
    double a1 = base, a2 = base;
    // Turns away from the heading in steps of 10 degrees, first one way and then the other, up to
    // 350 degrees, to find the free angle on each side of the obstacle.
    for (int k = 1; k <= 35; ++k) {
      a1 = base - 10.0 * k;
      if (probe(a1)) break;
      blocked = true;
    }
    for (int k = 1; k <= 35; ++k) {
      a2 = base + 10.0 * k;
      if (probe(a2)) {
        // The first angle on each side was free and nothing else was in the way, so the direction
        // stays as it is.
        if (!blocked) return;
        break;
      }
      blocked = true;
    }
    // The free angles bracket the obstacle, so their midpoint stands for its normal and the
    // heading is mirrored about it. Against an upright wall with base 40, a1 = -90 and a2 = 90
    // give 90 - 90 + 180 - 40 = 140.
    self->SetDirection(static_cast<float>(a2 + a1 + 180.0 - base));
    return;
  }
  const bool h = Free(self, x + self->hspeed, y, all);
  const bool v = Free(self, x, y + self->vspeed, all);
  if (h && v) {
    // Each axis is free alone, so only the diagonal step can hit, as at an outer corner; then both
    // speeds turn round.
    if (Free(self, x + self->hspeed, y + self->vspeed, all)) return;
    self->SetHSpeed(-self->hspeed);
    self->SetVSpeed(-self->vspeed);
  } else if (h) {
    self->SetVSpeed(-self->vspeed);
  } else if (v) {
    self->SetHSpeed(-self->hspeed);
  } else {
    self->SetHSpeed(-self->hspeed);
    self->SetVSpeed(-self->vspeed);
  }
}

void Command_MoveSnap(CInstance* self, float hsnap, float vsnap) {
  if (!self) return;
  float x = self->x, y = self->y;
  // Snaps to the nearest multiple: x = 37 with a step of 16 gives 2.3125, then 2, then 32. A step
  // of zero or less leaves that axis alone.
  if (hsnap > 0.0f) x = static_cast<float>(RoundEven(x / static_cast<double>(hsnap)) * hsnap);
  if (vsnap > 0.0f) y = static_cast<float>(RoundEven(y / static_cast<double>(vsnap)) * vsnap);
  self->SetPosition(x, y);
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
  if (!self) return;
  // The offset to the point is stored as a velocity first to set the heading; the speed must come
  // last, since the raw offset would otherwise remain as the speed.
  self->SetHSpeed(x - self->x);
  self->SetVSpeed(y - self->y);
  self->SetSpeed(speed);
}

void Command_Wrap(CInstance* self, bool horizontal, bool vertical) {
  if (!self) return;
  float w = 0.0f, h = 0.0f;
  // Without a sprite the size stays 0, and wrapping shifts by exactly the room's size.
  if (const CSprite* s = Sprite_Exists(self->spriteIndex) ? Sprite_Get(self->spriteIndex) : nullptr) {
    w = static_cast<float>(s->width) * self->imageXScale;
    h = static_cast<float>(s->height) * self->imageYScale;
  }
  const float rw = static_cast<float>(Room_Width()), rh = static_cast<float>(Room_Height());
  float x = self->x, y = self->y;
  if (horizontal) {
    // Wraps only when moving outwards. With a room 640 wide and a sprite 32 wide, x = -5 moving
    // left becomes 667, and x = 640 moving right becomes -32.
    if (self->hspeed < 0.0f && x < 0.0f) x = rw + x + w;
    else if (self->hspeed > 0.0f && x >= rw) x = x - rw - w;
  }
  if (vertical) {
    if (self->vspeed < 0.0f && y < 0.0f) y = rh + y + h;
    else if (self->vspeed > 0.0f && y >= rh) y = y - rh - h;
  }
  self->SetPosition(x, y);
}

void Command_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap, int32_t tries) {
  if (!self) return;
  const double rw = Room_Width(), rh = Room_Height();
  double xmin = 0, xmax = rw, ymin = 0, ymax = rh;
  CollisionSprite sprite;
  if (Collision_SpriteOf(self, &sprite)) {
    FreshBox(self, true);
    // Limits the origin so that the box stays in the room. With x = 100, box edges 90 and 121 and
    // a room 640 wide, the origin ranges from 10 to 619.
    xmin = RoundEven(self->x - self->bbox[0]);
    xmax = RoundEven(rw + self->x - self->bbox[2]);
    ymin = RoundEven(self->y - self->bbox[1]);
    ymax = RoundEven(rh + self->y - self->bbox[3]);
  }
  // An instance as wide or as tall as the room has nowhere to go.
  const double xr = xmax - xmin, yr = ymax - ymin;
  // The size limit also keeps the casts to int32 below in range.
  if (xr == 0.0 || yr == 0.0 || std::fabs(xr) > 2e9 || std::fabs(yr) > 2e9) return;
  for (int32_t attempt = 0; attempt < tries; ++attempt) {
    double nx = xmin + Random_Int(static_cast<int32_t>(xr));
    double ny = ymin + Random_Int(static_cast<int32_t>(yr));
    // Snaps down to a grid counted from the room's origin, not from xmin: 45 with a step of 16
    // becomes 32.
    if (hsnap > 0) nx = hsnap * std::floor(nx / hsnap);
    if (vsnap > 0) ny = vsnap * std::floor(ny / vsnap);
    // Only solid instances block a try. When every try fails, self stays where it was.
    if (Command_PlaceFree(self, static_cast<float>(nx), static_cast<float>(ny))) {
      self->SetPosition(static_cast<float>(nx), static_cast<float>(ny));
      return;
    }
  }
}

void Command_MoveWrapMargin(CInstance* self, bool horizontal, bool vertical, float margin) {
  if (!self) return;
  const float rw = static_cast<float>(Room_Width()), rh = static_cast<float>(Room_Height());
  if (horizontal) {
    float x = self->x;
    // Ignores the speed, unlike Command_Wrap. With a room 640 wide and a margin of 32, x = -40
    // becomes 664, which is within 672, so the next check does not send it back.
    if (x < -margin) x = rw + x + 2.0f * margin;
    if (x > rw + margin) x = x - rw - 2.0f * margin;
    self->SetPosition(x, self->y);
  }
  if (vertical) {
    float y = self->y;
    if (y < -margin) y = rh + y + 2.0f * margin;
    if (y > rh + margin) y = y - rh - 2.0f * margin;
    self->SetPosition(self->x, y);
  }
}
