// The save and settings files: "/save.ini" (progress of every level and two game-wide
// choices) and "/settings.ini" (audio, display and interface settings), in the player's
// folder inside the save area, both in the runner's ini format.
#include <algorithm>
#include <cmath>
#include <string>

#include "kit/kit.h"
#include "scripts.h"
#include "tables/texts.h"

using namespace kit;

namespace {

// Keeps the game's progress and settings in two ini files, moving them between the globals and
// disk. Save writes both files in one go; Load hands each file that exists to LoadSave or
// LoadSettings, which limit the numbers they read before storing them. Most reads pass the present
// global as the default, so a missing key changes nothing, and the start values must therefore be
// in place before Load runs. The runner holds one ini file open at a time, so each open is paired
// with a close before the next. SaveLocation chooses the folder for all of them.
constexpr const char* kSaveWarning =
    "This file contains your save data for Glimmerfold. If you delete or move it, you might have to start over!";
constexpr const char* kSettingsWarning =
    "This file contains your settings data for Glimmerfold. If you have issues with the game, try deleting this "
    "file to return to the default settings.";

// The version text of an older save file names its backup copy: only file-name-safe
// characters are kept, so a crafted version cannot reach outside the player's folder.
constexpr size_t kVersionTagMax = 32;
// Stands in for a version with no usable characters or with more than kVersionTagMax of them.
constexpr const char* kUnknownVersion = "unknown";

// Drops unwanted characters instead of replacing them: "2.1 beta/3" becomes "2.1beta3". Path
// separators are never kept, so the result is always a single name part.
std::string SafeVersionTag(const std::string& version) {
  std::string tag;
  for (char c : version) {
    const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
                      c == '_' || c == '-';
    if (keep) tag += c;
  }
  // The length is checked after filtering, and a long tag is replaced whole, not cut short.
  if (tag.empty() || tag.size() > kVersionTagMax) return kUnknownVersion;
  return tag;
}

// An on/off value as stored: exactly 0 or 1.
double OnOff(const RValue& v) { return std::clamp(std::nearbyint(RValue_ToReal(&v)), 0.0, 1.0); }

// std::clamp requires low to be no greater than high, so callers that compute a bound must ensure
// this.
double Clamped(const Value& v, double low, double high) { return std::clamp(v.Real(), low, high); }

// The folder comes without a trailing slash, so file has to begin with one: "user-default" and
// "/save.ini" give "user-default/save.ini".
Value SavePath(CInstance* self, CInstance* other, const char* file) {
  return join(controller::SaveLocation(self, other), file);
}

}  // namespace

namespace controller {

// With Steam started, "user-" followed by the signed-in account's id, so each account
// keeps its own files; without Steam every player shares one.
std::string SaveLocation(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_get_save_location);
  if (call(b_steam_initialised, self, other).Real() > 0.5)
    return text(join("user-", call(b_steam_get_user_account_id, self, other)));
  return "user-default";
}

// A stored number other than the current one flips the value.
double LoadBoolSetting(CInstance* self, CInstance* other, const std::string& section, const std::string& key,
                       double current) {
  GAME_FUNCTION_AS(twl_Script_load_bool_setting);
  // With current as the default, a missing key reads as no difference and the setting stays as it
  // is.
  const double stored = call(b_ini_read_real, self, other, section, key, current).Real();
  // The stored number itself is never returned. With current 1, a stored 0 gives 0, and so does a
  // stored 7; a difference within 1e-5 counts as equal.
  if (std::fabs(stored - current) > 1e-5) return truthy(current) ? 0 : 1;
  return current;
}

