// The miscellaneous builtins: events performed from code, variables by name, debug
// messages and commands, game speed and extension options; and the family's
// registration in its fixed order.
#include <cstring>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/event_types.h"
#include "core/instance.h"
#include "core/instance_storage.h"
#include "core/memory.h"
#include "core/object_base.h"
#include "core/robin_hood.h"
#include "core/rvalue.h"
#include "core/targets.h"
#include "core/variables.h"
#include "data/date_time.h"
#include "data/ds.h"
#include "data/math_builtin_args.h"
#include "data/misc.h"
#include "data/misc_internal.h"
#include "data/data_services.h"

namespace {

// Script calls land in the F_ functions, which convert their arguments and pass the work to a
// direct entry point, the service table behind S() or the variable layer. Access by name works in
// two steps: the name is resolved to an id, either a builtin row or a slot shifted by
// VARIABLE_ID_SLOT_BASE, and that id is then read or written on an instance or on the global
// object. Apart from constant tables nothing is kept here between calls; events, clock, options
// and debug flags live behind the services. InitMiscFunctions ties the script names to the
// functions.
constexpr int32_t kGlobalTarget = -5;
constexpr int32_t kDebugMessageKind = 1;

// The table is fetched anew on each use, so no reference to it is held from one call to the next.
const DataServices& S() { return Data_GetServices(); }

// Both debug messages and debug commands end here, under the same message kind. The debugger is
// asked first, so nothing is queued when it does not want messages.
void QueueForDebugger(const char* text) {
  if (S().debuggerWantsMessages()) S().debuggerQueueMessage(kDebugMessageKind, text);
}

}  // namespace

// ---- events ----------------------------------------------------------------------------------
namespace {

// Callers pass uninitialised variables, so the service has to fill in all three.
void CurrentEvent(int32_t* object, int32_t* type, int32_t* number) { S().currentEvent(object, type, number); }

void PerformObject(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number) {
  S().performObjectEvent(self, other, object, type, number);
}

}  // namespace

// No object index is given here, unlike PerformObject, where the caller names the object whose
// handler is to run.
void Event_PerformDirect(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  S().performEvent(self, other, type, number);
}

// User events are a run of Other events starting at OTHER_USER0, so n = 3 performs OTHER_USER0 +
// 3.
void Event_User(CInstance* self, CInstance* other, int32_t n) {
  Event_PerformDirect(self, other, EVENT_OTHER, OTHER_USER0 + n);
}

// The translated event functions call this hundreds of times a frame: no existence test
// of the parent here, dispatch ignores an object index that names nothing.
void Event_Inherited(CInstance* self, CInstance* other) {
  int32_t object, type, number;
  CurrentEvent(&object, &type, &number);
  PerformObject(self, other, S().objectParent(object), type, number);
}

// The script version of Event_Inherited. It repeats the type and number of the running event on
// the parent, but tests that the parent exists first and does nothing when it does not.
static BUILTIN(F_EventInherited) {
  int32_t object, type, number;
  CurrentEvent(&object, &type, &number);
  const int32_t parent = S().objectParent(object);
  if (S().objectExists(parent)) PerformObject(self, other, parent, type, number);
}

static BUILTIN(F_EventPerform) {
  NEED_ARGS(2);
  const int32_t type = VXGI32(arg, 0);
  const int32_t number = VXGI32(arg, 1);
  Event_PerformDirect(self, other, type, number);
}

// Runs the handler of the object named by the script while self and other stay those of the
// calling event.
static BUILTIN(F_EventPerformObject) {
  NEED_ARGS(3);
  const int32_t object = VXGI32(arg, 0);
  const int32_t type = VXGI32(arg, 1);
  const int32_t number = VXGI32(arg, 2);
  PerformObject(self, other, object, type, number);
}

static BUILTIN(F_EventUser) {
  NEED_ARGS(1);
  Event_User(self, other, VXGI32(arg, 0));
}

