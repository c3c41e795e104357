// The builtins of the platform families, shared by the files that define them and the one
// that registers them in order (platform_families.cpp).
#pragma once
#include <cstdint>
#include <string>

#include "core/builtins.h"
#include "core/rvalue.h"

// A number of any kind (real, integer, boolean): what the checking builtins take as "a real".
inline bool Platform_IsReal(const RValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

// ---- operating system and URLs (os_builtins.cpp) ----
BUILTIN(F_OsGetInfo);
BUILTIN(F_OsGetConfig);
BUILTIN(F_OsGetLanguage);
BUILTIN(F_OsGetRegion);
BUILTIN(F_OsIsNetworkConnected);
BUILTIN(F_OsIsPaused);
BUILTIN(F_OsPowersaveEnable);
BUILTIN(F_OsLockOrientation);
BUILTIN(F_OsPermission);
BUILTIN(F_GetTimer);
BUILTIN(F_Zero);
BUILTIN(F_One);
BUILTIN(F_MinusOne);
BUILTIN(F_EmptyString);
BUILTIN(F_UrlGetDomain);
BUILTIN(F_ShopLeaveRating);
BUILTIN(F_UrlOpen);
BUILTIN(F_UrlOpenExt);
BUILTIN(F_ApplicationSurfaceEnable);
BUILTIN(F_ApplicationSurfaceIsEnabled);
BUILTIN(F_ApplicationSurfaceDrawEnable);
BUILTIN(F_ApplicationGetPosition);
BUILTIN(F_ReleaseMode);
BUILTIN(F_PlayerLaunchArgs);
BUILTIN(F_PlayerRestarted);
BUILTIN(F_PlayerRun);

// The table's code for a locale's language ("nl" for "nl"), "--" for one it can't name.
std::string OS_LanguageCode(const std::string& language);
// The URL as it is opened: slashes for backslashes, runs of slashes folded except the two
// after a scheme's colon.
std::string Url_Normalise(const std::string& text);
std::string OS_DeviceId();

// ---- achievements (achievement_builtins.cpp) ----
void Platform_RegisterAchievementRows();
void Platform_RegisterOpenFeintRows();

// ---- high scores (highscore_builtins.cpp) ----
void Platform_RegisterHighscoreRows();

// ---- stubs (platform_stubs.cpp) ----
void Platform_RegisterSplashRows();
void Platform_RegisterShowRows();      // show_image, show_video, show_text
void Platform_RegisterInfoRows();      // show_info, load_info
void Platform_RegisterMessageRows();   // show_message_ext .. show_menu_pos
void Platform_RegisterGetColorRow();
void Platform_RegisterDirectoryRows();
void Platform_RegisterGpioRows();      // browser_input_capture and the gpio_* rows
void Platform_RegisterCloudRows();
void Platform_RegisterAdsRows();       // Vexa_EnableAds .. clickable_set_style
void Platform_RegisterAnalyticsRows();
void Platform_RegisterWinPhoneRows();
void Platform_RegisterGenericStubRows();
void Platform_RegisterWin8Rows();
void Platform_RegisterPushRows();
