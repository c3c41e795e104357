// The plain runner running bytecode: object events of room instances, the game-start code
// list, scripts called by name, and a runtime error ending the run with its report.
#include <cstring>
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "core/variables.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_tmln.h"
#include "shell/builtin_variables.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;

// Step adds the instance's step to its total and prints the total; once the total reaches
// 44 it divides by zero, which ends the run (game code has no builtin to end the game yet).
const char* kCounterStep = R"(
    push.v self.0
    push.v self.1
    add.v.v
    pop.v.v self.0
    push.v self.0
    call.i show_debug_message 1
    popz.v
    push.v self.0
    push.i.i 44
    set.i.v ge
    bf done
    push.i.i 1
    push.i.i 0
    div.i.i
    popz.i
done:
)";

int CounterObject(BytecodeGame& g, const std::string& createText) {
  datafile::ObjectRecord o;
  o.name = "o_counter";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_counter_Create_0", createText)});
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_counter_Step_0", kCounterStep)});
  return datafile::AddObject(g.w, o);
}

void RoomWith(BytecodeGame& g, int object) {
  datafile::RoomRecord r;
  r.name = "rm_main";
  r.instances.push_back({.x = 16, .y = 16, .object = object, .id = 100001});
  datafile::AddRoom(g.w, r);
}

TEST(BytecodeE2E, CreateSetsVariablesAndStepChangesThemEachFrame) {
  BytecodeGame g;
  g.w.setVariableCounts(0, 2, 0);
  g.w.addVariable("total", -1, 0);
  g.w.addVariable("step", -1, 1);
  RoomWith(g, CounterObject(g, R"(
    push.i.i 40
    conv.i.v
    pop.v.v self.0
    push.d 1.5
    conv.d.v
    pop.v.v self.1
    push.s "created"
    conv.s.v
    call.i show_debug_message 1
    popz.v
  )"));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  // 40 + 1.5 per frame: the third step reaches 44.5 and stops the run.
  EXPECT_TRUE(LinesInOrder(r.output, {"created", "41.50", "43", "44.50"})) << r.output;
  EXPECT_FALSE(r.Contains("\n46\n")) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"44.50", "for object o_counter:", "DoDiv :: Divide by zero"})) << r.output;
  EXPECT_TRUE(r.Contains("ERROR!!! :: ")) << r.output;
}

// A script that adds its two arguments, and one that answers the innermost entry of the
// call stack: the builtin being called, once the interpreter's routine holds its row.
const char* kSum = R"(
    push.v argument.#0
    push.v argument.#1
    add.v.v
    ret.v
)";
const char* kWhere = R"(
    push.i.i 0
    conv.i.v
    call.i debug_get_callstack 0
    call.i array_get 2
    ret.v
)";

