// The instances that listen to an input event: the objects listed for (type, number) and
// their live instances, walked by the keyboard, mouse and gesture stages alike.
#pragma once
#include <cstdint>

#include "core/instance.h"
#include "scene/event.h"
#include "scene/object.h"

// Visits every instance of the objects listed for (type, number) that is live and
// existed when the pass began. The next node is taken first: a handler may destroy the
// instance it runs on.
template <class Visit>
void Input_WalkListeners(uint64_t start, int32_t type, int32_t number, Visit&& visit,
                         bool (*skipObject)(int32_t objectIndex) = nullptr) {
  int32_t count = 0;
  const int32_t* objects = ObjectList_Get(type, number, &count);
  for (int32_t k = 0; k < count; ++k) {
    if (skipObject && skipObject(objects[k])) continue;
    CObject* o = Object_Find(objects[k]);
    if (!o) continue;
    for (ObjectInstanceList::Node* n = o->instances.first; n;) {
      ObjectInstanceList::Node* next = n->next;
      CInstance* i = n->instance;
      if (i && i->Live() && i->creationStamp <= start) visit(i);
      n = next;
    }
  }
}

// Every live instance of every object listed for (type, number) that existed when stamp
// `start` was taken, in list order; `visit` may destroy the instance it is given.
void Input_VisitListeners(uint64_t start, int32_t type, int32_t number, void (*visit)(CInstance*, void*),
                          void* context);
// Event (type, number) on every live instance of every listening object that existed
// when the pass began; self and other are the instance.
void Input_PerformEvent(int32_t type, int32_t number);
// The instance point test: bounding box (right and bottom exclusive), then the mask.
bool Instance_CollisionPoint(CInstance* instance, float x, float y, bool precise);
