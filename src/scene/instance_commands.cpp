// Instance, room and game commands: which events run when instances are made, changed or
// destroyed, the activation changes, room requests and the game's end and restart.
#include "scene/instance_commands.h"

#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/instance_collision.h"
#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "files/zip.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/image.h"
#include "scene/current_room.h"
#include "scene/event.h"
#include "scene/object.h"
#include "data/data_services.h"
#include "gamedata/game_options.h"
#include "scene/pending.h"
#include "scene/room.h"
#include "gamedata/script.h"
#include "scene/layer.h"
#include "visual/sprite.h"

namespace {

// Either bit alone takes an instance out of the active array, so one mask test covers both. These
// flags change at once, while an instance may stay on its old room list until the pending changes
// apply, so walks here test flags instead of trusting the list.
constexpr uint32_t kGone = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED;

bool Destroyed(const CInstance* i) { return (i->instanceFlags & INSTANCE_DESTROYED) != 0; }
bool Deactivated(const CInstance* i) { return (i->instanceFlags & INSTANCE_DEACTIVATED) != 0; }

// Pre-Create runs before Create, with the instance as both self and other, and INSTANCE_CREATED is
// set only once both have returned. Null passes straight through, so callers can wrap the room's
// add call directly. An event may already have marked the returned instance destroyed.
CInstance* Created(CInstance* i) {
  if (!i) return nullptr;
  Event_Perform(i, i, EVENT_PRECREATE, 0);
  Event_Perform(i, i, EVENT_CREATE, 0);
  i->instanceFlags |= INSTANCE_CREATED;
  return i;
}

// The message must end where the number belongs, because the index is appended to it. Callers
// leave at once on false, before any instance is made or changed.
bool CheckObject(int32_t object, const char* message) {
  if (Object_Exists(object)) return true;
  Error_Report(Error_NumberText(message, object), false);
  return false;
}

// The flag takes effect immediately for every test in this layer; the queued entry lets the room
// lists catch up later.
void Deactivate(CInstance* i) {
  i->SetDeactivated(true);
  Pending_AddActivation(i);
}

// Shares one queue with Deactivate. The entry carries no direction, so the instance's flag is what
// tells whether it was switched on or off.
void Activate(CInstance* i) {
  i->SetDeactivated(false);
  Pending_AddActivation(i);
}

// The box is recomputed only when marked dirty, so this must run before BoxOutside, which reads
// bbox as it stands.
void FreshBox(CInstance* i) {
  if (i->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, true);
}

// Edges in room coordinates; `inside` selects whether a command acts on the instances touching the
// area or on those wholly beyond it.
struct Region {
  float left, top, right, bottom;
  bool inside;
};

Region MakeRegion(float left, float top, float width, float height, bool inside) {
  return Region{left, top, left + width, top + height, inside};
}

// The box is ordered left, top, right, bottom. The comparisons are strict, so partial overlap and
// a shared edge both count as touching: with a region's right edge at 150, a box starting at 150
// is not outside, one starting at 151 is.
bool BoxOutside(const Region& r, const CInstance* i) {
  return r.bottom < i->bbox[1] || r.top > i->bbox[3] || r.right < i->bbox[0] || r.left > i->bbox[2];
}

// The instances a target names that are neither destroyed nor deactivated, collected
// before any event runs so that the events cannot disturb the walk.
std::vector<CInstance*> LiveTargets(int32_t target, CInstance* self, CInstance* other) {
  std::vector<CInstance*> out;
  for (CInstanceIterator it(target, self, other, false); CInstance* i = it.Current(); it.Next())
    if (i->Live()) out.push_back(i);
  return out;
}

// An array value of object indices or instance ids.
bool ListMatches(const RValue* list, const CInstance* i) {
  // Only the first row is searched. A null, non-array or empty value matches nothing, so an absent
  // list and an empty one behave alike.
  if (!list || list->Kind() != VALUE_ARRAY || !list->arr || list->arr->rowCount <= 0) return false;
  const RefArrayRow& row = list->arr->rows[0];
  for (int32_t k = 0; k < row.length; ++k) {
    RValue* v = &row.items[k];
    const uint32_t kind = v->Kind();
    // Entries of other kinds are passed over without conversion, and the search goes on with the
    // next one.
    if (kind != VALUE_NUMBER && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL) continue;
    const int32_t entry = VXGI32(v, 0);
    // One list may mix object indices and instance ids, since each number is compared with both.
    if (entry == i->objectIndex || entry == i->id) return true;
    // Listing a parent object also covers instances of its descendants; negative entries cannot
    // name an object and skip the lookup.
    if (entry >= 0 && i->object && i->object->HasAncestor(entry)) return true;
  }
  return false;
}

// The force list is asked first, then the keep list, and the region only when neither names the
// instance. An instance on both lists is therefore deactivated.
void DeactivateRegionWith(CInstance* self, const Region& region, bool notMe, const RValue* keep,
                          const RValue* force) {
  // Taken by value: Instances_ActiveArray returns a reference to shared storage that its next call
  // refills.
  const std::vector<CInstance*> live = Instances_ActiveArray();
  for (CInstance* i : live) {
    bool deactivate;
    if (force && ListMatches(force, i)) {
      deactivate = true;
    } else if (keep && ListMatches(keep, i)) {
      deactivate = false;
    } else {
      FreshBox(i);
      // The inequality flips the test for the two modes. With inside true, a touching box gives
      // false != true and is deactivated; with inside false, only a box beyond the region gives
      // true != false and is deactivated.
      deactivate = BoxOutside(region, i) != region.inside;
    }
    if (deactivate) Deactivate(i);
  }
  // The loop treats the caller like the rest and this brings it back, even when the force list
  // named it. A caller the loop left active gets no queue entry.
  if (notMe && self && !Destroyed(self) && Deactivated(self)) Activate(self);
}

// The commands' own state.
struct CommandState {
  // The arrays Instances_ActiveArray and Instances_DeactivatedArray hand out, filled afresh
  // by each call; their storage is kept between calls.
  std::vector<CInstance*> activeArray;
  std::vector<CInstance*> deactivatedArray;
  // The game-end code is running (Game_RunEndCode), and it has run for this game file;
  // both cleared by Game_ResetEndState.
  bool endCodeRunning = false;
  // Stays set after the script returns, so a later end request only renews the room request.
  bool endCodeDone = false;
};
CommandState g_commands;

// Records the request without changing rooms here. Clearing the transition kind keeps a transition
// set earlier from being carried into this request.
void SetRequest(int32_t request) {
  g_RunState.roomRequest = request;
  g_GameGlobals.transitionKind = 0;
}

}  // namespace