TEST(BytecodeE2E, GameStartCodeCallsScriptsAndBuiltinsByName) {
  BytecodeGame g;
  g.w.addScript("scr_sum", static_cast<uint32_t>(g.Code("gml_Script_scr_sum", kSum, 0, 2)));
  g.w.addScript("scr_where", static_cast<uint32_t>(g.Code("gml_Script_scr_where", kWhere)));
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_start", R"(
    push.i.i 22
    conv.i.v
    push.i.i 20
    conv.i.v
    call.i scr_sum 2
    call.i show_debug_message 1
    popz.v
    push.s "abc"
    conv.s.v
    push.s "xyz"
    conv.s.v
    call.i scr_sum 2
    call.i show_debug_message 1
    popz.v
    call.i scr_where 0
    call.i show_debug_message 1
    popz.v
  )")));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Arguments arrive in order (argument0 is the last one pushed); the call stack names the
  // innermost code first.
  EXPECT_TRUE(LinesInOrder(r.output, {"42", "xyzabc", "debug_get_callstack"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

TEST(BytecodeE2E, RuntimeErrorInAScriptIsReportedWithItsEventAndEndsTheRun) {
  BytecodeGame g;
  g.w.addScript("scr_fail", static_cast<uint32_t>(g.Code("gml_Script_scr_fail", R"(
    push.s "before"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.i.i 7
    push.i.i 0
    mod.i.i
    conv.i.v
    ret.v
  )")));
  datafile::ObjectRecord o;
  o.name = "o_broken";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_broken_Create_0", R"(
    call.i scr_fail 0
    call.i show_debug_message 1
    popz.v
  )")});
  RoomWith(g, datafile::AddObject(g.w, o));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_NE(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"before", "of Create Event", "for object o_broken:"})) << r.output;
  EXPECT_TRUE(r.Contains("ERROR!!! :: ")) << r.output;
  EXPECT_TRUE(r.Contains("at gml_Script_scr_fail")) << r.output;
  // The failing code stopped: nothing after the error ran.
  EXPECT_FALSE(r.Contains("\n0\n")) << r.output;
}

// Hostile code in a data file: a block that builds a fake value out of typed pushes, and a
// script that pops more than it pushed, are refused as damaged before they run; the
// runner reports it and exits, never crashing on the forged pointer or frame.
TEST(BytecodeE2E, HostileBlocksAreRefusedAsDamagedAndTheRunnerSurvives) {
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"a value forged from typed pushes", R"(
        push.i.i 1
        push.i.i 0
        push.l 0x4141414141414141
        popz.v
        push.i.i 0
        conv.i.v
        ret.v
      )"},
      {"pops into the caller's frame", R"(
        popz.v
        popz.v
        popz.v
        push.i.i 0
        conv.i.v
        ret.v
      )"},
  };
  for (const Case& c : cases) {
    BytecodeGame g;
    g.w.addScript("scr_hostile", static_cast<uint32_t>(g.Code("gml_Script_scr_hostile", c.script)));
    datafile::ObjectRecord o;
    o.name = "o_host";
    o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_host_Create_0", R"(
      push.s "before"
      conv.s.v
      call.i show_debug_message 1
      popz.v
      call.i scr_hostile 0
      popz.v
    )")});
    RoomWith(g, datafile::AddObject(g.w, o));
    e2e::RunResult r = g.Run();
    ASSERT_TRUE(r.started) << c.what << r.output;
    EXPECT_FALSE(r.timedOut) << c.what << r.output;
    EXPECT_EQ(r.signal, 0) << c.what << r.output;
    EXPECT_NE(r.exitCode, 0) << c.what << r.output;
    EXPECT_TRUE(r.Contains("bytecode damaged")) << c.what << r.output;
  }
}

// Rewrites current bytecode in the numbering of format 14 and below: the opcode's low five
// bits become the old slot that maps to them; comparisons take their kind as slot 16 + kind.
// False for an opcode the old numbering cannot express.
bool ToOldNumbering(std::vector<uint8_t>* code) {
  static constexpr uint8_t kNewLow[32] = {0x00, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e,
                                          0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x15, 0x15, 0x15, 0x15,
                                          0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1f};
  static constexpr int kOperandBytes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t at = 0; at + 4 <= code->size();) {
    uint32_t word;
    std::memcpy(&word, code->data() + at, 4);
    const uint32_t op = word >> 24, low = op & 0x1f;
    int slot = -1;
    if (low == 0x15) {
      slot = 0x10 + static_cast<int>((word >> 8) & 0xff);
      if (slot < 17 || slot > 22) return false;
    } else {
      for (int i = 0; i < 32 && slot < 0; ++i)
        if (kNewLow[i] == low && !(i >= 17 && i <= 22)) slot = i;
      if (slot < 0) return false;
    }
    word = ((op & 0xe0u) | static_cast<uint32_t>(slot)) << 24 | (word & 0x00ffffffu);
    std::memcpy(code->data() + at, &word, 4);
    at += 4 + ((op & 0x40) ? kOperandBytes[(word >> 16) & 0xf] : 0);
  }
  return true;
}

TEST(BytecodeE2E, OldFormatBytecodeIsRenumberedBeforeItRuns) {
  BytecodeGame g;
  g.w.gen8().version = 14;
  // Only instructions the old numbering has: no pushi and no popz.
  BytecodeGame::Block old = g.Assemble(R"(
    push.d 2.5
    push.d 4
    mul.d.d
    push.d 10
    set.d.d eq
    bf no
    push.s "ten"
    conv.s.v
    call.i show_debug_message 1
    b end
no:
    push.s "not ten"
    conv.s.v
    call.i show_debug_message 1
end:
    ret.v
  )");
  ASSERT_TRUE(ToOldNumbering(&old.code));
  g.w.addGlobalInit(static_cast<uint32_t>(g.Add("gml_GlobalScript_old", old)));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"ten"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

TEST(BytecodeE2E, AnEntrySharingABlockStartsAtItsOwnOffset) {
  BytecodeGame g;
  // One block: the library's own code, then a function body declared inside it.
  BytecodeGame::Block lib = g.Assemble(R"(
    push.s "library"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    exit.i
  )");
  const uint32_t twiceAt = static_cast<uint32_t>(lib.code.size());
  lib += g.Assemble(R"(
    push.v argument.#0
    push.i.i 2
    mul.i.v
    ret.v
  )");
  const int libIndex = g.Add("gml_GlobalScript_library", lib);
  g.w.addScript("scr_twice", static_cast<uint32_t>(g.w.addSharedCode("gml_Script_scr_twice", libIndex, twiceAt, 0, 1)));
  g.w.addGlobalInit(static_cast<uint32_t>(libIndex));
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_start", R"(
    push.i.i 21
    conv.i.v
    call.i scr_twice 1
    call.i show_debug_message 1
    popz.v
  )")));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"library", "42"})) << r.output;
  // The shared entry did not run the library's own code again.
  EXPECT_EQ(r.output.find("library\n"), r.output.rfind("library\n")) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

// The game-start code runs before any event: while it runs no event is current (the event
// variables read -1, whatever an event of the earlier start-up left), and an error in it is
// reported as the game start's, not as some object's Create event.
TEST(BytecodeE2E, GameStartCodeRunsOutsideEveryEventAndItsErrorsSaySo) {
  Variable_BuiltIn_Init();
  const int type = Variable_BuiltIn_Find("event_type"), number = Variable_BuiltIn_Find("event_number"),
            object = Variable_BuiltIn_Find("event_object");
  ASSERT_GE(type, 0);
  ASSERT_GE(number, 0);
  ASSERT_GE(object, 0);
  BytecodeGame g;
  std::string start;
  for (int row : {type, number, object})
    start += "    push.v self.#" + std::to_string(row) + "\n    call.i show_debug_message 1\n    popz.v\n";
  // A missing list: a runtime error that lets the code go on.
  start += R"(
    push.i.i 5
    conv.i.v
    call.i ds_list_find_value 1
    popz.v
    push.s "start code went on"
    conv.s.v
    call.i show_debug_message 1
    popz.v
  )";
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_start", start)));
  datafile::ObjectRecord o;
  o.name = "o_last";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_last_Create_0", R"(
    push.s "created"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
  )")});
  RoomWith(g, datafile::AddObject(g.w, o));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"-1", "-1", "-1", "ERROR in Game Start Code", "start code went on", "created"}))
      << r.output;
  EXPECT_FALSE(r.Contains("of Create Event")) << r.output;
}

