// The object model: define with attributes, delete, descriptors, enumeration order and
// shadowing, [[Put]] through setters and read-only inherited members, and the Object
// built-in's functions.
#include <algorithm>
#include <string>
#include <vector>

#include "scriptobj_fixture.h"

namespace {

// Exercises the object functions directly, without running any script. Objects come from Struct or
// JS_NewPlainObject, and Num makes a value whose flags carry the attributes that JS_DefineProperty
// applies. Results are checked in two ways: JS_GetOwnProperty shows a member's flags, or an unset
// value when the object itself lacks it, while Number goes through JS_Get and so also runs getters
// and searches prototypes. Names gathers what the property iterator yields, with or without the
// prototype chain.
class ObjectModelTest : public ScriptObjTest {
protected:
  static RValue Num(double d, uint32_t flags) {
    RValue v;
    RValue_MakeReal(&v, d);
    v.flags = flags;
    return v;
  }
  static std::vector<std::string> Names(VXObjectBase* o, bool walk) {
    std::vector<std::string> out;
    JS_PropertyIterator it(o, true, walk);
    RValue name;
    RValue_MakeUndefined(&name);
    while (it.Next(&name)) {
      out.push_back(Text(name));
      // The text has been copied into the list by now, so the name can be freed before the next
      // step fills it again.
      RValue_Free(&name);
    }
    return out;
  }
};

TEST_F(ObjectModelTest, DefineFollowsTheAttributeRules) {
  struct Case {
    const char* what;
    uint32_t currentFlags;  // 0xff: no current property
    double current;
    bool extensible;
    double value;
    uint32_t flags;
    bool throwFlag;
    // 1 means the definition was accepted, 0 that it was refused, and 2 that it was refused with
    // the throw flag set.
    int result;
    // -12345 is what Number returns for anything but a number; here it shows that the refused
    // member was not created.
    double after;
  } cases[] = {
      {"new member on an extensible object", 0xff, 0, true, 5, PROP_ALL, false, 1, 5},
      {"new member on a sealed object", 0xff, 0, false, 5, PROP_ALL, true, 2, -12345},
      {"same value and flags", PROP_ALL, 3, true, 3, PROP_ALL, true, 1, 3},
      {"non-configurable made configurable", PROP_WRITABLE, 3, true, 3, PROP_ALL, true, 2, 3},
      {"refusal without the throw flag", PROP_WRITABLE, 3, true, 3, PROP_ALL, false, 0, 3},
      {"read-only value changed", PROP_ENUMERABLE, 3, true, 4, PROP_ENUMERABLE, false, 0, 3},
      {"read-only, same value", PROP_ENUMERABLE, 3, true, 3, PROP_ENUMERABLE, false, 1, 3},
      {"writable value changed", PROP_WRITABLE | PROP_ENUMERABLE, 3, true, 4, PROP_WRITABLE | PROP_ENUMERABLE, false, 1, 4},
  };
  // For example, a member of 3 with only PROP_ENUMERABLE refuses the value 4, returns 0 and stays
  // 3. With PROP_WRITABLE added, the same change returns 1 and leaves 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VXObjectBase* o = JS_NewPlainObject();
    if (c.currentFlags != 0xff) o->AddMemberReal("p", c.current, c.currentFlags);
    // Extensibility goes last, because an object that is not extensible ignores AddMember calls
    // for new names and "p" would never exist.
    if (!c.extensible) o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    RValue v = Num(c.value, c.flags);
    EXPECT_EQ(JS_DefineProperty(o, "p", &v, c.throwFlag), c.result);
    EXPECT_EQ(Number(o, "p"), c.after);
  }
}

TEST_F(ObjectModelTest, AnUndefinedMemberCountsAsAbsentWhenDefinedAnew) {
  VXObjectBase* o = JS_NewPlainObject();
  RValue u;
  RValue_MakeUndefined(&u);
  o->AddMemberValue("p", &u, 0);  // not configurable, not writable
  RValue v = Num(9, PROP_ALL);
  // With flags 0 an existing member would refuse this change. It is accepted because the current
  // value is undefined, and the new value brings its own flags with it.
  EXPECT_EQ(JS_DefineProperty(o, "p", &v, true), 1);
  RValue own;
  JS_GetOwnProperty(o, &own, "p");
  EXPECT_EQ(own.real, 9);
  EXPECT_EQ(own.flags, PROP_ALL);
  o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
  o->AddMemberValue("q", &u, 0);  // ignored: not extensible
  EXPECT_EQ(JS_DefineProperty(o, "q", &v, false), 0);
}

