// Instances and events for the game's native code: existence and counts, creating and
// destroying, another instance by id, `with` blocks, and performing events.
//
//   if (instance_exists(o_focus)) ...
//   CInstance* t = instance_create_depth(0, 0, -1000, o_transition);
//   set(t, v_target, rm_LevelSelect);
//   with(self, other, o_levelsparent, [&](CInstance* s, CInstance* o) {
//     var(s, v_locked) = 1;               // self is each instance, other the caller
//   });
//   with(self, other, o_interactableparent, [&](CInstance* s, CInstance*) {
//     return !truthy(var(s, v_i_held));    // returning false leaves the block (break)
//   });
#pragma once
#include <cstdint>
#include <type_traits>

#include "core/targets.h"

class CInstance;

namespace kit {

// Targets other than object indices and instance ids.
constexpr int32_t self_ = TARGET_SELF;    // -1
constexpr int32_t other_ = TARGET_OTHER;  // -2
constexpr int32_t all = TARGET_ALL;       // -3
constexpr int32_t noone = -4;

// An object index (with its descendants) or an instance id: whether a live instance
// exists, how many, the n-th (null when there is none).
bool instance_exists(int32_t target);
int32_t instance_number(int32_t target);
CInstance* instance_find(int32_t object, int32_t n);
// The live instance with that id; null when it is gone (or the id names none).
CInstance* instance_by_id(int32_t id);
// The id game code stores for an instance: noone for null.
int32_t id_of(const CInstance* inst);

// A new instance after its Pre-Create and Create events; null for a missing object or
// layer (after the runner's report).
CInstance* instance_create_depth(float x, float y, float depth, int32_t object);
CInstance* instance_create_layer(float x, float y, const char* layer, int32_t object);
// Destroys the instance (its Destroy event runs); `instance_destroy()` is (self).
void instance_destroy(CInstance* inst);
// Destroys every instance of the target.
void instance_destroy_target(CInstance* self, CInstance* other, int32_t target);

// The parent object's handler of the running event; user event n; any event.
void event_inherited(CInstance* self, CInstance* other);
void event_user(CInstance* self, CInstance* other, int32_t n);
void event_perform(CInstance* self, CInstance* other, int32_t type, int32_t number);

// Runs `body(s, o)` once for every live instance the target names (self_, other_, all, an
// object with its descendants, an instance id), s the instance and o the caller's self;
// a body that returns bool stops the block when it returns false.
template <class F>
void with(CInstance* self, CInstance* other, int32_t target, F&& body) {
  WithIterator it;
  CInstance* s = self;
  CInstance* o = other;
  if (WithIterator_Begin(&it, &s, &o, target) > 0) {
    do {
      if constexpr (std::is_same_v<std::invoke_result_t<F&, CInstance*, CInstance*>, bool>) {
        if (!body(s, o)) break;
      } else {
        body(s, o);
      }
    } while (WithIterator_Next(&it, &s));
  }
  WithIterator_End(&it, &s, &o);
}

}  // namespace kit