// ---- debug messages and commands -----------------------------------------------------------
void ShowDebugMessage(const RValue* value) {
  StringBuilder sb;
  const char* text;
  // A string value is used in place; other kinds are rendered into sb. Either way text is only
  // borrowed, from the value or from the builder.
  if (value->kind == VALUE_STRING) {
    text = RValue_GetCString(value);
  } else {
    RValue_ToString(&sb, value);
    text = StringBuilder_Text(&sb);
  }
  // A missing text is printed as an empty line, and strlen below needs a real pointer.
  if (!text) text = "";
  const size_t length = std::strlen(text);
  if (length <= 1024) {
    OutputConsole->Output("%s\n", text);
  } else {
    // The console takes at most 1024 bytes a line: long texts go out in 1023-byte pieces.
    const size_t pieces = (length - 1) / 1023;
    // Taking length - 1 leaves 1 to 1023 bytes for the last line, never an empty one: 2046 bytes
    // give one piece and a tail of 1023, 2047 give two pieces and a tail of 1. The pieces carry no
    // newline, so the text still reads as one line.
    for (size_t i = 0; i < pieces; ++i) OutputConsole->Output("%.*s", 1023, text + i * 1023);
    OutputConsole->Output("%s\n", text + pieces * 1023);
  }
  // The debugger gets the whole text in one go. This has to come before the builder is freed,
  // since text may point into it.
  QueueForDebugger(text);
  StringBuilder_Free(&sb);
}

namespace {

int32_t ResourceCount(MiscResource which) { return S().resourceCount(which); }

// Data structures and instances are counted by direct calls, the other resources through the
// service table. The report goes to DebugConsole, not to the OutputConsole that show_debug_message
// writes to.
void ReportResourceCounts() {
  DebugConsole->Output("Resource Counts\n");
  DebugConsole->Output("DS Lists: %d\n", DsList_CountLive());
  DebugConsole->Output("DS Maps: %d\n", DsMap_CountLive());
  DebugConsole->Output("DS Queues: %d\n", DsQueue_CountLive());
  DebugConsole->Output("DS Grids: %d\n", DsGrid_CountLive());
  DebugConsole->Output("DS Priority: %d\n", DsPriority_CountLive());
  DebugConsole->Output("DS Stacks: %d\n", DsStack_CountLive());
  DebugConsole->Output("MP Grids: %d\n", ResourceCount(MiscResource::MotionGrids));
  DebugConsole->Output("Instances: %d\n", Instance_Count());
  // Each format is handed to Output with a single int32_t, so a new row needs exactly one %d.
  static const struct {
    const char* format;
    MiscResource which;
  } kRows[] = {
      {"Sprites: %d\n", MiscResource::Sprites},
      {"Surfaces: %d\n", MiscResource::Surfaces},
      {"Paths: %d\n", MiscResource::Paths},
      {"Buffers: %d\n", MiscResource::Buffers},
      {"Fonts: %d\n", MiscResource::Fonts},
      {"Rooms: %d\n", MiscResource::Rooms},
      {"Timelines: %d\n", MiscResource::Timelines},
      {"Audio Emitters: %d\n", MiscResource::AudioEmitters},
      {"Particle Systems: %d\n", MiscResource::ParticleSystems},
      {"Particle Types: %d\n", MiscResource::ParticleTypes},
      {"Particle Emitters: %d\n", MiscResource::ParticleEmitters},
  };
  for (const auto& row : kRows) DebugConsole->Output(row.format, ResourceCount(row.which));
}

}  // namespace

