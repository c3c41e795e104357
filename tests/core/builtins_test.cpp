// The builtin registry (the listed numbering, binding and its faults, lookup order, calls by
// index) and the typed argument getters with their error texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "core/builtins.h"
#include "core/error_capture.h"
#include "core/rvalue.h"
#include "core/value_makers.h"
#include "support/core_contracts.h"

namespace {

using coretest::Num;
using coretest::Str;

RValue Of(uint32_t kind, double payload = 0) {
  RValue v;
  v.real = payload;
  v.kind = kind;
  return v;
}

// A fresh, empty registry per test; the lookup rows restored afterwards.
class Registry : public ::testing::Test {
protected:
  void SetUp() override { Function_Free(); }
  void TearDown() override {
    Function_Free();
    CoreContracts s = CoreContracts::Live();
    s.game = CoreContracts::Defaults().game;
    s.extensions = CoreContracts::Defaults().extensions;
    s.Install();
  }
};

int32_t g_seenArgc = 0;
double g_seenFirst = 0;
std::string g_seenCurrent;

void F_Sum(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  g_seenArgc = argc;
  g_seenFirst = argc > 0 ? arg[0].real : 0;
  const BuiltinFunctionRow* row = Function_Current();
  g_seenCurrent = row ? row->name : "";
  double sum = 0;
  for (int i = 0; i < argc; ++i) sum += VXGR(arg, i);
  RValue_MakeReal(&Result, sum);
}

void F_Other(RValue& Result, CInstance*, CInstance*, int, RValue*) { RValue_MakeString(&Result, "other"); }

// Reads argument 0 with a getter chosen by the test, as a builtin would.
int g_getter = 0;
void F_ReadArg(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  switch (g_getter) {
    case 0: RValue_MakeReal(&Result, VXGI32(arg, 0)); break;
    case 1: RValue_MakeString(&Result, VXGS(arg, 0)); break;
    case 2: RValue_MakeReal(&Result, double(VXGPtr(arg, 0))); break;
  }
}

int32_t FindScript(const char* name) { return std::strcmp(name, "shared_name") == 0 ? 7 : -1; }
int32_t FindExtension(const char* name) {
  return std::strcmp(name, "shared_name") == 0 || std::strcmp(name, "ext_only") == 0 ? 3 : -1;
}
bool BytecodeRun() { return false; }

RValue& CallById(int32_t id, RValue& result, std::initializer_list<RValue*> args) {
  RValue* list[8];
  int n = 0;
  for (RValue* a : args) list[n++] = a;
  return Function_CallBuiltin(nullptr, nullptr, result, n, id, list);
}

}  // namespace

TEST_F(Registry, FindOrderScriptsThenExtensionsThenBuiltins) {
  Function_SetLayout(false);
  Function_AddExtra("shared_name", F_Sum, -1);
  Function_Add("script_execute", F_Sum, -1);
  Function_AddExtra("ext_only", F_Sum, 1);
  Function_AddExtra("builtin_only", F_Sum, 1);
  CoreContracts hooks = CoreContracts::Live();
  hooks.game.scriptFind = FindScript;
  hooks.extensions.findFunction = FindExtension;
  hooks.Install();

  const int32_t extra = Function_ListedCount();
  struct Case {
    const char* name;
    int32_t id;
  } cases[] = {
      {"shared_name", FUNCTION_ID_SCRIPT_BASE + 7},
      {"ext_only", FUNCTION_ID_EXTENSION_BASE + 3},
      {"builtin_only", extra + 2},
      {"script_execute", 909},  // native code: the builtin row
      {"Builtin_Only", -1},     // exact case
      {"draw_sprite", -1},      // listed, but not bound
      {"", -1},
      {nullptr, -1},
  };
  for (const Case& c : cases) {
    int32_t id = 12345;
    EXPECT_EQ(Function_Find(c.name, &id), c.id >= 0) << (c.name ? c.name : "(null)");
    EXPECT_EQ(id, c.id) << (c.name ? c.name : "(null)");
  }
  hooks.game.nativeCode = BytecodeRun;
  hooks.Install();
  int32_t id;
  ASSERT_TRUE(Function_Find("script_execute", &id));
  EXPECT_EQ(id, FUNCTION_ID_SCRIPT_EXECUTE);
}