// game_end asked for by the game-start code ends the run there: the first room is never
// entered (entering it would drop the request).
TEST(BytecodeE2E, GameEndInTheGameStartCodeEndsTheRunBeforeTheFirstRoom) {
  BytecodeGame g;
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_start", R"(
    push.i.i 4
    conv.i.v
    call.i game_end 1
    popz.v
  )")));
  datafile::ObjectRecord o;
  o.name = "o_first";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_first_Create_0", R"(
    push.s "created"
    conv.s.v
    call.i show_debug_message 1
    popz.v
  )")});
  RoomWith(g, datafile::AddObject(g.w, o));
  e2e::RunResult r = g.Run(15000);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << "the request was dropped\n" << r.output;
  EXPECT_EQ(r.exitCode, 4) << r.output;
  EXPECT_FALSE(r.Contains("created")) << r.output;
}

// A game that ends with game_end hands over to the file named by "-exit", in the same
// process; that game starts from its first room, however the one before it ended.
TEST(BytecodeE2E, TheGameNamedByExitRunsItsFirstRoomAfterTheFirstGameEnds) {
  auto ShowsThenEnds = [](BytecodeGame& g, const std::string& text) {
    datafile::ObjectRecord o;
    o.name = "o_first";
    o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_first_Create_0", R"(
    push.s ")" + text + R"("
    conv.s.v
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
  )")});
    RoomWith(g, datafile::AddObject(g.w, o));
  };
  BytecodeGame back;
  ShowsThenEnds(back, "second game's room");
  const std::vector<uint8_t> backBytes = back.w.build();
  BytecodeGame g;
  ShowsThenEnds(g, "first game's room");
  g.AddFile("back.win", std::string(backBytes.begin(), backBytes.end()));
  g.args = {"-exit", "back.win"};
  e2e::RunResult r = g.Run(20000);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"first game's room", "second game's room"})) << r.output;
}

// A global set by the game-start code keeps its value for every later reader: the
// game-start code itself and an instance's Create event, through both ways of naming it.
TEST(BytecodeE2E, GlobalsSetAtGameStartAreReadLater) {
  BytecodeGame g;
  g.w.setVariableCounts(1, 0, 0);
  g.w.addVariable("g", -5, 0);
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_start", R"(
    push.i.i 5
    conv.i.v
    pop.v.v global.0
    push.g.v global.0
    call.i show_debug_message 1
    popz.v
  )")));
  datafile::ObjectRecord o;
  o.name = "o_reader";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_reader_Create_0", R"(
    push.v global.0
    push.i.i 2
    mul.i.v
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
  )")});
  RoomWith(g, datafile::AddObject(g.w, o));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"5", "10"})) << r.output;
  EXPECT_FALSE(r.Contains("Variable set failed")) << r.output;
  EXPECT_FALSE(r.Contains("not set before reading it")) << r.output;
}

