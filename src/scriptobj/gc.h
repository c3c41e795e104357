// The garbage collector of script objects: a generational mark-and-sweep collector over
// one object table.
//
// Every VXObjectBase (plain objects, function objects, room instances) is entered in the
// table when made. Once per frame the collector stage marks one generation (0 to 3) from
// that generation's remembered set and the room's instances and frees what stayed
// unmarked, after the object's "dispose" method has run; per-generation statistics pick
// the generation of the next frame. Freeing the values of dead objects can be handed to
// the "GC Thread", which works on objects that already left the table, in time slices.
//
// Native code that holds a young object while it allocates protects it on the root stack;
// storing a younger object into an older container runs the write barrier. Everything
// here does nothing while the collector is off (header information flag 0x8000).
#pragma once
#include <cstdint>

struct RValue;
class VXObjectBase;

// What the collector needs of the script-object runtime above it. The runtime hands these
// over when it installs the collector; before that no object has a dispose method and
// there are no runtime objects to forget.
struct GCRuntime {
  // Puts the object's "dispose" member (its own or along its prototype chain) into `fn`;
  // true when that is callable.
  bool (*findDispose)(VXObjectBase* object, RValue* fn);
  // Calls `function` with `self` as self and the arguments; the return value goes into
  // `result`.
  int (*call)(VXObjectBase* self, RValue* result, RValue* function, int argc, RValue* args);
  // Nulls the runtime's own pointers to objects (prototypes, kept built-ins, the pending
  // exception) once every object is freed.
  void (*clearGlobals)();
};

// Fills the core's collector rows (object table, pass, roots, write barrier) and takes the
// runtime's rows.
void GC_Install(const GCRuntime& runtime);

bool GC_Enabled();
// Tests and benchmarks switch the collector on without a game data file.
void GC_SetForcedOn(bool on);

int32_t GC_AddObject(VXObjectBase* object);
void GC_RemoveObject(VXObjectBase* object);  // empties its table entry
int32_t GC_ObjectCount();
int32_t GC_Pass();

void GC_WriteBarrier(VXObjectBase* container, VXObjectBase* stored);
// An array stored into an older container: every younger generation's collection walks
// the container from then on (an array names no holder, and builtins change shared arrays
// in place).
void GC_ArrayBarrier(VXObjectBase* container);
// The barrier a stored value needs: an object's, an array's, or none.
void GC_ValueBarrier(VXObjectBase* container, const RValue* stored);
void GC_RemoveFromGenerations(VXObjectBase* object);
bool GC_IsRemembered(int32_t generation, VXObjectBase* object);

VXObjectBase* GC_RootPush(VXObjectBase* object);
int32_t GC_RootPop();
void GC_RootDrop();
VXObjectBase* GC_RootTop();

// Values outside every object that keep objects alive (the pending exception, the
// runtime's prototype objects): marked at every collection.
void GC_AddRootValue(RValue* value);
void GC_RemoveRootValue(RValue* value);
void GC_AddRootObject(VXObjectBase** object);

// The frame's collector stage: one generation, then the choice of the next.
void GC_Collect();
void GC_CollectGeneration(int32_t generation, int32_t frame, bool markRoomInstances);
// A full mark; with an object: whether it is unreachable. Without: frees every unmarked
// object and answers false.
bool GC_FullCollect(VXObjectBase* object);

// The "GC Thread": created once when a collected game is loaded.
void GC_StartThread();
void GC_SetMultithreaded(bool on);  // "MultithreadGCOn" / "MultithreadGCOff"
// Tests: a collection (mostly young, now and then older, which promotes survivors) before
// every n-th object enters the table, wherever that happens; 0 stops it.
void GC_SetCollectEvery(int32_t allocations);
int32_t GC_ForcedCollections();
// Shutdown: every object of the table freed; then the thread ends and the records reset.
void GC_FreeAll();
void GC_Shutdown();
// Makes the loaded game's global object a root of generation 3.
void GC_RegisterGlobal(VXObjectBase* global);

struct GCStats {
  int32_t nextGeneration;  // the generation the next GC_Collect takes
  int32_t frame;
  int32_t lastGeneration;  // of the last collection, -1 before any
  int32_t lastMarked;
  int32_t lastFreed;
  int64_t lastMicros;      // its pause
  int32_t maxAge[4];
  int32_t baseline[4];
};
GCStats GC_Stats();
// Tests steer the escalation: the generation the next GC_Collect takes.
void GC_SetNextGeneration(int32_t generation);
