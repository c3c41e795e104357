// The platform families' builtins called by name as game code calls them: the fixed
// answers of the stubs, URL clean-up and refusal, the language table,
// the achievement posts and their argument checks.
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "draw/draw_fixture.h"
#include "core/run_state.h"
#include "files/achievement_cache.h"
#include "files/game_folder_fixture.h"
#include "input/platform_families.h"
#include "input/platform_internal.h"
#include "support/builtin_call.h"

namespace {

// Calls builtins by name with RValue arguments and checks three things: the answer, the error log
// and the state the call leaves behind. CallWith makes the call, and Text and Real copy its result
// out and free it. Registration runs once per process, while the achievement cache and g_RunState
// are shared between tests, so the fixtures reset or restore them. Where a test provokes several
// errors, Error_ResetState comes between them so that a later check isn't met by an earlier error.
void EnsureRegistered() {
  static bool done = false;
  if (done) return;
  done = true;
  InitPushFunctions();
  InitVexaFunctions();
  InitWin8Functions();
}

RValue Str(const char* s) {
  RValue v;
  RValue_MakeString(&v, s);
  return v;
}
RValue Num(double d) {
  RValue v;
  RValue_MakeReal(&v, d);
  return v;
}

// Calls with the values, releases them; the result is the caller's.
RValue CallWith(const char* name, std::vector<RValue> args) {
  RValue r = testsupport::CallBuiltin(name, args);
  // The arguments are spent by the call: a value passed in is freed here and mustn't be used again
  // by the caller.
  for (RValue& a : args) RValue_Free(&a);
  return r;
}
// A result of another kind fails the check but still returns an empty string, so the test runs on.
// The text is copied by its length before RValue_Free lets go of it.
std::string Text(const char* name, std::vector<RValue> args) {
  RValue r = CallWith(name, std::move(args));
  EXPECT_EQ(r.Kind(), uint32_t(VALUE_STRING)) << name;
  std::string s = r.Kind() == VALUE_STRING && r.str ? std::string(r.str->text, size_t(r.str->length)) : "";
  RValue_Free(&r);
  return s;
}
double Real(const char* name, std::vector<RValue> args) {
  RValue r = CallWith(name, std::move(args));
  const double d = RValue_ToReal(&r);
  RValue_Free(&r);
  return d;
}

// The cache outlives a test, so it is emptied on both sides: before, against what earlier tests
// left, and after, for tests that don't use this fixture.
class PlatformBuiltinTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureRegistered();
    AchievementCache_Reset();
  }
  void TearDown() override { AchievementCache_Reset(); }
  drawtest::ErrorLog errors;
};

TEST_F(PlatformBuiltinTest, StubsAnswerTheirFixedValues) {
  struct Case {
    const char* name;
    int argc;
    double answer;
  } cases[] = {{"xboxone_get_user_count", 0, -1}, {"psn_default_user", 0, -1},
               {"switch_controller_get_default joycon_assignment", 0, -1}, {"ps4_share_screenshot_enable", 3, -1},
               {"win8_livetile_tile_clear", 0, 0}, {"uwp_appbar_enable", 1, 0},
               {"push_get_first_local_notification", 1, -1}, {"push_local_notification", 4, 0},
               {"ads_interstitial_available", 0, 0}, {"code_is_compiled", 0, 1}, {"Vexa_GetDevice", 0, -1},
               {"device_get_tilt_x", 0, 0}, {"achievement_available", 0, 0}, {"os_check_permission", 1, 0}};
  for (const Case& c : cases) {
    std::vector<RValue> args;
    for (int i = 0; i < c.argc; ++i) args.push_back(Str("x"));
    EXPECT_EQ(Real(c.name, std::move(args)), c.answer) << c.name;
  }
  EXPECT_EQ(Text("url_get_domain", {Num(1)}), "localhost");
  EXPECT_EQ(Text("openfeint_accept_challenge", {}), "");
  // The cloud stubs answer the next request id without taking it.
  const double first = Real("cloud_string_save", {Str("data"), Str("desc")});
  EXPECT_EQ(Real("cloud_string_save", {Str("data"), Str("desc")}), first);
  EXPECT_FALSE(errors.Any());
}

TEST_F(PlatformBuiltinTest, AdvertisingSlotsAndAnalyticsPairsAreChecked) {
  CallWith("ads_disable", {Num(4)});
  EXPECT_FALSE(errors.Any());
  CallWith("ads_disable", {Num(-1)});
  EXPECT_EQ(errors.Last().find("Illegal advertising slot number") != std::string::npos, true) << errors.Last();
  Error_ResetState();
  CallWith("analytics_event_ext", {Str("ev"), Str("key"), Num(3)});
  EXPECT_FALSE(errors.Any());
  // The name in each pair has to be a string, so a number in its place is refused even though the
  // value after it is fine.
  CallWith("analytics_event_ext", {Str("ev"), Num(1), Num(3)});
  EXPECT_NE(errors.Last().find("malformed analytics parameter must be string, number pair"), std::string::npos)
      << errors.Last();
}

