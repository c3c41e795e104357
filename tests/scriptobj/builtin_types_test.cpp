// The built-in types as scripts meet them: values read from the global object, methods
// found on their prototypes and called with a this. Arrays, strings, patterns, numbers,
// Math, JSON, functions, Boolean and error objects, the global functions and dates.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/instance_storage.h"
#include "core/random.h"
#include "core/script_objects.h"
#include "core/value_makers.h"
#include "gamedata/game_options.h"
#include "scriptobj_fixture.h"
#include "core/variables.h"
#include "shell/builtin_variables.h"
#include "support/builtin_call.h"

namespace {

using coretest::Num;
using coretest::Str;

// The global object of the running test. Its address is a collector root, so whichever object it
// points to stays alive; it is null between tests.
VXObjectBase* g_testGlobal = nullptr;

class BuiltinTypesTest : public ScriptObjTest {
protected:
  void SetUp() override {
    ScriptObjTest::SetUp();
    int32_t id;
    // The hooks outlive a single test. Finding @@typeof@@ among the functions means they are
    // already registered.
    if (!Function_Find("@@typeof@@", &id)) JS_RegisterHooks();
    // SetUp runs for every test, but the root is the address of the variable, so adding it once
    // covers each new global object.
    static bool rooted = false;
    if (!rooted) {
      rooted = true;
      GC_AddRootObject(&g_testGlobal);
    }
    g_testGlobal = JS_NewPlainObject();
    // Starts from the hooks already installed and replaces globalObject alone, so the rest of the
    // storage keeps working.
    InstanceStorage c = g_InstanceStorage;
    c.globalObject = []() { return g_testGlobal; };
    InstanceStorage_Set(c);
    // Has to follow the new global object and its hook, because the helpers below look the
    // constructors, Math and JSON up on that object.
    JS_InitBuiltins();
    // Drops any exception left pending, so that PendingMessage reports only what this test raised.
    JS_FinishCatch();
  }
  void TearDown() override {
    JS_FinishCatch();
    ScriptObjTest::TearDown();
    // Cleared last; from then on the root no longer holds the finished test's objects.
    g_testGlobal = nullptr;
  }

  static RValue Undef() {
    RValue v;
    RValue_MakeUndefined(&v);
    return v;
  }
  static RValue Obj(VXObjectBase* o) {
    RValue v;
    RValue_MakeObjectRef(&v, o);
    return v;
  }

  // A global's value (a constructor, Math, JSON ...).
  static RValue Global(const char* name) {
    RValue v;
    JS_Get(g_testGlobal, &v, name);
    return v;
  }

  // this.name(args...) with this made an object first (a text becomes a String object).
  static RValue Method(const RValue& thisValue, const char* name, std::vector<RValue> args = {}) {
    RValue self;
    RValue_MakeUnset(&self);
    // A primitive this is wrapped here, so methods are found on its prototype. The lookup and the
    // call then both use self.obj.
    F_JS_ToObject(&self, &thisValue);
    RValue fn, r;
    JS_Get(self.obj, &fn, name);
    RValue_MakeUndefined(&r);
    // An EXPECT and not an ASSERT, because an ASSERT cannot be used in a function that returns a
    // value. The name tells which method was not found.
    EXPECT_TRUE(JS_IsCallable(&fn)) << name;
    // The wrapper made for a text may be referred to by nothing else, so it is rooted while the
    // method allocates.
    GC_RootPush(self.obj);
    JS_Call(self.obj, &r, &fn, static_cast<int>(args.size()), args.data());
    GC_RootPop();
    // The argument values end here, so a caller passes temporaries and does not free them itself.
    for (RValue& a : args) RValue_Free(&a);
    RValue_Free(&fn);
    RValue_Free(&self);
    return r;
  }

  // new Name(args...)
  static RValue New(const char* name, std::vector<RValue> args = {}) {
    RValue ctor = Global(name);
    RValue r;
    RValue_MakeUndefined(&r);
    // A global that is not an object has no construct entry. That is reported with its name, and
    // the result then stays undefined.
    JSConstruct entry = ctor.Kind() == VALUE_OBJECT ? JS_ConstructEntry(static_cast<CScriptRef*>(ctor.obj)) : nullptr;
    EXPECT_NE(entry, nullptr) << name;
    if (entry) entry(r, static_cast<CScriptRef*>(ctor.obj), nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) RValue_Free(&a);
    RValue_Free(&ctor);
    return r;
  }

  // The method called on a text value, which goes with the call.
  static RValue TextMethod(const char* text, const char* name, std::vector<RValue> args = {}) {
    RValue self = Str(text);
    RValue r = Method(self, name, std::move(args));
    // The method's result must not depend on this value any more, since the text is freed before
    // the result is returned.
    RValue_Free(&self);
    return r;
  }

  // Name.fn(args...) on a global object or constructor.
  static RValue Static(const char* object, const char* fn, std::vector<RValue> args = {}) {
    RValue o = Global(object);
    RValue r = Method(o, fn, std::move(args));
    RValue_Free(&o);
    return r;
  }

  static RValue Array(std::vector<RValue> items) {
    // Builds the array through the same builtin that array literals are tested with elsewhere
    // here, then frees the item values passed in.
    RValue r = testsupport::CallBuiltin("@@NewArray@@", items);
    for (RValue& a : items) RValue_Free(&a);
    return r;
  }

  // Uses the script-level join, so undefined shows as an empty text ("a-b-") while a hole does not
  // show at all ("1,3").
  static std::string Join(const RValue& array, const char* separator = ",") {
    RValue r = Method(array, "join", {Str(separator)});
    std::string t = Text(r);
    RValue_Free(&r);
    return t;
  }

  // Consumes the value it is given: both v and its text form are freed, so a result can be passed
  // in directly and must not be freed again.
  static std::string TextOf(RValue v) {
    RValue t;
    RValue_MakeUnset(&t);
    JS_ToString(&t, &v);
    std::string s = Text(t);
    RValue_Free(&t);
    RValue_Free(&v);
    return s;
  }

  // Reads the message without clearing the exception, which stays pending until JS_FinishCatch.
  // Nothing pending, or a thrown value that is not an object, gives an empty text.
  static std::string PendingMessage() {
    const RValue* e = JS_Exception();
    if (!JS_ExceptionPending() || e->Kind() != VALUE_OBJECT || !e->obj) return "";
    RValue m;
    JS_GetProperty(e->obj, &m, "message");
    std::string text = Text(m);
    RValue_Free(&m);
    return text;
  }

  // A script-visible function from a native routine.
  static RValue Fn(JSBuiltin routine, int32_t length = 0) { return Obj(JS_NewBuiltinFunction(routine, length)); }

