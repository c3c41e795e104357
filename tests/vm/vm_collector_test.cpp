// The collector against running code: a program that builds and rewires nested structs
// and arrays while a collection starts before every few objects it makes, so that every
// store of a young object into an older one (array elements through builtins, members,
// captured locals, the values a run holds on its stack) must be seen by young collections.
// A struct freed while reachable shows as a wrong sum (its cells reused) or, in the
// sanitizer build, as a use of freed memory.
#include <string>
#include <vector>

#include "data/array_builtins.h"
#include "gamedata/gamedata_services.h"
#include "scriptobj/gc.h"
#include "scriptobj/scriptobj_services.h"
#include "scriptobj/js_object.h"
#include "vm_fixture.h"

namespace {

class VMCollectorTest : public VMTest {
protected:
  ScriptobjServices savedScriptobj_;
  GamedataServices savedGamedata_;
  void SetUp() override {
    VMTest::SetUp();
    savedScriptobj_ = Scriptobj_GetServices();
    savedGamedata_ = Gamedata_GetServices();
    VM_InstallServices();  // the runtime's rows the interpreter fills (handlers, roots)
    ScriptObjects_Install();
    JS_RegisterHooks();
    InitArrayFunctions();
    GC_SetForcedOn(true);
    GC_SetMultithreaded(false);
    // The fixture's globals live outside every object: they are roots here.
    for (RValue& g : globals_) GC_AddRootValue(&g);
  }

  void TearDown() override {
    GC_SetCollectEvery(0);
    for (RValue& g : globals_) {
      GC_RemoveRootValue(&g);
      RValue_Free(&g);
      RValue_MakeUnset(&g);
    }
    GC_FreeAll();
    GC_Shutdown();
    GC_SetForcedOn(false);
    GC_SetMultithreaded(true);
    Scriptobj_SetServices(savedScriptobj_);
    Gamedata_SetServices(savedGamedata_);
    VMTest::TearDown();
  }

  // Member names the program uses, registered in this order after the file is loaded.
  ::testing::AssertionResult NameMembers() {
    constexpr int kMemberCount = 5;
    static const char* const names[] = {"a", "v", "kids", "next", "extra"};
    VXObjectBase* probe = JS_NewPlainObject();
    GC_RootPush(probe);
    ::testing::AssertionResult ok = ::testing::AssertionSuccess();
    for (int m = 0; m < kMemberCount; ++m) {
      const int32_t slot = Code_Variable_FindSlot(probe, names[m]);
      if (slot != base_ + m) ok = ::testing::AssertionFailure() << names[m] << " got slot " << slot;
    }
    GC_RootPop();
    return ok;
  }

