// The code the bytecode interpreter is running, for error reports and for the targets
// that depend on the running scope. The interpreter fills it (VM_InstallServices).
//
// A missing entry: no code runs (the answers noted beside the rows).
#pragma once

struct ErrorVMFrame;
class CInstance;
class VXObjectBase;

struct RunningCode {
  bool (*errorFrame)(ErrorVMFrame* out);  // the running frame; false: none runs
  CInstance* (*currentSelf)();            // null
  // The scope chain of nested script objects: first and next; null.
  VXObjectBase* (*scopeFirst)();
  VXObjectBase* (*scopeNext)(VXObjectBase* object);
};

extern RunningCode g_RunningCode;  // the live contract
const RunningCode& RunningCode_Default();
void RunningCode_Set(const RunningCode& code);
