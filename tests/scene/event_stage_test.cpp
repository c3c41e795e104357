// Event dispatch and the frame stages, end to end: objects from a written data file,
// handlers bound to native test functions, frames run through DoAFrame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/instance_collision.h"
#include "event_fixture.h"
#include "net/net.h"
#include "net/net_internal.h"
#include "physics/physics_internal.h"
#include "shell/main_window.h"
#include "platform/window.h"
#include "scene/room.h"
#include "net/net_test_helpers.h"
#include "support/builtin_call.h"
#include "support/net_peer.h"
#include "visual/visual_services.h"

namespace eventtest {
namespace {

using V = std::vector<std::string>;

class EventStageTest : public GameTest {};

TEST_F(EventStageTest, ParentCreateRunsForChildWithoutOne) {
  Game g;
  const int parent = g.Object("o_parent", {{EVENT_CREATE, 0}});
  const int child = g.Object("o_child", {{EVENT_STEP, 0}}, parent);
  const int own = g.Object("o_own", {{EVENT_CREATE, 0}}, parent);
  ASSERT_EQ("", Load(g));
  CInstance* a = Make(child);
  CInstance* b = Make(own);
  EXPECT_EQ((V{"o_parent.Create #" + std::to_string(a->id), "o_own.Create #" + std::to_string(b->id)}), Take());
  EXPECT_NE(nullptr, a->instanceFlags & INSTANCE_CREATED ? a : nullptr);
}

// event_inherited as game code does it: perform the parent of the running handler's owner.
void Inherited(CInstance* self, CInstance* other) {
  LogHandler(self, other);
  const CObject* owner = Object_Find(g_Event.object);
  if (owner && owner->parentIndex >= 0)
    Event_PerformObject(self, other, owner->parentIndex, g_Event.type, g_Event.number);
}

TEST_F(EventStageTest, InheritedChainFollowsParentsNearestFirst) {
  Game g;
  datafile::ObjectRecord base, mid, leaf;
  base.name = "o_base";
  base.events.push_back({EVENT_STEP, 0, g.Code("base_step", Inherited)});
  const int b = g.Object(base);
  mid.name = "o_mid";
  mid.parent = b;
  mid.events.push_back({EVENT_STEP, 0, g.Code("mid_step", Inherited)});
  const int m = g.Object(mid);
  leaf.name = "o_leaf";  // no Step of its own: inherits o_mid's
  leaf.parent = m;
  const int l = g.Object(leaf);
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(l);
  Take();
  HandleStep(STEP_NORMAL);
  const std::string id = " #" + std::to_string(i->id);
  EXPECT_EQ((V{"o_mid.Step" + id, "o_base.Step" + id}), Take());
  EXPECT_EQ(0, g_Event.depth);
}

TEST_F(EventStageTest, StepStagesRunInStageOrderOverObjectIndexOrder) {
  Game g;
  const std::vector<std::pair<int32_t, int32_t>> steps = {{EVENT_STEP, STEP_BEGIN}, {EVENT_STEP, STEP_NORMAL},
                                                          {EVENT_STEP, STEP_END}};
  const int o0 = g.Object("o0", steps);
  const int o1 = g.Object("o1", steps);
  const int o2 = g.Object("o2", steps, -1, -50);  // drawn first, still stepped last
  ASSERT_EQ("", Load(g));
  CInstance* c = Make(o2);
  CInstance* a1 = Make(o1);
  CInstance* a0 = Make(o0);
  CInstance* b0 = Make(o0);
  Take();
  DoAFrame();
  V expected;
  for (const char* stage : {"BeginStep", "Step", "EndStep"}) {
    for (auto [name, inst] : std::vector<std::pair<std::string, CInstance*>>{{"o0", a0}, {"o0", b0}, {"o1", a1}, {"o2", c}})
      expected.push_back(name + "." + stage + " #" + std::to_string(inst->id));
  }
  EXPECT_EQ(expected, Take());
}

int32_t g_spawnObject = -1;
CInstance* g_spawned = nullptr;

void SpawnOnce(CInstance* self, CInstance* other) {
  LogHandler(self, other);
  if (!g_spawned) g_spawned = Room_AddInstance(0, 0, g_spawnObject);
}

TEST_F(EventStageTest, InstanceCreatedInStepGetsNoStepThatFrame) {
  Game g;
  datafile::ObjectRecord spawner;
  spawner.name = "o_spawner";
  spawner.events.push_back({EVENT_STEP, 0, g.Code("spawner_step", SpawnOnce)});
  const int s = g.Object(spawner);
  g_spawnObject = g.Object("o_new", {{EVENT_STEP, STEP_NORMAL}, {EVENT_STEP, STEP_END}});
  ASSERT_EQ("", Load(g));
  g_spawned = nullptr;
  CInstance* first = Make(s);
  DoAFrame();
  ASSERT_NE(nullptr, g_spawned);
  const std::string n = " #" + std::to_string(g_spawned->id);
  // Made during Step: no Step, but the later End Step stage takes it.
  EXPECT_EQ((V{"o_spawner.Step #" + std::to_string(first->id), "o_new.EndStep" + n}), Take());
  DoAFrame();
  EXPECT_EQ((V{"o_spawner.Step #" + std::to_string(first->id), "o_new.Step" + n, "o_new.EndStep" + n}), Take());
}

int g_recursionRuns = 0;
void Recurse(CInstance* self, CInstance* other) {
  ++g_recursionRuns;
  Event_Perform(self, other, EVENT_OTHER, OTHER_USER0);
}

TEST_F(EventStageTest, ThirtyThirdNestedEventFailsAndOuterCallsComplete) {
  Game g;
  datafile::ObjectRecord r;
  r.name = "o_loop";
  r.events.push_back({EVENT_OTHER, OTHER_USER0, g.Code("loop_user0", Recurse)});
  const int o = g.Object(r);
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(o);
  g_recursionRuns = 0;
  Event_Perform(i, i, EVENT_OTHER, OTHER_USER0);
  EXPECT_EQ(32, g_recursionRuns);
  EXPECT_EQ(0, g_Event.depth);
  EXPECT_STREQ("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting",
               Error_LastText());
  // The event globals are back to what they were outside every handler.
  EXPECT_NE(OTHER_USER0, g_Event.number);
}

CInstance* g_victim = nullptr;
void DestroyVictim(CInstance* self, CInstance* other) {
  LogHandler(self, other);
  if (g_victim && !(g_victim->instanceFlags & INSTANCE_DESTROYED)) {
    Event_Perform(g_victim, self, EVENT_DESTROY, 0);
    g_victim->instanceFlags |= INSTANCE_DESTROYED;
  }
}

TEST_F(EventStageTest, DestroyedInstanceGetsNoLaterEventOfTheFrame) {
  Game g;
  datafile::ObjectRecord killer;
  killer.name = "o_killer";
  killer.events.push_back({EVENT_STEP, 0, g.Code("killer_step", DestroyVictim)});
  const int k = g.Object(killer);
  const int v = g.Object("o_victim", {{EVENT_DESTROY, 0},
                                      {EVENT_STEP, STEP_NORMAL},
                                      {EVENT_STEP, STEP_END},
                                      {EVENT_ALARM, 0},
                                      {EVENT_OTHER, OTHER_ANIMATION_END}});
  ASSERT_EQ("", Load(g));
  CInstance* killerInst = Make(k);
  g_victim = Make(v);
  const int32_t victimId = g_victim->id;
  // The victim's own Step comes after the killer's (higher object index).
  Take();
  DoAFrame();
  const V log = Take();
  const std::string vid = " #" + std::to_string(victimId);
  EXPECT_EQ((V{"o_victim.Other7" + vid, "o_killer.Step #" + std::to_string(killerInst->id), "o_victim.Destroy" + vid}),
            log);
  // Purged before drawing: gone from the room, its object and the id table.
  EXPECT_EQ(nullptr, Instance_Find(victimId));
  EXPECT_EQ(1, Object_Find(v) ? Object_Find(k)->instances.count : -1);
  EXPECT_EQ(0, Object_Find(v)->instances.count);
  EXPECT_EQ(1, Room_ActiveList()->count);
  g_victim = nullptr;
}

TEST_F(EventStageTest, AlarmsCountDownAndFireAtZero) {
  Game g;
  const int o = g.Object("o_alarm", {{EVENT_ALARM, 0}, {EVENT_ALARM, 3}});
  const int none = g.Object("o_noalarm", {});
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(o);
  CInstance* j = Make(none);
  i->SetAlarm(0, 2);
  i->SetAlarm(3, 0);
  j->SetAlarm(0, 1);
  HandleAlarm();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(1, i->GetAlarm(0));
  EXPECT_EQ(-1, i->GetAlarm(3));  // set to 0: never fires
  EXPECT_EQ(1, j->GetAlarm(0));   // no handler: not counted down
  HandleAlarm();
  EXPECT_EQ((V{"o_alarm.Alarm0 #" + std::to_string(i->id)}), Take());
  HandleAlarm();
  EXPECT_TRUE(Take().empty());
}

void RequestRoom(CInstance* self, CInstance* other) {
  LogHandler(self, other);
  g_RunState.roomRequest = 3;
}

TEST_F(EventStageTest, RoomRequestInBeginStepEndsTheFrame) {
  Game g;
  datafile::ObjectRecord r;
  r.name = "o_goto";
  r.events.push_back({EVENT_STEP, STEP_BEGIN, g.Code("goto_begin", RequestRoom)});
  r.events.push_back({EVENT_STEP, STEP_NORMAL, g.Code("goto_step")});
  r.events.push_back({EVENT_STEP, STEP_END, g.Code("goto_end")});
  const int o = g.Object(r);
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(o);
  Take();
  const int64_t framesBefore = g_Frame.roomFrame;
  DoAFrame();
  EXPECT_EQ((V{"o_goto.BeginStep #" + std::to_string(i->id)}), Take());
  EXPECT_EQ(framesBefore, g_Frame.roomFrame);  // no drawing, no scroll stage
}

TEST_F(EventStageTest, PendingRoomChangeFiltersEventsByPersistence) {
  Game g;
  const std::vector<std::pair<int32_t, int32_t>> ev = {{EVENT_STEP, 0}, {EVENT_OTHER, OTHER_USER0}};
  const int plain = g.Object("o_plain", ev);
  datafile::ObjectRecord keep;
  keep.name = "o_keep";
  keep.persistent = true;
  keep.events.push_back({EVENT_STEP, 0, g.Code("keep_step")});
  keep.events.push_back({EVENT_OTHER, OTHER_USER0, g.Code("keep_user0")});
  const int persistent = g.Object(keep);
  ASSERT_EQ("", Load(g));
  CInstance* p = Make(plain);
  CInstance* k = Make(persistent);
  g_RunState.roomRequest = 2;
  for (CInstance* i : {p, k}) {
    Event_Perform(i, i, EVENT_STEP, 0);
    Event_Perform(i, i, EVENT_OTHER, OTHER_USER0);
  }
  EXPECT_EQ((V{"o_keep.Other10 #" + std::to_string(k->id)}), Take());
  Event_PerformAll(EVENT_OTHER, OTHER_USER0);  // nothing at all while a change waits
  EXPECT_TRUE(Take().empty());
  g_RunState.roomRequest = kRoomNone;
  Event_PerformAll(EVENT_OTHER, OTHER_USER0);
  EXPECT_EQ(2u, Take().size());
}

TEST_F(EventStageTest, CleanUpPassesRoomChangesButNotAPendingError) {
  Game g;
  const int o = g.Object("o_clean", {{EVENT_CLEANUP, 0}});
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(o);
  g_RunState.roomRequest = 4;  // not persistent, yet Clean Up still runs
  Event_Perform(i, i, EVENT_CLEANUP, 0);
  EXPECT_EQ(1u, Take().size());
  g_Error.errorFlag = true;
  Event_Perform(i, i, EVENT_CLEANUP, 0);
  EXPECT_TRUE(Take().empty());
}

TEST_F(EventStageTest, InstanceWithoutFramesGetsAnimationEndEveryFrame) {
  Game g;
  const int o = g.Object("o_anim", {{EVENT_OTHER, OTHER_ANIMATION_END}});
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(o);
  DoAFrame();
  DoAFrame();
  const std::string line = "o_anim.Other7 #" + std::to_string(i->id);
  EXPECT_EQ((V{line, line}), Take());
}

TEST_F(EventStageTest, OutsideRoomFiresOncePerExit) {
  Game g;
  g.writer.gen8().windowWidth = 100;
  g.writer.gen8().windowHeight = 100;
  const int o = g.Object("o_out", {{EVENT_OTHER, OTHER_OUTSIDE}});
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(o, 50, 50);
  HandleOther();
  i->SetPosition(150, 50);
  HandleOther();
  HandleOther();
  i->SetPosition(50, 50);
  HandleOther();
  i->SetPosition(50, -1);
  HandleOther();
  const std::string line = "o_out.Other0 #" + std::to_string(i->id);
  EXPECT_EQ((V{line, line}), Take());
}

// The main window on the null window driver, with the runner's window procedure: focus
// arrives as it would from the desktop.
class MainWindowOnNullDriver {
public:
  MainWindowOnNullDriver() {
    setenv("VX_WINDOW_DRIVER", "null", 1);
    win::Init();
    unsetenv("VX_WINDOW_DRIVER");
    win::WindowDesc d;
    d.width = 64;
    d.height = 48;
    d.proc = &Window_WndProc;
    g_MainWindow = MainWindowState{};
    g_MainWindow.handle = win::CreateWindow(d);
  }
  ~MainWindowOnNullDriver() {
    win::DestroyWindow(g_MainWindow.handle);
    g_MainWindow = MainWindowState{};
    win::ClearQuit();
    win::Shutdown();
  }
  void Focus(bool gained) {
    win::InjectFocus(g_MainWindow.handle, gained);
    win::PumpMessages();
  }
};

// A game that freezes while inactive runs no Step while another window is active, and
// goes on once its window is active again; a game without the option never stops.
TEST_F(EventStageTest, FreezeWhenInactiveStopsSteppingWhileTheWindowIsInactive) {
  Game g;
  const int o = g.Object("o_stepper", {{EVENT_STEP, STEP_NORMAL}});
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(o);
  const V stepped = {"o_stepper.Step #" + std::to_string(i->id)};
  MainWindowOnNullDriver window;
  ASSERT_NE(0u, g_MainWindow.handle);
  Take();
  g_Frame.freezeWhenInactive = true;
  DoAFrame();
  EXPECT_EQ(stepped, Take()) << "a window never deactivated counts as active";
  window.Focus(false);
  DoAFrame();
  EXPECT_EQ(V{}, Take());
  window.Focus(true);
  DoAFrame();
  EXPECT_EQ(stepped, Take());

  g_Frame.freezeWhenInactive = false;
  window.Focus(false);
  DoAFrame();
  EXPECT_EQ(stepped, Take());
}

// An instance with a sprite is judged by its bounding box, refreshed first when its
// position changed since the box was computed: the exit is seen in the same stage.
TEST_F(EventStageTest, OutsideRoomUsesTheBoxOfTheNewPosition) {
  Game g;
  g.writer.gen8().windowWidth = 100;
  g.writer.gen8().windowHeight = 100;
  const int o = g.Object("o_out", {{EVENT_OTHER, OTHER_OUTSIDE}});
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(o, 50, 50);
  i->spriteIndex = 0;  // no such sprite: the box is the position's point
  Compute_BoundingBox(i, false);
  HandleOther();
  EXPECT_TRUE(Take().empty());
  i->SetPosition(150, 50);
  HandleOther();
  EXPECT_EQ((V{"o_out.Other0 #" + std::to_string(i->id)}), Take());
  EXPECT_EQ(150, i->bbox[0]);
}

V g_timers;
b2Body* g_ball = nullptr;      // a body of the room's world while the test runs one
bool g_polledSeen = false;
float g_ballSpeed = 0.0f;

// Notes, at each overlay bar's start and end, what the networking stage and the world's
// step have done since the last bar: the datagram's event has come, the ball has moved.
void NoteWork() {
  if (!g_polledSeen && nettest::EventReal("type") == 3) {
    g_polledSeen = true;
    g_timers.push_back("sockets polled");
  }
  if (g_ball && g_ball->GetLinearVelocity().y != g_ballSpeed) {
    g_ballSpeed = g_ball->GetLinearVelocity().y;
    g_timers.push_back("world stepped");
  }
}

// The networking stage and a room's physics step each show as a bar of their own on the
// debug overlay, inside the frame's "Update" bar: the socket's datagram is read, and the
// world steps, between the bar's start and its end.
TEST_F(EventStageTest, TheNetworkingStageAndThePhysicsStepAreOverlayBarsOfTheirOwn) {
  Game g;
  const int o = g.Object("o_any", {{EVENT_STEP, 0}});
  ASSERT_EQ("", Load(g));
  Make(o);
  const VisualServices savedVisual = Visual_GetServices();
  VisualServices v = savedVisual;
  v.overlayBeginTimer = [](const char* name, uint32_t) {
    NoteWork();
    g_timers.push_back(name);
  };
  v.overlayEndTimer = [] {
    NoteWork();
    g_timers.push_back("end");
  };
  Visual_SetServices(v);
  auto contains = [](const V& whole, const V& part) {
    return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
  };

  // A datagram waits at a UDP server of the game; the networking stage reads it.
  int32_t id = -1;
  if (!Function_Find("network_create_server", &id)) InitNetworkingFunctions();
  SocketTable_DestroyAll();
  if (Network_CurrentEventMap >= 0) DsMap_Clear(Network_CurrentEventMap);
  double server = -1;
  int port = 0;
  for (int tries = 0; tries < 5 && server < 0; ++tries) {
    port = testsupport::FreePort(true);
    std::vector<RValue> args = testsupport::RealArgs({double(kSocketUdp), double(port), 4});
    RValue r = testsupport::CallBuiltin("network_create_server", args);
    server = RValue_ToReal(&r);
    RValue_Free(&r);
  }
  ASSERT_GE(server, 0);
  testsupport::UdpPeer peer;
  ASSERT_TRUE(peer.ok());
  g_polledSeen = false;
  g_timers.clear();
  // Loopback delivers at once; a few frames allow for a system that hands it on later.
  for (int frame = 0; frame < 100 && !g_polledSeen; ++frame) {
    if (frame == 0) ASSERT_TRUE(peer.SendTo(port, "hello"));
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    g_timers.clear();
    DoAFrame();
  }
  EXPECT_TRUE(contains(g_timers, {"Network", "sockets polled", "end"})) << ::testing::PrintToString(g_timers);
  EXPECT_FALSE(contains(g_timers, {"Physics"})) << ::testing::PrintToString(g_timers);
  const auto update = std::find(g_timers.begin(), g_timers.end(), "Update");
  EXPECT_LT(update - g_timers.begin(), std::find(g_timers.begin(), g_timers.end(), "Network") - g_timers.begin());
  SocketTable_DestroyAll();

  // A room with a world steps it instead of moving its instances: a ball falls.
  CRoom* saved = Room_Current();
  const int32_t savedIndex = Room_CurrentIndex();
  auto* room = new CRoom();
  CPhysicsWorld world(0.1f, 60);
  b2BodyDef bd;
  bd.type = b2_dynamicBody;
  g_ball = world.world->CreateBody(&bd);
  b2PolygonShape box;
  box.SetAsBox(1, 1);
  g_ball->CreateFixture(&box, 1.0f);
  g_ballSpeed = g_ball->GetLinearVelocity().y;
  room->physicsWorld = &world;
  Room_SetCurrent(room, 0);
  g_timers.clear();
  DoAFrame();
  room->physicsWorld = nullptr;
  Room_SetCurrent(saved, savedIndex);
  delete room;
  g_ball = nullptr;
  EXPECT_TRUE(contains(g_timers, {"Physics", "world stepped", "end"})) << ::testing::PrintToString(g_timers);

  Visual_SetServices(savedVisual);
  Take();
}

}  // namespace
}  // namespace eventtest