// "Unexisting room number: " and 7 give "Unexisting room number: 7"; null text counts as empty.
// The result points into one static buffer and is valid only until the next call, so copy it to
// keep it.
const char* Error_NumberText(const char* text, int32_t number) {
  static std::string buffer;
  buffer = std::string(text ? text : "") + std::to_string(number);
  return buffer.c_str();
}

// ---- creation ------------------------------------------------------------------------------
CInstance* Command_InstanceCreate(float x, float y, int32_t object) {
  if (!CheckObject(object, "Creating instance for non-existing object: ")) return nullptr;
  // The room adds it (next id, its lists); the events follow here.
  CRoom* room = Room_Current();
  // Without a current room the new instance is returned directly, and this layer runs no creation
  // events for it.
  if (!room) return Room_AddInstance(x, y, object);
  return Created(room->AddInstance(x, y, object));
}

CInstance* Command_InstanceCreateDepth(float x, float y, float depth, int32_t object) {
  if (!CheckObject(object, "Creating instance for non-existing object: ")) return nullptr;
  CRoom* room = Room_Current();
  if (!room) {
    CInstance* i = Room_AddInstance(x, y, object);
    // This path has no add call that takes a depth, so the depth is set on the finished instance,
    // which may be null.
    if (i) i->SetDepth(depth);
    return i;
  }
  return Created(room->AddInstanceAtDepth(x, y, depth, object));
}

namespace {

// Uses the room without testing it; both callers have already found a layer, which they can only
// do with a room present.
CInstance* CreateOnLayer(float x, float y, CRoom* room, CLayer* layer, int32_t object) {
  return Created(room->AddInstanceOnLayer(x, y, layer, object));
}

}  // namespace

