// The miscellaneous builtins apart from events: debug messages and commands, variables
// by name on the global object and on instances, game speed and extension options.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/instance.h"
#include "core/object_base.h"
#include "core/targets.h"
#include "core/variables.h"
#include "data/misc.h"
#include "data/data_services.h"
#include "misc_families.h"
#include "support/builtin_call.h"
#include "support/core_contracts.h"

using namespace mathtest;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

namespace {

// What the services were asked to do.
struct Recorder {
  // Calls are logged as text in the order they arrive, so one vector comparison checks the calls,
  // their arguments and their order.
  std::vector<std::string> calls;
  // Stands for the clock: the recording services read and write it, so a speed set through a
  // builtin is seen by the next read.
  double target = 60;
  bool wantsMessages = false;
};
// A global, because the services below are lambdas without captures and have no other way to reach
// the recorder.
Recorder g_rec;

DataServices RecordingServices() {
  // Starting from the defaults keeps the services that are not replaced here usable.
  DataServices s = DataServices_Default();
  s.gameClockTarget = [] { return g_rec.target; };
  s.gameClockGetFPS = [] { return g_rec.target; };
  // The speed is logged through std::to_string, which prints six decimals: 30 becomes "fps
  // 30.000000".
  s.gameClockSetFPS = [](double fps) {
    g_rec.target = fps;
    g_rec.calls.push_back("fps " + std::to_string(fps));
  };
  s.optionsHasSection = [](const char* section) { return std::string(section) == "MyExt"; };
  // Gives the three outcomes a lookup can have: a value, a null pointer, or the fallback the
  // caller passed in, which makes the builtin's own default visible to the test.
  s.optionsReadString = [](const char*, const char* key, const char* fallback) -> const char* {
    if (std::string(key) == "key") return "value";
    if (std::string(key) == "broken") return nullptr;
    return fallback;
  };
  s.setVMTrace = [](bool on) { g_rec.calls.push_back(on ? "trace on" : "trace off"); };
  s.setVMIgnoreBadRefs = [](bool on) { g_rec.calls.push_back(on ? "badrefs ignore" : "badrefs crash"); };
  s.setGCMultithread = [](bool on) { g_rec.calls.push_back(on ? "gc on" : "gc off"); };
  s.setBreakOnError = [] { g_rec.calls.push_back("break"); };
  s.setDebugOverlay = [](bool on) { g_rec.calls.push_back(on ? "overlay on" : "overlay off"); };
  // Each resource gets a count of its own, 100 plus its enum value, so a printed number shows
  // which resource was asked for.
  s.resourceCount = [](MiscResource which) { return 100 + int32_t(which); };
  s.debuggerWantsMessages = [] { return g_rec.wantsMessages; };
  s.debuggerQueueMessage = [](int32_t kind, const char* text) {
    g_rec.calls.push_back("debugger " + std::to_string(kind) + " " + text);
  };
  return s;
}

class MiscBuiltins : public misctest::MiscTest {
protected:
  // The recorder is renewed after the base set-up and before the services that write to it are
  // installed, so a test starts with an empty log, a target of 60 and a debugger that does not
  // listen.
  void SetUp() override {
    MiscTest::SetUp();
    g_rec = Recorder{};
    Data_SetServices(RecordingServices());
  }
  void TearDown() override {
    // Put back before the base tear-down, so nothing after this point reaches the recorder.
    Data_SetServices(DataServices_Default());
    MiscTest::TearDown();
  }
  // Hands over the log and leaves it empty, so each check sees just the calls made since the
  // previous one.
  static std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(g_rec.calls);
    return out;
  }
};

// ---- debug messages -----------------------------------------------------------------------------
std::string Printed(RValue value) {
  CaptureStdout();
  Call("show_debug_message", {value});
  return GetCapturedStdout();
}

TEST_F(MiscBuiltins, DebugMessageWritesTheValueText) {
  EXPECT_EQ(Printed(Text("hello")), "hello\n");
  // A real with a fraction prints two decimals, a whole one none.
  EXPECT_EQ(Printed(Real(2.5)), "2.50\n");
  EXPECT_EQ(Printed(Real(3)), "3\n");
  EXPECT_EQ(Printed(Undefined()), "undefined\n");
  EXPECT_EQ(FatalCount(), 0);
}

