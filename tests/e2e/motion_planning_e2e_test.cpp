// Motion planning from game code in the plain runner: a grid's shortest path around a wall
// of cells, and no path once the wall is closed.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

// Grid in self.0, path in self.1: 10 x 10 cells of 16 pixels, a wall down column 5 from
// row 0 to row 8; from the centre of cell (1, 1) to that of (8, 1).
std::string GridPath(bool diagonal) {
  const std::string findPath = CallWith("mp_grid_path", {Self(0), Self(1), I(24), I(24), I(136), I(24), I(diagonal)});
  return Store(CallWith("mp_grid_create", {I(0), I(0), I(10), I(10), I(16), I(16)}), 0) +
         Store(CallWith("path_add", {}), 1) +
         Drop(CallWith("mp_grid_add_rectangle", {Self(0), I(80), I(0), I(95), I(143)})) + Show(S("open")) +
         Show(findPath) + Show(CallWith("path_get_number", {Self(1)})) +
         Show(CallWith("path_get_length", {Self(1)})) + Show(CallWith("mp_grid_get_cell", {Self(0), I(2), I(2)})) +
         Show(CallWith("mp_grid_get_cell", {Self(0), I(5), I(3)})) +
         Drop(CallWith("mp_grid_add_cell", {Self(0), I(5), I(9)})) + Show(S("closed")) + Show(findPath) +
         Show(CallWith("path_get_number", {Self(1)})) + Drop(CallWith("game_end", {I(0)}));
}

e2e::RunResult RunCreate(const std::string& code) {
  BytecodeGame g;
  g.w.setVariableCounts(0, 2, 0);
  g.w.addVariable("grid", -1, 0);
  g.w.addVariable("path", -1, 1);
  datafile::ObjectRecord o;
  o.name = "o_planner";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_planner_Create_0", code)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  return g.Run();
}

TEST(MotionPlanningE2E, GridPathGoesAroundAWallAndFailsOnceItIsClosed) {
  // Down to row 9, across, back up: 23 cell steps of 16 pixels whichever shortest way it
  // takes; the path holds the start, the 22 cells between and the goal. The search leaves
  // only free and blocked cells. Closed, the search fails and the path keeps its points.
  const e2e::RunResult r = RunCreate(GridPath(false));
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"open", "1", "24", "368", "0", "-1", "closed", "0", "24"})) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
}

TEST(MotionPlanningE2E, DiagonalGridPathNeverCutsTheWallsCorner) {
  // With diagonals the gap (5, 9) can only be entered from (4, 9) and left to (6, 9): a
  // diagonal step past the wall's end (5, 8) would cut its corner. 8 steps to (4, 9), 2
  // across, 8 up to (8, 1): 18 steps, so 17 cells between start and goal, 19 points.
  const e2e::RunResult r = RunCreate(GridPath(true));
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"open", "1", "19"})) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"closed", "0"})) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
}

}  // namespace
