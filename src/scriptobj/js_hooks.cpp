// The runtime hooks: builtins whose names begin and end with "@@" through which game code
// and the interpreter create objects, construct, test types, iterate, throw and catch;
// and the five names test scripts use to print and to fail.
#include <string>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/instance_storage.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "scriptobj/scriptobj_services.h"

namespace {

// Carries out script operators and statements that need runtime support, each as a builtin that
// reads arg, writes result and reports misuse by raising a script error and returning. A for-in
// loop spans three of them: F_JSForInIterator allocates a JS_PropertyIterator and hands it out as
// a raw pointer in a VALUE_ITERATOR value, F_JSForInIteratorGetNext steps it, and
// F_JSForInIteratorDelete frees it, so they have to run in that order on the same value. Objects
// under construction sit on the collector's root stack while further work is done on them.
// JS_RegisterHooks ties the routines to the names that callers use.
VXObjectBase* Obj(CInstance* i) { return reinterpret_cast<VXObjectBase*>(i); }

// Tries the script conversion first and falls back to RValue_ToTempString when that does not
// finish with a string. The text is copied into out before t is released, because the C string
// belongs to t.
std::string TextOf(const RValue* v) {
  RValue t;
  RValue_MakeUnset(&t);
  std::string out;
  if (JS_ToString(&t, v) == JS_DONE && t.Kind() == VALUE_STRING) out = RValue_GetCString(&t);
  else out = RValue_ToTempString(v);
  RValue_Free(&t);
  return out;
}

BUILTIN(F_JSPrint) {
  DebugConsole->Output("%s\n", argc > 0 ? TextOf(&arg[0]).c_str() : "");
}

BUILTIN(F_JSFail) {
  Error_Fatal("%s", argc > 0 ? TextOf(&arg[0]).c_str() : "");
}

// A missing argument is classed like an unset one and gives "undefined". Null answers "object", as
// ECMAScript demands, and callable objects are split off as "function".
BUILTIN(F_JSTypeof) {
  const char* name = "undefined";
  switch (argc > 0 ? arg[0].Kind() : VALUE_UNSET) {
    case VALUE_NUMBER:
    case VALUE_INT32:
    case VALUE_INT64: name = "number"; break;
    case VALUE_STRING: name = "string"; break;
    case VALUE_UNDEFINED:
    case VALUE_UNSET: name = "undefined"; break;
    case VALUE_OBJECT: name = JS_IsFunction(arg[0].obj) ? "function" : "object"; break;
    case VALUE_NULL: name = "object"; break;
    case VALUE_BOOL: name = "boolean"; break;
    default: name = "[[unknown]]"; break;
  }
  RValue_SetString(&result, name);
}

// arg[0] is the constructor and the rest are its arguments, so argc 3 passes two arguments
// starting at arg[1]. A function without a construct entry is refused, even though it can be
// called.
BUILTIN(F_JSNew) {
  if (argc >= 1 && arg[0].Kind() == VALUE_OBJECT) {
    VXObjectBase* c = arg[0].obj;
    if (c && JS_IsFunction(c)) {
      CScriptRef* f = static_cast<CScriptRef*>(c);
      if (JSConstruct construct = JS_ConstructEntry(f)) {
        // The constructor stays rooted for the whole call, since a collection may run while its
        // code allocates.
        GC_RootPush(c);
        construct(result, f, other, argc - 1, arg + 1);
        GC_RootPop();
        return;
      }
      JS_ThrowTypeError("Trying to construct something that does not have a constructor");
      return;
    }
    JS_ThrowTypeError("Trying to construct something that isn't a function");
    return;
  }
  // An unset value means the name was not found, hence a ReferenceError; other non-object kinds
  // get a TypeError.
  if (argc < 1 || arg[0].Kind() == VALUE_UNSET) JS_ThrowReferenceError("Trying to find a constructor which does not exist");
  else JS_ThrowTypeError("Trying to construct something which isn't an object");
}

// Works on the argument cell itself: its value is released and replaced with undefined.
BUILTIN(F_JSDelete) {
  if (argc > 0) {
    RValue_Free(&arg[0]);
    RValue_MakeUndefined(&arg[0]);
  }
  RValue_SetUndefined(&result);
}

// Both numbers default to -1 when the argument is not passed.
BUILTIN(F_JSTryHook) {
  Scriptobj_GetServices().tryHook(argc > 0 ? VXGI32(arg, 0) : -1, argc > 1 ? VXGI32(arg, 1) : -1);
}

BUILTIN(F_JSTryUnhook) { Scriptobj_GetServices().tryUnhook(); }

// Without an argument the value thrown is undefined, so JS_Throw is handed a valid RValue either
// way.
BUILTIN(F_JSThrow) {
  RValue v;
  RValue_MakeUndefined(&v);
  JS_Throw(argc > 0 ? &arg[0] : &v);
}

BUILTIN(F_JSFinishCatch) { JS_FinishCatch(); }
BUILTIN(F_JSFinishFinally) { JS_FinishFinally(&result); }

BUILTIN(F_JSScriptRef) {
  if (argc > 0) JS_NewScriptFunction(&result, VXGI32(arg, 0));
}

// The operands arrive reversed: arg[0] is the constructor on the right of the operator and arg[1]
// the value being tested.
BUILTIN(F_JSInstanceof) {
  if (argc < 2 || arg[1].Kind() == VALUE_UNSET) {
    JS_ThrowReferenceError("lhs of instanceof does not exist");
    return;
  }
  if (arg[0].Kind() == VALUE_UNSET) {
    JS_ThrowReferenceError("rhs of instanceof does not exist");
    return;
  }
  // Set before the remaining checks so that the early return for a null object already answers
  // false, and so that the last line can write the number alone.
  RValue_SetBool(&result, false);
  if (arg[0].Kind() != VALUE_OBJECT) {
    JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
    return;
  }
  VXObjectBase* c = arg[0].obj;
  if (!c) return;
  if (!JS_IsFunction(c)) {
    JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
    return;
  }
  CScriptRef* f = static_cast<CScriptRef*>(c);
  if (!f->callHook) {
    JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
    return;
  }
  // callHook is stored under another function type and is cast back to the one used for this test.
  // It answers 1 for an instance and 2 when the tested value is not an object; other answers count
  // as no.
  const int r = reinterpret_cast<int (*)(CScriptRef*, const RValue*)>(f->callHook)(f, &arg[1]);
  if (r == 2) {
    JS_ThrowTypeError("Left-hand side of instanceof is not an object");
    return;
  }
  result.real = r == 1 ? 1.0 : 0.0;
}

BUILTIN(F_JSThis) {
  RValue_Free(&result);
  RValue_MakeObjectRef(&result, Obj(self));
}

BUILTIN(F_JSNull) {
  RValue_Free(&result);
  RValue_MakeNull(&result);
}

BUILTIN(F_JSOther) {
  RValue_Free(&result);
  RValue_MakeObjectRef(&result, Obj(other));
}

BUILTIN(F_JSGlobalScope) {
  RValue_Free(&result);
  RValue_MakeObjectRef(&result, g_InstanceStorage.globalObject());
}

// Arguments come as name and value pairs. With argc 5 the pairs at 0 and 2 are stored and the lone
// arg[4] is ignored. A repeated name releases the earlier value, so the last one wins.
BUILTIN(F_JSNewObject) {
  RValue_Free(&result);
  JS_NewObject(&result);
  VXObjectBase* o = result.obj;
  GC_RootPush(o);
  for (int i = 0; i + 1 < argc; i += 2) {
    const char* name = RValue_GetCString(&arg[i]);
    const int32_t id = Code_Variable_FindSlot(o, name ? name : "");
    // A name that gets no slot drops its pair and the loop goes on with the next.
    if (id < 0) continue;
    RValue* slot = o->SlotPtr(id);
    RValue_Free(slot);
    RValue_Copy(slot, &arg[i + 1]);
    // Set after the copy, so the member gets full attributes whatever flags the argument carried.
    slot->flags = PROP_ALL;
    GC_ValueBarrier(o, &arg[i + 1]);
  }
  GC_RootPop();
}

// The setter comes first in the arguments: slot 0, the getter, is filled from arg[1] and slot 1,
// the setter, from arg[0]. A half that is not passed gets zero bits but still the accessor kind.
BUILTIN(F_JSNewProperty) {
  VXObjectBase* pair = JS_NewAccessorPair();
  for (int half = 0; half < 2; ++half) {
    const RValue* from = half == 0 ? (argc > 1 ? &arg[1] : nullptr) : (argc > 0 ? &arg[0] : nullptr);
    RValue& slot = pair->slots[half];
    slot.bits = from ? from->bits : 0;
    slot.flags = 0;
    slot.kind = VALUE_ACCESSOR;
    if (from && from->Kind() == VALUE_OBJECT && from->obj) GC_WriteBarrier(pair, from->obj);
  }
  RValue_Free(&result);
  RValue_MakeObjectRef(&result, pair);
}

// ---- for-in ----------------------------------------------------------------------------------------------
constexpr const char* kForInImbalance =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

// Undefined, null and unset have nothing to iterate, so the result stays undefined. The delete
// hook accepts that value but the next hook treats it as fatal, so the caller has to test it
// before stepping.
BUILTIN(F_JSForInIterator) {
  RValue_Free(&result);
  RValue_MakeUndefined(&result);
  if (argc < 1) return;
  const uint32_t k = arg[0].Kind();
  if (k == VALUE_UNDEFINED || k == VALUE_NULL || k == VALUE_UNSET) return;
  RValue o;
  RValue_MakeUndefined(&o);
  if (F_JS_ToObject(&o, &arg[0]) == JS_CANNOT) {
    RValue_Free(&o);
    JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
    return;
  }
  // The two flags ask for enumerable properties only and for the prototype chain to be walked as
  // well.
  result.ptr = new JS_PropertyIterator(o.obj, true, true);
  result.kind = VALUE_ITERATOR;
}

BUILTIN(F_JSForInIteratorGetNext) {
  if (argc < 1 || arg[0].Kind() != VALUE_ITERATOR || !arg[0].ptr) {
    Error_Fatal("%s", kForInImbalance);
    return;
  }
  RValue name;
  RValue_MakeUndefined(&name);
  RValue_Free(&result);
  if (static_cast<JS_PropertyIterator*>(arg[0].ptr)->Next(&name)) {
    // Hands the string over by plain assignment, which is why name is released only in the other
    // branch. An undefined result marks the end of the loop.
    result = name;
  } else {
    RValue_Free(&name);
    RValue_MakeUndefined(&result);
  }
}

BUILTIN(F_JSForInIteratorDelete) {
  // Undefined is let through for loops that had nothing to iterate. The argument is set to
  // undefined after the delete, so a second call on the same cell does nothing.
  if (argc < 1 || arg[0].Kind() == VALUE_UNDEFINED) return;
  if (arg[0].Kind() != VALUE_ITERATOR) {
    Error_Fatal("%s", kForInImbalance);
    return;
  }
  delete static_cast<JS_PropertyIterator*>(arg[0].ptr);
  arg[0].ptr = nullptr;
  RValue_MakeUndefined(&arg[0]);
}

}  // namespace

