// The constant table: the builtin list, name lookups, names added by the game and by
// extensions, and the asset lookup behind asset_get_index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../audio/audio_test_util.h"
#include "audio/audio.h"
#include "core/constant.h"
#include "core/rvalue.h"
#include "gamedata/game_options.h"
#include "scene/room.h"
#include "scene/var_constants.h"
#include "support/core_contracts.h"

namespace {

// The tests fill a process-wide constant table in several ways (builtin fill, single additions,
// the game options, full start-up) and then check it through its count and its two lookups. The
// fixture empties the table before and after each test, so no test sees another's names. It also
// swaps the message dialog for a recorder that appends to this vector, which lets a refused name
// be checked by the exact text reported.
std::vector<std::string> g_messages;

class ConstantTest : public ::testing::Test {
protected:
  void SetUp() override {
    Code_Constant_Free();
    g_messages.clear();
    // The live services are copied before the change, so that TearDown can put back exactly what
    // was installed.
    saved_ = CoreContracts::Live();
    CoreContracts s = saved_;
    s.dialogs.message = [](const char* text) { g_messages.push_back(text); };
    s.Install();
  }
  void TearDown() override {
    saved_.Install();
    Code_Constant_Free();
    // Code_Constant_Prepare reads this global list, so entries left here would reach later tests.
    g_GameOptions.constants.clear();
  }
  // A missing name is reported as a failure and gives -999, a value no test here expects, so the
  // test goes on instead of reading through null. Only the real field is read, so this suits
  // numeric constants.
  static double Value(const char* name) {
    const RValue* v = Code_Constant_Find(name);
    EXPECT_NE(nullptr, v) << name;
    return v ? v->real : -999;
  }
  CoreContracts saved_;
};

TEST_F(ConstantTest, BuiltinCountsFollowTheGameFlags) {
  struct Case {
    bool version2, steam;
    // The flags act independently on the count: version2 adds 34 names (478 to 512, 476 to 510)
    // and steam takes away 2 (478 to 476, 512 to 510).
    int32_t count;
  } cases[] = {{false, false, 478}, {true, false, 512}, {false, true, 476}, {true, true, 510}};
  for (const Case& c : cases) {
    Code_Constant_Free();
    Code_Constant_InitBuiltins(c.version2, c.steam);
    EXPECT_EQ(c.count, Code_Constant_Count()) << c.version2 << c.steam;
  }
  Code_Constant_Free();
  Code_Constant_InitBuiltins(false, false);
  EXPECT_NE(nullptr, Code_Constant_Find("os_psp"));
  for (const char* absent : {"tf_point", "mip_on", "ev_gesture_tap", "ev_global_gesture_tap", "ev_cleanup",
                             "ev_gesture", "ev_pre_create"})
    EXPECT_EQ(nullptr, Code_Constant_Find(absent)) << absent;
  Code_Constant_Free();
  Code_Constant_InitBuiltins(true, true);
  EXPECT_EQ(nullptr, Code_Constant_Find("os_psp"));
  EXPECT_EQ(nullptr, Code_Constant_Find("dll_cdecl"));
  // Both spellings are present with version2 on and carry the same number.
  EXPECT_EQ(12.0, Value("ev_cleanup"));
  EXPECT_EQ(12.0, Value("ev_clean_up"));
}

TEST_F(ConstantTest, BuiltinValues) {
  Code_Constant_InitBuiltins(true, false);
  struct Case {
    const char* name;
    double value;
  } cases[] = {{"self", -1},          {"noone", -4},         {"local", -7},          {"pi", 3.1415927410125732},
               {"c_white", 16777215}, {"c_orange", 4235519}, {"c_silver", 12632256}, {"bm_inv_dest_colour", 10},
               {"bm_src_alpha_sat", 11}, {"vk_left", 37},   {"vk_return", 13},      {"vk_printscreen", 44},
               {"vk_ralt", 165},      {"gp_face1", 32769},   {"gp_axisrv", 32788},   {"ev_step", 3},
               {"ev_step_end", 2},    {"ev_user15", 25},     {"ev_close_button", 30}, {"ev_system_event", 75},
               {"ev_global_gesture_rotate_end", 76},          {"cr_size_all", -22},   {"os_tvos", 20},
               {"phy_joint_angle", 8}, {"buffer_text", 13},  {"buffer_surface_copy", 0},
               {"ugc_match_ControllerBindings", 11},         {"timezone_utc", 1},    {"mb_any", -1}};
  for (const Case& c : cases) EXPECT_EQ(c.value, Value(c.name)) << c.name;
  EXPECT_EQ(nullptr, Code_Constant_Find("bm_inv_dest_color"));  // only the British spelling
  EXPECT_EQ(nullptr, Code_Constant_Find("cr_size_we_"));
}

TEST_F(ConstantTest, FindIgnoresCaseAndTheNewestEntryWins) {
  Code_Constant_InitBuiltins(false, false);
  EXPECT_EQ(16777215.0, Value("C_WHITE"));
  RValue r;
  RValue_MakeUndefined(&r);
  EXPECT_FALSE(Code_Constant_FindAsset("C_WHITE", &r));  // the asset lookup is exact
  // A failed lookup still writes its result: the undefined value becomes -1.
  EXPECT_EQ(-1.0, r.real);
  Code_Constant_AddReal("my_limit", 3);
  // A repeated name is accepted, and both lookups then answer 4, not 3.
  Code_Constant_AddReal("my_limit", 4);
  EXPECT_EQ(4.0, Value("my_limit"));
  EXPECT_TRUE(Code_Constant_FindAsset("my_limit", &r));
  EXPECT_EQ(4.0, r.real);
  // Any value kind is kept and copied out.
  RValue text;
  RValue_MakeString(&text, "hello");
  Code_Constant_Add("greeting", &text);
  // The source string is released before the lookup, so the test passes only if the table holds
  // the text in its own right.
  RValue_Free(&text);
  EXPECT_TRUE(Code_Constant_FindAsset("greeting", &r));
  EXPECT_STREQ("hello", RValue_GetCString(&r));
  RValue_Free(&r);
}

TEST_F(ConstantTest, AddTextTrimsAndValidatesNames) {
  struct Case {
    const char* name;
    bool added;
    const char* stored;
  } cases[] = {
      {" \tMAX_HP \t", true, "MAX_HP"},
      {"_private9", true, "_private9"},
      {"9lives", false, "9lives"},
      {"bad-name", false, "bad-name"},
      {"   ", false, ""},
      {"caf\xc3\xa9", true, "caf"},  // trailing UTF-8 bytes fall to the trim
  };
  for (const Case& c : cases) {
    g_messages.clear();
    // The count before the call is also the index at which an accepted name is stored, which is
    // how Code_Constant_Name finds it below.
    const int32_t before = Code_Constant_Count();
    EXPECT_EQ(c.added, Code_Constant_AddText(c.name, "123")) << c.name;
    if (c.added) {
      EXPECT_TRUE(g_messages.empty());
      EXPECT_STREQ(c.stored, Code_Constant_Name(before));
      EXPECT_EQ(0.0, Value(c.stored));  // the value text is not used
    } else {
      EXPECT_EQ(before, Code_Constant_Count());
      ASSERT_EQ(1u, g_messages.size());
      // The message quotes the trimmed name, so the all-blank case has nothing between the two
      // fixed parts.
      EXPECT_EQ(std::string("Constant name ") + c.stored + "  is not valid.", g_messages[0]);
    }
  }
}

TEST_F(ConstantTest, GameConstantsComeFromTheOptions) {
  g_GameOptions.constants = {{"LEVEL_COUNT", "12"}, {"debug_build", "true"}};
  EXPECT_TRUE(Code_Constant_Prepare());
  EXPECT_NE(nullptr, Code_Constant_Find("level_count"));
  RValue r;
  RValue_MakeUndefined(&r);
  EXPECT_TRUE(Code_Constant_FindAsset("debug_build", &r));
  EXPECT_EQ(0.0, r.real);
  // "ok" passes, "not ok" fails on its inner space, which trimming leaves in place, and "after" is
  // not reached, hence exactly one message.
  g_GameOptions.constants = {{"ok", "1"}, {"not ok", "2"}, {"after", "3"}};
  EXPECT_FALSE(Code_Constant_Prepare());  // the first bad name stops the step
  EXPECT_EQ(nullptr, Code_Constant_Find("after"));
  EXPECT_EQ(1u, g_messages.size());
}

TEST_F(ConstantTest, AssetNamesResolveBeforeConstants) {
  Rooms_Init();
  Room_Add();
  Room_Add();
  // The second room added has index 1 and this same name, so an answer of 99 would mean that
  // constants were searched first.
  Code_Constant_AddReal("__newroom1", 99);
  Code_Constant_AddReal("c_red", 255);
  RValue r;
  RValue_MakeUndefined(&r);
  EXPECT_TRUE(Code_Constant_FindAsset("__newroom1", &r));
  EXPECT_EQ(1.0, r.real);  // the room, not the constant
  EXPECT_TRUE(Code_Constant_FindAsset("c_red", &r));
  EXPECT_EQ(255.0, r.real);
  EXPECT_FALSE(Code_Constant_FindAsset("no_such_thing", &r));
  EXPECT_EQ(-1.0, r.real);
  // The fixture does not touch rooms, so the test frees them itself.
  Rooms_Free();
}

// The audio system's sounds are assets too: asset_get_index of a sound's name is its index.
TEST_F(ConstantTest, SoundNamesAreAssets) {
  Audio_SetEnabled(true);
  const std::string wave = audiotest::MakeWave(1, 48000, 16, audiotest::SinePcm16(440, 0.5, 48000, 100));
  // Both sounds share the single wave, so the expected 1 is snd_b's place in the sound list, not a
  // wave index.
  audiotest::Image image = audiotest::BuildImage({{"snd_a", 0, 1.0f, 0, 0}, {"snd_b", 0, 1.0f, 0, 0}}, {wave});
  ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
  RValue r;
  RValue_MakeUndefined(&r);
  EXPECT_TRUE(Code_Constant_FindAsset("snd_b", &r));
  EXPECT_EQ(1.0, r.real);
  EXPECT_FALSE(Code_Constant_FindAsset("snd_c", &r));
  Audio_Quit();
  Audio_SetEnabled(false);
}

TEST_F(ConstantTest, StartUpAddsThePlatformNamesAfterTheBuiltins) {
  Code_Constant_Init();
  // The bound is the builtin count with both flags off; the exact total is left open.
  EXPECT_GT(Code_Constant_Count(), 478);
  EXPECT_EQ(19.0, Value("os_amazon"));
  EXPECT_EQ(6.0, Value("os_linux"));
  Code_Constant_Free();
  EXPECT_EQ(0, Code_Constant_Count());
  EXPECT_EQ(nullptr, Code_Constant_Find("self"));
}

}  // namespace