  // No handler runs here: a thrown error is recorded quietly and stays the pending one.
  QuietErrorScope quiet_;
};

// ---- arrays ----------------------------------------------------------------------------------------------------

// Descending by the "k" member: a comparator built from a native routine.
void ByKeyDescending(RValue& result, CInstance*, CInstance*, int, RValue* arg) {
  RValue a, b;
  JS_Get(arg[0].obj, &a, "k");
  JS_Get(arg[1].obj, &b, "k");
  // A positive answer puts the second argument first: for keys 1 and 9 it is 8, so 9 lands before
  // 1.
  RValue_SetReal(&result, b.real - a.real);
}

TEST_F(BuiltinTypesTest, SortOrdersByTheComparatorAndPutsUndefinedLastWithoutOne) {
  RValue numbers = Array({Num(3), Num(10), Num(1), Num(2)});
  RValue sorted = Method(numbers, "sort");
  EXPECT_EQ(Join(sorted), "1,10,2,3");  // text order by default
  RValue_Free(&sorted);
  RValue withUndefined = Array({Str("b"), Undef(), Str("a")});
  // Sort changes the array in place, so its answer is dropped at once and the checks look at
  // withUndefined itself.
  RValue_Free(&(sorted = Method(withUndefined, "sort")));
  RValue last;
  JS_Get(withUndefined.obj, &last, "2");
  EXPECT_EQ(last.Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Join(withUndefined, "-"), "a-b-");
  // Structs by a member through a comparator function: every key lands in order.
  std::vector<RValue> items;
  // Seven records in mixed order, so that the result cannot come out right by leaving them as they
  // are or by simply reversing them.
  for (double k : {5.0, 1.0, 9.0, 3.0, 7.0, 2.0, 8.0}) items.push_back(Obj(Struct({{"k", k}})));
  RValue records = Array(items);
  RValue_Free(&(sorted = Method(records, "sort", {Fn(ByKeyDescending)})));
  std::vector<double> keys;
  // Reads the slots of the element store directly, which checks where each record landed without
  // going through another array method.
  for (int i = 0; i < 7; ++i) keys.push_back(Number(JS_ElementStore(records.obj)->slots[i].obj, "k"));
  EXPECT_EQ(keys, (std::vector<double>{9, 8, 7, 5, 3, 2, 1}));
  // A comparator that is not callable is refused.
  RValue_Free(&(sorted = Method(numbers, "sort", {Num(1)})));
  EXPECT_EQ(PendingMessage(), "Could not call comparison function from Array.prototype.sort");
  RValue_Free(&numbers);
  RValue_Free(&withUndefined);
  RValue_Free(&records);
}

TEST_F(BuiltinTypesTest, ElementsLengthAndHolesFollowTheStore) {
  RValue a = New("Array");
  RValue five = Num(7);
  // The name refers to the index: 7 is written at 5. The empty store grows to six slots, with 0 to
  // 3 undefined, 4 unset and 5 holding the value.
  JS_Put(a.obj, &five, "5", false);
  VXObjectBase* store = JS_ElementStore(a.obj);
  EXPECT_EQ(store->slotCount, 6);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(store->slots[i].Kind(), VALUE_UNDEFINED) << i;
  EXPECT_EQ(store->slots[4].Kind(), VALUE_UNSET);  // the slot just below keeps its hole
  EXPECT_EQ(Number(a.obj, "length"), 6);
  RValue three = Num(3);
  // Writing length cuts the array: six elements become three.
  JS_Put(a.obj, &three, "length", false);
  EXPECT_EQ(Number(a.obj, "length"), 3);
  RValue_Free(&a);

  RValue holes = Array({Num(1), Num(2), Num(3)});
  RValue out;
  JS_DeleteProperty(holes.obj, &out, "1", true);
  // Sets the slot to unset by hand, so the test has a certain hole whatever the delete left in it.
  JS_ElementStore(holes.obj)->slots[1].kind = VALUE_UNSET;  // a hole inside the length
  EXPECT_EQ(Join(holes), "1,3");
  RValue other = Array({Num(3), Num(4)});
  JS_ElementStore(other.obj)->slots[0].kind = VALUE_UNSET;
  // Joins [1, hole, 3], the number 2 and [hole, 4]. Both holes are skipped, which leaves four
  // elements.
  RValue joined = Method(holes, "concat", {Num(2), other});
  EXPECT_EQ(Join(joined), "1,3,2,4");  // holes close up, the number became text
  RValue_Free(&joined);
  RValue_Free(&holes);
  RValue_Free(&out);
}

TEST_F(BuiltinTypesTest, ChangingMethodsAnswerTheirResultAndLeaveTheArrayChanged) {
  struct Case {
    const char* method;
    std::vector<double> args;
    const char* answer;  // the result as text
    const char* after;   // the array joined afterwards
  } cases[] = {
      {"push", {9}, "5", "1,2,3,4,9"},      {"push", {8, 9}, "6", "1,2,3,4,8,9"},
      {"pop", {}, "4", "1,2,3"},            {"shift", {}, "1", "2,3,4"},
      {"unshift", {7, 8}, "6", "7,8,1,2,3,4"}, {"reverse", {}, "4,3,2,1", "4,3,2,1"},
      {"slice", {1, -1}, "2,3", "1,2,3,4"}, {"splice", {1, 2, 9}, "2,3", "1,9,4"},
      {"indexOf", {3}, "2", "1,2,3,4"},     {"indexOf", {3, -1}, "-1", "1,2,3,4"},
      {"lastIndexOf", {1}, "0", "1,2,3,4"},
  };
  // Each case gets a fresh 1,2,3,4 because most methods change it. For example, splice from 1 with
  // count 2 and item 9 answers 2,3 and leaves 1,9,4, while slice(1, -1) stops before the last
  // element and changes nothing. indexOf(3, -1) starts at index 3, past the match at 2.
  for (const Case& c : cases) {
    RValue a = Array({Num(1), Num(2), Num(3), Num(4)});
    std::vector<RValue> args;
    for (double d : c.args) args.push_back(Num(d));
    RValue r = Method(a, c.method, args);
    // TextOf frees r, so only the array is left to free at the end of the case.
    EXPECT_EQ(TextOf(r), c.answer) << c.method;
    EXPECT_EQ(Join(a), c.after) << c.method;
    RValue_Free(&a);
  }
  RValue empty = Array({});
  RValue popped = Method(empty, "pop");
  EXPECT_EQ(popped.Kind(), VALUE_UNDEFINED);
  RValue_Free(&empty);
}

void IsEven(RValue& result, CInstance*, CInstance*, int, RValue* arg) { RValue_SetBool(&result, std::fmod(arg[0].real, 2) == 0); }
void Twice(RValue& result, CInstance*, CInstance*, int, RValue* arg) { RValue_SetReal(&result, arg[0].real * 2); }
// For reduce, the first argument is the value so far and the second the current element.
void Sum(RValue& result, CInstance*, CInstance*, int, RValue* arg) { RValue_SetReal(&result, arg[0].real + arg[1].real); }

TEST_F(BuiltinTypesTest, CallbackMethodsWalkTheElements) {
  RValue a = Array({Num(1), Num(2), Num(3), Num(4)});
  EXPECT_EQ(TextOf(Method(a, "every", {Fn(IsEven)})), "false");
  EXPECT_EQ(TextOf(Method(a, "some", {Fn(IsEven)})), "true");
  EXPECT_EQ(Join(Method(a, "map", {Fn(Twice)})), "2,4,6,8");
  EXPECT_EQ(Join(Method(a, "filter", {Fn(IsEven)})), "2,4");
  // Without a start value the walk begins with the first element: 1+2+3+4 is 10. The next call
  // starts at 5 and reaches 15.
  EXPECT_EQ(TextOf(Method(a, "reduce", {Fn(Sum)})), "10");
  EXPECT_EQ(TextOf(Method(a, "reduceRight", {Fn(Sum), Num(5)})), "15");
  RValue empty = Array({});
  // With no elements the callback has nothing to test: every answers true, some answers false and
  // reduce gives back its start value, 7.
  EXPECT_EQ(TextOf(Method(empty, "every", {Fn(IsEven)})), "true");
  EXPECT_EQ(TextOf(Method(empty, "some", {Fn(IsEven)})), "false");
  EXPECT_EQ(TextOf(Method(empty, "reduce", {Fn(Sum), Num(7)})), "7");
  RValue none = Method(a, "forEach", {Num(1)});
  // The message speaks of a comparison function although forEach takes a plain callback; the text
  // is matched as it stands.
  EXPECT_EQ(PendingMessage(), "Could not call comparison function from Array.prototype.forEach");
  RValue isArray = Static("Array", "isArray", {Obj(a.obj)});
  EXPECT_EQ(TextOf(isArray), "true");
  RValue_Free(&none);
  RValue_Free(&a);
  RValue_Free(&empty);
}

// ---- strings and patterns ----------------------------------------------------------------------------------------
std::vector<std::string> Elements(RValue array) {
  std::vector<std::string> out;
  // Anything without an element store gives an empty list, so here a failed call looks the same as
  // an empty array.
  if (VXObjectBase* store = array.Kind() == VALUE_OBJECT ? JS_ElementStore(array.obj) : nullptr)
    for (int32_t i = 0; i < store->slotCount; ++i) {
      const char* t = RValue_GetCString(&store->slots[i]);
      // Slots without text get a marker, which keeps an undefined element apart from an empty
      // string.
      out.push_back(t ? t : store->slots[i].Kind() == VALUE_UNDEFINED ? "<undefined>" : "<?>");
    }
  RValue_Free(&array);
  return out;
}

TEST_F(BuiltinTypesTest, SplitTakesTextsAndPatterns) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Elements(TextMethod("a,b,,c", "split", {Str(",")})), (V{"a", "b", "", "c"}));
  EXPECT_EQ(Elements(TextMethod("a,b,,c", "split", {Str(","), Num(2)})), (V{"a", "b"}));
  EXPECT_EQ(Elements(TextMethod("", "split", {Str(",")})), (V{""}));
  // An empty text splits into one empty piece at a comma, but into no pieces at an empty
  // separator.
  EXPECT_EQ(Elements(TextMethod("", "split", {Str("")})), (V{}));
  // An undefined separator keeps the text whole, and the limit of 0 does not remove that single
  // piece.
  EXPECT_EQ(Elements(TextMethod("ab", "split", {Undef(), Num(0)})), (V{"ab"}));
  // An empty separator cuts between bytes, not characters, so the two bytes of this letter come
  // out as two pieces.
  EXPECT_EQ(Elements(TextMethod("\xc3\xa9", "split", {Str("")})), (V{"\xc3", "\xa9"}));
  // Patterns: runs of separators, groups put in between, limits.
  RValue spaces = New("RegExp", {Str("\\s*,\\s*")});
  EXPECT_EQ(Elements(TextMethod("a , b,c  ,d", "split", {spaces})), (V{"a", "b", "c", "d"}));
  RValue grouped = New("RegExp", {Str("(-)")});
  EXPECT_EQ(Elements(TextMethod("1-2-3", "split", {grouped})), (V{"1", "-", "2", "-", "3"}));
  // The limit counts captured groups as well: with 2 it keeps the piece "1" and the captured "-".
  EXPECT_EQ(Elements(TextMethod("1-2-3", "split", {Obj(grouped.obj), Num(2)})), (V{"1", "-"}));
  RValue empty = New("RegExp", {Str("")});
  // On an empty text the outcome depends on whether the pattern matches it: the empty pattern does
  // and leaves no pieces, while x does not and leaves one empty piece.
  EXPECT_EQ(Elements(TextMethod("", "split", {Obj(empty.obj)})), (V{}));
  RValue x = New("RegExp", {Str("x")});
  EXPECT_EQ(Elements(TextMethod("", "split", {x})), (V{""}));
}

