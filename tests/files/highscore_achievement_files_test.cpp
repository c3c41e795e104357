// The high-score table and the achievement cache as their save-area files hold them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/achievement_cache.h"
#include "files/game_folder_fixture.h"
#include "files/highscore.h"
#include "support/test_support.h"

namespace filestest {
namespace {

// The result of the read is dropped, so a failed read shows only when the caller compares the
// bytes. The last argument caps the size at 1 GiB.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::vector<uint8_t> out;
  os::ReadWholeFile(path, out, true, uint64_t(1) << 30);
  return out;
}

// The string is built from the iterator range, not from a C string, so the zero bytes in the
// records and headers are written too.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

class HighScoreFileTest : public GameFolderTest {
protected:
  // The score table is shared by the whole process, so each test starts from a cleared one. The
  // 8-byte empty name counts in the size the layout test expects.
  void SetUp() override {
    GameFolderTest::SetUp();
    HighScore_SetEmptyName("<nobody>");
    HighScore_Clear();
  }
};

TEST_F(HighScoreFileTest, KeepsTheBestTenInOrderWithOlderEqualScoresAbove) {
  // Each score beats those before it, so position 1 ends with 100 and position 10 with 10.
  for (int i = 1; i <= 10; ++i) HighScore_Add(("p" + std::to_string(i)).c_str(), i * 10);
  for (int pos = 1; pos <= 10; ++pos) EXPECT_EQ(HighScore_Value(pos), (11 - pos) * 10);
  HighScore_Add("tie", 60);  // equal to the fifth: placed sixth
  EXPECT_STREQ(HighScore_Name(5), "p6");
  EXPECT_STREQ(HighScore_Name(6), "tie");
  // This position counts from 0 while the name and value getters count from 1: sixth place is 5.
  EXPECT_EQ(HighScore_LastPosition(), 5);
  EXPECT_EQ(HighScore_Value(10), 20);  // the old tenth fell off
  HighScore_Add("low", 20);            // not above the tenth: nothing changes
  EXPECT_STREQ(HighScore_Name(10), "p2");
  // Positions outside 1 to 10 answer with an empty name or 0.
  EXPECT_STREQ(HighScore_Name(0), "");
  EXPECT_EQ(HighScore_Value(11), 0);
}

TEST_F(HighScoreFileTest, FileLayoutPadsNamesAndRoundTrips) {
  HighScore_Add("abcde", 500);     // 5 bytes: 3 of padding
  HighScore_Add("abcdefgh", 400);  // 8 bytes: none
  ASSERT_TRUE(HighScore_Write("hiscore.dat"));
  const std::vector<uint8_t> b = Bytes(save + "/hiscore.dat");
  // Header, two named entries, eight entries named "<nobody>" (8 bytes, no padding).
  const size_t expected = 8 + 10 * 8 + 8 + 8 + 8 * 8;
  ASSERT_EQ(b.size(), expected);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "HISC");
  // The sum is 168, stored low byte first from offset 4.
  EXPECT_EQ(b[4] | b[5] << 8, int(expected));
  // The first entry starts at 8 with four bytes ahead of its name, so "abcde" fills 12 to 16 and
  // the padding 17 to 19.
  EXPECT_EQ(b[12 + 5], 0xF0);
  EXPECT_EQ(b[12 + 7], 0xF0);
  // Cleared first, so the checks below can pass only on what the file held.
  HighScore_Clear();
  ASSERT_TRUE(HighScore_Read("hiscore.dat"));
  EXPECT_STREQ(HighScore_Name(1), "abcde");
  EXPECT_EQ(HighScore_Value(2), 400);
  EXPECT_STREQ(HighScore_Name(3), "<nobody>");
  EXPECT_FALSE(HighScore_Changed());
}

