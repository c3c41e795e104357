// The object rows of the resource family: querying and changing object records, adding
// and deleting objects, and the parent relation, kept free of cycles with each object's
// inherited events in step with its parents. Instances that exist keep what they copied
// from their object.
#include "scene/resource_builtins.h"

#include "core/builtins.h"
#include "core/error.h"
#include "core/resource_builtins.h"
#include "gamedata/game_data.h"
#include "scene/event.h"
#include "scene/object.h"

namespace {

using resource::Real;

int32_t I(RValue* arg, int i) { return VXGI32(arg, i); }
CObject* ObjectArg(RValue* arg) { return Object_Find(I(arg, 0)); }

void Answer(RValue& result, RValue* arg, double missing, double (*field)(const CObject&)) {
  const CObject* o = ObjectArg(arg);
  Real(result, o ? field(*o) : missing);
}

double Flag(const CObject& o, uint32_t flag) { return (o.flags & flag) ? 1.0 : 0.0; }

BUILTIN(F_ObjectExists) { resource::Yes(result, Object_Exists(I(arg, 0))); }
BUILTIN(F_ObjectGetName) {
  const CObject* o = ObjectArg(arg);
  resource::Text(result, o ? (o->name ? o->name : "") : "<undefined>");
}
BUILTIN(F_ObjectGetSprite) { Answer(result, arg, -1, [](const CObject& o) { return double(o.spriteIndex); }); }
BUILTIN(F_ObjectGetMask) { Answer(result, arg, -1, [](const CObject& o) { return double(o.maskIndex); }); }
BUILTIN(F_ObjectGetDepth) { Answer(result, arg, -1, [](const CObject& o) { return double(o.depth); }); }
BUILTIN(F_ObjectGetParent) { Answer(result, arg, -1, [](const CObject& o) { return double(o.parentIndex); }); }
BUILTIN(F_ObjectGetSolid) { Answer(result, arg, 0, [](const CObject& o) { return Flag(o, OBJECT_SOLID); }); }
BUILTIN(F_ObjectGetVisible) { Answer(result, arg, 0, [](const CObject& o) { return Flag(o, OBJECT_VISIBLE); }); }
BUILTIN(F_ObjectGetPersistent) {
  Answer(result, arg, 0, [](const CObject& o) { return Flag(o, OBJECT_PERSISTENT); });
}
BUILTIN(F_ObjectGetPhysics) { Answer(result, arg, 0, [](const CObject& o) { return o.usesPhysics ? 1.0 : 0.0; }); }

// Whether `ancestor` is on the object's chain of parent indices (the object itself is not
// its own ancestor; -1 ends every chain).
BUILTIN(F_ObjectIsAncestor) {
  const CObject* o = ObjectArg(arg);
  const int32_t ancestor = I(arg, 1);
  if (!o) {
    Real(result, 0.0);
    return;
  }
  // The relation has no cycles, so a chain is never longer than the table.
  for (int32_t steps = Object_Count() + 1; steps-- > 0;) {
    if (o->parentIndex == ancestor) {
      Real(result, 1.0);
      return;
    }
    o = Object_Find(o->parentIndex);
    if (!o) break;
  }
  Real(result, 0.0);
}

// ---- setters (nothing for a missing object) -----------------------------------------------------------
BUILTIN(F_ObjectSetSprite) {
  if (CObject* o = ObjectArg(arg)) o->spriteIndex = I(arg, 1);
}
BUILTIN(F_ObjectSetMask) {
  if (CObject* o = ObjectArg(arg)) o->maskIndex = I(arg, 1);
}
BUILTIN(F_ObjectSetDepth) {
  if (CObject* o = ObjectArg(arg)) o->depth = I(arg, 1);
}

void SetFlag(RValue* arg, uint32_t flag) {
  CObject* o = ObjectArg(arg);
  if (!o) return;
  if (VXGB(arg, 1)) o->flags |= flag;
  else o->flags &= ~flag;
}

BUILTIN(F_ObjectSetSolid) { SetFlag(arg, OBJECT_SOLID); }
BUILTIN(F_ObjectSetVisible) { SetFlag(arg, OBJECT_VISIBLE); }
BUILTIN(F_ObjectSetPersistent) { SetFlag(arg, OBJECT_PERSISTENT); }
BUILTIN(F_ObjectSetCollisions) { SetFlag(arg, OBJECT_COLLISIONS); }

// A new parent: refused for an object that does not exist and for one that descends from
// the object (the relation would close a cycle). The inherited events are dropped first
// and taken again from the (new or unchanged) chain of parents.
BUILTIN(F_ObjectSetParent) {
  const int32_t index = I(arg, 0), parent = I(arg, 1);
  if (index == parent) return;
  CObject* o = Object_Find(index);
  if (!o) return;
  o->RemoveInheritedEvents();
  if (parent < 0) {
    o->SetParent(-1);
    ObjectLists_Rebuild();
  } else {
    const CObject* p = Object_Find(parent);
    if (!p) {
      Error_Report("Setting a non-existing parent.", false);
    } else if (p->HasAncestor(index)) {
      Error_Report("Creating a cycle in the parent relation.", false);
    } else {
      o->SetParent(parent);
      ObjectLists_Rebuild();
    }
  }
  o->InheritEvents();
}

// ---- the table ---------------------------------------------------------------------------------------------
BUILTIN(F_ObjectAdd) { Real(result, Object_Add()); }

BUILTIN(F_ObjectDelete) {
  const int32_t index = I(arg, 0);
  Real(result, 0.0);
  if (!Object_Exists(index)) {
    Error_Report("Trying to delete non-existing object.", false);
    return;
  }
  Object_Delete(index);
  Real(result, 1.0);
}

// Only an event the object defines itself is cleared; the entry stays and the lists of
// objects per event are made again.
BUILTIN(F_ObjectEventClear) {
  const CObject* o = ObjectArg(arg);
  if (!o) return;
  if (o->GetOwnEvent(I(arg, 1), I(arg, 2))) ObjectLists_Rebuild();
}

BUILTIN(F_ObjectEventAdd) { resource::Deprecated("object_event_add"); }

}  // namespace

