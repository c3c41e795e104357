// The background table: the BGND chunk (tileset fields in version-2 games), names and
// slots, additions from files and URLs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "datafile/chunk_bgnd.h"
#include "datafile/writer.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_data.h"
#include "visual/background.h"
#include "visual/visual_services.h"
#include "support/http_requests.h"

namespace {

// Checks how the background table is filled and changed. A test puts records into a data-file
// writer, and Load() builds the file in memory and runs both GameData passes, the second of which
// calls the registered loader that fills the table. The tests then read the table through the
// Background_ functions. Table, game data, loader list, error state and services are all global,
// so the loader has to be registered before a load, and TearDown empties or restores each of them
// for the next test.
class BackgroundTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_Error.headless = true;
    ChunkLoader_Clear();
    Background_RegisterChunkLoader();
  }
  void TearDown() override {
    Background_FreeAll();
    GameData_Free();
    ChunkLoader_Clear();
    // savedPost_ was read when the fixture was constructed, before a test could swap the callback,
    // so this is right for tests that never call SetPost too.
    SetPost(savedPost_);
    g_Error = ErrorState{};
  }
  // Returns an empty string on success and otherwise says which pass failed, so ASSERT_EQ("",
  // Load()) prints the reason. The file is built here: records and gen8 changes must be in the
  // writer before the call.
  std::string Load() {
    std::string error;
    if (!GameData_LoadImage(writer.build(), "", &error)) return "first pass: " + error;
    if (!GameData_SecondPass()) return "second pass failed";
    return "";
  }
  // Changes one entry in a copy of the current services and sets the whole copy, so the other
  // callbacks stay as they are.
  static void SetPost(void (*post)(int, int32_t)) {
    VisualServices s = Visual_GetServices();
    s.postUrlLoad = post;
    Visual_SetServices(s);
  }
  datafile::DataFileWriter writer;
  void (*savedPost_)(int, int32_t) = Visual_GetServices().postUrlLoad;
};

// The id list must have framesPerTile * tileCount entries, here 2 * 3 = 6.
datafile::BackgroundRecord Tileset(const std::string& name, uint32_t format) {
  datafile::BackgroundRecord b;
  b.name = name;
  b.tilesetFormat = format;
  b.tileWidth = 16;
  b.tileHeight = 8;
  b.borderX = 2;
  b.borderY = 1;
  b.columns = 4;
  b.framesPerTile = 2;
  b.tileCount = 3;
  b.frameLength = 250000;
  b.frameIds = {0, 0, 1, 2, 2, 1};
  return b;
}

// The empty slot keeps its index, so three records give a count of 3 and ts_old is found at 2. It
// carries the same tile values as ts_new, yet reads back with no tiles because its format is 1.
TEST_F(BackgroundTableTest, TilesetFieldsAreReadFromFormatTwoOnly) {
  datafile::AddBackground(writer, Tileset("ts_new", 2));
  datafile::AddEmptyBackgroundSlot(writer);
  datafile::AddBackground(writer, Tileset("ts_old", 1));
  ASSERT_EQ("", Load());
  ASSERT_EQ(3, Background_Count());
  const CBackground* b = Background_Get(0);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(16u, b->tileWidth);
  EXPECT_EQ(8u, b->tileHeight);
  EXPECT_EQ(2u, b->borderX);
  EXPECT_EQ(1u, b->borderY);
  EXPECT_EQ(4u, b->columns);
  EXPECT_EQ(2u, b->framesPerTile);
  EXPECT_EQ(3u, b->tileCount);
  EXPECT_EQ(250000, b->frameLength);
  ASSERT_NE(nullptr, b->frameIds);
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 1, 2, 2, 1}), std::vector<uint32_t>(b->frameIds, b->frameIds + 6));
  EXPECT_FALSE(Background_Exists(1));
  const CBackground* old = Background_Get(2);
  ASSERT_NE(nullptr, old);
  EXPECT_EQ(0u, old->tileCount);
  EXPECT_EQ(nullptr, old->frameIds);
}

// The record says format 2, so only the game's major version of 1 can keep the tileset part from
// being read.
TEST_F(BackgroundTableTest, LegacyGamesReadNoTilesetPart) {
  writer.gen8().major = 1;
  datafile::AddBackground(writer, Tileset("bg", 2));
  ASSERT_EQ("", Load());
  ASSERT_NE(nullptr, Background_Get(0));
  EXPECT_EQ(0u, Background_Get(0)->tileCount);
}

