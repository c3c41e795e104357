// Room and game requests: the request codes, the reports for rooms that do not exist or
// lie past either end of the order, and the game-end code.
#include <gtest/gtest.h>

#include <cstring>

#include "room_fixture.h"
#include "scene/instance_commands.h"
#include "gamedata/game_options.h"

namespace roomtest {
namespace {

class CommandRoomTest : public RoomTest {
protected:
  void TearDown() override {
    Game_ResetEndState();
    g_RunState.exitCode = 0;
    RoomTest::TearDown();
  }
  // Three rooms whose order is 2, 0, 1; the game is in `current`.
  void LoadThreeRooms(int32_t current, Game& g) {
    for (const char* name : {"rm_a", "rm_b", "rm_c"}) datafile::AddRoom(g.writer, RoomWith(name, {}), false);
    g.writer.gen8().roomOrder = {2, 0, 1};
    ASSERT_EQ("", LoadRooms(g));
    Room_SetCurrent(Room_Find(current), current);
  }
};

TEST_F(CommandRoomTest, GotoRequestsTheRoomAndClearsTheTransitionKind) {
  Game g;
  LoadThreeRooms(0, g);
  g_GameGlobals.transitionKind = 5;
  Room_Goto(1);
  EXPECT_EQ(1, g_RunState.roomRequest);
  EXPECT_EQ(0, g_GameGlobals.transitionKind);
  Room_GotoNext();  // 0 is followed by 1 in the order
  EXPECT_EQ(1, g_RunState.roomRequest);
  Room_GotoPrevious();
  EXPECT_EQ(2, g_RunState.roomRequest);
  Room_GotoCurrent();
  EXPECT_EQ(0, g_RunState.roomRequest);
}

TEST_F(CommandRoomTest, GoingNowhereIsFatalAndStopsTheRun) {
  struct Case {
    int32_t current;
    void (*go)();
    const char* text;
  } cases[] = {
      {0, [] { Room_Goto(3); }, "Unexisting room number: 3"},
      {0, [] { Room_Goto(-1); }, "Unexisting room number: -1"},
      {1, Room_GotoNext, "Moving to next room after the last room."},
      {2, Room_GotoPrevious, "Moving to previous room before the first room."},
  };
  Game g;
  LoadThreeRooms(0, g);
  for (const Case& c : cases) {
    Error_ResetState();
    Room_SetCurrent(Room_Find(c.current), c.current);
    g_RunState.roomRequest = kRoomNone;
    c.go();
    EXPECT_NE(nullptr, std::strstr(Error_LastText(), c.text)) << Error_LastText();
    EXPECT_TRUE(g_Error.aborting) << c.text;  // a fatal error: the run ends after it
    EXPECT_EQ(kRoomStopRun, g_RunState.roomRequest) << c.text;
  }
}

TEST_F(CommandRoomTest, NextAndPreviousFollowTheOrder) {
  Game g;
  LoadThreeRooms(0, g);
  struct Case {
    int32_t room, next, previous;
  } cases[] = {{2, 0, -1}, {0, 1, 2}, {1, -1, 0}, {3, -1, -1}, {-1, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.next, Room_NextOf(c.room)) << c.room;
    EXPECT_EQ(c.previous, Room_PreviousOf(c.room)) << c.room;
  }
}

int g_endRuns = 0;
void EndCode(CInstance*, CInstance*) {
  ++g_endRuns;
  RValue code;
  RValue_MakeReal(&code, 11);
  Game_RequestEnd(1, &code);  // inside the end code: only the exit code changes
  g_RunState.roomRequest = kRoomNone;  // shows that the request is made after the code ran
}

TEST_F(CommandRoomTest, GameEndRunsTheEndCodeOnceThenRequestsTheEnd) {
  Game g;
  g.writer.addGameEnd(static_cast<uint32_t>(g.Code("bye", EndCode)));
  LoadThreeRooms(0, g);
  g_endRuns = 0;
  RValue code;
  RValue_MakeReal(&code, 4);
  Game_RequestEnd(1, &code);
  EXPECT_EQ(1, g_endRuns);
  EXPECT_EQ(11, g_RunState.exitCode);
  EXPECT_EQ(kRoomEndGame, g_RunState.roomRequest);
  EXPECT_FALSE(Game_EndCodeRunning());
  Game_RequestEnd(0, nullptr);
  EXPECT_EQ(1, g_endRuns);
  EXPECT_EQ(11, g_RunState.exitCode);
}

TEST_F(CommandRoomTest, RestartRequestsAFreshGame) {
  Game g;
  LoadThreeRooms(0, g);
  Game_RequestRestart();
  EXPECT_EQ(kRoomRestartGame, g_RunState.roomRequest);
}

}  // namespace
}  // namespace roomtest
