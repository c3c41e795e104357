// The generational collector: the object table, remembered sets, marking, the sweep, the
// choice of the next generation and the "GC Thread" that frees dead objects' values.
#include "scriptobj/gc.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "core/collector.h"
#include "core/console.h"
#include "core/instance.h"
#include "core/instance_storage.h"
#include "core/object_base.h"
#include "core/robin_hood.h"
#include "core/run_state.h"
#include "core/threads.h"
#include "data/data_services.h"
#include "data/ds.h"
#include "gamedata/game_data.h"
#include "scene/camera.h"
#include "scene/layer.h"
#include "scene/room.h"
#include "scriptobj/scriptobj_services.h"

namespace {

constexpr int32_t kGenerations = 4;
constexpr int32_t kNotCollecting = 4;

struct Generation {
  RobinHoodMap* remembered = nullptr;
  std::vector<VXObjectBase*> roots;
  int32_t lo = INT32_MAX;
  int32_t hi = -1;
  int32_t lastFrame = -1;
  int32_t baseline = 0;
  int32_t lastMarked = 0;
  int32_t lastFreed = 0;
  float expectedFreeRatio = 4096.0f;
  int32_t prevMaxAge = 0;
  int32_t maxAge = 0;
  int32_t level = 0;
  int64_t micros = 0;

  RobinHoodMap& Set() {
    if (!remembered) remembered = new RobinHoodMap(16, RobinHoodMap::HashKind::Pointer);
    return *remembered;
  }
  void ResetRange() {
    lo = INT32_MAX;
    hi = -1;
  }
};

struct MarkItem {
  VXObjectBase* object;
  bool force;
};

struct State {
  bool forcedOn = false;
  int32_t pass = 0;
  std::vector<VXObjectBase*> table = std::vector<VXObjectBase*>(128, nullptr);
  int32_t count = 0;
  int32_t searchStart = 0;
  Generation gens[kGenerations];
  int32_t nextGeneration = 0;
  int32_t frame = 0;
  int32_t collecting = kNotCollecting;
  std::vector<uint32_t> bits;
  int32_t marked = 0;
  std::vector<MarkItem> markStack;
  std::vector<VXObjectBase*> rootStack;
  std::vector<RValue*> rootValues;
  std::vector<VXObjectBase**> rootObjects;
  VXObjectBase* global = nullptr;
  bool inCollection = false;
  bool keepDisposedFlags = false;  // marking what a dispose may still read
  int32_t collectEvery = 0;        // tests: a young collection every n objects entered
  int32_t sinceCollect = 0;
  int32_t forcedCollections = 0;
  int32_t lastGeneration = -1;
  int32_t lastFreed = 0;
  int64_t lastMicros = 0;
  // The thread hand-over.
  bool multithreadSetting = true;
  bool multithreaded = false;  // of the collection in progress / the last one
  std::vector<VXObjectBase*> queue;
  std::atomic<uint32_t> requests{0};
  std::atomic<uint32_t> done{0};
  VXObjectBase* freedHead = nullptr;
  VXObjectBase* freedTail = nullptr;
  int32_t freedCount = 0;
  RValue* cellHead = nullptr;
  RValue* cellTail = nullptr;
  Thread* thread = nullptr;
  // The script-object runtime's rows (GC_Install); all null before it is installed.
  GCRuntime runtime{};
};

State& S() {
  static State s;
  return s;
}

bool IsOwnedElsewhere(const VXObjectBase* o) {
  // Room instances and the global object belong to the room and load code, which delete
  // them; the collector only walks them.
  return o->objectKind == OBJECT_KIND_INSTANCE || o == S().global ||
         o == g_InstanceStorage.globalObject() || o == reinterpret_cast<VXObjectBase*>(GlobalObject());
}

// ---- marking ------------------------------------------------------------------------------------------
// Calls fn for every object the array holds at any depth. Arrays inside it wait in a list
// instead of a nested call, so a chain of arrays each inside the next, however deep, is
// walked on a stack of fixed size; an array holding no arrays never touches the list.
template <typename Fn>
void ForEachObjectInArray(const RefArray* first, Fn fn) {
  std::vector<const RefArray*> later;
  for (const RefArray* a = first; a;) {
    for (int32_t r = 0; r < a->rowCount; ++r)
      for (int32_t i = 0; i < a->rows[r].length; ++i) {
        const RValue* e = &a->rows[r].items[i];
        const uint32_t k = e->Kind();
        if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && e->obj) fn(e->obj);
        else if (k == VALUE_ARRAY && e->arr) later.push_back(e->arr);
      }
    if (later.empty()) break;
    a = later.back();
    later.pop_back();
  }
}