CInstance* Command_InstanceCreateLayerId(float x, float y, int32_t layerId, int32_t object) {
  if (!CheckObject(object, "Creating instance for non-existing object: ")) return nullptr;
  CRoom* room = Room_Current();
  // No current room and an unknown id both end as a null layer and share the branch below.
  CLayer* layer = room ? Layer_FindById(room, layerId) : nullptr;
  if (!layer) {
    // An unknown id only prints a console line and yields null, whereas the lookup by name goes
    // through Error_Fatal.
    DebugConsole->Output("Specified layer does not exist\n");
    return nullptr;
  }
  return CreateOnLayer(x, y, room, layer, object);
}

CInstance* Command_InstanceCreateLayerName(float x, float y, const char* name, int32_t object) {
  if (!CheckObject(object, "Creating instance for non-existing object: ")) return nullptr;
  CRoom* room = Room_Current();
  CLayer* layer = room && name ? Layer_FindByName(room, name) : nullptr;
  if (!layer) {
    Error_Fatal("instance_create_layer :: specified layer \"%s\" does not exist", name ? name : "");
    return nullptr;
  }
  return CreateOnLayer(x, y, room, layer, object);
}

CInstance* Command_InstanceCopy(CInstance* self, bool performEvents) {
  CRoom* room = Room_Current();
  if (!self || !room) return nullptr;
  // The new id is drawn first because both the constructor and the assignment after CopyFrom need
  // it.
  const int32_t id = Room_NewInstanceId();
  CInstance* copy = new CInstance(self->x, self->y, id, self->objectIndex, true);
  copy->CopyFrom(self, true);
  // The copy is not on a layer and not yet in the collision tree, whatever its source is.
  copy->instanceFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_IN_TREE);
  // Forces the box to be computed anew for the copy before it is next relied on.
  copy->instanceFlags |= INSTANCE_BBOX_DIRTY;
  // Set again after CopyFrom, so the copy keeps its own id whatever was copied from the source.
  copy->id = id;
  // Comes after the flags and id are settled, so the room receives the instance in its final
  // state; the events follow once it is in the room.
  room->AddExistingInstance(copy);
  if (performEvents) Created(copy);
  return copy;
}

// ---- change --------------------------------------------------------------------------------
void Command_InstanceChange(CInstance* i, int32_t object, bool performEvents) {
  if (!CheckObject(object, "Asking to change into non-existing object: ")) return;
  // Changing into the same object is a no-op: no events run, even when they were asked for.
  if (!i || object == i->objectIndex) return;
  // When the change is requested from within the instance's own destruction, Destroy and Clean Up
  // are already under way and are not started a second time.
  if (performEvents && !(i->instanceFlags & INSTANCE_DESTROY_RUNNING)) {
    Event_Perform(i, i, EVENT_DESTROY, 0);
    Event_Perform(i, i, EVENT_CLEANUP, 0);
  }
  // The switch sits between the two event pairs: Destroy and Clean Up run under the old object
  // index, Pre-Create and Create under the new one.
  i->SetObjectIndex(object);
  if (performEvents) {
    Event_Perform(i, i, EVENT_PRECREATE, 0);
    Event_Perform(i, i, EVENT_CREATE, 0);
  }
}

void Command_PositionChange(float x, float y, int32_t object, bool performEvents) {
  if (!CheckObject(object, "Asking to change into non-existing object: ")) return;
  for (CInstance* i = Room_ActiveList()->head; i;) {
    // The link is read before the change, because the events it runs may alter the list around
    // this instance.
    CInstance* next = i->next;
    if (i->CollisionPoint(x, y, true)) Command_InstanceChange(i, object, performEvents);
    i = next;
  }
}

// ---- destruction ------------------------------------------------------------------------------
void Instance_Destroy(CInstance* i) {
  // The running flag is never cleared here, so a Destroy event that destroys its own instance
  // returns at once instead of recursing, and repeated calls do nothing.
  if (!i || (i->instanceFlags & INSTANCE_DESTROY_RUNNING)) return;
  i->instanceFlags |= INSTANCE_DESTROY_RUNNING;
  Event_Perform(i, i, EVENT_DESTROY, 0);
  Event_Perform(i, i, EVENT_CLEANUP, 0);
  // Set only after both events, so the instance is not yet marked destroyed while its own code
  // runs. Nothing is freed here; the counter records it for the room's later purge.
  i->instanceFlags |= INSTANCE_DESTROYED;
  ++g_RoomIds.destroyedSincePurge;
}