TEST_F(HighScoreFileTest, CutOversizedOrMalformedFilesAreRefusedWhole) {
  HighScore_Add("keep", 7);
  ASSERT_TRUE(HighScore_Write("hiscore.dat"));
  const std::vector<uint8_t> good = Bytes(save + "/hiscore.dat");
  std::vector<uint8_t> cut(good.begin(), good.end() - 3);
  std::vector<uint8_t> longer = good;
  longer.resize(4000, 0);
  // 0x0FA0 is 4000, the size the vector was just given.
  longer[4] = 0xA0, longer[5] = 0x0F;  // the stored length matches, but no table is that long
  std::vector<uint8_t> hugeName = good;
  hugeName[8] = 0xFF, hugeName[9] = 0xFF;  // a name longer than the file
  std::vector<uint8_t> badMagic = good;
  badMagic[0] = 'X';
  for (const auto& bytes : {cut, longer, hugeName, badMagic}) {
    HighScore_Clear();
    HighScore_Add("mine", 99);
    WriteBytes(save + "/hiscore.dat", bytes);
    EXPECT_FALSE(HighScore_Read("hiscore.dat"));
    EXPECT_STREQ(HighScore_Name(1), "mine");  // nothing of the bad file was taken
    // The changed flag is off after a refused read, even with "mine" added just before it.
    EXPECT_FALSE(HighScore_Changed());
  }
}

class AchievementCacheFileTest : public GameFolderTest {
protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    AchievementCache_Reset();
  }
  void TearDown() override {
    AchievementCache_Reset();
    GameFolderTest::TearDown();
  }
  std::string file() const { return save + "/playerachievementcache.dat"; }
};

TEST_F(AchievementCacheFileTest, TwoRecordsLoadInOrderAndWriteBackByteForByte) {
  // A record is a four-byte kind, a name ending in NUL and a four-byte value, numbers low byte
  // first: 11 bytes for "ab", then 10 for "x".
  const std::vector<uint8_t> two = {1, 0, 0, 0, 'a', 'b', 0, 5, 0, 0, 0, 2, 0, 0, 0, 'x', 0, 0x10, 0x20, 0x30, 0x40};
  WriteBytes(file(), two);
  AchievementCache_Load();
  ASSERT_EQ(AchievementCache_Count(), 2);
  EXPECT_EQ(AchievementCache_At(0)->name, "ab");
  EXPECT_EQ(AchievementCache_At(0)->value, 5u);
  EXPECT_EQ(AchievementCache_At(1)->kind, 2u);
  EXPECT_EQ(AchievementCache_At(1)->value, 0x40302010u);
  AchievementCache_SaveAtShutdown();
  EXPECT_EQ(Bytes(file()), two);
}

TEST_F(AchievementCacheFileTest, ACutTailIsDroppedWithoutReadingPastTheFile) {
  // Each case opens with the same whole ten-byte record, which must survive the cut one after it.
  const std::vector<std::vector<uint8_t>> cuts = {
      {1, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 1, 0, 0, 0, 'b', 'c'},        // a name without its NUL
      {1, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 1, 0, 0, 0, 'b', 0, 7, 0},    // a value of two bytes
      {1, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 9, 9}};                       // a kind of two bytes
  for (const auto& bytes : cuts) {
    AchievementCache_Reset();
    WriteBytes(file(), bytes);
    AchievementCache_Load();
    ASSERT_EQ(AchievementCache_Count(), 1);
    EXPECT_EQ(AchievementCache_At(0)->name, "a");
  }
}

TEST_F(AchievementCacheFileTest, PauseAnswersForExactlyOneFrame) {
  // This first tick uses up a pause left pending by earlier code; a registered pause shows only
  // from the next tick.
  Platform_FrameTick();
  EXPECT_FALSE(Platform_IsPaused());
  Platform_RegisterPause();
  Platform_FrameTick();
  EXPECT_TRUE(Platform_IsPaused());
  Platform_FrameTick();
  EXPECT_FALSE(Platform_IsPaused());
}

}  // namespace
}  // namespace filestest
