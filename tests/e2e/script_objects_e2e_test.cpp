// Structs, methods and exceptions in a bytecode game on the plain runner, with the
// collector on (header information flag 0x8000): a struct kept in an instance variable
// across steps while garbage is made and collected every frame, a method that sees the
// struct as self, try/catch through the runtime hooks, and an uncaught throw reaching the
// runtime error report.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
namespace t = bytecode_e2e::text;

// Instance variable slots of the tests' objects.
constexpr int kSteps = 0, kX = 1, kBox = 2, kGetX = 3, kMessage = 4, kName = 5, kCallstack = 6, kCode = 7;

void MakeCollected(BytecodeGame& g) {
  g.w.gen8().infoFlags |= 0x8000;
  g.w.setVariableCounts(0, 8, 0);
  const char* names[] = {"steps", "x", "box", "getx", "message", "name", "callstack", "code"};
  for (int i = 0; i < 8; ++i) g.w.addVariable(names[i], -1, i);
}

int ObjectWith(BytecodeGame& g, const std::string& create, const std::string& step) {
  datafile::ObjectRecord o;
  o.name = "o_main";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_main_Create_0", create, 2)});
  if (!step.empty()) o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_main_Step_0", step, 2)});
  return datafile::AddObject(g.w, o);
}

std::string Member(int containerSlot, int member) {
  return t::Self(containerSlot) + "    push.v value." + std::to_string(member) + "\n";
}

// 2000 structs made and dropped: garbage for the frame's collection.
const std::string kGarbage = R"(
    push.i.i 0
    conv.i.v
    pop.v.v local.0
garbage:
    push.v local.0
    push.i.i 2000
    set.i.v lt
    bf garbage_done
)" + t::Drop(t::CallWith("@@NewObject@@", {t::S("x"), t::I(1)})) +
                             R"(    push.v local.0
    push.i.i 1
    add.i.v
    pop.v.v local.0
    b garbage
garbage_done:
)";