// Long texts go out in 1023-byte pieces without line breaks between them: the whole text
// arrives once, with one final line break.
TEST_F(MiscBuiltins, LongDebugMessagesArriveWhole) {
  // The lengths sit around the piece size: 1024 is 1023 + 1, 2047 is 2 * 1023 + 1, and 3000 ends
  // in a piece of 954. The letters repeat every 26, which does not divide 1023, so a lost or
  // repeated piece would break the pattern as well as the length.
  for (size_t length : {1024u, 1025u, 2047u, 3000u}) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text.push_back(char('a' + i % 26));
    EXPECT_EQ(Printed(Text(text.c_str())), text + "\n") << length;
  }
}

TEST_F(MiscBuiltins, DebugMessagesReachTheDebuggerOnlyWhenItListens) {
  // Both messages are also written to stdout; capturing keeps them out of the test's own output.
  CaptureStdout();
  RValue quiet = Text("quiet");
  ShowDebugMessage(&quiet);
  g_rec.wantsMessages = true;
  RValue loud = Text("loud");
  ShowDebugMessage(&loud);
  GetCapturedStdout();
  // ShowDebugMessage leaves its argument to the caller, so the texts are freed here.
  RValue_Free(&quiet);
  RValue_Free(&loud);
  EXPECT_EQ(Take(), (std::vector<std::string>{"debugger 1 loud"}));
}

// ---- debug commands ------------------------------------------------------------------------------
TEST_F(MiscBuiltins, DebugCommandsMatchTheirExactLengthPrefixes) {
  // The case of the letters counts, and text after a matched prefix is ignored. "VMTrace" is
  // shorter than either trace command and does nothing. "MultithreadGCOf" already switches the
  // collector off, so no more than its 15 characters are compared.
  struct Case {
    const char* command;
    std::vector<std::string> calls;
  } cases[] = {
      {"VMTraceOn", {"trace on"}},
      {"VMTraceOnPlease", {"trace on"}},  // only 9 characters are compared
      {"VMTraceOff", {"trace off"}},
      {"VMTrace", {}},
      {"VMBadRefsIgnore", {"badrefs ignore"}},
      {"VMBadRefsCrash", {"badrefs crash"}},
      {"MultithreadGCOn", {"gc on"}},
      {"MultithreadGCOf", {"gc off"}},
      {"MultithreadGCOff", {"gc off"}},
      {"BreakOnError", {"break"}},
      {"breakonerror", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Call("debug_event", {Text(c.command)});
    // Taking the log each time also proves that the commands with an empty list called none of the
    // recorded services.
    EXPECT_EQ(Take(), c.calls) << "\"" << c.command << "\"";
  }
}

TEST_F(MiscBuiltins, DumpMemoryAnswersToItsFirstSixLetters) {
  CaptureStdout();
  Call("debug_event", {Text("DumpMe")});
  EXPECT_NE(GetCapturedStdout().find("Total memory used"), std::string::npos);
  CaptureStdout();
  // The same letters in lower case print nothing.
  Call("debug_event", {Text("dumpmemory")});
  EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(MiscBuiltins, ResourceCountsReportInOrder) {
  CaptureStdout();
  Call("debug_event", {Text("ResourceCounts")});
  const std::string out = GetCapturedStdout();
  // Lines with a number come from the recording service, whose first resource, MP Grids, has the
  // value 0 and so prints 100. The others are matched by label alone.
  const char* lines[] = {"Resource Counts\n", "DS Lists: ",     "DS Maps: ",         "DS Queues: ",
                         "DS Grids: ",        "DS Priority: ",  "DS Stacks: ",       "MP Grids: 100\n",
                         "Instances: ",       "Sprites: 101\n", "Surfaces: 102\n",   "Paths: 103\n",
                         "Buffers: 104\n",    "Fonts: 105\n",   "Rooms: 106\n",      "Timelines: 107\n",
                         "Audio Emitters: 108\n", "Particle Systems: 109\n", "Particle Types: 110\n",
                         "Particle Emitters: 111\n"};
  size_t at = 0;
  for (const char* line : lines) {
    // Each search starts where the last match began, so a line printed too early is not found. The
    // assert stops at the first miss, because npos would spoil the next start.
    const size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << out;
    at = found;
  }
}

TEST_F(MiscBuiltins, DebugCommandsAreQueuedForTheDebugger) {
  g_rec.wantsMessages = true;
  Call("debug_event", {Text("Nothing")});
  Call("debug_event", {Text("BreakOnError")});
  // A text that matches no command is still passed on. For one that does match, the action comes
  // first and the debugger's copy second.
  EXPECT_EQ(Take(), (std::vector<std::string>{"debugger 1 Nothing", "break", "debugger 1 BreakOnError"}));
}

TEST_F(MiscBuiltins, DebugOverlayFlag) {
  // The flag may be a real or a bool.
  Call("show_debug_overlay", {Real(1)});
  Call("show_debug_overlay", {Bool(false)});
  EXPECT_EQ(Take(), (std::vector<std::string>{"overlay on", "overlay off"}));
}

// ---- game speed ----------------------------------------------------------------------------------
TEST_F(MiscBuiltins, GameSpeedInFramesOrMicroseconds) {
  // The second argument picks the unit: 0 is frames per second, 1 is microseconds per frame. 30
  // frames read back as 1000000 / 30, and 20000 microseconds become 1000000 / 20000 = 50 frames.
  Call("game_set_speed", {Real(30), Real(0)});
  EXPECT_EQ(CallReal("game_get_speed", {Real(0)}), 30.0);
  EXPECT_DOUBLE_EQ(CallReal("game_get_speed", {Real(1)}), 1000000.0 / 30);
  Call("game_set_speed", {Real(20000), Real(1)});
  EXPECT_EQ(CallReal("game_get_speed", {Real(0)}), 50.0);
  Call("game_set_speed", {Real(5), Real(2)});  // an unknown type changes nothing
  // Two entries for three calls: the unknown type never reached the clock.
  EXPECT_EQ(Take(), (std::vector<std::string>{"fps 30.000000", "fps 50.000000"}));
  // Zero is handled without a division in both directions: 0 microseconds sets 0 frames, and 0
  // frames read back as 0 microseconds.
  Call("game_set_speed", {Real(0), Real(1)});
  EXPECT_EQ(CallReal("game_get_speed", {Real(0)}), 0.0);
  EXPECT_EQ(CallReal("game_get_speed", {Real(1)}), 0.0);
  EXPECT_FALSE(ErrorShown());
}

TEST_F(MiscBuiltins, GameTimeCannotRunBackwards) {
  Call("game_set_speed", {Real(-1), Real(0)});
  EXPECT_TRUE(ErrorShown());
  EXPECT_EQ(FatalCount(), 0);
  EXPECT_NE(LastError().find("game_set_speed() - game time can't run backwards"), std::string::npos);
  // The refused speed is not passed to the clock, so the target is still the recorder's initial
  // 60.
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(CallReal("game_get_speed", {Real(0)}), 60.0);
}

// ---- extension options ---------------------------------------------------------------------------
TEST_F(MiscBuiltins, ExtensionOptions) {
  EXPECT_EQ(CallText("extension_get_string", {Text("MyExt"), Text("key")}), "value");
  // An option the section lacks yields the fallback handed to the reader, and that is not an
  // error.
  EXPECT_EQ(CallText("extension_get_string", {Text("MyExt"), Text("absent")}), "<none>");
  EXPECT_FALSE(ErrorShown());
  // The failures in the order they are tested for: too few arguments, an extension without a
  // section, and a reader that returns null. Each gives an empty text and a non-fatal report.
  struct Case {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"MyExt"}, "extension_get_string() - should be passed two parameters"},
      {{"Other", "key"}, "extension_get_string() - Extension not found, extension name not listed with options"},
      {{"MyExt", "broken"}, "extension_get_string() - Option name not found, option name not listed with options"},
  };
  for (const Case& c : cases) {
    // Run by hand to give every case the fixture's starting state, so that the message checked is
    // that of the current case.
    SetUp();
    std::vector<RValue> args;
    for (const char* a : c.args) args.push_back(Text(a));
    EXPECT_EQ(CallText("extension_get_string", args), "");
    EXPECT_NE(LastError().find(c.message), std::string::npos) << LastError();
    EXPECT_EQ(FatalCount(), 0);
  }
}

