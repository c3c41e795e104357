// The whole builtin binding of a run, for a legacy and a version-2 game: every listed name
// is bound exactly once, by the family that owns it, and no identifier moved (the game's
// data files and compiled code call builtins by them).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "core/builtins.h"
#include "datafile/writer.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/code.h"
#include "gamedata/game_data.h"
#include "scene/camera.h"
#include "shell/builtin_families.h"

namespace {

// FNV-1a over every row's "name\targument count\n", in identifier order.
uint64_t TableDigest() {
  uint64_t h = 0xcbf29ce484222325ull;
  for (int32_t id = 0; id < Function_Count(); ++id) {
    const char* name = nullptr;
    int32_t count = 0;
    Function_GetRow(id, &name, nullptr, &count);
    for (const char c : std::string(name) + "\t" + std::to_string(count) + "\n") {
      h ^= uint8_t(c);
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

class BuiltinRegistration : public ::testing::TestWithParam<uint32_t> {
protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    GameData_Free();
    Code_TableFree();
    ChunkLoader_Clear();
    Function_Free();
  }

  // The run's order: the camera family at start-up, the rest as the header is read.
  static void LoadGame(uint32_t major) {
    InitCameraFunctions();
    datafile::DataFileWriter w;
    w.gen8().name = "Builtins";
    w.gen8().major = major;
    GameLoadOptions options;
    options.registerBuiltins = InitTWLFunctions;
    std::string error;
    ASSERT_TRUE(GameData_LoadImage(w.build(), "", &error, options)) << error;
  }
};

TEST_P(BuiltinRegistration, EveryListedNameIsBoundOnceAndNoIdentifierMoved) {
  const bool version2 = GetParam() > 1;
  LoadGame(GetParam());
  ASSERT_EQ(Function_LayoutIsVersion2(), version2);
  EXPECT_EQ(Function_BindFaults(), "");
  EXPECT_EQ(Function_Count(), Function_ListedCount());  // no rows beyond the list
  for (int32_t id = 0; id < Function_Count(); ++id) {
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    Function_GetRow(id, &name, &fn, nullptr);
    int32_t found = -1;
    ASSERT_TRUE(Function_Find(name, &found)) << name;
    if (found == FUNCTION_ID_SCRIPT_EXECUTE) found = id;  // bytecode runs call it apart
    if (found < id) {
      EXPECT_EQ(fn, nullptr) << name << ": a held row, answered by row " << found;
    } else {
      EXPECT_EQ(found, id) << name;
      EXPECT_NE(fn, nullptr) << name;
    }
  }
  // Identifiers the game's code relies on, and a digest of every row's name and argument count.
  struct Case {
    const char* name;
    int32_t legacy, version2;  // -1: no builtin of those games
  } cases[] = {
      {"camera_create", 0, 0},           {"instance_create", 109, -1},        {"@@NewTWLArray@@", 181, 180},
      {"window_set_fullscreen", 295, 294}, {"draw_sprite", 460, 459},         {"tile_get_x", 482, 481},
      {"d3d_start", 1110, -1},             {"gpu_set_blendenable", -1, 1153},
      {"external_define", 1278, 1305},   {"external_call8", 1298, 1325},      {"show_debug_message", 1301, 1328},
      {"debug_get_callstack", 1304, 1331}, {"set_application_title", 1306, 1333}, {"gif_open", 1310, 1337},
      {"ds_map_secure_save", 1446, 1473}, {"ds_grid_get", 1487, 1514},        {"audio_play_sound", 1556, 1583},
      {"vertex_position", 1814, 1841},   {"shader_set", 1847, 1874},          {"display_get_dpi_x", 2044, 2071},
      {"window_has_focus", 2097, 2124},  {"layer_get_id", 2544, 2571},        {"tileset_get_name", 2697, 2724},
  };
  for (const Case& c : cases) {
    const int32_t want = version2 ? c.version2 : c.legacy;
    int32_t id = -2;
    EXPECT_EQ(Function_Find(c.name, &id), want >= 0) << c.name;
    EXPECT_EQ(id, want) << c.name;
  }
  char digest[32];
  std::snprintf(digest, sizeof digest, "%016" PRIx64, TableDigest());
  EXPECT_STREQ(digest, version2 ? "da2e4253a1dff62b" : "809517f24263fa64");
}

INSTANTIATE_TEST_SUITE_P(GameKinds, BuiltinRegistration, ::testing::Values(1u, 2u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return info.param > 1 ? std::string("Version2") : std::string("Legacy");
                         });

}  // namespace