TEST(PlatformUrlTest, SlashesAreFoldedButTheTwoAfterTheSchemeStay) {
  const struct {
    const char* given;
    const char* opened;
  } cases[] = {{"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
               {"https://example.com//a///b", "https://example.com/a/b"},
               {"https:///example.com", "https://example.com"},
               {"//host", "/host"},
               {"mailto:me@example.com", "mailto:me@example.com"}};
  for (const auto& c : cases) EXPECT_EQ(Url_Normalise(c.given), c.opened) << c.given;
}

// The table isn't a plain copy of the locale: km gives kh, nb gives no and hsb gives dsb. Unknown
// and empty languages both give two dashes.
TEST(PlatformLanguageTest, LocaleLanguagesMapToTheTableOrToDashes) {
  const struct {
    const char* locale;
    const char* code;
  } cases[] = {{"da", "da"}, {"nl", "nl"}, {"km", "kh"}, {"nb", "no"}, {"hsb", "dsb"}, {"xx", "--"}, {"", "--"}};
  for (const auto& c : cases) EXPECT_EQ(OS_LanguageCode(c.locale), c.code) << c.locale;
}

TEST_F(PlatformBuiltinTest, UrlOpenRefusesFilesAndOtherSchemesWithoutOpening) {
  // The capitals show that the scheme is compared without regard to case.
  EXPECT_EQ(Real("url_open", {Str("FILE:/etc/passwd")}), 0);
  EXPECT_NE(errors.Last().find("file URI protocol not support."), std::string::npos) << errors.Last();
  Error_ResetState();
  EXPECT_EQ(Real("url_open", {Str("missing.html")}), 0);
  EXPECT_NE(errors.Last().find("Protocol missing from URL."), std::string::npos) << errors.Last();
  Error_ResetState();
  // A scheme that is present but not allowed is refused with 0 alone; no error is raised, unlike
  // for a file or a missing scheme.
  EXPECT_EQ(Real("url_open", {Str("javascript:alert(1)")}), 0);
  EXPECT_FALSE(errors.Any());
  EXPECT_EQ(Real("url_open", {Num(3)}), 0);
  EXPECT_NE(errors.Last().find("Illegal argument type"), std::string::npos) << errors.Last();
}

TEST_F(PlatformBuiltinTest, AchievementPostsAreCheckedThenKeptInTheCache) {
  EXPECT_EQ(Real("achievement_post", {Str("only")}), 0);
  EXPECT_NE(errors.Last().find("Illegal argument count"), std::string::npos) << errors.Last();
  Error_ResetState();
  EXPECT_EQ(Real("achievement_post", {Num(1), Num(2)}), 0);
  EXPECT_NE(errors.Last().find("Illegal argument type"), std::string::npos) << errors.Last();
  // Neither refused call may leave an entry behind, since the later checks count on the first
  // accepted post being entry 0.
  EXPECT_EQ(AchievementCache_Count(), 0);
  Error_ResetState();
  EXPECT_EQ(Real("achievement_post", {Str("found_all"), Num(100)}), 0);
  EXPECT_EQ(Real("achievement_post_score", {Str("board"), Num(1234)}), 0);
  EXPECT_FALSE(errors.Any());
  ASSERT_EQ(AchievementCache_Count(), 2);
  float progress;
  // An entry's value is 32 raw bits. A post of kind 1 keeps the bits of a float, so they are
  // copied back into one to read 100; a score, kind 2, is kept as the plain integer 1234.
  const uint32_t bits = AchievementCache_At(0)->value;
  std::memcpy(&progress, &bits, sizeof progress);
  EXPECT_EQ(AchievementCache_At(0)->kind, 1u);
  EXPECT_EQ(progress, 100.0f);
  EXPECT_EQ(AchievementCache_At(1)->kind, 2u);
  EXPECT_EQ(AchievementCache_At(1)->value, 1234u);
}

// An accepted launch leaves a pending change in the global run state, so the whole state is saved
// and put back. SetUp clears any pending change, so that a true flag can only come from the test's
// own call, and sets the running game that returnFile is checked against.
class PlayerRunTest : public filestest::GameFolderTest {
protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    EnsureRegistered();
    saved_ = g_RunState;
    g_RunState.gameChange = PendingGameChange{};
    g_RunState.gameFile = game + "/data.win";
  }
  void TearDown() override {
    g_RunState = saved_;
    GameFolderTest::TearDown();
  }
  RunState saved_;
  drawtest::ErrorLog errors;
};

TEST_F(PlayerRunTest, AGameOfTheGameFolderOrSaveAreaIsLaunchedByItsFullPath) {
  testsupport::WriteFile(game + "/next.win", "x");
  RValue r = CallWith("vxg_player_run", {Str("next.win"), Str("slot"), Num(0), Num(0)});
  RValue_Free(&r);
  ASSERT_TRUE(g_RunState.gameChange.pending);
  EXPECT_EQ(g_RunState.gameChange.newGame, game + "/next.win");
  EXPECT_EQ(g_RunState.gameChange.returnFile, game + "/data.win");
  // rfind from position 0 gives 0 only when the prefix begins with the save folder.
  EXPECT_EQ(g_RunState.gameChange.savePrefix.rfind(save, 0), 0u) << g_RunState.gameChange.savePrefix;
}

TEST_F(PlayerRunTest, QuotesAndPathsOutsideAreRefused) {
  // The file does exist, so its refusal comes from where it lies and not from its being absent.
  testsupport::WriteFile(outside + "/other.win", "x");
  for (const std::string& file : {std::string("next\"\" -debug.win"), std::string("it's.win"), outside + "/other.win",
                                  std::string("../outside/other.win")}) {
    RValue r = CallWith("vxg_player_run", {Str(file.c_str()), Str(""), Num(0), Num(0)});
    RValue_Free(&r);
    EXPECT_FALSE(g_RunState.gameChange.pending) << file;
  }
}

}  // namespace
