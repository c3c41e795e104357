// Variable names, builtin variables, instance variable access and globals, with the
// object layer stood in for by small fake instances installed as the core's instance rows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error_capture.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "support/core_contracts.h"

namespace {

// A fake instance: a slot array, or a map of cells when `useMap` is set.
struct FakeInstance {
  // Values here are owned by the fake. A test fills this vector or the map, and the slotArray hook
  // hands out its data pointer, so it must not be resized while the core holds that pointer.
  std::vector<RValue> slots;
  std::map<int32_t, RValue> cells;
  bool useMap = false;
  // What the slotCount hook reports, kept apart from the containers: a map-backed fake with count
  // 1 still takes slot 3, while a fake left at 0 stores nothing.
  int32_t count = 0;
  // RValue needs an explicit release, so both containers are walked. A test can then leave an
  // array or string in a fake without cleaning up itself.
  ~FakeInstance() {
    for (RValue& v : slots) RValue_Free(&v);
    for (auto& [k, v] : cells) RValue_Free(&v);
  }
};
// The CInstance type is only a disguise for the pointer. The hooks cast it straight back, so an
// instance that is not a FakeInstance must not reach them.
FakeInstance* Fake(CInstance* i) { return reinterpret_cast<FakeInstance*>(i); }
CInstance* AsInstance(FakeInstance* f) { return reinterpret_cast<CInstance*>(f); }

// Backs the globals. It has static storage so that the captureless hooks can reach it, and its
// address doubles as the global object.
FakeInstance g_global;
VXObjectBase* const kGlobalObject = reinterpret_cast<VXObjectBase*>(&g_global);

// Starts from the defaults, so the hooks not replaced here keep their default behaviour. Building
// the table changes nothing until the caller installs it.
CoreContracts FakeServices() {
  CoreContracts s = CoreContracts::Defaults();
  InstanceStorage& h = s.instances;
  h.slotCount = [](CInstance* i) { return Fake(i)->count; };
  // A null array marks the fake as map-backed, which leaves its cells to the two map hooks below.
  h.slotArray = [](CInstance* i) { return Fake(i)->useMap ? nullptr : Fake(i)->slots.data(); };
  // The lookup for reads: a missing cell gives null and is not created, which the empty-map check
  // after a failed read depends on.
  h.findMapSlot = [](CInstance* i, int32_t slot) -> RValue* {
    auto it = Fake(i)->cells.find(slot);
    return it == Fake(i)->cells.end() ? nullptr : &it->second;
  };
  // The lookup for writes: try_emplace keeps an existing cell, and only a new one is made unset.
  // Map nodes do not move, so the returned pointer survives later inserts.
  h.getMapSlot = [](CInstance* i, int32_t slot) -> RValue* {
    auto [it, added] = Fake(i)->cells.try_emplace(slot);
    if (added) RValue_MakeUnset(&it->second);
    return &it->second;
  };
  h.globalObject = [] { return kGlobalObject; };
  h.globalCount = [] { return int32_t(g_global.slots.size()); };
  h.globalSlot = [](int32_t slot) { return &g_global.slots[size_t(slot)]; };
  s.scriptObjects.builtinMethod = [](RValue* r, const char* name) {  // marks the bound builtin
    int32_t fn;
    // Adding 1000 to the function's row gives a value a test can recognise: row 0 becomes 1000.
    // For an unknown name the result is left untouched.
    if (Function_Find(name, &fn) && fn >= 0 && fn < Function_Count()) RValue_MakeInt32(r, 1000 + fn);
  };
  return s;
}

// One cell for all instances. SetUp does not reset it, so a test writes the speed before reading
// it.
double g_speed = 0;
bool GetSpeed(CInstance*, int32_t, RValue* r) {
  RValue_MakeReal(r, g_speed);
  return true;
}
bool SetSpeed(CInstance*, int32_t, RValue* v) {
  g_speed = RValue_ToReal(v);
  return true;
}
bool GetFps(CInstance*, int32_t, RValue* r) {
  RValue_MakeReal(r, 60);
  return true;
}

// Has no effect when called; the tests need a registered name and row, not behaviour.
void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Gives each test empty name tables, two builtin variables and three unset globals, all on top of
// the fake hooks.
class Variables : public ::testing::Test {
protected:
  void SetUp() override {
    // Must be saved before the fakes go in, or TearDown would put the fakes back instead of the
    // real table.
    saved_ = CoreContracts::Live();
    FakeServices().Install();
    Code_Variable_Free();
    Variable_BuiltIn_Free();
    Code_Variable_Init(3, 4);
    Code_Variable_SetNewLayout(true);
    // The order fixes the ids that tests write as literals: speed is 0 and fps is 1. The null
    // setter makes fps read-only.
    Variable_BuiltIn_Add("speed", GetSpeed, SetSpeed);
    Variable_BuiltIn_Add("fps", GetFps, nullptr);
    // The slots are in place before Variable_Global_Init because the globalCount hook reports the
    // size of this vector.
    g_global.slots.assign(3, RValue{});
    for (RValue& v : g_global.slots) RValue_MakeUnset(&v);
    Variable_Global_Init();
  }
  // Values and tables are freed while the fake hooks are still installed; the saved table goes
  // back last. Function_Free drops builtins a test has registered.
  void TearDown() override {
    for (RValue& v : g_global.slots) RValue_Free(&v);
    g_global.slots.clear();
    Variable_BuiltIn_Free();
    Code_Variable_Free();
    Function_Free();
    saved_.Install();
  }
  CoreContracts saved_;
};

}  // namespace

