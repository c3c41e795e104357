// Event dispatch and the step, alarm, timeline and position stages.
#include "scene/event.h"

#include <algorithm>
#include <vector>

#include "core/instance_collision.h"
#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "gamedata/code.h"
#include "gamedata/code_chunks.h"
#include "gamedata/code_table.h"
#include "gamedata/game_data.h"
#include "scene/current_room.h"
#include "scene/object.h"
#include "gamedata/script.h"
#include "core/robin_hood.h"

// Runs the event handlers of objects and the moments of timelines. A stage takes a stamp from
// g_Stage.counter, StageWalk visits the live instances of the objects listed for that event, and
// Event_Perform passes through the room-change filter to PerformEvent, which finds the record and
// calls CEvent::Execute. The timeline stage walks the room's active list instead and runs moments
// without the depth count. The stages that use the object lists depend on an earlier
// ObjectLists_Rebuild: until then the lists are empty and those stages visit nothing. g_Event and
// g_ErrorEventContext describe the running handler and are put back when it ends, so events can
// nest.
EventState g_Event;

namespace {

// Both the table's second dimension and the limit in ObjectList_Get. The rebuild loop includes the
// number in kListedUpTo, so an entry there must stay below 256.
constexpr int32_t kNumbersPerType = 256;
constexpr int32_t kTimelineEventType = 100000;

// The highest number listed per event type (-1: the type has no lists).
constexpr int32_t kListedUpTo[EVENT_TYPE_COUNT] = {0, 0, 12, 16, -1, 128, 128, 128, 77, 128, 128, -1, -1, 128, 0};

// The per-event lists, rebuilt by ObjectLists_Rebuild.
struct EventLists {
  // The indices of the objects with a handler for (type, number), ascending; only numbers
  // up to kListedUpTo[type] are filled.
  std::vector<int32_t> objects[EVENT_TYPE_COUNT][kNumbersPerType];
  // The collision-pair list: each pair of objects with a collision event between them,
  // lower index first; empty while the collision tree drives the Collision stage.
  std::vector<CollisionPair> pairs;
};
// ObjectList_Get and CollisionPairs return pointers into these vectors, so a rebuild or a free
// must not happen while a caller still walks one.
EventLists g_eventLists;

// Takes a copy of the event globals and the error context when built and writes them back at the
// end of its scope, so a nested event cannot change what its caller reads as event_type. It leaves
// depth and argumentRelative alone: PerformEvent and Execute look after those.
struct SavedEventGlobals {
  SavedEventGlobals()
      : type(g_Event.type), number(g_Event.number), object(g_Event.object), context(g_ErrorEventContext) {}
  ~SavedEventGlobals() {
    g_Event.type = type;
    g_Event.number = number;
    g_Event.object = object;
    g_ErrorEventContext = context;
  }
  int32_t type, number, object;
  ErrorEventContext context;
};

// Overwrites without saving, so a SavedEventGlobals has to be in scope first, as in both callers.
void SetEventGlobals(int32_t type, int32_t number, int32_t object) {
  g_Event.type = type;
  g_Event.number = number;
  g_Event.object = object;
  // The error report names the running event.
  g_ErrorEventContext.eventType = type;
  g_ErrorEventContext.eventNumber = number;
  g_ErrorEventContext.eventObject = object;
}

// Decides whether an event may run while a room change is pending. Clean-up ignores the request
// and depends on the error flag alone. With no request pending, other events pass. Otherwise the
// instance or the room must be persistent, and then just the five types below get through: a
// persistent instance still gets its alarm event, but its step event is dropped. With a null self,
// the room's persistence decides.
bool PassesRoomChangeFilter(CInstance* self, int32_t type) {
  if (type == EVENT_CLEANUP) return !g_Error.errorFlag;
  if (g_RunState.roomRequest == kRoomNone) return true;
  const bool persistent = (self && (self->instanceFlags & INSTANCE_PERSISTENT)) || Room_IsPersistent();
  if (!persistent) return false;
  return type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM || type == EVENT_OTHER ||
         type == EVENT_PRECREATE;
}

// Visits, object by object in the stage's list, every live instance that existed when
// the stage began. The next node is taken before the visit: the visited instance may be
// destroyed by its own event.
template <class Visit>
void StageWalk(uint64_t stamp, int32_t type, int32_t number, Visit&& visit) {
  int32_t count = 0;
  // Read once for the whole walk. An unlisted event gives a count of 0, so the pointer is not
  // touched.
  const int32_t* objects = ObjectList_Get(type, number, &count);
  for (int32_t k = 0; k < count; ++k) {
    CObject* o = Object_Find(objects[k]);
    if (!o) continue;
    for (ObjectInstanceList::Node* n = o->instances.first; n;) {
      ObjectInstanceList::Node* next = n->next;
      CInstance* i = n->instance;
      // Live() is asked at the moment of the visit, so what earlier handlers did to this instance
      // counts. A stage with stamp 7 visits creation stamps up to 7 and skips an instance stamped
      // 8.
      if (i->Live() && i->creationStamp <= stamp) visit(i);
      n = next;
    }
  }
}

// Chooses the test in the position stages: the bounding box when either index is set, else the
// bare x and y.
bool HasSpriteOrMask(const CInstance* i) { return i->spriteIndex >= 0 || i->maskIndex >= 0; }

}  // namespace

