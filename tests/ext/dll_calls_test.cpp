// The DLL-call builtins over a test library copied into a game folder: the define checks
// and their messages, where a library may come from, and calls with reals and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/shell_hooks.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "data/misc.h"
#include "ext/dll.h"
#include "files/async_queue.h"
#include "files/loadsave.h"
#include "platform/os.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace {

constexpr const char* kLibrary = "external_sample.so";

// A script value built in place; released by the test's Values.
struct Values {
  std::vector<RValue> v;
  ~Values() {
    for (RValue& r : v) RValue_Free(&r);
  }
  // Appends an empty value and fills it in place. Returning the object lets a test chain arguments
  // in call order: S(lib).S("f").N(0) leaves three values in v.
  Values& N(double d) {
    v.emplace_back();
    RValue_MakeReal(&v.back(), d);
    return *this;
  }
  Values& S(const char* s) {
    v.emplace_back();
    RValue_MakeString(&v.back(), s);
    return *this;
  }
};

class DllCalls : public ::testing::Test {
protected:
  // Copies the current hooks and replaces just the exit hook, so an error that would end the
  // process returns to the test, which can then check the result and the message. Num and Text
  // call by name, so the builtins are registered first.
  static void SetUpTestSuite() {
    g_Error.headless = true;
    ShellHooks services = g_ShellHooks;
    services.exitProcess = [](int) {};
    ShellHooks_Set(services);
    InitMiscFunctions();
    DLL_RegisterBuiltins();
  }
  // The library goes beside the path given for data.win, which makes that folder the game folder;
  // data.win itself is not created.
  void SetUp() override {
    game = dir.file("game");
    os::MakeDirs(game);
    os::MakeDirs(dir.file("save"));
    testsupport::WriteFile(game + "/" + kLibrary, testsupport::ReadFile(EXTERNAL_SAMPLE_LIBRARY));
    LoadSave_Reset();
    LoadSave_SetGameDataPath(game + "/data.win");
    LoadSave_SetSaveDirectory(dir.file("save") + "/");
    Error_ResetState();
  }
  // Runs before the fixture's members are destroyed, so the libraries are released while the
  // temporary folder still exists.
  void TearDown() override {
    DLL_FreeAll();
    LoadSave_Reset();
  }
  // Calls with the values; the number result (-999 for anything else) or the text.
  double Num(const char* name, Values& args) {
    RValue r = testsupport::CallBuiltin(name, args.v);
    // -999 cannot be mistaken for the -1 of a refused definition or the 0 of a call that entered
    // nothing.
    const double d = r.Kind() == VALUE_NUMBER ? r.real : -999;
    RValue_Free(&r);
    return d;
  }
  std::string Text(const char* name, Values& args) {
    RValue r = testsupport::CallBuiltin(name, args.v);
    const std::string s = RValue_GetCString(&r) ? RValue_GetCString(&r) : "<not a string>";
    RValue_Free(&r);
    return s;
  }
  static std::string LastError() { return Error_LastText() ? Error_LastText() : ""; }

  testsupport::TempDir dir;
  std::string game;
};