// ---- variables by name ---------------------------------------------------------------------------
// A global object with its variables in its map, builtin variables on both sides of the
// "argument" mark, and registered instances.
class VariableBuiltins : public MiscBuiltins {
protected:
  // The order matters. The contracts are saved before they are replaced, the variable tables are
  // emptied before they are set up, and the global object exists before the contracts that hand it
  // out are installed.
  void SetUp() override {
    MiscBuiltins::SetUp();
    saved_ = CoreContracts::Live();
    Code_Variable_Free();
    Variable_BuiltIn_Free();
    Code_Variable_Init(0, 0);
    Code_Variable_SetNewLayout(true);
    g_global = new VXObjectBase(0, VALUE_UNSET);
    CoreContracts s = saved_;
    s.instances = Instance_CoreRows();
    // The lambdas read the static pointer at each call and keep no copy of it.
    s.instances.globalObject = [] { return g_global; };
    s.instances.globalCount = [] { return 1000; };
    s.instances.globalSlot = [](int32_t slot) { return g_global->GetMapSlot(slot); };
    s.Install();
    Variable_Global_Init();
    // Position in the table decides how a builtin variable is treated: those added before
    // "argument" belong to instances, those from it on are global. Reordering these calls would
    // change what the tests below check.
    Variable_BuiltIn_Add("speed", GetSpeed, SetSpeed);           // an instance variable
    Variable_BuiltIn_Add("argument", GetSpeed, nullptr);         // the mark
    Variable_BuiltIn_Add("room_speed", GetRoomSpeed, SetRoomSpeed);  // a global one
    // Statics keep their values from one test to the next, so they are set again here.
    g_speedSets = 0;
    g_roomSpeed = 30;
  }
  // Instances leave the registry before they are deleted, so it does not hold a dangling pointer.
  // The saved contracts come back last, once the objects and tables built on the replacements are
  // gone.
  void TearDown() override {
    for (CInstance* i : instances_) {
      Instance_Unregister(i);
      delete i;
    }
    delete g_global;
    g_global = nullptr;
    Variable_BuiltIn_Free();
    Code_Variable_Free();
    saved_.Install();
    MiscBuiltins::TearDown();
  }
  // Registering is what lets the builtins find the instance by its id. The fixture keeps ownership
  // and deletes it in TearDown.
  CInstance* Make(int32_t id) {
    CInstance* i = new CInstance(0, 0, id, -1, false);
    Instance_Register(i);
    instances_.push_back(i);
    return i;
  }

