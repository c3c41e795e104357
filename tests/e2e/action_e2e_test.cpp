// Action builtins as code made from actions calls them, in the plain runner headless: the
// moves, jumps and score changes land where the actions say, relative to the instance
// while the relative flag is set, and every event starts with the flag off.
#include <string>

#include "bytecode_game.h"
#include "core/variables.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "shell/builtin_variables.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

// The builtin variable `name` read on self, as the runner numbers its rows.
std::string Builtin(const char* name) {
  Variable_BuiltIn_Init();
  return "    push.v self.#" + std::to_string(Variable_BuiltIn_Find(name)) + "\n";
}

TEST(ActionE2E, MovesJumpsAndScoreFollowTheRelativeFlagWithinOneEvent) {
  BytecodeGame g;
  std::string create;
  // Absolute: a jump to (50, 60) and a score of 7.
  create += Drop(CallWith("action_move_to", {I(50), I(60)}));
  create += Drop(CallWith("action_set_score", {I(7)}));
  create += Show(Builtin("x")) + Show(Builtin("y")) + Show(Builtin("score"));
  // Relative: the jump and the score add to what is there.
  create += Drop(CallWith("action_set_relative", {I(1)}));
  create += Show(Builtin("argument_relative"));
  create += Drop(CallWith("action_move_to", {I(5), I(-10)}));
  create += Drop(CallWith("action_set_score", {I(3)}));
  create += Drop(CallWith("action_set_hspeed", {I(2)}));
  create += Drop(CallWith("action_set_hspeed", {I(2)}));
  create += Show(Builtin("x")) + Show(Builtin("y")) + Show(Builtin("score")) + Show(Builtin("hspeed"));
  // The middle cell of the nine directions stops the instance.
  create += Drop(CallWith("action_move", {S("000010000"), I(4)}));
  create += Show(Builtin("speed"));
  create += Drop(CallWith("action_move", {S("short"), I(4)}));
  // The next event starts with the flag off: its jump is absolute again.
  std::string step = Show(Builtin("argument_relative"));
  step += Drop(CallWith("action_move_to", {I(1), I(2)}));
  step += Show(Builtin("x")) + Show(Builtin("y"));
  step += Drop(CallWith("game_end", {I(0)}));

  datafile::ObjectRecord o;
  o.name = "o_actor";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_actor_Create_0", create)});
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_actor_Step_0", step)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"50", "60", "7", "1", "55", "50", "10", "4", "0", "0", "1", "2"})) << r.output;
  EXPECT_TRUE(r.Contains("Wrong argument to action_move().")) << r.output;
}

}  // namespace
