// The game's code names sprites and sounds through a checked-in header; the data file's
// generator writes the header the art and media tables make today. They must be the same
// file, or a name in the code could point at another picture or sound than it says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tables/asset_names.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The first line where the two texts differ, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool moreA = bool(std::getline(sa, la)), moreB = bool(std::getline(sb, lb));
    if (!moreA && !moreB) return "none";
    if (!moreA || !moreB || la != lb)
      return "line " + std::to_string(line) + ": checked in \"" + (moreA ? la : "<end>") + "\", tables make \"" +
             (moreB ? lb : "<end>") + "\"";
  }
}

TEST(AssetNamesTest, HeaderIsCurrent) {
  const std::string checkedIn = ReadText(ASSET_NAMES_HEADER);
  const std::string made = ReadText(std::string(GLIMMERFOLD_DATA_DIR) + "/asset_names.h");
  ASSERT_FALSE(checkedIn.empty()) << ASSET_NAMES_HEADER;
  ASSERT_FALSE(made.empty()) << "glimmerfold-data wrote no asset_names.h";
  EXPECT_TRUE(checkedIn == made) << "game/tables/asset_names.h is not what the art and media tables make ("
                                 << FirstDifference(checkedIn, made)
                                 << "); run `ninja glimmerfold-asset-names` in the build folder";
}

}  // namespace
