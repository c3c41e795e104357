// Set-up shared by the room tests: the event fixture's game (native handlers that log what
// runs) with the ROOM, OPTN and LANG readers registered, and the rooms freed afterwards.
#pragma once
#include <string>

#include "datafile/chunk_room.h"
#include "event_fixture.h"
#include "scene/room.h"
#include "shell/run_loop.h"

namespace roomtest {

using eventtest::Game;

class RoomTest : public eventtest::GameTest {
protected:
  void TearDown() override {
    Rooms_Free();
    PersistentList_Free();
    g_RunState.running = false;
    GameTest::TearDown();
  }
  std::string LoadRooms(Game& g) {
    Rooms_RegisterChunkLoaders();
    return Load(g);
  }
  static datafile::RoomRecord RoomWith(const std::string& name, std::vector<std::pair<int, int>> instances) {
    datafile::RoomRecord r;
    r.name = name;
    for (auto [object, id] : instances) r.instances.push_back({.x = 0, .y = 0, .object = object, .id = id});
    return r;
  }
};

}  // namespace roomtest
