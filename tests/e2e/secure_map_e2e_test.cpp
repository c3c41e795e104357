// Secure maps as a game keeps its progress with them: saved in one run of the plain
// runner, loaded in the next from the same save area.
#include <string>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

// Builds a fresh one-object game whose Create event runs the given code, then calls game_end with
// 0, so the code must leave the stack as it found it. Two runs share saved files only through the
// same home.
e2e::RunResult RunCreate(const std::string& create, const std::string& home) {
  BytecodeGame g;
  g.w.gen8().name = "SecureMapE2E";
  g.w.setVariableCounts(0, 1, 0);
  // Self slot 0 holds the map's index; the code of both runs reads it through Self(0).
  g.w.addVariable("map", -1, 0);
  datafile::ObjectRecord o;
  o.name = "o_progress";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_progress_Create_0",
                                                       create + Drop(CallWith("game_end", {I(0)})))});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  return g.Run(30000, home);
}

TEST(SecureMapE2E, AMapSavedInOneRunLoadsInTheNext) {
  // Must outlive both runs, since the saved file is all that passes between them.
  testsupport::TempDir home;
  std::string save = Store(Call("ds_map_create", 0), 0);
  save += Drop(CallWith("ds_map_add", {Self(0), S("lantern"), I(3)}));
  save += Drop(CallWith("ds_map_add", {Self(0), S("room"), S("hall of mirrors")}));
  save += Show(CallWith("ds_map_secure_save", {Self(0), S("progress.dat")}));
  const e2e::RunResult first = RunCreate(save, home.path());
  // Fatal checks, because the load below means nothing unless this run finished.
  ASSERT_TRUE(first.started) << first.output;
  ASSERT_EQ(first.exitCode, 0) << first.output;

  // No map is created here, so the values shown can come only from the file.
  std::string load = Store(CallWith("ds_map_secure_load", {S("progress.dat")}), 0);
  load += Show(CallWith("ds_map_find_value", {Self(0), S("lantern")}));
  load += Show(CallWith("ds_map_find_value", {Self(0), S("room")}));
  // No run writes this name, so the load must answer -1, the last line expected below.
  load += Show(CallWith("ds_map_secure_load", {S("absent.dat")}));
  const e2e::RunResult second = RunCreate(load, home.path());
  ASSERT_TRUE(second.started) << second.output;
  EXPECT_EQ(second.exitCode, 0) << second.output;
  EXPECT_TRUE(LinesInOrder(second.output, {"3", "hall of mirrors", "-1"})) << second.output;
}

}  // namespace