  int32_t base_ = 0;
};

// ---- assembly text ----------------------------------------------------------------------------
std::string S(const std::string& t) { return "    push.s \"" + t + "\"\n    conv.s.v\n"; }
std::string I(int v) { return "    push.i.i " + std::to_string(v) + "\n    conv.i.v\n"; }
std::string Local(int n) { return "    push.v local." + std::to_string(n) + "\n"; }
std::string Global(int n) { return "    push.v global." + std::to_string(n) + "\n"; }
std::string Call(const std::string& name, const std::vector<std::string>& args) {
  std::string t;
  for (auto it = args.rbegin(); it != args.rend(); ++it) t += *it;
  return t + "    call.i " + name + " " + std::to_string(args.size()) + "\n";
}
std::string Drop(const std::string& t) { return t + "    popz.v\n"; }
std::string Arith(const std::string& l, const std::string& op, const std::string& r) {
  return l + r + "    " + op + ".v.v\n";
}
std::string IndexOf(const std::string& valueText) { return valueText + "    conv.v.i\n"; }

class Program {
public:
  explicit Program(int32_t base) : base_(base) {}
  std::string Slot(int m) const { return std::to_string(base_ + m); }
  std::string Get(const std::string& container, int m) const { return container + "    push.v value." + Slot(m) + "\n"; }
  std::string GetAt(const std::string& container, int m, const std::string& index) const {
    return container + index + "    push.v value." + Slot(m) + "[]\n";
  }
  std::string Set(const std::string& value, const std::string& container, int m) const {
    return value + container + "    pop.v.v value." + Slot(m) + "\n";
  }
  std::string SetAt(const std::string& value, const std::string& container, int m, const std::string& index) const {
    return value + container + index + "    pop.v.v value." + Slot(m) + "[]\n";
  }
  std::string Struct(const std::vector<std::pair<int, std::string>>& members) const {
    static const char* const names[] = {"a", "v", "kids", "next", "extra"};
    std::vector<std::string> args;
    for (const auto& m : members) {
      args.push_back(S(names[m.first]));
      args.push_back(m.second);
    }
    return Call("@@NewObject@@", args);
  }

private:
  int32_t base_;
};

constexpr int kA = 0, kV = 1, kKids = 2, kNext = 3, kExtra = 4;

// One element of the root's array: {v, kids: [{v: 2v}, {v: 3v}], next: {v: 1000 + v},
// extra: [{v: v}]} for the value text `v`.
std::string Element(const Program& p, const std::string& v) {
  return p.Struct({{kV, v},
                   {kKids, Call("@@NewTWLArray@@", {p.Struct({{kV, Arith(v, "mul", I(2))}}),
                                                    p.Struct({{kV, Arith(v, "mul", I(3))}})})},
                   {kNext, p.Struct({{kV, Arith(v, "add", I(1000))}})},
                   {kExtra, Call("@@NewTWLArray@@", {p.Struct({{kV, v}})})}});
}

// The program: global 0 holds the root {a: [8 elements], v: -1}, global 1 the value each
// element should hold. Each round makes a new element and puts it into the root's array
// with array_set (in place: nothing names the root), points an older element's `next` at a
// new struct, gives its `kids` new structs (in place and through the member), and gives it
// a new `extra` array. The result is the sum of squared differences from what each
// element should hold (0 when nothing reachable was freed) plus the count of `next`
// structs with a value below 1000.
std::string StressProgram(const Program& p, int rounds) {
  std::vector<std::string> elements, expected;
  for (int j = 0; j < 8; ++j) {
    elements.push_back(Element(p, I(j)));
    expected.push_back(I(j));
  }
  std::string t;
  t += p.Struct({{kA, Call("@@NewTWLArray@@", elements)}, {kV, I(-1)}}) + "    pop.v.v global.0\n";
  t += Call("@@NewTWLArray@@", expected) + "    pop.v.v global.1\n";
  t += I(8) + "    pop.v.v local.0\n";  // i
  t += I(0) + "    pop.v.v local.2\n";  // j = i % 8
  const std::string rootArray = p.Get(Global(0), kA);
  // k = 7 - j: an older element
  const std::string k = IndexOf(Arith(I(7), "sub", Local(2)));
  const std::string older = p.GetAt(Global(0), kA, k);
  t += "loop:\n" + Local(0) + "    push.i.i " + std::to_string(rounds) + "\n    set.i.v ge\n    bt done\n";
  t += Element(p, Local(0)) + "    pop.v.v local.1\n";
  t += Drop(Call("array_set", {rootArray, Local(2), Local(1)}));
  t += Local(0) + IndexOf(Local(2)) + "    pop.v.v global.1[]\n";
  t += p.Set(p.Struct({{kV, Arith(Local(0), "add", I(2000))}}), older, kNext);
  t += Drop(Call("array_set", {p.Get(older, kKids), I(1), p.Struct({{kV, Arith(p.Get(older, kV), "mul", I(3))}})}));
  t += p.SetAt(p.Struct({{kV, Arith(p.Get(older, kV), "mul", I(2))}}), older, kKids, "    push.i.i 0\n");
  t += p.Set(Call("@@NewTWLArray@@", {p.Struct({{kV, p.Get(older, kV)}})}), older, kExtra);
  t += Arith(Local(0), "add", I(1)) + "    pop.v.v local.0\n";
  t += Arith(Local(2), "add", I(1)) + "    pop.v.v local.2\n";
  t += Local(2) + "    push.i.i 8\n    set.i.v lt\n    bt loop\n" + I(0) + "    pop.v.v local.2\n    b loop\n";
  t += "done:\n" + I(0) + "    pop.v.v local.3\n";
  auto addSquare = [&](const std::string& difference) {
    return Arith(Local(3), "add", Arith(difference, "mul", difference)) + "    pop.v.v local.3\n";
  };
  for (int j = 0; j < 8; ++j) {
    const std::string e = p.GetAt(Global(0), kA, "    push.i.i " + std::to_string(j) + "\n");
    const std::string v = p.Get(e, kV);
    t += "    push.i.i " + std::to_string(j) + "\n    push.v global.1[]\n    pop.v.v local.4\n";
    t += addSquare(Arith(v, "sub", Local(4)));
    t += addSquare(Arith(p.Get(p.GetAt(e, kKids, "    push.i.i 0\n"), kV), "sub", Arith(v, "mul", I(2))));
    t += addSquare(Arith(p.Get(p.GetAt(e, kKids, "    push.i.i 1\n"), kV), "sub", Arith(v, "mul", I(3))));
    t += addSquare(Arith(p.Get(p.GetAt(e, kExtra, "    push.i.i 0\n"), kV), "sub", v));
    t += Local(3) + p.Get(p.Get(e, kNext), kV) + "    push.i.i 1000\n    set.i.v lt\n    conv.b.v\n    add.v.v\n"
         "    pop.v.v local.3\n";
  }
  return t + Local(3) + "    ret.v\n";
}

// The same program with no collection (the program's own check) and with one before every
// third object it makes.
TEST_F(VMCollectorTest, NestedStructsAndArraysSurviveACollectionBeforeEveryFewObjects) {
  for (int every : {0, 3}) {
    SCOPED_TRACE(every);
    Program p(base_);
    const std::string text = StressProgram(p, 120);
    ASSERT_TRUE(Load({TestUnit("gml_Script_stress", text, "", 8)}));
    ASSERT_TRUE(NameMembers());
    ErrorCapture errors;
    GC_SetCollectEvery(every);
    RValue r;
    RValue_MakeUnset(&r);
    VM_ExecuteCode(Unit(0), nullptr, nullptr, &r);
    const int32_t collections = GC_ForcedCollections();
    GC_SetCollectEvery(0);
    EXPECT_TRUE(errors.reports.empty()) << errors.reports[0];
    ASSERT_EQ(r.Kind(), VALUE_NUMBER) << "the check did not finish";
    EXPECT_EQ(r.real, 0.0);
    if (every) {
      EXPECT_GT(collections, 300);
    }
    RValue_Free(&r);
    for (RValue& g : globals_) {
      RValue_Free(&g);
      RValue_MakeUnset(&g);
    }
  }
}

}  // namespace
