// The player's bindings on disk, "keymap.ini" in the player's folder, and the rule by
// which the key-map menu adds one input to an action or takes it off again. Sections
// "Key<a>" and "Ctr<a>" hold slot s of action a under key "s"; slot 0, the basic binding,
// is never written. The file is the player's to edit, so what is read back is checked:
// only key codes 2..255 and pad codes -23..0, whole numbers, rows 0..6, at most eight
// player slots, none twice and none of the basic codes; whatever is dropped is logged.
#include <cmath>
#include <string>

#include "game_input.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kMaxBindings = 9;       // slots 0 .. 8
constexpr int32_t kFileRows = 10;         // sections a save clears: Key0..Key9, Ctr0..Ctr9
constexpr const char* kVersion = "2.0.2.0";

enum Change : int32_t { kAdded = 1, kRemoved = 2, kElsewhere = 3, kLocked = 4, kFull = 5 };

std::string KeymapPath(CInstance* self, CInstance* other) {
  return text(call(twl_Script_get_save_location, self, other)) + "/keymap.ini";
}

void Log(CInstance* self, CInstance* other, const Value& code, int32_t change) {
  call(twl_Script_mapping_log, self, other, code, change);
}

void Sound(CInstance* self, CInstance* other, int32_t sound, double pitch) {
  call(twl_Script_sound_pitch, self, other, sound, 0, pitch, 1);
}

// The table without one cell; the row closes up behind it.
Value WithoutCell(const Value& table, int32_t row, int32_t slot) {
  Value out = Value::Array();
  const int32_t rows = table.Height();
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t n = input::RowLength(table, r);
    int32_t to = 0;
    for (int32_t s = 0; s < n; ++s) {
      if (r == row && s == slot) continue;
      out.Elem(r, to++) = table.At(r, s);
    }
  }
  return out;
}

// Whether a code read from the file may be bound: a whole number in its table's range.
bool ValidCode(bool pads, double v) {
  if (!std::isfinite(v) || v != std::floor(v)) return false;
  return pads ? (v >= -23 && v <= 0) : (v >= 2 && v <= 255);
}

bool InTable(const Value& table, double code) {
  for (int32_t r = 0; r < table.Height(); ++r)
    for (int32_t s = 0; s < input::RowLength(table, r); ++s)
      if (table.At(r, s).Real() == code) return true;
  return false;
}

// Reads the player slots of one section into `table`, slot 1 up to the first missing one.
void LoadSection(CInstance* self, CInstance* other, const GameVarRef& table, const char* prefix, int32_t row,
                 bool pads) {
  const std::string section = prefix + std::to_string(row);
  int32_t next = input::RowLength(global(table), row);
  if (next < 1) next = 1;
  for (int32_t s = 1;; ++s) {
    const std::string slot = std::to_string(s);
    if (!truthy(call(b_ini_key_exists, self, other, section, slot))) break;
    const double v = call(b_ini_read_real, self, other, section, slot, 0).Real();
    const char* why = nullptr;
    if (row >= input::kActionCount) {
      why = "no such action";
    } else if (s >= kMaxBindings) {
      why = "more than 8 player bindings";
    } else if (!ValidCode(pads, v)) {
      why = pads ? "not a pad code" : "not a key code";
    } else if (InTable(global(table), v)) {
      why = "already bound";
    }
    if (why) {
      show_debug_message(join("keymap.ini: dropped ", section, " ", slot, " = ", Value(v), " (", why, ")"));
      continue;
    }
    global(table).Elem(row, next++) = v;
  }
}

void SaveTable(CInstance* self, CInstance* other, const Value& table, const char* prefix) {
  for (int32_t a = 0; a < table.Height(); ++a) {
    const std::string section = prefix + std::to_string(a);
    const int32_t n = input::RowLength(table, a);
    for (int32_t s = 1; s < n; ++s)
      call(b_ini_write_real, self, other, section, std::to_string(s), table.At(a, s));
  }
}

}  // namespace