// ---- the event record's run -------------------------------------------------------------------------
void CEvent::Execute(CInstance* self, CInstance* other) {
  // Each event starts with the actions' relative flag off; a nested event leaves its
  // caller's as it was.
  const bool relative = g_Event.argumentRelative;
  g_Event.argumentRelative = false;
  // The handler's return value is not used, but it still has to be freed.
  RValue result;
  Code_ExecuteReport(self, other, code, &result, 0);
  RValue_Free(&result);
  g_Event.argumentRelative = relative;
}

// ---- dispatch ------------------------------------------------------------------------------------------
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
  // The handler is looked up by objectIndex, not by self's own object, so a caller can run another
  // object's handler on self. The room-change filter is not applied here; callers do that first.
  CObject* o = Object_Find(objectIndex);
  if (!o) return;
  CEvent* ev = o->GetEvent(type, number);
  if (!ev) return;
  // Counted only once a handler is found. 32 nested calls run; the 33rd raises depth to 33,
  // reports the error, takes its count back and returns without running.
  if (++g_Event.depth > EVENT_DEPTH_LIMIT) {
    Error_Show("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting",
               false);
    --g_Event.depth;
    return;
  }
  {
    SavedEventGlobals saved;
    // The owner is the object that defines the handler. If object 5 inherits it from object 2,
    // event_object reads 2.
    SetEventGlobals(type, number, ev->owner);
    ev->Execute(self, other);
  }
  --g_Event.depth;
}

// The filtered way in when the object whose handler runs may differ from self's. Self may be null
// here.
void Event_PerformObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
  if (PassesRoomChangeFilter(self, type)) PerformEvent(self, other, objectIndex, type, number);
}

// Runs the handler of self's own object; a null self does nothing.
void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  if (self) Event_PerformObject(self, other, self->objectIndex, type, number);
}

// Goes through the room's active list rather than the object lists, so it also works for events
// that have no list. It has no creation-stamp test.
void Event_PerformAll(int32_t type, int32_t number) {
  // With a room change already pending nobody gets the event, persistent or not. The filter in the
  // loop matters when a handler asks for the change partway through.
  if (g_RunState.roomRequest != kRoomNone) return;
  for (CInstance* i = Room_ActiveList()->head; i;) {
    CInstance* next = i->next;
    if (i->Live() && PassesRoomChangeFilter(i, type)) PerformEvent(i, i, i->objectIndex, type, number);
    i = next;
  }
}

// `moment` is the index in the timeline, not its time. An unknown timeline, an index out of range
// or a moment without a handler does nothing.
void Timeline_PerformMoment(int32_t timeline, int32_t moment, CInstance* self, CInstance* other) {
  if (g_RunState.roomRequest != kRoomNone) return;
  const int32_t count = Timeline_MomentCount(timeline);
  if (count < 0 || moment < 0 || moment >= count) return;
  CEvent* ev = nullptr;
  int32_t script = -1;
  if (!Timeline_MomentHandler(timeline, moment, &ev, &script)) return;
  SavedEventGlobals saved;
  // The event number is the moment's time with its fraction cut off, so index 2 at time 30 shows
  // 30.
  SetEventGlobals(kTimelineEventType, static_cast<int32_t>(Timeline_MomentTime(timeline, moment)), timeline);
  if (ev) {
    ev->Execute(self, other);
  } else if (script >= 0) {
    RValue result;
    Script_Perform(script, self, other, 0, &result, nullptr);
    RValue_Free(&result);
  }
}

