// Collision categories from the objects' Collision events: one slot per object (or per
// ancestor that takes part in as many pairs), masks linking exactly the partners, and the
// objects without Collision events left out.
#include <gtest/gtest.h>

#include "core/event_types.h"
#include "physics/physics.h"
#include "physics/physics_internal.h"
#include "scene/event_fixture.h"
#include "scene/event.h"

namespace {

class CategoryTest : public eventtest::GameTest {
protected:
  void TearDown() override {
    Physics_FreeAll();
    GameTest::TearDown();
  }
};

TEST_F(CategoryTest, PartnersGetOneBitEachAndMasksOfEachOther) {
  eventtest::Game game;
  const int a = game.Object("o_a", {{EVENT_COLLISION, 1}});       // o_a collides with o_b
  const int b = game.Object("o_b", {});
  const int same = game.Object("o_same", {}, a);                    // inherits o_a's pair only
  const int own = game.Object("o_own", {{EVENT_COLLISION, 1}, {EVENT_COLLISION, 3}}, a);  // and with itself
  const int lone = game.Object("o_lone", {});
  ASSERT_EQ("", Load(game));
  ObjectLists_Rebuild();

  CPhysicsWorld w(0.1f, 60);
  EXPECT_EQ(-1, w.GetCategoryIndex(lone));
  EXPECT_EQ(0, w.GetCategoryIndex(a));
  EXPECT_EQ(1, w.GetCategoryIndex(b));
  EXPECT_EQ(1u, w.categories[0].categoryBits);
  EXPECT_EQ(2u, w.categories[1].categoryBits);
  EXPECT_EQ(2u, w.categories[0].maskBits);
  EXPECT_EQ(1u, w.categories[1].maskBits);
  EXPECT_EQ(0, w.GetCategoryIndex(same));  // shares its parent's slot
  const int32_t ownSlot = w.GetCategoryIndex(own);
  EXPECT_EQ(2, ownSlot);
  EXPECT_NE(0u, w.categories[ownSlot].maskBits & w.categories[1].categoryBits);
  EXPECT_NE(0u, w.categories[1].maskBits & w.categories[ownSlot].categoryBits);
}

}  // namespace