void Debug_Event(const char* command) {
  // Null is treated as the empty command, which matches no word below but is still logged and
  // queued.
  if (!command) command = "";
  MemoryManager::LogEvent("%s", command);
  // Each word is matched on its first n characters only, so "DumpMe" dumps memory and
  // "MultithreadGCOf" switches the collector off; the first match wins.
  static const struct {
    const char* word;
    size_t n;
    int action;
  } kCommands[] = {
      {"DumpMemory", 6, 0},       {"VMTraceOn", 9, 1},         {"VMTraceOff", 10, 2},
      {"VMBadRefsIgnore", 15, 3}, {"VMBadRefsCrash", 14, 4},   {"MultithreadGCOn", 15, 5},
      {"MultithreadGCOff", 15, 6}, {"OutputDebugOn", 13, 7},   {"OutputDebugOff", 14, 8},
      {"BreakOnError", 12, 9},    {"ResourceCounts", 14, 10},
  };
  // The comparison is case-sensitive and ignores whatever follows the first n characters. No row's
  // prefix begins another's, so the order of the rows does not affect the result at present; a new
  // word that extends an existing one would have to stand before it.
  for (const auto& c : kCommands) {
    if (std::strncmp(command, c.word, c.n) != 0) continue;
    switch (c.action) {
      case 0: MemoryManager::DumpMemory(); break;
      case 1: S().setVMTrace(true); break;
      case 2: S().setVMTrace(false); break;
      case 3: S().setVMIgnoreBadRefs(true); break;
      case 4: S().setVMIgnoreBadRefs(false); break;
      case 5: S().setGCMultithread(true); break;
      case 6: S().setGCMultithread(false); break;
      case 7: Console_SetDebuggerOutput(true); break;
      case 8: Console_SetDebuggerOutput(false); break;
      case 9: S().setBreakOnError(); break;
      case 10: ReportResourceCounts(); break;
    }
    break;
  }
  // Reached for unknown commands too, so the debugger sees every command given, not just those
  // that acted.
  QueueForDebugger(command);
}

static BUILTIN(F_ShowDebugMessage) {
  NEED_ARGS(1);
  ShowDebugMessage(&arg[0]);
}

static BUILTIN(F_ShowDebugOverlay) {
  NEED_ARGS(1);
  S().setDebugOverlay(VXGB(arg, 0));
}

static BUILTIN(F_DebugEvent) {
  NEED_ARGS(1);
  Debug_Event(VXGS(arg, 0));
}

// ---- variables by name -----------------------------------------------------------------------
namespace {

// The global object as the variable layer knows it.
VXObjectBase* VariablesGlobalObject() {
  return g_InstanceStorage.globalObject();
}

// Builtin variables registered before the instance mark belong to instances; the global
// object does not answer for them. A table not built by the runner's registry (no mark)
// is split at its first "argument" row.
int32_t BuiltinMark() {
  // Rows below the returned mark are instance builtins, rows from it on also answer for the global
  // object. With neither a mark nor an "argument" row the count is returned, which leaves the
  // global object no builtins at all.
  if (int32_t mark = Variable_BuiltIn_InstanceMark(); mark > 0) return mark;
  const int32_t argument = Variable_BuiltIn_Find("argument");
  return argument >= 0 ? argument : Variable_BuiltIn_Count();
}

// Negative ids give null without a search, so special targets such as kGlobalTarget have to be
// handled before calling this.
CInstance* FindInstance(int32_t id) { return id < 0 ? nullptr : Instance_Find(id); }

// The variable id a name has for reading: a builtin row, else its slot (+100000), else -1.
int32_t ReadId(VXObjectBase* object, const char* name) {
  // Builtin names win over user variables of the same name. The two id ranges stay apart through
  // the offset: row 12 stays 12, while slot 7 becomes 100007, so comparing with
  // VARIABLE_ID_SLOT_BASE tells them apart later.
  const int32_t row = Variable_BuiltIn_Find(name);
  if (row >= 0) return row;
  const int32_t slot = Code_Variable_LookupSlot(object, name);
  return slot >= 0 ? slot + VARIABLE_ID_SLOT_BASE : -1;
}

// The global object's builtin variables read no instance fields: they are read and
// written with no instance.
CInstance* const kGlobalInstance = nullptr;

}  // namespace