// ---- per-event lists ----------------------------------------------------------------------------------------
void ObjectLists_Rebuild() {
  const int32_t objects = Object_Count();
  for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) {
    // The bound is inclusive: a type with -1 skips the loop, one with 0 gets a single list, and
    // one with 12 gets thirteen.
    for (int32_t number = 0; number <= kListedUpTo[type]; ++number) {
      std::vector<int32_t>& list = g_eventLists.objects[type][number];
      list.clear();
      for (int32_t index = 0; index < objects; ++index) {
        const CObject* o = Object_Find(index);
        if (o && o->HasEvent(type, number)) list.push_back(index);
      }
    }
  }

  // Emptied even when no pairs are wanted below, so pairs from an earlier build cannot stay
  // behind.
  g_eventLists.pairs.clear();
  // One object that uses physics is enough, so the search stops at the first.
  bool physics = false;
  for (int32_t index = 0; index < objects && !physics; ++index)
    if (const CObject* o = Object_Find(index)) physics = o->usesPhysics;
  const bool bit57 = GameData_Loaded() && ((GameData_Header().featureFlags >> 57) & 1) != 0;
  // The pair list drives the Collision stage whenever the tree does not.
  const bool rows = bit57 || physics || !g_CollisionMode.tree;
  for (int32_t i = 0; i < objects; ++i) {
    CObject* a = Object_Find(i);
    if (!a) continue;
    int32_t cursor = -1;
    std::vector<int32_t> against;
    // The upper half of a key is the event type and the lower half its number. For a collision
    // event the number is the other object's index, so a lower half of 7 means a collision with
    // object 7.
    while (RobinHoodMap::Entry* e = a->events->Next(&cursor))
      if ((e->key >> 32) == EVENT_COLLISION) against.push_back(static_cast<int32_t>(e->key & 0xffffffff));
    for (int32_t j : against) {
      CObject* b = Object_Find(j);
      // Both objects are flagged before the `rows` test, so the flags are set even when no pair
      // list is built.
      a->flags |= OBJECT_COLLISION_PAIR;
      if (b) b->flags |= OBJECT_COLLISION_PAIR;
      if (!rows || !b) continue;
      // Ordering the two indices makes 5 against 2 and 2 against 5 the same pair, {2, 5}. An
      // object that collides with its own kind gives equal indices.
      const int32_t lo = i < j ? i : j, hi = i < j ? j : i;
      bool listed = false;
      // Both objects may define the event against each other, so the list is searched before
      // adding; the pair must appear once.
      for (const CollisionPair& p : g_eventLists.pairs) listed = listed || (p.a == lo && p.b == hi);
      if (!listed) g_eventLists.pairs.push_back({lo, hi, Object_Find(lo), Object_Find(hi), true});
    }
  }
}

bool Object_Prepare() {
  DebugConsole->Output("Preparing %d objects:\n", Object_Count());
  ObjectLists_Rebuild();
  return true;
}

// Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
// Afterwards the lists read as empty.
void EventLists_Free() {
  for (auto& perType : g_eventLists.objects)
    for (std::vector<int32_t>& list : perType) std::vector<int32_t>().swap(list);
  std::vector<CollisionPair>().swap(g_eventLists.pairs);
}

const int32_t* ObjectList_Get(int32_t type, int32_t number, int32_t* count) {
  *count = 0;
  // Out of range gives null and a count of 0. A number within range but above the type's
  // kListedUpTo gives an empty list, not an error.
  if (type < 0 || type >= EVENT_TYPE_COUNT || number < 0 || number >= kNumbersPerType) return nullptr;
  const std::vector<int32_t>& list = g_eventLists.objects[type][number];
  *count = static_cast<int32_t>(list.size());
  return list.data();
}