TEST_F(BackgroundTableTest, AFrameIdTablePastTheFileIsRefused) {
  // A well-formed entry comes first, so the final count of 0 shows that it is not kept when a
  // later one is refused. Its 2 frames and 3 tiles also keep it from matching the search pattern.
  datafile::AddBackground(writer, Tileset("ok", 2));
  datafile::BackgroundRecord small = Tileset("ts", 2);
  small.framesPerTile = 1;
  small.tileCount = 2;
  datafile::AddBackground(writer, small);
  std::vector<uint8_t> bytes = writer.build();
  const uint32_t huge = 0x10000000u;  // far more frame ids than the file holds
  // The second entry's tile count sits 48 bytes into it; find it by its distinctive
  // neighbours (tile width 16, height 8, borders 2 and 1, columns 4, frames 1, count 2).
  const uint32_t pattern[] = {16, 8, 2, 1, 4, 1, 2};
  bool patched = false;
  for (size_t p = 0; p + sizeof pattern <= bytes.size(); p += 4) {
    if (std::memcmp(bytes.data() + p, pattern, sizeof pattern) != 0) continue;
    // Six 4-byte words come before the count in the pattern, hence 24.
    std::memcpy(bytes.data() + p + 24, &huge, 4);
    patched = true;
    break;
  }
  ASSERT_TRUE(patched);
  std::string error;
  // The first pass accepts the damaged file; the bad count only matters once the second pass reads
  // the entries.
  ASSERT_TRUE(GameData_LoadImage(bytes, "", &error)) << error;
  EXPECT_FALSE(GameData_SecondPass());
  EXPECT_EQ(0, Background_Count());
}

TEST_F(BackgroundTableTest, NamesSlotsAndLookups) {
  datafile::AddBackground(writer, Tileset("bg_a", 2));
  datafile::AddBackground(writer, Tileset("bg_b", 2));
  datafile::AddBackground(writer, Tileset("bg_a", 2));
  ASSERT_EQ("", Load());
  // Two backgrounds share this name and the lower index wins; the next check shows that case
  // matters.
  EXPECT_EQ(0, Background_Find("bg_a"));
  EXPECT_EQ(-1, Background_Find("BG_A"));
  EXPECT_STREQ("<undefined>", Background_Name(-1));
  EXPECT_STREQ("<undefined>", Background_Name(Background_Count()));
  EXPECT_TRUE(Background_Delete(1));
  EXPECT_FALSE(Background_Delete(1));
  EXPECT_STREQ("<undefined>", Background_Name(1));
  EXPECT_EQ(-1, Background_Find("bg_b"));
  // Slot 1 is free after the delete, but new backgrounds go at the end, and their default names
  // carry the new index.
  EXPECT_EQ(3, Background_AddEmpty());
  EXPECT_EQ(4, Background_AddEmpty());
  EXPECT_STREQ("__newbackground3", Background_Name(3));
  EXPECT_STREQ("__newbackground4", Background_Name(4));
  EXPECT_FALSE(Background_Assign(1, 99));
  EXPECT_TRUE(Background_Assign(1, 0));  // an empty slot gets a background first
  EXPECT_TRUE(Background_Exists(1));
  EXPECT_EQ(-1, Background_Duplicate(42));
}

TEST_F(BackgroundTableTest, MissingFilesAddNothing) {
  ASSERT_EQ("", Load());
  EXPECT_EQ(-1, Background_Add("no_such_file.png", false, false, false));
  EXPECT_EQ(-1, Background_AddAlpha("no_such_file.png", false));
  EXPECT_EQ(0, Background_Count());
  // The table is empty, so slot 0 does not exist either.
  EXPECT_FALSE(Background_Replace(0, "no_such_file.png", false, false, false));
}

// The post service is a plain function pointer and cannot capture, so the calls are recorded in a
// global that the test clears first.
std::vector<std::pair<int, int32_t>> g_posted;
void Post(int subtype, int32_t map) { g_posted.push_back({subtype, map}); }

TEST_F(BackgroundTableTest, UrlLoadsGetASlotAtOnceAndReportThroughTheAsyncEvent) {
  ASSERT_EQ("", Load());
  g_posted.clear();
  SetPost(Post);
  // Nothing listens on port 1: the request fails at once.
  const int32_t index = Background_Add("http://127.0.0.1:1/sky.png", false, false, false);
  EXPECT_EQ(0, index);
  EXPECT_TRUE(Background_Exists(index));
  EXPECT_TRUE(g_posted.empty());
  testsupport::FinishHttpRequests();
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(60, g_posted[0].first);
  // A 404 with a body: the map says data arrived, the background stays as it was.
  BackgroundUrlLoad load;
  load.slot = index;
  load.url = "https://example.invalid/sky.png";
  const uint8_t body[] = {'n', 'o', 'p', 'e'};
  int32_t map = -1;
  EXPECT_EQ(60, Background_OnUrlLoaded(load, 404, body, sizeof body, &map));
  EXPECT_GE(map, 0);
  // The slot was added empty and its own request failed, so a width of 0 means that the body left
  // no image.
  EXPECT_EQ(0, Background_Get(index)->GetWidth());
}

}  // namespace
