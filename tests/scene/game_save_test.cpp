// Saved games in a loaded game: the file round-trips the rooms, instances and game-wide
// values; every cut of it and every forged count is refused before anything changes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/random.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "gamedata/game_options.h"
#include "room_fixture.h"
#include "scene/game_save.h"

namespace roomtest {
namespace {

// Saves a small two-room game to bytes, loads back those bytes or cut and altered copies of them,
// and checks what changed. The fixture starts each test in room 0 with two instances of one
// object, and Save and Load hide the buffer handling so the tests work on plain byte vectors. A
// load takes two steps, queueing a buffer and then performing the load; GameSave_Check judges
// bytes without either. Room, score and random state are global, so a test moves them away from
// the saved values before loading and then sees whether they return.
class GameSaveTest : public RoomTest {
protected:
  void SetUp() override {
    RoomTest::SetUp();
    Game g;
    object = g.Object("o_a", {});
    datafile::AddRoom(g.writer, RoomWith("rm_a", {{object, 100001}, {object, 100002}}));
    datafile::AddRoom(g.writer, RoomWith("rm_b", {{object, 100003}}));
    ASSERT_EQ("", LoadRooms(g));
    GameStartInner();
    ASSERT_NE(nullptr, Instance_Find(100001));
  }
  void TearDown() override {
    GameLoad_FreePending();
    Buffer_FreeAll();
    RoomTest::TearDown();
  }

  std::vector<uint8_t> Save() {
    // The buffer may grow past 1024 bytes, and only usedSize bytes are copied out, so the vector's
    // length is exactly what was written. The cut and trailing-byte cases depend on that.
    Buffer_Standard b(1024, buffer_grow, 1);
    GameSave_Write(&b);
    return std::vector<uint8_t>(b.data, b.data + b.usedSize);
  }
  // Queues the bytes as game_load_buffer would and runs the frame start's load.
  bool Load(const std::vector<uint8_t>& bytes) {
    const int index = Buffer_Create(int(bytes.size() ? bytes.size() : 1), buffer_grow, 1);
    IBuffer* b = Buffer_Lookup(index);
    if (!bytes.empty()) b->WriteBytes(bytes.data(), 1, int(bytes.size()));
    EXPECT_TRUE(GameLoad_Queue(index));
    const bool applied = GameLoad_Perform();
    // The slot is freed only after the perform step, so the buffer exists during both calls.
    Buffer_FreeSlot(index);
    return applied;
  }
  static void Move() {
    for (int32_t id : {100001, 100002}) Instance_Find(id)->SetPosition(500.0f, 600.0f);
    g_GameGlobals.score = 77;
  }
  int object = -1;
};

TEST_F(GameSaveTest, LoadRestoresInstancesScoreRoomAndRandomState) {
  Instance_Find(100001)->SetPosition(30.0f, 40.0f);
  Instance_Find(100002)->alarm[5] = 12;
  g_GameGlobals.score = 5;
  const std::vector<uint8_t> saved = Save();
  // Drawn after the save, so it is the first number that follows the saved random state. Drawing
  // it advances the generator; the last check gets the same number only if the load rewinds it.
  const uint32_t next = Random_Next();
  Move();
  RoomSwitch(1);
  ASSERT_EQ(1, Room_CurrentIndex());
  ASSERT_TRUE(Load(saved));
  // What was read writes the same bytes again.
  const std::vector<uint8_t> again = Save();
  ASSERT_EQ(saved.size(), again.size());
  size_t differs = 0;
  while (differs < saved.size() && saved[differs] == again[differs]) ++differs;
  EXPECT_EQ(saved.size(), differs) << "first difference at byte " << differs;
  EXPECT_EQ(0, Room_CurrentIndex());
  ASSERT_NE(nullptr, Instance_Find(100001));
  EXPECT_EQ(30.0f, Instance_Find(100001)->x);
  EXPECT_EQ(40.0f, Instance_Find(100001)->y);
  EXPECT_EQ(12, Instance_Find(100002)->alarm[5]);
  EXPECT_EQ(5.0, g_GameGlobals.score);
  EXPECT_EQ(2, Room_ActiveList()->count);
  EXPECT_EQ(next, Random_Next());
}

TEST_F(GameSaveTest, EveryCutOfTheFileIsRefusedAndChangesNothing) {
  const std::vector<uint8_t> saved = Save();
  ASSERT_TRUE(GameSave_Check(saved.data(), saved.size()));
  for (size_t n = 0; n < saved.size(); ++n)
    ASSERT_FALSE(GameSave_Check(saved.data(), n)) << "cut at " << n;
  Move();
  // Half a file goes through the real load path. Move ran first, so 500 and 77 differ from the
  // saved values and a partly applied load would show.
  const std::vector<uint8_t> cut(saved.begin(), saved.begin() + long(saved.size() / 2));
  EXPECT_FALSE(Load(cut));
  EXPECT_EQ(500.0f, Instance_Find(100001)->x);
  EXPECT_EQ(77.0, g_GameGlobals.score);
  EXPECT_FALSE(GameLoad_Queued());
}

TEST_F(GameSaveTest, ForgedFilesAreRefused) {
  const std::vector<uint8_t> saved = Save();
  auto poke = [](std::vector<uint8_t> bytes, size_t at, int32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
    return bytes;
  };
  // Where the rooms block starts: the room count follows the camera block; find it by
  // looking for the count, last instance id and last tile id written together.
  size_t rooms = 0;
  // Steps one byte at a time, since the block need not be aligned. Offset 0 holds the mark, so
  // rooms staying 0 means that nothing matched.
  for (size_t at = 0; at + 12 <= saved.size(); ++at) {
    int32_t w[3];
    std::memcpy(w, saved.data() + at, 12);
    if (w[0] == Room_RunTimeCount() && w[1] == g_RoomIds.lastInstanceId && w[2] == g_RoomIds.lastTileId) {
      rooms = at;
      break;
    }
  }
  ASSERT_NE(0u, rooms);
  std::vector<uint8_t> trailing = saved;
  trailing.push_back(0);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"wrong mark", poke(saved, 0, 851)},
      {"room count past the file", poke(saved, rooms, 0x7FFFFFFF)},
      {"negative room count", poke(saved, rooms, -1)},
      {"a byte after the last block", trailing},
      {"empty", {}},
  };
  for (const auto& c : cases) EXPECT_FALSE(GameSave_Check(c.bytes.data(), c.bytes.size())) << c.what;
}

TEST_F(GameSaveTest, AMissingBufferQueuesNothing) {
  EXPECT_FALSE(GameLoad_Queue(12345));
  EXPECT_FALSE(GameLoad_Perform());
}

}  // namespace
}  // namespace roomtest
