// Input as the plain runner takes it from bytecode, headless: key messages posted to the
// main window by the game itself (keyboard_key_press / keyboard_key_release) arrive
// between two frames, as a player's keys do.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"

namespace {

using bytecode_e2e::BytecodeGame;
using namespace bytecode_e2e::text;

constexpr int kA = 65;

// Counts the event's runs in self.<slot> and runs `body` on run `n`.
std::string OnRun(int slot, int n, const std::string& body) {
  const std::string v = "self." + std::to_string(slot);
  return "    push.v " + v + "\n    push.i.i 1\n    add.i.v\n    pop.v.v " + v + "\n    push.v " + v +
         "\n    push.i.i " + std::to_string(n) + "\n    set.i.v eq\n    bf skip\n" + body + "skip:\n";
}

size_t Count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1))
    if (at == 0 || text[at - 1] == '\n') ++n;
  return n;
}

struct RoomChangeCase {
  const char* name;
  bool beginStepReadsTheKey;  // the code that changes the room looked at the press first
};
class KeyInARoomChange : public ::testing::TestWithParam<RoomChangeCase> {};

// A key tapped between two frames, where the second frame's Begin Step moves to the next
// room: that frame ends before its keyboard stage, and the press reaches the next room's
// first frame, unless the Begin Step that moved on had looked at it already.
TEST_P(KeyInARoomChange, AKeyTappedBeforeTheFrameOfARoomChangeIsNotLost) {
  BytecodeGame g;
  g.w.setVariableCounts(0, 2, 0);
  g.w.addVariable("begins", -1, 0);
  g.w.addVariable("ends", -1, 1);
  std::string beginStep = GetParam().beginStepReadsTheKey
                              ? "    push.i.i 65\n    conv.i.v\n    call.i keyboard_check_pressed 1\n"
                                "    conv.v.b\n    bf quiet\n" + Show(S("begin step saw A")) + "quiet:\n"
                              : std::string();
  beginStep += Drop(CallWith("room_goto", {I(1)}));
  const std::string zero = "    push.i.i 0\n    conv.i.v\n";
  const std::string counters = Store(zero, 0) + Store(zero, 1);
  datafile::ObjectRecord mover;
  mover.name = "o_mover";
  mover.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_mover_Create_0", counters)});
  mover.events.push_back({datafile::kEvStep, 1, g.Code("gml_Object_o_mover_Step_1", OnRun(0, 2, beginStep))});
  mover.events.push_back({datafile::kEvStep, 2, g.Code("gml_Object_o_mover_Step_2",
                                                       OnRun(1, 1, Drop(CallWith("keyboard_key_press", {I(kA)})) +
                                                                       Drop(CallWith("keyboard_key_release", {I(kA)}))))});
  mover.events.push_back({datafile::kEvKeyPress, kA, g.Code("gml_Object_o_mover_KeyPress_65", Show(S("room 0 key press A")))});
  const int moverObject = datafile::AddObject(g.w, mover);

  datafile::ObjectRecord listener;
  listener.name = "o_listener";
  listener.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_listener_Create_0", counters)});
  listener.events.push_back({datafile::kEvKeyPress, kA, g.Code("gml_Object_o_listener_KeyPress_65", Show(S("room 1 key press A")))});
  listener.events.push_back(
      {datafile::kEvKeyRelease, kA, g.Code("gml_Object_o_listener_KeyRelease_65", Show(S("room 1 key release A")))});
  listener.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_listener_Step_0", EndAfterFrames(4, 0))});
  const int listenerObject = datafile::AddObject(g.w, listener);

  datafile::RoomRecord first;
  first.name = "rm_first";
  first.instances.push_back({.x = 0, .y = 0, .object = moverObject, .id = 100001});
  datafile::AddRoom(g.w, first);
  datafile::RoomRecord second;
  second.name = "rm_second";
  second.instances.push_back({.x = 0, .y = 0, .object = listenerObject, .id = 100002});
  datafile::AddRoom(g.w, second);

  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(Count(r.output, "room 0 key press A"), 0u) << r.output;
  if (GetParam().beginStepReadsTheKey) {
    EXPECT_EQ(Count(r.output, "begin step saw A"), 1u) << r.output;
    EXPECT_EQ(Count(r.output, "room 1 key press A"), 0u) << "delivered twice\n" << r.output;
    EXPECT_EQ(Count(r.output, "room 1 key release A"), 1u) << r.output;
  } else {
    EXPECT_EQ(Count(r.output, "room 1 key press A"), 1u) << r.output;
    EXPECT_EQ(Count(r.output, "room 1 key release A"), 1u) << r.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyInARoomChange,
                         ::testing::Values(RoomChangeCase{"Unread", false}, RoomChangeCase{"ReadByTheMover", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
