// Event dispatch: PerformEvent with its nesting guard and the event globals, the entry
// points that filter events while a room change is pending, the per-event object lists that
// let each stage visit only objects with a handler, the collision-pair list, and the step,
// alarm, timeline and position stages. The event record itself is event_record.h.
#pragma once
#include <cstdint>

#include "core/event_types.h"
#include "scene/event_record.h"

class CInstance;
class CObject;

constexpr int32_t EVENT_DEPTH_LIMIT = 32;

// The event being run, as game code and the action library see it. One instance, g_Event.
struct EventState {
  // The event globals (`event_type`, `event_number`, `event_object`): the running
  // handler's event type (EVENT_*, or 100000 for a timeline moment), its number (the
  // moment's time for a timeline) and its owner object index (the timeline's index for a
  // moment, the camera's id in a camera script). The dispatch sets them around each
  // handler and restores the caller's after.
  int32_t type = 0;
  int32_t number = 0;
  int32_t object = 0;
  // PerformEvent calls in progress, 0..EVENT_DEPTH_LIMIT; the dispatch counts it.
  int32_t depth = 0;
  // `event_action`: the running action's index; no code here sets it, so it reads 0.
  int32_t action = 0;
  // The action library's relative flag behind `argument_relative`: set by
  // action_set_relative, cleared by each handler's run for its length (CEvent::Execute).
  bool argumentRelative = false;
  // `event_data`: the ds_map of the gesture or system event being delivered, -1 for none;
  // written by the gesture stage and the skeleton events around their delivery.
  int32_t dataMap = -1;
};
extern EventState g_Event;

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
void Event_PerformObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number);
void Event_PerformAll(int32_t type, int32_t number);
void Timeline_PerformMoment(int32_t timeline, int32_t moment, CInstance* self, CInstance* other);

// Per-event object lists and the collision-pair list.
void ObjectLists_Rebuild();
// The object table's start-up step: reports the object count and builds the lists.
bool Object_Prepare();
void EventLists_Free();
// The objects listed for (type, number), in object-index order; count in *count.
const int32_t* ObjectList_Get(int32_t type, int32_t number, int32_t* count);
struct CollisionPair {
  int32_t a, b;
  CObject* objectA;
  CObject* objectB;
  bool active;
};
const CollisionPair* CollisionPairs(int32_t* count);

// Stages.
void HandleStep(int32_t step);
void HandleAlarm();
void TimelineEvents();
void HandleOther();

// Timelines, as the timeline stage reads them (scene/timeline.cpp).
int32_t Timeline_MomentCount(int32_t timeline);          // -1: no such timeline
float Timeline_MomentTime(int32_t timeline, int32_t moment);
// The moment's handler: an event, or a script (script index, else -1).
bool Timeline_MomentHandler(int32_t timeline, int32_t moment, CEvent** event, int32_t* script);
