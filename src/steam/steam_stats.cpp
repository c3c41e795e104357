// The player's Steam stats and achievements: asked for at start-up, readable and
// changeable once they have arrived, and stored from the frame's Steam stage at most once
// a frame after any accepted change.
#include "core/console.h"
#include "core/rvalue.h"
#include "steam/steam_internal.h"

static_assert(sizeof(steam::UserStatsReceived_t) == 24, "message layout");
static_assert(sizeof(steam::UserStatsStored_t) == 16, "message layout");
static_assert(sizeof(steam::UserAchievementStored_t) == 152, "message layout");

namespace {

struct UserStatCallbacks;

// The user-stats service's state, main thread only: one instance.
struct UserStatsState {
  bool statsReceived = false;  // Steam delivered this user's stats: they may be read and changed
  bool statsDirty = false;     // a change waits for the next store
  UserStatCallbacks* callbacks = nullptr;  // while the service runs (init .. shutdown)
};
UserStatsState g_userStats;

bool ForThisGame(uint64_t gameId) {
  steam::ISteamUtils* utils = g_steam.interfaces ? g_steam.interfaces->utils : nullptr;
  return utils && gameId == uint64_t(utils->GetAppID());
}

void OnStatsStored(void*, void* message, bool) {
  auto* m = static_cast<steam::UserStatsStored_t*>(message);
  if (!ForThisGame(m->gameId)) return;
  if (m->result == 1)
    DebugConsole->Output("StoreStats - success\n");
  else if (m->result == 8)
    DebugConsole->Output("StoreStats - some failed to validate\n");
  else
    DebugConsole->Output("Error storing stats\n");
}

void OnAchievementStored(void*, void* message, bool) {
  auto* m = static_cast<steam::UserAchievementStored_t*>(message);
  if (!ForThisGame(m->gameId)) return;
  DebugConsole->Output("achievement store SUCCESS\n");
}

void OnStatsReceived(void*, void* message, bool) {
  auto* m = static_cast<steam::UserStatsReceived_t*>(message);
  if (!ForThisGame(m->gameId)) return;
  if (m->result == 1) {
    DebugConsole->Output("Received stats and achievements from Steam\n");
    g_userStats.statsReceived = true;
  } else {
    DebugConsole->Output("RequestStats - failed: %d\n", m->result);
  }
}

struct UserStatCallbacks {
  CCallback stored{steam::kMsgUserStatsStored, 16, OnStatsStored, nullptr};
  CCallback achievementStored{steam::kMsgUserAchievementStored, 152, OnAchievementStored, nullptr};
  CCallback received{steam::kMsgUserStatsReceived, 24, OnStatsReceived, nullptr};
};

steam::ISteamUserStats* Stats() { return g_steam.interfaces ? g_steam.interfaces->userStats : nullptr; }

// The common gate of the rows: false (with the not-initialised answer set) without Steam.
bool Gate(RValue& result) {
  if (Steam_IsInitialised()) return true;
  RValue_SetReal(&result, -1.0);
  return false;
}

// An accepted change marks the stats for the next store.
void Accepted(RValue& result, bool ok) {
  if (ok) g_userStats.statsDirty = true;
  RValue_SetReal(&result, ok ? 1.0 : 0.0);
}

// Stats may be read and changed only once they have arrived.
steam::ISteamUserStats* Ready() { return g_userStats.statsReceived ? Stats() : nullptr; }

void ResetAll(bool achievementsToo) {
  if (!Steam_IsInitialised() || !Ready()) return;
  Stats()->ResetAllStats(achievementsToo);
  g_userStats.statsDirty = true;
}

}  // namespace

void Steam_UserStats_Init() {
  g_userStats.callbacks = new UserStatCallbacks();
  Steam_Leaderboards_Init();
  g_userStats.statsReceived = false;
  g_userStats.statsDirty = false;
  if (Stats()) Stats()->RequestCurrentStats();
}

void Steam_UserStats_Shutdown() {
  delete g_userStats.callbacks;
  g_userStats.callbacks = nullptr;
  Steam_Leaderboards_Free();
}

void Steam_UserStats_Store() {
  if (!g_userStats.statsReceived || !g_userStats.statsDirty || !Stats()) return;
  DebugConsole->Output("StoreStats called\n");
  // A refused store stays dirty and is tried again next frame.
  if (Stats()->StoreStats()) g_userStats.statsDirty = false;
}

BUILTIN(F_SteamStatsReady) {
  if (Gate(result)) RValue_SetReal(&result, g_userStats.statsReceived ? 1.0 : 0.0);
}

BUILTIN(F_SteamSetAchievement) {
  if (!Gate(result)) return;
  steam::ISteamUserStats* s = Ready();
  Accepted(result, s && s->SetAchievement(VXGS(arg, 0)));
}

BUILTIN(F_SteamClearAchievement) {
  if (!Gate(result)) return;
  steam::ISteamUserStats* s = Ready();
  Accepted(result, s && s->ClearAchievement(VXGS(arg, 0)));
}

BUILTIN(F_SteamGetAchievement) {
  if (!Gate(result)) return;
  steam::ISteamUserStats* s = Ready();
  bool achieved = false;
  const bool ok = s && s->GetAchievement(VXGS(arg, 0), &achieved);
  RValue_SetReal(&result, ok && achieved ? 1.0 : 0.0);
}

BUILTIN(F_SteamSetStatInt) {
  if (!Gate(result)) return;
  steam::ISteamUserStats* s = Ready();
  Accepted(result, s && s->SetStat(VXGS(arg, 0), VXGI32(arg, 1)));
}

BUILTIN(F_SteamSetStatFloat) {
  if (!Gate(result)) return;
  steam::ISteamUserStats* s = Ready();
  Accepted(result, s && s->SetStat(VXGS(arg, 0), float(VXGR(arg, 1))));
}

BUILTIN(F_SteamSetStatAvgRate) {
  if (!Gate(result)) return;
  steam::ISteamUserStats* s = Ready();
  Accepted(result, s && s->UpdateAvgRateStat(VXGS(arg, 0), float(VXGR(arg, 1)), VXGR(arg, 2)));
}

BUILTIN(F_SteamGetStatInt) {
  if (!Gate(result)) return;
  steam::ISteamUserStats* s = Ready();
  int32_t value = 0;
  const bool ok = s && s->GetStat(VXGS(arg, 0), &value);
  RValue_SetReal(&result, ok ? value : 0);
}

BUILTIN(F_SteamGetStatFloat) {
  if (!Gate(result)) return;
  steam::ISteamUserStats* s = Ready();
  float value = 0;
  const bool ok = s && s->GetStat(VXGS(arg, 0), &value);
  RValue_SetReal(&result, ok ? double(value) : 0.0);
}

// The average-rate stat is read as the float it is stored as.
BUILTIN(F_SteamGetStatAvgRate) { F_SteamGetStatFloat(result, self, other, argc, arg); }

// These two give no result of their own.
BUILTIN(F_SteamResetAllStats) { ResetAll(false); }
BUILTIN(F_SteamResetAllStatsAchievements) { ResetAll(true); }
