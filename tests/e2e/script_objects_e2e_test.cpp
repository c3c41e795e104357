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

}  // namespace