TEST_F(ObjectModelTest, DeleteRemovesConfigurableMembersOnly) {
  VXObjectBase* o = Struct({{"a", 1}});
  // Only PROP_WRITABLE is set, so the member is not configurable: deleting it answers false and
  // its value stays 2.
  o->AddMemberReal("fixed", 2, PROP_WRITABLE);
  RValue out;
  JS_DeleteProperty(o, &out, "a", false);
  EXPECT_EQ(out.Kind(), VALUE_BOOL);
  EXPECT_EQ(out.real, 1.0);
  RValue gone;
  JS_GetProperty(o, &gone, "a");
  // A deleted member reads as unset, which is a different kind from a member that holds undefined.
  EXPECT_EQ(gone.Kind(), VALUE_UNSET);
  JS_DeleteProperty(o, &out, "fixed", false);
  EXPECT_EQ(out.real, 0.0);
  EXPECT_EQ(Number(o, "fixed"), 2);
  // Deleting a name that does not exist counts as success and answers true.
  JS_DeleteProperty(o, &out, "never_named_anywhere", false);
  EXPECT_EQ(out.real, 1.0);
}

TEST_F(ObjectModelTest, DeletingAnArrayElementLeavesTheLength) {
  RValue a;
  JS_NewArray(&a, 8);
  VXObjectBase* store = JS_ElementStore(a.obj);
  ASSERT_NE(store, nullptr);
  for (int i = 0; i < 5; ++i) RValue_MakeReal(&store->slots[i], i);
  // The slots were written straight into the store, so the count has to be set by hand; the length
  // getter reports this 5.
  store->slotCount = 5;
  RValue out;
  JS_DeleteProperty(a.obj, &out, "2", false);
  EXPECT_EQ(out.real, 1.0);
  // The element becomes undefined in place; later elements do not move down and the count stays 5.
  EXPECT_EQ(store->slots[2].Kind(), VALUE_UNDEFINED);
  // Index 7 lies past the five elements and answers false, unlike a missing name on a plain
  // object, which answers true.
  JS_DeleteProperty(a.obj, &out, "7", false);
  EXPECT_EQ(out.real, 0.0);
  EXPECT_EQ(Number(a.obj, "length"), 5);  // through the length getter
}

TEST_F(ObjectModelTest, EnumerationYieldsOwnNamesThenElementsThenUnshadowedInherited) {
  VXObjectBase* proto = Struct({{"shared", 1}, {"inherited", 2}});
  VXObjectBase* o = Struct({{"own", 3}, {"shared", 4}});
  o->prototype = proto;
  o->AddMemberReal("hidden", 5, PROP_HIDDEN);
  // This member has every attribute set, so it can only be left out because of its bracketed name,
  // whereas "hidden" is left out because of its flags.
  o->AddMemberReal("[[Internal]]", 6, PROP_ALL);
  // Own names come in the variable map's order; inherited ones follow.
  std::vector<std::string> own = Names(o, false);
  std::sort(own.begin(), own.end());
  EXPECT_EQ(own, (std::vector<std::string>{"own", "shared"}));
  const std::vector<std::string> all = Names(o, true);
  // Three names remain: "own", "shared" and "inherited". The prototype's "shared" is shadowed by
  // the object's own and is not repeated.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2], "inherited");
}

TEST_F(ObjectModelTest, DescriptorsRoundTripAndRejectMixedKinds) {
  VXObjectBase* o = Struct({});
  o->AddMemberReal("x", 4, PROP_ENUMERABLE);
  RValue own, desc, back;
  JS_GetOwnProperty(o, &own, "x");
  JS_FromPropertyDescriptor(&desc, &own);
  EXPECT_EQ(Number(desc.obj, "value"), 4);
  // JS_ToPropertyDescriptor returns 0 on success and 1 when the value is refused. The round trip
  // must keep both the value 4 and the single attribute PROP_ENUMERABLE.
  ASSERT_EQ(JS_ToPropertyDescriptor(&back, &desc), 0);
  EXPECT_EQ(back.real, 4);
  EXPECT_EQ(back.flags, PROP_ENUMERABLE);
  // {value: 1, get: f} and {get: 5} are no descriptors.
  VXObjectBase* mixed = Struct({{"value", 1}});
  mixed->AddMemberObject("get", JS_NewBuiltinFunction([](RValue&, CInstance*, CInstance*, int, RValue*) {}, 0), PROP_ALL);
  RValue m;
  RValue_MakeObjectRef(&m, mixed);
  EXPECT_EQ(JS_ToPropertyDescriptor(&back, &m), 1);
  RValue_MakeObjectRef(&m, Struct({{"get", 5}}));
  EXPECT_EQ(JS_ToPropertyDescriptor(&back, &m), 1);
  RValue five;
  RValue_MakeReal(&five, 5);
  // A value that is not an object at all is refused in the same way.
  EXPECT_EQ(JS_ToPropertyDescriptor(&back, &five), 1);
}

