// The room instance: its active-list order, setters and flags, object changes and depth
// changes applied at the stage boundary, copies, variables and the saved record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/instance_collision.h"
#include "core/rvalue.h"
#include "event_fixture.h"
#include "support/core_contracts.h"

namespace eventtest {
namespace {

// Exercises the room instance both on its own and inside a small loaded game. Object and depth
// changes only join a pending list when they are made, and UpdateActiveLists applies them, so the
// tests look at the lists before and after that call. Saved records pass through
// MemoryValueBuffer, which accepts a read only if it has the type written at that position. The
// variable count and the service table are process-wide: tests that set the count return it to
// zero, and the fixture reinstalls the services after each test.
class InstanceTest : public GameTest {
protected:
  void SetUp() override {
    GameTest::SetUp();
    // Taken after the base setup, so the copy includes whatever services that setup installed.
    saved_ = CoreContracts::Live();
  }
  void TearDown() override {
    // The base fixture takes its game down while the test's services are still in place; the saved
    // table goes back last.
    GameTest::TearDown();
    saved_.Install();
  }
  CoreContracts saved_;
};

// Sprite 0 has 5 frames, sprite 1 has 3; others do not exist.
int32_t TestFrames(int32_t sprite) { return sprite == 0 ? 5 : sprite == 1 ? 3 : -1; }

TEST_F(InstanceTest, ActiveListKeepsInsertionOrderWithinADepth) {
  Objects_InstallHooks();
  std::vector<CInstance*> made;
  InstanceList list;
  // The depth is set before the insert, because the insert uses it to choose the place. The vector
  // keeps ownership: the list only links instances, and the test deletes them itself.
  auto add = [&](float depth) {
    CInstance* i = new CInstance(0, 0, 100001 + static_cast<int32_t>(made.size()), 0, false);
    i->depth = depth;
    list.InsertByDepth(i);
    made.push_back(i);
    return i->id;
  };
  // Lower depths come first and equal depths keep their order of arrival, so front goes to the
  // head although it is added fourth, and c follows a and b.
  const int a = add(10), b = add(10), c = add(10), front = add(5), back = add(20);
  std::vector<int32_t> order;
  for (CInstance* i = list.head; i; i = i->next) order.push_back(i->id);
  EXPECT_EQ((std::vector<int32_t>{front, a, b, c, back}), order);
  EXPECT_EQ(5, list.count);
  list.Remove(made[1]);
  EXPECT_EQ(made[0]->next, made[2]);
  // The removed instance must not keep its old link, or a walk standing on it would carry on into
  // a list it has left.
  EXPECT_EQ(nullptr, made[1]->next);
  EXPECT_EQ(4, list.count);
  for (CInstance* i : made) delete i;
}

// A with-statement over many instances reads and writes these on every visit (the
// interpreter's kind test, then x, y, the flags, the object and the skeleton): they share
// one cache line.
TEST_F(InstanceTest, FieldsEveryVisitTouchesShareOneCacheLine) {
  Objects_InstallHooks();
  std::vector<CInstance*> made;
  // Several separate allocations, so that one lucky address cannot make the layout look right.
  for (int k = 0; k < 5; ++k) made.push_back(new CInstance(0, 0, 100001 + k, 0, false));
  for (CInstance* i : made) {
    const VXObjectBase* base = i;
    const uintptr_t line = reinterpret_cast<uintptr_t>(&base->objectKind) / 64;
    // Both ends of a field in the kind's line.
    auto within = [&](const void* field, size_t size) {
      const uintptr_t at = reinterpret_cast<uintptr_t>(field);
      return at / 64 == line && (at + size - 1) / 64 == line;
    };
    EXPECT_TRUE(within(&base->slots, sizeof base->slots));
    EXPECT_TRUE(within(&i->x, sizeof i->x));
    EXPECT_TRUE(within(&i->y, sizeof i->y));
    EXPECT_TRUE(within(&i->instanceFlags, sizeof i->instanceFlags));
    EXPECT_TRUE(within(&i->skeleton, sizeof i->skeleton));
    EXPECT_TRUE(within(&i->object, sizeof i->object));
  }
  for (CInstance* i : made) delete i;
}

TEST_F(InstanceTest, SpriteChangeKeepsAnImageIndexThatStillExists) {
  Objects_InstallHooks();
  // Starts from the current table so that only the frame count is replaced and the other lookups
  // stay as they were.
  SpriteLookup h = g_SpriteLookup;
  h.frameCount = TestFrames;
  SpriteLookup_Set(h);
  // Both indexes exist in the first sprite's 5 frames. The second has frames 0 to 2, so 4 falls
  // back to 0 while 2 is kept.
  for (float start : {4.0f, 2.0f}) {
    CInstance i(0, 0, 100001, 0, false);
    i.SetSpriteIndex(0);
    i.imageIndex = start;
    i.SetSpriteIndex(1);
    EXPECT_FLOAT_EQ(start < 3 ? start : 0.0f, i.imageIndex) << start;
    EXPECT_EQ(3, i.GetImageNumber());
  }
}

TEST_F(InstanceTest, PlainDrawFlagFollowsScaleAndAngle) {
  CInstance i(0, 0, 100001, 0, false);
  EXPECT_TRUE(i.instanceFlags & INSTANCE_PLAIN_DRAW);
  i.SetImageXScale(1.0f);
  EXPECT_TRUE(i.instanceFlags & INSTANCE_PLAIN_DRAW);
  i.SetImageXScale(2.0f);
  EXPECT_FALSE(i.instanceFlags & INSTANCE_PLAIN_DRAW);
  // The flag comes back once the scale is 1 again, so it follows the current values and is not
  // cleared for good by the first change.
  i.SetImageXScale(1.0f);
  EXPECT_TRUE(i.instanceFlags & INSTANCE_PLAIN_DRAW);
  // The scale is 1 at this point, so the angle alone has to clear the flag.
  i.SetImageAngle(90.0f);
  EXPECT_FALSE(i.instanceFlags & INSTANCE_PLAIN_DRAW);
}

TEST_F(InstanceTest, AlarmsOutsideTheTwelveAreIgnored) {
  CInstance i(0, 0, 100001, 0, false);
  // Just below the range, just past it, and far outside.
  for (int32_t a : {-1, 12, 1000}) {
    i.SetAlarm(a, 5);
    EXPECT_EQ(-1, i.GetAlarm(a));
  }
  // 11 is the last valid alarm. Alarm 0 must still read -1, the value of one that is not set,
  // which shows that no ignored write landed there.
  i.SetAlarm(11, 7);
  EXPECT_EQ(7, i.GetAlarm(11));
  EXPECT_EQ(-1, i.GetAlarm(0));
}

TEST_F(InstanceTest, IdTableFindsLiveInstancesOnly) {
  Objects_InstallHooks();
  EXPECT_EQ(nullptr, Instance_Find(-1));
  CInstance* i = new CInstance(0, 0, 100007, 0, false);
  Instance_Register(i);
  EXPECT_EQ(i, Instance_Find(100007));
  delete i;  // deleting takes it out: no dangling entry
  EXPECT_EQ(nullptr, Instance_Find(100007));
}

TEST_F(InstanceTest, InstancesSharingAnIdLeaveTheIdTableOneByOne) {
  // A data file can repeat an instance id; deleting the later one must not leave its
  // node behind (a lookup would then return a deleted instance).
  CInstance* first = new CInstance(0, 0, 100009, 0, false);
  CInstance* second = new CInstance(0, 0, 100009, 0, false);
  Instance_Register(first);
  Instance_Register(second);
  // Removal has to match the instance and not just the id. Taking out the first node with this id
  // could drop the wrong one and leave the deleted instance to be found.
  delete second;
  EXPECT_EQ(first, Instance_Find(100009));
  delete first;
  EXPECT_EQ(nullptr, Instance_Find(100009));
}

TEST_F(InstanceTest, ObjectBindingTakesTheObjectsDefaults) {
  Game g;
  datafile::ObjectRecord r;
  r.name = "o_solid";
  r.solid = true;
  r.persistent = true;
  r.depth = 30;
  r.mask = 2;
  r.spriteWord = 1;
  g.Object(r);
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(0, 3, 4);
  EXPECT_EQ(0, i->objectIndex);
  EXPECT_TRUE(i->instanceFlags & INSTANCE_SOLID);
  // The record above does not set visible, so this comes from a default and not from the test's
  // own values.
  EXPECT_TRUE(i->instanceFlags & INSTANCE_VISIBLE);
  EXPECT_TRUE(i->instanceFlags & INSTANCE_PERSISTENT);
  EXPECT_FLOAT_EQ(30.0f, i->depth);
  EXPECT_EQ(2, i->maskIndex);
  EXPECT_EQ(1, i->spriteIndex);
  EXPECT_FLOAT_EQ(3.0f, i->xstart);
  // Binding also enters the instance in the object's own list, which starts empty.
  EXPECT_EQ(1, Object_Find(0)->instances.count);
  // An index without an object leaves the instance without one.
  CInstance* none = Make(77);
  EXPECT_EQ(nullptr, none->object);
  EXPECT_FLOAT_EQ(0.0f, none->depth);
  EXPECT_EQ(-1, none->spriteIndex);
}

TEST_F(InstanceTest, ObjectChangeMovesBetweenInstanceListsAtTheBoundary) {
  Game g;
  // o_a has no step event of its own and inherits from o_base, while o_b stands outside that
  // family. Changing from o_a to o_b must therefore leave the recursive list of o_base as well as
  // the list of o_a.
  const int base = g.Object("o_base", {{EVENT_STEP, 0}});
  const int a = g.Object("o_a", {}, base);
  const int b = g.Object("o_b", {{EVENT_STEP, 0}});
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(a);
  EXPECT_EQ(1, Object_Find(base)->instancesRecursive.count);
  i->SetObjectIndex(b);
  EXPECT_EQ(1, Pending_Count(PendingList::ObjectChange));
  i->SetObjectIndex(b);  // listed once
  EXPECT_EQ(1, Pending_Count(PendingList::ObjectChange));
  EXPECT_EQ(1, Object_Find(a)->instances.count);  // not yet moved
  UpdateActiveLists();
  EXPECT_EQ(0, Object_Find(a)->instances.count);
  EXPECT_EQ(0, Object_Find(base)->instancesRecursive.count);
  EXPECT_EQ(1, Object_Find(b)->instances.count);
  EXPECT_EQ(0, Pending_Count(PendingList::ObjectChange));
  // Discards the events logged so far, so the comparison below sees only those of the step.
  Take();
  HandleStep(STEP_NORMAL);
  // A single entry: the instance runs the step of its new object, and the one it inherited from
  // o_base no longer runs.
  EXPECT_EQ((std::vector<std::string>{"o_b.Step #" + std::to_string(i->id)}), Take());
}

TEST_F(InstanceTest, DepthChangesResortOnceAtTheBoundary) {
  Objects_InstallHooks();  // no game loaded: the list is sorted by depth
  InstanceList* list = Room_ActiveList();
  std::vector<CInstance*> made;
  for (int k = 0; k < 3; ++k) {
    made.push_back(new CInstance(0, 0, 100001 + k, 0, false));
    // Writing the field directly before the insert queues nothing; only the SetDepth calls below
    // reach the pending list.
    made.back()->depth = static_cast<float>(k);
    list->InsertByDepth(made.back());
  }
  // Two changes make one pending entry, and the later value wins. The depths become 40, 1 and 2,
  // so the old head moves to the tail when the lists are updated.
  made[0]->SetDepth(50);
  made[0]->SetDepth(40);
  EXPECT_EQ(1, Pending_Count(PendingList::DepthChange));
  EXPECT_EQ(made[0], list->head);  // still where it was during the stage
  UpdateActiveLists();
  EXPECT_EQ(made[0], list->tail);
  // listDepth is the depth the list was sorted by, and it catches up with depth only when the
  // instance is placed again.
  EXPECT_FLOAT_EQ(40.0f, made[0]->listDepth);
  EXPECT_EQ(3, list->count);
  // The room's list outlives the test body, so each instance is unlinked before it is deleted.
  for (CInstance* i : made) list->Remove(i), delete i;
}

TEST_F(InstanceTest, DeletedInstanceLeavesEveryPendingList) {
  Objects_InstallHooks();
  CInstance* i = new CInstance(0, 0, 100001, 0, false);
  // The instance waits in three lists at once. An entry left in any of them after the delete would
  // be a pointer to freed memory when that list is next applied.
  Pending_AddDepthChange(i);
  Pending_AddObjectChange(i);
  Pending_AddActivation(i);
  delete i;
  EXPECT_EQ(0, Pending_Count(PendingList::DepthChange));
  EXPECT_EQ(0, Pending_Count(PendingList::ObjectChange));
  EXPECT_EQ(0, Pending_Count(PendingList::Activation));
}

TEST_F(InstanceTest, VariablesLiveInTheMapAndCopyAsValues) {
  Objects_InstallHooks();
  // Slot 5 is used below although the count is 2, so a variable may sit in a slot past the count.
  Instance_SetVariableCount(2);
  CInstance a(0, 0, 100001, 0, false);
  RValue v;
  RValue_MakeString(&v, "hello");
  ASSERT_TRUE(Variable_SetValue(&a, VARIABLE_ID_SLOT_BASE + 5, ARRAY_INDEX_NONE, &v));
  // The local value is released right after it is stored. The copy read from b below has to find
  // the text held by the instances themselves.
  RValue_Free(&v);
  RValue_MakeReal(&v, 3);
  Variable_SetValue(&a, VARIABLE_ID_SLOT_BASE + 0, ARRAY_INDEX_NONE, &v);
  a.alarm[4] = 9;
  a.x = 12;

  CInstance b(0, 0, 100002, 0, false);
  // The copy takes the id too: b was made as 100002 and ends up as 100001.
  b.CopyFrom(&a, false);
  RValue got;
  ASSERT_TRUE(Variable_GetValue(&b, VARIABLE_ID_SLOT_BASE + 5, ARRAY_INDEX_NONE, &got));
  EXPECT_STREQ("hello", RValue_GetCString(&got));
  RValue_Free(&got);
  EXPECT_EQ(9, b.alarm[4]);
  EXPECT_FLOAT_EQ(12.0f, b.x);
  EXPECT_EQ(a.id, b.id);
  // A copy, not a share of cells.
  RValue_MakeReal(&v, 8);
  Variable_SetValue(&a, VARIABLE_ID_SLOT_BASE + 0, ARRAY_INDEX_NONE, &v);
  Variable_GetValue(&b, VARIABLE_ID_SLOT_BASE + 0, ARRAY_INDEX_NONE, &got);
  EXPECT_EQ(3.0, RValue_ToReal(&got));
  Instance_SetVariableCount(0);
}

// The global object keeps the game's globals in its slots, starting unset; a global named at
// run time past them (variable_global_set of a new name) still gets a place of its own.
TEST_F(InstanceTest, GlobalObjectHoldsGlobalsAndTakesNamesAddedLater) {
  Objects_InstallHooks();
  Code_Variable_Init(2, 3);
  Code_Variable_Define("a", VARIABLE_KIND_GLOBAL, 0);
  Code_Variable_Define("b", VARIABLE_KIND_GLOBAL, 1);
  // Three slots for two defined globals, which leaves exactly one free place in the array.
  CInstance* global = GlobalObject_Create(3);
  ASSERT_EQ(global, GlobalObject());
  RValue got;
  RValue_MakeUnset(&got);
  Variable_Global_GetValue(VARIABLE_ID_SLOT_BASE + 1, ARRAY_INDEX_NONE, &got);
  EXPECT_EQ(VALUE_UNSET, got.Kind());

  RValue v;
  RValue_MakeReal(&v, 5);
  EXPECT_TRUE(Variable_Global_SetValue(VARIABLE_ID_SLOT_BASE + 1, &v, ARRAY_INDEX_NONE));
  EXPECT_EQ(RVALUE_FLAG_SLOT_ALL, global->slots[1].flags);
  // Slots 0 and 1 belong to a and b, so the first new name gets 2, the last slot of the array. The
  // next gets 3, which lies beyond it and has to be stored elsewhere.
  const int32_t inArray = Code_Variable_FindSlot(global, "late");
  const int32_t pastArray = Code_Variable_FindSlot(global, "later");
  EXPECT_EQ(2, inArray);
  EXPECT_EQ(3, pastArray);
  RValue_MakeReal(&v, 7);
  EXPECT_TRUE(Variable_Global_SetValue(VARIABLE_ID_SLOT_BASE + pastArray, &v, ARRAY_INDEX_NONE));
  // The value in slot 1 is read again after the write past the array, to show that the extra name
  // did not overwrite an earlier global.
  Variable_Global_GetValue(VARIABLE_ID_SLOT_BASE + 1, ARRAY_INDEX_NONE, &got);
  EXPECT_EQ(5.0, RValue_ToReal(&got));
  Variable_Global_GetValue(VARIABLE_ID_SLOT_BASE + pastArray, ARRAY_INDEX_NONE, &got);
  EXPECT_EQ(7.0, RValue_ToReal(&got));

  GlobalObject_Release();
  EXPECT_EQ(nullptr, GlobalObject());
  // With the global object gone, the write reports failure instead of reaching for a released
  // object.
  EXPECT_FALSE(Variable_Global_SetValue(VARIABLE_ID_SLOT_BASE + 1, &v, ARRAY_INDEX_NONE));
  Code_Variable_Free();
}

// A value buffer in memory: the typed writes in order, read back in order.
class MemoryValueBuffer : public IValueBuffer {
public:
  void WriteInt32(int32_t v) override { Put('i', &v, 4); }
  void WriteReal(double v) override { Put('r', &v, 8); }
  void WriteInt64(int64_t v) override { Put('l', &v, 8); }
  void WriteString(const char* text) override {
    // A null pointer is written as an empty string. The layout is a tag, a four-byte length and
    // then the characters without a terminator, so "ab" takes 7 bytes.
    std::string s = text ? text : "";
    bytes_.push_back('s');
    uint32_t n = static_cast<uint32_t>(s.size());
    bytes_.insert(bytes_.end(), reinterpret_cast<uint8_t*>(&n), reinterpret_cast<uint8_t*>(&n) + 4);
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  bool ReadInt32(int32_t* v) override { return Get('i', v, 4); }
  bool ReadReal(double* v) override { return Get('r', v, 8); }
  bool ReadInt64(int64_t* v) override { return Get('l', v, 8); }
  bool ReadString(const char** text) override {
    uint32_t n;
    // 5 is the tag plus the four-byte length, which must both be present before the length can be
    // read.
    if (pos_ + 5 > bytes_.size() || bytes_[pos_] != 's') return false;
    std::memcpy(&n, &bytes_[pos_ + 1], 4);
    pos_ += 5;
    if (pos_ + n > bytes_.size()) return false;
    // The text is copied into last_, so the pointer handed out is valid only until the next
    // ReadString or until the buffer goes away.
    last_.assign(reinterpret_cast<const char*>(&bytes_[pos_]), n);
    pos_ += n;
    *text = last_.c_str();
    return true;
  }
  size_t BytesLeft() const override { return bytes_.size() - pos_; }

private:
  // One tag byte goes before the raw bytes, so an int32 takes 5 bytes and a real 9. The tag tells
  // apart a real and an int64, which have the same size.
  void Put(char tag, const void* p, size_t n) {
    bytes_.push_back(static_cast<uint8_t>(tag));
    bytes_.insert(bytes_.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  }
  bool Get(char tag, void* p, size_t n) {
    // On a wrong tag or too few bytes, both the position and the caller's variable stay as they
    // were.
    if (pos_ + 1 + n > bytes_.size() || bytes_[pos_] != tag) return false;
    std::memcpy(p, &bytes_[pos_ + 1], n);
    pos_ += 1 + n;
    return true;
  }
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  std::string last_;
};

TEST_F(InstanceTest, SavedRecordRestoresFieldsAndWarnsOnVariableMismatch) {
  Game g;
  g.Object("o_saved", {});
  ASSERT_EQ("", Load(g));
  Instance_SetVariableCount(2);
  CInstance a(10, 20, 100042, 0, false);
  a.imageIndex = 2.5f;
  a.imageBlend = 0x123456;
  a.depth = -3;
  a.speed = 4;
  a.bbox[0] = 1; a.bbox[1] = 2; a.bbox[2] = 3; a.bbox[3] = 4;
  a.instanceFlags &= ~INSTANCE_BBOX_DIRTY;  // the box above is the current one
  a.alarm[11] = 77;
  // The writer has this bit set and the reader has it cleared, so the check after loading can tell
  // whose bit was kept.
  a.instanceFlags |= INSTANCE_ON_LAYER;
  a.layer = 9;
  a.PathTimeline()->timelinePosition = 6.0f;
  a.PathTimeline()->pathPosition = 0.25f;
  RValue v;
  RValue_MakeString(&v, "kept");
  RValue_Assign(a.GetMapSlot(1), &v);
  RValue_Free(&v);
  MemoryValueBuffer buffer;
  a.Serialise(&buffer);

  // The record was written with a count of 2. The difference only prints a warning; the read still
  // succeeds and restores the fields.
  Instance_SetVariableCount(3);  // the game that reads it knows one more variable
  CInstance b(0, 0, 1, 0, false);
  b.instanceFlags &= ~INSTANCE_ON_LAYER;
  // The warning goes to standard output, so the capture has to begin before the read and end
  // before the text is searched.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(b.Deserialise(&buffer, false));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("WARNING! game_load variable mismatch - unpredictable results!"));
  EXPECT_EQ(100042, b.id);
  EXPECT_FLOAT_EQ(20.0f, b.y);
  EXPECT_FLOAT_EQ(2.5f, b.imageIndex);
  EXPECT_EQ(0x123456u, b.imageBlend);
  EXPECT_FLOAT_EQ(-3.0f, b.depth);
  EXPECT_FLOAT_EQ(4.0f, b.speed);
  EXPECT_EQ(3, b.bbox[2]);
  EXPECT_EQ(2, b.bbox[1]);
  EXPECT_EQ(77, b.alarm[11]);
  EXPECT_EQ(9, b.layer);
  EXPECT_FALSE(b.instanceFlags & INSTANCE_ON_LAYER);  // the reader's own bit stays
  ASSERT_NE(nullptr, b.pathTimeline);
  EXPECT_FLOAT_EQ(6.0f, b.pathTimeline->timelinePosition);
  EXPECT_FLOAT_EQ(0.25f, b.pathTimeline->pathPosition);
  EXPECT_STREQ("kept", RValue_GetCString(b.GetMapSlot(1)));
  // Nothing left over means the reader consumed exactly what the writer produced, so the two agree
  // on the length of the record.
  EXPECT_EQ(0u, buffer.BytesLeft());
  Instance_SetVariableCount(0);
}

// A box left out of date by a move is recomputed before it is written.
TEST_F(InstanceTest, RecordCarriesTheBoxOfTheCurrentPosition) {
  Game g;
  g.Object("o_saved", {});
  ASSERT_EQ("", Load(g));
  CInstance a(10, 20, 100042, 0, false);
  // Brings the box up to date at (10, 20). The move then marks it dirty, so a record written
  // without recomputing would carry 10 and 20 instead of 70 and 80.
  Compute_BoundingBox(&a, false);
  a.SetPosition(70, 80);
  // Guards the premise: if the move did not mark the box as out of date, the test would prove
  // nothing.
  ASSERT_NE(0u, a.instanceFlags & INSTANCE_BBOX_DIRTY);
  MemoryValueBuffer buffer;
  a.Serialise(&buffer);
  CInstance b(0, 0, 1, 0, false);
  ASSERT_TRUE(b.Deserialise(&buffer, false));
  EXPECT_EQ(70, b.bbox[0]);  // no sprite: the box is the position's point
  EXPECT_EQ(80, b.bbox[1]);
}

TEST_F(InstanceTest, TruncatedRecordIsRefused) {
  Objects_InstallHooks();
  CInstance a(1, 2, 100001, 0, false);
  MemoryValueBuffer full;
  a.Serialise(&full);
  MemoryValueBuffer cut;
  // Ten integers carry the right tag for int32 fields, so reading can begin. It has to fail at the
  // first field of another type or at the end of the bytes.
  for (int k = 0; k < 10; ++k) cut.WriteInt32(k);
  CInstance b(0, 0, 1, 0, false);
  EXPECT_FALSE(b.Deserialise(&cut, false));
}

}  // namespace
}  // namespace eventtest
