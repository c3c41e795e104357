// The achievement builtins. No platform service takes posts here: they check their
// arguments as everywhere and answer as a service that is not signed in would.
#include <cstring>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "files/achievement_cache.h"
#include "input/platform_internal.h"

namespace {

inline void Real(RValue& r, double v) { RValue_SetReal(&r, v); }

// The cache's record kinds: an achievement's progress (a float), a score (an integer), an
// increment (a float).
enum PostKind : uint32_t { kPostAchievement = 1, kPostScore = 2, kPostIncrement = 3 };

// achievement_post and its kin: a name and a number, exactly. No service takes the post
// on this platform, so it waits in the cache (and its file) for one that will.
void Post(RValue& result, int argc, RValue* arg, PostKind kind) {
  // The zero is stored before the checks, so a rejected call and a cached post both answer 0.
  Real(result, 0);
  if (argc != 2) return Error_Report("Illegal argument count", true);
  // A number given as the name is rejected here and not converted to text, unlike an argument read
  // through VXGS alone.
  if (arg[0].Kind() != VALUE_STRING || !Platform_IsReal(arg[1])) return Error_Report("Illegal argument type", true);
  // One 32-bit field holds either form of the number, and the record's kind tells which: a score
  // of 100 is stored as 0x64, an achievement at 50 as the float pattern 0x42480000.
  uint32_t bits;
  if (kind == kPostScore) {
    // A negative score keeps its two's complement pattern, so -1 is stored as 0xFFFFFFFF.
    bits = uint32_t(VXGI32(arg, 1));
  } else {
    const float value = float(RValue_ToReal(&arg[1]));
    // Copies the float's bytes unchanged. A numeric conversion to uint32_t would lose the
    // fraction, turning a progress of 0.5 into 0.
    std::memcpy(&bits, &value, sizeof bits);
  }
  AchievementCache_Add(kind, VXGS(arg, 0), bits);
}

BUILTIN(F_AchievementPost) { Post(result, argc, arg, kPostAchievement); }
BUILTIN(F_AchievementPostScore) { Post(result, argc, arg, kPostScore); }
BUILTIN(F_AchievementIncrement) { Post(result, argc, arg, kPostIncrement); }
BUILTIN(F_AchievementAvailable) { Real(result, Achievements_Available() ? 1 : 0); }
BUILTIN(F_AchievementEvent) {
  // The text is dropped: the read is made for its argument check, as in the other builtins below
  // that ignore what they read.
  VXGS(arg, 0);
  DebugConsole->Output("Calling F_Vexa_AchievementEvent\n");
  Real(result, 0);
}
// Leaves the result as the caller prepared it, whereas F_ZeroAnswer writes a numeric 0. Swapping
// one for the other in a row changes what the game code receives.
BUILTIN(F_Nothing) {}
BUILTIN(F_ZeroAnswer) { Real(result, 0); }
BUILTIN(F_ReadString) { VXGS(arg, 0); }
BUILTIN(F_GetInfo) {
  VXGS(arg, 0);
  Real(result, 0);
}
BUILTIN(F_Show) {
  VXGI32(arg, 0);
  // Arguments after the first are optional, and the argc tests keep the reads within those passed.
  if (argc > 1) VXGS(arg, 1);
  if (argc > 2) VXGI32(arg, 2);
}
BUILTIN(F_LoadLeaderboard) {
  VXGS(arg, 0);
  // Stops at the fourth argument or the last one passed, whichever comes first: with argc 3 it
  // checks arguments 1 and 2.
  for (int i = 1; i < 4 && i < argc; ++i) VXGI32(arg, i);
  Real(result, 0);
}
BUILTIN(F_SendChallenge) {
  // These five reads have no argc test, so they depend on the count of 5 in the function's row.
  VXGS(arg, 0);
  VXGS(arg, 1);
  VXGI32(arg, 2);
  VXGI32(arg, 3);
  VXGS(arg, 4);
  Real(result, 0);
}
BUILTIN(F_ReadInt) { VXGI32(arg, 0); }
BUILTIN(F_MapAchievement) {
  VXGS(arg, 0);
  VXGS(arg, 1);
}
BUILTIN(F_MapLeaderboard) {
  VXGS(arg, 0);
  VXGS(arg, 1);
  if (argc > 2) VXGI32(arg, 2);
}
BUILTIN(F_SendResult) {
  VXGI32(arg, 0);
  VXGS(arg, 1);
}
// The answer is an empty string and not a 0, so the result has the string kind.
BUILTIN(F_AcceptChallenge) { RValue_SetString(&result, ""); }

}  // namespace

