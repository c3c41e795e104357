// The runtime hooks as game code calls them through the builtin table: typeof, object and
// accessor literals, for-in over own and inherited names, and the errors new and
// instanceof raise (no handler runs here: the error is recorded quietly and stays the
// pending exception).
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "scriptobj_fixture.h"
#include "support/builtin_call.h"

namespace {

// Calls the "@@" hooks by name and checks what comes back. SetUp registers them only when typeof
// is not found yet, so the tests can share one builtin table. A test wraps objects and text with
// Obj and Str, sends them through Call, and looks at the result's kind and value. For a hook that
// raises, the outcome is read from the pending exception through PendingMessage instead.
class HooksTest : public ScriptObjTest {
protected:
  void SetUp() override {
    ScriptObjTest::SetUp();
    int32_t id;
    if (!Function_Find("@@typeof@@", &id)) JS_RegisterHooks();
  }
  // Frees every argument once the builtin has returned, so a caller that still needs a value
  // afterwards must pass a copy of it.
  static RValue Call(const char* name, std::vector<RValue> args) {
    RValue r = testsupport::CallBuiltin(name, args);
    for (RValue& a : args) RValue_Free(&a);
    return r;
  }
  static RValue Obj(VXObjectBase* o) {
    RValue v;
    RValue_MakeObjectRef(&v, o);
    return v;
  }
  static RValue Str(const char* s) {
    RValue v;
    RValue_MakeString(&v, s);
    return v;
  }
  // The message of the pending exception (an error object).
  static std::string PendingMessage() {
    const RValue* e = JS_Exception();
    // With no error object pending the answer is an empty string, so a missing error shows up as a
    // failed comparison of texts.
    if (e->Kind() != VALUE_OBJECT || !e->obj) return "";
    RValue m;
    JS_GetProperty(e->obj, &m, "message");
    std::string text = Text(m);
    RValue_Free(&m);
    return text;
  }
};

TEST_F(HooksTest, TypeofNamesEveryKind) {
  RValue fn = Obj(JS_NewBuiltinFunction([](RValue&, CInstance*, CInstance*, int, RValue*) {}, 0));
  RValue st = Obj(Struct({})), nul, unset, arr, b, s = Str("x"), i;
  RValue_MakeNull(&nul);
  RValue_MakeUnset(&unset);
  RValue_MakeArray(&arr);
  RValue_MakeBool(&b, true);
  RValue_MakeInt32(&i, 3);
  // Null counts as "object", an unset value as "undefined", and a raw array, which is not a script
  // object, as "[[unknown]]".
  const std::pair<RValue, const char*> cases[] = {{fn, "function"}, {st, "object"},    {nul, "object"},
                                                  {unset, "undefined"}, {arr, "[[unknown]]"}, {b, "boolean"},
                                                  {s, "string"}, {i, "number"}};
  for (const auto& [value, name] : cases) {
    RValue copy;
    // Call frees what it is given, so it gets a copy and the table's own value stays usable.
    RValue_Copy(&copy, &value);
    RValue r = Call("@@typeof@@", {copy});
    EXPECT_EQ(Text(r), name);
    RValue_Free(&r);
  }
  RValue_Free(&arr);
  RValue_Free(&s);
}

TEST_F(HooksTest, ObjectLiteralsKeepTheLastOfRepeatedNames) {
  RValue one, two;
  RValue_MakeReal(&one, 1);
  RValue_MakeReal(&two, 2);
  // Arguments alternate name and value: "a" is given 1 and then 2, and the member ends up as 2
  // with all attributes set.
  RValue r = Call("@@NewObject@@", {Str("a"), one, Str("a"), two});
  ASSERT_EQ(r.Kind(), VALUE_OBJECT);
  RValue own;
  JS_GetOwnProperty(r.obj, &own, "a");
  EXPECT_EQ(own.real, 2);
  EXPECT_EQ(own.flags, PROP_ALL);
  // The second argument is the getter, the first is left a null object. Reading "five" below runs
  // the function, which answers 5.
  RValue pair = Call("@@NewProperty@@", {Obj(nullptr), Obj(JS_NewBuiltinFunction([](RValue& out, CInstance*, CInstance*, int, RValue*) {
                                                            RValue_SetReal(&out, 5);
                                                          }, 0))});
  ASSERT_TRUE(JS_IsAccessorPair(&pair));
  // JS_DefineProperty takes the member's attributes from the value's flags, so they are set on the
  // pair before it is defined.
  pair.flags = PROP_ALL;
  JS_DefineProperty(r.obj, "five", &pair, false);
  EXPECT_EQ(Number(r.obj, "five"), 5);
}

TEST_F(HooksTest, ForInWalksOwnThenInheritedNamesOnce) {
  VXObjectBase* proto = Struct({{"p", 1}, {"shared", 2}});
  VXObjectBase* o = Struct({{"shared", 3}});
  // "shared" is on both objects and must be listed once, at the own object's turn, which leaves
  // only "p" to come from the prototype.
  o->prototype = proto;
  RValue it = Call("@@ForInIterator@@", {Obj(o)});
  ASSERT_EQ(it.Kind(), VALUE_ITERATOR);
  std::vector<std::string> names;
  for (;;) {
    RValue copy = it;
    std::vector<RValue> args{copy};
    // Calls the builtin directly rather than through Call, which would free the iterator after the
    // first step. Any result that is not a string ends the walk.
    RValue name = testsupport::CallBuiltin("@@ForInIteratorGetNext@@", args);
    if (name.Kind() != VALUE_STRING) break;
    names.push_back(Text(name));
    RValue_Free(&name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"shared", "p"}));
  Call("@@ForInIteratorDelete@@", {it});
  RValue u;
  RValue_MakeUndefined(&u);
  EXPECT_EQ(Call("@@ForInIterator@@", {u}).Kind(), VALUE_UNDEFINED);
}