const CollisionPair* CollisionPairs(int32_t* count) {
  *count = static_cast<int32_t>(g_eventLists.pairs.size());
  return g_eventLists.pairs.data();
}

// ---- stages ----------------------------------------------------------------------------------------------------
void HandleStep(int32_t step) {
  // The counter moves on as the stage starts, which separates instances that were there before
  // from those stamped later.
  const uint64_t stamp = g_Stage.counter++;
  StageWalk(stamp, EVENT_STEP, step, [step](CInstance* i) { Event_Perform(i, i, EVENT_STEP, step); });
}

void HandleAlarm() {
  // One stamp serves all twelve alarms, so an instance stamped after it, during alarm 0, is not
  // counted down for alarms 1 to 11 in this pass.
  const uint64_t stamp = g_Stage.counter++;
  for (int32_t a = 0; a < 12; ++a) {
    StageWalk(stamp, EVENT_ALARM, a, [a](CInstance* i) {
      // A negative alarm is idle. The walk visits just the objects with a handler for this alarm,
      // so an alarm without one does not count down here.
      if (i->alarm[a] < 0) return;
      // An alarm set to 3 fires on the third pass, when it reaches 0. One found at 0 goes to -1
      // without firing. The countdown goes on even if the room-change filter drops the event.
      if (--i->alarm[a] == 0) Event_Perform(i, i, EVENT_ALARM, a);
    });
  }
}

namespace {

// Index of the first moment whose time is at least t (the count when none).
int32_t FirstAtLeast(int32_t timeline, int32_t count, float t) {
  // Relies on the moments being sorted by time. As both ends of a range it gives a half-open one:
  // the start time is included, the end time is not.
  for (int32_t m = 0; m < count; ++m)
    if (Timeline_MomentTime(timeline, m) >= t) return m;
  return count;
}

// Index of the last moment whose time is at most t (-1 when none).
int32_t LastAtMost(int32_t timeline, int32_t count, float t) {
  for (int32_t m = count - 1; m >= 0; --m)
    if (Timeline_MomentTime(timeline, m) <= t) return m;
  return -1;
}

}  // namespace

void TimelineEvents() {
  const uint64_t stamp = g_Stage.counter++;
  for (CInstance* i = Room_ActiveList()->head; i;) {
    CInstance* next = i->next;
    PathTimelineState* st = i->pathTimeline;
    const int32_t tl = st ? st->timelineIndex : -1;
    const int32_t count = tl >= 0 ? Timeline_MomentCount(tl) : -1;
    // A count above 0 also means that st is not null and that a last moment exists.
    if (i->Live() && i->creationStamp <= stamp && (i->instanceFlags & INSTANCE_TIMELINE_RUNNING) && count > 0) {
      // Copied before any moment runs: p shows later whether a handler moved the timeline, and a
      // speed changed by a handler takes effect on the next pass.
      const float p = st->timelinePosition, q = st->timelinePrevPosition, s = st->timelineSpeed;
      const float lastTime = Timeline_MomentTime(tl, count - 1);
      const bool loops = (i->instanceFlags & INSTANCE_TIMELINE_LOOPS) != 0;
      if (s >= 0) {
        // Running forward covers times from p up to but not including p + s. With moments at 0, 10
        // and 20, position 9 and speed 2, the range 9 to 11 runs the one at 10. At speed 0 the
        // range is from the previous position to the current one, so a timeline moved by code from
        // 5 to 12 runs the moment at 10 once; the previous position then becomes 12 and the range
        // is empty.
        const int32_t from = s == 0 ? FirstAtLeast(tl, count, q) : FirstAtLeast(tl, count, p);
        const int32_t to = s == 0 ? FirstAtLeast(tl, count, p) : FirstAtLeast(tl, count, p + s);
        for (int32_t m = from; m < to; ++m) {
          Timeline_PerformMoment(tl, m, i, i);
          if (st->timelinePosition != p) break;  // the moment moved the timeline
        }
        // A position set by a handler is kept: neither the step nor the loop is applied to it.
        if (st->timelinePosition == p) {
          st->timelinePosition = p + s;
          st->timelinePrevPosition = p;
          // Strictly past the last moment, so a position exactly on it stays and that moment runs
          // on the next pass. The wrap goes to 0 and drops the excess.
          if (loops && st->timelinePosition > lastTime) st->timelinePosition = 0.0f;
        }
      } else {
        const int32_t from = LastAtMost(tl, count, p);
        const int32_t downTo = FirstAtLeast(tl, count, p + s);
        for (int32_t m = from; m >= 0 && m > downTo; --m) {
          Timeline_PerformMoment(tl, m, i, i);
          if (st->timelinePosition != p) break;
        }
        if (st->timelinePosition == p) {
          st->timelinePosition = p + s;
          st->timelinePrevPosition = p;
          // Backwards, the wrap happens below 0 and lands on the last moment's time; exactly 0
          // stays.
          if (loops && st->timelinePosition < 0.0f) st->timelinePosition = lastTime;
        }
      }
    }
    i = next;
  }
}

