// The listening instances of an input event. See input_listeners.h.
#include "input/input_listeners.h"

void Input_VisitListeners(uint64_t start, int32_t type, int32_t number, void (*visit)(CInstance*, void*),
                          void* context) {
  Input_WalkListeners(start, type, number, [visit, context](CInstance* i) { visit(i, context); });
}

// The mouse events ask the instance's own collision geometry: box, turned box, then mask.
bool Instance_CollisionPoint(CInstance* i, float x, float y, bool precise) {
  return i && i->CollisionPoint(x, y, precise);
}

void Input_PerformEvent(int32_t type, int32_t number) {
  const uint64_t start = g_Stage.counter++;
  Input_WalkListeners(start, type, number, [type, number](CInstance* i) { Event_Perform(i, i, type, number); });
}
