// Event dispatch: the event record, PerformEvent with its nesting guard and the event
// globals, the entry points that filter events while a room change is pending, the
// per-event object lists that let each stage visit only objects with a handler, the
// collision-pair list, and the step, alarm, timeline and position stages.
#pragma once
#include <cstdint>

#include "gamedata/chunk_reader.h"

class CCode;
class CInstance;
class CObject;

// Event types.
enum : int32_t {
  EVENT_CREATE = 0,
  EVENT_DESTROY = 1,
  EVENT_ALARM = 2,
  EVENT_STEP = 3,
  EVENT_COLLISION = 4,
  EVENT_KEYBOARD = 5,
  EVENT_MOUSE = 6,
  EVENT_OTHER = 7,
  EVENT_DRAW = 8,
  EVENT_KEYPRESS = 9,
  EVENT_KEYRELEASE = 10,
  EVENT_TRIGGER = 11,
  EVENT_CLEANUP = 12,
  EVENT_GESTURE = 13,
  EVENT_PRECREATE = 14,
  EVENT_TYPE_COUNT = 15,
};
enum : int32_t { STEP_NORMAL = 0, STEP_BEGIN = 1, STEP_END = 2 };
enum : int32_t {
  OTHER_OUTSIDE = 0,
  OTHER_BOUNDARY = 1,
  OTHER_ANIMATION_END = 7,
  OTHER_PATH_END = 8,
  OTHER_USER0 = 10,
  OTHER_OUTSIDE_VIEW0 = 40,
  OTHER_BOUNDARY_VIEW0 = 50,
  OTHER_SYSTEM_EVENT = 75,
};
constexpr int32_t DRAW_RESIZE = 65;
constexpr int32_t EVENT_DEPTH_LIMIT = 32;

class CEvent {
public:
  CEvent() = default;
  ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;
  // Reads the handler's code index (word 8 of the action record at file offset `action`)
  // and makes its code unit when the game has code. False when the record is cut short.
  bool Load(const DataImage& image, uint32_t action);
  void Execute(CInstance* self, CInstance* other);

  CCode* code = nullptr;
  int32_t owner = -1;  // index of the object that defines the handler
};

// The event globals (`event_type`, `event_number`, `event_object`).
extern int32_t g_EventType;
extern int32_t g_EventNumber;
extern int32_t g_EventObject;
extern int32_t g_EventDepth;  // PerformEvent calls in progress

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
void Event_PerformObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number);
void Event_PerformAll(int32_t type, int32_t number);
void Timeline_PerformMoment(int32_t timeline, int32_t moment, CInstance* self, CInstance* other);

// Per-event object lists and the collision-pair list.
void ObjectLists_Rebuild();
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
