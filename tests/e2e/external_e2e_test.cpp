// DLL calls as a game makes them in the plain runner, headless: a library in the game's
// folder is defined and called with reals and texts; a path that leaves the folder is
// refused.
#include <string>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

TEST(ExternalE2E, ALibraryInTheGameFolderIsCalledWithRealsAndTexts) {
  BytecodeGame g;
  g.AddFile("external_sample.so", testsupport::ReadFile(EXTERNAL_SAMPLE_LIBRARY));
  g.w.setVariableCounts(0, 2, 0);
  g.w.addVariable("add3", -1, 0);
  g.w.addVariable("join", -1, 1);
  const std::string lib = "external_sample.so";
  std::string t;
  // ty_real 0, ty_string 1; dll_cdecl 0.
  t += Store(CallWith("external_define", {S(lib), S("sample_add3"), I(0), I(0), I(3), I(0), I(0), I(0)}), 0);
  t += Show(CallWith("external_call", {Self(0), I(1), I(2), I(4)}));
  t += Store(CallWith("external_define", {S(lib), S("sample_join"), I(0), I(1), I(3), I(1), I(0), I(1)}), 1);
  t += Show(CallWith("external_call", {Self(1), S("left"), I(7), S("right")}));
  t += Show(CallWith("external_define", {S("../" + lib), S("sample_add3"), I(0), I(0), I(0)}));
  t += Drop(CallWith("external_free", {S(lib)}));
  t += Show(CallWith("external_call", {Self(0), I(1), I(2), I(4)}));
  t += Drop(CallWith("game_end", {I(0)}));
  datafile::ObjectRecord o;
  o.name = "o_native";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_native_Create_0", t)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"7", "left#7#right", "-1", "0"})) << r.output;
  EXPECT_TRUE(r.Contains("Error defining an external function.")) << r.output;
}

}  // namespace
