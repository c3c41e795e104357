// The instance, room and game builtins called from bytecode in the plain runner: creation
// reports, counting and finding in the runner's instance order, with-statements, room
// changes, restarts and the game's end with its exit code and end code.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;

// Prints the value on top of the stack.
const char* kShow = "    call.i show_debug_message 1\n    popz.v\n";

std::string Show(const std::string& pushText) { return pushText + kShow; }
std::string ShowText(const std::string& text) { return Show("    push.s \"" + text + "\"\n    conv.s.v\n"); }
std::string PushInt(int v) { return "    push.i.i " + std::to_string(v) + "\n    conv.i.v\n"; }

// A counter that outlives room changes and game restarts: the size of ds_list 0, which
// the first use makes. Adds one and prints the new size.
const char* kBumpCounter = R"(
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
    push.i.i 1
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i ds_list_add 2
    popz.v
    push.i.i 0
    conv.i.v
    call.i ds_list_size 1
    call.i show_debug_message 1
    popz.v
)";
const char* kCounter = "    push.i.i 0\n    conv.i.v\n    call.i ds_list_size 1\n";

int Object(BytecodeGame& g, const std::string& name, std::vector<std::pair<int, std::string>> events) {
  datafile::ObjectRecord o;
  o.name = name;
  for (auto& [type, text] : events)
    o.events.push_back({type, 0, g.Code("gml_Object_" + name + "_" + std::to_string(type) + "_0", text)});
  return datafile::AddObject(g.w, o);
}

// Instances at (16 * k, 0), k counting from 1.
void Room(BytecodeGame& g, const std::string& name, std::vector<std::pair<int, int>> instances) {
  datafile::RoomRecord r;
  r.name = name;
  int x = 0;
  for (auto [object, id] : instances) r.instances.push_back({.x = x += 16, .y = 0, .object = object, .id = id});
  datafile::AddRoom(g.w, r);
}

TEST(CommandsE2E, CreatingAMissingObjectReportsItAndAnswersMinusOne) {
  BytecodeGame g;
  const int o = Object(g, "o_maker", {{datafile::kEvCreate, Show(PushInt(7) + PushInt(0) + PushInt(0) + PushInt(0) +
                                                                 "    call.i instance_create_depth 4\n") +
                                                            Show(PushInt(0) + "    call.i game_end 1\n")}});
  Room(g, "rm", {{o, 100001}});
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Contains("Creating instance for non-existing object: 7")) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"-1"})) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
}

// Three instances of o_item at x = 16, 32, 48; the controller, made last, counts them,
// finds each by position in the order, visits them with `with` (each tells its distance
// from the origin), makes one more and ends the game.
TEST(CommandsE2E, CountFindAndWithFollowTheRunnersInstanceOrder) {
  BytecodeGame g;
  const int item = Object(g, "o_item", {});
  std::string control = ShowText("count") + Show(PushInt(item) + "    call.i instance_number 1\n") + ShowText("find");
  for (int n = 0; n < 4; ++n) control += Show(PushInt(n) + PushInt(item) + "    call.i instance_find 2\n");
  control += ShowText("with");
  control += "    push.i.i " + std::to_string(item) + "\n    pushenv wend\nwtop:\n" + Show(PushInt(0) + PushInt(0) + "    call.i distance_to_point 2\n") +
             "wend:\n    popenv wtop\n";
  control += Show(PushInt(item) + PushInt(0) + PushInt(50) + PushInt(50) + "    call.i instance_create_depth 4\n");
  control += ShowText("after") + Show(PushInt(item) + "    call.i instance_number 1\n");
  control += Show(PushInt(4) + "    call.i game_end 1\n");
  const int ctl = Object(g, "o_ctl", {{datafile::kEvCreate, control}});
  g.w.gen8().lastInstanceId = 100004;
  Room(g, "rm", {{item, 100001}, {item, 100002}, {item, 100003}, {ctl, 100004}});
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(4, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"count", "3", "find", "100001", "100002", "100003", "-4",
                                      // with visits the last instance first
                                      "with", "48", "32", "16",
                                      // the new instance is counted at once
                                      "100005", "after", "4"}))
      << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