// (bindings, code, action): the table with the input added to the action, taken off it
// when it is already one of the action's player bindings, or unchanged when it is
// refused (a basic binding, another action's, or the action is full). The outcome goes to
// the caller's `lastkey` and `lastchange` and is heard.
GAME_SCRIPT(twl_Script_mapping_change) {
  GAME_FUNCTION();
  Args arg(argc, args);
  Value table = arg[0];
  const Value code = arg[1];
  const int32_t action = arg.I32(2);
  for (int32_t u = 0; u < table.Height(); ++u) {
    const int32_t n = input::RowLength(table, u);
    for (int32_t s = 0; s < n; ++s) {
      if (!eq(table.At(u, s), code)) continue;
      if (s == 0) {
        show_debug_message("Cannot change this key, it's locked.");
        Log(self, other, code, kLocked);
        Sound(self, other, input::kSndRefused, 1);
        return ret(result, table);
      }
      if (u != action) {
        show_debug_message(join(code, " is already mapped elsewhere"));
        Log(self, other, code, kElsewhere);
        Sound(self, other, input::kSndRefused, 1);
        return ret(result, table);
      }
      Value out = WithoutCell(table, u, s);
      show_debug_message(join(u, "-", s, ": ", code, " removed from array."));
      show_debug_message(join(code, "is already mapped to this button, will be removed"));
      show_debug_message(join(out));
      Log(self, other, code, kRemoved);
      Sound(self, other, input::kSndConfirm, 0.8);
      return ret(result, out);
    }
  }
  const int32_t n = input::RowLength(table, action);
  if (n < kMaxBindings) {
    table.Elem(action, n) = code;
    show_debug_message(join("Added key in pos: ", n));
    Sound(self, other, input::kSndConfirm, 1);
    Log(self, other, code, kAdded);
  } else {
    show_debug_message(join("Cannot add input ", code, ", max reached."));
    Sound(self, other, input::kSndRefused, 1);
    Log(self, other, code, kFull);
  }
  return ret(result, table);
}

// Writes every player binding. All the sections a file can hold are cleared first, so a
// binding taken off (or a row that is gone) leaves nothing stale behind.
GAME_SCRIPT(twl_Script_mapping_save) {
  GAME_FUNCTION();
  call(b_ini_open, self, other, KeymapPath(self, other));
  for (const char* prefix : {"Key", "Ctr"})
    for (int32_t a = 0; a < kFileRows; ++a)
      call(b_ini_section_delete, self, other, prefix + std::to_string(a));
  SaveTable(self, other, global(v_key), "Key");
  SaveTable(self, other, global(v_ctr), "Ctr");
  call(b_ini_write_string, self, other, "Version", "Version", kVersion);
  // The file's text comes back only when it was stored (not on a full disk, say).
  if (text(call(b_ini_close, self, other)).empty()) show_debug_message("Keymaps not saved: keymap.ini could not be written");
  else show_debug_message("Keymaps saved");
  return ret(result, 0);
}

// The bindings from the file over the basic ones; without a file, the defaults, saved.
GAME_SCRIPT(twl_Script_mapping_load) {
  GAME_FUNCTION();
  const std::string path = KeymapPath(self, other);
  if (!truthy(call(b_file_exists, self, other, path))) {
    call(twl_Script_key_defaultmap, self, other);
    call(twl_Script_mapping_save, self, other);
    return ret(result, 0);
  }
  call(b_ini_open, self, other, path);
  for (int32_t a = 0; a < kFileRows; ++a) {
    LoadSection(self, other, v_key, "Key", a, false);
    LoadSection(self, other, v_ctr, "Ctr", a, true);
  }
  call(b_ini_close, self, other);
  return ret(result, 0);
}

// (code, change): the outcome of the last change, for the menu's state icons.
GAME_SCRIPT(twl_Script_mapping_log) {
  GAME_FUNCTION();
  Args arg(argc, args);
  var(self, v_lastkey) = arg[0];
  var(self, v_lastchange) = arg[1];
  var(self, v_animscale) = 4;
  return ret(result, 0);
}
