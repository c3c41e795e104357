// The platform builtins of services this platform doesn't have (splash screens, message
// settings, advertising, cloud saves, phone tiles, consoles, push notifications, GPIO).
// They stay registered under their usual names and argument counts, so game code that
// mentions them binds and runs; they answer fixed values and some print a notice.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "files/async_queue.h"
#include "files/loadsave.h"
#include "input/input.h"
#include "input/platform_internal.h"

namespace {

// Answers a set of script builtins with fixed values. The Platform_Register functions at the end
// hand names, handlers and argument counts to Function_Add, either row by row or from tables
// through AddAll, and nothing above them can be reached by name until they have run. A handler
// gets its arguments in arg and argc and answers by writing result; several write nothing and
// leave result as the caller passed it in. The one state kept between calls is g_splash, which the
// splash setters and the show_image, show_video and show_text handlers write. Many names share one
// handler, and a handler can't tell which name it was called under.
inline void Real(RValue& r, double v) { RValue_SetReal(&r, v); }

// One row of a registration table: the name game code uses and the count that goes to Function_Add
// unchanged. Some rows hold -1 instead of a real count. The names are string literals, so the
// pointers stay valid for the whole run.
struct StubRow {
  const char* name;
  int32_t argumentCount;
};

// Binds every row to the same handler f, so a table can only hold names that should behave alike.
// A name that needs its own answer or notice has to move to another table or get its own
// Function_Add call. Function_Add takes the handler before the count, the reverse of the order in
// StubRow.
void AddAll(const StubRow* rows, size_t count, BuiltinFunction f) {
  for (size_t i = 0; i < count; ++i) Function_Add(rows[i].name, f, rows[i].argumentCount);
}

// The splash settings: kept as game code sets them; nothing here shows a splash.
struct SplashSettings {
  // An owned copy: the assignment from VXGS copies the characters, so the caption does not depend
  // on how long the script's argument lives.
  std::string caption;
  // These values hold until game code calls a setter. fullscreen has four writers:
  // splash_set_fullscreen and the second argument of show_image, show_video and show_text. The
  // last call wins.
  bool fullscreen = false, border = true, adapt = false, top = false, main = true, cursor = true;
  bool interrupt = false, stopKey = true, stopMouse = true;
  // colour is written by splash_set_color and also by the third argument of show_text. width and
  // height change together, through splash_set_size.
  int32_t colour = 0, width = 0, height = 0;
  // The only setting read as a real number, through VXGR, so fractions such as 0.5 are kept.
  double scale = 1;
} g_splash;

// The setters share one pattern: convert the argument with the VXG helper for the field's type,
// store it in g_splash and leave result alone. No range is checked, so a negative size or scale is
// stored as given.
BUILTIN(F_SplashSetCaption) { g_splash.caption = VXGS(arg, 0); }
BUILTIN(F_SplashSetFullscreen) { g_splash.fullscreen = VXGB(arg, 0); }
BUILTIN(F_SplashSetBorder) { g_splash.border = VXGB(arg, 0); }
// Argument 0 is the width and argument 1 the height; no other splash setter takes two values.
BUILTIN(F_SplashSetSize) {
  g_splash.width = VXGI32(arg, 0);
  g_splash.height = VXGI32(arg, 1);
}
BUILTIN(F_SplashSetAdapt) { g_splash.adapt = VXGB(arg, 0); }
BUILTIN(F_SplashSetTop) { g_splash.top = VXGB(arg, 0); }
BUILTIN(F_SplashSetColor) { g_splash.colour = VXGI32(arg, 0); }
BUILTIN(F_SplashSetMain) { g_splash.main = VXGB(arg, 0); }
BUILTIN(F_SplashSetScale) { g_splash.scale = VXGR(arg, 0); }
BUILTIN(F_SplashSetCursor) { g_splash.cursor = VXGB(arg, 0); }
BUILTIN(F_SplashSetInterrupt) { g_splash.interrupt = VXGB(arg, 0); }
BUILTIN(F_SplashSetStopKey) { g_splash.stopKey = VXGB(arg, 0); }
BUILTIN(F_SplashSetStopMouse) { g_splash.stopMouse = VXGB(arg, 0); }
// Both arguments are converted and then dropped; the lasting effect is the cleared input.
// splash_show_text is bound to this handler too, so a change here changes both names.
BUILTIN(F_SplashShowImage) {
  VXGS(arg, 0);
  VXGI32(arg, 1);
  IO_Clear();
}
// Same shape as F_SplashShowImage, but the second argument is read as a boolean and not as an
// integer, which is why the two are separate handlers.
BUILTIN(F_SplashShowVideo) {
  VXGS(arg, 0);
  VXGB(arg, 1);
  IO_Clear();
}
// Unlike the splash_show handlers this one keeps something: argument 1 replaces the stored
// fullscreen flag, so show_image(name, true, 0) leaves g_splash.fullscreen true after the call.
// The name and the last argument are dropped.
BUILTIN(F_ShowImage) {
  VXGS(arg, 0);
  g_splash.fullscreen = VXGB(arg, 1);
  VXGI32(arg, 2);
  IO_Clear();
}
// Stores the fullscreen flag as F_ShowImage does, but reads its last argument as a boolean.
BUILTIN(F_ShowVideo) {
  VXGS(arg, 0);
  g_splash.fullscreen = VXGB(arg, 1);
  VXGB(arg, 2);
  IO_Clear();
}
// Besides the fullscreen flag, argument 2 overwrites the colour that splash_set_color stores.
// Argument 3 is converted and dropped.
BUILTIN(F_ShowText) {
  VXGS(arg, 0);
  g_splash.fullscreen = VXGB(arg, 1);
  g_splash.colour = VXGI32(arg, 2);
  VXGI32(arg, 3);
  IO_Clear();
}

// A stub that prints its notice, clears the input when asked and answers a value.
template <const char* kNotice, int kAnswer, bool kClear>
BUILTIN(F_Notice) {
  // The notice is passed as data to "%s" and not as the format itself, so a percent sign in a
  // notice would print as it stands.
  DebugConsole->Output("%s", kNotice);
  // kClear is fixed for each instance when it is compiled, so whether a builtin clears the input
  // is decided in its registration row and not by its arguments.
  if (kClear) IO_Clear();
  // The numbers tested here must stay equal to the kAnswer constants declared below. A value that
  // matches none of them, such as kNoAnswer with -1, falls through all three tests and leaves
  // result untouched; a new answer code without a branch here would do the same without any error.
  if (kAnswer == 1) Real(result, 1);
  else if (kAnswer == 0) Real(result, 0);
  else if (kAnswer == 2) RValue_SetString(&result, "");
}
// The codes for F_Notice's second template argument. They select a kind of answer: kAnswerZero and
// kAnswerOne write the real numbers 0 and 1, while kAnswerEmpty, although its code is 2, writes an
// empty string.
constexpr int kNoAnswer = -1, kAnswerZero = 0, kAnswerOne = 1, kAnswerEmpty = 2;

// The notices are named arrays because a string literal can't be a template argument, while an
// array with static storage can. Each one ends in its own newline, since F_Notice adds none.
constexpr char kShowInfo[] = "show_info(str) not supported\n";
constexpr char kLoadInfo[] = "load_info(str) not supported\n";
constexpr char kShowMessageExt[] = "show_message_ext(str,but1,but2,but3) not impleneted\n";
constexpr char kShowMenu[] = "show_menu(str,default) not implemented.\n";
constexpr char kShowMenuPos[] = "show_menu_pos(X,Y,str,default) not implemented.\n";
constexpr char kGetColor[] = "get_color(def) is not implemented\n";
constexpr char kGetDirectory[] = "get_directory(dname) not implemented.\n";
constexpr char kGetDirectoryAlt[] = "get_directory_alt(capt,root) not implemented.\n";
constexpr char kMessageAlpha[] = "message_alpha(alpha) not impleneted\n";
constexpr char kMessageBackground[] = "message_background(back) not impleneted\n";
constexpr char kMessageButton[] = "message_button(spr) not impleneted\n";
constexpr char kMessageButtonFont[] = "message_button_font(name,size,color,style) not impleneted\n";
constexpr char kMessageCaption[] = "message_caption(show,str) not impleneted\n";
constexpr char kMessageInputColor[] = "message_input_color(col) not impleneted\n";
constexpr char kMessageInputFont[] = "message_input_font(name,size,color,style) not impleneted\n";
constexpr char kMessageMouseColor[] = "message_mouse_color(col) not impleneted\n";
constexpr char kMessagePosition[] = "message_position(x,y) not impleneted\n";
constexpr char kMessageSize[] = "message_size(w,h)not impleneted\n";
constexpr char kMessageTextFont[] = "message_text_font(name,size,color,style) not impleneted\n";
// This text and the next are each shared by a whole table of names, so they name the feature and
// not the builtin that was called.
constexpr char kWin8[] = "Windows8 functionality not supported\n";
constexpr char kUwp[] = "Windows UWP functionality not supported\n";
constexpr char kPush[] = "Push notification functionality not supported on this platform\n";
// Printed by the three Windows Phone handlers below as an ordinary value, never as a template
// argument of F_Notice, because two of those handlers first check their arguments.
constexpr char kWinPhone[] = "Windows Phone functionality not supported on this platform\n";

// Reads no argument and writes no answer, so a script that uses the value of such a call gets
// whatever result held before it. Use F_AnswerZero where the value has to be a definite number.
BUILTIN(F_Nothing) {}
// For queries where 0 is the wanted reply, such as whether an interstitial is available. Prints
// nothing and reads no argument, so it fits any argument count.
BUILTIN(F_AnswerZero) { Real(result, 0); }
// The handler of the whole kGenericRows table and of the push queries. Being shared so widely, it
// gives queries, setters and actions the same -1, with no notice and no look at the arguments.
BUILTIN(F_AnswerMinusOne) { Real(result, -1); }

// ---- advertising, analytics ---------------------------------------------------------------
// Ad slots are 0 to 4; the check is unsigned, so a negative slot fails too.
bool AdSlotOk(int32_t slot) {
  // For example -1 becomes 4294967295 as a uint32_t, which is above 4, so one comparison covers
  // both ends of the range. Slots 0 and 4 pass, 5 fails.
  if (uint32_t(slot) <= 4) return true;
  // The report comes from here, so callers only need the returned flag and should not report
  // again.
  Error_Report("Illegal advertising slot number", true);
  return false;
}
// Reads argument 0 and nothing else, whatever the count it is registered with. ads_setup, for one,
// is registered with two arguments and its second is never looked at.
BUILTIN(F_ReadFirstString) { VXGS(arg, 0); }
// The bound of 3 matches the count ads_enable is registered with; a higher bound would read past
// the arguments unless the row's count rose too.
BUILTIN(F_AdsEnable) {
  for (int i = 0; i < 3; ++i) VXGI32(arg, i);
}
// Vexa_EnableAds is registered with five arguments, of which only the first two are converted.
BUILTIN(F_VexaEnableAds) {
  VXGI32(arg, 0);
  VXGI32(arg, 1);
}
// Registered without arguments under its older name: reads a slot only when one is passed.
BUILTIN(F_AdsDisable) {
  // Checking argc first matters because Vexa_DisableAds passes nothing, so there is no arg[0] to
  // read. The flag from AdSlotOk is ignored: the check, with its error report, is all this handler
  // does.
  if (argc >= 1) AdSlotOk(VXGI32(arg, 0));
}
// The slot is the last of the three arguments but is checked first, so with a bad slot the other
// two are never converted.
BUILTIN(F_AdsMove) {
  if (!AdSlotOk(VXGI32(arg, 2))) return;
  VXGI32(arg, 0);
  VXGI32(arg, 1);
}
// One handler serves both the width and the height query, since both answer 0. The slot check only
// adds an error report: the flag is ignored, so where the report returns, a bad slot still answers
// 0.
BUILTIN(F_AdsDisplaySize) {
  AdSlotOk(VXGI32(arg, 0));
  Real(result, 0);
}
// Takes an event name followed by string and number pairs. It only checks the pairs; nothing is
// stored or sent, and result is not written.
BUILTIN(F_AnalyticsEventExt) {
  VXGS(arg, 0);
  // The event name is taken off before halving. With 5 arguments this gives (5 - 1) / 2 = 2 pairs.
  // With 4 it gives 3 / 2 = 1, so a key left over without a number is ignored and not reported.
  // The name alone gives 0 pairs and the loop doesn't run.
  const int pairs = (argc - 1) / 2;
  for (int p = 0; p < pairs; ++p) {
    // Pair p sits at arg[1 + 2p] and arg[2 + 2p]: pair 0 at 1 and 2, pair 1 at 3 and 4. The kinds
    // are tested directly, without a VXG conversion, so the order string then number is required.
    // The first bad pair ends the check, so one call shows at most one error.
    if (arg[1 + 2 * p].Kind() != VALUE_STRING || !Platform_IsReal(arg[2 + 2 * p])) {
      Error_Show("malformed analytics parameter must be string, number pair", false);
      return;
    }
  }
}

// ---- cloud ---------------------------------------------------------------------------------------
// Both need two arguments, one of them at least a string; the answer is the id the next
// request will get, not taken, since no cloud service ever answers here.
bool CloudArguments(RValue& result, int argc, RValue* arg) {
  // Written before any check, so every early return, here or later in F_CloudFileSave, leaves a
  // definite 0 as the failure answer.
  Real(result, 0);
  // This must run before the kind test below, which reads both arg[0] and arg[1].
  if (argc != 2) {
    Error_Report("Illegal argument count", true);
    return false;
  }
  // The && means that only a call with no string at all fails: ("a", 5) and (5, "a") both pass,
  // (5, 5) does not. Callers therefore can't assume that arg[0] is a string.
  if (arg[0].Kind() != VALUE_STRING && arg[1].Kind() != VALUE_STRING) {
    Error_Report("Illegal argument type", true);
    return false;
  }
  return true;
}
// Answers an id only when the named file can be read, so a script can tell a missing file (0) from
// an accepted save. The second argument matters only to the check in CloudArguments.
BUILTIN(F_CloudFileSave) {
  if (!CloudArguments(result, argc, arg)) return;
  // CloudArguments also accepts a call where only arg[1] is a string, so the kind is tested again
  // before VXGS reads arg[0]; otherwise an empty name is used.
  const char* name = arg[0].Kind() == VALUE_STRING ? VXGS(arg, 0) : "";
  std::vector<uint8_t> bytes;
  // The read serves as a test that the file can be opened. The contents go into a local vector
  // that is freed on return and are not passed on. On failure the 0 from CloudArguments stays as
  // the answer.
  if (!LoadSave_ReadFileAnywhere(name, bytes)) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  // Because the id is only peeked at, two saves in a row answer the same number if no other
  // request takes an id between them. A script can't use it to tell its saves apart.
  Real(result, Async_PeekNextId());
}
// Only the count and kinds of the arguments are checked; the string itself is never read. Any call
// that passes CloudArguments answers an id.
BUILTIN(F_CloudStringSave) {
  if (!CloudArguments(result, argc, arg)) return;
  Real(result, Async_PeekNextId());
}
// Takes no arguments, so it skips CloudArguments and has no failure answer.
BUILTIN(F_CloudSynchronise) { Real(result, Async_PeekNextId()); }

// ---- Windows Phone tiles ------------------------------------------------------------------------
BUILTIN(F_WinPhoneNotice) {
  // Bound to the tile builtins whose arguments are not checked, such as winphone_tile_count and
  // the background colour names. They print the same text as a correct call to the checked ones.
  DebugConsole->Output("%s", kWinPhone);
  Real(result, 0);
}
// One string argument, else the builtin's own complaint naming its argument.
template <const char* kUsage>
BUILTIN(F_WinPhoneOneString) {
  // argc is tested first, so arg[0] is never touched when nothing was passed. A wrong call only
  // prints a different line: no error is reported and both paths answer 0.
  if (argc == 1 && arg[0].Kind() == VALUE_STRING) DebugConsole->Output("%s", kWinPhone);
  else DebugConsole->Output("incorrect arguments to %s\n", kUsage);
  Real(result, 0);
}
// Registered to take any number of arguments, so the limit of one to nine file names is enforced
// here and nowhere else in its registration.
BUILTIN(F_WinPhoneCycleImages) {
  Real(result, 0);
  // From 1 to 9 arguments pass; 0 and 10 both fail.
  bool ok = argc >= 1 && argc <= 9;
  // Having ok in the loop condition skips the loop when the count was wrong and stops it at the
  // first argument that isn't a string. With three arguments and a number in second place, ok
  // turns false at i = 1 and arg[2] is not looked at.
  for (int i = 0; ok && i < argc; ++i) ok = arg[i].Kind() == VALUE_STRING;
  if (ok) {
    DebugConsole->Output("%s", kWinPhone);
    return;
  }
  // A wrong count and a wrong kind both end up here and give the same line and the same report.
  // Unlike F_WinPhoneOneString, this handler reports an error as well as printing.
  DebugConsole->Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
  Error_Report("Illegal argument count", true);
}
// Each usage text selects its own instance of F_WinPhoneOneString, which is how the complaint can
// name the right builtin. These have no newline, since the format that prints them adds one.
constexpr char kTileTitle[] = "winphone_tile_title( title )";
constexpr char kTileSmallBackground[] = "winphone_tile_small_background_image( filename )";
constexpr char kTileBackContent[] = "winphone_tile_back_content( content )";
constexpr char kTileBackContentWide[] = "winphone_tile_back_content_wide( content )";
constexpr char kTileBackImage[] = "winphone_tile_back_image( filename )";
constexpr char kTileBackImageWide[] = "winphone_tile_back_image_wide( filename )";
constexpr char kTileBackTitle[] = "winphone_tile_back_title( title )";
constexpr char kTileFrontImage[] = "winphone_tile_front_image( filename )";
constexpr char kTileFrontImageSmall[] = "winphone_tile_front_image_small( filename )";
constexpr char kTileFrontImageWide[] = "winphone_tile_front_image_wide( filename )";
constexpr char kTileIconImage[] = "winphone_tile_icon_image( filename )";
constexpr char kTileSmallIconImage[] = "winphone_tile_small_icon_image( filename )";

// All of these print kWin8 and answer 0, queries such as win8_device_touchscreen_available
// included. A new row needs no other edit, since the registration takes the table's length from
// the array itself.
constexpr StubRow kWin8Rows[] = {
    {"win8_livetile_tile_notification", 4},
    {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1},
    {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1},
    {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6},
    {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3},
    {"win8_share_screenshot", 2},
    {"win8_share_file", 3},
    {"win8_share_url", 3},
    {"win8_share_text", 3},
    {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3},
    {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4},
    {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1},
    {"win8_search_enable", 1},
    {"win8_search_disable", 0},
    {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0},
    {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1},
    {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1},
    {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1},
    {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1},
    {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};
// Kept apart from kWin8Rows because the rows print a different notice. Not every uwp_ name is
// here: uwp_was_terminated, uwp_suspend and a few others are in kGenericRows, where they answer -1
// and print nothing.
constexpr StubRow kUwpRows[] = {
    {"uwp_livetile_tile_clear", 0},
    {"uwp_livetile_badge_notification", 1},
    {"uwp_livetile_badge_clear", 0},
    {"uwp_livetile_queue_enable", 1},
    {"uwp_secondarytile_pin", 8},
    {"uwp_secondarytile_delete", 1},
    {"uwp_secondarytile_badge_notification", 2},
    {"uwp_secondarytile_tile_clear", 1},
    {"uwp_secondarytile_badge_clear", 1},
    {"uwp_livetile_notification_begin", 1},
    {"uwp_livetile_notification_secondary_begin", 2},
    {"uwp_livetile_notification_expiry", 1},
    {"uwp_livetile_notification_tag", 1},
    {"uwp_livetile_notification_text_add", 1},
    {"uwp_livetile_notification_image_add", 1},
    {"uwp_livetile_notification_end", 0},
    {"uwp_livetile_notification_template_add", 1},
    {"uwp_appbar_enable", 1},
    {"uwp_appbar_add_element", 7},
    {"uwp_appbar_remove_element", 1},
    {"uwp_device_touchscreen_available", 0},
};
// Every name here answers -1 without a notice, through F_AnswerMinusOne. The handler reads no
// arguments, so a count affects only how the name is registered. Matching names in the xboxone_
// and xboxlive_ groups don't always share a count: xboxone_matchmaking_create has 4 and
// xboxlive_matchmaking_create has -1, so check both when editing one. Where a name has both a
// color and a colour spelling, each needs its own row.
constexpr StubRow kGenericRows[] = {
    {"ps4_share_screenshot_enable", 1},
    {"ps4_share_video_enable", 1},
    {"ps4_touchpad_mouse_enable", 1},
    {"xboxone_get_user_count", 0},
    {"xboxone_get_user", 1},
    {"xboxone_get_activating_user", 1},
    {"xboxone_user_is_active", 1},
    {"xboxone_user_is_guest", 1},
    {"xboxone_user_is_signed_in", 1},
    {"xboxone_user_is_remote", 1},
    {"xboxone_gamedisplayname_for_user", 1},
    {"xboxone_appdisplayname_for_user", 1},
    {"xboxone_user_id_for_user", 1},
    {"xboxone_agegroup_for_user", 1},
    {"xboxone_gamerscore_for_user", 1},
    {"xboxone_reputation_for_user", 1},
    {"xboxone_user_for_pad", 1},
    {"xboxone_pad_count_for_user", 1},
    {"xboxone_pad_for_user", 2},
    {"xboxone_sponsor_for_user", 2},
    {"xboxone_show_account_picker", 2},
    {"xboxone_sprite_add_from_gamerpicture", 4},
    {"xboxone_show_profile_card_for_user", 2},
    {"xboxone_generate_player_session_id", 0},
    {"xboxone_set_savedata_user", 1},
    {"xboxone_get_savedata_user", 0},
    {"xboxone_get_file_error", 0},
    {"xboxone_was_terminated", 0},
    {"xboxone_is_suspending", 0},
    {"xboxone_is_constrained", 0},
    {"xboxone_suspend", 0},
    {"xboxone_show_help", 1},
    {"xboxone_check_privilege", 3},
    {"xboxone_fire_event", -1},
    {"xboxone_get_stats_for_user", -1},
    {"xboxone_stats_setup", 2},
    {"xboxone_stats_set_stat_real", 3},
    {"xboxone_stats_set_stat_int", 3},
    {"xboxone_stats_set_stat_string", 3},
    {"xboxone_stats_delete_stat", 2},
    {"xboxone_stats_get_stat", 2},
    {"xboxone_stats_get_stat_names", 1},
    {"xboxone_stats_add_user", 1},
    {"xboxone_stats_remove_user", 1},
    {"xboxone_stats_flush_user", 2},
    {"xboxone_stats_get_leaderboard", 6},
    {"xboxone_stats_get_social_leaderboard", 7},
    {"xboxone_achievements_set_progress", 3},
    {"xboxone_set_rich_presence", 3},
    {"xboxone_matchmaking_create", 4},
    {"xboxone_matchmaking_find", 3},
    {"xboxone_matchmaking_start", 1},
    {"xboxone_matchmaking_stop", 1},
    {"xboxone_matchmaking_session_get_users", 1},
    {"xboxone_matchmaking_session_leave", 1},
    {"xboxone_matchmaking_send_invites", 3},
    {"xboxone_matchmaking_set_joinable_session", 2},
    {"xboxone_matchmaking_join_invite", 4},
    {"xboxone_matchmaking_join_session", 3},
    {"xboxone_matchmaking_set_find_timeout", 1},
    {"xboxone_chat_add_user_to_channel", 2},
    {"xboxone_chat_remove_user_from_channel", 2},
    {"xboxone_chat_set_muted", 2},
    {"xboxone_chat_get_muted", 1},
    {"xboxone_chat_add_user", 1},
    {"xboxone_chat_remove_user", 1},
    {"xboxone_chat_set_communication_relationship", 3},
    {"xboxone_set_service_configuration_id", 1},
    {"xboxone_read_player_leaderboard", 4},
    {"xboxlive_get_user_count", 0},
    {"xboxlive_get_user", 1},
    {"xboxlive_get_activating_user", 1},
    {"xboxlive_user_is_active", 1},
    {"xboxlive_user_is_guest", 1},
    {"xboxlive_user_is_signed_in", 1},
    {"xboxlive_user_is_signing_in", 1},
    {"xboxlive_user_is_remote", 1},
    {"xboxlive_gamedisplayname_for_user", 1},
    {"xboxlive_appdisplayname_for_user", 1},
    {"xboxlive_gamertag_for_user", -1},
    {"xboxlive_user_id_for_user", 1},
    {"xboxlive_agegroup_for_user", 1},
    {"xboxlive_gamerscore_for_user", 1},
    {"xboxlive_reputation_for_user", 1},
    {"xboxlive_user_for_pad", 1},
    {"xboxlive_pad_count_for_user", 1},
    {"xboxlive_pad_for_user", 2},
    {"xboxlive_sponsor_for_user", 2},
    {"xboxlive_show_account_picker", 2},
    {"xboxlive_sprite_add_from_gamerpicture", 4},
    {"xboxlive_show_profile_card_for_user", 2},
    {"xboxlive_generate_player_session_id", 0},
    {"xboxlive_read_player_leaderboard", 4},
    {"xboxlive_set_savedata_user", 1},
    {"xboxlive_get_savedata_user", 0},
    {"xboxlive_get_file_error", 0},
    {"xboxlive_fire_event", -1},
    {"xboxlive_get_stats_for_user", -1},
    {"xboxlive_stats_setup", 2},
    {"xboxlive_stats_set_stat_real", 3},
    {"xboxlive_stats_set_stat_int", 3},
    {"xboxlive_stats_set_stat_string", 3},
    {"xboxlive_stats_delete_stat", 2},
    {"xboxlive_stats_get_stat", 2},
    {"xboxlive_stats_get_stat_names", 1},
    {"xboxlive_stats_add_user", 1},
    {"xboxlive_stats_remove_user", 1},
    {"xboxlive_stats_flush_user", 2},
    {"xboxlive_stats_get_leaderboard", 6},
    {"xboxlive_stats_get_social_leaderboard", 7},
    {"xboxlive_achievements_set_progress", 3},
    {"xboxlive_set_rich_presence", 3},
    {"xboxlive_matchmaking_create", -1},
    {"xboxlive_matchmaking_find", -1},
    {"xboxlive_matchmaking_start", 1},
    {"xboxlive_matchmaking_stop", 1},
    {"xboxlive_matchmaking_session_get_users", 1},
    {"xboxlive_matchmaking_session_leave", 1},
    {"xboxlive_matchmaking_send_invites", 3},
    {"xboxlive_matchmaking_set_joinable_session", 2},
    {"xboxlive_matchmaking_join_invite", 4},
    {"xboxlive_matchmaking_join_session", 3},
    {"xboxlive_matchmaking_set_find_timeout", 1},
    {"xboxlive_chat_add_user_to_channel", 2},
    {"xboxlive_chat_remove_user_from_channel", 2},
    {"xboxlive_chat_set_muted", 2},
    {"xboxlive_chat_get_muted", 1},
    {"xboxlive_chat_add_user", 1},
    {"xboxlive_chat_remove_user", 1},
    {"xboxlive_chat_set_communication_relationship", 3},
    {"xboxlive_set_service_configuration_id", 1},
    {"uwp_was_terminated", 0},
    {"uwp_is_suspending", 0},
    {"uwp_is_constrained", 0},
    {"uwp_suspend", 0},
    {"uwp_show_help", 1},
    {"uwp_check_privilege", 3},
    {"psn_get_leaderboard_score_range", 4},
    {"psn_default_user_name", 0},
    {"psn_name_for_pad", 1},
    {"psn_unlock_trophy", 2},
    {"psn_get_trophy_unlock_state", 1},
    {"psn_init_np_libs", 3},
    {"psn_exit_np_libs", 0},
    {"psn_get_leaderboard_score", 2},
    {"psn_post_leaderboard_score", 3},
    {"psn_post_leaderboard_score_comment", 4},
    {"psn_check_np_availability", 2},
    {"psn_tick_error_dialog", 0},
    {"psn_get_friends_scores", 4},
    {"psn_name_for_user", 1},
    {"psn_default_user", 0},
    {"psn_user_for_pad", 1},
    {"psn_set_content_restriction", 1},
    {"psn_load_modules", 0},
    {"psn_get_avatar_url", 1},
    {"psn_get_tus_data", 2},
    {"psn_set_tus_data", 4},
    {"psn_get_tus_variable", 2},
    {"psn_set_tus_variable", 3},
    {"psn_delete_tus_data", 2},
    {"psn_content_restriction_add", 2},
    {"psn_net_check", 1},
    {"psn_setup_trophies", 0},
    {"psn_tick", 0},
    {"psn_init_trophy", 1},
    {"psn_np_status", 1},
    {"psn_show_error_dialog", 1},
    {"psn_check_free_space", 2},
    {"matchmaking_reset_create_params", 0},
    {"matchmaking_add_create_param", 2},
    {"matchmaking_session_create", 2},
    {"matchmaking_session_get_users", 1},
    {"matchmaking_session_get_owner", 1},
    {"matchmaking_session_set_closed", 1},
    {"matchmaking_session_set_open", 1},
    {"matchmaking_session_set_hidden", 1},
    {"matchmaking_reset_find_params", 0},
    {"matchmaking_add_find_param", 3},
    {"matchmaking_session_find", 0},
    {"matchmaking_session_join", 1},
    {"matchmaking_session_leave", 1},
    {"matchmaking_session_update", 1},
    {"matchmaking_start", 2},
    {"matchmaking_stop", 0},
    {"matchmaking_session_invite_start", 1},
    {"matchmaking_send_invites_no_ui", 4},
    {"matchmaking_send_invites", 3},
    {"matchmaking_tick_invites", 0},
    {"matchmaking_join_invite", 1},
    {"video_open", 1},
    {"video_close", 0},
    {"video_draw", 0},
    {"video_set_volume", 1},
    {"switch_get_operation_mode", 0},
    {"switch_get_performance_mode", 0},
    {"switch_set_performance_config", 2},
    {"switch_set_cpu_boost_mode", 1},
    {"switch_get_performance_config", 1},
    {"switch_language_get_desired_language", 0},
    {"switch_set_local_network_mode", 1},
    {"switch_controller_vibration_permitted", 0},
    {"switch_controller_show_strap_guide", 0},
    {"switch_controller_support_show", 0},
    {"switch_controller_support_set_defaults", 0},
    {"switch_controller_support_set_all", 8},
    {"switch_controller_support_set_identification_color", 2},
    {"switch_controller_support_set_identification_colour", 2},
    {"switch_controller_support_set_show_explain_text", 1},
    {"switch_controller_support_set_show_identification_colors", 1},
    {"switch_controller_support_set_show_identification_colours", 1},
    {"switch_controller_support_set_left_justify", 1},
    {"switch_controller_support_set_permit_joycon_dual", 1},
    {"switch_controller_support_set_singleplayer_only", 1},
    {"switch_controller_support_set_maintain_connections", 1},
    {"switch_controller_support_set_player_min", 1},
    {"switch_controller_support_set_player_max", 1},
    {"switch_controller_support_set_explain_text", 2},
    {"switch_controller_support_get_player_count", 0},
    {"switch_controller_support_get_selected_id", 0},
    {"switch_controller_joycon_set_holdtype", 1},
    {"switch_controller_joycon_get_holdtype", 0},
    {"switch_controller_joycon_left_connected", 1},
    {"switch_controller_joycon_right_connected", 1},
    {"switch_controller_set_supported_styles", 1},
    {"switch_controller_get_supported_styles", 0},
    {"switch_controller_set_handheld_activation_mode", 1},
    {"switch_controller_get_handheld_activation_mode", 0},
    {"switch_controller_vibrate_hd", 6},
    {"switch_controller_acceleration", -1},
    {"switch_controller_angular_velocity", -1},
    {"switch_controller_direction", -1},
    {"switch_controller_angle", -1},
    {"switch_controller_is_at_rest", -1},
    {"switch_controller_get_sixaxis_handle_count", 1},
    {"switch_controller_set_gyro_zero_drift_mode", 2},
    {"switch_controller_get_gyro_zero_drift_mode", 3},
    {"switch_controller_is_sensor_fusion_enabled", 2},
    {"switch_controller_enable_sensor_fusion", 3},
    {"switch_controller_set_sensor_fusion_params", 4},
    {"switch_controller_get_sensor_fusion_params", 2},
    {"switch_controller_reset_sensor_fusion_params", 2},
    {"switch_screenshot_disable", 0},
    {"switch_screenshot_enable", 0},
    {"switch_screenshot_set_orientation", 1},
    {"switch_recording_enable", 0},
    {"switch_recording_disable", 0},
    {"switch_save_data_mount", 1},
    {"switch_save_data_commit", 0},
    {"switch_save_data_unmount", 0},
    {"switch_theme_set", 1},
    {"switch_add_ssl_certificate", 2},
    {"switch_accounts_get_accounts", 0},
    {"switch_accounts_get_nickname", 1},
    {"switch_accounts_open_preselected_user", 0},
    {"switch_accounts_open_user", 1},
    {"switch_accounts_close_user", 1},
    {"switch_accounts_login_user", 1},
    {"switch_accounts_is_user_open", 1},
    {"switch_accounts_is_user_online", 1},
    {"switch_accounts_select_account", 3},
    {"switch_accounts_get_online_token", 1},
    {"switch_irsensor_get_mode", 1},
    {"switch_irsensor_set_mode", 2},
    {"switch_irsensor_common_config_set_all", 5},
    {"switch_irsensor_common_config_set_exposure_time", 2},
    {"switch_irsensor_common_config_set_light_target", 2},
    {"switch_irsensor_common_config_set_gain", 2},
    {"switch_irsensor_common_config_is_negative_image_used", 2},
    {"switch_irsensor_cluster_config_set_defaults", 1},
    {"switch_irsensor_cluster_config_set_window_of_interest", 5},
    {"switch_irsensor_cluster_config_set_object_pixel_count_min", 2},
    {"switch_irsensor_cluster_config_set_object_pixel_count_max", 2},
    {"switch_irsensor_cluster_config_set_object_intensity_min", 2},
    {"switch_irsensor_cluster_config_set_external_light_filtering", 2},
    {"switch_irsensor_cluster_create_state_buffer", 1},
    {"switch_irsensor_moment_config_set_defaults", 1},
    {"switch_irsensor_moment_config_set_window_of_interest", 5},
    {"switch_irsensor_moment_config_set_preprocess", 2},
    {"switch_irsensor_moment_config_set_preprocess_intensity_threshold", 2},
    {"switch_irsensor_moment_create_state_buffer", 1},
    {"switch_irsensor_image_config_set_defaults", 1},
    {"switch_irsensor_image_config_set_format", 2},
    {"switch_irsensor_image_config_set_orig_format", 2},
    {"switch_irsensor_image_config_set_trimming_format", 2},
    {"switch_irsensor_image_config_set_trimming_start", 3},
    {"switch_irsensor_image_config_set_external_light_filtering", 2},
    {"switch_irsensor_image_create_state_buffers", 1},
    {"switch_irsensor_hand_config_set_mode", 2},
    {"switch_irsensor_hand_create_state_buffers", 1},
    {"switch_bnvib_load", 1},
    {"switch_bnvib_unload", 1},
    {"switch_bnvib_get_value", 2},
    {"switch_bnvib_is_looping", 1},
    {"switch_bnvib_get_loop_end_position", 1},
    {"switch_bnvib_get_loop_interval", 1},
    {"switch_bnvib_get_loop_start_position", 1},
    {"switch_bnvib_get_length", 1},
    {"switch_bnvib_get_sampling_rate", 1},
    {"switch_matchmaking_start", 1},
    {"switch_matchmaking_stop", 1},
    {"switch_matchmaking_session_create", 6},
    {"switch_matchmaking_session_leave", 2},
    {"switch_matchmaking_session_find", 3},
    {"switch_matchmaking_session_join", 2},
    {"switch_matchmaking_session_autojoin", 3},
    {"switch_gameserver_login_user", 3},
    {"switch_gameserver_logout_user", 1},
    {"switch_controller_get_default joycon_assignment", 0},
    {"switch_controller_set_default_joycon_assignment", 1},
    {"switch_controller_start_lr_assignment", 0},
    {"switch_controller_stop_lr_assignment", 0},
    {"switch_leaderboard_get_scores", -1},
    {"switch_leaderboard_post_score", 3},
    {"switch_leaderboard_post_common_data", -1},
    {"switch_error_show_os_code", 1},
    {"switch_show_store", 1},
    {"switch_error_get_os_code_info", 1},
    {"switch_error_begin", 0},
    {"switch_error_end", 0},
    {"switch_error_set_application_code", 1},
    {"switch_error_set_dialog_message", 1},
    {"switch_error_set_fullscreen_message", 1},
    {"switch_error_set_language_code", 1},
};

// These answer -1 and print nothing, while push_local_notification, registered separately, prints
// a notice and answers 0.
constexpr StubRow kPushMinusOneRows[] = {{"push_get_first_local_notification", 1},
                                         {"push_get_next_local_notification", 1},
                                         {"push_cancel_local_notification", 1},
                                         {"push_get_application_badge_number", 0},
                                         {"push_set_application_badge_number", 1}};

}  // namespace

// Binds each splash setting to its own setter. The count in a row must cover the highest argument
// index its handler reads: F_SplashSetSize reads arguments 0 and 1, so it needs 2.
void Platform_RegisterSplashRows() {
  Function_Add("splash_set_caption", F_SplashSetCaption, 1);
  Function_Add("splash_set_fullscreen", F_SplashSetFullscreen, 1);
  Function_Add("splash_set_border", F_SplashSetBorder, 1);
  Function_Add("splash_set_size", F_SplashSetSize, 2);
  Function_Add("splash_set_adapt", F_SplashSetAdapt, 1);
  Function_Add("splash_set_top", F_SplashSetTop, 1);
  Function_Add("splash_set_color", F_SplashSetColor, 1);
  Function_Add("splash_set_main", F_SplashSetMain, 1);
  Function_Add("splash_set_scale", F_SplashSetScale, 1);
  Function_Add("splash_set_cursor", F_SplashSetCursor, 1);
  Function_Add("splash_set_interrupt", F_SplashSetInterrupt, 1);
  Function_Add("splash_set_stop_key", F_SplashSetStopKey, 1);
  Function_Add("splash_set_stop_mouse", F_SplashSetStopMouse, 1);
  Function_Add("splash_show_video", F_SplashShowVideo, 2);
  Function_Add("splash_show_image", F_SplashShowImage, 2);
  // Shares the image handler, which fits because both names pass a string and an integer and
  // neither shows anything.
  Function_Add("splash_show_text", F_SplashShowImage, 2);
}

// These change g_splash as well as clearing input, so calling one after splash_set_fullscreen
// replaces that setting. F_ShowText reads arguments 0 to 3, hence its count of 4.
void Platform_RegisterShowRows() {
  Function_Add("show_image", F_ShowImage, 3);
  Function_Add("show_video", F_ShowVideo, 3);
  Function_Add("show_text", F_ShowText, 4);
}

// The two rows are opposites: show_info clears the input and gives no answer, load_info answers 0
// and leaves the input alone.
void Platform_RegisterInfoRows() {
  Function_Add("show_info", F_Notice<kShowInfo, kNoAnswer, true>, 0);
  Function_Add("load_info", F_Notice<kLoadInfo, kAnswerZero, false>, 1);
}

// The rows fall into two groups. The message_ settings print and do nothing more, while
// show_message_ext and the two menus also clear the input and give an answer.
void Platform_RegisterMessageRows() {
  // The one row that answers 1; the menus below answer 0.
  Function_Add("show_message_ext", F_Notice<kShowMessageExt, kAnswerOne, true>, 4);
  Function_Add("message_background", F_Notice<kMessageBackground, kNoAnswer, false>, 1);
  Function_Add("message_button", F_Notice<kMessageButton, kNoAnswer, false>, 1);
  Function_Add("message_alpha", F_Notice<kMessageAlpha, kNoAnswer, false>, 1);
  Function_Add("message_text_font", F_Notice<kMessageTextFont, kNoAnswer, false>, 4);
  Function_Add("message_button_font", F_Notice<kMessageButtonFont, kNoAnswer, false>, 4);
  Function_Add("message_input_font", F_Notice<kMessageInputFont, kNoAnswer, false>, 4);
  Function_Add("message_mouse_color", F_Notice<kMessageMouseColor, kNoAnswer, false>, 1);
  Function_Add("message_input_color", F_Notice<kMessageInputColor, kNoAnswer, false>, 1);
  Function_Add("message_position", F_Notice<kMessagePosition, kNoAnswer, false>, 2);
  Function_Add("message_size", F_Notice<kMessageSize, kNoAnswer, false>, 2);
  Function_Add("message_caption", F_Notice<kMessageCaption, kNoAnswer, false>, 2);
  // The default passed by the script is not read, so show_menu(text, 3) answers 0 and not 3. The
  // same holds for show_menu_pos.
  Function_Add("show_menu", F_Notice<kShowMenu, kAnswerZero, true>, 2);
  Function_Add("show_menu_pos", F_Notice<kShowMenuPos, kAnswerZero, true>, 4);
}

// Answers 0 whatever default colour the script passes, and clears the input as the menus do.
void Platform_RegisterGetColorRow() { Function_Add("get_color", F_Notice<kGetColor, kAnswerZero, true>, 1); }

// The answer is an empty string and not 0, so a script that goes on to use the result as text gets
// a value of the right kind.
void Platform_RegisterDirectoryRows() {
  Function_Add("get_directory", F_Notice<kGetDirectory, kAnswerEmpty, true>, 1);
  Function_Add("get_directory_alt", F_Notice<kGetDirectoryAlt, kAnswerEmpty, true>, 2);
}

// All six names share F_Nothing: no notice, no argument read and no answer written.
void Platform_RegisterGpioRows() {
  Function_Add("browser_input_capture", F_Nothing, 1);
  Function_Add("gpio_set", F_Nothing, 2);
  Function_Add("gpio_clear", F_Nothing, 1);
  Function_Add("gpio_get", F_Nothing, 1);
  Function_Add("gpio_set_mode", F_Nothing, 2);
  // Registered in exactly this spelling, unlike the lower-case names around it. Script code binds
  // by the name, so tidying it would break scripts that use it.
  Function_Add("F_GPIO_Set_Function", F_Nothing, 2);
}

// The count of 2 for the two saves is repeated as a check in CloudArguments; change both together.
void Platform_RegisterCloudRows() {
  Function_Add("cloud_file_save", F_CloudFileSave, 2);
  Function_Add("cloud_string_save", F_CloudStringSave, 2);
  Function_Add("cloud_synchronise", F_CloudSynchronise, 0);
}

void Platform_RegisterAdsRows() {
  Function_Add("Vexa_EnableAds", F_VexaEnableAds, 5);
  // Shares F_AdsDisable with ads_disable but is registered with 0 arguments, the case its argc
  // test is there for.
  Function_Add("Vexa_DisableAds", F_AdsDisable, 0);
  Function_Add("Vexa_LeaveRating", F_ShopLeaveRating, 4);
  Function_Add("ads_enable", F_AdsEnable, 3);
  Function_Add("ads_disable", F_AdsDisable, 1);
  Function_Add("ads_event", F_ReadFirstString, 1);
  Function_Add("ads_event_preload", F_ReadFirstString, 1);
  Function_Add("ads_get_display_width", F_AdsDisplaySize, 1);
  Function_Add("ads_get_display_height", F_AdsDisplaySize, 1);
  Function_Add("ads_move", F_AdsMove, 3);
  // A script that asks before displaying gets 0 here and so has a plain sign that there is nothing
  // to show.
  Function_Add("ads_interstitial_available", F_AnswerZero, 0);
  Function_Add("ads_interstitial_display", F_AnswerZero, 0);
  Function_Add("ads_engagement_available", F_AnswerZero, 1);
  // Gives no answer, while the engagement queries on either side of it answer 0.
  Function_Add("ads_engagement_launch", F_Nothing, 1);
  Function_Add("ads_engagement_active", F_AnswerZero, 1);
  Function_Add("ads_setup", F_ReadFirstString, 2);
  Function_Add("ads_set_reward_callback", F_Nothing, 1);
  Function_Add("clickable_add", F_Nothing, 6);
  Function_Add("clickable_add_ext", F_Nothing, 8);
  Function_Add("clickable_change", F_Nothing, 4);
  Function_Add("clickable_change_ext", F_Nothing, 5);
  Function_Add("clickable_delete", F_Nothing, 1);
  Function_Add("clickable_exists", F_Nothing, 1);
  Function_Add("clickable_set_style", F_Nothing, 2);
}

// analytics_event takes just the name. The extended form accepts any count because the number of
// pairs varies; F_AnalyticsEventExt works it out from argc.
void Platform_RegisterAnalyticsRows() {
  Function_Add("analytics_event", F_ReadFirstString, 1);
  Function_Add("analytics_event_ext", F_AnalyticsEventExt, FUNCTION_ARGS_ANY);
}

// Names with a single text argument each get an instance of F_WinPhoneOneString with their own
// usage text, so the name in the row and the one in the text must be kept in step. The others use
// F_WinPhoneNotice, which checks nothing.
void Platform_RegisterWinPhoneRows() {
  Function_Add("winphone_tile_title", F_WinPhoneOneString<kTileTitle>, 1);
  Function_Add("winphone_tile_count", F_WinPhoneNotice, 1);
  Function_Add("winphone_tile_back_title", F_WinPhoneOneString<kTileBackTitle>, 1);
  Function_Add("winphone_tile_back_content", F_WinPhoneOneString<kTileBackContent>, 1);
  Function_Add("winphone_tile_back_content_wide", F_WinPhoneOneString<kTileBackContentWide>, 1);
  Function_Add("winphone_tile_front_image", F_WinPhoneOneString<kTileFrontImage>, 1);
  Function_Add("winphone_tile_front_image_small", F_WinPhoneOneString<kTileFrontImageSmall>, 1);
  Function_Add("winphone_tile_front_image_wide", F_WinPhoneOneString<kTileFrontImageWide>, 1);
  Function_Add("winphone_tile_back_image", F_WinPhoneOneString<kTileBackImage>, 1);
  Function_Add("winphone_tile_back_image_wide", F_WinPhoneOneString<kTileBackImageWide>, 1);
  Function_Add("winphone_tile_background_color", F_WinPhoneNotice, 1);
  Function_Add("winphone_tile_background_colour", F_WinPhoneNotice, 1);
  Function_Add("winphone_tile_icon_image", F_WinPhoneOneString<kTileIconImage>, 1);
  Function_Add("winphone_tile_small_icon_image", F_WinPhoneOneString<kTileSmallIconImage>, 1);
  Function_Add("winphone_tile_wide_content", F_WinPhoneNotice, 2);
  // Any count is let through here so that F_WinPhoneCycleImages can apply its own limit of nine
  // and print its usage line.
  Function_Add("winphone_tile_cycle_images", F_WinPhoneCycleImages, FUNCTION_ARGS_ANY);
  Function_Add("winphone_tile_small_background_image", F_WinPhoneOneString<kTileSmallBackground>, 1);
}

// std::size works on the array itself and gives its row count at compile time, so the length can't
// drift from the table. It would not compile on a plain pointer.
void Platform_RegisterGenericStubRows() { AddAll(kGenericRows, std::size(kGenericRows), F_AnswerMinusOne); }

// Two instances of F_Notice, one for each table; they differ only in the text printed.
void Platform_RegisterWin8Rows() {
  AddAll(kWin8Rows, std::size(kWin8Rows), F_Notice<kWin8, kAnswerZero, false>);
  AddAll(kUwpRows, std::size(kUwpRows), F_Notice<kUwp, kAnswerZero, false>);
}

// Only push_local_notification tells the developer that push is unsupported; the five names in the
// table answer -1 silently.
void Platform_RegisterPushRows() {
  Function_Add("push_local_notification", F_Notice<kPush, kAnswerZero, false>, 4);
  AddAll(kPushMinusOneRows, std::size(kPushMinusOneRows), F_AnswerMinusOne);
}
