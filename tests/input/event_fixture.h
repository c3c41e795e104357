// Objects that listen to input events, instances of them, and a log of every event
// performed: (instance id, event type, event number), in order.
#pragma once
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/instance_collision.h"
#include "core/instance.h"
#include "input_fixture.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"
#include "scene/event.h"
#include "shell/main_loop.h"
#include "scene/object.h"
#include "support/core_contracts.h"

namespace input_test {

using Performed = std::tuple<int32_t, int32_t, int32_t>;  // instance id, type, number

inline std::vector<Performed> g_performed;
inline std::function<void(CInstance*)> g_onEvent;  // optional extra work inside a handler

inline void RecordEvent(CInstance* self, CInstance*) {
  g_performed.emplace_back(self->id, g_Event.type, g_Event.number);
  if (g_onEvent) g_onEvent(self);
}
inline const GameCodeRow kRecordRow{"record_event", &RecordEvent};

class EventTest : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    Objects_Free();
    Objects_InstallHooks();
    saved_ = CoreContracts::Live();
    CoreContracts s = saved_;
    // Every sprite the tests name has one frame, so boxes count for the point test.
    s.sprites.frameCount = [](int32_t sprite) { return sprite >= 0 ? 1 : -1; };
    // Sprite 0 is a one-frame 10 x 10 box with its origin at the top left.
    s.sprites.collisionSprite = [](int32_t sprite, CollisionSprite* out) {
      if (sprite != 0) return false;
      out->frames = 1;
      out->right = out->bottom = 9;
      return true;
    };
    s.Install();
    g_RunState.roomRequest = kRoomNone;
    g_performed.clear();
    g_onEvent = nullptr;
  }
  void TearDown() override {
    g_onEvent = nullptr;
    for (CInstance* i : instances_) delete i;
    instances_.clear();
    Objects_Free();
    EventLists_Free();
    saved_.Install();
    InputTest::TearDown();
  }

  // A new object listening to the given (type, number) events.
  int32_t MakeObject(const std::vector<std::pair<int32_t, int32_t>>& events) {
    const int32_t index = Object_Add();
    CObject* o = Object_Find(index);
    for (auto [type, number] : events) {
      auto* ev = new CEvent();
      ev->owner = index;
      ev->code = new CCode(-1, 0);
      ev->code->kind = 1;
      ev->code->nativeRow = &kRecordRow;
      o->AddEvent(type, number, ev);
    }
    ObjectLists_Rebuild();
    return index;
  }
  // An instance with a 10 x 10 box at (x, y).
  CInstance* MakeInstance(int32_t object, int32_t id, int x = 0, int y = 0) {
    auto* i = new CInstance(float(x), float(y), id, object, true);
    i->spriteIndex = 0;
    Compute_BoundingBox(i, false);
    instances_.push_back(i);
    return i;
  }
  std::vector<Performed> Take() {
    std::vector<Performed> out;
    out.swap(g_performed);
    return out;
  }

  std::vector<CInstance*> instances_;
  CoreContracts saved_;
};

}  // namespace input_test
