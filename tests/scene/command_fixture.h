// Set-up of the command and spatial tests: the collision fixture's game and test sprites,
// the collision code's hooks, and a live room of our own made current, so the commands
// act on a room as they do in a running game.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "collision_fixture.h"
#include "core/instance.h"
#include "scene/instance_commands.h"
#include "scene/room.h"

namespace commandtest {

using V = std::vector<std::string>;

inline std::string Id(const CInstance* i) { return " #" + std::to_string(i->id); }

class CommandTest : public collisiontest::CollisionGameTest {
protected:
  void SetUp() override {
    CollisionGameTest::SetUp();
    Rooms_Init();
    g_RoomIds.destroyedSincePurge = 0;
  }
  // The room goes before the fixture frees every instance left in the id table.
  void TearDown() override {
    Room_SetCurrent(nullptr, -1);
    room_.reset();
    Pending_Clear();
    Game_ResetEndState();
    CollisionGameTest::TearDown();
  }

  // Loads the game, then enters our room (loading resets the room table).
  std::string LoadAndEnter() {
    const std::string error = Load(game);
    Room_SetCurrent(room_.get(), 0);
    return error;
  }

  // An instance of `object` made through the room with its events (the way game code
  // makes one).
  static CInstance* New(int32_t object, float x = 0, float y = 0) { return Command_InstanceCreate(x, y, object); }

  CRoom& room() { return *room_; }
  eventtest::Game game;

private:
  std::unique_ptr<CRoom> room_ = std::make_unique<CRoom>();
};

}  // namespace commandtest