void Command_PositionDestroy(float x, float y) {
  for (CInstance* i = Room_ActiveList()->head; i;) {
    CInstance* next = i->next;
    if (i->CollisionPoint(x, y, true)) Instance_Destroy(i);
    i = next;
  }
}

void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool runEvent) {
  for (CInstance* i : LiveTargets(target, self, other)) {
    if (!i->Live()) continue;  // an earlier Destroy event took it
    if (runEvent) {
      Instance_Destroy(i);
    } else {
      // Clean Up runs even when the Destroy event is suppressed. The flag and the counter are then
      // updated by hand, as Instance_Destroy would do.
      Event_Perform(i, i, EVENT_CLEANUP, 0);
      i->instanceFlags |= INSTANCE_DESTROYED;
      ++g_RoomIds.destroyedSincePurge;
    }
  }
}

void Instance_DestroyFromArgs(CInstance* self, CInstance* other, int argc, RValue* args) {
  // With no arguments the target is -1, the calling instance, and the Destroy event runs unless a
  // second argument turns it off.
  const int32_t target = argc > 0 ? VXGI32(args, 0) : -1;
  const bool runEvent = argc >= 2 ? VXGB(args, 1) : true;
  Instance_DestroyTarget(self, other, target, runEvent);
}

int32_t Instance_PendingDestroyCount() { return g_RoomIds.destroyedSincePurge; }

// ---- counting -------------------------------------------------------------------------------
int32_t Instance_Count(int32_t target) {
  int32_t n = 0;
  if (target == -3) {
    // Live gives a bool, so each live instance adds 1 and the others 0.
    for (CInstance* i = Room_ActiveList()->head; i; i = i->next) n += i->Live();
    return n;
  }
  // Targets from 100000 up are instance ids, so the answer is 0 or 1; smaller ones are looked up
  // as object indices.
  if (target >= 100000) {
    CInstance* i = Instance_Find(target);
    return i && i->Live() ? 1 : 0;
  }
  CObject* o = Object_Find(target);
  if (!o) return 0;
  for (ObjectInstanceList::Node* node = o->instancesRecursive.first; node; node = node->next)
    n += node->instance->Live();
  // Instances that changed into the object or were activated this frame are not on its
  // list until the pending changes apply.
  for (PendingList list : {PendingList::ObjectChange, PendingList::Activation}) {
    for (int32_t k = 0; k < Pending_Count(list); ++k) {
      CInstance* i = Pending_At(list, k);
      if (i && i->Live() && i->objectIndex == target) ++n;
    }
  }
  return n;
}

bool Instance_Exists(CInstance* self, CInstance* other, int32_t target) {
  for (CInstanceIterator it(target, self, other, false); CInstance* i = it.Current(); it.Next())
    if (i->Live()) return true;
  return false;
}

int32_t Instance_Number(CInstance* self, CInstance* other, int32_t target) {
  // Self and other are settled here because Instance_Count receives neither.
  if (target == -1) return self && self->Live() ? 1 : 0;
  if (target == -2) return other && other->Live() ? 1 : 0;
  return Instance_Count(target);
}

// Only live instances advance the count: for live, destroyed, live, n = 1 gives the third. A
// negative n, or one past the last live instance, gives null.
CInstance* Instance_FindNth(CInstance* self, CInstance* other, int32_t target, int32_t n) {
  int32_t k = 0;
  for (CInstanceIterator it(target, self, other, false); CInstance* i = it.Current(); it.Next()) {
    if (!i->Live()) continue;
    if (k == n) return i;
    ++k;
  }
  return nullptr;
}

// ---- the room's arrays ------------------------------------------------------------------------
const std::vector<CInstance*>& Instances_ActiveArray() {
  g_commands.activeArray.clear();
  for (CInstance* i = Room_ActiveList()->head; i; i = i->next)
    if (!(i->instanceFlags & kGone)) g_commands.activeArray.push_back(i);
  // An instance activated this frame has its flag cleared but still sits on the deactivated list,
  // so that list is searched too, and only while activation changes are pending.
  if (Pending_Count(PendingList::Activation) > 0)
    for (CInstance* i = Room_DeactivatedList()->head; i; i = i->next)
      if (!(i->instanceFlags & kGone)) g_commands.activeArray.push_back(i);
  return g_commands.activeArray;
}