// Each row gives a script name, its function and an argument count. Many names share one function,
// so giving a single name its own behaviour takes a new function, not an edit to F_Nothing or
// F_ReadString.
void Platform_RegisterAchievementRows() {
  Function_Add("Vexa_LoginAchievements", F_Nothing, 0);
  Function_Add("Vexa_LogoutAchievements", F_Nothing, 0);
  Function_Add("Vexa_PostAchievement", F_AchievementPost, 2);
  Function_Add("Vexa_PostScore", F_AchievementPostScore, 2);
  Function_Add("Vexa_AchievementsAvailable", F_AchievementAvailable, 0);
  Function_Add("achievement_available", F_AchievementAvailable, 0);
  Function_Add("achievement_post_score", F_AchievementPostScore, 2);
  Function_Add("achievement_post", F_AchievementPost, 2);
  Function_Add("achievement_increment", F_AchievementIncrement, 2);
  Function_Add("achievement_event", F_AchievementEvent, 1);
  Function_Add("achievement_login", F_Nothing, 0);
  Function_Add("achievement_logout", F_Nothing, 0);
  Function_Add("achievement_reset", F_Nothing, 0);
  Function_Add("achievement_show_achievements", F_Nothing, 0);
  Function_Add("achievement_show", F_Show, 2);
  Function_Add("achievement_show_leaderboards", F_Nothing, 0);
  Function_Add("achievement_load_friends", F_Nothing, 0);
  Function_Add("achievement_load_leaderboard", F_LoadLeaderboard, 4);
  Function_Add("achievement_get_pic", F_ReadString, 1);
  Function_Add("achievement_get_info", F_GetInfo, 1);
  Function_Add("achievement_load_progress", F_ZeroAnswer, 0);
  Function_Add("achievement_send_challenge", F_SendChallenge, 5);
  Function_Add("achievement_get_challenges", F_Nothing, 0);
  Function_Add("achievement_show_challenge_notifications", F_ReadInt, 3);
}

// Some rows here carry achievement_ names and share their functions with Vexa_OF_ rows, so a
// change to F_MapAchievement or F_MapLeaderboard reaches both.
void Platform_RegisterOpenFeintRows() {
  Function_Add("Vexa_OF_StartDashboard", F_Nothing, 0);
  Function_Add("Vexa_OF_AddAchievement", F_MapAchievement, 2);
  Function_Add("Vexa_OF_AddLeaderboard", F_MapLeaderboard, 3);
  Function_Add("Vexa_OF_SendChallenge", F_ReadString, 3);
  Function_Add("Vexa_OF_SendInvite", F_ReadString, 1);
  Function_Add("Vexa_OF_SendSocial", F_ReadString, 3);
  Function_Add("Vexa_OF_SetURL", F_ReadString, 1);
  Function_Add("Vexa_OF_AcceptChallenge", F_AcceptChallenge, 0);
  Function_Add("Vexa_OF_IsOnline", F_ZeroAnswer, 0);
  Function_Add("Vexa_OF_SendChallengeResult", F_SendResult, 2);
  Function_Add("openfeint_start", F_Nothing, 0);
  Function_Add("achievement_map_achievement", F_MapAchievement, 2);
  Function_Add("achievement_map_leaderboard", F_MapLeaderboard, 3);
  Function_Add("openfeint_send_challenge", F_ReadString, 3);
  Function_Add("openfeint_send_invite", F_ReadString, 1);
  Function_Add("openfeint_send_social", F_ReadString, 3);
  Function_Add("openfeint_set_url", F_ReadString, 1);
  Function_Add("openfeint_accept_challenge", F_AcceptChallenge, 0);
  Function_Add("achievement_login_status", F_ZeroAnswer, 0);
  Function_Add("openfeint_send_result", F_SendResult, 2);
}
