// The script runtime's built-in types from bytecode in a collected game (header flag
// 0x8000) on the plain runner: an array literal sorted and joined through its prototype's
// methods, JSON read and written through the global object, the "resource" table, and a
// backtracking pattern that ends the run with an error at once instead of stalling it; the
// runner's global builtin variables read and written as members of the builtins object.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "core/variables.h"
#include "shell/builtin_variables.h"
#include "datafile/chunk_objt.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
namespace t = bytecode_e2e::text;

enum Slot { kSteps, kGlobal, kArr, kTmp, kRx, kJSON, kParse, kStringify, kSort, kJoin, kRegExp, kTest, kResource, kObject, kCount };

void MakeCollected(BytecodeGame& g) {
  g.w.gen8().infoFlags |= 0x8000;
  g.w.setVariableCounts(0, kCount, 0);
  const char* names[kCount] = {"steps", "glob", "arr", "tmp", "rx", "JSON", "parse", "stringify",
                               "sort", "join", "RegExp", "test", "resource", "o_main"};
  for (int i = 0; i < kCount; ++i) g.w.addVariable(names[i], -1, i);
}

// container.member, the container held in an instance variable.
std::string Member(int slot, std::vector<int> path) {
  std::string s = t::Self(slot);
  for (int m : path) s += "    push.v value." + std::to_string(m) + "\n";
  return s;
}

// this.fn(args...): the arguments pushed last to first, then this, then the function.
std::string CallMethod(const std::string& thisPush, const std::string& fnPush, const std::vector<std::string>& args) {
  std::string s;
  for (auto it = args.rbegin(); it != args.rend(); ++it) s += *it;
  return s + thisPush + fnPush + "    call.v 0 " + std::to_string(args.size()) + "\n";
}

// Runs the game with one instance of an object whose create event is `create`.
e2e::RunResult RunCreate(BytecodeGame& g, const std::string& create) {
  datafile::ObjectRecord o;
  o.name = "o_main";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_main_Create_0", create, 2)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  return g.Run();
}

TEST(BuiltinTypesE2E, ArraysJsonAndResourcesWorkFromBytecodeAndARunawayPatternStopsTheRun) {
  BytecodeGame g;
  MakeCollected(g);
  const std::string json = Member(kGlobal, {kJSON});
  const std::string create =
      t::Store(t::I(0), kSteps) + t::Store(t::CallWith("@@GlobalScope@@", {}), kGlobal) +
      // [3, 1, 2].sort().join("-")
      t::Store(t::CallWith("@@NewArray@@", {t::I(3), t::I(1), t::I(2)}), kArr) +
      t::Drop(CallMethod(t::Self(kArr), Member(kArr, {kSort}), {})) +
      t::Show(CallMethod(t::Self(kArr), Member(kArr, {kJoin}), {t::S("-")})) +
      // JSON.stringify(JSON.parse("[3,[1,2],[]]"))
      t::Store(CallMethod(json, Member(kGlobal, {kJSON, kParse}), {t::S("[3,[1,2],[]]")}), kTmp) +
      t::Show(CallMethod(json, Member(kGlobal, {kJSON, kStringify}), {t::Self(kTmp)})) +
      // resource.o_main
      t::Show(Member(kGlobal, {kResource, kObject})) +
      // new RegExp("(a+)+$").test("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!")
      t::Store(t::CallWith("@@new@@", {Member(kGlobal, {kRegExp}), t::S("(a+)+$")}), kRx) +
      t::Show(CallMethod(t::Self(kRx), Member(kRx, {kTest}), {t::S(std::string(30, 'a') + "!")})) +
      t::Show(t::S("not reached"));
  e2e::RunResult r = RunCreate(g, create);
  ASSERT_TRUE(r.started) << r.output;
  // Numbers print in the json-c form of the JSON builtins.
  EXPECT_TRUE(LinesInOrder(r.output, {"1-2-3", "[ 3.000000, [ 1.000000, 2.000000 ], [ ] ]", "0"})) << r.output;
  EXPECT_TRUE(r.Contains("Unable to find a handler for exception Error: RegExp match limit exceeded")) << r.output;
  EXPECT_FALSE(r.Contains("not reached")) << r.output;
  EXPECT_NE(r.exitCode, 0) << r.output;
}

// A builtin variable read or written as game code names it (no array index).
std::string Builtin(const char* name) {
  if (Variable_BuiltIn_Count() == 0) Variable_BuiltIn_Init();
  return "self.#" + std::to_string(Variable_BuiltIn_Find(name));
}

TEST(BuiltinTypesE2E, TheBuiltinsObjectReadsAndWritesTheRunnersGlobalVariables) {
  enum { kSteps, kGlobal, kHolder, kTw, kRoomSpeed, kScore, kInstanceCount, kViewXview, kInstanceId, kN };
  BytecodeGame g;
  g.w.gen8().infoFlags |= 0x8000;
  g.w.setVariableCounts(0, kN, 0);
  const char* names[kN] = {"steps", "glob",           "holder",     "tw",         "room_speed",
                           "score", "instance_count", "view_xview", "instance_id"};
  for (int i = 0; i < kN; ++i) g.w.addVariable(names[i], -1, i);
  auto tw = [](int member) { return Member(kHolder, {member}); };
  auto setTw = [](int member, const std::string& value) {
    return value + t::Self(kHolder) + "    pop.v.v value." + std::to_string(member) + "\n";
  };
  auto setBuiltin = [](const char* name, const std::string& value) {
    return value + "    pop.v.v " + Builtin(name) + "\n";
  };
  const std::string create =
      t::Store(t::CallWith("@@GlobalScope@@", {}), kGlobal) + t::Store(Member(kGlobal, {kTw}), kHolder) +
      // Reads follow the variable: score set by game code, then read through the object.
      setBuiltin("score", t::I(12)) + t::Show(tw(kScore)) +
      // An array-valued variable reads its first element: the one instance's id.
      t::Show(tw(kInstanceId)) +
      // Writes reach the variable.
      setTw(kRoomSpeed, t::I(45)) + t::Show("    push.v " + Builtin("room_speed") + "\n") + t::Show(tw(kRoomSpeed)) +
      setTw(kViewXview, t::I(32)) + t::Show("    push.v " + Builtin("view_xview") + "\n") +
      // A read-only variable keeps its value.
      setTw(kInstanceCount, t::I(99)) + t::Show(tw(kInstanceCount)) + t::Drop(t::CallWith("game_end", {t::I(0)}));
  e2e::RunResult r = RunCreate(g, create);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"12", "100001", "45", "45", "32", "1"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR")) << r.output;
}