void PushValue(const RValue* v) {
  const uint32_t k = v->Kind();
  if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v->obj) {
    S().markStack.push_back({v->obj, false});
  } else if (k == VALUE_ARRAY && v->arr) {
    // Arrays hold structs too: an object kept only in an array is still reachable.
    ForEachObjectInArray(v->arr, [](VXObjectBase* o) { S().markStack.push_back({o, false}); });
  }
}

void SetBit(int32_t index) {
  State& s = S();
  if (index >= 0 && static_cast<size_t>(index) < s.bits.size() * 32) s.bits[size_t(index) >> 5] |= 1u << (index & 31);
}

bool BitSet(int32_t index) {
  const State& s = S();
  return index >= 0 && static_cast<size_t>(index) < s.bits.size() * 32 && (s.bits[size_t(index) >> 5] >> (index & 31)) & 1u;
}

void Drain() {
  State& s = S();
  while (!s.markStack.empty()) {
    const MarkItem item = s.markStack.back();
    s.markStack.pop_back();
    VXObjectBase* o = item.object;
    if (!item.force && o->generation > s.collecting) continue;
    if (o->markPass == s.pass) continue;
    o->markPass = s.pass;
    ++s.marked;
    if (!s.keepDisposedFlags) o->flags &= ~OBJECT_FLAG_DISPOSED;
    if (o->objectKind == OBJECT_KIND_SCRIPTREF) {
      CScriptRef* ref = static_cast<CScriptRef*>(o);
      PushValue(&ref->held[0]);
      PushValue(&ref->held[1]);
    }
    SetBit(o->gcIndex);
    if (o->prototype) s.markStack.push_back({o->prototype, false});
    if (o->scope) s.markStack.push_back({o->scope, false});
    if (o->map) {
      int32_t cursor = -1;
      while (RobinHoodMap::Entry* e = o->map->Next(&cursor)) PushValue(static_cast<const RValue*>(e->value));
    }
    if (o->slots)
      for (int32_t i = 0; i < o->slotCount; ++i) PushValue(&o->slots[i]);
  }
}

void MarkRoot(VXObjectBase* o, bool force) {
  if (!o) return;
  S().markStack.push_back({o, force});
  Drain();
}

void MarkValueRoot(const RValue* v) {
  PushValue(v);
  Drain();
}

void GatherInstances(std::vector<VXObjectBase*>& out) {
  if (CRoom* room = Room_Current()) {
    for (InstanceList* list : {room->active, room->deactivated})
      if (list)
        for (CInstance* i = list->head; i; i = i->next) out.push_back(i);
  }
  // The bare instances that layer and camera scripts run on keep what those scripts store.
  if (Layer_ScriptInstance) out.push_back(Layer_ScriptInstance);
  if (CInstance* i = g_CM.ScriptInstance()) out.push_back(i);
}

void ResizeBits() {
  State& s = S();
  const size_t words = (s.table.size() + 31) / 32;
  s.bits.assign(words, 0u);
}

// ---- the thread ----------------------------------------------------------------------------------------
void WaitForThread() {
  State& s = S();
  if (!s.multithreaded) return;
  while (s.done.load(std::memory_order_acquire) != s.requests.load(std::memory_order_relaxed))
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  if (s.freedHead) VXObjectBase::ReturnToPool(s.freedHead, s.freedTail, s.freedCount);
  if (s.cellHead) ValueCell_Splice(s.cellHead, s.cellTail);
  s.freedHead = s.freedTail = nullptr;
  s.freedCount = 0;
  s.cellHead = s.cellTail = nullptr;
  s.queue.clear();
}