static BUILTIN(F_VariableGlobalExists) {
  NEED_ARGS(1);
  const char* name = VXGS(arg, 0);
  // Set first, so that the early return below already answers false.
  RValue_SetBool(&result, false);
  const int32_t id = ReadId(VariablesGlobalObject(), name);
  // An instance builtin would be read with no instance under it (its getter may need
  // one): the global object has none of them, as variable_global_get also answers.
  if (id < 0 || (id < VARIABLE_ID_SLOT_BASE && id < BuiltinMark())) return;
  RValue value;
  RValue_MakeUnset(&value);
  const bool read = id < VARIABLE_ID_SLOT_BASE ? Variable_GetValue(kGlobalInstance, id, ARRAY_INDEX_NONE, &value)
                                               : Variable_Global_GetValue(id, ARRAY_INDEX_NONE, &value);
  // A successful read is not enough: a variable that has a slot but was never given a value reads
  // as unset and counts as missing.
  RValue_SetBool(&result, read && value.Kind() != VALUE_UNSET);
  RValue_Free(&value);
}

static BUILTIN(F_VariableGlobalGet) {
  NEED_ARGS(1);
  const char* name = VXGS(arg, 0);
  RValue_SetUndefined(&result);
  // Unset serves as a marker during the read. If it is still there at the end, nothing was found
  // and the script gets undefined instead. An instance builtin takes neither branch below and so
  // ends the same way.
  RValue_MakeUnset(&result);
  const int32_t row = Variable_BuiltIn_Find(name);
  if (row < 0) {
    const int32_t slot = Code_Variable_LookupSlot(VariablesGlobalObject(), name);
    Variable_Global_GetValue(slot >= 0 ? slot + VARIABLE_ID_SLOT_BASE : -1, ARRAY_INDEX_NONE, &result);
  } else if (row >= BuiltinMark()) {
    Variable_GetValue(kGlobalInstance, row, ARRAY_INDEX_NONE, &result);
  }
  if (result.Kind() == VALUE_UNSET) RValue_SetUndefined(&result);
}

// Follows the same split as variable_global_get: ordinary names go to a slot of the global object,
// builtins from the mark on are written without an instance, and a write to an instance builtin is
// ignored.
static BUILTIN(F_VariableGlobalSet) {
  NEED_ARGS(2);
  const char* name = VXGS(arg, 0);
  const int32_t row = Variable_BuiltIn_Find(name);
  if (row < 0) {
    const int32_t slot = Code_Variable_FindSlot(VariablesGlobalObject(), name);
    if (slot >= 0) Variable_Global_SetValue(slot + VARIABLE_ID_SLOT_BASE, &arg[1], ARRAY_INDEX_NONE);
  } else if (row >= BuiltinMark()) {
    Variable_SetValue(kGlobalInstance, row, ARRAY_INDEX_NONE, &arg[1]);
  }
}

namespace {

// Reads the variable into a temporary just to see whether it holds a value; the temporary is freed
// on both outcomes.
bool ReadsSet(CInstance* instance, int32_t id) {
  RValue value;
  RValue_MakeUnset(&value);
  const bool read = Variable_GetValue(instance, id, ARRAY_INDEX_NONE, &value);
  const bool set = read && value.Kind() != VALUE_UNSET;
  RValue_Free(&value);
  return set;
}

}  // namespace

static BUILTIN(F_VariableInstanceExists) {
  NEED_ARGS(2);
  const int32_t target = VXGI32(arg, 0);
  // The name is resolved once, before the walk, since the same id serves every instance visited.
  // An unknown name skips the walk altogether.
  const int32_t id = ReadId(nullptr, VXGS(arg, 1));
  bool found = false;
  if (id >= 0) {
    // The with-statement's walk names the same instances a target does everywhere else.
    WithIterator it;
    // The iterator changes these while it walks, so it works on copies of self and other.
    CInstance* current = self;
    CInstance* currentOther = other;
    if (WithIterator_Begin(&it, &current, &currentOther, target) > 0) {
      do {
        // One live instance with the variable set is enough, and the walk stops there. With a
        // target that names several instances the answer is therefore "at least one has it".
        found = current && current->Live() && ReadsSet(current, id);
      } while (!found && WithIterator_Next(&it, &current));
    }
    // Runs even when Begin found no instance or the walk stopped early, so each Begin is paired
    // with an End.
    WithIterator_End(&it, &current, &currentOther);
  }
  RValue_SetBool(&result, found);
}

