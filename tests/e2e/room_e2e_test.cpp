// Rooms end to end: data files written here run in the e2e_game executable, whose native
// functions log each event they run ("E2E <object>.<event> #<id> room <n>").
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/writer.h"
#include "e2e/e2e_support.h"
#include "e2e/room_e2e_game.h"
#include "support/test_support.h"

namespace {

using datafile::kEvCreate;
using datafile::kEvOther;
using datafile::kEvStep;

enum Code { kLog, kGotoNext, kGotoRoom1, kEndGame7, kRestartOnce, kCount, kSetGlobal, kShowGlobal };

struct E2EGame {
  E2EGame() {
    w.gen8().name = "RoomsE2E";
    for (const char* name : e2egame::kCodeNames) w.addCode(name);
  }
  int Object(const std::string& name, std::vector<datafile::ObjectEvent> events, bool persistent = false) {
    datafile::ObjectRecord o;
    o.name = name;
    o.persistent = persistent;
    o.events = std::move(events);
    return datafile::AddObject(w, o);
  }
  int Room(const std::string& name, std::vector<std::pair<int, int>> instances, int creationCode = -1) {
    datafile::RoomRecord r;
    r.name = name;
    r.speed = 60;
    r.creationCode = creationCode;
    for (auto [object, id] : instances) r.instances.push_back({.x = 0, .y = 0, .object = object, .id = id});
    return datafile::AddRoom(w, r);
  }
  e2e::RunResult Run(std::vector<std::string> extra = {}) {
    const std::vector<uint8_t> bytes = w.build();
    testsupport::WriteFile(dir.file("game.win"), std::string(bytes.begin(), bytes.end()));
    e2e::RunOptions run;
    run.exe = E2E_GAME_EXE;
    run.args = {"-game", "game.win", "-headless"};
    run.args.insert(run.args.end(), extra.begin(), extra.end());
    run.workDir = dir.path();
    run.timeoutMs = 30000;
    return e2e::Run(run);
  }

  datafile::DataFileWriter w;
  testsupport::TempDir dir;
};

// The logged lines, in order, without the prefix.
std::vector<std::string> Lines(const e2e::RunResult& r) {
  std::vector<std::string> out;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("E2E ", 0) == 0) out.push_back(line.substr(4));
  return out;
}

using V = std::vector<std::string>;

TEST(RoomE2E, TwoRoomGameCarriesPersistentInstanceAndStopsAfterTheLastRoom) {
  E2EGame g;
  const int keeper = g.Object("o_keeper",
                              {{kEvCreate, 0, kLog}, {kEvOther, 4, kCount}, {kEvOther, 5, kLog}}, true);
  const int walker = g.Object("o_walker", {{kEvCreate, 0, kLog}, {kEvOther, 4, kLog}, {kEvOther, 5, kLog},
                                           {kEvStep, 0, kGotoNext}});
  g.Room("rm_first", {{keeper, 100001}, {walker, 100002}});
  g.Room("rm_second", {{walker, 100003}});
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ((V{
                "o_keeper.Create #100001 room 0",
                "o_walker.Create #100002 room 0",
                "o_keeper.RoomStart #100001 room 0",
                "count 1",
                "o_walker.RoomStart #100002 room 0",
                "o_walker.Step #100002 room 0",
                "o_keeper.RoomEnd #100001 room 0",
                "o_walker.RoomEnd #100002 room 0",
                // Room 1: the keeper comes along with its variable and gets no Create.
                // The carried keeper joins after the room's own instances.
                "o_walker.Create #100003 room 1",
                "o_walker.RoomStart #100003 room 1",
                "o_keeper.RoomStart #100001 room 1",
                "count 2",
                "o_walker.Step #100003 room 1",
                // The run stops: the game end runs Room End in the last room.
                "o_walker.RoomEnd #100003 room 1",
                "o_keeper.RoomEnd #100001 room 1",
            }),
            Lines(r))
      << r.output;
  EXPECT_TRUE(r.Contains("Moving to next room after the last room.")) << r.output;
}