int32_t ThreadMain(Thread* self) {
  State& s = S();
  int64_t previousStart = -1;
  int64_t previousSleep = 0;
  while (!self->stopRequested.load()) {
    if (s.done.load(std::memory_order_relaxed) < s.requests.load(std::memory_order_acquire)) {
      const int64_t t = Timing_Time();
      int64_t deadline = -1;
      if (previousStart >= 0) deadline = t + std::min<int64_t>(t - previousStart, 40000);
      for (VXObjectBase* o : s.queue) {
        VXObjectBase::FreeSlots(o, false, &s.cellHead, &s.cellTail);
        o->poolLink = s.freedHead;
        if (!s.freedHead) s.freedTail = o;
        s.freedHead = o;
        ++s.freedCount;
      }
      s.done.fetch_add(1, std::memory_order_release);
      if (deadline >= 0) {
        const int64_t remaining = deadline - Timing_Time();
        int64_t sleep = remaining * 9 / 10 < previousSleep ? remaining * 9 / 10
                                                            : previousSleep + (remaining - previousSleep) / 50;
        if (sleep < 0) sleep = 0;
        if (sleep > 0) std::this_thread::sleep_for(std::chrono::microseconds(sleep));
        previousSleep = sleep;
      }
      previousStart = t;
    } else {
      // Idle: a short sleep instead of spinning a core while the game runs.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  return 0;
}

}  // namespace

// ---- switches, table --------------------------------------------------------------------------------------
bool GC_Enabled() { return S().forcedOn || GameData_GarbageCollector(); }
void GC_SetForcedOn(bool on) { S().forcedOn = on; }
int32_t GC_Pass() { return S().pass; }
int32_t GC_ObjectCount() { return S().count; }

int32_t GC_AddObject(VXObjectBase* object) {
  State& s = S();
  if (!object) return -1;
  // With the collector off nothing is ever collected, but the table still owns what it
  // made: shutdown frees it (a struct, a function value and the locals it captured).
  if (GC_Enabled() && s.collectEvery > 0 && !s.inCollection && ++s.sinceCollect >= s.collectEvery) {
    // Before the new object enters: it is reachable from nothing yet but its maker.
    s.sinceCollect = 0;
    const int32_t n = s.forcedCollections++;
    GC_CollectGeneration(n % 11 == 10 ? 3 : n % 5 == 4 ? 2 : n % 3 == 2 ? 1 : 0, s.frame++, true);
  }
  if (s.count >= static_cast<int32_t>(s.table.size())) s.table.resize(s.table.size() * 3 / 2, nullptr);
  const int32_t size = static_cast<int32_t>(s.table.size());
  int32_t at = s.searchStart;
  for (int32_t n = 0; n < size; ++n, at = at + 1 == size ? 0 : at + 1)
    if (!s.table[size_t(at)]) break;
  s.table[size_t(at)] = object;
  ++s.count;
  s.searchStart = at;
  return at;
}

void GC_RemoveObject(VXObjectBase* object) {
  State& s = S();
  // An object deleted by its owner (a room instance, the global object) must not stay in
  // a remembered set, which a later collection would walk.
  if (object == s.global) s.global = nullptr;
  for (Generation& g : s.gens)
    if (g.remembered && g.remembered->Count() > 0) g.remembered->Remove(reinterpret_cast<intptr_t>(object));
  const int32_t i = object->gcIndex;
  if (i < 0 || i >= static_cast<int32_t>(s.table.size()) || s.table[size_t(i)] != object) return;
  s.table[size_t(i)] = nullptr;
  --s.count;
  s.searchStart = std::min(s.searchStart, i);
  object->gcIndex = -1;
}

static void WidenRange(int32_t generation, int32_t index) {
  if (generation < 0 || generation >= kGenerations || index < 0) return;
  Generation& g = S().gens[generation];
  g.lo = std::min(g.lo, index);
  g.hi = std::max(g.hi, index);
}

// ---- barrier, remembered sets, roots ------------------------------------------------------------------
void GC_WriteBarrier(VXObjectBase* container, VXObjectBase* stored) {
  if (!container || !stored || !GC_Enabled()) return;
  State& s = S();
  const int32_t G = container->generation, St = stored->generation;
  if (G <= St || St < 0 || G >= kGenerations) return;
  s.gens[St].Set().InsertPtr(stored, stored);
  for (int32_t k = St + 1; k < G; ++k) s.gens[k].Set().InsertPtr(container, container);
}

bool GC_IsRemembered(int32_t generation, VXObjectBase* object) {
  if (generation < 0 || generation >= kGenerations) return false;
  const RobinHoodMap* m = S().gens[generation].remembered;
  return m && m->Find(reinterpret_cast<intptr_t>(object)) != nullptr;
}

void GC_RemoveFromGenerations(VXObjectBase* object) {
  State& s = S();
  const int32_t top = std::min(object->generation, kGenerations - 1);
  for (int32_t k = 0; k <= top; ++k)
    if (s.gens[k].remembered) s.gens[k].remembered->Remove(reinterpret_cast<intptr_t>(object));
}

VXObjectBase* GC_RootPush(VXObjectBase* object) {
  if (GC_Enabled()) {
    S().rootStack.push_back(object);
    Collector_SetBarrierTarget(object);
  }
  return object;
}

int32_t GC_RootPop() {
  State& s = S();
  if (!s.rootStack.empty()) s.rootStack.pop_back();
  Collector_SetBarrierTarget(s.rootStack.empty() ? nullptr : s.rootStack.back());
  return static_cast<int32_t>(s.rootStack.size());
}

void GC_RootDrop() { GC_RootPop(); }

VXObjectBase* GC_RootTop() {
  const State& s = S();
  return s.rootStack.empty() ? nullptr : s.rootStack.back();
}

void GC_AddRootValue(RValue* value) {
  std::vector<RValue*>& v = S().rootValues;
  if (std::find(v.begin(), v.end(), value) == v.end()) v.push_back(value);
}

void GC_RemoveRootValue(RValue* value) {
  std::vector<RValue*>& v = S().rootValues;
  v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

void GC_AddRootObject(VXObjectBase** object) {
  std::vector<VXObjectBase**>& v = S().rootObjects;
  if (std::find(v.begin(), v.end(), object) == v.end()) v.push_back(object);
}

void GC_RegisterGlobal(VXObjectBase* global) {
  State& s = S();
  s.global = global;
  if (!global || !GC_Enabled()) return;
  global->generation = 3;
  s.gens[3].Set().InsertPtr(global, global);
  GC_StartThread();
}

// ---- collections ----------------------------------------------------------------------------------------
namespace {

// An object, or every object an array (at any depth) holds.
void GatherValue(const RValue* v, std::vector<VXObjectBase*>* out) {
  const uint32_t k = v->Kind();
  if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v->obj) {
    out->push_back(v->obj);
  } else if (k == VALUE_ARRAY && v->arr) {
    ForEachObjectInArray(v->arr, [out](VXObjectBase* o) { out->push_back(o); });
  }
}

void VisitDsValue(const RValue* v, void* out) { GatherValue(v, static_cast<std::vector<VXObjectBase*>*>(out)); }

bool HoldsArray(const VXObjectBase* o) {
  if (o->slots)
    for (int32_t i = 0; i < o->slotCount; ++i)
      if (o->slots[i].Kind() == VALUE_ARRAY) return true;
  if (o->map) {
    int32_t cursor = -1;
    while (RobinHoodMap::Entry* e = o->map->Next(&cursor))
      if (static_cast<const RValue*>(e->value)->Kind() == VALUE_ARRAY) return true;
  }
  return false;
}

// An object that holds an array is seen by every younger generation's collection: the
// array may be given a younger object in place (array builtins change a shared array for
// every holder), and no store into an array names the object that holds it.
void RememberArrayHolder(VXObjectBase* o) {
  State& s = S();
  for (int32_t k = 0; k < o->generation && k < kGenerations; ++k) s.gens[k].Set().InsertPtr(o, o);
}

// Everything outside the generations' own sets that keeps objects alive, marked without
// a generation limit on the root itself.
void MarkOutsideRoots(std::vector<VXObjectBase*>& roots, bool markRoom) {
  State& s = S();
  if (markRoom) {
    GatherInstances(roots);
    Ds_VisitObjectValues(VisitDsValue, &roots);
  }
  for (VXObjectBase* o : roots) MarkRoot(o, true);
  MarkRoot(s.global ? s.global : g_InstanceStorage.globalObject(), true);
  for (VXObjectBase* o : s.rootStack) MarkRoot(o, true);
  for (VXObjectBase** o : s.rootObjects) MarkRoot(*o, true);
  for (RValue* v : s.rootValues) MarkValueRoot(v);
  // The locals of every interpreter run and call still in progress, and the values on the
  // stacks of runs waiting on a builtin (a collection can start inside one).
  Scriptobj_GetServices().visitRunningLocals([](VXObjectBase* o, void*) { MarkRoot(o, true); }, nullptr);
  std::vector<VXObjectBase*> stackObjects;
  Scriptobj_GetServices().visitStackValues(VisitDsValue, &stackObjects);
  for (VXObjectBase* o : stackObjects) MarkRoot(o, true);
}

// The object's callable "dispose" member into fn; false without one (or without the runtime).
bool FindDispose(VXObjectBase* o, RValue* fn) {
  const GCRuntime& runtime = S().runtime;
  return runtime.findDispose && runtime.findDispose(o, fn);
}

bool HasPendingDispose(VXObjectBase* o) {
  if ((o->flags & OBJECT_FLAG_DISPOSED) || o->objectKind != OBJECT_KIND_PLAIN || o->slots ||
      o->className == kLocalsClassName)
    return false;
  RValue fn;
  RValue_MakeUnset(&fn);
  const bool callable = FindDispose(o, &fn);
  RValue_Free(&fn);
  return callable;
}

// The objects about to go whose "dispose" has not run: they and everything they reach stay
// for this collection, and their disposes run while all of that is whole (a dispose never
// sees an object already freed, and one that keeps its object alive keeps it whole). The
// next collection that finds them unreachable frees them without a second dispose.
void RunPendingDisposes(std::vector<VXObjectBase*>& dying, int32_t g) {
  State& s = S();
  if (dying.empty()) return;
  s.collecting = g;
  s.keepDisposedFlags = true;
  for (VXObjectBase* o : dying) MarkRoot(o, true);
  s.keepDisposedFlags = false;
  s.collecting = kNotCollecting;
  for (VXObjectBase* o : dying) {
    o->flags |= OBJECT_FLAG_DISPOSED;
    GC_RootPush(o);
    RValue fn, result;
    RValue_MakeUnset(&fn);
    RValue_MakeUndefined(&result);
    if (FindDispose(o, &fn)) s.runtime.call(o, &result, &fn, 0, nullptr);
    RValue_Free(&result);
    RValue_Free(&fn);
    GC_RootPop();
  }
}

void SweepObject(VXObjectBase* o, int32_t index, int32_t g) {
  State& s = S();
  if (o->gcIndex != index)
    DebugConsole->Output("Entry in wrong slot - entry = %d, actual = %d\n", o->gcIndex, index);
  for (int32_t k = 0; k <= g; ++k)
    if (s.gens[k].remembered) s.gens[k].remembered->Remove(reinterpret_cast<intptr_t>(o));
  if (s.multithreaded && o->objectKind != OBJECT_KIND_SCRIPTREF) {
    RValue fn;
    RValue_MakeUnset(&fn);
    bool hasDispose = false;
    if (!(o->flags & OBJECT_FLAG_DISPOSED) && o->objectKind == OBJECT_KIND_PLAIN && !o->slots &&
        o->className != kLocalsClassName) {
      hasDispose = FindDispose(o, &fn);
    }
    if (!hasDispose) {
      if (o->gcIndex == index) {
        s.table[size_t(index)] = nullptr;
        --s.count;
        s.searchStart = std::min(s.searchStart, index);
      } else {
        GC_RemoveObject(o);
      }
      o->gcIndex = -1;
      o->className = nullptr;
      s.queue.push_back(o);
    } else {
      RValue result;
      RValue_MakeUndefined(&result);
      s.runtime.call(o, &result, &fn, 0, nullptr);
      RValue_Free(&result);
      o->flags |= OBJECT_FLAG_DISPOSED;
    }
    RValue_Free(&fn);
  } else {
    VXObjectBase::Free(o, false);
  }
}

void Compact(int32_t g) {
  State& s = S();
  for (Generation& gen : s.gens) gen.ResetRange();
  int32_t write = 0;
  const int32_t size = static_cast<int32_t>(s.table.size());
  for (int32_t i = 0; i < size; ++i) {
    VXObjectBase* o = s.table[size_t(i)];
    if (!o) continue;
    if (o->generation < g - 1) ++o->generation;
    if (write < i) {
      s.table[size_t(write)] = o;
      s.table[size_t(i)] = nullptr;
    }
    o->gcIndex = write;
    WidenRange(o->generation, write);
    ++write;
    if (o->generation > 0 && HoldsArray(o)) RememberArrayHolder(o);
  }
  s.searchStart = write < size ? write : 0;
}

}  // namespace

void GC_CollectGeneration(int32_t g, int32_t frame, bool markRoomInstances) {
  State& s = S();
  if (!GC_Enabled() || g < 0 || g >= kGenerations || s.inCollection) return;
  s.inCollection = true;
  ++s.pass;
  WaitForThread();
  s.multithreaded = s.multithreadSetting && s.thread != nullptr;
  const int64_t start = Timing_Time();
  ResizeBits();
  Generation& R = s.gens[g];
  R.roots.clear();

  s.collecting = g;
  s.marked = 0;
  int32_t maxAge = 0;
  if (R.remembered) {
    int32_t cursor = -1;
    std::vector<VXObjectBase*> remembered;
    while (RobinHoodMap::Entry* e = R.remembered->Next(&cursor)) remembered.push_back(static_cast<VXObjectBase*>(e->value));
    for (VXObjectBase* o : remembered) {
      MarkRoot(o, true);
      if (o->generation == g) maxAge = std::max(maxAge, s.pass - o->creationPass);
    }
  }
  MarkOutsideRoots(R.roots, markRoomInstances);
  s.collecting = kNotCollecting;

  // Sweep the index range of generations 0..g.
  R.lastFreed = 0;
  int32_t lo = INT32_MAX, hi = -1;
  for (int32_t k = 0; k <= g; ++k) {
    lo = std::min(lo, s.gens[k].lo);
    hi = std::max(hi, s.gens[k].hi);
  }
  hi = std::min(hi, static_cast<int32_t>(s.table.size()) - 1);
  {
    std::vector<VXObjectBase*> dying;
    for (int32_t i = std::max(lo, 0); i <= hi; ++i) {
      VXObjectBase* o = s.table[size_t(i)];
      if (o && o->generation <= g && !BitSet(i) && o->markPass != s.pass && !IsOwnedElsewhere(o) &&
          HasPendingDispose(o))
        dying.push_back(o);
    }
    RunPendingDisposes(dying, g);
    // What the disposes marked stays; the table may have grown while they ran.
    hi = std::min(hi, static_cast<int32_t>(s.table.size()) - 1);
  }
  int32_t visited = 0;
  const int32_t tracked = s.count;  // freeing lowers the count as the walk goes
  for (int32_t i = std::max(lo, 0); i <= hi && visited < tracked;) {
    if ((i & 31) == 0 && i + 31 <= hi && s.bits[size_t(i) >> 5] == 0xffffffffu) {
      i += 32;
      continue;
    }
    VXObjectBase* o = s.table[size_t(i)];
    if (o) {
      ++visited;
      if (o->generation <= g && !BitSet(i) && o->markPass != s.pass && !IsOwnedElsewhere(o)) {
        SweepObject(o, i, g);
        ++R.lastFreed;
      }
    }
    ++i;
  }
  if (s.multithreaded && !s.queue.empty()) s.requests.fetch_add(1, std::memory_order_release);

  if (g >= 2) {
    for (int32_t k = g - 2; k >= 0; --k) {
      Generation& from = s.gens[k];
      if (!from.remembered) continue;
      int32_t cursor = -1;
      while (RobinHoodMap::Entry* e = from.remembered->Next(&cursor)) s.gens[k + 1].Set().Insert(e->key, e->value);
      from.remembered->Clear();
    }
    Compact(g);
  }

  const int32_t M = s.marked;
  if (R.lastFrame == -1) {
    R.baseline = M;
    R.level = g;
  } else if (R.lastFrame + 1 < frame) {
    R.level = g;
    for (int32_t k = g + 1; k < kGenerations; ++k) {
      if (s.gens[k].lastFrame > R.lastFrame) {
        R.baseline = M;
        R.expectedFreeRatio = M <= 0 ? 4096.0f : static_cast<float>(R.lastFreed) / static_cast<float>(M);
        R.prevMaxAge = R.maxAge;
        R.level = k;
      }
    }
  }
  R.maxAge = maxAge;
  R.lastFrame = frame;
  R.lastMarked = M;
  R.micros = Timing_Time() - start;
  s.lastGeneration = g;
  s.lastFreed = R.lastFreed;
  s.lastMicros = R.micros;
  s.inCollection = false;
}

void GC_Collect() {
  State& s = S();
  if (!GC_Enabled()) return;
  const int32_t a = s.nextGeneration;
  GC_CollectGeneration(a, s.frame, true);
  Generation& R = s.gens[a];
  int32_t e = 0;
  int32_t next = 0;
  if (R.baseline != 0 && R.lastMarked > 200) {
    const double Y = R.lastMarked;
    if (Y / R.baseline > 2.0) {
      e = 1;
    } else {
      if (Y > 0 && R.expectedFreeRatio > 0) {
        const double q = R.lastFreed / Y;
        if (q < 4.0 && q / R.expectedFreeRatio < 0.5) e = 1;
        R.expectedFreeRatio *= 1.1f;
      }
      if (e == 0 && a == 1 && s.gens[0].micros > 0 &&
          static_cast<double>(s.gens[1].micros) / static_cast<double>(s.gens[0].micros) > 2.0)
        e = 1;
    }
    if (e < 2 && a < 2) {
      if (R.maxAge > 30) {
        e = 1;
      } else if (R.level > a && R.maxAge >= R.prevMaxAge) {
        e = R.level - a + 1;
      }
      e = std::min(e, 2);
    }
    if (e > 0) {
      next = a + e;
      if (next >= kGenerations) {
        s.gens[3].baseline = s.gens[3].lastMarked;
        next = 0;
      }
    }
  }
  s.nextGeneration = next;
  ++s.frame;
}

bool GC_FullCollect(VXObjectBase* object) {
  State& s = S();
  if (!GC_Enabled() || s.inCollection) return false;
  s.inCollection = true;
  ++s.pass;
  WaitForThread();
  ResizeBits();
  s.collecting = kNotCollecting;
  s.marked = 0;
  std::vector<VXObjectBase*> roots;
  MarkOutsideRoots(roots, true);
  if (object) {
    s.inCollection = false;
    return object->markPass != s.pass;
  }
  auto dead = [&](int32_t i) {
    VXObjectBase* o = s.table[size_t(i)];
    return o && o->markPass != s.pass && !BitSet(i) && !IsOwnedElsewhere(o) ? o : nullptr;
  };
  std::vector<VXObjectBase*> dying;
  for (int32_t i = 0; i < static_cast<int32_t>(s.table.size()); ++i)
    if (VXObjectBase* o = dead(i); o && HasPendingDispose(o)) dying.push_back(o);
  RunPendingDisposes(dying, kNotCollecting);
  const int32_t size = static_cast<int32_t>(s.table.size());
  std::vector<VXObjectBase*> going;
  for (int32_t i = 0; i < size && i < static_cast<int32_t>(s.bits.size()) * 32; ++i)
    if (VXObjectBase* o = dead(i)) going.push_back(o);
  for (VXObjectBase* o : going) VXObjectBase::Free(o, false);
  s.inCollection = false;
  return false;
}

// ---- the thread, shutdown ----------------------------------------------------------------------------------
void GC_StartThread() {
  State& s = S();
  if (s.thread) return;
  s.thread = new Thread();
  s.thread->Start(ThreadMain, nullptr, "GC Thread", 1);
}

void GC_SetMultithreaded(bool on) { S().multithreadSetting = on; }

void GC_SetCollectEvery(int32_t allocations) {
  S().collectEvery = allocations < 0 ? 0 : allocations;
  S().sinceCollect = 0;
  S().forcedCollections = 0;
}

int32_t GC_ForcedCollections() { return S().forcedCollections; }

void GC_ArrayBarrier(VXObjectBase* container) {
  if (!container || !GC_Enabled() || container->generation <= 0 || container->generation >= kGenerations) return;
  RememberArrayHolder(container);
}

void GC_ValueBarrier(VXObjectBase* container, const RValue* stored) {
  const uint32_t k = stored->Kind();
  if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && stored->obj) {
    GC_WriteBarrier(container, stored->obj);
  } else if (k == VALUE_ARRAY && stored->arr) {
    GC_ArrayBarrier(container);
  }
}