// Takes an instance id only, not the wider targets variable_instance_exists accepts: a negative id
// finds no instance. A missing instance, an unknown name and an unset variable all answer
// undefined.
static BUILTIN(F_VariableInstanceGet) {
  NEED_ARGS(2);
  CInstance* instance = FindInstance(VXGI32(arg, 0));
  const char* name = VXGS(arg, 1);
  RValue_SetUndefined(&result);
  RValue_MakeUnset(&result);
  if (instance) {
    const int32_t id = ReadId(nullptr, name);
    if (id >= 0) Variable_GetValue(instance, id, ARRAY_INDEX_NONE, &result);
  }
  if (result.Kind() == VALUE_UNSET) RValue_SetUndefined(&result);
}

// Does nothing when the instance is not found. Builtin names are tried first, as in ReadId, so a
// user variable cannot shadow a builtin one.
static BUILTIN(F_VariableInstanceSet) {
  NEED_ARGS(3);
  CInstance* instance = FindInstance(VXGI32(arg, 0));
  const char* name = VXGS(arg, 1);
  if (!instance) return;
  const int32_t row = Variable_BuiltIn_Find(name);
  if (row >= 0) {
    Variable_SetValue(instance, row, ARRAY_INDEX_NONE, &arg[2]);
    return;
  }
  const int32_t slot = Code_Variable_FindSlot(nullptr, name);
  if (slot >= 0) Variable_SetValue(instance, slot + VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &arg[2]);
}

namespace {

// The object whose variable map the names builtins read: -5 the global object.
VXObjectBase* NamesObject(int32_t id) {
  // Has to be tested before FindInstance, which turns every negative id into null.
  if (id == kGlobalTarget) return VariablesGlobalObject();
  return FindInstance(id);
}

}  // namespace

static BUILTIN(F_VariableInstanceGetNames) {
  NEED_ARGS(1);
  const int32_t id = VXGI32(arg, 0);
  RValue_Free(&result);
  // The array is made before the object is looked up, so an unknown id or an object without a
  // variable map answers an empty array.
  RValue_MakeArray(&result);
  VXObjectBase* object = NamesObject(id);
  if (!object || !object->map) return;
  // Slot names are looked up per kind, so the global object's slots need the global kind to get
  // their own names back.
  const int32_t kind = id == kGlobalTarget ? VARIABLE_KIND_GLOBAL : VARIABLE_KIND_INSTANCE;
  int32_t cursor = -1;
  int32_t index = 0;
  // The map's keys are bare slot numbers, and the name lookup wants them with the offset added.
  // Names come out in the map's own order, which is not sorted here.
  while (RobinHoodMap::Entry* e = object->map->Next(&cursor)) {
    RValue name;
    RValue_MakeString(&name, Code_Variable_GetName(nullptr, kind, int32_t(e->key) + VARIABLE_ID_SLOT_BASE));
    RefArray_SetElement(&result, &name, index++);
    RValue_Free(&name);
  }
}

static BUILTIN(F_VariableInstanceNamesCount) {
  NEED_ARGS(1);
  VXObjectBase* object = NamesObject(VXGI32(arg, 0));
  // Answers -1 for a missing object or map, where variable_instance_get_names gives an empty
  // array; 0 means that the map exists but is empty.
  RValue_SetReal(&result, object && object->map ? double(object->map->Count()) : -1.0);
}