  // Gives -1 when there is no instance, so a call made without one can be told from a speed of 0.
  static bool GetSpeed(CInstance* self, int32_t, RValue* r) {
    RValue_MakeReal(r, self ? self->speed : -1);
    return true;
  }
  static bool SetSpeed(CInstance* self, int32_t, RValue* v) {
    // Counted before the instance is looked at, so even a call without one shows up.
    ++g_speedSets;
    if (self) self->speed = float(RValue_ToReal(v));
    return true;
  }
  static bool GetRoomSpeed(CInstance*, int32_t, RValue* r) {
    RValue_MakeReal(r, g_roomSpeed);
    return true;
  }
  static bool SetRoomSpeed(CInstance*, int32_t, RValue* v) {
    g_roomSpeed = RValue_ToReal(v);
    return true;
  }

  // Static because the accessors and the contract lambdas have no fixture object to work on.
  static inline VXObjectBase* g_global = nullptr;
  static inline int g_speedSets = 0;
  static inline double g_roomSpeed = 0;

private:
  CoreContracts saved_;
  std::vector<CInstance*> instances_;
};

// Calls a builtin with a chosen calling instance. The arguments are used up: they are freed after
// the call, and the result is the caller's.
RValue CallAs(CInstance* self, const char* name, std::vector<RValue> args) {
  RValue result = testsupport::CallBuiltin(name, args, self, nullptr);
  for (RValue& a : args) RValue_Free(&a);
  return result;
}