TEST_F(BuiltinTypesTest, StringMethodsCountUtf16Units) {
  struct Case {
    const char* text;
    const char* method;
    std::vector<RValue> args;
    const char* answer;
  };
  std::vector<Case> cases;
  cases.push_back({"abcd", "charAt", {Num(9)}, ""});
  // Past the end, charCodeAt answers 0, where standard JavaScript gives NaN.
  cases.push_back({"abcd", "charCodeAt", {Num(9)}, "0"});
  cases.push_back({"abab", "lastIndexOf", {Str("b")}, "3"});
  // The start index bounds where a match may begin: the b at 3 lies after 2, so the one at 1 is
  // found.
  cases.push_back({"abab", "lastIndexOf", {Str("b"), Num(2)}, "1"});
  // A start past the end is pulled back to the length, where an empty text still matches: 3. A
  // search for real text from there finds nothing.
  cases.push_back({"abc", "indexOf", {Str(""), Num(9)}, "3"});
  cases.push_back({"abc", "indexOf", {Str("c"), Num(9)}, "-1"});
  cases.push_back({"abcd", "slice", {Num(-2)}, "cd"});
  // Substring swaps its ends when they are reversed, so 3 and 1 select units 1 and 2.
  cases.push_back({"abcd", "substring", {Num(3), Num(1)}, "bc"});
  // An index beyond the 32-bit range must still count as past the end and not wrap round to a
  // valid one.
  cases.push_back({"abcd", "charAt", {Num(1e10)}, ""});
  // Trim removes the space and tab at the end but stops at the leading vertical tab, which it does
  // not treat as blank.
  cases.push_back({"\x0b a \t", "trim", {}, "\x0b a"});
  // The literal is broken after \x9f because the following e would otherwise be read as another
  // hex digit. The sharp s has no single capital here and stays as it is.
  cases.push_back({"Stra\xc3\x9f" "e \xc3\xa9", "toUpperCase", {}, "STRA\xc3\x9f" "E \xc3\x89"});
  // This character takes two UTF-16 units, 0xD83D and 0xDE00. Unit 0 is the a, so unit 2 is the
  // second half, 0xDE00 or 56832.
  cases.push_back({"a\xf0\x9f\x98\x80", "charCodeAt", {Num(2)}, "56832"});
  cases.push_back({"a\xf0\x9f\x98\x80", "slice", {Num(1)}, "\xf0\x9f\x98\x80"});
  cases.push_back({"ab", "concat", {Str("c"), Str("d")}, "abcd"});
  // A text pattern replaces the first match only. $& becomes the matched X, while $1 stays literal
  // because there is no group.
  cases.push_back({"aXbX", "replace", {Str("X"), Str("[$&$1]")}, "a[X$1]bX"});
  for (Case& c : cases) EXPECT_EQ(TextOf(TextMethod(c.text, c.method, std::move(c.args))), c.answer) << c.text << " " << c.method;
  // fromCharCode joins surrogate pairs and stops at unit 0.
  EXPECT_EQ(TextOf(Static("String", "fromCharCode", {Num(0xD83D), Num(0xDE00)})), "\xf0\x9f\x98\x80");
  // A high surrogate followed by an ordinary unit has no partner and is left out, so only the A
  // remains.
  EXPECT_EQ(TextOf(Static("String", "fromCharCode", {Num(0xD83D), Num(65)})), "A");
  EXPECT_EQ(TextOf(Static("String", "fromCharCode", {Num(65), Num(0), Num(66)})), "A");
  // A String object: its length, index keys and their limits.
  RValue s = New("String", {Str("a\xc3\xa9\xf0\x9f\x98\x80")});
  // The a and the accented letter count one unit each and the last character two, which makes 4.
  // Key "4" is thus the first index past the end.
  EXPECT_EQ(Number(s.obj, "length"), 4);
  RValue v;
  JS_Get(s.obj, &v, "4");
  EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);
  JS_Get(s.obj, &v, "01");
  EXPECT_EQ(v.Kind(), VALUE_UNSET);  // no index: the prototype has nothing either
  JS_Get(s.obj, &v, "1");
  EXPECT_EQ(Text(v), "\xc3\xa9");
  RValue_Free(&v);
  RValue_Free(&s);
}