TEST_F(HooksTest, NewAndInstanceofRaiseTheirErrors) {
  QuietErrorScope quiet;
  RValue five;
  RValue_MakeReal(&five, 5);
  struct Case {
    const char* hook;
    std::vector<RValue> args;
    const char* message;
  } cases[] = {
      {"@@new@@", {five}, "Trying to construct something which isn't an object"},
      {"@@new@@", {Obj(Struct({}))}, "Trying to construct something that isn't a function"},
      {"@@instanceof@@", {Obj(Struct({})), Obj(Struct({}))}, "Trying to find instances of something which isn't a function (2)"},
      {"@@instanceof@@", {five, Obj(Struct({}))}, "Trying to look for instances of something which isn't an object"},
  };
  for (Case& c : cases) {
    RValue r = Call(c.hook, c.args);
    // The four messages all differ, so a hook that raised nothing would leave the previous row's
    // text pending and fail here.
    EXPECT_EQ(PendingMessage(), c.message) << c.hook;
    RValue_Free(&r);
  }
  // new of a script-less function object gives a plain object; instanceof walks the chain.
  RValue ctor = Obj(JS_NewBuiltinFunction([](RValue&, CInstance*, CInstance*, int, RValue*) {}, 0));
  VXObjectBase* proto = Struct({});
  // The constructor's prototype slot and the instance's prototype must hold the same object, since
  // that match is what instanceof looks for. The constructor is passed first, the instance second.
  RValue_MakeObjectRef(JS_InternalSlot(ctor.obj, JS_SLOT_PROTOTYPE), proto);
  VXObjectBase* instance = Struct({});
  instance->prototype = proto;
  RValue yes = Call("@@instanceof@@", {ctor, Obj(instance)});
  EXPECT_EQ(yes.Kind(), VALUE_BOOL);
  EXPECT_EQ(yes.real, 1.0);
}

}  // namespace
