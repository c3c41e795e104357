// A sprite placed in a room: an object with a sprite and no Draw event draws itself
// through the room's draw pass, at its origin, scaled and rotated as its instance says,
// and an instance outside the view submits nothing.
#include "core/instance.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "scene/draw_room.h"
#include "shell/main_window.h"
#include "gfx/surface.h"
#include "input/input.h"
#include "scene/current_room.h"
#include "scene/event.h"
#include "scene/object.h"
#include "gamedata/game_options.h"
#include "scene/room.h"
#include "scene/pending.h"
#include "shell/shell_service_rows.h"
#include "sprite_fixture.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kBlack = 0xFF000000u;

template <class Base>
class SpriteRoomT : public SpriteTestT<Base> {
protected:
  void SetUp() override {
    SpriteTestT<Base>::SetUp();
    Objects_RegisterChunkLoader();
    Rooms_RegisterChunkLoaders();
    Sprite_RegisterChunkLoader();
    // A 4 x 4 red sprite with its origin at its centre, and an object that shows it.
    this->AddSprite("spr_red", 4, 4, {SolidFrame(4, 4, kRed)}, 2, 2);
    datafile::ObjectRecord o;
    o.name = "o_box";
    o.spriteWord = 0;
    o.visible = true;
    object = datafile::AddObject(this->writer, o);
  }
  void TearDown() override {
    RoomEnd(true);
    Instances_FreeAll();
    Objects_Free();
    Rooms_Free();
    SpriteTestT<Base>::TearDown();
  }

  // The room (64 x 48, black) with the instances given; loads and starts it.
  std::string Start(const std::vector<datafile::RoomInstanceRecord>& instances) {
    datafile::RoomRecord r;
    r.name = "rm_test";
    r.width = 64;
    r.height = 48;
    r.colour = 0;
    r.showColour = true;
    for (auto i : instances) {
      i.object = object;
      r.instances.push_back(i);
    }
    datafile::AddRoom(this->writer, r);
    const std::string e = this->LoadSprites();
    if (!e.empty()) return e;
    if (!Object_Prepare()) return "objects";
    RoomStart(0, true);
    return Room_Current() ? "" : "no current room";
  }

  int object = -1;
};

using SpriteRoom = SpriteRoomT<GrDeviceTest>;
using SpriteRoomCapture = SpriteRoomT<GrCaptureTest>;

TEST_F(SpriteRoom, AnInstanceWithoutADrawEventDrawsItsSprite) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  datafile::RoomInstanceRecord plain{.x = 10, .y = 10, .id = 100001};
  datafile::RoomInstanceRecord turned{.x = 40, .y = 30, .id = 100002, .xscale = 3, .yscale = 1, .angle = 90};
  ASSERT_EQ("", Start({plain, turned}));
  DrawRoom();
  GR_Batch_Flush();
  // Plain: 4 x 4 around (10, 10).
  EXPECT_EQ(Screen(8, 8), kRed);
  EXPECT_EQ(Screen(11, 11), kRed);
  EXPECT_EQ(Screen(12, 10), kBlack);
  EXPECT_EQ(Screen(7, 10), kBlack);
  // Turned a quarter: the 12-wide side now runs up and down (y 24..35), 4 across (38..41).
  EXPECT_EQ(Screen(39, 25), kRed);
  EXPECT_EQ(Screen(40, 34), kRed);
  EXPECT_EQ(Screen(44, 30), kBlack);
  EXPECT_EQ(Screen(40, 22), kBlack);
}

// With `cursor_sprite` set the draw stage ends with that sprite at the mouse's window
// position.
TEST_F(SpriteRoom, TheCursorSpriteIsDrawnAtTheMouse) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  ASSERT_EQ("", Start({}));
  Shell_InstallServices();
  IO_OnMouseMove(30, 20);  // the window procedure's last mouse-move position
  IO_MergeIncoming();
  DrawRoom();
  GR_Batch_Flush();
  EXPECT_EQ(Screen(30, 20), kBlack);
  g_GameGlobals.cursorSprite = 0;
  DrawRoom();
  GR_Batch_Flush();
  g_GameGlobals.cursorSprite = -1;
  IO_OnMouseMove(0, 0);
  IO_MergeIncoming();
  EXPECT_EQ(Screen(29, 19), kRed);  // 4 x 4 around its centre origin
  EXPECT_EQ(Screen(31, 21), kRed);
  EXPECT_EQ(Screen(33, 20), kBlack);
}

// Once the pointer has left the window the cursor sprite is not drawn where it left; the
// next move over the window brings it back there.
TEST_F(SpriteRoom, TheCursorSpriteGoesWithThePointerOffTheWindow) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  ASSERT_EQ("", Start({}));
  Shell_InstallServices();
  g_GameGlobals.cursorSprite = 0;
  struct Step {
    const char* what;
    bool leave;
    uint32_t at30;
  };
  for (const Step s : {Step{"over the window", false, kRed}, Step{"left it", true, kBlack},
                       Step{"back over it", false, kRed}}) {
    SCOPED_TRACE(s.what);
    if (s.leave) IO_OnMouseLeave();
    else IO_OnMouseMove(30, 20);
    IO_MergeIncoming();
    DrawRoom();
    GR_Batch_Flush();
    EXPECT_EQ(Screen(30, 20), s.at30);
  }
  g_GameGlobals.cursorSprite = -1;
  IO_OnMouseMove(0, 0);
  IO_MergeIncoming();
}

TEST_F(SpriteRoomCapture, InstancesOutsideTheViewAreCulled) {
  datafile::RoomInstanceRecord inside{.x = 10, .y = 10, .id = 100001};
  datafile::RoomInstanceRecord outside{.x = 500, .y = 400, .id = 100002};
  ASSERT_EQ("", Start({inside, outside}));
  GR_Batch_Flush();
  log()->Clear();
  DrawRoom();
  GR_Batch_Flush();
  // The sprite's quads: count the 24-byte vertices that sit on the sprite's page.
  size_t spriteVertices = 0;
  const TexturePageEntry* e = Sprite_Get(0)->pageEntries[0];
  const GRTexture* page = GR_Texture_Get(e->page);
  for (const gpu::CapturedDraw& d : log()->draws)
    if (d.stride == 24 && page && d.texture == page->texture->tex) spriteVertices += d.vertexCount;
  EXPECT_EQ(spriteVertices, 6u);  // one quad: the inside instance only
}

}  // namespace