TEST_F(BuiltinTypesTest, PatternsMatchReplaceAndReportByteOffsets) {
  RValue rx = New("RegExp", {Str("(a)a"), Str("g")});
  RValue m = TextMethod("aaaa", "match", {Obj(rx.obj)});
  // With the g flag, match lists whole matches and leaves the group out; four letters hold two
  // matches that do not overlap.
  EXPECT_EQ(Elements(m), (std::vector<std::string>{"aa", "aa"}));
  RValue_Free(&rx);
  RValue empty = New("RegExp", {Str(""), Str("g")});
  // An empty pattern matches before each of the three letters and once at the end. The search has
  // to step forward after an empty match, or it would never finish.
  EXPECT_EQ(Elements(TextMethod("abc", "match", {empty})).size(), 4u);
  RValue second = New("RegExp", {Str("b")});
  RValue found = Method(Obj(second.obj), "exec", {Str("\xc3\xa9" "b")});
  EXPECT_EQ(Number(found.obj, "index"), 2);  // bytes, not characters
  RValue_Free(&found);
  RValue global = New("RegExp", {Str("b"), Str("g")});
  RValue_Free(&(found = Method(Obj(global.obj), "exec", {Str("abcb")})));
  // The match at index 1 is one byte long, so the next search would start at 2.
  EXPECT_EQ(Number(global.obj, "lastIndex"), 2);
  EXPECT_EQ(TextOf(Method(Obj(global.obj), "test", {Str("abcb")})), "true");
  EXPECT_EQ(Number(global.obj, "lastIndex"), 2);  // test leaves it alone
  EXPECT_EQ(TextOf(Method(Obj(global.obj), "toString")), "/b/g");
  RValue_Free(&global);
  RValue_Free(&second);
  struct Case {
    const char* text;
    const char* pattern;
    const char* flags;
    const char* replacement;
    const char* answer;
  } cases[] = {
      {"John Smith", "(\\w+)\\s(\\w+)", "", "$2, $1", "Smith, John"},
      {"aaa", "a", "g", "[$&]", "[a][a][a]"},
      {"abc", "b", "", "$`|$'", "aa|cc"},
      {"abc", "B", "i", "$$", "a$c"},
      {"x1y2", "\\d", "g", "#", "x#y#"},
  };
  // $` and $' stand for the text before and after the match: for b in abc they give a|c between
  // the remaining a and c, hence aa|cc. $$ writes one dollar sign.
  for (const Case& c : cases) {
    RValue p = New("RegExp", {Str(c.pattern), Str(c.flags)});
    EXPECT_EQ(TextOf(TextMethod(c.text, "replace", {p, Str(c.replacement)})), c.answer) << c.pattern;
  }
  RValue many = New("RegExp", {Str("a"), Str("g")});
  const std::string longText(150, 'a');
  const std::string replaced = TextOf(TextMethod(longText.c_str(), "replace", {many, Str("b")}));
  // A global replace stops after 100 matches, so the last 50 of the 150 letters stay unchanged.
  EXPECT_EQ(replaced, std::string(100, 'b') + std::string(50, 'a'));
  EXPECT_EQ(TextOf(TextMethod("xay", "search", {New("RegExp", {Str("a")})})), "1");
  RValue bad = New("RegExp", {Str("a"), Str("gg")});
  EXPECT_EQ(PendingMessage(), "malformed flags in RegExp");
  RValue_Free(&bad);
  RValue unclosed = New("RegExp", {Str("(a")});
  EXPECT_NE(PendingMessage(), "");
  RValue_Free(&unclosed);
}

TEST_F(BuiltinTypesTest, ABacktrackingPatternEndsWithAnErrorInsteadOfRunningOn) {
  // The nested repeats can divide 30 letters in 2 to the power 29 ways, and each fails at the
  // exclamation mark. Without a match limit the call would run practically without end.
  RValue rx = New("RegExp", {Str("(a+)+$")});
  const std::string input = std::string(30, 'a') + "!";
  RValue r = Method(Obj(rx.obj), "test", {Str(input.c_str())});
  EXPECT_EQ(PendingMessage(), "RegExp match limit exceeded");
  RValue_Free(&r);
  RValue_Free(&rx);
}