TEST_F(Registry, ExtraRowsGrowByBlocksAfterTheListedOnesAndKeepLongNames) {
  const std::string longName(64, 'n');  // one real builtin name is this long
  for (int i = 0; i < 501; ++i)
    Function_AddExtra(i == 500 ? longName.c_str() : ("f" + std::to_string(i)).c_str(), F_Sum, i);
  const int32_t listed = Function_ListedCount();
  EXPECT_EQ(Function_Count(), listed + 501);
  EXPECT_EQ(Function_BoundCount(), 501);
  int32_t id;
  ASSERT_TRUE(Function_Find(longName.c_str(), &id));
  EXPECT_EQ(id, listed + 500);
  const char* name = nullptr;
  BuiltinFunction fn = nullptr;
  int32_t argc = 0;
  Function_GetRow(listed + 250, &name, &fn, &argc);
  EXPECT_STREQ(name, "f250");
  EXPECT_EQ(fn, &F_Sum);
  EXPECT_EQ(argc, 250);
  Function_GetRow(listed + 501, &name, &fn, &argc);  // outside: unchanged
  EXPECT_STREQ(name, "f250");
  Function_GetRow(0, &name, &fn, &argc);  // a listed row nobody bound: its name, no function
  EXPECT_STREQ(name, "camera_create");
  EXPECT_EQ(fn, nullptr);
}

// A builtin's identifier is its place in the list among the names of its game's kind,
// whatever order the families bind in; bound rows follow a change of kind.
TEST_F(Registry, IdentifiersComeFromTheListByTheGamesKind) {
  struct Case {
    const char* name;
    int32_t legacy, version2;  // -1: no builtin of those games
  } cases[] = {
      {"camera_create", 0, 0},          {"instance_create", 109, -1},   {"draw_sprite", 460, 459},
      {"d3d_start", 1110, -1},          {"gpu_set_blendenable", -1, 1153}, {"show_debug_message", 1301, 1328},
      {"@@NewTWLArray@@", 181, 180},    {"layer_get_id", 2544, 2571},   {"tileset_get_name", 2697, 2724},
  };
  for (bool version2 : {false, true}) {
    Function_Free();
    Function_SetLayout(version2);
    EXPECT_EQ(Function_ListedCount(), version2 ? 2725 : 2698);
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)  // any order
      if ((version2 ? it->version2 : it->legacy) >= 0) Function_Add(it->name, F_Sum, 1);
    for (const Case& c : cases) {
      const int32_t want = version2 ? c.version2 : c.legacy;
      int32_t id;
      EXPECT_EQ(Function_Find(c.name, &id), want >= 0) << c.name;
      EXPECT_EQ(id, want) << c.name << (version2 ? " version 2" : " legacy");
    }
    EXPECT_EQ(Function_BindFaults(), "");
  }
  // Rows bound under one numbering move to the other's identifiers; a builtin the other
  // kind lacks is dropped as a fault.
  Function_Free();
  Function_Add("draw_sprite", F_Sum, 5);
  Function_Add("instance_create", F_Sum, 3);
  Function_AddExtra("own_builtin", F_Other, 0);
  Function_SetLayout(true);
  EXPECT_TRUE(Function_LayoutIsVersion2());
  int32_t id;
  ASSERT_TRUE(Function_Find("draw_sprite", &id));
  EXPECT_EQ(id, 459);
  BuiltinFunction fn = nullptr;
  int32_t argc = 0;
  Function_GetRow(id, nullptr, &fn, &argc);
  EXPECT_EQ(fn, &F_Sum);
  EXPECT_EQ(argc, 5);
  EXPECT_FALSE(Function_Find("instance_create", &id));
  ASSERT_TRUE(Function_Find("own_builtin", &id));
  EXPECT_EQ(id, 2725);
  EXPECT_EQ(Function_BindFaults(), "instance_create: bound, but no builtin of version-2 games\n");
  // Without a numbering chosen every listed name has a row, both kinds' builtins included.
  Function_Free();
  EXPECT_EQ(Function_ListedCount(), 2832);
  Function_Add("d3d_start", F_Sum, 0);
  Function_Add("gpu_set_blendenable", F_Sum, 1);
  EXPECT_FALSE(Function_LayoutIsVersion2());
  EXPECT_TRUE(Function_Find("d3d_start", &id));
  EXPECT_TRUE(Function_Find("gpu_set_blendenable", &id));
  EXPECT_EQ(Function_BindFaults(), "");
}