void GC_FreeAll() {
  State& s = S();
  WaitForThread();
  VXObjectBase::SetDisposeCalls(false);
  const int32_t size = static_cast<int32_t>(s.table.size());
  for (int32_t i = 0; i < size; ++i) {
    VXObjectBase* o = s.table[size_t(i)];
    if (!o) continue;
    if (o->gcIndex != i) {
      // The object left the table by a way that could not tell it (its owner freed it
      // while the collector's entries were out of the core's collector contract): only the entry goes.
      s.table[size_t(i)] = nullptr;
      --s.count;
    } else if (IsOwnedElsewhere(o)) {
      GC_RemoveObject(o);
    } else {
      VXObjectBase::Free(o, false);
    }
  }
  s.global = nullptr;
  if (s.runtime.clearGlobals) s.runtime.clearGlobals();
  VXObjectBase::SetDisposeCalls(true);
}

void GC_Shutdown() {
  State& s = S();
  WaitForThread();
  if (s.thread) {
    s.thread->Stop();
    delete s.thread;
    s.thread = nullptr;
  }
  s.multithreaded = false;
  s.requests.store(0);
  s.done.store(0);
  s.nextGeneration = 0;
  s.frame = 0;
  s.lastGeneration = -1;
  s.rootStack.clear();
  Collector_SetBarrierTarget(nullptr);
  for (Generation& g : s.gens) {
    g.roots.clear();
    if (g.remembered) g.remembered->Clear();
    g.ResetRange();
    g.lastFrame = -1;
    g.baseline = g.lastMarked = g.lastFreed = 0;
    g.expectedFreeRatio = 4096.0f;
    g.prevMaxAge = g.maxAge = g.level = 0;
    g.micros = 0;
  }
}