TEST_F(Variables, DefineFindAndName) {
  // A slot's id is 100000 plus the slot, so slot 1 gives 100001. Builtin variables use small row
  // numbers instead.
  EXPECT_EQ(Code_Variable_Define("score", VARIABLE_KIND_GLOBAL, 1), 100001);
  EXPECT_EQ(Code_Variable_Define("hp", VARIABLE_KIND_INSTANCE, 0), 100000);
  EXPECT_EQ(Code_Variable_Define("far", VARIABLE_KIND_INSTANCE, 9), 100009);  // beyond the table: map only
  EXPECT_EQ(Code_Variable_Define("bad", VARIABLE_KIND_GLOBAL, 50), 100050);   // ignored, never a crash
  struct Case {
    const char* name;
    int32_t id;
  } lookups[] = {{"score", 100001}, {"hp", 100000}, {"far", 100009}, {"fps", 1}, {"nothing", -1}};
  // With the lookup kind the slot argument is not used to form the id: 0 is passed each time, yet
  // "far" still comes back as 100009.
  for (const Case& c : lookups) EXPECT_EQ(Code_Variable_Define(c.name, VARIABLE_KIND_LOOKUP, 0), c.id) << c.name;

  EXPECT_STREQ(Code_Variable_GetName(nullptr, VARIABLE_KIND_GLOBAL, 100001), "score");
  EXPECT_STREQ(Code_Variable_GetName(nullptr, VARIABLE_KIND_GLOBAL, 100007), "<unknown variable>");
  EXPECT_STREQ(Code_Variable_GetName(nullptr, VARIABLE_KIND_INSTANCE, 100000), "hp");
  EXPECT_STREQ(Code_Variable_GetName(nullptr, VARIABLE_KIND_INSTANCE, 100009), "far");
  EXPECT_STREQ(Code_Variable_GetName(nullptr, VARIABLE_KIND_INSTANCE, 100012), "<unknown variable>");
  EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 1), "fps");
  EXPECT_STREQ(Code_Variable_GetName(nullptr, 0, 77), "<unknown built-in variable>");

  const char* locals[] = {"i", "j"};
  // Locals are kept under their script's name: 100001 is index 1, "j", and 100002 is past the two
  // names.
  Code_Variable_LoadLocals("twl_Script_walk", 2, locals);
  EXPECT_STREQ(Code_Variable_GetName("twl_Script_walk", VARIABLE_KIND_LOCAL, 100001), "j");
  EXPECT_STREQ(Code_Variable_GetName("twl_Script_walk", VARIABLE_KIND_LOCAL, 100002), "<unknown variable>");
}

TEST_F(Variables, RunTimeNamesAndSlots) {
  // A builtin name wins over a new slot. Unknown names take ids in order of first use, and asking
  // again returns the same id.
  EXPECT_EQ(Code_Variable_Find("speed"), 0);
  EXPECT_EQ(Code_Variable_Find("fresh"), 100000);
  EXPECT_EQ(Code_Variable_Find("other"), 100001);
  EXPECT_EQ(Code_Variable_Find("fresh"), 100000);
  Code_Variable_SetNewLayout(false);
  EXPECT_STREQ(Code_Variable_GetName(nullptr, VARIABLE_KIND_INSTANCE, 100001), "other");

  Code_Variable_Define("hp", VARIABLE_KIND_INSTANCE, 0);
  // LookupSlot only asks and adds nothing, so the FindSlot call that follows is the one that gives
  // "mana" its slot.
  EXPECT_EQ(Code_Variable_LookupSlot(nullptr, "mana"), -1);
  EXPECT_EQ(Code_Variable_FindSlot(nullptr, "mana"), 1);  // appended after the highest slot
  EXPECT_EQ(Code_Variable_FindSlot(nullptr, "hp"), 0);
  EXPECT_EQ(Code_Variable_FindInstance("mana"), 1);
  // The global object without the collector: global names, first empty slot.
  Code_Variable_Define("score", VARIABLE_KIND_GLOBAL, 1);
  // "score" holds slot 1, so the first empty slot is 0, not the one after the highest as for
  // instances.
  EXPECT_EQ(Code_Variable_FindSlot(kGlobalObject, "lives"), 0);
  EXPECT_EQ(Code_Variable_FindSlot(kGlobalObject, "score"), 1);
  EXPECT_EQ(Code_Variable_FindGlobal("lives"), 0);
}