namespace {

// One view's area for the position events: its bounding rectangle and, for rotated and
// camera views, its four edges for the refined test.
struct ViewShape {
  int32_t left, top, right, bottom;
  // False when the bounding rectangle is the whole answer; true when the edges must be tested too.
  bool exact;
  float corner[4][2];

  // Negative for a point on the outer side of edge e.
  float Side(int e, float px, float py) const {
    // The cross product of the edge and the vector to the point; `& 3` joins the last corner to
    // the first. For corners (0,0), (10,0), (10,10), (0,10), edge 0 gives 50 for (5,5) and -10 for
    // (5,-1). The corners must run in this direction, or inside and outside change places.
    const float* a = corner[e];
    const float* b = corner[(e + 1) & 3];
    return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
  }
  bool PointOutside(float px, float py) const {
    if (px < left || px > right || py < top || py > bottom) return true;
    if (!exact) return false;
    for (int e = 0; e < 4; ++e)
      if (Side(e, px, py) < 0) return true;
    return false;
  }
  // Boxes that just touch do not count as apart.
  bool BoxApart(const int32_t* box) const {  // box: left, top, right, bottom
    return box[2] < left || right < box[0] || box[3] < top || bottom < box[1];
  }
  // All four box corners beyond one edge.
  bool BoxBeyondAnEdge(const int32_t* box) const {
    // Bit 0 of c picks left or right and bit 1 top or bottom, which gives the four corners. This
    // adds the view's own edge directions to the upright ones tested by BoxApart.
    const float xs[2] = {static_cast<float>(box[0]), static_cast<float>(box[2])};
    const float ys[2] = {static_cast<float>(box[1]), static_cast<float>(box[3])};
    for (int e = 0; e < 4; ++e) {
      bool all = true;
      for (int c = 0; c < 4 && all; ++c) all = Side(e, xs[c & 1], ys[c >> 1]) < 0;
      if (all) return true;
    }
    return false;
  }
  bool BoxInside(const int32_t* box) const {
    // Touching the rectangle's edge already counts as not inside here, whereas in the exact test a
    // corner lying on an edge still counts as inside.
    if (!exact) return box[2] < right && left < box[0] && box[3] < bottom && top < box[1];
    const float xs[2] = {static_cast<float>(box[0]), static_cast<float>(box[2])};
    const float ys[2] = {static_cast<float>(box[1]), static_cast<float>(box[3])};
    for (int e = 0; e < 4; ++e)
      for (int c = 0; c < 4; ++c)
        if (Side(e, xs[c & 1], ys[c >> 1]) < 0) return false;
    return true;
  }
};

void ViewStages() {
  ViewShape views[8];
  bool shown[8] = {};
  bool any = false;
  // All shapes are gathered before any handler runs, so a handler that moves a view does not
  // change the tests of this pass.
  for (int32_t k = 0; k < 8; ++k) {
    ViewShape& v = views[k];
    if (!Room_ViewArea(k, v.corner, &v.exact)) continue;
    float x0 = v.corner[0][0], x1 = x0, y0 = v.corner[0][1], y1 = y0;
    for (int c = 1; c < 4; ++c) {
      x0 = std::min(x0, v.corner[c][0]);
      x1 = std::max(x1, v.corner[c][0]);
      y0 = std::min(y0, v.corner[c][1]);
      y1 = std::max(y1, v.corner[c][1]);
    }
    // The casts cut toward zero: 10.9 becomes 10 and -0.5 becomes 0.
    v.left = static_cast<int32_t>(x0);
    v.top = static_cast<int32_t>(y0);
    v.right = static_cast<int32_t>(x1);
    v.bottom = static_cast<int32_t>(y1);
    shown[k] = any = true;
  }
  if (!any) return;
  uint64_t stamp = g_Stage.counter++;
  for (int32_t k = 0; k < 8; ++k) {
    if (!shown[k]) continue;
    const ViewShape& v = views[k];
    StageWalk(stamp, EVENT_OTHER, OTHER_OUTSIDE_VIEW0 + k, [&v, k](CInstance* i) {
      bool outside;
      if (HasSpriteOrMask(i)) {
        outside = v.BoxApart(i->bbox) || (v.exact && v.BoxBeyondAnEdge(i->bbox));
      } else {
        outside = v.PointOutside(i->x, i->y);
      }
      // No flag remembers the state, so this event repeats on each pass while the instance is
      // outside the view.
      if (outside) Event_Perform(i, i, EVENT_OTHER, OTHER_OUTSIDE_VIEW0 + k);
    });
  }
  // A fresh stamp, so instances created by the outside handlers can take part in the boundary
  // pass.
  stamp = g_Stage.counter++;
  for (int32_t k = 0; k < 8; ++k) {
    if (!shown[k]) continue;
    const ViewShape& v = views[k];
    StageWalk(stamp, EVENT_OTHER, OTHER_BOUNDARY_VIEW0 + k, [&v, k](CInstance* i) {
      // Boundary means overlapping the view without being wholly inside. A bare point cannot do
      // that, so instances without sprite and mask are left out.
      if (!HasSpriteOrMask(i) || v.BoxApart(i->bbox)) return;
      if (v.exact && v.BoxBeyondAnEdge(i->bbox)) return;
      if (!v.BoxInside(i->bbox)) Event_Perform(i, i, EVENT_OTHER, OTHER_BOUNDARY_VIEW0 + k);
    });
  }
}

}  // namespace

