// Room transitions: the game start entering the first room, switches between rooms,
// persistent instances and rooms, and the game end. Handlers log "<object>.<event> #<id>".
#include <gtest/gtest.h>

#include "gfx/gpu_state.h"
#include "room_fixture.h"
#include "scene/instance_commands.h"
#include "scene/pending.h"
#include "gamedata/game_options.h"

namespace roomtest {
namespace {

using V = std::vector<std::string>;
using eventtest::g_log;
using eventtest::LogHandler;

// Numbers under EVENT_OTHER, which is why the expected logs below show them as Other2 to Other5.
// Each test builds a small game, enters it with GameStartInner, drives it with RoomSwitch or
// GameEnd, and compares the order of the logged events with the expected list.
constexpr int32_t kGameStart = 2, kGameEnd = 3, kRoomStart = 4, kRoomEnd = 5;

// Builds the suffix that LogHandler puts after the event name, such as " #100002" for id 100002.
std::string Id(int32_t id) { return " #" + std::to_string(id); }

// A handler that logs and then adds 1 to the instance's variable slot 100000.
void CountHandler(CInstance* self, CInstance* other) {
  LogHandler(self, other);
  RValue* v = self->GetMapSlot(100000);
  // A slot that does not hold a number yet counts as 0, so the first call stores 1. The old kind
  // has to be tested before the lines below overwrite it.
  v->real = (v->Kind() == VALUE_NUMBER ? v->real : 0.0) + 1.0;
  v->flags = 0;
  v->kind = VALUE_NUMBER;
}
// Reads without creating the slot; a null instance, a missing slot and a value that is not a
// number all give 0.
double Counter(CInstance* i) {
  RValue* v = i ? i->FindMapSlot(100000) : nullptr;
  return v && v->Kind() == VALUE_NUMBER ? v->real : 0.0;
}

// Only files the request. The switch itself happens later, once the code that raised the event
// acts on roomRequest.
void GotoRoom1(CInstance* self, CInstance* other) {
  LogHandler(self, other);
  g_RunState.roomRequest = 1;
}

void NamedLog(const char* text) { g_log.push_back(text); }
void InstanceCode(CInstance*, CInstance*) { NamedLog("instance code"); }
void PreCreateCode(CInstance*, CInstance*) { NamedLog("pre-create code"); }
// Logs the event state that room creation code sees, so a test can check that no object event is
// left set while it runs.
void RoomCode(CInstance*, CInstance*) {
  g_log.push_back("room code type " + std::to_string(g_Event.type) + " object " + std::to_string(g_Event.object));
}

// Rooms are stored as rm_other, rm_first, but the order {1, 0} makes index 1 the first to run.
// Each instance finishes its own creation before the next begins: PreCreate, its pre-create code,
// Create, then its creation code. Game Start follows once both instances exist, then the room's
// creation code, and Room Start comes last.
TEST_F(RoomTest, GameStartCreatesThenStartsTheFirstRoomOfTheOrder) {
  Game g;
  const int a = g.Object("o_a", {{EVENT_PRECREATE, 0}, {EVENT_CREATE, 0}, {EVENT_OTHER, kGameStart},
                                 {EVENT_OTHER, kRoomStart}});
  const int b = g.Object("o_b", {{EVENT_CREATE, 0}, {EVENT_OTHER, kRoomStart}});
  datafile::RoomRecord other = RoomWith("rm_other", {{b, 100009}});
  // The middle entry names no object (-1). It must be skipped without stopping the rest, so two
  // instances are live and id 100003 is not found.
  datafile::RoomRecord first = RoomWith("rm_first", {{b, 100002}, {-1, 100003}, {a, 100004}});
  first.instances[0].creationCode = g.Code("inst", InstanceCode);
  first.instances[2].preCreateCode = g.Code("pre", PreCreateCode);
  first.creationCode = g.Code("room", RoomCode);
  datafile::AddRoom(g.writer, other, false);
  datafile::AddRoom(g.writer, first, false);
  g.writer.gen8().roomOrder = {1, 0};
  ASSERT_EQ("", LoadRooms(g));

  GameStartInner();
  EXPECT_EQ(1, Room_CurrentIndex());
  ASSERT_NE(nullptr, Room_Current());
  EXPECT_NE(Room_Find(1), Room_Current());  // the live room is a copy
  EXPECT_EQ(2, Room_ActiveList()->count);
  EXPECT_EQ(nullptr, Instance_Find(100003));
  EXPECT_EQ((V{"o_b.Create" + Id(100002), "instance code", "o_a.PreCreate" + Id(100004), "pre-create code",
               "o_a.Create" + Id(100004), "o_a.Other2" + Id(100004), "room code type -2 object -1",
               "o_b.Other4" + Id(100002), "o_a.Other4" + Id(100004)}),
            Take());
  EXPECT_NE(0u, Instance_Find(100004)->instanceFlags & INSTANCE_CREATED);
  // -1 means that no room change is pending; a leftover request would trigger another switch.
  EXPECT_EQ(-1, g_RunState.roomRequest);
}

TEST_F(RoomTest, SwitchRunsRoomEndInTheOldRoomThenRoomStartInTheNew) {
  Game g;
  const int a = g.Object("o_a", {{EVENT_OTHER, kRoomStart}, {EVENT_OTHER, kRoomEnd}, {EVENT_CREATE, 0}});
  datafile::AddRoom(g.writer, RoomWith("rm0", {{a, 100001}}));
  datafile::AddRoom(g.writer, RoomWith("rm1", {{a, 100002}}));
  ASSERT_EQ("", LoadRooms(g));
  GameStartInner();
  // Take hands over the log and empties it, so the comparison below sees just what the switch
  // logged.
  Take();
  RoomSwitch(1);
  EXPECT_EQ((V{"o_a.Other5" + Id(100001), "o_a.Create" + Id(100002), "o_a.Other4" + Id(100002)}), Take());
  EXPECT_EQ(1, Room_CurrentIndex());
  EXPECT_EQ(nullptr, Instance_Find(100001));  // the room was not persistent: gone
  // A room that is not persistent leaves no run-time copy behind after the switch.
  EXPECT_EQ(nullptr, Room_RunTime(0));
}

// Create files a request for room 1 while room 0 is still starting. GameStartInner carries out the
// switch before it returns, so the test needs no RoomSwitch call.
TEST_F(RoomTest, GotoInTheFirstRoomsCreateSwitchesRightAfterItsStart) {
  Game g;
  datafile::ObjectRecord mover;
  mover.name = "o_mover";
  mover.events.push_back({EVENT_CREATE, 0, g.Code("mover_create", GotoRoom1)});
  mover.events.push_back({EVENT_OTHER, kRoomStart, g.Code("mover_start")});
  const int m = g.Object(mover);
  const int b = g.Object("o_b", {{EVENT_OTHER, kRoomStart}});
  datafile::AddRoom(g.writer, RoomWith("rm0", {{m, 100001}}));
  datafile::AddRoom(g.writer, RoomWith("rm1", {{b, 100002}}));
  ASSERT_EQ("", LoadRooms(g));
  GameStartInner();
  // The pending request filters the first room's Room Start; the switch follows at once.
  EXPECT_EQ((V{"o_mover.Create" + Id(100001), "o_b.Other4" + Id(100002)}), Take());
  EXPECT_EQ(1, Room_CurrentIndex());
}

// The counter goes up by one at each Room Start: 1 in rm0, 2 in rm1, 3 back in rm0. A freshly
// created keeper would start again at 1 and log a Create, so both the count and the log reveal a
// replacement.
TEST_F(RoomTest, PersistentInstanceTravelsWithItsVariablesAndNoNewCreate) {
  Game g;
  datafile::ObjectRecord keeper;
  keeper.name = "o_keeper";
  keeper.persistent = true;
  keeper.events.push_back({EVENT_CREATE, 0, g.Code("keeper_create")});
  keeper.events.push_back({EVENT_OTHER, kRoomStart, g.Code("keeper_start", CountHandler)});
  const int k = g.Object(keeper);
  datafile::AddRoom(g.writer, RoomWith("rm0", {{k, 100001}}));
  datafile::AddRoom(g.writer, RoomWith("rm1", {}));
  ASSERT_EQ("", LoadRooms(g));
  GameStartInner();
  CInstance* before = Instance_Find(100001);
  ASSERT_NE(nullptr, before);
  // A value that the room data does not hold, so finding 77 after the switch proves that the
  // instance's state was carried over.
  before->x = 77;
  Take();
  RoomSwitch(1);
  EXPECT_EQ((V{"o_keeper.Other4" + Id(100001)}), Take());
  CInstance* after = Instance_Find(100001);
  ASSERT_NE(nullptr, after);
  EXPECT_TRUE(Room_ActiveList()->Contains(after));
  EXPECT_EQ(2.0, Counter(after));
  EXPECT_FLOAT_EQ(77.0f, after->x);
  // The persistent list holds instances just while they are between rooms; the new room has taken
  // the keeper over by now.
  EXPECT_EQ(0, PersistentList_Count());

  // Back in its first room (not persistent): the entry's instance is replaced by the
  // carried one and no second keeper appears.
  RoomSwitch(0);
  EXPECT_EQ((V{"o_keeper.Other4" + Id(100001)}), Take());
  EXPECT_EQ(1, Room_ActiveList()->count);
  EXPECT_EQ(3.0, Counter(Instance_Find(100001)));
}

// On return only Room Start is logged: neither the instance's Create nor the room's creation code
// runs a second time.
TEST_F(RoomTest, PersistentRoomIsRevivedWithoutCreationEvents) {
  Game g;
  const int a = g.Object("o_a", {{EVENT_CREATE, 0}, {EVENT_OTHER, kRoomStart}});
  datafile::RoomRecord kept = RoomWith("rm_kept", {{a, 100001}});
  kept.persistent = true;
  kept.creationCode = g.Code("room", RoomCode);
  datafile::AddRoom(g.writer, kept);
  datafile::AddRoom(g.writer, RoomWith("rm_other", {}));
  ASSERT_EQ("", LoadRooms(g));
  GameStartInner();
  CInstance* i = Instance_Find(100001);
  ASSERT_NE(nullptr, i);
  i->y = 12;
  Take();
  RoomSwitch(1);
  // The kept room stays reachable by its index while another room is live.
  EXPECT_NE(nullptr, Room_RunTime(0));
  EXPECT_EQ(nullptr, Instance_Find(100001));  // kept by its room, out of the id table
  EXPECT_EQ(0, Object_Find(a)->instances.count);
  RoomSwitch(0);
  EXPECT_EQ((V{"o_a.Other4" + Id(100001)}), Take());
  // The same object comes back, not a copy. The pointer taken before the switch is still valid
  // because the kept room went on owning the instance.
  EXPECT_EQ(i, Instance_Find(100001));
  EXPECT_FLOAT_EQ(12.0f, i->y);
  EXPECT_EQ(1, Object_Find(a)->instances.count);
}

void DeactivateSelf(CInstance* self, CInstance* other) { Instance_DeactivateTarget(self, other, -1); }

// Room End asks for the deactivation while the room is being left, so the request is still open
// when the room is put away.
TEST_F(RoomTest, InstanceDeactivatedInRoomEndOfAPersistentRoomIsListedOnceOnReturn) {
  Game g;
  datafile::ObjectRecord o;
  o.name = "o_a";
  o.events.push_back({EVENT_OTHER, kRoomEnd, g.Code("o_a_RoomEnd", DeactivateSelf)});
  const int a = g.Object(o);
  datafile::RoomRecord kept = RoomWith("rm_kept", {{a, 100001}});
  kept.persistent = true;
  datafile::AddRoom(g.writer, kept);
  datafile::AddRoom(g.writer, RoomWith("rm_other", {}));
  ASSERT_EQ("", LoadRooms(g));
  GameStartInner();
  RoomSwitch(1);
  RoomSwitch(0);
  // Activation is requested here and applied by the next call, so the object's list is counted
  // after both.
  Instance_ActivateAll();
  Pending_ApplyActivation();
  // A deferred deactivation used to stay in the object's list and be added again on
  // return: two nodes for one instance, one of them left dangling once it is destroyed.
  EXPECT_EQ(1, Object_Find(a)->instances.count);
}

TEST_F(RoomTest, GameEndRunsRoomEndThenCleanUpOfPersistentThenGameEnd) {
  Game g;
  datafile::ObjectRecord keeper;
  keeper.name = "o_keeper";
  keeper.persistent = true;
  // The first entry spells out std::pair because it fixes the element type of the list; bare
  // braces alone give the compiler nothing to deduce from.
  for (auto [type, number] : {std::pair{EVENT_OTHER, kRoomEnd}, {EVENT_CLEANUP, 0}, {EVENT_OTHER, kGameEnd}})
    keeper.events.push_back({type, number, g.Code("keeper_" + std::to_string(type) + "_" + std::to_string(number))});
  const int k = g.Object(keeper);
  const int plain = g.Object("o_plain", {{EVENT_OTHER, kRoomEnd}, {EVENT_CLEANUP, 0}, {EVENT_OTHER, kGameEnd}});
  datafile::AddRoom(g.writer, RoomWith("rm0", {{k, 100001}, {plain, 100002}}));
  g.writer.gen8().major = 1;  // legacy: destroying the room sends no Clean Up of its own
  ASSERT_EQ("", LoadRooms(g));
  GameStartInner();
  Take();
  GameEnd(true);
  // Clean Up (Event12_0) appears for the persistent keeper alone, between the two rounds of Room
  // End and Game End. The keeper still receives Game End after its Clean Up, so that event must
  // not remove it.
  EXPECT_EQ((V{"o_keeper.Other5" + Id(100001), "o_plain.Other5" + Id(100002), "o_keeper.Event12_0" + Id(100001),
               "o_keeper.Other3" + Id(100001), "o_plain.Other3" + Id(100002)}),
            Take());
  EXPECT_EQ(nullptr, Room_Current());
  EXPECT_EQ(nullptr, Instance_Find(100002));
}

// The game start takes texture interpolation from the header's flag; the game end puts the
// requested render state back to its defaults, so a restart does not inherit a blend mode.
TEST_F(RoomTest, StartTakesTheHeaderInterpolationAndEndResetsTheRenderState) {
  Game g;
  datafile::AddRoom(g.writer, RoomWith("rm0", {}));
  g.writer.gen8().infoFlags = 0x28u;  // cursor shown, interpolation on
  ASSERT_EQ("", LoadRooms(g));
  GR_State_SetDefaults();
  // The baseline is read right after the defaults are set, since earlier tests may have left
  // another state in these globals.
  const uint32_t defaultDest = GR_State_GetRenderState(7);
  // Switched off first, so that the true found after the start can only come from the header flag.
  GR_State_SetInterpolation(false);
  GameStartInner();
  EXPECT_TRUE(GR_State_GetInterpolation());
  GR_State_SetBlendMode(1);  // additive
  // Shows that the blend mode really changed this state; without it the equality after GameEnd
  // would prove nothing.
  EXPECT_NE(defaultDest, GR_State_GetRenderState(7));
  GameEnd(true);
  EXPECT_EQ(defaultDest, GR_State_GetRenderState(7));
  GR_State_SetDefaults();
}

// The live room is built by hand from the stored one and given a persistent instance, so deleting
// it shows the room's own clean-up without a switch or game end around it.
TEST_F(RoomTest, Version2RoomFreeSendsCleanUpToOrdinaryInstancesOnly) {
  Game g;
  datafile::ObjectRecord keeper;
  keeper.name = "o_keeper";
  keeper.persistent = true;
  keeper.events.push_back({EVENT_CLEANUP, 0, g.Code("keeper_cleanup")});
  const int k = g.Object(keeper);
  const int plain = g.Object("o_plain", {{EVENT_CLEANUP, 0}});
  datafile::AddRoom(g.writer, RoomWith("rm0", {{plain, 100002}}));
  ASSERT_EQ("", LoadRooms(g));
  CRoom* live = new CRoom();
  live->CopyFrom(Room_Find(0), false, true);
  live->AddInstance(0, 0, k);
  Take();
  // The room is on the heap so that its destructor runs here, before the log is taken.
  delete live;
  EXPECT_EQ((V{"o_plain.Event12_0" + Id(100002)}), Take());
}

TEST_F(RoomTest, GameWithoutARoomDoesNotStart) {
  Game g;
  ASSERT_EQ("", LoadRooms(g));
  // Cleared beforehand, so the check below tests that GameStart did not turn the run on.
  g_RunState.running = false;
  GameStart();
  EXPECT_FALSE(g_RunState.running);
  EXPECT_EQ(nullptr, Room_Current());
}

// Index 5 does not exist in a game with one room. The switch ends the run and leaves a stop
// request, while the current index stays at 0.
TEST_F(RoomTest, SwitchToAMissingRoomStopsTheRun) {
  Game g;
  datafile::AddRoom(g.writer, RoomWith("rm0", {}));
  ASSERT_EQ("", LoadRooms(g));
  GameStartInner();
  g_RunState.running = true;
  RoomSwitch(5);
  EXPECT_FALSE(g_RunState.running);
  EXPECT_EQ(kRoomStopRun, g_RunState.roomRequest);
  EXPECT_EQ(0, Room_CurrentIndex());
}

}  // namespace
}  // namespace roomtest