// Runs a game whose one instance (100001, at the origin) reads and writes its builtin
// variables as members of itself (`this` from the runtime hook): instance variables and
// the global ones left off the global list are its accessor members while the collector is
// on; the global list's variables stay on the builtins object only.
TEST(BuiltinTypesE2E, AnInstanceCarriesItsBuiltinVariablesAsAccessorMembers) {
  enum { kSteps, kThis, kX, kId, kWorkDir, kScore, kGlobal, kTw, kImageIndex, kN };
  const char* names[kN] = {"steps", "this", "x", "id", "working_directory", "score", "glob", "tw", "image_index"};
  auto setMember = [](int container, int member, const std::string& value) {
    return value + t::Self(container) + "    pop.v.v value." + std::to_string(member) + "\n";
  };
  auto typeOf = [](const std::string& push) { return t::Show(t::CallWith("@@typeof@@", {push})); };
  const std::string create =
      t::Store(t::CallWith("@@This@@", {}), kThis) + t::I(37) + "    pop.v.v " + Builtin("x") + "\n" +
      t::Show(Member(kThis, {kX})) +
      // A write through the member reaches the variable.
      setMember(kThis, kX, t::I(50)) + t::Show("    push.v " + Builtin("x") + "\n") +
      // A read-only one keeps its value.
      setMember(kThis, kId, t::I(5)) + t::Show(Member(kThis, {kId})) +
      // A global variable left off the global list is read through the instance...
      t::Show(Member(kThis, {kWorkDir})) + t::Show("    push.v " + Builtin("working_directory") + "\n") +
      typeOf(Member(kThis, {kImageIndex})) +
      // ...while one on the list is no member of it.
      typeOf(Member(kThis, {kScore})) + t::Drop(t::CallWith("game_end", {t::I(0)}));
  for (bool collected : {true, false}) {
    BytecodeGame g;
    if (collected) g.w.gen8().infoFlags |= 0x8000;
    g.w.setVariableCounts(0, kN, 0);
    for (int i = 0; i < kN; ++i) g.w.addVariable(names[i], -1, i);
    e2e::RunResult r = RunCreate(g, create);
    ASSERT_TRUE(r.started) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Contains("ERROR")) << r.output;
    if (!collected) {
      // Without the collector an instance has no members of the kind: the reads find
      // nothing, and the writes make plain members that leave the variables alone.
      EXPECT_TRUE(LinesInOrder(r.output, {"undefined", "37", "5", "undefined"})) << r.output;
      continue;
    }
    EXPECT_TRUE(LinesInOrder(r.output, {"37", "50", "100001"})) << r.output;
    const size_t at = r.output.find("100001\n");
    ASSERT_NE(at, std::string::npos) << r.output;
    std::vector<std::string> lines;
    for (size_t from = at + 7, end; (end = r.output.find('\n', from)) != std::string::npos; from = end + 1)
      lines.push_back(r.output.substr(from, end - from));
    ASSERT_GE(lines.size(), 4u) << r.output;
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[0], lines[1]) << r.output;  // the folder, through the member and directly
    EXPECT_EQ(lines[2], "number") << r.output;
    EXPECT_EQ(lines[3], "undefined") << r.output;
  }
}

// script_execute of a method value in a collected game: the function runs with the
// caller's self and the arguments after it, and its result is the call's.
TEST(BuiltinTypesE2E, ScriptExecuteCallsAMethodValueWithTheCurrentSelf) {
  enum { kSteps, kMethod, kBase, kN };
  BytecodeGame g;
  g.w.gen8().infoFlags |= 0x8000;
  g.w.setVariableCounts(0, kN, 0);
  const char* names[kN] = {"steps", "method", "base"};
  for (int i = 0; i < kN; ++i) g.w.addVariable(names[i], -1, i);
  // self.base + argument0 * argument1 (0 when it runs without them, as every script of a
  // collected game does once while the game loads)
  g.w.addScript("scr_mul", static_cast<uint32_t>(g.Code("gml_Script_scr_mul", "    push.v " + Builtin("argument_count") + R"(
    push.i.i 2
    set.i.v lt
    bf compute
    push.i.i 0
    conv.i.v
    ret.v
compute:
    push.v self.2
    push.v argument.#0
    push.v argument.#1
    mul.v.v
    add.v.v
    ret.v
)", 1, 2)));
  // Scripts also run once on the global object when a collected game loads.
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_init", t::Store(t::I(0), kBase))));
  const std::string create = t::Store(t::I(100), kBase) +
                             t::Store(t::CallWith("@@script_ref@@", {t::I(100000)}), kMethod) +
                             t::Show(t::CallWith("script_execute", {t::Self(kMethod), t::I(6), t::I(7)})) +
                             t::Drop(t::CallWith("game_end", {t::I(0)}));
  e2e::RunResult r = RunCreate(g, create);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"142"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR")) << r.output;
}

}  // namespace
