// Saved games in the plain runner: game_save, a changed game, game_load at the next frame
// bringing back the positions, variables, alarms, the room and the random generator; a
// cut copy of the file refused with the game left as it was.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "core/variables.h"
#include "shell/builtin_variables.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

std::string Var(const char* name) {
  Variable_BuiltIn_Init();
  return "self.#" + std::to_string(Variable_BuiltIn_Find(name));
}

std::string SetVar(const std::string& var, int v) { return I(v) + "    pop.v.v " + var + "\n"; }
std::string ShowVar(const std::string& var) { return Show("    push.v " + var + "\n"); }

// Adds one to the frame counter that no save holds (the size of ds_list 0) and jumps to
// `label<n>` for the new count n in `counts`.
std::string FrameSwitch(const std::vector<int>& counts) {
  std::string t = R"(
    push.i.i 2
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i ds_exists 2
    conv.v.b
    bt have
    call.i ds_list_create 0
    popz.v
have:
)" + Drop(CallWith("ds_list_add", {I(0), I(1)}));
  for (int n : counts)
    t += CallWith("ds_list_size", {I(0)}) + "    push.i.i " + std::to_string(n) +
         "\n    set.i.v eq\n    bt at" + std::to_string(n) + "\n";
  return t + "    b done\n";
}

// The line after the first line equal to `label`.
std::string After(const std::string& output, const std::string& label) {
  const size_t at = output.find(label + "\n");
  if (at == std::string::npos) return "";
  const size_t from = at + label.size() + 1;
  return output.substr(from, output.find('\n', from) - from);
}

struct SaveGame {
  // The builtin variable rows first: the registry they are read from is set up before the
  // assembler looks names up.
  std::string x = Var("x"), y = Var("y"), room = Var("room");
  BytecodeGame g;

  // One object whose step runs `steps` (label atN: code for frame N) after the frame switch;
  // rooms rm_a and rm_b each hold one of it.
  void Build(const std::vector<int>& counts, const std::string& steps) {
    g.w.setVariableCounts(0, 1, 0);
    g.w.addVariable("v", -1, 0);
    datafile::ObjectRecord o;
    o.name = "o_saver";
    o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_saver_Step_0", FrameSwitch(counts) + steps + "done:\n")});
    const int object = datafile::AddObject(g.w, o);
    for (auto [name, id] : {std::pair<const char*, int>{"rm_a", 100001}, {"rm_b", 100002}}) {
      datafile::RoomRecord r;
      r.name = name;
      r.instances.push_back({.x = 10, .y = 20, .object = object, .id = id});
      datafile::AddRoom(g.w, r);
    }
  }

  std::string ShowState() {
    return Show(S("state")) + ShowVar(x) + ShowVar(y) + ShowVar("self.0") + Show(CallWith("alarm_get", {I(3)})) +
           ShowVar(room) + Show(S("rand")) + Show(CallWith("irandom", {I(1000000)}));
  }
  std::string Move() {
    return SetVar(x, 5) + SetVar(y, 6) + SetVar("self.0", 0) + Drop(CallWith("alarm_set", {I(3), I(-1)}));
  }
};

TEST(GameSaveE2E, LoadingBringsBackPositionsVariablesAlarmsRoomAndRandomState) {
  SaveGame s;
  s.Build({2, 3, 4, 5}, "at2:\n" + SetVar(s.x, 100) + SetVar(s.y, 50) + SetVar("self.0", 42) +
                            Drop(CallWith("alarm_set", {I(3), I(77)})) + Drop(CallWith("game_save", {S("s.dat")})) +
                            Show(S("saved rand")) + Show(CallWith("irandom", {I(1000000)})) + "    b done\n" +
                            "at3:\n" + s.Move() + Drop(CallWith("room_goto", {I(1)})) + "    b done\n" +
                            "at4:\n" + Show(S("in b")) + ShowVar(s.room) + Drop(CallWith("game_load", {S("s.dat")})) +
                            "    b done\n" + "at5:\n" + s.ShowState() + Drop(CallWith("game_end", {I(0)})));
  const e2e::RunResult r = s.g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"in b", "1", "state", "100", "50", "42", "77", "0", "rand"})) << r.output;
  const std::string before = After(r.output, "saved rand");
  EXPECT_FALSE(before.empty()) << r.output;
  EXPECT_EQ(before, After(r.output, "rand")) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
}

TEST(GameSaveE2E, ACutSaveIsRefusedAndTheGameGoesOnUnchanged) {
  SaveGame s;
  // The save is copied into a buffer, cut by one byte and written as "cut.dat".
  s.Build({2, 3, 4}, "at2:\n" + SetVar(s.x, 100) + Drop(CallWith("game_save", {S("s.dat")})) +
                         Store(CallWith("buffer_load", {S("s.dat")}), 0) +
                         Drop(CallWith("buffer_save_ext", {Self(0), S("cut.dat"), I(0),
                                                           CallWith("buffer_get_size", {Self(0)}) +
                                                               "    push.i.i -1\n    add.i.v\n"})) +
                         SetVar("self.0", 9) + s.Move() + Drop(CallWith("game_load", {S("cut.dat")})) +
                         "    b done\n" + "at3:\n" + Show(S("after")) + ShowVar(s.x) + ShowVar("self.0") +
                         Drop(CallWith("game_load", {S("s.dat")})) + "    b done\n" + "at4:\n" +
                         Show(S("whole")) + ShowVar(s.x) + Drop(CallWith("game_end", {I(0)})));
  const e2e::RunResult r = s.g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  // The cut file changed nothing (x stays 5, v stays 0); the whole one loads.
  EXPECT_TRUE(LinesInOrder(r.output, {"after", "5", "0", "whole", "100"})) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
}

}  // namespace