TEST(RoomE2E, GotoRoomOneSwitchesRoomsThenEndingTheGameSetsTheExitCode) {
  E2EGame g;
  const int mover = g.Object("o_mover", {{kEvOther, 4, kLog}, {kEvOther, 5, kLog}, {kEvStep, 0, kGotoRoom1}});
  const int ender = g.Object("o_ender", {{kEvOther, 4, kLog}, {kEvStep, 0, kEndGame7}, {kEvOther, 3, kLog}});
  g.Room("rm_a", {{mover, 100001}});
  g.Room("rm_b", {{ender, 100002}});
  const e2e::RunResult r = g.Run();
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(7, r.exitCode) << r.output;
  EXPECT_EQ((V{"o_mover.RoomStart #100001 room 0", "o_mover.Step #100001 room 0", "o_mover.RoomEnd #100001 room 0",
               "o_ender.RoomStart #100002 room 1", "o_ender.Step #100002 room 1", "o_ender.GameEnd #100002 room 1"}),
            Lines(r))
      << r.output;
}

TEST(RoomE2E, RestartStartsAgainFromTheFirstRoom) {
  E2EGame g;
  const int o = g.Object("o_restarter", {{kEvCreate, 0, kLog}, {kEvOther, 2, kLog}, {kEvStep, 0, kRestartOnce}});
  g.Room("rm_only", {{o, 100001}});
  const e2e::RunResult r = g.Run();
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(3, r.exitCode) << r.output;
  EXPECT_EQ((V{"o_restarter.Create #100001 room 0", "o_restarter.GameStart #100001 room 0",
               "o_restarter.Step #100001 room 0", "o_restarter.Create #100001 room 0",
               "o_restarter.GameStart #100001 room 0", "o_restarter.Step #100001 room 0"}),
            Lines(r))
      << r.output;
}

TEST(RoomE2E, HeadlessRunEndsAfterTheFirstRoomsCreationCode) {
  E2EGame g;
  const int o = g.Object("o_watch", {{kEvCreate, 0, kLog}, {kEvOther, 4, kLog}, {kEvOther, 5, kLog}});
  g.Room("rm_code", {{o, 100001}}, kLog);
  const e2e::RunResult r = g.Run();
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  // No Room Start and no Room End: the process is done once the creation code ran.
  EXPECT_EQ((V{"o_watch.Create #100001 room 0", "room.RoomCreation #0 room 0"}), Lines(r)) << r.output;
}

// The creation code that ends a headless run may come later than the first room: a game
// that starts in a room without any, and moves on from a frame's Step (as a menu's
// transition does), ends right after the creation code of the room it reaches.
TEST(RoomE2E, HeadlessRunEndsAfterTheCreationCodeOfARoomReachedFromAFrame) {
  E2EGame g;
  const int mover = g.Object("o_mover", {{kEvCreate, 0, kLog}, {kEvStep, 0, kGotoRoom1}, {kEvOther, 5, kLog}});
  const int watch = g.Object("o_watch", {{kEvCreate, 0, kLog}, {kEvOther, 4, kLog}});
  g.Room("rm_menu", {{mover, 100001}});
  g.Room("rm_level", {{watch, 100002}}, kLog);
  const e2e::RunResult r = g.Run();
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_EQ((V{"o_mover.Create #100001 room 0", "o_mover.Step #100001 room 0", "o_mover.RoomEnd #100001 room 0",
               "o_watch.Create #100002 room 1", "room.RoomCreation #0 room 1"}),
            Lines(r))
      << r.output;
}

// Native code reaches a global by the id the loader bound: the game-start code writes it
// with the global object as self, and an instance's Create event reads it back.
TEST(RoomE2E, GlobalSetByTheGameStartCodeIsReadByAnEvent) {
  E2EGame g;
  g.w.addGlobalInit(kSetGlobal);
  const int o = g.Object("o_reader", {{kEvCreate, 0, kShowGlobal}});
  // The room's creation code ends the headless run.
  g.Room("rm_only", {{o, 100001}}, kLog);
  const e2e::RunResult r = g.Run();
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  const V lines = Lines(r);
  ASSERT_EQ(5u, lines.size()) << r.output;
  EXPECT_EQ("self is the global object", lines[1]) << r.output;
  EXPECT_EQ("o_reader.Create #100001 room 0", lines[2]) << r.output;
  EXPECT_EQ("global g 5", lines[3]) << r.output;
}

}  // namespace