TEST_F(Variables, BuiltinVariablesReadWriteAndRefuseReadOnly) {
  EXPECT_EQ(Variable_BuiltIn_Find("speed"), 0);
  EXPECT_EQ(Variable_BuiltIn_Find("spee"), -1);
  FakeInstance inst;
  RValue v, r;
  RValue_MakeReal(&v, 4);
  // Id 0 is the row of speed, so the value goes through SetSpeed into g_speed; the empty fake has
  // no slots to hold it.
  EXPECT_TRUE(Variable_SetValue(AsInstance(&inst), 0, ARRAY_INDEX_NONE, &v));
  EXPECT_TRUE(Variable_GetValue(AsInstance(&inst), 0, ARRAY_INDEX_NONE, &r));
  EXPECT_EQ(r.real, 4.0);
  EXPECT_FALSE(Variable_SetValue(AsInstance(&inst), 1, ARRAY_INDEX_NONE, &v));  // read-only
  EXPECT_TRUE(Variable_GetValue(AsInstance(&inst), 1, ARRAY_INDEX_NONE, &r));
  EXPECT_EQ(r.real, 60.0);
  // 300 is below the slot ids and beyond the two registered rows, so the read fails.
  EXPECT_FALSE(Variable_GetValue(AsInstance(&inst), 300, ARRAY_INDEX_NONE, &r));
}

TEST_F(Variables, TooManyBuiltinVariablesAreDropped) {
  // Static because the messageBox hook is a lambda without captures and can reach only static
  // storage.
  static std::string shown;
  CoreContracts h = FakeServices();
  h.shell.messageBox = [](const char* text) { shown = text; };
  h.Install();
  // Starts at the current count, as SetUp has already added two, so the table is exactly full when
  // the extra name arrives.
  for (int i = Variable_BuiltIn_Count(); i < VARIABLE_BUILTIN_MAX; ++i)
    Variable_BuiltIn_Add(("v" + std::to_string(i)).c_str(), GetFps, nullptr);
  Variable_BuiltIn_Add("one_too_many", GetFps, nullptr);
  EXPECT_EQ(Variable_BuiltIn_Count(), VARIABLE_BUILTIN_MAX);
  EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
  EXPECT_EQ(shown, "INTERNAL ERROR: Adding too many variables");
}

TEST_F(Variables, InstanceSlotsFromArrayOrMap) {
  FakeInstance arr;
  arr.count = 2;
  arr.slots.assign(2, RValue{});
  for (RValue& v : arr.slots) RValue_MakeUnset(&v);
  RValue r, seven;
  RValue_MakeReal(&seven, 7);
  EXPECT_TRUE(Variable_GetValue(AsInstance(&arr), 100001, ARRAY_INDEX_NONE, &r));
  EXPECT_EQ(r.Kind(), VALUE_UNSET);  // never written: unset, but found
  EXPECT_TRUE(Variable_SetValue(AsInstance(&arr), 100001, 2, &seven));  // element 2 of a new array
  EXPECT_TRUE(Variable_GetValue(AsInstance(&arr), 100001, 2, &r));
  EXPECT_EQ(r.real, 7.0);
  EXPECT_FALSE(Variable_GetValue(AsInstance(&arr), 100005, ARRAY_INDEX_NONE, &r));  // past the array

  FakeInstance mapped;
  mapped.count = 1;
  mapped.useMap = true;
  // A failed read also sets its result to unset, so r does not keep the 7 read earlier.
  EXPECT_FALSE(Variable_GetValue(AsInstance(&mapped), 100003, ARRAY_INDEX_NONE, &r));
  EXPECT_EQ(r.Kind(), VALUE_UNSET);
  EXPECT_TRUE(mapped.cells.empty());  // a read creates no cell
  EXPECT_TRUE(Variable_SetValue(AsInstance(&mapped), 100003, ARRAY_INDEX_NONE, &seven));
  EXPECT_TRUE(Variable_GetValue(AsInstance(&mapped), 100003, ARRAY_INDEX_NONE, &r));
  EXPECT_EQ(r.real, 7.0);

  FakeInstance none;  // slot count 0: writes succeed and change nothing
  EXPECT_TRUE(Variable_SetValue(AsInstance(&none), 100000, ARRAY_INDEX_NONE, &seven));
  EXPECT_FALSE(Variable_GetValue(AsInstance(&none), 100000, ARRAY_INDEX_NONE, &r));
}

