// The player's bindings on disk, "keymap.ini" in the player's folder, and the rule by
// which the key-map menu adds one input to an action or takes it off again. Sections
// "Key<a>" and "Ctr<a>" hold slot s of action a under key "s"; slot 0, the basic binding,
// is never written. The file is the player's to edit, and what it holds is taken as it
// stands (whole numbers, rows 0 to 9), with one bound: a row's slots stop where the
// array's column range ends, so a long section cannot spill into the next action's row.
// Codes no key or button has are harmless: the key checks read them as never held.
#include <cmath>
#include <string>

#include "game_input.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kMaxBindings = 9;  // slots 0 .. 8 through rebinding
constexpr int32_t kFileRows = 10;    // sections a load reads: Key0..Key9, Ctr0..Ctr9
constexpr const char* kVersion = "2.0.2.0";

enum Change : int32_t { kAdded = 1, kRemoved = 2, kElsewhere = 3, kLocked = 4, kFull = 5 };

std::string KeymapPath(CInstance* self, CInstance* other) {
  return controller::SaveLocation(self, other) + "/keymap.ini";
}

void Log(CInstance* self, CInstance* other, double code, int32_t change) {
  input::LogBindingChange(self, code, change);
}

void Sound(CInstance* self, CInstance* other, int32_t sound, double pitch) {
  controller::PlaySound(self, other, sound, 0, pitch, 1);
}

// Reads slot 1 up of one section into row `row` of the table, each at its own slot, up
// to the first missing slot number.
void LoadSection(CInstance* self, CInstance* other, const GameVarRef& table, const char* prefix, int32_t row) {
  const std::string section = prefix + std::to_string(row);
  for (int32_t s = 1;; ++s) {
    const std::string slot = std::to_string(s);
    if (!truthy(call(b_ini_key_exists, self, other, section, slot))) break;
    if (s >= ARRAY_ROW_STRIDE) {
      // Slot s would be a cell of the next row: the rest of the section is not read.
      show_debug_message(join("keymap.ini: ", section, " holds more slots than a row has; read up to ", s - 1));
      break;
    }
    global(table).Elem(row, s) = std::floor(call(b_ini_read_real, self, other, section, slot, 0).Real());
  }
}

// Each row of the table replaces its own section; sections of other rows stay as they are.
void SaveTable(CInstance* self, CInstance* other, const Value& table, const char* prefix) {
  for (int32_t a = 0; a < table.Height(); ++a) {
    const std::string section = prefix + std::to_string(a);
    call(b_ini_section_delete, self, other, section);
    const int32_t n = input::RowLength(table, a);
    for (int32_t s = 1; s < n; ++s)
      call(b_ini_write_real, self, other, section, std::to_string(s), table.At(a, s));
  }
}

}  // namespace

// The input is taken off the action when it is already one of the action's player
// bindings, and refused when it is a basic binding, another action's, or the action is
// full. The outcome goes to the caller's `lastkey` and `lastchange` and is heard.
Value input::ChangeBinding(CInstance* self, CInstance* other, Value table, double code, int32_t action) {
  GAME_FUNCTION_AS(twl_Script_mapping_change);
  for (int32_t u = 0; u < table.Height(); ++u) {
    const int32_t n = input::RowLength(table, u);
    for (int32_t s = 0; s < n; ++s) {
      if (!eq(table.At(u, s), code)) continue;
      if (s == 0) {
        show_debug_message("Cannot change this key, it's locked.");
        Log(self, other, code, kLocked);
        Sound(self, other, Snd::Miss, 1);
        return table;
      }
      if (u != action) {
        show_debug_message(join(code, " is already mapped elsewhere"));
        Log(self, other, code, kElsewhere);
        Sound(self, other, Snd::Miss, 1);
        return table;
      }
      // Every cell holding the code goes, so a code a hand-edited file bound twice is
      // taken off wherever it was.
      const Value out = controller::ArrayRemove2D(table, code);
      show_debug_message(join(code, "is already mapped to this button, will be removed"));
      show_debug_message(join(out));
      Log(self, other, code, kRemoved);
      Sound(self, other, Snd::Click, 0.8);
      return out;
    }
  }
  const int32_t n = input::RowLength(table, action);
  if (n < kMaxBindings) {
    table.Elem(action, n) = code;
    show_debug_message(join("Added key in pos: ", n));
    Sound(self, other, Snd::Click, 1);
    Log(self, other, code, kAdded);
  } else {
    show_debug_message(join("Cannot add input ", code, ", max reached."));
    Sound(self, other, Snd::Miss, 1);
    Log(self, other, code, kFull);
  }
  return table;
}
// (bindings, code, action)
RValue& twl_Script_mapping_change(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  Value table = arg[0];
  const double code = arg.Real(1);
  const int32_t action = arg.I32(2);
  return ret(result, input::ChangeBinding(self, other, std::move(table), code, action));
}

// Writes every player binding. Each row's section is cleared before it is written, so a
// binding taken off leaves nothing stale behind; sections the tables have no row for (a
// player's own additions) are kept.
void input::SaveBindings(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_mapping_save);
  call(b_ini_open, self, other, KeymapPath(self, other));
  SaveTable(self, other, global(v_key), "Key");
  SaveTable(self, other, global(v_ctr), "Ctr");
  call(b_ini_write_string, self, other, "Version", "Version", kVersion);
  // The file's text comes back only when it was stored (not on a full disk, say).
  if (text(call(b_ini_close, self, other)).empty()) show_debug_message("Keymaps not saved: keymap.ini could not be written");
  else show_debug_message("Keymaps saved");
}
RValue& twl_Script_mapping_save(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  input::SaveBindings(self, other);
  return ret(result, 0);
}

// The bindings from the file over the basic ones; without a file, the defaults, saved.
void input::LoadBindings(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_mapping_load);
  const std::string path = KeymapPath(self, other);
  if (!truthy(call(b_file_exists, self, other, path))) {
    SetDefaultBindings();
    SaveBindings(self, other);
    return;
  }
  call(b_ini_open, self, other, path);
  for (int32_t a = 0; a < kFileRows; ++a) {
    LoadSection(self, other, v_key, "Key", a);
    LoadSection(self, other, v_ctr, "Ctr", a);
  }
  call(b_ini_close, self, other);
}
RValue& twl_Script_mapping_load(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  input::LoadBindings(self, other);
  return ret(result, 0);
}

void input::LogBindingChange(CInstance* self, double code, int32_t change) {
  GAME_FUNCTION_AS(twl_Script_mapping_log);
  var(self, v_lastkey) = code;
  var(self, v_lastchange) = change;
  var(self, v_animscale) = 4;
}
// (code, change)
RValue& twl_Script_mapping_log(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  input::LogBindingChange(self, arg.Real(0), arg.I32(1));
  return ret(result, 0);
}
