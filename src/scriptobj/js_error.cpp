// Exceptions: the one exception slot, throw and the handler search through the
// interpreter, the end of catch and finally blocks, error objects and the throw routines.
#include <cstring>
#include <string>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "scriptobj/scriptobj_services.h"

namespace {

// First use registers the slot as a collector root, so an exception object held only here survives
// a collection. Code that reads or writes the exception value goes through this accessor; code
// that needs only handlerActive uses g_JSThrow directly.
JSThrowState& X() {
  JSThrowState& s = g_JSThrow;
  if (!s.rooted) {
    s.rooted = true;
    RValue_MakeUndefined(&s.exception);
    GC_AddRootValue(&s.exception);
  }
  return s;
}

const char* const kErrorNames[7] = {"Error", "EvalError", "RangeError", "ReferenceError",
                                    "SyntaxError", "TypeError", "URIError"};

// The index serves both kErrorNames and g_JS.errorPrototypes, so the two must keep the same order.
// An unknown name gives 0, a plain "Error".
int ErrorIndex(const char* type) {
  for (int i = 0; i < 7; ++i)
    if (std::strcmp(kErrorNames[i], type) == 0) return i;
  return 0;
}

// No context resumes: the run ends with the exception's text and call stack.
void Unhandled() {
  JSThrowState& x = X();
  RValue text;
  RValue_MakeUnset(&text);
  if (JS_ToString(&text, &x.exception) != JS_DONE || text.Kind() != VALUE_STRING) {
    // An object without a text form (no toString on its chain) still ends the run: named
    // as an error names itself, else by its class.
    RValue_Free(&text);
    std::string fallback = "[object Object]";
    if (x.exception.Kind() == VALUE_OBJECT && x.exception.obj) {
      VXObjectBase* o = x.exception.obj;
      RValue name, message;
      JS_GetProperty(o, &name, "name");
      JS_GetProperty(o, &message, "message");
      if (name.Kind() == VALUE_STRING) {
        fallback = RValue_GetCString(&name);
        // Name "TypeError" with message "bad" gives "TypeError: bad"; an empty or non-string
        // message leaves just "TypeError".
        if (message.Kind() == VALUE_STRING && *RValue_GetCString(&message)) fallback += std::string(": ") + RValue_GetCString(&message);
      } else {
        fallback = std::string("[object ") + (o->className ? o->className : "Object") + "]";
      }
      RValue_Free(&name);
      RValue_Free(&message);
    }
    RValue_MakeString(&text, fallback.c_str());
  }
  // This default stays for thrown values that are not objects and for objects without a string
  // "callstack". Objects from JS_NewError carry an empty one, which replaces it.
  const char* callstack = "NO CALLSTACK";
  RValue cs;
  RValue_MakeUnset(&cs);
  if (x.exception.Kind() == VALUE_OBJECT && x.exception.obj) {
    JS_GetProperty(x.exception.obj, &cs, "callstack");
    if (cs.Kind() == VALUE_STRING) callstack = RValue_GetCString(&cs);
  }
  // Both values are released only after this call, because the C strings passed here come from
  // them.
  Error_Fatal("Unable to find a handler for exception %s\n%s\n", RValue_GetCString(&text), callstack ? callstack : "");
  RValue_Free(&cs);
  RValue_Free(&text);
}

// The flag set here is what JS_CallFunction reads after a call to report JS_THROWN, so it must be
// right before control returns to the thrower.
void FindHandler() {
  if (Scriptobj_GetServices().findHandler()) {
    g_JSThrow.handlerActive = true;
    return;
  }
  g_JSThrow.handlerActive = false;
  Unhandled();
}

}  // namespace

bool JS_HandlerActive() { return g_JSThrow.handlerActive; }
void JS_ClearHandlerActive() { g_JSThrow.handlerActive = false; }
bool JS_ExceptionPending() { return X().pending; }
const RValue* JS_Exception() { return &X().exception; }

