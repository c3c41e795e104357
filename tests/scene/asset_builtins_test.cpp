// The resource families as a whole: which rows a game gets and in what order, and finding
// any asset by its name.
#include <algorithm>
#include <cstring>

#include "core/constant.h"
#include "datafile/chunk_path.h"
#include "datafile/chunk_tmln.h"
#include "support/resource_fixture.h"

namespace {

using restest::Num;
using restest::Str;

class ResourceLookup : public restest::ResourceTest {};

// The rows the resource families bind, in identifier order.
std::vector<std::string> FamilyRows() {
  restest::BindResourceFamilies();
  std::vector<std::string> names;
  for (int32_t id = 0; id < Function_Count(); ++id) {
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t count = 0;
    Function_GetRow(id, &name, &fn, &count);
    if (fn) names.push_back(name);
  }
  return names;
}

bool Has(const std::vector<std::string>& rows, const char* name) {
  for (const std::string& r : rows)
    if (r == name) return true;
  return false;
}

// Loads a game of that major version and checks the family's rows against it.
void ExpectRowsOf(bool v2) {
  Function_Free();
  const std::vector<std::string> rows = FamilyRows();
  EXPECT_EQ(rows.size(), v2 ? 209u : 197u);
  ASSERT_FALSE(rows.empty());
  // Sprites first, the asset pair last; the backgrounds follow the sprite stubs.
  EXPECT_EQ(rows.front(), "sprite_exists");
  EXPECT_EQ(rows.back(), "asset_get_type");
  const auto stubs = std::find(rows.begin(), rows.end(), "sprite_replace_sprite");
  ASSERT_NE(stubs, rows.end());
  EXPECT_EQ(*(stubs + 1), "background_exists");
  EXPECT_EQ(Has(rows, "texture_flush"), v2);
  EXPECT_EQ(Has(rows, "sprite_get_speed"), v2);
  EXPECT_EQ(Has(rows, "room_get_camera"), v2);
  EXPECT_EQ(Has(rows, "room_set_view"), !v2);
  EXPECT_EQ(Has(rows, "object_get_depth"), !v2);
  int32_t executeCount = 0;
  for (int32_t id = 0; id < Function_Count(); ++id) {
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t count = 0;
    Function_GetRow(id, &name, &fn, &count);
    if (std::strcmp(name, "script_execute") == 0) executeCount = count;
  }
  EXPECT_EQ(executeCount, FUNCTION_ARGS_ANY);
}

TEST_F(ResourceLookup, VersionTwoGamesGetTheirRows) {
  LoadGame();
  ExpectRowsOf(true);
}

TEST_F(ResourceLookup, OlderGamesGetTheirRows) {
  writer.gen8().major = 1;
  LoadGame();
  ExpectRowsOf(false);
}

TEST_F(ResourceLookup, AnAssetIsFoundByItsExactNameInTheKindsOrder) {
  AddSprite("spr_x", 4, 4, {SolidFrame(4, 4, 0xFF0000FFu)});
  AddSprite("shared", 4, 4, {SolidFrame(4, 4, 0xFF0000FFu)});
  AddSprite("spr_y", 4, 4, {SolidFrame(4, 4, 0xFF0000FFu)});
  const int script = Script("scr_go", [](CInstance*, CInstance*, RValue& r, int, RValue**) -> RValue& { return r; });
  Object("o_first");
  const int shared = Object("shared");
  datafile::PathRecord path;
  path.name = "pth_loop";
  datafile::AddPath(writer, path);
  datafile::TimelineRecord timeline;
  timeline.name = "tl_intro";
  datafile::AddTimeline(writer, timeline);
  datafile::RoomRecord room;
  room.name = "rm_main";
  datafile::AddRoom(writer, room);
  LoadGame();
  Code_Constant_InitBuiltins(true, false);  // as start-up fills the table
  Code_Constant_AddReal("MY_CONSTANT", 42);

  struct Case {
    const char* name;
    double index, type;
  } cases[] = {
      {"spr_x", 0, 1},
      {"spr_y", 2, 1},
      // A name an object and a sprite share: the sprite's index, the object's kind.
      {"shared", 1, 0},
      {"o_first", 0, 0},
      {"pth_loop", 0, 5},
      {"tl_intro", 0, 8},
      {"scr_go", double(script), 6},
      {"rm_main", 0, 3},
      // A constant is no asset: its value, and no kind.
      {"MY_CONSTANT", 42, -1},
      {"c_red", 255, -1},
      {"Spr_x", -1, -1},
      {"", -1, -1},
      {"nothing_by_this_name", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CallReal("asset_get_index", {Str(c.name)}), c.index);
    EXPECT_EQ(CallReal("asset_get_type", {Str(c.name)}), c.type);
  }
  EXPECT_EQ(shared, 1);
}

}  // namespace