void Save(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_save);
  // Autoplay leaves both files untouched, settings included, just as SaveScore records nothing
  // then.
  if (puzzle::IsAutoplaying()) return;
  call(b_ini_open, self, other, SavePath(self, other, "/save.ini"));
  call(b_ini_write_string, self, other, "Warning", "Please note", kSaveWarning);
  call(b_ini_write_string, self, other, "Version", "Version", kGameVersion);
  const Value list = global(v_illusionlist);
  for (int32_t i = 0; i != list.Length(); ++i) {
    const int32_t room = list.At(i).I32();
    // Sections are keyed by room name, so an entry still finds its level if the room numbers
    // change. LoadSave must build the same key.
    const Value name = call(b_room_get_name, self, other, room);
    call(b_ini_write_real, self, other, name, "Completed", global(v_completed).At(room));
    call(b_ini_write_real, self, other, name, "Progress", global(v_progress).At(room));
  }
  call(b_ini_write_real, self, other, "Settings", "Difficulty", global(v_diffmultiplier));
  call(b_ini_write_real, self, other, "Settings", "UnlockAll", OnOff(global(v_set_unlock_all)));
  call(b_ini_write_real, self, other, "Misc", "VisitedSideB", OnOff(global(v_visited_side_b)));
  // Closing is what commits the ini text to disk, and it must happen before the settings file is
  // opened.
  call(b_ini_close, self, other);

  call(b_ini_open, self, other, SavePath(self, other, "/settings.ini"));
  call(b_ini_write_string, self, other, "Warning", "Please note", kSettingsWarning);
  call(b_ini_write_string, self, other, "Version", "Version", kGameVersion);
  call(b_ini_write_real, self, other, "Settings", "Mute", OnOff(global(v_set_audio)));
  call(b_ini_write_real, self, other, "Settings", "Cursor", OnOff(global(v_set_cursor)));
  // Asked of the window itself, as no global holds the fullscreen state here.
  call(b_ini_write_real, self, other, "Settings", "Fullscreen", OnOff(call(b_window_get_fullscreen, self, other)));
  call(b_ini_write_real, self, other, "Settings", "DisplayNumbers", OnOff(global(v_showids)));
  call(b_ini_write_real, self, other, "Settings", "DarkMode", OnOff(global(v_darkmode)));
  // These four are written as they stand; the limits are applied in LoadSettings when they are
  // read back.
  call(b_ini_write_real, self, other, "Settings", "Music", global(v_set_musicvolume));
  call(b_ini_write_real, self, other, "Settings", "SFX", global(v_set_sfxvolume));
  call(b_ini_write_real, self, other, "Settings", "Brightness", global(v_brightness));
  call(b_ini_write_real, self, other, "Settings", "Zoom", global(v_zoompercentage));
  call(b_ini_close, self, other);
}

}  // namespace controller

namespace {

void LoadSave(CInstance* self, CInstance* other, const Value& path) {
  call(b_ini_open, self, other, path);
  // A reference to the instance variable, so the assignment below also leaves the version on the
  // controller.
  Ref pastversion = var(self, v_pastversion);
  // A file without a version entry counts as current and so gets no backup.
  pastversion = call(b_ini_read_string, self, other, "Version", "Version", kGameVersion);
  show_debug_message(join("Past version: ", pastversion));
  if (text(pastversion) != kGameVersion) {
    const std::string backup = "/save-backup-v" + SafeVersionTag(text(pastversion)) + ".ini";
    // The copy is made before anything is written, so it holds the file as the other version left
    // it. The next Save stamps the current version, after which this branch is no longer taken.
    // Version "1.0" goes to "/save-backup-v1.0.ini".
    call(b_file_copy, self, other, path, SavePath(self, other, backup.c_str()));
  }
  const Value list = global(v_illusionlist);
  const double pointstowin = global(v_pointstowin).Real();
  for (int32_t i = 0; i != list.Length(); ++i) {
    const int32_t room = list.At(i).I32();
    const Value name = call(b_room_get_name, self, other, room);
    const Value done = call(b_ini_read_real, self, other, name, "Completed", global(v_completed).At(room));
    // -2 means not completed to CountCompletedDifficulties, and any other value counts as
    // completed, so the range must keep -2 reachable.
    global(v_completed).Elem(room) = Clamped(done, -2, 0);
    const Value progress = call(b_ini_read_real, self, other, name, "Progress", global(v_progress).At(room));
    // One point short of the full score: with 10 points per step and 5 steps the limit is 49,
    // which counts as 4 beaten steps. Progress from the file alone can thus never count a whole
    // level as beaten; only "Completed" does that. The product must be at least 1 for the clamp to
    // be valid.
    const double most = pointstowin * global(v_difficulties).At(room).Real() - 1;
    global(v_progress).Elem(room) = Clamped(progress, 0, most);
  }
  global(v_diffmultiplier) =
      Clamped(call(b_ini_read_real, self, other, "Settings", "Difficulty", global(v_diffmultiplier)), 0.5, 2);
  global(v_set_unlock_all) =
      controller::LoadBoolSetting(self, other, "Settings", "UnlockAll", global(v_set_unlock_all).Real());
  // Must follow the loop, because the count is taken from the completed and progress values just
  // loaded.
  global(v_prevdiffcompleted) = controller::CountCompletedDifficulties();
  // Compares the count alone, so UnlockAll does not mark endless mode as visited.
  if (ge(global(v_prevdiffcompleted), global(v_endlessunlocked))) global(v_visitedendless) = 1;
  global(v_visited_side_b) =
      controller::LoadBoolSetting(self, other, "Misc", "VisitedSideB", global(v_visited_side_b).Real());
  show_debug_message("Save file loaded");
  call(b_ini_close, self, other);
}

void LoadSettings(CInstance* self, CInstance* other, const Value& path) {
  call(b_ini_open, self, other, path);
  // Ties an ini key to its global and the range it may take. A new numeric setting needs a row
  // here and a matching write in Save under the same key.
  struct Range {
    const char* key;
    const GameVarRef& var;
    double low, high;
  };
  const Range ranges[] = {{"Music", v_set_musicvolume, 0, 1},
                          {"SFX", v_set_sfxvolume, 0, 1},
                          {"Brightness", v_brightness, -0.5, 0.5},
                          {"Zoom", v_zoompercentage, 0, 1}};
  for (const Range& r : ranges) {
    global(r.var) = Clamped(call(b_ini_read_real, self, other, "Settings", r.key, global(r.var)), r.low, r.high);
  }
  // Can only switch fullscreen on; a stored 0 or a missing key leaves the window as it is.
  if (call(b_ini_read_real, self, other, "Settings", "Fullscreen", 0).Real() > 0.5) {
    call(b_window_set_fullscreen, self, other, 1);
  }
  struct Switch {
    const char* key;
    const GameVarRef& var;
  };
  // The keys must match those Save writes. Each current value is the start value that
  // LoadBoolSetting keeps or flips.
  const Switch switches[] = {
      {"DisplayNumbers", v_showids}, {"Mute", v_set_audio}, {"Cursor", v_set_cursor}, {"DarkMode", v_darkmode}};
  for (const Switch& s : switches) {
    global(s.var) = controller::LoadBoolSetting(self, other, "Settings", s.key, global(s.var).Real());
  }
  show_debug_message("Settings file loaded");
  call(b_ini_close, self, other);

  // Storing the globals is not enough, so the settings are applied here, once all of them are read
  // and the ini file is closed.
  settings::ApplyCursor(self, other);
  settings::ApplyMute(self, other);
  settings::ApplyMusicVolume(self, other, global(v_set_musicvolume).Real());
  settings::ApplyEffectsVolume(self, other, global(v_set_sfxvolume).Real());
  settings::RestartRescaling(5);
  // Set whenever a settings file was found, whatever it contained.
  global(v_visitedsettings) = 1;
}

}  // namespace

