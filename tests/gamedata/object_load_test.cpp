// The OBJT reader: record fields, empty slots, parents, inherited and propagated events,
// a looping parent chain, and damaged chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/robin_hood.h"
#include "gamedata/code_run.h"
#include "scene/event_fixture.h"
#include "gamedata/code_table.h"

namespace eventtest {
namespace {

using datafile::ObjectRecord;

// The tests describe objects in a Game, have Load turn them into a data file and read it, and then
// look at the global object table. Load returns an empty string on success and g.Object returns
// the slot the object gets, so those numbers serve as parents, collision partners and lookup keys.
// The damage test does Load's steps by hand because it has to change the bytes between building
// and loading.
class ObjectLoadTest : public GameTest {};

TEST_F(ObjectLoadTest, RecordFieldsAndEmptySlots) {
  Game g;
  ObjectRecord a;
  a.name = "o_a";
  // The top bit is a marker, not part of the index: 0x80000005 loads as sprite 5 and leaves
  // 0x80000000 in g_Objects.overlayMarker. All ones, as in o_c below, must still load as -1, no
  // sprite.
  a.spriteWord = 0x80000005u;
  a.solid = true;
  a.visible = false;
  a.persistent = true;
  a.depth = -7;
  a.mask = 4;
  g.Object(a);
  // The gap puts o_c in slot 2, which shows that an empty slot keeps its index and later objects
  // do not move down.
  datafile::AddEmptyObjectSlot(g.writer);
  ObjectRecord c;
  c.name = "o_c";
  c.spriteWord = 0xffffffffu;
  c.usesPhysics = true;
  c.points = {{1.5f, 2.5f}, {3.0f, -4.0f}};
  c.friction = 0.7f;
  c.kinematic = true;
  c.parent = 0;
  g.Object(c);
  // Cleared first, so that the marker checked below can only come from this load.
  g_Objects.overlayMarker = 0;
  ASSERT_EQ("", Load(g));

  const CObject* oa = Object_Find(0);
  ASSERT_NE(nullptr, oa);
  EXPECT_STREQ("o_a", oa->name);
  EXPECT_EQ(5, oa->spriteIndex);
  EXPECT_EQ(0x80000000u, g_Objects.overlayMarker);
  // OBJECT_COLLISIONS is expected although the record has no such field. Only OBJECT_PROPAGATED is
  // masked out; another flag on this invisible object would fail the comparison.
  EXPECT_EQ(uint32_t{OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_COLLISIONS}, oa->flags & ~uint32_t{OBJECT_PROPAGATED});
  EXPECT_EQ(-7, oa->depth);
  EXPECT_EQ(4, oa->maskIndex);

  EXPECT_FALSE(Object_Exists(1));
  EXPECT_STREQ("<undefined>", Object_Name(1));
  const CObject* oc = Object_Find(2);
  ASSERT_NE(nullptr, oc);
  EXPECT_EQ(-1, oc->spriteIndex);
  EXPECT_EQ(oa, oc->parent);
  EXPECT_TRUE(oc->HasAncestor(0));
  EXPECT_EQ(oc, oa->children->Find(2));
  EXPECT_TRUE(oc->usesPhysics);
  ASSERT_EQ(2, oc->pointCount);
  EXPECT_FLOAT_EQ(-4.0f, oc->physicsPoints[1].y);
  EXPECT_FLOAT_EQ(0.7f, oc->friction);
  EXPECT_TRUE(oc->kinematic);

  EXPECT_EQ(3, Object_Count());  // the empty slot counts
  EXPECT_EQ(2, Object_FindByName("o_c"));
  EXPECT_EQ(-1, Object_FindByName("o_missing"));
  // A new object goes to the end, slot 3, and does not fill the empty slot 1; its name is made
  // from that index.
  EXPECT_EQ(3, Object_Add());
  EXPECT_STREQ("__newobject3", Object_Name(3));
}

// The record's friction, awake and kinematic values differ from the expected ones on purpose: the
// loaded 0.2, true and false must be the reader's defaults.
TEST_F(ObjectLoadTest, FormatEightRecordTakesPhysicsDefaults) {
  Game g;
  g.writer.gen8().version = 8;
  ObjectRecord r;
  r.name = "o_old";
  r.friction = 0.9f;  // not written before format 9
  r.awake = false;
  r.kinematic = true;
  r.points = {{8.0f, 9.0f}};
  r.events.push_back({EVENT_STEP, 0, g.Code("old_step")});
  g.Object(r);
  ASSERT_EQ("", Load(g));
  const CObject* o = Object_Find(0);
  ASSERT_NE(nullptr, o);
  EXPECT_FLOAT_EQ(0.2f, o->friction);
  EXPECT_TRUE(o->awake);
  EXPECT_FALSE(o->kinematic);
  ASSERT_EQ(1, o->pointCount);
  EXPECT_FLOAT_EQ(9.0f, o->physicsPoints[0].y);
  EXPECT_NE(nullptr, o->GetOwnEvent(EVENT_STEP, 0));  // the event table follows the points
}

TEST_F(ObjectLoadTest, NearerAncestorsWinAndOwnEventsStay) {
  Game g;
  const int top = g.Object("o_top", {{EVENT_STEP, 0}, {EVENT_DRAW, 0}});
  const int mid = g.Object("o_mid", {{EVENT_STEP, 0}}, top);
  const int leaf = g.Object("o_leaf", {{EVENT_CREATE, 0}}, mid);
  ASSERT_EQ("", Load(g));
  const CObject* t = Object_Find(top);
  const CObject* m = Object_Find(mid);
  const CObject* l = Object_Find(leaf);
  // The pointers are compared, so an inherited event is the ancestor's own CEvent, not a copy.
  // Step stops at o_mid, the nearer ancestor; draw comes through o_mid, which has none, from
  // o_top.
  EXPECT_EQ(m->GetOwnEvent(EVENT_STEP, 0), l->GetEvent(EVENT_STEP, 0));
  EXPECT_EQ(t->GetOwnEvent(EVENT_DRAW, 0), l->GetEvent(EVENT_DRAW, 0));
  EXPECT_EQ(nullptr, l->GetOwnEvent(EVENT_STEP, 0));
  EXPECT_NE(nullptr, l->GetOwnEvent(EVENT_CREATE, 0));
  EXPECT_FALSE(t->HasEvent(EVENT_CREATE, 0));
  // Lists name objects with the event, own or inherited, in index order.
  int32_t n = 0;
  const int32_t* list = ObjectList_Get(EVENT_DRAW, 0, &n);
  EXPECT_EQ((std::vector<int32_t>{top, mid, leaf}), std::vector<int32_t>(list, list + n));
}

TEST_F(ObjectLoadTest, CollisionEventsReachDescendantsUnlessTheyHaveTheirOwn) {
  Game g;
  // Objects: 0 o_p (parent), 1 o_c (child of p), 2 o_gc (child of c), 3 o_d (child of p),
  // 4 o_hit with collision events against o_p and, explicitly, against o_c.
  const int p = g.Object("o_p", {});
  const int c = g.Object("o_c", {}, p);
  const int gc = g.Object("o_gc", {}, c);
  const int d = g.Object("o_d", {}, p);
  // For a collision event the second number is the index of the other object.
  const int hit = g.Object("o_hit", {{EVENT_COLLISION, p}, {EVENT_COLLISION, c}});
  ASSERT_EQ("", Load(g));
  const CObject* h = Object_Find(hit);
  CEvent* againstP = h->GetOwnEvent(EVENT_COLLISION, p);
  CEvent* againstC = h->GetOwnEvent(EVENT_COLLISION, c);
  ASSERT_NE(nullptr, againstP);
  ASSERT_NE(nullptr, againstC);
  // o_d has no entry of its own and falls back to its parent o_p. o_gc descends from both o_p and
  // o_c, and the nearer o_c decides.
  EXPECT_EQ(againstP, h->GetEvent(EVENT_COLLISION, d));
  EXPECT_EQ(againstC, h->GetEvent(EVENT_COLLISION, gc));
  EXPECT_TRUE(h->flags & OBJECT_PROPAGATED);
  // Both objects of a collision pair are marked.
  EXPECT_TRUE(h->flags & OBJECT_COLLISION_PAIR);
  EXPECT_TRUE(Object_Find(gc)->flags & OBJECT_COLLISION_PAIR);
}

TEST_F(ObjectLoadTest, LoopingParentChainIsCutAtLoad) {
  Game g;
  // Parents are given as bare slots because o_b does not exist yet: 0 points to 1, 1 points to 0,
  // and 2 points to itself.
  const int a = g.Object("o_a", {{EVENT_STEP, 0}}, 1);
  const int b = g.Object("o_b", {{EVENT_DRAW, 0}}, 0);
  const int self = g.Object("o_self", {}, 2);
  ASSERT_EQ("", Load(g));  // returns: no walk hangs
  const CObject* oa = Object_Find(a);
  const CObject* ob = Object_Find(b);
  // One link of the loop goes; the other stays and inherits normally.
  EXPECT_EQ(nullptr, oa->parent);
  EXPECT_EQ(-1, oa->parentIndex);
  EXPECT_EQ(oa, ob->parent);
  EXPECT_EQ(oa->GetOwnEvent(EVENT_STEP, 0), ob->GetEvent(EVENT_STEP, 0));
  EXPECT_FALSE(oa->HasEvent(EVENT_DRAW, 0));
  EXPECT_EQ(nullptr, Object_Find(self)->parent);
  // An index that matches nothing forces the walk to the end of the chain, which a remaining self
  // link would never reach.
  EXPECT_FALSE(Object_Find(self)->HasAncestor(12345));
}

// A chunk body cut or inflated in place: the load fails with the damage line, never reads
// past the file.
TEST_F(ObjectLoadTest, DamagedChunksFailTheLoad) {
  // damage gets the whole file and the offset of the OBJT body, where the object count stands.
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>& file, uint32_t objt);
  };
  // The body holds the count at +0 and the first record's offset, counted from the start of the
  // file, at +4. Values are little-endian, so the first case writes 0x0fffffff.
  const Case cases[] = {
      {"count past the chunk", [](std::vector<uint8_t>& f, uint32_t at) { std::memcpy(&f[at], "\xff\xff\xff\x0f", 4); }},
      {"record outside", [](std::vector<uint8_t>& f, uint32_t at) { std::memcpy(&f[at + 4], "\xf0\xff\xff\xff", 4); }},
      {"event type count",
       [](std::vector<uint8_t>& f, uint32_t at) {
         uint32_t rec;
         std::memcpy(&rec, &f[at + 4], 4);
         std::memcpy(&f[rec + 80], "\xff\xff\xff\x7f", 4);  // format 15: the table follows 80 bytes
       }},
      {"point count",
       [](std::vector<uint8_t>& f, uint32_t at) {
         uint32_t rec;
         std::memcpy(&rec, &f[at + 4], 4);
         // 0x40000000 points of two four-byte floats make 2^33 bytes, which wraps to 0 in 32-bit
         // arithmetic; a size check done that way would let the count through.
         std::memcpy(&f[rec + 64], "\x00\x00\x00\x40", 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Game g;
    g.Object("o_only", {{EVENT_STEP, 0}});
    std::vector<uint8_t> file = g.writer.build();
    uint32_t objt = 0;
    // Chunks start after the 8-byte file header, each with a 4-byte tag and a 4-byte size that
    // leaves out these 8 bytes: a chunk at 8 with size 100 is followed by one at 116.
    for (uint32_t at = 8; at + 8 <= file.size();) {
      uint32_t size;
      std::memcpy(&size, &file[at + 4], 4);
      if (std::memcmp(&file[at], "OBJT", 4) == 0) objt = at + 8;
      at += 8 + size;
    }
    ASSERT_NE(0u, objt);
    c.damage(file, objt);
    g_CodeRun.nativeCode = true;
    g_CodeRun.gameCodeTable = g.Table();
    Objects_RegisterChunkLoader();
    std::string error;
    // The first pass accepts the image, as the chunk tags and sizes are intact; the second pass
    // reads the records and must refuse them.
    ASSERT_TRUE(GameData_LoadImage(file, "", &error)) << error;
    EXPECT_FALSE(GameData_SecondPass());
    EXPECT_EQ(nullptr, Object_Find(0));
  }
}

TEST_F(ObjectLoadTest, RemovingAnObjectForgetsItsEventsEverywhere) {
  Game g;
  const int p = g.Object("o_p", {{EVENT_STEP, 0}});
  const int c = g.Object("o_c", {}, p);
  ASSERT_EQ("", Load(g));
  ASSERT_TRUE(Object_Find(c)->HasEvent(EVENT_STEP, 0));
  // The child shares the parent's event rather than owning a copy, so deleting the parent has to
  // clear both the child's inherited entry and its parent link.
  Object_Delete(p);
  EXPECT_FALSE(Object_Find(c)->HasEvent(EVENT_STEP, 0));
  EXPECT_EQ(nullptr, Object_Find(c)->parent);
}

}  // namespace
}  // namespace eventtest
