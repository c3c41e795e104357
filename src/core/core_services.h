// The core's service table (the pattern of core/service_table.h): everything the values,
// objects, instances, variables, targets, builtins and the error path need of the layers
// above them, in one table with one setter.
//
// The rows come in groups, one group per filler: each owner fills its own group from its
// own initialisation, starting from the live table so that the other groups stay as they
// are:
//
//   CoreServices s = Core_GetServices();
//   s.sprites.frameCount = FrameCount;
//   Core_SetServices(s);
//
// Unlike the other layers' tables the core's defaults report nothing: the core on its own
// (tools, tests, a runner without a collector or script objects) is a whole
// configuration, and some rows sit on the value-store path. Every default gives the
// least behaviour noted beside its row.
#pragma once
#include <cstdint>
#include <vector>

#include "core/code_error_dialog.h"

struct CollisionSprite;
struct PrecisePlace;
struct ErrorVMFrame;
struct InstanceObjectInfo;
struct RValue;
class CInstance;
class CObject;
class VXObjectBase;

// Visits instances in list order; the visitor answers false to stop.
typedef bool (*InstanceVisitor)(CInstance* instance, void* context);

struct CoreServices {
  // ---- instance storage: the object layer puts the core's own instances here
  // (Instance_CoreRows); tests stand in instances of their own ----
  struct Instances {
    // The slot count (0), the slot array (null: variables live in the map), and the map
    // cell of a slot, without creating it (find) or creating it (get); null.
    int32_t (*slotCount)(CInstance* instance);
    RValue* (*slotArray)(CInstance* instance);
    RValue* (*findMapSlot)(CInstance* instance, int32_t slot);
    RValue* (*getMapSlot)(CInstance* instance, int32_t slot);
    // The global object (null) and its slots: the count (0) and one slot (null).
    VXObjectBase* (*globalObject)();
    int32_t (*globalCount)();
    RValue* (*globalSlot)(int32_t slot);
    CInstance* (*findById)(int32_t id);               // null
    uint32_t (*instanceFlags)(CInstance* instance);   // 0: live
    int32_t (*instanceId)(CInstance* instance);       // 0
    int32_t (*objectIndex)(CInstance* instance);      // -1
  } instances;

  // ---- objects and the frame's pending lists (scene: the object table) ----
  struct Objects {
    bool (*objectInfo)(int32_t object, InstanceObjectInfo* out);  // false: no objects
    void (*objectAddInstance)(CObject* record, CInstance* instance);
    void (*objectRemoveInstance)(CObject* record, CInstance* instance);
    bool (*objectIsOrDescends)(int32_t object, int32_t ancestor);  // false
    const char* (*objectName)(int32_t object);  // null for an unknown object
    void (*pendingRemove)(CInstance* instance);
    void (*pendingObjectChange)(CInstance* instance);
    void (*pendingDepthChange)(CInstance* instance);
    void (*activationChanged)();
    // The room's active list, an object's instances with its descendants', and the
    // pending object-change and activation lists; no instances.
    void (*forEachActive)(InstanceVisitor visit, void* context);
    void (*forEachOfObject)(int32_t object, InstanceVisitor visit, void* context);
    void (*forEachPendingChange)(InstanceVisitor visit, void* context);
    void (*forEachPendingActivation)(InstanceVisitor visit, void* context);
  } objects;

  // ---- rooms and timelines by name, for error reports (scene); null ----
  struct Rooms {
    const char* (*roomName)(int32_t room);
  } rooms;
  struct Timelines {
    const char* (*timelineName)(int32_t timeline);
  } timelines;

  // ---- the collision tree (scene: the collision stage); no tree ----
  struct Collision {
    void (*markDirty)(CInstance* instance);
    void (*remove)(CInstance* instance);
    bool (*allInTree)();  // false
    bool (*treeMode)();   // false
    // The box of `instance` changed from `previous` (left, top, right, bottom).
    void (*treeUpdate)(CInstance* instance, const int32_t previous[4]);
  } collision;

  // ---- sprites (visual: the sprite table); no sprite exists ----
  struct Sprites {
    int32_t (*frameCount)(int32_t sprite);  // -1 for a sprite that does not exist
    bool (*collisionSprite)(int32_t sprite, CollisionSprite* out);  // false
    // The mask tests: a placed sprite against another (true: the box answer stands),
    // and against a shape of `PreciseShape` with coordinates c (true).
    bool (*preciseInstance)(const PrecisePlace& a, const PrecisePlace& b);
    bool (*preciseShape)(const PrecisePlace& place, int32_t shape, const int32_t c[4]);
  } sprites;

  // ---- the loaded game (gamedata, at each load) ----
  struct Game {
    bool (*version2)();                     // true
    bool (*nativeCode)();                   // true
    int32_t (*scriptFind)(const char* name);  // the script's index; -1
    const char* (*scriptName)(int32_t index);  // null
  } game;

  // ---- the bytecode interpreter (vm) ----
  struct Interpreter {
    bool (*errorFrame)(ErrorVMFrame* out);  // the running frame; false: none runs
    CInstance* (*currentSelf)();            // null
    // The scope chain of nested script objects: first and next; null.
    VXObjectBase* (*scopeFirst)();
    VXObjectBase* (*scopeNext)(VXObjectBase* object);
  } interpreter;