// room_goto, room_restart and game_restart from Step events, each visible through a counter
// that lives across all three; the fourth step ends the game.
TEST(CommandsE2E, RoomGotoRestartAndGameRestartFromGameCode) {
  BytecodeGame g;
  const std::string first = ShowText("first") + kBumpCounter + kCounter + R"(
    push.i.i 4
    set.i.v ge
    bf go
    push.i.i 9
    conv.i.v
    call.i game_end 1
    popz.v
    b done
go:
    push.i.i 1
    conv.i.v
    call.i room_goto 1
    popz.v
done:
)";
  const std::string second = ShowText("second") + kBumpCounter + kCounter + R"(
    push.i.i 2
    set.i.v eq
    bf again
    call.i room_restart 0
    popz.v
    b done
again:
    call.i game_restart 0
    popz.v
done:
)";
  const int a = Object(g, "o_first", {{datafile::kEvStep, first}});
  const int b = Object(g, "o_second", {{datafile::kEvStep, second}});
  Room(g, "rm_first", {{a, 100001}});
  Room(g, "rm_second", {{b, 100002}});
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(9, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"first", "1", "second", "2", "second", "3", "first", "4"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

TEST(CommandsE2E, GotoAMissingRoomReportsItAndStopsTheRun) {
  BytecodeGame g;
  const int o = Object(g, "o_lost", {{datafile::kEvStep, Show(PushInt(5) + "    call.i room_goto 1\n") +
                                                             ShowText("after goto")}});
  Room(g, "rm", {{o, 100001}});
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Contains("Unexisting room number: 5")) << r.output;
  EXPECT_TRUE(r.Contains("ERROR!!! :: ")) << r.output;
  // The request stops the run at the end of that frame: no second step.
  EXPECT_EQ(r.output.find("after goto\n"), r.output.rfind("after goto\n")) << r.output;
}

// The game-end code runs once; a game_end inside it only changes the exit code.
TEST(CommandsE2E, GameEndRunsTheEndCodeOnceAndItCanChangeTheExitCode) {
  BytecodeGame g;
  g.w.addGameEnd(static_cast<uint32_t>(
      g.Code("gml_GlobalScript_bye", ShowText("end code") + Show(PushInt(6) + "    call.i game_end 1\n"))));
  const int o = Object(g, "o_ender", {{datafile::kEvStep, ShowText("step") + Show(PushInt(2) + "    call.i game_end 1\n")}});
  Room(g, "rm", {{o, 100001}});
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(6, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"step", "end code"})) << r.output;
  EXPECT_EQ(r.output.find("end code\n"), r.output.rfind("end code\n")) << r.output;
  EXPECT_EQ(r.output.find("step\n"), r.output.rfind("step\n")) << r.output;
}

// Queries that go by instance positions: nearest and furthest keep the first of equal
// distances in the runner's order; an id target finds nothing.
TEST(CommandsE2E, NearestAndFurthestFromGameCode) {
  BytecodeGame g;
  const int item = Object(g, "o_item", {});
  std::string control;
  // Items at x = 16, 32, 48 (y = 0); the controller at 64.
  control += Show(PushInt(item) + PushInt(0) + PushInt(24) + "    call.i instance_nearest 3\n");
  control += Show(PushInt(item) + PushInt(0) + PushInt(40) + "    call.i instance_furthest 3\n");
  control += Show("    push.d 100001\n    conv.d.v\n" + PushInt(0) + PushInt(0) + "    call.i instance_nearest 3\n");
  control += Show(PushInt(-3) + PushInt(0) + PushInt(70) + "    call.i instance_nearest 3\n");
  control += Show(PushInt(0) + "    call.i game_end 1\n");
  const int ctl = Object(g, "o_ctl", {{datafile::kEvCreate, control}});
  Room(g, "rm", {{item, 100001}, {item, 100002}, {item, 100003}, {ctl, 100004}});
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"100001", "100001", "-4", "100004"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

}  // namespace
