// The header round trip: what the writer puts in each format version, the reader gets back.
#include <gtest/gtest.h>

#include "datafile_fixture.h"

namespace {

using datafile::DataFileWriter;

// Writes headers with chosen values and checks what the reader reports for several format
// versions, header tags and load options. A field that a version doesn't carry must come back as a
// fixed default, not as bytes of its neighbour. The header is read in the first pass and again in
// the second, so a change made by a load option has to survive both reads.
class HeaderTest : public DataFileTest {};

// The flags say which optional fields the reader should report for that version; the others are
// expected at their defaults.
struct VersionCase {
  uint8_t version;
  bool displayName, steam, speed;
};

TEST_F(HeaderTest, FieldsRoundTripForEachLayout) {
  const VersionCase cases[] = {
      {8, false, false, false},  {10, true, false, false}, {12, true, false, false},
      {13, true, true, false},   {14, true, true, true},   {17, true, true, true},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    DataFileWriter w;
    datafile::Gen8& g = w.gen8();
    g.version = c.version;
    g.name = "Glimmer";
    g.config = "Release";
    g.displayName = "Glimmerfold";
    g.gameId = 4242;
    g.lastInstanceId = 100123;
    g.lastTileId = 10000456;
    g.windowWidth = 1280;
    g.windowHeight = 720;
    g.infoFlags = 0x1 | 0x8000;
    g.steamAppId = 77;
    g.featureFlags = 0x0200000000000001ull;
    g.roomOrder = {3, 1, 2};
    g.gameSpeed = 30.0f;
    // The bytes run from 1 to 16, so checking that guid[15] is 16 shows the whole id was read in
    // place.
    for (int i = 0; i < 16; ++i) g.guid[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(Load(w.build()), "");

    const GameHeader& h = GameData_Header();
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.name, "Glimmer");
    EXPECT_EQ(h.config, "Release");
    EXPECT_EQ(h.gameId, 4242u);
    EXPECT_EQ(h.lastInstanceId, 100123u);
    EXPECT_EQ(h.lastTileId, 10000456u);
    EXPECT_EQ(h.windowWidth, 1280);
    EXPECT_EQ(h.windowHeight, 720);
    EXPECT_EQ(h.infoFlags, 0x8001u);
    EXPECT_EQ(h.guid[15], 16);
    EXPECT_EQ(h.roomOrder, (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(h.displayName, c.displayName ? "Glimmerfold" : "");
    EXPECT_EQ(h.steamAppId, c.steam ? 77u : 0u);
    // Versions 8 and 10 carry no feature flags and read as all ones; from 12 on the written value
    // comes back.
    EXPECT_EQ(h.featureFlags, c.version > 11 ? 0x0200000000000001ull : ~0ull);
    EXPECT_EQ(h.hasGameSpeed, c.speed);
    if (c.speed) {
      EXPECT_EQ(h.gameSpeed, 30.0f);
    }
    EXPECT_TRUE(GameData_Version2());
    EXPECT_TRUE(GameData_GarbageCollector());
    EXPECT_EQ(GameData_NewLayout(), c.version > 14);
    EXPECT_EQ(GameData_HeaderMarker(), 800);
  }
}

TEST_F(HeaderTest, OlderHeaderTagsAndMajorVersion) {
  DataFileWriter w;
  w.gen8().tag = "GEN7";
  w.gen8().major = 1;
  // The round-trip test gets a game speed from version 14, so its absence below isn't due to the
  // format version.
  w.gen8().version = 14;
  ASSERT_EQ(Load(w.build()), "");
  EXPECT_FALSE(GameData_Version2());
  EXPECT_FALSE(GameData_Header().hasGameSpeed);  // only version-2 games have the clock
  ASSERT_TRUE(GameData_SecondPass());
  EXPECT_EQ(GameData_HeaderMarker(), 700);
}

TEST_F(HeaderTest, InAWindowClearsFullscreenAndSteamFollowsTheFlag) {
  DataFileWriter w;
  // 0x1 is the fullscreen bit and 0x1000 the one GameData_Steam follows. Only the first is cleared
  // by the windowed option.
  w.gen8().infoFlags = 0x1 | 0x1000;
  GameLoadOptions windowed;
  windowed.inAWindow = true;
  ASSERT_EQ(Load(w.build(), windowed), "");
  EXPECT_EQ(GameData_Header().infoFlags & kInfo_Fullscreen, 0u);
  EXPECT_TRUE(GameData_Steam());
  ASSERT_TRUE(GameData_SecondPass());  // the second read keeps it windowed
  EXPECT_EQ(GameData_Header().infoFlags & kInfo_Fullscreen, 0u);

  w.gen8().infoFlags = 0x1;
  // Loaded without the option, the fullscreen bit stays set: the windowed choice belongs to one
  // load and doesn't carry over.
  ASSERT_EQ(Load(w.build()), "");
  EXPECT_EQ(GameData_Header().infoFlags & kInfo_Fullscreen, 1u);
  EXPECT_FALSE(GameData_Steam());
}

int g_registered = 0;
void CountRegistration() { ++g_registered; }

TEST_F(HeaderTest, FirstPassRegistersBuiltinsAtTheHeader) {
  g_registered = 0;
  GameLoadOptions options;
  options.registerBuiltins = CountRegistration;
  DataFileWriter w;
  ASSERT_EQ(Load(w.build(), options), "");
  // The count is already 1 with no second pass run.
  EXPECT_EQ(g_registered, 1);
}

TEST_F(HeaderTest, ShortOrOverlongHeaderFails) {
  DataFileWriter w;
  w.gen8().roomOrder = {1, 2};
  std::vector<uint8_t> bytes = w.build();
  // The room count (word 32 of the GEN8 body at offset 16) claims more rooms than exist.
  PutU32(bytes, 16 + 32 * 4, 1000000);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Load(bytes), "Failed to load the game");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("GEN8 chunk is damaged"), std::string::npos);

  DataFileWriter tiny;
  // A four-byte body ends long before the header's fields do, so the load must fail instead of
  // reading on into the bytes behind it.
  tiny.addRawChunk("GENL", {0, 15, 0, 0});
  testing::internal::CaptureStdout();
  EXPECT_EQ(Load(tiny.build()), "Failed to load the game");
  testing::internal::GetCapturedStdout();
}

}  // namespace