  // ---- the script-object runtime (structs, methods, accessors) ----
  struct ScriptObjects {
    bool (*isFunction)(VXObjectBase* object);  // false (its kind name is then "method")
    bool (*isCallable)(const RValue* value);   // false
    // The named property (own or inherited) into result; result left as it is.
    void (*getProperty)(VXObjectBase* object, RValue* result, const char* name);
    // Calls fn with self: 1 when fn is not a function object, else the call's status.
    int (*call)(VXObjectBase* self, RValue* result, RValue* fn, int argc, RValue* args);
    void (*toNumber)(RValue* result, const RValue* source);  // result left as it is: NaN
    uint32_t* (*visitStamp)(VXObjectBase* object);  // the text form's visit stamp; null
    RValue* (*findSlot)(VXObjectBase* object, int32_t slot);  // null when absent
    RValue* (*getSlot)(VXObjectBase* object, int32_t slot);   // created when absent; null
    bool (*isAccessor)(const RValue* value);  // false
    void (*callGetter)(VXObjectBase* self, RValue* result, RValue* accessor);
    void (*callSetter)(VXObjectBase* self, RValue* value, RValue* accessorSlot);
    // result := a method object bound to the builtin function named `name` (not a script
    // or extension function); result left as it is when there is none.
    void (*builtinMethod)(RValue* result, const char* name);
    // The loaded game asks for the built-in objects (header flag 0x8000).
    void (*initBuiltins)();
    // The loaded game's resources as the "resource" object (same condition, after the
    // last chunk).
    void (*initResources)();
    // A new room instance of a collected game: its accessor members, one for every
    // builtin variable the builtins object does not carry; nothing.
    void (*addInstanceMembers)(VXObjectBase* instance);
  } scriptObjects;

  // ---- the garbage collector; none: objects stay out of its table ----
  struct Collector {
    int32_t (*addObject)(VXObjectBase* object);  // the table index; -1
    void (*removeObject)(VXObjectBase* object);
    int32_t (*currentPass)();  // 0
    bool (*enabled)();         // false
    void (*widenRange)(int32_t generation, int32_t index);
    void (*rootPush)(VXObjectBase* object);
    void (*rootPop)();
    void (*writeBarrier)(VXObjectBase* stored);  // an object stored into a value
    void (*arrayBarrier)();  // an array stored into a value (the container: the root top)
    void (*fullCollect)();  // the game ends: unreachable objects are freed
    void (*registerGlobal)(VXObjectBase* global);  // the loaded game's global object
  } collector;

  // ---- extensions and the remote debugger ----
  struct Extensions {
    int32_t (*findFunction)(const char* name);  // the extension function's id; -1
  } extensions;
  struct Debugger {
    bool (*handlesError)(const char* text);  // the debugger took the error; false
    void (*consoleLine)(const char* text);    // a console line for its log; nothing (any thread)
  } debugger;

  // ---- physics: an instance's body; nothing (no instance has one) ----
  struct Physics {
    void (*releaseBody)(CInstance* instance);  // the instance is freed: its body goes
    void (*rebuildBody)(CInstance* instance);  // the instance changed object: a new body
  } physics;

  // ---- skeleton sprites (visual): an instance's skeleton state; no instance has one ----
  struct Skeletons {
    void (*destroy)(void* state);         // nothing
    void* (*copy)(const void* state);     // null
    // The box of an instance whose sprite is a skeleton sprite with bounding polygons (its
    // pose is brought up to date first); false leaves the sprite's box to stand.
    bool (*boundingBox)(CInstance* instance, int32_t box[4]);
    // The pose's answer to a shape of `PreciseShape` with coordinates c, or to another
    // instance: 1 hit, 0 miss, -1 not a skeleton (the masks answer); -1.
    int (*shapeTest)(CInstance* instance, int32_t shape, const float c[4]);
    int (*pairTest)(CInstance* a, CInstance* b);
  } skeletons;

  // ---- the file layer ----
  struct Files {
    // The whole file from the save area, else the game's bundle; false when neither has it.
    bool (*readFile)(const char* name, std::vector<uint8_t>& out);
  } files;

  // ---- the dialog layer ----
  struct Dialogs {
    // Shows the "Code Error" dialog (text as its edit box shows it) and answers the
    // player's choice. Without dialogs: a line on the debug console, and Abort, so a
    // headless run never blocks.
    CodeErrorAnswer (*codeError)(const char* text, bool allowIgnore);
    void (*message)(const char* text);  // a message box (the platform's stand-in)
  } dialogs;

  // ---- the application shell (start-up): the run around an error, its switches ----
  struct Shell {
    void (*beforeDialog)();    // the display prepares for a dialog
    void (*clearInput)();
    void (*requestAbort)();    // an error aborted the game: end the run
    void (*requestGameEnd)();  // a fatal error in a child of a game change ends that game
    void (*exitProcess)(int code);        // exit(code) after flushing the streams
    void (*messageBox)(const char* text);  // the debug console
    void (*checksChanged)(bool checks);    // release mode: the checked builtins follow
    void (*allocationFailed)(const char* text);  // the memory manager refused a block
  } shell;
};

const CoreServices& CoreServices_Default();
void Core_SetServices(const CoreServices& services);

// The live table. Read it through Core_GetServices: the value paths read it on every access.
extern CoreServices g_CoreServices;
inline const CoreServices& Core_GetServices() { return g_CoreServices; }

// The container the collector's barrier rows would charge right now (its innermost root),
// null when there is none. The collector keeps it up to date; the value paths and the
// interpreter test it before calling the barrier and root rows, so a store or a builtin
// call outside any container costs no call.
extern VXObjectBase* g_CollectorBarrierTarget;