// ---- numbers, Math ---------------------------------------------------------------------------------------------------
TEST_F(BuiltinTypesTest, NumbersFormatWithTheirSpecialCasesAndDigits) {
  struct Case {
    double x;
    const char* method;
    std::vector<RValue> args;
    const char* answer;
  };
  std::vector<Case> cases;
  cases.push_back({0.1, "toString", {}, "0.1"});
  // Large numbers use an exponent without a plus sign, unlike toExponential further down.
  cases.push_back({1e21, "toString", {}, "1e21"});
  cases.push_back({-0.0, "toString", {}, "0"});
  // The nearest double to 1.005 lies slightly below it, so two digits round down to 1.00.
  cases.push_back({1.005, "toFixed", {Num(2)}, "1.00"});
  cases.push_back({0.1, "toFixed", {Num(2)}, "0.10"});
  cases.push_back({-0.0, "toFixed", {Num(2)}, "0.00"});
  // At this size toFixed ignores its digit count and answers the plain number text.
  cases.push_back({1e21, "toFixed", {Num(2)}, "1e21"});
  cases.push_back({12, "toFixed", {Num(0)}, "12"});
  cases.push_back({255, "toString", {Num(16)}, "ff"});
  // The digits are made from the magnitude, 255 or eight ones, and the sign is put in front.
  cases.push_back({-255, "toString", {Num(2)}, "-11111111"});
  cases.push_back({0.5, "toString", {Num(2)}, "0.1"});
  cases.push_back({HUGE_VAL, "toString", {Num(2)}, "Infinity"});
  cases.push_back({5, "toPrecision", {Num(3)}, "5.00"});
  // The minus sign uses up one of the three digits: 5 prints as 5.00 but -5 as -5.0.
  cases.push_back({-5, "toPrecision", {Num(3)}, "-5.0"});
  cases.push_back({1.5, "toPrecision", {Num(4)}, "1.5"});
  // With no argument, five decimals are written and the exponent has at least two digits.
  cases.push_back({12, "toExponential", {}, "1.20000e+01"});
  for (Case& c : cases) {
    RValue n = New("Number", {Num(c.x)});
    EXPECT_EQ(TextOf(Method(n, c.method, std::move(c.args))), c.answer) << c.x << " " << c.method;
    RValue_Free(&n);
  }
  RValue n = New("Number", {Num(1)});
  RValue r = Method(n, "toFixed", {Num(21)});
  EXPECT_EQ(PendingMessage(), "Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
  RValue_Free(&r);
  RValue_Free(&n);
  RValue minValue;
  RValue ctor = Global("Number");
  JS_Get(ctor.obj, &minValue, "MIN_VALUE");
  // The smallest positive double, a subnormal; it would read as 0 if it were flushed.
  EXPECT_EQ(minValue.real, 5e-324);
  RValue_Free(&ctor);
}

TEST_F(BuiltinTypesTest, MathFunctionsKeepTheirSpecialCases) {
  // Calls a Math function with plain numbers and reads the result as a double. An empty list calls
  // it with no arguments at all.
  auto call = [&](const char* fn, std::vector<double> args) {
    std::vector<RValue> values;
    for (double d : args) values.push_back(Num(d));
    RValue r = Static("Math", fn, values);
    const double d = r.real;
    RValue_Free(&r);
    return d;
  };
  EXPECT_EQ(call("round", {2.5}), 3);
  // Halves round away from zero, where standard JavaScript gives -2 for this input.
  EXPECT_EQ(call("round", {-2.5}), -3);
  // 3e9 is too large for a signed 32-bit integer, and round then answers 0.
  EXPECT_EQ(call("round", {3e9}), 0);
  EXPECT_TRUE(std::isnan(call("max", {NAN, 1})));
  // The sign bit is tested because -0.0 and 0.0 compare equal. Of two equal zeros the first one
  // given is kept.
  EXPECT_TRUE(std::signbit(call("max", {-0.0, 0.0})));
  EXPECT_EQ(call("max", {}), -HUGE_VAL);
  EXPECT_TRUE(std::isnan(call("pow", {-8, 1.0 / 3})));
  // The exponent is 2 to the power 32, a whole number but too big for 32 bits, and a negative base
  // then gives NaN.
  EXPECT_TRUE(std::isnan(call("pow", {-2, 4294967296.0})));
  EXPECT_EQ(call("pow", {-0.0, -3}), -HUGE_VAL);
  // The C library's pow gives 1 here, so this case needs its own handling to give NaN.
  EXPECT_TRUE(std::isnan(call("pow", {1, HUGE_VAL})));
  EXPECT_EQ(call("pow", {NAN, 0}), 1);
  EXPECT_TRUE(std::isnan(call("sqrt", {})));
  // The same seed must give the same number twice, which ties Math.random to the seeded generator.
  Random_SetSeed(7);
  const double first = call("random", {});
  Random_SetSeed(7);
  EXPECT_EQ(call("random", {}), first);
  EXPECT_LT(first, 1.0);
}

// ---- JSON --------------------------------------------------------------------------------------------------------------
TEST_F(BuiltinTypesTest, JsonParseThenStringifyKeepsNestedObjectsAndArrays) {
  const char* text = R"({"name":"glim","levels":[1,2,[3,{"x":"y"}]],"nested":{"list":[],"flag":true}})";
  RValue parsed = Static("JSON", "parse", {Str(text)});
  ASSERT_EQ(parsed.Kind(), VALUE_OBJECT);
  const std::string printed = TextOf(Static("JSON", "stringify", {Obj(parsed.obj)}));
  RValue again = Static("JSON", "parse", {Str(printed.c_str())});
  // The printed text is not compared with the source, whose spacing differs. Parsing and printing
  // it once more must reproduce it exactly, which shows that nothing was lost.
  EXPECT_EQ(TextOf(Static("JSON", "stringify", {Obj(again.obj)})), printed);
  EXPECT_NE(printed.find("\"levels\""), std::string::npos);
  EXPECT_NE(printed.find("\"levels\": [ 1"), std::string::npos) << printed;
  EXPECT_NE(printed.find("{ \"x\": \"y\" } ] ]"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"list\": [ ]"), std::string::npos) << printed;
  RValue levels;
  JS_Get(parsed.obj, &levels, "levels");
  EXPECT_EQ(Number(levels.obj, "length"), 3);
  RValue element;
  JS_GetOwnProperty(levels.obj, &element, "0");
  EXPECT_EQ(element.flags, PROP_HIDDEN);  // array elements are not enumerable
  RValue member;
  JS_GetOwnProperty(parsed.obj, &member, "name");
  EXPECT_EQ(member.flags, PROP_ALL);
  RValue_Free(&member);
  RValue_Free(&levels);
  RValue_Free(&parsed);
  RValue_Free(&again);
  RValue none = Static("JSON", "parse", {Str("[1")});
  EXPECT_EQ(PendingMessage(), "JSON.parse - error parsing input data");
  RValue_Free(&none);
  RValue_Free(&(none = Static("JSON", "parse", {Str("[1] x")})));
  // Searching backwards from position 0 can only match at the start, so this checks the beginning
  // of the message and leaves the position number open.
  EXPECT_EQ(PendingMessage().rfind("JSON.parse - unexpected non-whitespace character at pos ", 0), 0u);
  RValue_Free(&none);
}

// Printing follows json_encode's: a form feed is written \u000c, as the control characters
// without a letter escape are.
TEST_F(BuiltinTypesTest, JsonStringifyWritesAFormFeedAsItsNumber) {
  EXPECT_EQ(TextOf(Static("JSON", "stringify", {Str("a\fb\tc\x01")})), "\"a\\u000cb\\tc\\u0001\"");
}

// ---- functions, Boolean, errors, globals, dates ---------------------------------------------------------------------------------
void ThisAndArgs(RValue& result, CInstance* self, CInstance*, int argc, RValue* arg) {
  // The this object arrives through the instance parameter though it may be any script object. Its
  // class name shows which one was chosen.
  std::string text = self ? reinterpret_cast<VXObjectBase*>(self)->className : "none";
  for (int i = 0; i < argc; ++i) text += "," + std::to_string(static_cast<int>(arg[i].real));
  RValue_SetString(&result, text.c_str());
}

TEST_F(BuiltinTypesTest, CallApplyAndBindChooseThisAndArguments) {
  RValue f = Fn(ThisAndArgs, 2);
  // The first argument becomes this and is wrapped as a Number object; only the remaining two
  // reach the function.
  EXPECT_EQ(TextOf(Method(f, "call", {Num(5), Num(1), Num(2)})), "Number,1,2");
  RValue list = Array({Num(3), Num(4)});
  EXPECT_EQ(TextOf(Method(f, "apply", {Obj(g_testGlobal), list})), "Object,3,4");
  RValue nothing;
  RValue_MakeNull(&nothing);
  // A null argument list counts as an empty one, whereas the text passed below is refused.
  EXPECT_EQ(TextOf(Method(f, "apply", {Obj(g_testGlobal), nothing})), "Object");
  RValue r = Method(f, "apply", {Obj(g_testGlobal), Str("x")});
  EXPECT_EQ(PendingMessage(), "Second argument to Function.prototype.apply is not an object");
  RValue_Free(&r);
  RValue bound = Method(f, "bind", {Num(1), Num(9)});
  // The function declares two parameters and one is bound, so one is left.
  EXPECT_EQ(Number(bound.obj, "length"), 1);
  RValue noArgs;
  RValue_MakeUndefined(&noArgs);
  // The global object passed as this is ignored: the bound Number and the bound 9 are used.
  JS_Call(g_testGlobal, &noArgs, &bound, 0, nullptr);
  EXPECT_EQ(Text(noArgs), "Number,9");
  RValue_Free(&noArgs);
  RValue b3 = Method(f, "bind", {Num(1), Num(1), Num(2), Num(3)});
  // Three bound arguments exceed the declared two, and the length stops at 0 instead of going
  // negative.
  EXPECT_EQ(Number(b3.obj, "length"), 0);
  EXPECT_EQ(TextOf(Method(f, "toString")).rfind("function ", 0), 0u);
  RValue_Free(&bound);
  RValue_Free(&b3);
  RValue_Free(&f);
}

TEST_F(BuiltinTypesTest, BooleansAndErrorsConvertToText) {
  RValue yes = New("Boolean", {Num(2)});
  EXPECT_EQ(TextOf(Method(yes, "toString")), "true");
  RValue proto;
  RValue_MakeObjectRef(&proto, g_JS.booleanPrototype);
  // The prototype is itself a Boolean object holding false, so the method works on it directly.
  EXPECT_EQ(TextOf(Method(proto, "toString")), "false");
  RValue_Free(&yes);
  struct Case {
    const char* type;
    const char* message;
    const char* text;
  } cases[] = {{"TypeError", "bad", "TypeError: bad"}, {"RangeError", "", "RangeError"}, {"Error", "m", "Error: m"}};
  // An empty message also drops the colon, so the RangeError prints as its bare name.
  for (const Case& c : cases) {
    RValue e = New(c.type, {Str(c.message)});
    EXPECT_EQ(TextOf(Method(e, "toString")), c.text);
    RValue_Free(&e);
  }
  RValue errorProto;
  RValue_MakeObjectRef(&errorProto, g_JS.errorPrototypes[0]);
  // The prototype itself is no error with a message to print, and converting it raises one
  // instead.
  RValue r = Method(errorProto, "toString");
  EXPECT_EQ(PendingMessage(), "NoMessage");
  RValue_Free(&r);
  EXPECT_EQ(g_JS.functionPrototype->prototype, g_JS.objectPrototype);
}

TEST_F(BuiltinTypesTest, ParseIntAndParseFloatReadTheirPrefixes) {
  struct Case {
    const char* fn;
    const char* text;
    double radix;  // NAN: none given
    double answer; // NAN: NaN
  } cases[] = {
      {"parseInt", "0x1f", NAN, 31},      {"parseInt", "0x1f", 10, 0},       {"parseInt", "0x1f", 16, 31},
      {"parseInt", "12", 1, NAN},         {"parseInt", "12", 37, NAN},       {"parseInt", "12", 0, 12},
      {"parseInt", "", NAN, NAN},         {"parseInt", "-", NAN, NAN},       {"parseInt", "z", 10, NAN},
      {"parseInt", "\x0b" "1", NAN, NAN}, {"parseInt", "12.9", NAN, 12},     {"parseInt", "  -42x", NAN, -42},
      {"parseInt", "4294967297", NAN, 1}, {"parseFloat", "3.5e2x", NAN, 350}, {"parseFloat", "1e999", NAN, NAN},
      {"parseFloat", "Infinity", NAN, HUGE_VAL}, {"parseFloat", "x", NAN, NAN},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args{Str(c.text)};
    // NAN in the radix column leaves the argument out. That differs from passing a radix: 0x1f
    // alone reads as hex 31, but with radix 10 reading stops at the x and gives 0.
    if (!std::isnan(c.radix)) args.push_back(Num(c.radix));
    RValue r = Static("global", c.fn, args);
    // NaN never equals itself, so it needs its own test. It covers radix 1 and 37, outside 2 to
    // 36, and also 1e999, which overflows. The text 4294967297 is 2 to the power 32 plus 1 and
    // wraps to 1.
    if (std::isnan(c.answer)) EXPECT_TRUE(std::isnan(r.real)) << c.fn << " " << c.text;
    else EXPECT_EQ(r.real, c.answer) << c.fn << " " << c.text;
    RValue_Free(&r);
  }
  RValue u = Static("global", "encodeURI", {Str("x")});
  EXPECT_EQ(PendingMessage(), "unimplemented function");
  RValue_Free(&u);
}

TEST_F(BuiltinTypesTest, DatesReadAndWriteIsoText) {
  RValue epoch = New("Date", {Num(0)});
  EXPECT_EQ(TextOf(Method(epoch, "toISOString")), "1970-01-01T00:00:00.000Z");
  RValue_Free(&epoch);
  RValue t = Static("Date", "parse", {Str("2024-02-29T12:34:56.789Z")});
  RValue d = New("Date", {Num(t.real)});
  EXPECT_EQ(TextOf(Method(d, "toISOString")), "2024-02-29T12:34:56.789Z");
  RValue shifted = Static("Date", "parse", {Str("2024-02-29T12:34:56.789+05:00")});
  // The same clock time at +05:00 happens five hours earlier in UTC, so the difference is
  // 18,000,000 milliseconds.
  EXPECT_EQ(t.real - shifted.real, 5 * 3600000.0);
  // A year given as 99 means 1999, and months count from 0, so this is January.
  RValue y99 = New("Date", {Num(99), Num(0)});
  EXPECT_EQ(TextOf(Method(y99, "toISOString")), "1999-01-01T00:00:00.000Z");
  RValue utc = Static("Date", "UTC");
  EXPECT_EQ(utc.real, -2208988800000.0);  // 1900-01-01
  RValue r = Method(d, "getTime");
  // Reading the time back through getTime is refused; toISOString is what the test reads dates
  // with.
  EXPECT_EQ(PendingMessage(), "unimplemented function");
  RValue_Free(&r);
  RValue_Free(&d);
  RValue_Free(&y99);
}

TEST_F(BuiltinTypesTest, TheGlobalObjectListsOnlyGlobalAndTw) {
  std::vector<std::string> names;
  JS_PropertyIterator it(g_testGlobal);
  RValue name;
  RValue_MakeUndefined(&name);
  while (it.Next(&name)) {
    names.push_back(Text(name));
    RValue_Free(&name);
  }
  std::sort(names.begin(), names.end());
  // Constructors, Math and JSON are reachable by name but are not enumerated, so only these two
  // names appear.
  EXPECT_EQ(names, (std::vector<std::string>{"global", "tw"}));
  // Builtin functions are members of the builtins object behind the global scope.
  RValue tw = Global("tw");
  RValue typeOf;
  JS_Get(tw.obj, &typeOf, "@@typeof@@");
  EXPECT_TRUE(JS_IsCallable(&typeOf));
  // A name missing on the global object is looked up next in its scope, which has to be the very
  // object that tw gives.
  EXPECT_EQ(g_testGlobal->scope, tw.obj);
  RValue_Free(&typeOf);
  RValue_Free(&tw);
}

// The builtins object with the runner's builtin variables registered: the global ones are
// accessors that read and write the variable as it is at that moment.
class BuiltinVariablesTest : public BuiltinTypesTest {
protected:
  void SetUp() override {
    // Registered before the base SetUp, because that call builds the builtins object, and its
    // accessors come from the variables known by then.
    Variable_BuiltIn_Init();
    BuiltinTypesTest::SetUp();
    // The game globals are shared by the whole process; the tests overwrite score, lives and
    // health, and TearDown puts them back.
    saved_ = g_GameGlobals;
    tw_ = Global("tw");
  }
  void TearDown() override {
    RValue_Free(&tw_);
    g_GameGlobals = saved_;
    BuiltinTypesTest::TearDown();
    // Comes last, in the reverse order of SetUp, so the variables outlast the objects whose
    // accessors refer to them.
    Variable_BuiltIn_Free();
  }
  double Read(const char* name) { return Number(tw_.obj, name); }

  GameGlobals saved_;
  RValue tw_;
};

TEST_F(BuiltinVariablesTest, ReadsGiveTheVariablesCurrentValue) {
  struct Case {
    const char* name;
    double GameGlobals::*field;
  } cases[] = {{"score", &GameGlobals::score}, {"lives", &GameGlobals::lives}, {"health", &GameGlobals::health}};
  for (const Case& c : cases) {
    g_GameGlobals.*c.field = 12;
    EXPECT_EQ(Read(c.name), 12) << c.name;
    g_GameGlobals.*c.field = -3.5;  // not a copy taken when the object was made
    EXPECT_EQ(Read(c.name), -3.5) << c.name;
  }
  RValue pointer;
  JS_Get(tw_.obj, &pointer, "pointer_invalid");
  EXPECT_EQ(pointer.Kind(), VALUE_PTR);
  // The invalid pointer has every bit set, which keeps it apart from null.
  EXPECT_EQ(pointer.ptr, reinterpret_cast<void*>(~uintptr_t{0}));
  // An array-valued variable reads its first element: no room, so no instance there.
  EXPECT_EQ(Read("instance_id"), -4);
  // Game code looking a global name up in the scope chain reaches the same accessor.
  RValue viaScope;
  JS_Get(g_testGlobal->scope, &viaScope, "score");
  // The loop above left score at -3.5, so finding it here shows that the scope leads to the live
  // variable.
  EXPECT_EQ(viaScope.real, -3.5);
}

TEST_F(BuiltinVariablesTest, WritesSetWritableVariablesAndReadOnlyOnesRefuse) {
  RValue v = Num(250);
  // The last argument asks for an exception when the write is refused. The answer is 1 for a write
  // that went through and 0 for a refused one.
  EXPECT_EQ(JS_Put(tw_.obj, &v, "score", true), 1);
  EXPECT_EQ(g_GameGlobals.score, 250);
  // The variable's own conversion applies: lives are rounded to a whole number.
  v.real = 2.75;
  EXPECT_EQ(JS_Put(tw_.obj, &v, "lives", true), 1);
  EXPECT_EQ(g_GameGlobals.lives, 3);
  EXPECT_FALSE(JS_ExceptionPending());
  const char* readOnly[] = {"fps", "instance_count", "room_first", "argument_count"};
  for (const char* name : readOnly) {
    const double before = Read(name);
    v.real = 77;
    // Refused twice: quietly with false, then with an exception when true. The value must be the
    // same as before in the end.
    EXPECT_EQ(JS_Put(tw_.obj, &v, name, false), 0) << name;
    EXPECT_FALSE(JS_ExceptionPending()) << name;
    EXPECT_EQ(JS_Put(tw_.obj, &v, name, true), 0) << name;
    EXPECT_EQ(PendingMessage(), "NoMessage") << name;
    // Clears the exception just raised, or the next name's quiet write would appear to have
    // thrown.
    JS_FinishCatch();
    EXPECT_EQ(Read(name), before) << name;
  }
}

TEST_F(BuiltinVariablesTest, OnlyGlobalVariablesBecomeEnumerableMembers) {
  std::vector<std::string> names;
  JS_PropertyIterator it(tw_.obj);
  RValue name;
  RValue_MakeUndefined(&name);
  while (it.Next(&name)) {
    names.push_back(Text(name));
    RValue_Free(&name);
  }
  auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  for (const char* global : {"room_speed", "view_xview", "argument0", "async_load", "delta_time", "os_type"})
    EXPECT_TRUE(has(global)) << global;
  // Instance variables and global ones outside the list stay off the object.
  for (const char* other : {"x", "image_index", "webgl_enabled", "game_guid", "font_texture_page_size"}) {
    EXPECT_FALSE(has(other)) << other;
    RValue own;
    JS_GetOwnProperty(tw_.obj, &own, other);
    // Unset means the object has no such member at all, not merely one hidden from enumeration.
    EXPECT_EQ(own.Kind(), VALUE_UNSET) << other;
  }
}

// The typed writes of a saved record in order, read back in order.
class RecordBuffer : public IValueBuffer {
public:
  void WriteInt32(int32_t v) override { Put(&v, 4); }
  void WriteReal(double v) override { Put(&v, 8); }
  void WriteInt64(int64_t v) override { Put(&v, 8); }
  void WriteString(const char* text) override {
    // Texts are stored as a 4-byte length and the bytes without a terminator. A null text is
    // written like an empty one.
    const uint32_t n = text ? uint32_t(std::strlen(text)) : 0;
    Put(&n, 4);
    Put(text ? text : "", n);
  }
  bool ReadInt32(int32_t* v) override { return Get(v, 4); }
  bool ReadReal(double* v) override { return Get(v, 8); }
  bool ReadInt64(int64_t* v) override { return Get(v, 8); }
  bool ReadString(const char** text) override {
    uint32_t n = 0;
    // The stored length is checked against what is left before it is used, so a cut-off record
    // fails instead of reading past the end.
    if (!Get(&n, 4) || n > BytesLeft()) return false;
    // The caller gets a pointer into last_, which stays valid only until the next ReadString.
    last_.assign(reinterpret_cast<const char*>(&bytes_[pos_]), n);
    pos_ += n;
    *text = last_.c_str();
    return true;
  }
  size_t BytesLeft() const override { return bytes_.size() - pos_; }

private:
  void Put(const void* p, size_t n) {
    bytes_.insert(bytes_.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  }
  bool Get(void* p, size_t n) {
    // A read that does not fit fails without moving the position.
    if (n > BytesLeft()) return false;
    std::memcpy(p, &bytes_[pos_], n);
    pos_ += n;
    return true;
  }
  std::vector<uint8_t> bytes_;
  // One reading position for the whole buffer. Reads leave the bytes in place, and writes are
  // added at the end.
  size_t pos_ = 0;
  std::string last_;
};

std::vector<std::string> EnumerableNames(VXObjectBase* o) {
  std::vector<std::string> names;
  JS_PropertyIterator it(o);
  RValue name;
  RValue_MakeUndefined(&name);
  while (it.Next(&name)) {
    const char* text = RValue_GetCString(&name);
    names.push_back(text ? text : "");
    RValue_Free(&name);
  }
  return names;
}

TEST_F(BuiltinVariablesTest, InstancesCarryTheOtherBuiltinVariablesAsEnumerableAccessors) {
  Instance_SetVariableCount(4);
  // Two instances with different values, so that an accessor tied to the wrong one would be
  // noticed.
  CInstance a(12, 34, 100001, 0, false), b(56, 78, 100002, 0, false);
  const std::vector<std::string> names = EnumerableNames(&a);
  auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  // The instance's own variables, and the global ones the builtins object leaves out.
  for (const char* own : {"x", "image_index", "webgl_enabled", "phy_speed", "layer", "game_guid", "working_directory",
                          "NaN", "infinity", "font_texture_page_size"})
    EXPECT_TRUE(has(own)) << own;
  // Those on the global list are the builtins object's only.
  for (const char* global : {"score", "room_speed", "async_load", "delta_time", "display_aa", "os_type", "mouse_x"})
    EXPECT_FALSE(has(global)) << global;
  // Member reads and writes of game code go to the member's cell and through its accessor.
  auto member = [](CInstance* i, const char* name) {
    // Goes the way of compiled member access: the name is turned into a slot number, and the slot
    // into the instance's cell.
    return g_ScriptObjects.findSlot(i, Code_Variable_LookupSlot(i, name));
  };
  auto read = [&](CInstance* i, const char* name) {
    RValue* cell = member(i, name);
    RValue out;
    RValue_MakeUndefined(&out);
    if (cell && JS_IsAccessorPair(cell)) JS_CallGetter(i, &out, cell);
    // A missing or plain cell gives -12345, a number the checks below do not expect, so a lost
    // accessor shows up as a failure.
    return out.Kind() == VALUE_NUMBER ? out.real : -12345.0;
  };
  auto write = [&](CInstance* i, const char* name, double d) {
    RValue v = Num(d);
    if (RValue* cell = member(i, name)) JS_CallSetter(i, &v, cell);
  };
  RValue* x = member(&a, "x");
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(JS_IsAccessorPair(x));
  // Of the property flags only enumerable is set, so the member is neither writable as plain data
  // nor configurable.
  EXPECT_EQ(x->flags & PROP_ALL, PROP_ENUMERABLE);
  // Each reads and writes its own instance.
  EXPECT_EQ(read(&a, "x"), 12);
  EXPECT_EQ(read(&b, "x"), 56);
  write(&a, "y", 90);
  EXPECT_EQ(a.y, 90.0f);
  EXPECT_EQ(b.y, 78.0f);
  write(&a, "id", 5);  // read-only
  EXPECT_EQ(read(&a, "id"), 100001);
  // Not configurable: a delete keeps it.
  RValue deleted;
  JS_DeleteProperty(&a, &deleted, "x", false);
  // The delete answers 0, for refused, and the read after it still gives 12.
  EXPECT_EQ(deleted.real, 0.0);
  EXPECT_EQ(read(&a, "x"), 12);

  // A saved record cannot carry them, and loading one keeps the instance's own.
  RValue text;
  RValue_MakeString(&text, "kept");
  const int32_t note = Code_Variable_FindSlot(&a, "note");
  // Gives the instance one ordinary variable, so the record has something besides the builtin ones
  // to carry.
  RValue_Assign(a.GetMapSlot(note), &text);
  RValue_Free(&text);
  RecordBuffer record;
  a.Serialise(&record);
  CInstance loaded(0, 0, 0, 0, false);
  ASSERT_TRUE(loaded.Deserialise(&record, false));
  // The new instance was made at 0, so 12 can only come from the record, and reading it needs the
  // instance's own accessor to have survived loading.
  EXPECT_EQ(read(&loaded, "x"), 12);
  ASSERT_NE(loaded.FindMapSlot(note), nullptr);
  EXPECT_EQ(Text(*loaded.FindMapSlot(note)), "kept");
  // The variable count is global, so it is set back for the tests that follow.
  Instance_SetVariableCount(0);
}

TEST_F(BuiltinTypesTest, OneNativeAccessorServesManyPropertiesByItsDatum) {
  // Captures nothing, so it can serve as a plain function pointer; the datum is its only way to
  // tell the properties apart.
  static const auto routine = [](VXObjectBase*, int32_t datum, RValue* value) {
    // The value slot may still hold something, so it is freed before the number is written: datum
    // 3 gives 30.
    RValue_Free(value);
    RValue_MakeReal(value, datum * 10.0);
  };
  VXObjectBase* o = JS_NewPlainObject();
  // Nothing else refers to the object, so it is rooted while the accessors and members are
  // allocated.
  GC_RootPush(o);
  for (int32_t datum : {0, 3, 7}) {
    RValue pair;
    RValue_MakeObjectRef(&pair, JS_NewCppAccessor(routine, nullptr, datum));
    o->AddMemberValue(("p" + std::to_string(datum)).c_str(), &pair, PROP_ENUMERABLE);
  }
  EXPECT_EQ(Number(o, "p0"), 0);
  EXPECT_EQ(Number(o, "p3"), 30);
  EXPECT_EQ(Number(o, "p7"), 70);
  GC_RootPop();
}

}  // namespace
