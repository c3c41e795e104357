// The frame's async stage: the queue's completed records become Other events. See async_events.h.
#include "scene/async_events.h"

#include "core/instance.h"
#include "files/achievement_cache.h"
#include "files/buffer_groups.h"
#include "files/http.h"
#include "scene/event.h"
#include "scene/object.h"

namespace {

// The async stage's one stamp: an instance made by one async event must not receive the
// events delivered after it in the same stage, so the dispatches share the stage's stamp.
bool g_inStage = false;
uint64_t g_stageStamp = 0;

}  // namespace

void AsyncEvents() {
  ScriptCallbacks_Run();
  LoadSave_PollHttpThreads();
  // Buffer saves and loads do their file work now; their events join the list below.
  AsyncSaveLoad_RunPending();
  g_stageStamp = g_Stage.counter++;
  g_inStage = true;
  Async_ProcessRecords(DispatchAsyncEvent);
  g_inStage = false;
}

void DispatchAsyncEvent(int32_t n) {
  const bool performed = (n >= 60 && n <= 64) || (n >= 66 && n <= 75);
  if (!performed) return;
  const uint64_t stamp = g_inStage ? g_stageStamp : g_Stage.counter++;
  int32_t count = 0;
  const int32_t* objects = ObjectList_Get(EVENT_OTHER, n, &count);
  for (int32_t k = 0; k < count; ++k) {
    CObject* o = Object_Find(objects[k]);
    if (!o) continue;
    for (ObjectInstanceList::Node* node = o->instances.first; node;) {
      ObjectInstanceList::Node* following = node->next;
      CInstance* i = node->instance;
      if (i->Live() && i->creationStamp <= stamp) PerformEvent(i, i, o->objectIndex, EVENT_OTHER, n);
      node = following;
    }
  }
}
