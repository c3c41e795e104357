// Cameras follow the rooms of a version-2 game: the loader makes a camera per stored
// view and a default camera, a started room's views get copies of their own, and a room
// end drops those copies unless the room is persistent. Older games make no cameras.
#include "scene/camera.h"
#include "room_fixture.h"
#include "shell/frame_stages.h"
#include "scene/object.h"

namespace {

using roomtest::RoomTest;
using eventtest::Game;

// A room whose first two views look at x = base and x = base + 100.
datafile::RoomRecord ViewRoom(const std::string& name, int base, bool persistent = false) {
  datafile::RoomRecord r;
  r.name = name;
  r.persistent = persistent;
  r.viewsEnabled = true;
  for (int k = 0; k < 2; ++k) {
    datafile::RoomViewRecord v;
    v.visible = true;
    v.viewX = base + 100 * k;
    v.viewW = 320;
    v.viewH = 240;
    r.views.push_back(v);
  }
  return r;
}

class RoomCameraTest : public RoomTest {
protected:
  void TearDown() override {
    RoomTest::TearDown();
    g_CM.FreeAll();
    g_CM.defaultCameraId = -1;
  }
  std::string LoadGame(Game& g, uint32_t major, bool secondPersistent = false) {
    g.writer.gen8().major = major;
    datafile::AddRoom(g.writer, ViewRoom("rm0", 10));
    datafile::AddRoom(g.writer, ViewRoom("rm1", 1000, secondPersistent));
    return LoadRooms(g);
  }
  static int32_t LiveCamera(int view) { return Room_Current()->views[view].camera; }
  static int Cameras() {
    int n = 0;
    for (const CCamera* c : g_CM.slots) n += c != nullptr;
    return n;
  }
};

TEST_F(RoomCameraTest, LoadingMakesACameraPerStoredViewAndADefaultCamera) {
  Game g;
  ASSERT_EQ("", LoadGame(g, 2));
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 2; ++k) {
      const CCamera* c = g_CM.GetCamera(Room_Find(r)->views[k].camera);
      ASSERT_NE(nullptr, c) << r << " " << k;
      EXPECT_EQ(float(r == 0 ? 10 : 1000) + 100.0f * float(k), c->GetX());
      EXPECT_EQ(320.0f, c->GetWidth());
      EXPECT_FALSE(c->roomCopy);
    }
  ASSERT_NE(nullptr, g_CM.GetCamera(g_CM.defaultCameraId));
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 8; ++k) EXPECT_NE(g_CM.defaultCameraId, Room_Find(r)->views[k].camera);
}

TEST_F(RoomCameraTest, FreeingTheRoomsFreesEveryCameraTheyMade) {
  Game g;
  ASSERT_EQ("", LoadGame(g, 2));
  GameStartInner();
  ASSERT_GT(Cameras(), 0);
  Rooms_Free();  // the shutdown step: nothing may stay behind in the camera slots
  EXPECT_EQ(0, Cameras());
  EXPECT_EQ(-1, g_CM.defaultCameraId);
  EXPECT_EQ(nullptr, g_CM.GetActiveCamera());
}

TEST_F(RoomCameraTest, AStartedRoomMovesCopiesThatItsEndDrops) {
  Game g;
  ASSERT_EQ("", LoadGame(g, 2));
  GameStartInner();
  const int32_t stored = Room_Find(0)->views[1].camera;
  const int32_t live = LiveCamera(1);
  ASSERT_NE(stored, live);
  const CCamera* copy = g_CM.GetCamera(live);
  ASSERT_NE(nullptr, copy);
  EXPECT_TRUE(copy->roomCopy);
  EXPECT_EQ(110.0f, copy->GetX());
  // The manager's view cache names the live room's cameras.
  EXPECT_EQ(copy, g_CM.viewCache[2]);
  EXPECT_NE(nullptr, g_CM.ScriptInstance());

  // Four stored views, the default camera and the live room's two copies; the next
  // room's copies replace the last room's (reusing their slots).
  EXPECT_EQ(7, Cameras());
  RoomSwitch(1);
  EXPECT_EQ(7, Cameras());
  EXPECT_NE(nullptr, g_CM.GetCamera(stored));
  EXPECT_EQ(1100.0f, g_CM.GetCamera(LiveCamera(1))->GetX());
}

TEST_F(RoomCameraTest, APersistentRoomKeepsItsCamerasForItsNextVisit) {
  Game g;
  ASSERT_EQ("", LoadGame(g, 2, true));
  GameStartInner();
  RoomSwitch(1);
  const int32_t kept = LiveCamera(0);
  RoomSwitch(0);
  RoomSwitch(1);
  EXPECT_EQ(kept, LiveCamera(0));
  ASSERT_NE(nullptr, g_CM.GetCamera(kept));
  EXPECT_TRUE(g_CM.GetCamera(kept)->kept);
}

TEST_F(RoomCameraTest, OlderGamesMakeNoCameras) {
  Game g;
  ASSERT_EQ("", LoadGame(g, 1));
  GameStartInner();
  EXPECT_EQ(-1, Room_Find(0)->views[0].camera);
  EXPECT_EQ(-1, LiveCamera(0));
  EXPECT_EQ(nullptr, g_CM.GetCamera(g_CM.defaultCameraId));
}

}  // namespace