TEST_F(Variables, GlobalsKeepFlagsAndReadBuiltinsAsMethods) {
  Code_Variable_Define("score", VARIABLE_KIND_GLOBAL, 0);
  Code_Variable_Define("show_message", VARIABLE_KIND_GLOBAL, 1);
  Function_Add("show_message", F_Nothing, 1);
  RValue v, r;
  RValue_MakeReal(&v, 3);
  ASSERT_TRUE(Variable_Global_SetValue(100000, &v, ARRAY_INDEX_NONE));
  EXPECT_EQ(g_global.slots[0].flags, RVALUE_FLAG_SLOT_ALL);  // first write of an unset slot
  // Narrowed by hand, so a rewrite that set all the flags again would show up.
  g_global.slots[0].flags = RVALUE_FLAG_SLOT_1;
  Variable_Global_SetValue(100000, &v, ARRAY_INDEX_NONE);
  EXPECT_EQ(g_global.slots[0].flags, RVALUE_FLAG_SLOT_1);  // a rewrite keeps them
  EXPECT_TRUE(Variable_Global_GetValue(100000, ARRAY_INDEX_NONE, &r));
  EXPECT_EQ(r.real, 3.0);
  // Slot 1 was never written, but its name is that of a builtin, so the read succeeds with the
  // value made by the builtinMethod hook.
  EXPECT_TRUE(Variable_Global_GetValue(100001, ARRAY_INDEX_NONE, &r));
  EXPECT_EQ(r.Kind(), VALUE_INT32);
  int32_t showMessage = -1;
  ASSERT_TRUE(Function_Find("show_message", &showMessage));
  EXPECT_EQ(r.v32, 1000 + showMessage);  // bound to the builtin's row
}

namespace {

// Writes append to the end and reads advance from `at`, so one buffer can be saved to and then
// loaded from without a rewind.
class VecBuffer : public IValueBuffer {
public:
  std::vector<uint8_t> b;
  size_t at = 0;
  // Backs the pointer that ReadString hands out, which is good only until the next ReadString.
  std::string s;
  void WriteInt32(int32_t v) override { Put(&v, 4); }
  void WriteReal(double v) override { Put(&v, 8); }
  void WriteInt64(int64_t v) override { Put(&v, 8); }
  // The terminator is stored too, so "saved" takes six bytes. Null is written as an empty string
  // and cannot be told from one when read back.
  void WriteString(const char* t) override { Put(t ? t : "", std::strlen(t ? t : "") + 1); }
  bool ReadInt32(int32_t* v) override { return Get(v, 4); }
  bool ReadReal(double* v) override { return Get(v, 8); }
  bool ReadInt64(int64_t* v) override { return Get(v, 8); }
  bool ReadString(const char** t) override {
    s.clear();
    while (at < b.size() && b[at]) s += char(b[at++]);
    // Running out of bytes before a terminator fails and leaves the caller's pointer unset.
    if (at >= b.size()) return false;
    ++at;
    *t = s.c_str();
    return true;
  }
  size_t BytesLeft() const override { return b.size() - at; }

private:
  void Put(const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); }
  bool Get(void* p, size_t n) {
    // `at` never passes the size, so the subtraction cannot wrap. A read that is too short fails
    // without consuming anything.
    if (b.size() - at < n) return false;
    std::memcpy(p, &b[at], n);
    at += n;
    return true;
  }
};

}  // namespace

TEST_F(Variables, GlobalsSaveAndLoad) {
  RValue_MakeString(&g_global.slots[0], "saved");
  RValue_MakeReal(&g_global.slots[2], 9);
  VecBuffer buf;
  Variable_Global_Serialise(&buf);
  // Undefined rather than unset, so slot 1 coming back as unset proves that the load restored it.
  for (RValue& v : g_global.slots) RValue_SetUndefined(&v);
  ASSERT_TRUE(Variable_Global_DeSerialise(&buf));
  EXPECT_STREQ(RValue_GetCString(&g_global.slots[0]), "saved");
  EXPECT_EQ(g_global.slots[1].Kind(), VALUE_UNSET);
  EXPECT_EQ(g_global.slots[2].real, 9.0);

  // A save from a game with another global count is reported, then read as far as it goes.
  VecBuffer other;
  // Claims two globals where the fixture has three, and nothing follows the count.
  other.WriteInt32(2);
  ErrorCapture errors;
  EXPECT_FALSE(Variable_Global_DeSerialise(&other));
  EXPECT_TRUE(errors.One("Save game format has changed"));
}