// Kept at namespace scope so that the setter, a lambda without captures, can write to it.
double g_setterSaw = 0;

TEST_F(ObjectModelTest, PutCallsInheritedSettersAndHonoursInheritedReadOnlyMembers) {
  VXObjectBase* proto = Struct({});
  proto->AddMemberReal("fixed", 1, PROP_ENUMERABLE);
  RValue pair;
  RValue_MakeObjectRef(&pair, JS_NewBuiltinAccessor([](RValue&, CInstance*, CInstance*, int, RValue*) {},
                                                    [](RValue&, CInstance*, CInstance*, int argc, RValue* args) {
                                                      if (argc > 0) g_setterSaw = args[0].real;
                                                    }));
  proto->AddMemberValue("acc", &pair, PROP_ALL);
  VXObjectBase* o = Struct({});
  o->prototype = proto;
  // The flags are 0 on purpose: the member that JS_Put adds as "fresh" still gets PROP_ALL, so a
  // put does not take attributes from the value.
  RValue v = Num(8, 0);
  EXPECT_EQ(JS_Put(o, &v, "acc", false), 1);
  EXPECT_EQ(g_setterSaw, 8);
  RValue own;
  JS_GetOwnProperty(o, &own, "acc");
  EXPECT_EQ(own.Kind(), VALUE_UNSET);  // nothing added
  // "fixed" exists only on the prototype and is not writable. That alone blocks the put, although
  // the object itself is extensible and has no such member.
  EXPECT_FALSE(JS_CanPut(o, "fixed"));
  EXPECT_EQ(JS_Put(o, &v, "fixed", false), 0);
  EXPECT_EQ(JS_Put(o, &v, "fresh", false), 1);
  JS_GetOwnProperty(o, &own, "fresh");
  EXPECT_EQ(own.flags, PROP_ALL);
}

TEST_F(ObjectModelTest, TheObjectBuiltInFreezesKeysAndNamesClasses) {
  RValue global;
  RValue_MakeUndefined(&global);
  // Must run before Struct, because a plain object gets its prototype from g_JS.objectPrototype
  // when it is created.
  JS_InitBuiltins();
  ASSERT_NE(g_JS.objectPrototype, nullptr);
  VXObjectBase* o = Struct({{"a", 1}, {"b", 2}});
  // The hidden member separates the two functions below: keys counts "a" and "b",
  // getOwnPropertyNames also counts "c".
  o->AddMemberReal("c", 3, PROP_HIDDEN);
  EXPECT_EQ(o->prototype, g_JS.objectPrototype);
  RValue self, result, fn;
  RValue_MakeObjectRef(&self, o);
  RValue_MakeUndefined(&result);
  // toString through the prototype: "[object Object]".
  JS_Get(o, &fn, "toString");
  ASSERT_EQ(JS_Call(o, &result, &fn, 0, nullptr), 0);
  EXPECT_EQ(Text(result), "[object Object]");
  // Object.keys / getOwnPropertyNames count 2 and 3 names.
  RValue object;
  // The Object function is reached through its prototype's "constructor" member, so no global
  // object has to be searched.
  JS_GetProperty(g_JS.objectPrototype, &object, "constructor");
  ASSERT_TRUE(JS_IsCallable(&object));
  for (auto [name, count] : {std::pair<const char*, double>{"keys", 2}, {"getOwnPropertyNames", 3}}) {
    JS_Get(object.obj, &fn, name);
    RValue_SetUndefined(&result);
    JS_Call(object.obj, &result, &fn, 1, &self);
    ASSERT_EQ(result.Kind(), VALUE_OBJECT) << name;
    EXPECT_EQ(Number(result.obj, "length"), count) << name;
  }
  JS_Get(object.obj, &fn, "freeze");
  JS_Call(object.obj, &result, &fn, 1, &self);
  JS_Get(object.obj, &fn, "isFrozen");
  JS_Call(object.obj, &result, &fn, 1, &self);
  EXPECT_EQ(result.Kind(), VALUE_BOOL);
  EXPECT_EQ(result.real, 1.0);
  RValue v = Num(9, PROP_ALL);
  // After the freeze even an existing member refuses a put: the result is 0 and "a" keeps the
  // value 1.
  EXPECT_EQ(JS_Put(o, &v, "a", false), 0);
  EXPECT_EQ(Number(o, "a"), 1);
}

}  // namespace