TEST(ScriptObjectsE2E, AStructMadeInCreateKeepsItsFieldsAcrossStepsWhileGarbageIsCollected) {
  BytecodeGame g;
  MakeCollected(g);
  const std::string create = t::Store(t::I(0), kSteps) + t::Store(t::CallWith("@@NewObject@@", {t::S("x"), t::I(5)}), kBox);
  // box.x += 1, printed, after making garbage.
  const std::string step = kGarbage + Member(kBox, kX) + "    push.i.i 1\n    add.i.v\n" + t::Self(kBox) +
                           "    pop.v.v value.1\n" + t::Show(Member(kBox, kX)) + t::EndAfterFrames(3, 0);
  g.AddRoomWith(ObjectWith(g, create, step));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"6", "7", "8"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

TEST(ScriptObjectsE2E, AMethodCalledOnAStructSeesTheStructAsSelf) {
  BytecodeGame g;
  MakeCollected(g);
  // The method answers self.x + 1 and counts its calls in self.x.
  g.w.addScript("scr_getx", static_cast<uint32_t>(g.Code("gml_Script_scr_getx", R"(
    push.v self.1
    push.i.i 1
    add.i.v
    pop.v.v self.1
    push.v self.1
    ret.v
)")));
  // Scripts also run once on the global object when a collected game loads: give it an x.
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_init", t::Store(t::I(0), kX))));
  const std::string callGetX = t::Self(kBox) + Member(kBox, kGetX) + "    call.v 0 0\n";
  const std::string create =
      t::Store(t::I(0), kSteps) + t::Store(t::CallWith("@@NewObject@@", {t::S("x"), t::I(41), t::S("getx"), t::CallWith("@@script_ref@@", {t::I(100000)})}),
               kBox) +
      t::Show(callGetX) + t::Show(t::CallWith("@@typeof@@", {Member(kBox, kGetX)})) +
      t::Show(t::CallWith("@@typeof@@", {t::Self(kBox)}));
  const std::string step = t::Show(callGetX) + t::Show(Member(kBox, kX)) + t::EndAfterFrames(2, 0);
  g.AddRoomWith(ObjectWith(g, create, step));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"42", "function", "object", "43", "43", "44", "44"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

// Function values called on a struct and members read from the value on top, as the
// interpreter's loop runs them: the arguments and the struct as self reach the function,
// and whatever is no function or no object ends the run with the same error as ever. The
// struct is {x: 41, name: scr_first, code: 0}; scr_first answers argument 0 + self.x.
TEST(ScriptObjectsE2E, FunctionValueCallsAndMemberReadsOnTheValueOnTop) {
  constexpr int kG = kName;
  struct Case {
    const char* what;
    std::string code;
    std::vector<std::string> lines;  // printed in this order
    const char* error;               // in the runtime error report; null: the run ends well
  } cases[] = {
      {"a given argument and self", t::Show(t::I(5) + t::Self(kBox) + Member(kBox, kG) + "    call.v 0 1\n"), {"46"}, nullptr},
      {"a second struct in the same local",
       t::Show(t::I(5) + t::Self(kBox) + Member(kBox, kG) + "    call.v 0 1\n") +
           t::Store(t::CallWith("@@NewObject@@", {t::S("name"), t::CallWith("@@script_ref@@", {t::I(100000)}), t::S("x"), t::I(7), t::S("code"), t::I(0)}), kBox) +
           t::Show(t::I(5) + t::Self(kBox) + Member(kBox, kG) + "    call.v 0 1\n"),
       {"46", "12"}, nullptr},
      {"a number called", t::Show(t::Self(kBox) + Member(kBox, kX) + "    call.v 0 0\n"), {}, "Invalid callv target #2"},
      {"a member of undefined", t::Show(t::CallWith("@@typeof@@", {t::Self(kBox) + Member(kBox, kSteps) + "    push.v value.1\n"})),
       {}, "cannot be resolved"},
  };
  for (const Case& c : cases) {
    BytecodeGame g;
    MakeCollected(g);
    // Scripts also run once on the global object when a collected game loads: its code is
    // 1 (the structs' 0), and they answer 0 at once then.
    auto script = [&](const std::string& name, const std::string& body, uint16_t arguments) {
      const std::string guarded = t::Self(kCode) + "    push.i.i 1\n    set.i.v eq\n    bt skip\n" + body + "skip:\n" +
                                  t::I(0) + "    ret.v\n";
      g.w.addScript(name, static_cast<uint32_t>(g.Code("gml_Script_" + name, guarded, 1, arguments)));
    };
    script("scr_first", "    push.v argument.#0\n    push.v self.1\n    add.v.v\n    ret.v\n", 1);
    g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_init", t::Store(t::I(1), kCode))));
    const std::string create =
        t::Store(t::CallWith("@@NewObject@@", {t::S("x"), t::I(41), t::S("name"), t::CallWith("@@script_ref@@", {t::I(100000)}),
                                               t::S("code"), t::I(0)}),
                 kBox) +
        c.code + t::Drop(t::CallWith("game_end", {t::I(0)}));
    g.AddRoomWith(ObjectWith(g, create, ""));
    e2e::RunResult r = g.Run();
    ASSERT_TRUE(r.started) << c.what << r.output;
    EXPECT_TRUE(LinesInOrder(r.output, c.lines)) << c.what << r.output;
    if (c.error) {
      EXPECT_NE(r.exitCode, 0) << c.what << r.output;
      EXPECT_TRUE(r.Contains("ERROR!!!")) << c.what << r.output;
      EXPECT_TRUE(r.Contains(c.error)) << c.what << r.output;
    } else {
      EXPECT_EQ(r.exitCode, 0) << c.what << r.output;
      EXPECT_FALSE(r.Contains("ERROR!!!")) << c.what << r.output;
    }
  }
}

// try { <body> } catch (e) { <handler> }: the catch code starts at a byte offset the try
// hook names; the exception value is on the stack there.
std::string TryCatch(BytecodeGame& g, const std::string& before, const std::string& body, const std::string& handler) {
  auto prefix = [&](int catchAt) {
    return before + t::Drop(t::CallWith("@@try_hook@@", {t::I(catchAt), t::I(-1)})) + body + t::Show(t::S("not reached")) +
           "    exit.i\n";
  };
  const int catchAt = static_cast<int>(g.Assemble(prefix(0)).code.size());
  return prefix(catchAt) + "    pop.v.v self." + std::to_string(kCode) + "\n" + t::Drop(t::Call("@@finish_catch@@", 0)) +
         t::Drop(t::Call("@@try_unhook@@", 0)) + handler;
}

TEST(ScriptObjectsE2E, AThrownValueIsCaughtByTheNearestHandlerWithTheErrorFields) {
  BytecodeGame g;
  MakeCollected(g);
  // A script that throws a struct {code: 99} when self.code is 1; called from inside the
  // try, its frame is left on the way to the handler. (Scripts also run once on the
  // global object when a collected game loads: its code is 0 then.)
  g.w.addScript("scr_thrower", static_cast<uint32_t>(g.Code("gml_Script_scr_thrower",
      t::Self(kCode) + "    push.i.i 1\n    set.i.v eq\n    bf skip\n" +
      t::Drop(t::CallWith("@@throw@@", {t::CallWith("@@NewObject@@", {t::S("code"), t::I(99)})})) +
      "skip:\n    push.i.i 0\n    conv.i.v\n    ret.v\n")));
  // First a TypeError the runtime raises (constructing a number), then the thrown struct.
  const std::string fields = t::Show(Member(kCode, kMessage)) + t::Show(Member(kCode, kName)) +
                             t::Show(t::S("[") + Member(kCode, kCallstack) + "    add.v.v\n" + t::S("]") + "    add.v.v\n");
  const std::string first = TryCatch(g, "", t::Drop(t::CallWith("@@new@@", {t::I(5)})), fields);
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_first", first)));
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_code", t::Store(t::I(0), kCode))));
  const std::string second =
      TryCatch(g, t::Store(t::I(1), kCode), t::Drop(t::Call("scr_thrower", 0)), t::Show(Member(kCode, kCode)) + t::Drop(t::CallWith("game_end", {t::I(0)})));
  g.AddRoomWith(ObjectWith(g, second, ""));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"Trying to construct something which isn't an object", "TypeError", "[]", "99"}))
      << r.output;
  EXPECT_FALSE(r.Contains("not reached")) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

TEST(ScriptObjectsE2E, AnUncaughtThrowEndsTheRunWithTheRuntimeErrorReport) {
  BytecodeGame g;
  MakeCollected(g);
  const std::string create = t::Drop(t::CallWith("@@throw@@", {t::S("kaboom")})) + t::Show(t::S("not reached"));
  g.AddRoomWith(ObjectWith(g, create, ""));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_NE(r.exitCode, 0) << r.output;
  EXPECT_TRUE(r.Contains("ERROR!!! :: ")) << r.output;
  EXPECT_TRUE(r.Contains("Unable to find a handler for exception kaboom")) << r.output;
  EXPECT_TRUE(r.Contains("NO CALLSTACK")) << r.output;
  EXPECT_TRUE(r.Contains("o_main")) << r.output;
  EXPECT_FALSE(r.Contains("not reached")) << r.output;
}

// Closures: a function value made inside a call keeps that call's locals as its scope.
// scr_maker (called as a function value, so it has an "Arguments" object) sets local 1 to
// argument 0 x 10 and answers a function of scr_counter; scr_counter adds one to local 1
// through the local chain and answers it plus the maker's argument 0 (read one scope up)
// x 1000. scr_maker2 (a plain script call) does the same without arguments. (Scripts also
// run once on the global object when a collected game loads: its code is 1, and they
// answer 0 at once then.)
TEST(ScriptObjectsE2E, AFunctionMadeInACallKeepsThatCallsLocalsAndArgumentsAcrossCollections) {
  BytecodeGame g;
  MakeCollected(g);
  constexpr uint16_t kArgumentsObject = 0x2000;
  auto script = [&](const std::string& name, const std::string& body, uint16_t arguments) {
    const std::string guarded = t::Self(kCode) + "    push.i.i 1\n    set.i.v eq\n    bt skip\n" + body +
                                "skip:\n" + t::I(0) + "    ret.v\n";
    g.w.addScript(name, static_cast<uint32_t>(g.Code("gml_Script_" + name, guarded, 2, arguments)));
  };
  const std::string countUp = "    push.v chain.1\n    push.i.i 1\n    add.i.v\n    pop.v.v chain.1\n    push.v chain.1\n";
  script("scr_maker", "    push.v argument.#0\n    push.i.i 10\n    mul.i.v\n    pop.v.v local.1\n" +
                          t::CallWith("@@script_ref@@", {t::I(100001)}) + "    ret.v\n",
         1 | kArgumentsObject);
  script("scr_counter", countUp + "    push.v argument.#256\n    push.i.i 1000\n    mul.i.v\n    add.v.v\n    ret.v\n", 0);
  script("scr_maker2", t::I(100) + "    pop.v.v local.1\n" + t::CallWith("@@script_ref@@", {t::I(100003)}) + "    ret.v\n", 0);
  script("scr_counter2", countUp + "    ret.v\n", 0);
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_code", t::Store(t::I(1), kCode))));
  const std::string self = t::CallWith("@@This@@", {});
  const std::string create = t::Store(t::I(0), kSteps) + t::Store(t::I(0), kCode) +
      t::Store(t::I(4) + self + t::CallWith("@@script_ref@@", {t::I(100000)}) + "    call.v 0 1\n", kGetX) +
      t::Store(t::Call("scr_maker2", 0), kBox);
  const std::string step = kGarbage + t::Show(self + t::Self(kGetX) + "    call.v 0 0\n") +
                           t::Show(self + t::Self(kBox) + "    call.v 0 0\n") + t::EndAfterFrames(3, 0);
  g.AddRoomWith(ObjectWith(g, create, step));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"4041", "101", "4042", "102", "4043", "103"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

// with (struct): the body runs once with the struct as self and the instance as other.
TEST(ScriptObjectsE2E, AWithStatementOverAStructRunsOnceWithTheStructAsSelf) {
  BytecodeGame g;
  MakeCollected(g);
  const std::string body = t::Show("    push.v self.1\n") +
                           "    push.v self.1\n    push.v other.1\n    add.v.v\n    pop.v.v self.1\n";
  const std::string create = t::Store(t::I(0), kSteps) + t::Store(t::I(1), kX) +
      t::Store(t::CallWith("@@NewObject@@", {t::S("x"), t::I(5)}), kBox) + t::Self(kBox) +
      "    pushenv done\ntop:\n" + body + "done:\n    popenv top\n" + t::Show(Member(kBox, kX)) + t::Show(t::Self(kX)) +
      t::Drop(t::CallWith("game_end", {t::I(0)}));
  // The struct form of pushenv: bit 23 of its word.
  BytecodeGame::Block block = g.Assemble(create);
  for (size_t at = 0; at + 4 <= block.code.size(); at += 4)
    if (block.code[at + 3] == 0xba) block.code[at + 2] |= 0x80;
  datafile::ObjectRecord o;
  o.name = "o_main";
  o.events.push_back({datafile::kEvCreate, 0, g.Add("gml_Object_o_main_Create_0", block, 2)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"5", "6", "1"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

// json_encode of a map holding a struct: the struct's members as a JSON object; the struct
// met again inside itself prints as null.
TEST(ScriptObjectsE2E, AStructInAMapEncodesAsAJSONObjectOfItsMembers) {
  BytecodeGame g;
  MakeCollected(g);
  const std::string create =
      t::Store(t::I(0), kSteps) + t::Store(t::CallWith("@@NewObject@@", {t::S("x"), t::I(1), t::S("name"), t::S("two")}), kBox) +
      t::Self(kBox) + t::Self(kBox) + "    pop.v.v value." + std::to_string(kMessage) + "\n" +
      t::Store(t::Call("ds_map_create", 0), kCode) +
      t::Drop(t::CallWith("ds_map_add", {t::Self(kCode), t::S("s"), t::Self(kBox)})) +
      t::Show(t::CallWith("json_encode", {t::Self(kCode)})) + t::Drop(t::CallWith("game_end", {t::I(0)}));
  g.AddRoomWith(ObjectWith(g, create, ""));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* member : {"\"x\": 1.000000", "\"name\": \"two\"", "\"message\": null"})
    EXPECT_TRUE(r.Contains(member)) << member << "\n" << r.output;
  EXPECT_TRUE(r.Contains("{ \"s\": { ")) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

}  // namespace
