// The script-object runtime's service table (see core/service_table.h): what throwing and
// the try hooks need of the bytecode interpreter above it. The interpreter fills it at
// start-up (VM_InstallServices); without it no handler is ever found and the try hooks do
// nothing.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

class CCode;
class CInstance;
class VXObjectBase;

struct ScriptobjServices {
  // Looks for a try record from the running interpreter context outward; true when a
  // context will resume at its catch or finally code (it takes the exception there).
  // false: no handler.
  bool (*findHandler)();
  // Pushes a try record {catch offset, finally offset} on the running call frame, and
  // pops the top one; nothing.
  void (*tryHook)(int32_t catchOffset, int32_t finallyOffset);
  void (*tryUnhook)();
  // Runs a script function's code as a call: self serves as self and other, `locals` is
  // the call's "Locals" object (the caller's), `arguments` (may be null) its "Arguments"
  // object; the return value goes into result. Without the interpreter: the code runs as
  // the data file's code loader runs bytecode, without the two objects.
  void (*runFunction)(CCode* code, CInstance* self, RValue* result, VXObjectBase* locals, int argc, RValue* args,
                      VXObjectBase* arguments);
  // The "Locals" object of the running interpreter call, now captured by a function value
  // (the call no longer frees it); null when no bytecode runs.
  VXObjectBase* (*captureLocals)();
  // Visits the "Locals" objects of every run and call in progress (collection roots);
  // nothing.
  void (*visitRunningLocals)(void (*visit)(VXObjectBase* object, void* data), void* data);
  // Visits the object and array values on the stacks of runs in progress (collection
  // roots while a run waits on a builtin); nothing.
  void (*visitStackValues)(void (*visit)(const RValue* value, void* data), void* data);
};
const ScriptobjServices& ScriptobjServices_Default();
const ScriptobjServices& Scriptobj_GetServices();
void Scriptobj_SetServices(const ScriptobjServices& services);

// The runtime's throw state: the one exception slot and the handler that waits for it.
// One instance, `g_JSThrow`; the interpreter's test is a plain load of handlerActive.
struct JSThrowState {
  // The value last thrown (JS_Throw), a collector root once first used; undefined at start.
  RValue exception;
  // A thrown value waits to be caught or reported (JS_Throw sets it; the end of a catch,
  // JS_ClearException, clears it).
  bool pending = false;
  // `exception` has been entered in the collector's root values (done once, on first use).
  bool rooted = false;
  // Set while a found handler waits for its interpreter context to take the exception
  // (the handler search sets it); the interpreter tests it after every instruction and
  // clears it when the context resumes at its catch or finally code.
  bool handlerActive = false;
};
extern JSThrowState g_JSThrow;
