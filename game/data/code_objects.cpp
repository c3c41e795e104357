// Code units, scripts, the game-start list and the objects' events, all from the rows of
// the function table.
#include <cstdlib>
#include <cstring>
#include <string>

#include "datafile/chunk_objt.h"
#include "datafile/writer.h"
#include "game_data.h"
#include "gamedata/code_table.h"
#include "tables/objects.h"

namespace datagen {

namespace {

constexpr const char* kScriptPrefix = "twl_Script_";
constexpr const char* kObjectPrefix = "twl_Object_";
constexpr const char* kGameStartPrefix = "twl_GlobalScript_";

// compare clamps the length, so a string shorter than the prefix, even an empty one, simply comes
// out unequal.
bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

struct EventName {
  const char* name;
  int32_t type;
};
const EventName kEventNames[] = {
    {"Create", datafile::kEvCreate},   {"Destroy", datafile::kEvDestroy},   {"Alarm", datafile::kEvAlarm},
    {"Step", datafile::kEvStep},       {"Collision", datafile::kEvCollision}, {"Keyboard", datafile::kEvKeyboard},
    {"Mouse", datafile::kEvMouse},     {"Other", datafile::kEvOther},       {"Draw", datafile::kEvDraw},
    {"KeyPress", datafile::kEvKeyPress}, {"KeyRelease", datafile::kEvKeyRelease}, {"CleanUp", datafile::kEvCleanUp},
    {"PreCreate", datafile::kEvPreCreate},
};

// "<object>_<Event>_<number>" after the prefix: the object whose name is the longest that
// fits (object names hold underscores), the event type and number.
bool ParseEventRow(const std::string& row, int32_t* object, int32_t* type, int32_t* number) {
  // The caller must have checked the object prefix already; it is cut off here without another
  // look.
  const std::string rest = row.substr(std::strlen(kObjectPrefix));
  size_t best = 0;
  *object = -1;
  for (int32_t i = 0; i < kGameObjectCount; ++i) {
    const std::string name = GameObject_Spec(i).name;
    // Matching the underscore as well keeps a name from fitting part of a longer word. With
    // objects obj_a and obj_a_b, the tail obj_a_b_Step_0 fits both, and the longer name wins
    // whatever their table order.
    if (name.size() > best && rest.compare(0, name.size() + 1, name + "_") == 0) {
      best = name.size();
      *object = i;
    }
  }
  if (*object < 0) return false;
  const std::string event = rest.substr(best + 1);
  // Splitting at the last underscore isolates the number: Step_0 gives Step and 0.
  const size_t cut = event.rfind('_');
  if (cut == std::string::npos || cut + 1 >= event.size()) return false;
  const std::string kind = event.substr(0, cut);
  char* end = nullptr;
  const long n = std::strtol(event.c_str() + cut + 1, &end, 10);
  // strtol has to consume the whole tail: Alarm_3x stops at the x and Alarm_-1 comes out negative,
  // so both are refused.
  if (*end != 0 || n < 0) return false;
  for (const EventName& e : kEventNames) {
    if (kind == e.name) {
      *type = e.type;
      *number = int32_t(n);
      return true;
    }
  }
  return false;
}

}  // namespace

bool WriteCode(datafile::DataFileWriter& w, const GameCodeTable& table, std::vector<std::string>* rows,
               std::string* error) {
  rows->clear();
  for (int32_t i = 0; i < table.functionCount; ++i) {
    const GameCodeRow& row = table.functions[i];
    // The two negations are equal when both pointers are null or both are set, so either case is
    // refused.
    if (!row.name || (!row.code == !row.script)) {
      *error = "function-table row " + std::to_string(i) + " needs a name and exactly one function";
      return false;
    }
    const std::string name = row.name;
    const bool script = StartsWith(name, kScriptPrefix);
    if (script != (row.script != nullptr)) {
      *error = "function-table row " + name + ": scripts, and only scripts, take arguments and a result";
      return false;
    }
    // Each accepted row adds one code unit, so a unit's index equals i. Script, game-start and
    // event records refer to code by that number, and skipping a row here would shift them.
    w.addCode(name);
    rows->push_back(name);
    if (script) w.addScript(name.substr(std::strlen(kScriptPrefix)), uint32_t(i));
    if (StartsWith(name, kGameStartPrefix)) w.addGlobalInit(uint32_t(i));
  }
  return true;
}

bool WriteObjects(datafile::DataFileWriter& w, const std::vector<std::string>& rows, std::string* error) {
  std::vector<datafile::ObjectRecord> objects(kGameObjectCount);
  for (int32_t i = 0; i < kGameObjectCount; ++i) {
    const GameObjectSpec& s = GameObject_Spec(i);
    datafile::ObjectRecord& o = objects[size_t(i)];
    o.name = s.name;
    // Any negative sprite index becomes the same all-ones word.
    o.spriteWord = s.sprite >= 0 ? uint32_t(s.sprite) : 0xFFFFFFFFu;
    o.mask = s.mask;
    o.parent = s.parent;
    o.persistent = s.persistent;
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    // Rows without the object prefix are passed over; a row that has it but does not parse is an
    // error.
    if (!StartsWith(rows[r], kObjectPrefix)) continue;
    int32_t object = -1, type = 0, number = 0;
    if (!ParseEventRow(rows[r], &object, &type, &number)) {
      *error = "function-table row " + rows[r] + " names no object event";
      return false;
    }
    objects[size_t(object)].events.push_back({type, number, int32_t(r)});
  }
  // Objects go to the writer in index order, once their event lists are complete; a bad row
  // returns before any is added.
  for (const datafile::ObjectRecord& o : objects) datafile::AddObject(w, o);
  return true;
}

}  // namespace datagen
