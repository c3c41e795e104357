// The level table's texts: the fixed rows the game's code matches on, a distinct name and a
// credits line for every illusion, and nothing for the rooms that are no level.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tables/rooms.h"
#include "tables/texts.h"

namespace {

bool IsIllusion(int32_t room) {
  return room >= rm_MullerLyer && room <= rm_Munker && room != rm_Shuffle;
}

TEST(GameTexts, FixedRowsAreTheOnesTheCodeMatches) {
  const std::pair<int32_t, const char*> fixed[] = {
      {rm_Start, "---"}, {rm_LevelSelect, "-"}, {rm_Primer, ""}, {rm_Shuffle, "Shuffle"},
      {rm_UltimateShuffle, "Ultimate Shuffle"},
  };
  for (const auto& [room, name] : fixed) {
    ASSERT_NE(LevelName(room), nullptr) << room;
    EXPECT_STREQ(LevelName(room), name) << room;
    EXPECT_EQ(LevelResearchers(room), nullptr) << room;
  }
  for (int32_t room : {rm_KeyMap, rm_ThankYou}) {
    EXPECT_EQ(LevelName(room), nullptr) << room;
    EXPECT_EQ(LevelResearchers(room), nullptr) << room;
  }
  EXPECT_EQ(LevelName(-1), nullptr);
  EXPECT_EQ(LevelName(kGameRoomCount), nullptr);
}

TEST(GameTexts, EveryIllusionHasItsOwnNameAndCredit) {
  std::set<std::string> names;
  int illusions = 0;
  for (int32_t room = 0; room < kGameRoomCount; ++room) {
    if (!IsIllusion(room)) continue;
    ++illusions;
    ASSERT_NE(LevelName(room), nullptr) << room;
    ASSERT_NE(LevelResearchers(room), nullptr) << room;
    const std::string name = LevelName(room);
    EXPECT_FALSE(name.empty()) << room;
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    EXPECT_FALSE(std::string(LevelResearchers(room)).empty()) << room;
  }
  EXPECT_EQ(illusions, 18);
}

}  // namespace