// A binding to a name that is not listed, a second binding of a name and a builtin the
// game's kind lacks are refused and recorded; the first binding stays.
TEST_F(Registry, BindingFaultsAreRefusedAndRecorded) {
  Function_SetLayout(false);
  Function_Add("draw_sprite", F_Sum, 5);
  Function_AddExtra("own_builtin", F_Sum, 0);
  struct Case {
    void (*bind)();
    const char* fault;
  } cases[] = {
      {[] { Function_Add("draw_sprite", F_Other, 1); }, "draw_sprite: bound twice"},
      {[] { Function_Add("no_such_builtin", F_Other, 1); }, "no_such_builtin: not a listed builtin"},
      {[] { Function_Add("gpu_set_blendenable", F_Other, 1); }, "gpu_set_blendenable: no builtin of legacy games"},
      {[] { Function_AddExtra("draw_sprite", F_Other, 1); }, "draw_sprite: a listed builtin added as an extra row"},
      {[] { Function_AddExtra("own_builtin", F_Other, 1); }, "own_builtin: bound twice"},
  };
  const int32_t count = Function_Count();
  for (const Case& c : cases) {
    Function_Free();
    Function_SetLayout(false);
    Function_Add("draw_sprite", F_Sum, 5);
    Function_AddExtra("own_builtin", F_Sum, 0);
    c.bind();
    EXPECT_EQ(Function_BindFaults(), std::string(c.fault) + "\n");
    EXPECT_EQ(Function_Count(), count) << c.fault;
    EXPECT_EQ(Function_BoundCount(), 2) << c.fault;
    for (const char* name : {"draw_sprite", "own_builtin"}) {
      int32_t id;
      ASSERT_TRUE(Function_Find(name, &id));
      BuiltinFunction fn = nullptr;
      Function_GetRow(id, nullptr, &fn, nullptr);
      EXPECT_EQ(fn, &F_Sum) << c.fault;
    }
  }
}

// The second row of "@@NewTWLArray@@" keeps its identifier; the name finds the first.
TEST_F(Registry, AHeldRowIsNumberedButNeverFound) {
  Function_SetLayout(false);
  Function_Add("@@NewTWLArray@@", F_Sum, 0);
  int32_t id;
  ASSERT_TRUE(Function_Find("@@NewTWLArray@@", &id));
  EXPECT_EQ(id, 181);
  const char* name = nullptr;
  BuiltinFunction fn = &F_Other;
  Function_GetRow(2481, &name, &fn, nullptr);
  EXPECT_STREQ(name, "@@NewTWLArray@@");
  EXPECT_EQ(fn, nullptr);
  EXPECT_EQ(Function_BindFaults(), "");
}

TEST_F(Registry, CallByIndexClearsTheResultAndSetsTheCurrentBuiltin) {
  Function_AddExtra("sum", F_Sum, -1);
  const int32_t sum = Function_Count() - 1;
  RValue a = Num(2), b = Num(3), c = Str("4"), r = Str("stale");
  CallById(sum, r, {&a, &b, &c});
  EXPECT_EQ(g_seenArgc, 3);
  EXPECT_EQ(g_seenFirst, 2.0);
  EXPECT_EQ(g_seenCurrent, "sum");
  EXPECT_EQ(Function_Current(), nullptr);  // restored after the call
  EXPECT_EQ(r.Kind(), VALUE_NUMBER);
  EXPECT_EQ(r.real, 9.0);
  EXPECT_EQ(c.str->refCount, 1);  // arguments are passed without taking references
  RValue_Free(&c);
  CallById(sum + 1, r, {});  // outside the table
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
  CallById(0, r, {});  // a row nobody bound
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
}