// Four of the names share F_JSFail, so a change to that routine reaches all of them. The strings
// are the contract with the calling scripts and must match exactly.
void JS_RegisterHooks() {
  Function_Add("$PRINT", F_JSPrint, 1);
  Function_Add("$FAIL", F_JSFail, 1);
  Function_Add("$ERROR", F_JSFail, 1);
  Function_Add("ERROR", F_JSFail, 1);
  Function_Add("testFailed", F_JSFail, 1);
  Function_Add("@@typeof@@", F_JSTypeof, 1);
  Function_Add("@@new@@", F_JSNew, 1);
  Function_Add("@@delete@@", F_JSDelete, 1);
  Function_Add("@@try_hook@@", F_JSTryHook, 2);
  Function_Add("@@try_unhook@@", F_JSTryUnhook, 0);
  Function_Add("@@throw@@", F_JSThrow, 1);
  Function_Add("@@finish_catch@@", F_JSFinishCatch, 0);
  Function_Add("@@finish_finally@@", F_JSFinishFinally, 0);
  Function_Add("@@script_ref@@", F_JSScriptRef, 0);
  Function_Add("@@instanceof@@", F_JSInstanceof, 2);
  Function_Add("@@This@@", F_JSThis, 0);
  Function_Add("@@Null@@", F_JSNull, 0);
  Function_Add("@@Other@@", F_JSOther, 0);
  Function_Add("@@GlobalScope@@", F_JSGlobalScope, 0);
  JS_RegisterArrayLiteral();
  Function_Add("@@NewObject@@", F_JSNewObject, 0);
  Function_Add("@@NewProperty@@", F_JSNewProperty, 0);
  Function_Add("@@ForInIterator@@", F_JSForInIterator, 0);
  Function_Add("@@ForInIteratorGetNext@@", F_JSForInIteratorGetNext, 0);
  Function_Add("@@ForInIteratorDelete@@", F_JSForInIteratorDelete, 0);
}
