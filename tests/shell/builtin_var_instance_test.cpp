// Instance variables: position, motion, alarms, flags, depth, image, mask, path, timeline.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "builtin_var_fixture.h"
#include "core/instance.h"
#include "support/core_contracts.h"
#include "visual/sprite.h"

namespace vartest {
namespace {

// Writes an instance's variables by name, then checks the value read back, the fields and flag
// bits behind it, and the calls made to the core. SetUp replaces two core entries with versions
// that count their calls in the globals here, and resets both counts before it creates the
// instance. TearDown deletes the instance while those versions are still installed, then restores
// the saved contracts and frees the registry last. Each test therefore starts with a new instance
// and counts of zero.
int g_depthChanges = 0;
int g_markedDirty = 0;

class InstanceVarTest : public BuiltinVarTest {
protected:
  void SetUp() override {
    BuiltinVarTest::SetUp();
    saved_ = CoreContracts::Live();
    // Starts from the live contracts, so every entry apart from the two replaced below keeps
    // working as before.
    CoreContracts h = saved_;
    h.objects.pendingDepthChange = [](CInstance* i) {
      // The pending list adds an instance once; the instance's own mark says it is listed.
      if (!(i->pendingLists & 0x80)) {
        i->pendingLists |= 0x80;
        ++g_depthChanges;
      }
    };
    h.collision.markDirty = [](CInstance*) { ++g_markedDirty; };
    h.Install();
    g_depthChanges = 0;
    g_markedDirty = 0;
    // Later tests rely on these arguments: x starts at 10, the id is 100001 and the object index
    // is 0.
    self = new CInstance(10, 20, 100001, 0, false);
  }
  void TearDown() override {
    delete self;
    saved_.Install();
    BuiltinVarTest::TearDown();
  }
  CoreContracts saved_;
  CInstance* self = nullptr;
};

// Each row: a value written, and the value it then reads back.
TEST_F(InstanceVarTest, RowsReadBackWhatTheirFieldStores) {
  struct Case {
    const char* name;
    // The two differ where the field is narrower than a double. 10.1 comes back as the nearest
    // float, integer rows round halves to the even neighbour (2.5 gives 2, 3.5 gives 4), and
    // path_position is held between 0 and 1, so 1.7 gives 1.
    double written, read;
  } cases[] = {
      {"x", 10.1, 10.100000381469727},    {"y", -3.25, -3.25},         {"xprevious", 0.1, 0.10000000149011612},
      {"ystart", 7, 7},                   {"friction", 0.5, 0.5},      {"gravity", 0.3, 0.30000001192092896},
      {"gravity_direction", 90, 90},      {"image_index", 12.5, 12.5}, {"image_speed", 0.25, 0.25},
      {"image_xscale", -2, -2},           {"image_angle", 45, 45},     {"image_alpha", 0.5, 0.5},
      {"image_blend", 255, 255},          {"mask_index", 2.5, 2},      {"mask_index", 3.5, 4},
      {"depth", -100, -100},              {"sprite_index", 4, 4},      {"path_speed", 2.5, 2.5},
      {"path_position", 1.7, 1},          {"path_position", -0.2, 0},  {"path_positionprevious", 0.25, 0.25},
      {"path_endaction", 2.5, 2},         {"path_endaction", 3.5, 4},  {"timeline_index", 1.5, 2},
      {"timeline_position", 3, 3},        {"timeline_speed", 0.5, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Set(self, c.name, c.written)) << c.name;
    EXPECT_EQ(c.read, Real(self, c.name)) << c.name << " := " << c.written;
  }
}

TEST_F(InstanceVarTest, MotionRowsKeepDirectionAndSpeedInStep) {
  Set(self, "hspeed", 3);
  Set(self, "vspeed", -4);
  // The components 3 and -4 give a speed of 5, the square root of 9 + 16.
  EXPECT_NEAR(5.0, Real(self, "speed"), 1e-6);
  // 450 less a full turn is 90, which points up. Up is negative y, so the speed of 5 becomes a
  // vspeed of -5.
  Set(self, "direction", 450);  // kept within a turn
  EXPECT_NEAR(90.0, Real(self, "direction"), 1e-6);
  EXPECT_NEAR(-5.0, Real(self, "vspeed"), 1e-5);
  // Changing the speed keeps the direction of 90, so the motion stays vertical: vspeed -2 and
  // hspeed 0.
  Set(self, "speed", 2);
  EXPECT_NEAR(-2.0, Real(self, "vspeed"), 1e-5);
  EXPECT_NEAR(0.0, Real(self, "hspeed"), 1e-5);
}

TEST_F(InstanceVarTest, PositionWriteMarksTheBoxOnlyWhenItMoves) {
  // Cleared first so that the checks below show only what the writes do, not a mark left from
  // before.
  self->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
  Set(self, "x", 10);  // unchanged
  EXPECT_EQ(0u, self->instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_EQ(0, g_markedDirty);
  Set(self, "y", 21);
  EXPECT_NE(0u, self->instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_EQ(1, g_markedDirty);
  EXPECT_EQ(10.0, Real(self, "x"));
  EXPECT_EQ(21.0, Real(self, "y"));
}

TEST_F(InstanceVarTest, AlarmFloorsAndMapsStraySubscriptsToEntryZero) {
  Set(self, "alarm", 2.9, 3);
  EXPECT_EQ(2, self->alarm[3]);
  // Tells flooring from truncation: -0.5 floors to -1, where truncation would give 0.
  Set(self, "alarm", -0.5, 3);
  EXPECT_EQ(-1, self->alarm[3]);
  // Subscript 20 is out of range and lands in entry 0, as the read with -1 does below. Subscript
  // 11 is valid and keeps its own value.
  Set(self, "alarm", 7, 20);
  EXPECT_EQ(7, self->alarm[0]);
  EXPECT_EQ(7.0, Real(self, "alarm", -1));
  EXPECT_EQ(7.0, Real(self, "alarm"));  // no subscript reads entry 0
  Set(self, "alarm", 30, 11);
  EXPECT_EQ(30.0, Real(self, "alarm", 11));
  // NaN has no integer value, so the alarm is stored as 0.
  Set(self, "alarm", std::numeric_limits<double>::quiet_NaN(), 5);
  EXPECT_EQ(0, self->alarm[5]);
}

TEST_F(InstanceVarTest, FlagRowsFollowTheirBooleanRule) {
  // The rows do not share one rule for negatives: -1 turns solid on, while -2 turns timeline_loop
  // off. For the fractions listed, 0.4 and 0.5 count as false and 0.6 as true.
  struct Case {
    const char* name;
    uint32_t bit;
    double value;
    bool on;
  } cases[] = {
      {"solid", INSTANCE_SOLID, -1, true},           {"solid", INSTANCE_SOLID, 0.4, false},
      {"visible", INSTANCE_VISIBLE, 1.5, true},      {"visible", INSTANCE_VISIBLE, 0.5, false},
      {"persistent", INSTANCE_PERSISTENT, 0.6, true}, {"persistent", INSTANCE_PERSISTENT, 0, false},
      {"timeline_running", INSTANCE_TIMELINE_RUNNING, 0.6, true},
      {"timeline_running", INSTANCE_TIMELINE_RUNNING, 0.4, false},
      {"timeline_loop", INSTANCE_TIMELINE_LOOPS, 2, true},
      {"timeline_loop", INSTANCE_TIMELINE_LOOPS, -2, false},  // rule A: negatives are false
  };
  for (const Case& c : cases) {
    Set(self, c.name, c.value);
    EXPECT_EQ(c.on, (self->instanceFlags & c.bit) != 0) << c.name << " := " << c.value;
    // The row reads back as exactly 1 or 0, whatever number was written.
    EXPECT_EQ(c.on ? 1.0 : 0.0, Real(self, c.name)) << c.name;
  }
}

TEST_F(InstanceVarTest, DepthQueuesOneResortForAChangedDepth) {
  Set(self, "depth", 0);  // the current depth
  EXPECT_EQ(0, g_depthChanges);
  Set(self, "depth", 5);
  // A second change while the instance is already marked as pending is not counted again, yet the
  // depth still moves on to 6.
  Set(self, "depth", 6);
  EXPECT_EQ(1, g_depthChanges);
  EXPECT_EQ(6.0, Real(self, "depth"));
}

TEST_F(InstanceVarTest, PathAndTimelineReadDefaultsUntilTheRecordExists) {
  ASSERT_EQ(nullptr, self->pathTimeline);
  EXPECT_EQ(-1.0, Real(self, "path_index"));
  EXPECT_EQ(-1.0, Real(self, "timeline_position"));
  EXPECT_EQ(-1.0, Real(self, "timeline_speed"));
  EXPECT_EQ(-1.0, Real(self, "timeline_index"));
  EXPECT_EQ(0.0, Real(self, "path_speed"));
  // Writing any one of these rows creates the shared record, and the timeline rows then answer
  // from its initial values: the position goes from -1 to 0 and the speed from -1 to 1.
  Set(self, "path_speed", 5);
  ASSERT_NE(nullptr, self->pathTimeline);
  EXPECT_EQ(0.0, Real(self, "timeline_position"));
  EXPECT_EQ(1.0, Real(self, "timeline_speed"));
  EXPECT_EQ(-1.0, Real(self, "path_index"));
  // A NaN position is kept rather than clamped.
  Set(self, "path_position", std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(Real(self, "path_position")));
}

TEST_F(InstanceVarTest, ImageSingleSwitchesAnimationOff) {
  self->imageIndex = 1;
  // A negative value restarts the animation at speed 1 and leaves the image index at 1. A value
  // such as 3 selects that image and sets the speed to 0.
  Set(self, "image_single", -1);
  EXPECT_EQ(1.0f, self->imageSpeed);
  EXPECT_EQ(1.0f, self->imageIndex);
  EXPECT_EQ(-1.0, Real(self, "image_single"));
  Set(self, "image_single", 3);
  EXPECT_EQ(0.0f, self->imageSpeed);
  EXPECT_EQ(3.0, Real(self, "image_single"));
}

TEST_F(InstanceVarTest, AlphaAndBlendRecomputePlainDrawing) {
  // Plain drawing needs both an alpha of 1 and a blend of 16777215; the writes below break one
  // condition at a time and then restore it.
  Set(self, "image_alpha", 1);
  EXPECT_NE(0u, self->instanceFlags & INSTANCE_PLAIN_DRAW);
  Set(self, "image_alpha", 0.5);
  EXPECT_EQ(0u, self->instanceFlags & INSTANCE_PLAIN_DRAW);
  Set(self, "image_alpha", 1);
  EXPECT_NE(0u, self->instanceFlags & INSTANCE_PLAIN_DRAW);
  Set(self, "image_blend", 255);
  EXPECT_EQ(0u, self->instanceFlags & INSTANCE_PLAIN_DRAW);
  Set(self, "image_blend", 16777215);
  EXPECT_NE(0u, self->instanceFlags & INSTANCE_PLAIN_DRAW);
  // The alpha write leaves the bounding box alone.
  self->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
  Set(self, "image_alpha", 0.25);
  EXPECT_EQ(0u, self->instanceFlags & INSTANCE_BBOX_DIRTY);
}

TEST_F(InstanceVarTest, SameMaskChangesNothing) {
  Set(self, "mask_index", 3);
  // The first write may have marked the box, so the flag is cleared and the count noted before the
  // same mask is written again.
  self->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
  const int marks = g_markedDirty;
  Set(self, "mask_index", 3);
  EXPECT_EQ(0u, self->instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_EQ(marks, g_markedDirty);
}

TEST_F(InstanceVarTest, ReadOnlyIdentityAndSpriteMeasures) {
  EXPECT_EQ(100001.0, Real(self, "id"));
  EXPECT_EQ(0.0, Real(self, "object_index"));
  EXPECT_EQ(0.0, Real(self, "sprite_width"));  // no sprite
  EXPECT_EQ(0.0, Real(self, "sprite_yoffset"));
  EXPECT_EQ(0.0, Real(self, "in_collision_tree"));
  // The row reflects the flag bit directly, so setting the bit is enough to change what is read.
  self->instanceFlags |= INSTANCE_IN_TREE;
  EXPECT_EQ(1.0, Real(self, "in_collision_tree"));
}

TEST_F(InstanceVarTest, SpriteMeasuresScaleInFloat) {
  const int32_t sprite = Sprite_AddEmpty();
  ASSERT_TRUE(Sprite_Exists(sprite));
  CSprite* s = Sprite_Get(sprite);
  s->width = 32;
  s->height = 10;
  s->xOrigin = 16;
  s->yOrigin = 3;
  // The fields are set directly, so that the reads depend on nothing but the sprite and the two
  // scales.
  self->spriteIndex = sprite;
  self->imageXScale = -2;
  self->imageYScale = 0.1f;
  EXPECT_EQ(-64.0, Real(self, "sprite_width"));
  EXPECT_EQ(-32.0, Real(self, "sprite_xoffset"));
  // The product is formed in float and only then widened. Multiplying the same operands as doubles
  // would keep extra digits and fail this exact comparison.
  EXPECT_EQ(static_cast<double>(10.0f * 0.1f), Real(self, "sprite_height"));
  EXPECT_EQ(static_cast<double>(3.0f * 0.1f), Real(self, "sprite_yoffset"));
  // The sprite belongs to the global sprite table, not to the instance, so deleting the instance
  // would not remove it.
  Sprite_FreeAll();
}

TEST_F(InstanceVarTest, LayerThatNamesNoLayerTakesTheInstanceOff) {
  // Set by hand so that there is a flag for the write to clear.
  self->instanceFlags |= INSTANCE_ON_LAYER;
  Set(self, "layer", 7.9);
  EXPECT_EQ(0u, self->instanceFlags & INSTANCE_ON_LAYER);
  EXPECT_EQ(7, self->layer);  // the id is kept, truncated
  // The field and the row differ here: the field keeps 7, but the row answers -1 because the
  // instance is not on a layer.
  EXPECT_EQ(-1.0, Real(self, "layer"));
}

TEST_F(InstanceVarTest, NoInstanceMeansNothingIsReadOrWritten) {
  // Without an instance the getter writes nothing, so the unset value that Get started with comes
  // back, and the write reports false.
  RValue v = Get(nullptr, "x");
  EXPECT_EQ(VALUE_UNSET, v.Kind());
  EXPECT_FALSE(Set(nullptr, "x", 1));
}

}  // namespace
}  // namespace vartest