const std::vector<CInstance*>& Instances_DeactivatedArray() {
  g_commands.deactivatedArray.clear();
  auto take = [](CInstance* i) {
    if (Deactivated(i) && !Destroyed(i)) g_commands.deactivatedArray.push_back(i);
  };
  // The mirror case: instances deactivated this frame are still on the active list. Walking it
  // first is what puts them ahead of the others.
  if (Pending_Count(PendingList::Activation) > 0)
    for (CInstance* i = Room_ActiveList()->head; i; i = i->next) take(i);
  for (CInstance* i = Room_DeactivatedList()->head; i; i = i->next) take(i);
  return g_commands.deactivatedArray;
}

// ---- activation ------------------------------------------------------------------------------
void Instance_DeactivateAll(CInstance* self, bool notMe) {
  const std::vector<CInstance*> live = Instances_ActiveArray();
  for (CInstance* i : live) Deactivate(i);
  // Runs after the loop, which has normally just switched the caller off along with everything
  // else.
  if (notMe && self && !Destroyed(self)) Activate(self);
}

void Instance_DeactivateTarget(CInstance* self, CInstance* other, int32_t target) {
  const std::vector<CInstance*> hit = LiveTargets(target, self, other);
  // Every target is flagged before the first one is queued, so the whole group is already off when
  // queueing starts.
  for (CInstance* i : hit) i->SetDeactivated(true);
  for (CInstance* i : hit) Pending_AddActivation(i);
}

void Instance_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                               bool notMe) {
  DeactivateRegionWith(self, MakeRegion(left, top, width, height, inside), notMe, nullptr, nullptr);
}

void Instance_DeactivateRegionSpecial(CInstance* self, float left, float top, float width, float height,
                                      bool inside, bool notMe, const RValue* keep, const RValue* force) {
  DeactivateRegionWith(self, MakeRegion(left, top, width, height, inside), notMe, keep, force);
}

void Instance_ActivateAll() {
  const std::vector<CInstance*> off = Instances_DeactivatedArray();
  for (CInstance* i : off) Activate(i);
}

void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target) {
  if (target == -1 || target == -2) {
    CInstance* i = target == -1 ? self : other;
    // Self and other are queued without asking whether they were deactivated; the id branch below
    // does ask.
    if (i && !Destroyed(i)) Activate(i);
    return;
  }
  if (target >= 100000) {
    CInstance* i = Instance_Find(target);
    if (i && !Destroyed(i) && Deactivated(i)) Activate(i);
    return;
  }
  // Of the negative targets only -3, meaning all, gets this far; the rest name nothing to
  // activate.
  if (target != -3 && target < 0) return;
  const std::vector<CInstance*> off = Instances_DeactivatedArray();
  for (CInstance* i : off) {
    // Activating a parent object also activates the instances of its descendants.
    if (target == -3 || i->objectIndex == target || (i->object && i->object->HasAncestor(target))) Activate(i);
  }
}

void Instance_ActivateRegion(float left, float top, float width, float height, bool inside) {
  const Region r = MakeRegion(left, top, width, height, inside);
  const std::vector<CInstance*> off = Instances_DeactivatedArray();
  for (CInstance* i : off) {
    bool outside;
    CollisionSprite s;
    if (Collision_SpriteOf(i, &s)) {
      FreshBox(i);
      outside = BoxOutside(r, i);
    } else {
      // Without a collision sprite there is no box to use, so the instance's position is tested as
      // a point, with edges again counting as inside.
      outside = i->y > r.bottom || r.top > i->y || i->x > r.right || i->x < r.left;
    }
    // Same inversion as for deactivation: with inside true, an instance touching the region gives
    // false != true and is activated.
    if (outside != r.inside && Deactivated(i) && !Destroyed(i)) Activate(i);
  }
}

// ---- rooms ------------------------------------------------------------------------------------
void Room_Goto(int32_t room) {
  SetRequest(room);
  if (!Room_Exists(room)) {
    Error_Report(Error_NumberText("Unexisting room number: ", room), true);
    // Replaces the request for the missing room with a stop. The transition kind was already
    // cleared above, so a plain assignment is enough.
    g_RunState.roomRequest = kRoomStopRun;
  }
}

