// The platform families' rows. The main window binds the family's GUI-size, DPI and focus
// rows (shell/window_ops.cpp).
#include "input/platform_families.h"

#include "core/builtins.h"
#include "core/console.h"
#include "files/achievement_cache.h"
#include "gamedata/game_data.h"
#include "input/dialogs.h"
#include "input/gesture.h"
#include "input/input_builtins.h"
#include "input/joystick.h"
#include "input/platform_internal.h"
#include "input/virtual_keys.h"

// Registers the builtin names of the platform families, binding each to a handler or passing a
// group on to the module that owns it. The interaction family wraps the input groups between the
// lead rows and the tail rows, and picks some groups by the game's version. The calls run in the
// order in which the families' rows are laid out, so a new row belongs at its place in that
// sequence.
void Platform_RegisterInteractionLeadRows() {
  Platform_RegisterSplashRows();
  Platform_RegisterShowRows();
  Dialogs_RegisterMessageRows();
  Platform_RegisterInfoRows();
  Platform_RegisterHighscoreRows();
  Platform_RegisterMessageRows();
  Dialogs_RegisterInputRows();
  Platform_RegisterGetColorRow();
  Dialogs_RegisterFileRows();
  Platform_RegisterDirectoryRows();
}

void Platform_RegisterInteractionTailRows() { Platform_RegisterGpioRows(); }

// The platform's rows (splash, dialogs, high scores, message settings) lead the family and
// its browser and GPIO rows follow the input groups.
void InitInteractionFunctions() {
  Platform_RegisterInteractionLeadRows();
  Input_RegisterKeyboardMouseFunctions();
  // A game gets either the virtual keyboard or the legacy joystick builtins, never both.
  if (Game_IsVersion2()) Input_RegisterVirtualKeyboardFunctions();
  else Input_RegisterJoystickFunctions();
  Input_RegisterIOFunctions();
  Platform_RegisterInteractionTailRows();
  // A second version test rather than part of the first, because the gesture rows come after the
  // tail rows.
  if (Game_IsVersion2()) Input_RegisterGestureFunctions();
}

void InitPushFunctions() {
  QuietConsole->Output("InitPushFunctions...\n");
  Platform_RegisterPushRows();
}

void InitVexaFunctions() {
  // The cache load and the availability flag come before the achievement rows are added.
  AchievementCache_Load();
  Achievements_SetAvailable(false);
  Input_RegisterVirtualKeyFunctions();
  Platform_RegisterAchievementRows();
  Platform_RegisterCloudRows();
  Function_Add("Vexa_OpenURL", F_UrlOpen, 1);
  // The two- and three-argument forms share a handler that passes on only the URL; the extra
  // arguments are ignored. The plain form goes through the same checks.
  Function_Add("Vexa_OpenURL_ext", F_UrlOpenExt, 2);
  Function_Add("Vexa_OpenURL_full", F_UrlOpenExt, 3);
  Function_Add("url_open", F_UrlOpen, 1);
  Function_Add("url_open_ext", F_UrlOpenExt, 2);
  Function_Add("url_open_full", F_UrlOpenExt, 3);
  // Answers the fixed text "localhost".
  Function_Add("url_get_domain", F_UrlGetDomain, 1);
  Platform_RegisterAdsRows();
  // Reads its four arguments as strings and does nothing more.
  Function_Add("shop_leave_rating", F_ShopLeaveRating, 4);
  Function_Add("Vexa_GetTimer", F_GetTimer, 0);
  Function_Add("Vexa_GetPlatform", F_Zero, 0);
  Function_Add("Vexa_GetDevice", F_MinusOne, 0);
  Function_Add("Vexa_GetCPUDetails", F_Zero, 0);
  Function_Add("Vexa_GetConfig", F_OsGetConfig, 0);
  Function_Add("Vexa_GetSessionKey", F_Zero, 0);
  Function_Add("get_timer", F_GetTimer, 0);
  Function_Add("os_get_config", F_OsGetConfig, 0);
  // Each call creates a new map and returns its id.
  Function_Add("os_get_info", F_OsGetInfo, 0);
  Function_Add("os_get_language", F_OsGetLanguage, 0);
  Function_Add("os_get_region", F_OsGetRegion, 0);
  // Requesting and checking a permission share one handler, which answers 0 whatever the argument.
  Function_Add("os_request_permission", F_OsPermission, 1);
  Function_Add("os_check_permission", F_OsPermission, 1);
  Function_Add("code_is_compiled", F_One, 0);
  Platform_RegisterOpenFeintRows();
  Input_RegisterVexaMouseFunctions();
  Function_Add("Vexa_GetTiltX", F_Zero, 0);
  Function_Add("Vexa_GetTiltY", F_Zero, 0);
  Function_Add("Vexa_GetTiltZ", F_Zero, 0);
  Function_Add("Vexa_IsKeypadOpen", F_Zero, 0);
  Input_RegisterDeviceMouseFunctions();
  Function_Add("device_get_tilt_x", F_Zero, 0);
  Function_Add("device_get_tilt_y", F_Zero, 0);
  Function_Add("device_get_tilt_z", F_Zero, 0);
  Function_Add("device_is_keypad_open", F_Zero, 0);
  Function_Add("Vexa_OSPauseEvent", F_OsIsPaused, 0);
  Function_Add("os_is_paused", F_OsIsPaused, 0);
  Function_Add("os_is_network_connected", F_OsIsNetworkConnected, 0);
  // Reads its argument and has no other effect.
  Function_Add("os_powersave_enable", F_OsPowersaveEnable, 1);
  Function_Add("os_lock_orientation", F_OsLockOrientation, 1);
  Platform_RegisterAnalyticsRows();
  Platform_RegisterWinPhoneRows();
  // The sense is inverted on the way: an argument below 0.5 passes true to Run_SetReleaseMode.
  Function_Add("twl_release_mode", F_ReleaseMode, 1);
  Function_Add("application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1);
  Function_Add("application_get_position", F_ApplicationGetPosition, 0);
  // While the surface is enabled and exists, its current size is saved as the requested size
  // before the flag changes.
  Function_Add("application_surface_enable", F_ApplicationSurfaceEnable, 1);
  Function_Add("application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0);
  // Takes four arguments, of which the handler reads the first two, file and folder. It only
  // records a pending game change and does not start the game itself.
  Function_Add("vxg_player_run", F_PlayerRun, 4);
  Function_Add("vxg_player_restarted", F_PlayerRestarted, 0);
  Function_Add("vxg_player_launch_args", F_PlayerLaunchArgs, 0);
  // Fixed answers for extension functions: 0 for the real kind, empty text for the string kind.
  Function_Add("extension_stubfunc_real", F_Zero, 0);
  Function_Add("extension_stubfunc_string", F_EmptyString, 0);
  Platform_RegisterGenericStubRows();
  // The script-object hooks register right after this family (the shell's family order).
}

void InitWin8Functions() { Platform_RegisterWin8Rows(); }