GCStats GC_Stats() {
  const State& s = S();
  GCStats st{};
  st.nextGeneration = s.nextGeneration;
  st.frame = s.frame;
  st.lastGeneration = s.lastGeneration;
  st.lastMarked = s.marked;
  st.lastFreed = s.lastFreed;
  st.lastMicros = s.lastMicros;
  for (int32_t k = 0; k < kGenerations; ++k) {
    st.maxAge[k] = s.gens[k].maxAge;
    st.baseline[k] = s.gens[k].baseline;
  }
  return st;
}

void GC_SetNextGeneration(int32_t generation) {
  if (generation >= 0 && generation < kGenerations) S().nextGeneration = generation;
}

void GC_Install(const GCRuntime& runtime) {
  S().runtime = runtime;
  Collector c = g_Collector;
  c.addObject = GC_AddObject;
  c.removeObject = GC_RemoveObject;
  c.currentPass = GC_Pass;
  c.enabled = GC_Enabled;
  c.widenRange = WidenRange;
  c.rootPush = [](VXObjectBase* o) { GC_RootPush(o); };
  c.rootPop = GC_RootDrop;
  c.writeBarrier = [](VXObjectBase* stored) { GC_WriteBarrier(GC_RootTop(), stored); };
  c.arrayBarrier = [] { GC_ArrayBarrier(GC_RootTop()); };
  c.fullCollect = [] { GC_FullCollect(nullptr); };
  c.registerGlobal = GC_RegisterGlobal;
  Collector_Set(c);
  DataServices d = Data_GetServices();
  d.setGCMultithread = GC_SetMultithreaded;  // debug_event "MultithreadGCOn" / "Off"
  Data_SetServices(d);
}
