// Script, score and game variables, and the input, clock and display variables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "../core/error_capture.h"
#include "builtin_var_fixture.h"
#include "core/console.h"
#include "data/date_time.h"
#include "gamedata/code_run.h"
#include "scene/event_fixture.h"
#include "gamedata/game_data.h"
#include "input/input.h"
#include "gamedata/game_options.h"
#include "gamedata/script.h"
#include "visual/font.h"

namespace vartest {
namespace {

using V = BuiltinVarTest;

// Builds on the game fixture because some tests load a whole game and run its events. It therefore
// fills the registry and the game globals itself, and borrows the Get, Set, Real and Text helpers
// through the alias V.
class ScriptVarTest : public eventtest::GameTest {
protected:
  void SetUp() override {
    GameTest::SetUp();
    Variable_BuiltIn_Init();
    GameGlobals_Defaults();
  }
  void TearDown() override {
    // The run state points at the caller's array and does not copy it, and that array is local to
    // a test, so it must be detached before the next one starts.
    g_CodeRun.SetArguments(nullptr, 0);
    GameGlobals_Free();
    GameTest::TearDown();
  }
};

TEST_F(ScriptVarTest, CaptionsStartWithTheirLegacyTexts) {
  EXPECT_EQ("Score: '", V::Text(nullptr, "caption_score"));
  EXPECT_EQ("Lives: ", V::Text(nullptr, "caption_lives"));
  EXPECT_EQ("Health: ", V::Text(nullptr, "caption_health"));
  EXPECT_EQ(1.0, V::Real(nullptr, "show_score"));
  EXPECT_EQ(0.0, V::Real(nullptr, "show_lives"));
  EXPECT_EQ(-1.0, V::Real(nullptr, "lives"));
  EXPECT_EQ(100.0, V::Real(nullptr, "health"));
}

// Unlike room_caption, which a number clears, these strings keep their old text when given a value
// of another kind.
TEST_F(ScriptVarTest, CaptionTakesTheStringAndIgnoresOtherKinds) {
  V::SetText(nullptr, "caption_score", "Points: ");
  EXPECT_EQ("Points: ", V::Text(nullptr, "caption_score"));
  V::Set(nullptr, "caption_score", 12);  // the caption stays a valid string
  EXPECT_EQ("Points: ", V::Text(nullptr, "caption_score"));
  V::SetText(nullptr, "error_last", "custom");
  EXPECT_EQ("custom", V::Text(nullptr, "error_last"));
  V::Set(nullptr, "error_last", 12);  // so does the last error's text
  EXPECT_EQ("custom", V::Text(nullptr, "error_last"));
  EXPECT_STREQ("custom", Error_LastText());
}

TEST_F(ScriptVarTest, ScoreRoundsAndShowScoreMarksTheCaption) {
  V::Set(nullptr, "score", 2.5);
  EXPECT_EQ(2.0, V::Real(nullptr, "score"));
  // NaN goes through the same rounding as other numbers and becomes 0.
  V::Set(nullptr, "score", std::nan(""));
  EXPECT_EQ(0.0, V::Real(nullptr, "score"));
  // Cleared first so that the check below sees the effect of this one write.
  g_BuiltinVars.captionChanged = false;
  V::Set(nullptr, "show_score", 0.4);
  EXPECT_EQ(0.0, V::Real(nullptr, "show_score"));
  EXPECT_TRUE(g_BuiltinVars.captionChanged);
  V::Set(nullptr, "health", 12.75);  // health is not rounded
  EXPECT_EQ(12.75, V::Real(nullptr, "health"));
}

// The event runs only when a write takes the value from above zero to zero or below, so 0 to -1
// stays silent. Lives are rounded before that check and health is not: lives going to 0.4 become 0
// and fire, while health going to 0.5 is still above zero.
TEST_F(ScriptVarTest, LivesAndHealthRunTheirEventsWhenTheyRunOut) {
  eventtest::Game g;
  // Other event 6 answers to lives and 9 to health; the expected log lines below are built from
  // these numbers and the instance's id.
  const int obj = g.Object("o_player", {{EVENT_OTHER, 6}, {EVENT_OTHER, 9}});
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(obj);
  ASSERT_NE(nullptr, i);
  const std::string lost = "o_player.Other6 #" + std::to_string(i->id);
  const std::string dead = "o_player.Other9 #" + std::to_string(i->id);
  struct Case {
    const char* name;
    double from, to;
    bool fires;
  } cases[] = {{"lives", 1, 0, true},     {"lives", 0, -1, false},  {"lives", 3, 0.4, true},
               {"lives", 3, 1, false},    {"health", 10, 0, true},  {"health", 0, -5, false},
               {"health", 10, 0.5, false}};
  for (const Case& c : cases) {
    V::Set(nullptr, c.name, c.from);
    // Empties the log of anything the starting write caused, so the next Take shows only the
    // change under test.
    Take();
    V::Set(nullptr, c.name, c.to);
    const std::vector<std::string> want =
        c.fires ? std::vector<std::string>{std::string(c.name) == "lives" ? lost : dead} : std::vector<std::string>{};
    EXPECT_EQ(want, Take()) << c.name << " " << c.from << " -> " << c.to;
  }
}

// For such a game room_speed reads and writes the clock's target instead of the room's field, so
// 45.5 keeps its fraction where the room's speed would be cut to 45. Values that round below one
// are still refused and leave the clock as it was.
TEST_F(ScriptVarTest, RoomSpeedOfAVersion2GameIsTheGameClock) {
  eventtest::Game g;  // the writer's header is a version-2 game
  ASSERT_EQ("", Load(g));
  ASSERT_TRUE(Game_IsVersion2());
  // The clock is global, so its state is copied here and put back at the end.
  const GameClock saved = g_GameClock;
  EXPECT_TRUE(V::Set(nullptr, "room_speed", 45.5));
  EXPECT_EQ(45.5, g_GameClock.target);  // not rounded
  EXPECT_EQ(45.5, V::Real(nullptr, "room_speed"));
  {
    ErrorCapture errors;
    EXPECT_FALSE(V::Set(nullptr, "room_speed", 0.4));
  }
  EXPECT_EQ(45.5, V::Real(nullptr, "room_speed"));
  g_GameClock = saved;
}

// The two arguments are the number 5 and an array with 42 at index 1. A numbered name such as
// argument1 uses its subscript to reach into an array value, while the plain name "argument" uses
// it to pick the argument.
TEST_F(ScriptVarTest, ArgumentsReadAndWriteOnlyTheCallsValues) {
  RValue args[2];
  RValue_MakeReal(&args[0], 5);
  RValue_MakeArray(&args[1]);
  RValue element;
  RValue_MakeReal(&element, 42);
  RValue_SetIndexed(&args[1], &element, 1);
  g_CodeRun.SetArguments(args, 2);

  EXPECT_EQ(2.0, V::Real(nullptr, "argument_count"));
  EXPECT_EQ(5.0, V::Real(nullptr, "argument0"));
  EXPECT_EQ(42.0, V::Real(nullptr, "argument1", 1));
  EXPECT_EQ(5.0, V::Real(nullptr, "argument", 0));
  // Only two values were passed, so argument2 is undefined but raises no error; reading
  // argument[5] below gives undefined and reports one.
  RValue missing = V::Get(nullptr, "argument2");
  EXPECT_EQ(VALUE_UNDEFINED, missing.Kind());
  // Writes land in the call's arguments; beyond them they are dropped.
  V::Set(nullptr, "argument0", 9);
  // The local array itself has changed, which shows that writes reach the caller's values and not
  // a copy.
  EXPECT_EQ(9.0, args[0].real);
  V::Set(nullptr, "argument", 11, 20);  // a stray subscript writes argument 0
  EXPECT_EQ(11.0, args[0].real);
  // The write is dropped but still counts as handled.
  EXPECT_TRUE(V::Set(nullptr, "argument5", 1));
  {
    ErrorCapture errors;
    RValue bad = V::Get(nullptr, "argument", 5);
    EXPECT_EQ(VALUE_UNDEFINED, bad.Kind());
    EXPECT_NE(std::string(Error_LastText()).find("illegal access of argument, argument is not provided to script"),
              std::string::npos);
  }
  RValue_Free(&args[0]);
  RValue_Free(&args[1]);
}

TEST_F(ScriptVarTest, SpecialValues) {
  const double nan = V::Real(nullptr, "NaN");
  EXPECT_TRUE(std::isnan(nan));
  // NaN never compares equal to itself, so its exact form is checked through its bits: a quiet NaN
  // with the sign bit set.
  uint64_t bits;
  std::memcpy(&bits, &nan, sizeof bits);
  EXPECT_EQ(0xFFF8000000000000ull, bits);
  EXPECT_TRUE(std::isinf(V::Real(nullptr, "infinity")));
  EXPECT_GT(V::Real(nullptr, "infinity"), 0);
  EXPECT_EQ(VALUE_UNDEFINED, V::Get(nullptr, "undefined").Kind());
  RValue p = V::Get(nullptr, "pointer_null");
  EXPECT_EQ(VALUE_PTR, p.Kind());
  EXPECT_EQ(nullptr, p.ptr);
  EXPECT_EQ(0.0, V::Real(nullptr, "secure_mode"));
  EXPECT_EQ(-1.0, V::Real(nullptr, "async_load"));
  EXPECT_EQ("", V::Text(nullptr, "game_guid"));
}

// The flag compares the raw number with 0.5. Rounding would turn 0.5 into 0 under ties to even and
// read as false.
TEST_F(ScriptVarTest, ErrorOccurredUsesAnUnroundedHalf) {
  V::Set(nullptr, "error_occurred", 0.5);
  EXPECT_EQ(1.0, V::Real(nullptr, "error_occurred"));
  V::Set(nullptr, "error_occurred", 0.4);
  EXPECT_EQ(0.0, V::Real(nullptr, "error_occurred"));
}

// A separator is added only where the text lacks one, and an empty string stays empty instead of
// turning into the root directory.
TEST_F(ScriptVarTest, DirectoryStringsEndInASeparator) {
  RValue v;
  RValue_MakeUndefined(&v);
  Variable_BuiltIn_DirectoryString(&v, "/games/mine");
  EXPECT_STREQ("/games/mine/", RValue_GetCString(&v));
  Variable_BuiltIn_DirectoryString(&v, "C:\\games\\");
  EXPECT_STREQ("C:\\games\\", RValue_GetCString(&v));
  Variable_BuiltIn_DirectoryString(&v, "");
  EXPECT_STREQ("", RValue_GetCString(&v));
  RValue_Free(&v);

  // Only the first initialisation after a reset takes effect, so each new path needs a reset
  // before it.
  Variable_BuiltIn_ResetWorkingDirectory();
  // The path mixes both separators and is cut after its last forward slash, which drops "mine"
  // together with the file name. The path further down has only backslashes and is cut after the
  // last of those.
  Variable_BuiltIn_InitWorkingDirectory("C:\\games/mine\\data.win");
  EXPECT_EQ("C:\\games/", V::Text(nullptr, "working_directory"));
  Variable_BuiltIn_InitWorkingDirectory("/other/data.win");  // once per run
  EXPECT_EQ("C:\\games/", V::Text(nullptr, "working_directory"));
  Variable_BuiltIn_ResetWorkingDirectory();
  Variable_BuiltIn_InitWorkingDirectory("C:\\games\\mine\\data.win");
  EXPECT_EQ("C:\\games\\mine\\", V::Text(nullptr, "working_directory"));
  Variable_BuiltIn_ResetWorkingDirectory();
}

// The rows depend on their order, since a refused write must leave the value of the row before:
// buttons 0 and 4 keep 2, and keys 300 and -1 keep 255.
TEST_F(ScriptVarTest, InputSettersKeepOnlyValidValues) {
  IO_Clear();
  struct Case {
    const char* name;
    double written, read;
  } cases[] = {{"mouse_button", 2.4, 2},   {"mouse_button", 0, 2},      {"mouse_button", 4, 2},
               {"mouse_lastbutton", 3, 3}, {"keyboard_key", 255, 255},  {"keyboard_key", 300, 255},
               {"keyboard_key", -1, 255},  {"keyboard_lastkey", 65, 65}, {"cursor_sprite", 3.5, 4}};
  for (const Case& c : cases) {
    V::Set(nullptr, c.name, c.written);
    EXPECT_EQ(c.read, V::Real(nullptr, c.name)) << c.name << " := " << c.written;
  }
  // Text longer than 1024 characters is cut to its first 1024, not refused.
  V::SetText(nullptr, "keyboard_string", std::string(1500, 'k').c_str());
  EXPECT_EQ(std::string(1024, 'k'), V::Text(nullptr, "keyboard_string"));
  // A number empties the string, unlike the captions, which ignore it.
  V::Set(nullptr, "keyboard_string", 3);
  EXPECT_EQ("", V::Text(nullptr, "keyboard_string"));
  V::SetText(nullptr, "keyboard_lastchar", "Qx");
  EXPECT_EQ("Q", V::Text(nullptr, "keyboard_lastchar"));
  // A character outside ASCII is kept whole, not by its lead byte.
  V::SetText(nullptr, "keyboard_lastchar", "\xC3\xA9t\xC3\xA9");
  // The bytes C3 A9 are the UTF-8 form of code point 233, and the rest of the string is ignored.
  EXPECT_EQ(233u, IO_GetLastChar());
  EXPECT_EQ("\xC3\xA9", V::Text(nullptr, "keyboard_lastchar"));
  V::SetText(nullptr, "keyboard_lastchar", "");
  EXPECT_EQ(0u, IO_GetLastChar());
  IO_Clear();
}

TEST_F(ScriptVarTest, ClockAndDisplayRows) {
  const std::tm* now = Date_CurrentTime();
  const double year = V::Real(nullptr, "current_year");
  // The clock is read twice, so a test that runs across New Year may see two different years;
  // tm_year counts from 1900.
  EXPECT_NEAR(now->tm_year + 1900, year, 1);
  const double month = V::Real(nullptr, "current_month");
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);
  EXPECT_LE(V::Real(nullptr, "current_weekday"), 6);
  EXPECT_EQ(1.0, V::Real(nullptr, "webgl_enabled"));
  EXPECT_EQ(-17899859.0, V::Real(nullptr, "application_surface"));
  const int saved = g_Visual.fontTexturePageSize;
  EXPECT_EQ(static_cast<double>(saved), V::Real(nullptr, "font_texture_page_size"));
  // Text holding a number is converted before it is stored.
  V::SetText(nullptr, "font_texture_page_size", "512");
  EXPECT_EQ(512.0, V::Real(nullptr, "font_texture_page_size"));
  g_Visual.fontTexturePageSize = saved;
}

}  // namespace
}  // namespace vartest