// ---- game speed ---------------------------------------------------------------------------------
namespace {

double ClockTarget() { return S().gameClockTarget(); }
double ClockFPS() { return S().gameClockGetFPS(); }
void ClockSetFPS(double fps) {
  S().gameClockSetFPS(fps);
}

}  // namespace

static BUILTIN(F_GameGetSpeed) {
  NEED_ARGS(1);
  const int32_t type = VXGI32(arg, 0);
  double speed = 0.0;
  // Type 0 answers frames per second, any other type microseconds per frame: 50 fps gives 20000.
  // With a clock target of zero or less the answer stays 0 and no division takes place.
  if (ClockTarget() > 0.0) speed = type == 0 ? ClockFPS() : 1000000.0 / ClockFPS();
  RValue_SetReal(&result, speed);
}

static BUILTIN(F_GameSetSpeed) {
  NEED_ARGS(2);
  const double value = VXGR(arg, 0);
  const int32_t type = VXGI32(arg, 1);
  if (value < 0.0) {
    Error_Show("game_set_speed() - game time can't run backwards", false);
    return;
  }
  // Zero is handled before the type is looked at, because as microseconds per frame it would
  // divide by zero below.
  if (value == 0.0) {
    ClockSetFPS(0.0);
  } else if (type == 0) {
    ClockSetFPS(value);
  } else if (type == 1) {
    // Microseconds per frame become frames per second: 20000 gives 50. A type other than 0 or 1
    // leaves the clock unchanged.
    ClockSetFPS(1000000.0 / value);
  }
}

// ---- extension options ----------------------------------------------------------------------------
static BUILTIN(F_ExtensionGetString) {
  // Set before the checks, so each error return below leaves an empty string as the answer.
  RValue_SetString(&result, "");
  if (argc != 2) {
    Error_Report("extension_get_string() - should be passed two parameters", false);
    return;
  }
  const char* extension = VXGS(arg, 0);
  const char* option = VXGS(arg, 1);
  if (!S().optionsHasSection(extension)) {
    Error_Report("extension_get_string() - Extension not found, extension name not listed with options", false);
    return;
  }
  const char* text = S().optionsReadString(extension, option, "<none>");
  if (!text) {
    Error_Report("extension_get_string() - Option name not found, option name not listed with options", false);
    return;
  }
  RValue_SetString(&result, text);
}

// Rows are added in the order of these calls. The helpers for the program, alarm, clipboard and
// date rows are therefore called in the middle of the list, and moving one would shift the rows
// after it. The last number of each row is its argument count.
void InitMiscFunctions() {
  Function_Add("event_inherited", F_EventInherited, 0);
  Function_Add("event_perform", F_EventPerform, 2);
  Function_Add("event_user", F_EventUser, 1);
  Function_Add("event_perform_object", F_EventPerformObject, 3);
  Function_Add("show_debug_message", F_ShowDebugMessage, 1);
  Function_Add("show_debug_overlay", F_ShowDebugOverlay, 1);
  Function_Add("debug_event", F_DebugEvent, 1);
  Misc_AddProgramFunctions();
  InitAlarmFunctions();
  Function_Add("variable_global_exists", F_VariableGlobalExists, 1);
  Function_Add("variable_global_get", F_VariableGlobalGet, 1);
  Function_Add("variable_global_set", F_VariableGlobalSet, 2);
  Function_Add("variable_instance_exists", F_VariableInstanceExists, 2);
  Function_Add("variable_instance_get", F_VariableInstanceGet, 2);
  Function_Add("variable_instance_set", F_VariableInstanceSet, 3);
  Function_Add("variable_instance_get_names", F_VariableInstanceGetNames, 1);
  Function_Add("variable_instance_names_count", F_VariableInstanceNamesCount, 1);
  Misc_AddClipboardFunctions();
  InitDateFunctions();
  Function_Add("game_set_speed", F_GameSetSpeed, 2);
  Function_Add("game_get_speed", F_GameGetSpeed, 1);
  Function_Add("extension_get_string", F_ExtensionGetString, 2);
}
