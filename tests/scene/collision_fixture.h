// Shared set-up of the collision, motion, path, timeline and async tests: the event
// fixture's game, the collision code's hooks, and a table of test sprites standing in for
// the sprite resources.
#pragma once
#include <gtest/gtest.h>

#include <map>

#include "core/instance_collision.h"
#include "event_fixture.h"
#include "scene/collision_stage.h"
#include "support/core_contracts.h"

namespace collisiontest {

inline std::map<int32_t, CollisionSprite> g_sprites;

inline bool TestSprite(int32_t index, CollisionSprite* out) {
  auto it = g_sprites.find(index);
  if (it == g_sprites.end()) return false;
  *out = it->second;
  return true;
}

// A one-frame sprite whose box is w x h pixels from (0, 0) with the given origin.
inline CollisionSprite Box(int32_t w, int32_t h, int32_t ox = 0, int32_t oy = 0) {
  CollisionSprite s;
  s.frames = 1;
  s.right = w - 1;
  s.bottom = h - 1;
  s.xorigin = ox;
  s.yorigin = oy;
  return s;
}

class CollisionGameTest : public eventtest::GameTest {
protected:
  void SetUp() override {
    GameTest::SetUp();
    saved_ = CoreContracts::Live();
    savedMode_ = g_CollisionMode;
    Collision_InstallHooks();
    SpriteLookup s = g_SpriteLookup;
    s.collisionSprite = TestSprite;
    SpriteLookup_Set(s);
    Collision_ResetTree();
    g_sprites.clear();
  }
  void TearDown() override {
    GameTest::TearDown();
    Collision_ResetTree();
    Collision_RoomReset();
    g_sprites.clear();
    g_CollisionMode = savedMode_;
    saved_.Install();
  }

  // An object record using sprite `sprite` with the given events logged.
  static datafile::ObjectRecord Obj(const std::string& name, int32_t sprite, bool solid = false) {
    datafile::ObjectRecord r;
    r.name = name;
    r.spriteWord = static_cast<uint32_t>(sprite);
    r.solid = solid;
    return r;
  }

private:
  CoreContracts saved_;
  CollisionMode savedMode_;
};

}  // namespace collisiontest