void Object_RegisterBuiltins() {
  const bool version2 = GameData_Version2();  // the header is read when the families bind
#define ROW(name, Name, count) Function_Add(name, F_##Name, count)
  ROW("object_exists", ObjectExists, 1);
  ROW("object_name", ObjectGetName, 1);
  ROW("object_get_name", ObjectGetName, 1);
  ROW("object_get_sprite", ObjectGetSprite, 1);
  ROW("object_get_mask", ObjectGetMask, 1);
  if (!version2) ROW("object_get_depth", ObjectGetDepth, 1);
  ROW("object_get_parent", ObjectGetParent, 1);
  ROW("object_get_solid", ObjectGetSolid, 1);
  ROW("object_get_visible", ObjectGetVisible, 1);
  ROW("object_get_persistent", ObjectGetPersistent, 1);
  ROW("object_get_physics", ObjectGetPhysics, 1);
  ROW("object_is_ancestor", ObjectIsAncestor, 2);
  ROW("object_set_sprite", ObjectSetSprite, 2);
  ROW("object_set_mask", ObjectSetMask, 2);
  if (!version2) ROW("object_set_depth", ObjectSetDepth, 2);
  ROW("object_set_solid", ObjectSetSolid, 2);
  ROW("object_set_visible", ObjectSetVisible, 2);
  ROW("object_set_persistent", ObjectSetPersistent, 2);
  ROW("object_set_collisions", ObjectSetCollisions, 2);
  ROW("object_set_parent", ObjectSetParent, 2);
  ROW("object_add", ObjectAdd, 0);
  ROW("object_delete", ObjectDelete, 1);
  ROW("object_event_clear", ObjectEventClear, 3);
  ROW("object_event_add", ObjectEventAdd, 4);
#undef ROW
}