// Each row appends its counts to the same four leading arguments. The first row stops there and
// lacks argnumb. The second declares 2 types but gives one: 6 arguments where 5 + 2 = 7 are
// needed. The third asks for 17, over the limit of 16. The last has type 1, a text, as the third
// of its five.
TEST_F(DllCalls, DefineRefusesBadCountsAndTypesWithTheirMessages) {
  struct Case {
    const char* what;
    std::vector<double> counts;  // argnumb, then the argument types (after dll, name, calltype, restype)
    int extra;                   // arguments added or removed at the end
    const char* message;
  };
  const std::vector<Case> cases = {
      {"four arguments", {}, 0, "Wrong number of arguments to external_define()"},
      {"two declared, one given", {2, 0}, 0, "Wrong number of arguments to external_define()"},
      {"seventeen", {17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0,
       "DLL functions can have at most 16 arguments"},
      {"five with a text", {5, 0, 0, 1, 0, 0}, 0, "DLL functions with more than 4 arguments cannot have string arguments"},
  };
  for (const Case& c : cases) {
    Error_ResetState();
    Values a;
    a.S(kLibrary).S("sample_add3").N(0).N(0);
    for (double d : c.counts) a.N(d);
    EXPECT_EQ(Num("external_define", a), -1) << c.what;
    EXPECT_NE(LastError().find(c.message), std::string::npos) << c.what << ": " << LastError();
  }
}

// Only a plain file name of the game folder loads: no path, nothing of the save area.
TEST_F(DllCalls, OnlyAPlainFileNameInTheGameFolderLoads) {
  os::MakeDirs(game + "/sub");
  // This copy is a real library, so its refusal comes from the path in the name and not from a
  // missing file. The same holds for "../game/" and the absolute path.
  testsupport::WriteFile(game + "/sub/" + kLibrary, testsupport::ReadFile(EXTERNAL_SAMPLE_LIBRARY));
  // Without this copy saved.so would fail just as absent.so does and say nothing about the save
  // folder.
  testsupport::WriteFile(dir.file("save") + "/saved.so", testsupport::ReadFile(EXTERNAL_SAMPLE_LIBRARY));
  const std::string absolute = game + "/" + kLibrary;
  for (const std::string& dll : {std::string("sub/") + kLibrary, std::string("../game/") + kLibrary, absolute,
                                 std::string("saved.so"), std::string("absent.so"), std::string("..")}) {
    Error_ResetState();
    Values a;
    a.S(dll.c_str()).S("sample_add3").N(0).N(0).N(3).N(0).N(0).N(0);
    EXPECT_EQ(Num("external_define", a), -1) << dll;
    EXPECT_NE(LastError().find("Error defining an external function."), std::string::npos) << dll;
  }
  Values unknown;
  unknown.S(kLibrary).S("no_such_function").N(0);
  EXPECT_EQ(Num("external_define0", unknown), -1);
}

TEST_F(DllCalls, CallsPassRealsAndTextsAndGetRealsAndTexts) {
  Values d1, d2, d3, d4, d5, d6;
  // The variable form takes library, name, call type, result type, argument count and then the
  // types, with 0 for a real and 1 for a text. In d3 the tail 1, 3, 1, 0, 1 means a text result
  // from three arguments: text, real, text.
  d1.S(kLibrary).S("sample_add3").N(0).N(0).N(3).N(0).N(0).N(0);
  d2.S(kLibrary).S("sample_greet").N(1).N(1);   // external_define1: argtype, restype
  d3.S(kLibrary).S("sample_join").N(0).N(1).N(3).N(1).N(0).N(1);
  d4.S(kLibrary).S("sample_length_times").N(1).N(0).N(0);  // external_define2
  d5.S(kLibrary).S("sample_weighted8").N(0);                // external_define8: restype only
  d6.S(kLibrary).S("sample_constant").N(0);
  const double add3 = Num("external_define", d1), greet = Num("external_define1", d2),
               join = Num("external_define", d3), times = Num("external_define2", d4),
               weighted = Num("external_define8", d5), constant = Num("external_define0", d6);
  // A refused definition gives -1; stopping here keeps the calls below from running on a bad id.
  for (double id : {add3, greet, join, times, weighted, constant}) ASSERT_GE(id, 0);

  Values c1, c2, c3, c4, c5, c6;
  c1.N(add3).N(1).N(2).N(3.5);
  EXPECT_EQ(Num("external_call", c1), 6.5);
  c2.N(greet).S("lantern");
  EXPECT_EQ(Text("external_call1", c2), "hello lantern");
  c3.N(join).S("left").N(7).S("right");
  EXPECT_EQ(Text("external_call", c3), "left#7#right");
  c4.N(times).S("four").N(2.5);
  EXPECT_EQ(Num("external_call2", c4), 10);
  c5.N(weighted).N(1).N(1).N(1).N(1).N(1).N(1).N(1).N(1);
  // With ones the weights 1 to 8 add up to 36, so a lost argument shows: without the eighth the
  // sum is 28.
  EXPECT_EQ(Num("external_call8", c5), 36);
  c6.N(constant);
  EXPECT_EQ(Num("external_call0", c6), 42);

  // Sixteen reals through the variable forms.
  Values d16;
  d16.S(kLibrary).S("sample_count16").N(0).N(0).N(16);
  for (int i = 0; i < 16; ++i) d16.N(0);
  const double count16 = Num("external_define", d16);
  ASSERT_GE(count16, 0);
  Values c16;
  c16.N(count16);
  for (int i = 0; i < 16; ++i) c16.N(1);
  // The sixteenth argument counts a thousandfold, so 15 + 1000 = 1015 proves that it arrives. The
  // usual 64-bit Unix calling conventions pass eight doubles in registers, so the later ones
  // travel on the stack.
  EXPECT_EQ(Num("external_call", c16), 1015);
}

TEST_F(DllCalls, WrongIdsCountsAndFreedLibrariesCallNothing) {
  Values d;
  d.S(kLibrary).S("sample_add3").N(0).N(0).N(3).N(0).N(0).N(0);
  const double add3 = Num("external_define", d);
  ASSERT_GE(add3, 0);
  Values negative, unknown, tooFew, tooMany;
  // The answers differ: a negative id gives -1, while an id that names no function, or a count
  // that does not suit the function, gives 0.
  negative.N(-1);
  EXPECT_EQ(Num("external_call", negative), -1);
  unknown.N(99).N(1);
  EXPECT_EQ(Num("external_call", unknown), 0);
  tooFew.N(add3).N(1);
  EXPECT_EQ(Num("external_call0", tooFew), 0);
  tooMany.N(add3);
  for (int i = 0; i < 20; ++i) tooMany.N(1);
  EXPECT_EQ(Num("external_call", tooMany), 0);

  // The library is freed by name while the script still holds the id, so the call below must
  // answer 0 instead of jumping into the library.
  Values name;
  name.S(kLibrary);
  Num("external_free", name);
  Values call;
  call.N(add3).N(1).N(2).N(3);
  EXPECT_EQ(Num("external_call", call), 0);
  // Defined again, the library loads again.
  const double again = Num("external_define", d);
  ASSERT_GE(again, 0);
  call.v[0].real = again;
  EXPECT_EQ(Num("external_call", call), 6);
}

// A library that asks for the callbacks gets them right after its definition, and through
// them builds a map and posts it as an async event.
TEST_F(DllCalls, ALibraryThatRegistersCallbacksPostsMapsToTheGame) {
  // Zero declares a real in each slot. sample_RegisterCallbacks takes four pointers, but the test
  // never calls it by id: defining it is enough to have the callbacks delivered.
  const int32_t reals[4] = {};
  ASSERT_GE(DLL_Define(kLibrary, "sample_RegisterCallbacks", 0, 4, reals, false), 0);
  const int32_t post = DLL_Define(kLibrary, "sample_post", 0, 2, reals, false);
  ASSERT_GE(post, 0);
  const int32_t pendingBefore = Async_PendingCount();
  Values args;
  args.N(5).N(70);
  RValue result;
  DLL_Call(post, 2, args.v.data(), &result);
  const int32_t map = int32_t(result.real);
  ASSERT_GE(map, 0);
  EXPECT_EQ(Async_PendingCount(), pendingBefore + 1);
  CDS_Map* m = DsMap_Get(map);
  ASSERT_NE(m, nullptr);
  // A row with a text compares the text, a row without one compares the number. "kind" is set by
  // the call that creates the map, the others by later insertions, and "twice" is 2 * 5 = 10.
  struct Entry {
    const char* key;
    double real;
    const char* text;
  } entries[] = {{"kind", 0, "sample"}, {"value", 5, nullptr}, {"twice", 10, nullptr}, {"note", 0, "from the library"}};
  for (const Entry& e : entries) {
    RValue key;
    RValue_MakeString(&key, e.key);
    const CDS_MapEntry* found = m->Find(&key);
    RValue_Free(&key);
    ASSERT_NE(found, nullptr) << e.key;
    if (e.text) EXPECT_STREQ(RValue_GetCString(&found->value), e.text) << e.key;
    else EXPECT_EQ(found->value.real, e.real) << e.key;
  }
  Async_FreeAll();
  DsMap_Destroy(map);
}

// "-ext": definitions still load their libraries, but no call enters one.
TEST_F(DllCalls, WithExternalCallsSwitchedOffEveryCallAnswersZero) {
  const int32_t reals[3] = {};
  const int32_t add3 = DLL_Define(kLibrary, "sample_add3", 0, 3, reals, false);
  ASSERT_GE(add3, 0);
  Values args;
  args.N(1).N(2).N(4);
  RValue result;
  // The option is global, so it is on around this one call only. The same id then gives 1 + 2 + 4
  // = 7, which shows that the zero came from the option and that the library was loaded.
  g_Options.noExternalCalls = true;
  DLL_Call(add3, 3, args.v.data(), &result);
  g_Options.noExternalCalls = false;
  EXPECT_EQ(result.real, 0);
  DLL_Call(add3, 3, args.v.data(), &result);
  EXPECT_EQ(result.real, 7);
}

}  // namespace