void Room_GotoNext() {
  const int32_t current = Room_CurrentIndex();
  // Tested before stepping, so Room_Next is not asked for a successor of the last room; the run is
  // stopped instead.
  if (current == Room_Last()) {
    Error_Report("Moving to next room after the last room.", true);
    SetRequest(kRoomStopRun);
    return;
  }
  Room_Goto(Room_Next(current));
}

void Room_GotoPrevious() {
  const int32_t current = Room_CurrentIndex();
  if (current == Room_First()) {
    Error_Report("Moving to previous room before the first room.", true);
    SetRequest(kRoomStopRun);
    return;
  }
  Room_Goto(Room_Previous(current));
}

void Room_GotoCurrent() { Room_Goto(Room_CurrentIndex()); }

int32_t Room_NextOf(int32_t room) {
  // Unlike Room_GotoNext, a missing or last room is an ordinary answer here, with no report and no
  // room request.
  if (!Room_Exists(room) || room == Room_Last()) return -1;
  return Room_Next(room);
}

int32_t Room_PreviousOf(int32_t room) {
  if (!Room_Exists(room) || room == Room_First()) return -1;
  return Room_Previous(room);
}

// ---- the game -----------------------------------------------------------------------------------
void Game_RunEndCode() {
  // A restart the debugger asked for skips the game-end code.
  if (!g_commands.endCodeDone && !Data_GetServices().debuggerRestarting()) {
    // Raised before the script runs, so an end request made inside the game-end code does not
    // start that code again.
    g_commands.endCodeRunning = true;
    Script_RunGameEnd();
    // The list runs once per game file.
    g_commands.endCodeDone = true;
    g_commands.endCodeRunning = false;
  }
  // Set after the script, so it overrides a room request the game-end code may have made. It is
  // also set when the code was skipped.
  SetRequest(kRoomEndGame);
}

bool Game_EndCodeRunning() { return g_commands.endCodeRunning; }

void Game_RequestEnd(int argc, RValue* args) {
  // Stored even while the game-end code is running, so that code can still change the exit code.
  if (argc >= 1) g_RunState.exitCode = VXGI32(args, 0);
  if (!g_commands.endCodeRunning) Game_RunEndCode();
}

void Game_RequestRestart() {
  SetRequest(kRoomRestartGame);
  const DataServices& ds = Data_GetServices();
  // The message is queued only when a debugger wants messages; the restart request stands either
  // way.
  if (ds.debuggerWantsMessages()) ds.debuggerQueueMessage(2, "Game restarted");
}

void Game_ResetEndState() {
  g_commands.endCodeRunning = false;
  g_commands.endCodeDone = false;
  // The game before ended on a request to stop; left standing, it would end the next game
  // file before its first room.
  g_RunState.roomRequest = kRoomNone;
}

// ---- services -------------------------------------------------------------------------------------
void Command_ScreenSave(const char* name) {
  if (!name || !*name) {
    Error_Report("Trying to save screen to empty image file name.", false);
    return;
  }
  const int w = GR_Window_GetWidth(), h = GR_Window_GetHeight();
  // A window with no area has nothing to read, so the call ends without a report.
  if (w <= 0 || h <= 0) return;
  // Our read-back already gives red first, the order the PNG writer takes.
  uint8_t* pixels = GR_D3D_ReadScreenPixels(0, 0, w, h);
  if (!pixels) return;
  if (!write_png_file(name, pixels, w, h)) WarningConsole->Output("Unable to save screen to %s\n", name);
  // The pixels belong to this function once read, so they are released whether or not the file was
  // written.
  delete[] pixels;
}

int32_t Command_Unzip(const char* zip, const char* folder) {
  if (!zip || !folder) return 0;
  return Zip_ExtractAll(zip, folder);
}

void Command_SetSprite(CInstance* instance, int32_t sprite) {
  // Checked before the instance, so a missing sprite is reported even when there is no instance to
  // set it on.
  if (!Sprite_Exists(sprite)) {
    Error_Report(Error_NumberText("Setting instance to non-existing sprite: ", sprite), false);
    return;
  }
  if (instance) instance->SetSpriteIndex(sprite);
}