void HandleOther() {
  const int32_t w = Room_Width(), h = Room_Height();
  uint64_t stamp = g_Stage.counter++;
  StageWalk(stamp, EVENT_OTHER, OTHER_OUTSIDE, [w, h](CInstance* i) {
    bool inside;
    if (HasSpriteOrMask(i)) {
      // The box of this frame's motion, not the last one computed.
      if (i->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, true);
      // Touching the room's edge still counts as inside: in a room 640 wide, a box whose left side
      // is at 640 has not left.
      inside = i->bbox[2] >= 0 && i->bbox[0] <= w && i->bbox[3] >= 0 && i->bbox[1] <= h;
    } else {
      inside = i->x >= 0 && i->x <= w && i->y >= 0 && i->y <= h;
    }
    if (inside) {
      // Coming back clears the flag, so that the next exit fires again.
      i->instanceFlags &= ~INSTANCE_OUTSIDE;
      return;
    }
    // Fires on leaving, not on each pass outside. The flag is set after the event, and also when
    // the room-change filter dropped it.
    if (!(i->instanceFlags & INSTANCE_OUTSIDE)) Event_Perform(i, i, EVENT_OTHER, OTHER_OUTSIDE);
    i->instanceFlags |= INSTANCE_OUTSIDE;
  });
  stamp = g_Stage.counter++;
  StageWalk(stamp, EVENT_OTHER, OTHER_BOUNDARY, [w, h](CInstance* i) {
    bool crossing;
    if (HasSpriteOrMask(i)) {
      // True for a box partly or wholly outside, and it repeats on each pass. At width 640, a box
      // from 630 to 650 is inside for the test above but crossing here.
      crossing = i->bbox[0] < 0 || i->bbox[2] > w || i->bbox[1] < 0 || i->bbox[3] > h;
    } else {
      crossing = i->x < 0 || i->x > w || i->y < 0 || i->y > h;
    }
    if (crossing) Event_Perform(i, i, EVENT_OTHER, OTHER_BOUNDARY);
  });
  ViewStages();
}