// Code that names a variable through the scope chain reaches the global scope: a write
// there is the global variable of that name, and reading it back through either name gives
// the value.
TEST(BytecodeE2E, ScopeNamedVariablesAreTheGlobalScopes) {
  BytecodeGame g;
  g.w.setVariableCounts(1, 0, 0);
  g.w.addVariable("g", -5, 0);
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_start", R"(
    push.i.i 7
    conv.i.v
    pop.v.v scope.0
    push.v global.0
    call.i show_debug_message 1
    popz.v
    push.v scope.0
    push.i.i 3
    mul.i.v
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
  )")));
  RoomWith(g, datafile::AddObject(g.w, datafile::ObjectRecord{.name = "o_none"}));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"7", "21"})) << r.output;
}

// An error in a timeline's moment says which timeline, by its name.
TEST(BytecodeE2E, AnErrorInATimelineMomentNamesTheTimeline) {
  Variable_BuiltIn_Init();
  const std::string index = "self.#" + std::to_string(Variable_BuiltIn_Find("timeline_index"));
  const std::string running = "self.#" + std::to_string(Variable_BuiltIn_Find("timeline_running"));
  BytecodeGame g;
  datafile::TimelineRecord t;
  t.name = "tl_wave";
  t.moments.push_back({0, g.Code("gml_Timeline_tl_wave_0", R"(
    push.i.i 1
    push.i.i 0
    div.i.i
    popz.i
  )")});
  const int timeline = datafile::AddTimeline(g.w, t);
  datafile::ObjectRecord o;
  o.name = "o_player";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_player_Create_0",
                                                     "    push.i.i " + std::to_string(timeline) +
                                                         "\n    conv.i.v\n    pop.v.v " + index +
                                                         "\n    push.i.i 1\n    conv.i.v\n    pop.v.v " + running +
                                                         "\n")});
  RoomWith(g, datafile::AddObject(g.w, o));
  e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_NE(r.exitCode, 0) << r.output;
  EXPECT_TRUE(r.Contains("of time line tl_wave:")) << r.output;
}

// Files named relative to the game go to the save area, the game's folder under the user
// data folder: an ini file and a text file written there by game code are read back.
TEST(BytecodeE2E, RelativeFileNamesWriteIntoTheSaveAreaAndReadBack) {
  BytecodeGame g;
  g.w.gen8().name = "SaveE2E";
  g.w.setVariableCounts(1, 0, 0);
  g.w.addVariable("file", -5, 0);
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_write", R"(
    push.s "settings.ini"
    conv.s.v
    call.i ini_open 1
    popz.v
    push.i.i 42
    conv.i.v
    push.s "score"
    conv.s.v
    push.s "game"
    conv.s.v
    call.i ini_write_real 3
    popz.v
    call.i ini_close 0
    popz.v
    push.s "notes.txt"
    conv.s.v
    call.i file_text_open_write 1
    pop.v.v global.0
    push.s "hello"
    conv.s.v
    push.v global.0
    call.i file_text_write_string 2
    popz.v
    push.v global.0
    call.i file_text_close 1
    popz.v
  )")));
  g.w.addGlobalInit(static_cast<uint32_t>(g.Code("gml_GlobalScript_read", R"(
    push.s "settings.ini"
    conv.s.v
    call.i ini_open 1
    popz.v
    push.i.i 0
    conv.i.v
    push.s "score"
    conv.s.v
    push.s "game"
    conv.s.v
    call.i ini_read_real 3
    call.i show_debug_message 1
    popz.v
    call.i ini_close 0
    popz.v
    push.s "notes.txt"
    conv.s.v
    call.i file_text_open_read 1
    pop.v.v global.0
    push.v global.0
    call.i file_text_read_string 1
    call.i show_debug_message 1
    popz.v
    push.v global.0
    call.i file_text_close 1
    popz.v
  )")));
  testsupport::TempDir home;
  e2e::RunResult r = g.Run(30000, home.path());
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(r.Contains("not allowing file operation")) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"42", "hello"})) << r.output;
  EXPECT_NE(testsupport::ReadFile(home.file("SaveE2E/settings.ini")).find("score=\"42.000000\""), std::string::npos)
      << testsupport::ReadFile(home.file("SaveE2E/settings.ini"));
  EXPECT_EQ(testsupport::ReadFile(home.file("SaveE2E/notes.txt")), "hello");
}

}  // namespace