TEST_F(Registry, WrongArgumentKindsRaiseMessagesNamingTheBuiltin) {
  Function_AddExtra("read_arg", F_ReadArg, 1);
  const int32_t readArg = Function_Count() - 1;
  struct Case {
    int getter;
    RValue arg;
    const char* message;
  } cases[] = {
      {0, Str("-12"), "read_arg argument 1 incorrect type (string) expecting a Number (VXGI32)"},
      {0, Str("12abc"), "read_arg argument 1 unable to convert to integer from provided string (12abc), result is nan"},
      {0, Of(VALUE_UNDEFINED), "read_arg argument 1 incorrect type (undefined) expecting a Number (VXGI32)"},
      {1, Of(VALUE_ARRAY), "read_arg argument 1 incorrect type (array) expecting a String (VXGS)"},
      {2, Of(VALUE_BOOL, 1), "read_arg argument 1 incorrect type (bool) expecting a Number or Pointer"},
  };
  for (Case& c : cases) {
    ErrorCapture errors;
    g_getter = c.getter;
    RValue r;
    CallById(readArg, r, {&c.arg});
    EXPECT_TRUE(errors.One(c.message)) << c.message;
    RValue_Free(&r);
    RValue_Free(&c.arg);
  }
}

TEST(ArgumentGetters, ConvertByKind) {
  ErrorCapture errors;
  RValue big = Num(3000000000.0), neg = Num(-1.5), twelve = Str("12"), boolPt3 = Of(VALUE_BOOL, 0.3),
         numPt3 = Num(0.3), hex = Str("0x10"), ten1 = Num(10.1), i64;
  RValue_MakeInt64(&i64, 0x100000005LL);
  EXPECT_EQ(VXGI32(&big, 0), -1294967296);
  EXPECT_EQ(VXGI32(&twelve, 0), 12);
  EXPECT_EQ(VXGI32(&i64, 0), 5);
  EXPECT_EQ(VXGI32(&hex, 0), 16);  // digit-led: converted like a script number
  EXPECT_TRUE(VXGB(&boolPt3, 0));
  EXPECT_FALSE(VXGB(&numPt3, 0));
  EXPECT_EQ(double(VXGF(&ten1, 0)), 10.100000381469727);  // single precision
  EXPECT_EQ(VXGU32(&neg, 0), 0xFFFFFFFFu);
  EXPECT_EQ(VXGU32(&big, 0), 3000000000u);
  EXPECT_EQ(VXGI64(&i64, 0), 0x100000005LL);
  EXPECT_EQ(VXGR(&twelve, 0), 12.0);
  EXPECT_STREQ(VXGS(&big, 0), "3000000000");
  EXPECT_STREQ(VXGS(&ten1, 0), "10.10");
  EXPECT_STREQ(VXGS(&twelve, 0), "12");
  RValue u = Of(VALUE_UNDEFINED);
  EXPECT_FALSE(VXGB(&u, 0));  // undefined is false without an error
  EXPECT_TRUE(errors.None());
  RValue_Free(&twelve);
  RValue_Free(&hex);
}

TEST(ArgumentGetters, FallbacksAfterAnError) {
  ErrorCapture errors;
  RValue arr;
  RValue_MakeArray(&arr);
  RValue nanText = Str("1x");
  EXPECT_EQ(VXGI32(&nanText, 0), 0);
  EXPECT_STREQ(VXGS(&arr, 0), "");
  EXPECT_EQ(VXGPtr(&arr, 0), -1);
  EXPECT_EQ(VXGR(&arr, 0), 0.0);
  EXPECT_FALSE(VXGB(&arr, 0));
  EXPECT_EQ(errors.reports.size(), 5u);
  // Outside a table call the name is unknown but the message is still whole.
  EXPECT_NE(errors.reports[1].find("<unknown> argument 1 incorrect type (array) expecting a String (VXGS)"),
            std::string::npos);
  RValue_Free(&arr);
  RValue_Free(&nanText);
}
