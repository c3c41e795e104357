// What the value layer needs of the script-object runtime (structs, methods, accessors)
// and of the garbage collector. Those live in other libraries; they install their
// functions here at start-up. Until then every hook gives the least behaviour: objects
// are not functions, have no "toString", convert to NaN, and stores need no barrier.
#pragma once
#include <cstdint>

struct RValue;
class VXObjectBase;

struct ScriptObjectHooks {
  // True when the object is a function object (its kind name is then "method").
  bool (*isFunction)(VXObjectBase* obj) = nullptr;
  bool (*isCallable)(const RValue* v) = nullptr;
  // Writes the named property (own or inherited) into result; leaves it unset when absent.
  void (*getProperty)(VXObjectBase* obj, RValue* result, const char* name) = nullptr;
  // Calls fn with self; 1 when fn is not a function object, else the call's status.
  int (*call)(VXObjectBase* self, RValue* result, RValue* fn, int argc, RValue* args) = nullptr;
  // ECMAScript ToNumber of an object value into result.
  void (*toNumber)(RValue* result, const RValue* source) = nullptr;
  // The object's text-form visit stamp (null when it has none).
  uint32_t* (*visitStamp)(VXObjectBase* obj) = nullptr;
  // The collector's write barrier for an object stored into a value.
  void (*writeBarrier)(VXObjectBase* stored) = nullptr;
};
extern ScriptObjectHooks g_ScriptObjectHooks;