void JS_Throw(const RValue* value) {
  JSThrowState& x = X();
  // The new value is copied before the old one is released, since the argument may be the slot
  // itself: JS_Exception hands out its address.
  RValue copy;
  RValue_Copy(&copy, value);
  RValue_Free(&x.exception);
  // The copy's reference moves into the slot, so it is not released here.
  x.exception = copy;
  x.pending = true;
  FindHandler();
}

// Only the pending mark goes. The value stays in the slot, still rooted, until the next throw or
// JS_ClearException.
void JS_FinishCatch() { X().pending = false; }

void JS_ClearException() {
  // The objects are gone with the collector's table: only a text needs releasing.
  JSThrowState& x = X();
  if (x.exception.Kind() != VALUE_OBJECT) RValue_Free(&x.exception);
  RValue_MakeUndefined(&x.exception);
  x.pending = false;
}

// False means no exception was waiting and the code after the block goes on. Otherwise the same
// exception looks for a handler again and the result receives a copy of it.
bool JS_FinishFinally(RValue* result) {
  JSThrowState& x = X();
  if (!x.pending) return false;
  FindHandler();
  RValue_Free(result);
  RValue_Copy(result, &x.exception);
  return true;
}

// ---- error objects ---------------------------------------------------------------------------------------
void JS_NewError(const char* name, VXObjectBase* prototype, RValue& result, int argc, RValue* args) {
  const char* message = argc > 0 ? VXGS(args, 0) : "";
  RValue_Free(&result);
  JS_NewObject(&result);
  VXObjectBase* e = result.obj;
  // The allocations below could start a collection while nothing rooted refers to the new object.
  GC_RootPush(e);
  e->prototype = prototype;
  if (prototype) GC_WriteBarrier(e, prototype);
  e->className = "Error";
  e->AddMemberString("message", message, 0);
  e->AddMemberString("name", name, 0);
  e->AddMemberString("callstack", "", 0);
  // Each error gets a holder of its own in its prototype slot, and the holder's hidden
  // "constructor" points back to the error. The lookup chain of the error itself still runs
  // through the prototype passed in.
  VXObjectBase* holder = VXObjectBase::Alloc(Code_Variable_InstanceCount(), VALUE_UNSET, false);
  holder->prototype = g_JS.objectPrototype;
  holder->getOwnProperty = JS_DefaultGetOwnProperty;
  holder->AddMemberObject("constructor", e, PROP_HIDDEN);
  RValue hv;
  RValue_MakeObjectRef(&hv, holder);
  hv.flags = PROP_HIDDEN;
  RValue* slot0 = JS_InternalSlot(e, JS_SLOT_PROTOTYPE);
  RValue_Free(slot0);
  *slot0 = hv;
  GC_WriteBarrier(e, holder);
  GC_RootPop();
}

// "RangeError" gives index 2, which picks both the name and the prototype; a null message becomes
// an empty text.
void JS_ThrowNamedError(const char* type, const char* message) {
  const int i = ErrorIndex(type);
  RValue text, error;
  RValue_MakeString(&text, message ? message : "");
  RValue_MakeUndefined(&error);
  JS_NewError(kErrorNames[i], g_JS.errorPrototypes[i], error, 1, &text);
  // This returns here when a handler was found, so the releases below still run. The slot has its
  // own copy by then, and callers must return by themselves after throwing.
  JS_Throw(&error);
  RValue_Free(&text);
  RValue_Free(&error);
}

void JS_ThrowTypeError(const char* message) { JS_ThrowNamedError("TypeError", message); }
void JS_ThrowRangeError(const char* message) { JS_ThrowNamedError("RangeError", message); }
void JS_ThrowReferenceError(const char* message) { JS_ThrowNamedError("ReferenceError", message); }
void JS_ThrowSyntaxError(const char* message) { JS_ThrowNamedError("SyntaxError", message); }