TEST_F(VariableBuiltins, GlobalsByName) {
  EXPECT_EQ(Call("variable_global_exists", {Text("score")}).real, 0.0);
  // Names get a slot when first written; -1 means that neither the question nor a read has made
  // one.
  EXPECT_EQ(Code_Variable_FindGlobal("score"), -1);  // asking did not create the name
  EXPECT_EQ(Call("variable_global_get", {Text("score")}).kind, VALUE_UNDEFINED);
  Call("variable_global_set", {Text("score"), Real(5)});
  EXPECT_GE(Code_Variable_FindGlobal("score"), 0);
  RValue exists = Call("variable_global_exists", {Text("score")});
  EXPECT_EQ(exists.kind, VALUE_BOOL);
  EXPECT_EQ(exists.real, 1.0);
  EXPECT_EQ(CallReal("variable_global_get", {Text("score")}), 5.0);
  Call("variable_global_set", {Text("lives"), Text("three")});
  // -5 addresses the global object through the instance builtins, so both families see the same
  // two variables.
  EXPECT_EQ(CallReal("variable_instance_names_count", {Real(-5)}), 2.0);
  RValue names = Call("variable_instance_get_names", {Real(-5)});
  ASSERT_EQ(RValue_ArrayLength(&names), 2);
  std::vector<std::string> got{RValue_GetCString(&names.arr->rows[0].items[0]),
                               RValue_GetCString(&names.arr->rows[0].items[1])};
  // The names are sorted because the test does not rely on the order in which the map yields them.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"lives", "score"}));
  RValue_Free(&names);
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(VariableBuiltins, GlobalBuiltinsAnswerOnlyFromTheMarkOn) {
  EXPECT_EQ(Call("variable_global_get", {Text("speed")}).kind, VALUE_UNDEFINED);
  EXPECT_EQ(Call("variable_global_exists", {Text("speed")}).real, 0.0);
  Call("variable_global_set", {Text("speed"), Real(3)});
  // The write must not reach the setter of an instance variable, as there is no instance for it to
  // work on.
  EXPECT_EQ(g_speedSets, 0);
  EXPECT_EQ(CallReal("variable_global_get", {Text("room_speed")}), 30.0);
  Call("variable_global_set", {Text("room_speed"), Real(60)});
  EXPECT_EQ(g_roomSpeed, 60.0);
  EXPECT_EQ(Call("variable_global_exists", {Text("room_speed")}).real, 1.0);
}

TEST_F(VariableBuiltins, InstanceVariablesByName) {
  CInstance* a = Make(100005);
  Call("variable_instance_set", {Real(100005), Text("hp"), Real(10)});
  EXPECT_EQ(CallReal("variable_instance_get", {Real(100005), Text("hp")}), 10.0);
  EXPECT_EQ(Call("variable_instance_exists", {Real(100005), Text("hp")}).real, 1.0);
  EXPECT_EQ(Call("variable_instance_exists", {Real(100005), Text("mp")}).real, 0.0);
  // Builtin instance variables go through their getter and setter, without the mark.
  Call("variable_instance_set", {Real(100005), Text("speed"), Real(4)});
  EXPECT_EQ(a->speed, 4.0f);
  EXPECT_EQ(CallReal("variable_instance_get", {Real(100005), Text("speed")}), 4.0);

  // Just "hp" counts: the write to "speed" went to the instance's own field through the setter and
  // added nothing to its variables.
  EXPECT_EQ(CallReal("variable_instance_names_count", {Real(100005)}), 1.0);
  RValue names = Call("variable_instance_get_names", {Real(100005)});
  ASSERT_EQ(RValue_ArrayLength(&names), 1);
  EXPECT_STREQ(RValue_GetCString(&names.arr->rows[0].items[0]), "hp");
  RValue_Free(&names);

  // The calling instance as target.
  EXPECT_EQ(CallAs(a, "variable_instance_exists", {Real(-1), Text("hp")}).real, 1.0);
  // -1 means the calling instance. With none there is no target, and the answer is false with no
  // fatal error.
  EXPECT_EQ(CallAs(nullptr, "variable_instance_exists", {Real(-1), Text("hp")}).real, 0.0);
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(VariableBuiltins, MissingInstancesGiveUndefinedAndMinusOne) {
  EXPECT_EQ(Call("variable_instance_get", {Real(123456), Text("hp")}).kind, VALUE_UNDEFINED);
  EXPECT_EQ(Call("variable_instance_get", {Real(-4), Text("hp")}).kind, VALUE_UNDEFINED);
  Call("variable_instance_set", {Real(123456), Text("hp"), Real(1)});  // nothing to write to
  // -1 stands for "no variables to count", which keeps a missing target apart from a count of 0.
  EXPECT_EQ(CallReal("variable_instance_names_count", {Real(123456)}), -1.0);
  RValue names = Call("variable_instance_get_names", {Real(123456)});
  // The list of names is an empty array and not undefined, so a script can loop over it unchecked.
  EXPECT_EQ(names.Kind(), VALUE_ARRAY);
  EXPECT_EQ(RValue_ArrayLength(&names), 0);
  RValue_Free(&names);
  // An instance that never had a variable has no map yet.
  Make(100006);
  // A live instance without variables answers as a missing one does, with -1 and not 0.
  EXPECT_EQ(CallReal("variable_instance_names_count", {Real(100006)}), -1.0);
  EXPECT_EQ(Call("variable_instance_get", {Real(100006), Text("hp")}).kind, VALUE_UNDEFINED);
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(VariableBuiltins, DestroyedInstancesHaveNoVariables) {
  CInstance* a = Make(100007);
  Call("variable_instance_set", {Real(100007), Text("hp"), Real(1)});
  // The variable itself stays stored; the flag alone makes the lookup pass over the instance.
  a->instanceFlags |= INSTANCE_DESTROYED;
  EXPECT_EQ(Call("variable_instance_exists", {Real(100007), Text("hp")}).real, 0.0);
  // Cleared first, so that the last check depends on the deactivated flag alone.
  a->instanceFlags &= ~INSTANCE_DESTROYED;
  a->instanceFlags |= INSTANCE_DEACTIVATED;
  EXPECT_EQ(Call("variable_instance_exists", {Real(100007), Text("hp")}).real, 0.0);
}

}  // namespace