namespace controller {

// Reads both files once at start-up; a missing file leaves the start values standing.
void Load(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_load);
  const Value save = SavePath(self, other, "/save.ini");
  // The two files are tested separately, so either may be missing without affecting the other.
  if (truthy(call(b_file_exists, self, other, save))) LoadSave(self, other, save);
  const Value settings = SavePath(self, other, "/settings.ini");
  if (truthy(call(b_file_exists, self, other, settings))) LoadSettings(self, other, settings);
}

// Keeps a copy of the save file, deletes it and restarts the controller; the settings
// stay.
void DeleteSaveFile(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_delete_save_file);
  // Bound to the controller variable, so the folder name stays in v_steamid after the call.
  Ref folder = var(self, v_steamid);
  folder = Value(SaveLocation(self, other));
  const Value save = join(folder, "/save.ini");
  if (truthy(call(b_file_exists, self, other, save))) {
    // The copy has to come before the delete, or there would be nothing left to keep.
    call(b_file_copy, self, other, save, join(folder, "/deletedSave.ini"));
    call(b_file_delete, self, other, save);
  }
  // Runs even when no save file was found, so the controller is destroyed either way.
  with(self, other, o_KORVATEL, [&](CInstance* s, CInstance*) { instance_destroy(s); });
}

}  // namespace controller

RValue& twl_Script_get_save_location(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, Value(controller::SaveLocation(self, other)));
}

// (section, key, current)
RValue& twl_Script_load_bool_setting(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  // All three arguments are read, so a script caller must pass the current value as well.
  return ret(result, controller::LoadBoolSetting(self, other, text(arg[0]), text(arg[1]), arg.Real(2)));
}

// Returns 0 even when autoplay made Save skip the writing, so the result says nothing about
// success.
RValue& twl_Script_save(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  controller::Save(self, other);
  return ret(result, 0);
}

// The result is 0 whether both files, one or neither was found.
RValue& twl_Script_load(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  controller::Load(self, other);
  return ret(result, 0);
}

RValue& twl_Script_delete_save_file(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  controller::DeleteSaveFile(self, other);
  return ret(result, 0);
}
