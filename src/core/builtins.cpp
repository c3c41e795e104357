// The builtin function registry and the typed argument getters.
#include "core/builtins.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/extension_functions.h"
#include "core/loaded_game.h"
#include "core/rvalue.h"
#include "core/rvalue_internal.h"
#include "core/script_objects.h"

BuiltinTable g_BuiltinTable;
uint32_t g_BuiltinChanges = 0;
const BuiltinFunctionRow* g_BuiltinCurrent = nullptr;

namespace {

// References to the exported globals, so the code here and the inline readers in the header see
// the same table and current row.
BuiltinTable& g_table = g_BuiltinTable;
const BuiltinFunctionRow*& g_current = g_BuiltinCurrent;

// Spare rows added at each growth, so that adding extra rows one by one seldom reallocates.
constexpr int32_t kGrowRows = 500;

struct ListedName {
  const char* name;
  BuiltinGames games;
  bool held;  // a second row of an earlier name: numbered, never bound or found
};

// The name list is included as data: each macro there expands to one entry, so the order of the
// lines in that header decides the identifiers. Inserting a name in the middle shifts the
// identifiers of the names after it.
constexpr ListedName kListed[] = {
#define BUILTIN_NAME(name) {#name, BUILTIN_GAMES_ALL, false},
#define BUILTIN_NAME_LEGACY(name) {#name, BUILTIN_GAMES_LEGACY, false},
#define BUILTIN_NAME_VERSION2(name) {#name, BUILTIN_GAMES_VERSION2, false},
#define BUILTIN_NAME_TEXT(text, games) {text, games, false},
#define BUILTIN_NAME_HELD(text, games) {text, games, true},
#include "core/builtin_names.h"
#undef BUILTIN_NAME
#undef BUILTIN_NAME_LEGACY
#undef BUILTIN_NAME_VERSION2
#undef BUILTIN_NAME_TEXT
#undef BUILTIN_NAME_HELD
};
constexpr int32_t kListedCount = int32_t(sizeof kListed / sizeof kListed[0]);

// A numbering: the identifier of each listed name in one kind of game (-1 where it is no
// builtin of those games), and the names by identifier.
struct Numbering {
  // The two vectors are inverses: idOfListed has an entry for each listed name, listedOfId only
  // for names that belong to the numbering.
  std::vector<int32_t> idOfListed;
  std::vector<int32_t> listedOfId;
};

struct Names {
  // The keys are views of the string literals in kListed, which live as long as the program, so
  // nothing is copied.
  std::unordered_map<std::string_view, int32_t> listed;  // name -> place in the list
  Numbering legacy, version2, whole;
};

// Built once, on first use, with all three numberings made in one pass. For names A (all games), B
// (legacy), C (version 2), D (all), legacy gives A 0, B 1, D 2 with C at -1; version 2 gives A 0,
// C 1, D 2 with B at -1; the whole list gives 0 to 3.
const Names& ListedNames() {
  static const Names names = [] {
    Names n;
    n.listed.reserve(size_t(kListedCount));
    for (int32_t i = 0; i < kListedCount; ++i) {
      // A held entry stays out of the name index but still takes an identifier below, so the names
      // after it keep their numbers.
      if (!kListed[i].held) {
        [[maybe_unused]] const bool fresh = n.listed.emplace(kListed[i].name, i).second;
        assert(fresh && "a builtin name is listed twice");
      }
      for (bool v2 : {false, true}) {
        Numbering& numbering = v2 ? n.version2 : n.legacy;
        const bool in = kListed[i].games == BUILTIN_GAMES_ALL ||
                        kListed[i].games == (v2 ? BUILTIN_GAMES_VERSION2 : BUILTIN_GAMES_LEGACY);
        // The size before the push is the next free identifier, so this line has to run before the
        // one that appends to listedOfId.
        numbering.idOfListed.push_back(in ? int32_t(numbering.listedOfId.size()) : -1);
        if (in) numbering.listedOfId.push_back(i);
      }
      n.whole.idOfListed.push_back(i);
      n.whole.listedOfId.push_back(i);
    }
    return n;
  }();
  return names;
}

struct Registry {
  bool version2 = false;
  bool chosen = false;           // a game's kind chose the numbering; else the whole list
  bool laidOut = false;          // the listed rows are in the table
  int32_t listedRows = 0;        // how many of the rows are listed ones
  std::string faults;
};
Registry g_registry;

const Numbering& CurrentNumbering() {
  if (!g_registry.chosen) return ListedNames().whole;
  return g_registry.version2 ? ListedNames().version2 : ListedNames().legacy;
}

void Fault(const std::string& text) {
  g_registry.faults += text;
  g_registry.faults += '\n';
}

// Growing may move the table, so a row address taken before this call must not be used after it. A
// request for 1200 rows beyond the capacity allocates 1700. Rows can be moved as raw bytes because
// they hold only pointers and integers.
void Reserve(int32_t rows) {
  if (rows <= g_table.capacity) return;
  g_table.capacity = rows + kGrowRows;
  auto* grown = static_cast<BuiltinFunctionRow*>(
      std::realloc(g_table.rows, sizeof(BuiltinFunctionRow) * size_t(g_table.capacity)));
  if (!grown) std::abort();
  g_table.rows = grown;
}

// The row owns its copy of the name, which has to be released with String_Free when the row is
// dropped.
void SetRow(BuiltinFunctionRow& row, const char* name, BuiltinFunction function, int32_t argumentCount) {
  row.name = String_Duplicate(name);
  row.function = function;
  row.argumentCount = argumentCount;
  row.reserved = -1;
}

// Puts the current numbering's listed rows, unbound, ahead of the table's extra rows.
void LayOut() {
  // Runs once per numbering, at the first binding or extra row, so a numbering chosen before then
  // costs no table work.
  if (g_registry.laidOut) return;
  const Numbering& numbering = CurrentNumbering();
  const int32_t listed = int32_t(numbering.listedOfId.size());
  const int32_t extra = g_table.count;
  Reserve(listed + extra);
  std::memmove(static_cast<void*>(g_table.rows + listed), g_table.rows, sizeof(BuiltinFunctionRow) * size_t(extra));
  // A null function is what marks a row as unbound; the name is filled in already so that the row
  // can be reported.
  for (int32_t id = 0; id < listed; ++id) SetRow(g_table.rows[id], kListed[numbering.listedOfId[size_t(id)]].name, nullptr, 0);
  g_table.count = listed + extra;
  g_registry.listedRows = listed;
  g_registry.laidOut = true;
}

// Returns the place in the whole list, not an identifier: callers must translate it through
// idOfListed of the current numbering. -1 means the name is not listed.
int32_t ListedPlace(const char* name) {
  const auto& listed = ListedNames().listed;
  const auto found = listed.find(name);
  return found == listed.end() ? -1 : found->second;
}

}  // namespace

void Function_SetLayout(bool version2) {
  // The test of chosen matters for a first call with false: version2 is false by default, yet the
  // numbering in force is still the whole list and has to change to legacy.
  if (g_registry.chosen && version2 == g_registry.version2) return;
  if (!g_registry.laidOut) {
    g_registry.chosen = true;
    g_registry.version2 = version2;
    return;
  }
  // Take the bound and extra rows out, lay the new numbering out and put them back.
  std::vector<BuiltinFunctionRow> bound, extra;
  // Kept rows are copied out together with ownership of their names; unbound listed rows are not
  // kept, so their names are released here.
  for (int32_t id = 0; id < g_table.count; ++id) {
    BuiltinFunctionRow& row = g_table.rows[id];
    if (id >= g_registry.listedRows) {
      extra.push_back(row);
    } else if (row.function) {
      bound.push_back(row);
    } else {
      String_Free(row.name);
    }
  }
  // With the count at zero, LayOut sees no extra rows to shift and writes the new listed rows from
  // the start of the table.
  g_table.count = 0;
  g_registry.chosen = true;
  g_registry.version2 = version2;
  g_registry.laidOut = false;
  LayOut();
  g_table.count = g_registry.listedRows;
  for (const BuiltinFunctionRow& row : bound) {
    // A bound row was found through the name index when it was bound, so ListedPlace cannot return
    // -1 here and the subscript is valid.
    const int32_t id = CurrentNumbering().idOfListed[size_t(ListedPlace(row.name))];
    if (id < 0) {
      Fault(std::string(row.name) + ": bound, but no builtin of " + (version2 ? "version-2" : "legacy") + " games");
    } else {
      // The new row's own name copy is released before the bound row, which brings its name along,
      // overwrites it; otherwise that copy would leak.
      String_Free(g_table.rows[id].name);
      g_table.rows[id] = row;
      continue;
    }
    String_Free(row.name);
  }
  // Extra rows return in their old order, directly after the listed rows, so their identifiers
  // shift by the difference between the two listed counts.
  for (const BuiltinFunctionRow& row : extra) g_table.rows[g_table.count++] = row;
  // The rows have been rewritten, so an earlier current-row pointer could now name a different
  // builtin.
  g_current = nullptr;
  Function_RowsChanged();
}

bool Function_LayoutIsVersion2() { return g_registry.chosen && g_registry.version2; }

int32_t Function_ListedCount() { return int32_t(CurrentNumbering().listedOfId.size()); }

// The name is checked against the list and the numbering before LayOut runs, so a refused name
// never causes the table to be laid out. Faults are only recorded; the caller gets no return value
// and has to ask Function_BindFaults.
void Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount) {
  if (!name) name = "";
  const int32_t place = ListedPlace(name);
  if (place < 0) return Fault(std::string(name) + ": not a listed builtin");
  const int32_t id = CurrentNumbering().idOfListed[size_t(place)];
  if (id < 0) {
    return Fault(std::string(name) + ": no builtin of " + (g_registry.version2 ? "version-2" : "legacy") + " games");
  }
  LayOut();
  BuiltinFunctionRow& row = g_table.rows[id];
  // The first binding wins; the row stays untouched by the second.
  if (row.function) return Fault(std::string(name) + ": bound twice");
  row.function = function;
  row.argumentCount = argumentCount;
  Function_RowsChanged();
}

void Function_AddExtra(const char* name, BuiltinFunction function, int32_t argumentCount) {
  if (!name) name = "";
  // Keeps listed and extra names apart. Function_Find relies on this, since it never searches the
  // extra rows for a name that is listed.
  if (ListedPlace(name) >= 0) return Fault(std::string(name) + ": a listed builtin added as an extra row");
  LayOut();
  for (int32_t id = g_registry.listedRows; id < g_table.count; ++id)
    if (std::strcmp(g_table.rows[id].name, name) == 0) return Fault(std::string(name) + ": bound twice");
  Reserve(g_table.count + 1);
  SetRow(g_table.rows[g_table.count++], name, function, argumentCount);
  Function_RowsChanged();  // laying the numbering out may have moved the extra rows
}

std::string Function_BindFaults() { return g_registry.faults; }

// Earlier sources hide later ones, so a script named like a builtin is found as the script. The
// identifier range tells the caller which source matched: script index 7 gives 100007, extension
// function 7 gives 500007, and a small number is a table row.
bool Function_Find(const char* name, int32_t* id) {
  *id = -1;
  if (!name || !*name) return false;
  const int32_t index = g_LoadedGame.scriptFind(name);
  if (index >= 0) {
    *id = FUNCTION_ID_SCRIPT_BASE + index;
    return true;
  }
  const int32_t ext = g_ExtensionFunctions.findFunction(name);
  if (ext >= 0) {
    *id = FUNCTION_ID_EXTENSION_BASE + ext;
    return true;
  }
  const bool nativeCode = g_LoadedGame.nativeCode();
  // With native code the name gets no special identifier and is looked up below like any other
  // builtin.
  if (!nativeCode && std::strcmp(name, "script_execute") == 0) {
    *id = FUNCTION_ID_SCRIPT_EXECUTE;
    return true;
  }
  // A listed name has one row, found through the list's index; only extra rows are searched.
  if (!g_registry.laidOut) return false;
  const int32_t place = ListedPlace(name);
  if (place >= 0) {
    const int32_t listedId = CurrentNumbering().idOfListed[size_t(place)];
    // A listed name that nobody has bound counts as not found, although its row exists and
    // Function_GetRow can still report it.
    if (listedId < 0 || !g_table.rows[listedId].function) return false;
    *id = listedId;
    return true;
  }
  for (int32_t i = g_registry.listedRows; i < g_table.count; ++i) {
    if (std::strcmp(g_table.rows[i].name, name) == 0) {
      *id = i;
      return true;
    }
  }
  return false;
}

void Function_GetRow(int32_t id, const char** name, BuiltinFunction* function, int32_t* argumentCount) {
  if (id < 0 || id >= g_table.count) return;
  const BuiltinFunctionRow& row = g_table.rows[id];
  if (name) *name = row.name;
  if (function) *function = row.function;
  if (argumentCount) *argumentCount = row.argumentCount;
}

int32_t Function_Count() { return g_table.count; }

int32_t Function_BoundCount() {
  int32_t bound = 0;
  for (int32_t i = 0; i < g_table.count; ++i) bound += g_table.rows[i].function != nullptr;
  return bound;
}

// Names go before the array that holds their pointers. Resetting the registry also forgets the
// chosen numbering and the recorded faults, so the next binding starts from the whole list. A
// second call finds an empty table and releases nothing.
void Function_Free() {
  for (int32_t i = 0; i < g_table.count; ++i) String_Free(g_table.rows[i].name);
  std::free(g_table.rows);
  g_table = BuiltinTable{};
  g_current = nullptr;
  g_registry = Registry{};
  // The change counter is advanced, not reset, so results cached from the freed rows are seen as
  // stale.
  Function_RowsChanged();
}

// Makes one call through the table: clears the result, puts the arguments side by side if they are
// not already, marks the row as current for the getters' messages, and restores the previous row
// afterwards.
RValue& Function_CallBuiltin(CInstance* self, CInstance* other, RValue& result, int argc, int32_t id,
                             RValue** args) {
  // Done before the identifier is checked, so an unknown or unbound builtin also leaves an
  // undefined result and not the caller's old value.
  RValue_Free(&result);
  RValue_MakeUndefined(&result);
  if (id < 0 || id >= g_table.count || !g_table.rows[id].function) return result;
  if (argc < 0) argc = 0;
  // Arguments already side by side (the usual case: an array of values made for the call)
  // are passed where they are, as the interpreter passes its stack; others as bitwise
  // copies side by side (the builtin reads its arguments and must not release them).
  bool together = argc > 0 && args[0];
  // Each pointer must be exactly its index away from the first, for example args[2] == args[0] +
  // 2. With no arguments this stays false, and the builtin receives the empty inline buffer.
  for (int i = 1; together && i < argc; ++i) together = args[i] == args[0] + i;
  constexpr int kInline = 16;
  // Raw bytes, so no RValue constructor or destructor runs on the bitwise copies; they hold no
  // references of their own. Up to 16 arguments avoid a heap allocation.
  alignas(RValue) unsigned char inlineStorage[kInline * sizeof(RValue)];
  RValue* inlineArgs = reinterpret_cast<RValue*>(inlineStorage);
  RValue* copies = inlineArgs;
  if (together) {
    copies = args[0];
  } else {
    if (argc > kInline) copies = static_cast<RValue*>(std::malloc(sizeof(RValue) * size_t(argc)));
    if (!copies) std::abort();
    for (int i = 0; i < argc; ++i) std::memcpy(static_cast<void*>(&copies[i]), args[i], sizeof(RValue));
  }
  // Builtins can call others through this function; saving the row lets the outer builtin's later
  // messages carry its own name again.
  const BuiltinFunctionRow* saved = Function_SetCurrent(&g_table.rows[id]);
  // The function is read before the call: a builtin that registers others may move the table.
  BuiltinFunction fn = g_table.rows[id].function;
  fn(result, self, other, argc, copies);
  g_current = saved;
  // Only the heap copies are released here: in-place arguments belong to the caller, and the
  // inline buffer ends with the function.
  if (!together && copies != inlineArgs) std::free(copies);
  return result;
}

// ---- typed argument getters ------------------------------------------------------------
namespace {

const char* CurrentName() { return g_current && g_current->name ? g_current->name : "<unknown>"; }

// Getters take a zero-based index, while the message counts from one: index 0 is reported as
// argument 1.
void WrongKind(const RValue* arg, int index, const char* expecting) {
  Error_Fatal("%s argument %d incorrect type (%s) expecting a %s", CurrentName(), index + 1, RValue_KindName(arg),
              expecting);
}

// Looks at the first character only: "12abc" passes, while "-5", ".5" and " 5" do not. A null
// string or null text fails too.
bool DigitLed(const RValue* v) {
  return v->str && v->str->text && v->str->text[0] >= '0' && v->str->text[0] <= '9';
}

// ECMAScript ToNumber of a string or object argument.
double ToNumberJS(const RValue* v) {
  if (v->Kind() == VALUE_STRING) return String_ToNumberJS(v->str ? v->str->text : "");
  // Objects convert through the script-object runtime's row (NaN without the runtime).
  RValue r;
  // Gives r defined contents before the call, so the kind test and RValue_Free below can rely on
  // them even if the row writes nothing.
  RValue_MakeUnset(&r);
  g_ScriptObjects.toNumber(&r, v);
  double d = r.Kind() == VALUE_NUMBER ? r.real : NAN;
  RValue_Free(&r);
  return d;
}

// The value a string or object argument gives a numeric getter; false for a wrong kind.
bool ScriptNumber(const RValue* v, double* out) {
  const uint32_t k = v->Kind();
  if (k == VALUE_STRING) {
    if (!DigitLed(v)) return false;
  } else if (k != VALUE_OBJECT) {
    return false;
  }
  *out = ToNumberJS(v);
  return true;
}

}  // namespace

// Numbers need more than one half, so 0.5 is false and 0.51 true; integers need to be positive, so
// -1 is false; a bool only needs to be nonzero. Undefined is false without a message, while
// strings and objects are reported as the wrong kind.
bool VXGB(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER: return v->real > 0.5;
    case VALUE_BOOL: return v->real != 0.0;
    case VALUE_INT32: return v->v32 > 0;
    case VALUE_INT64: return v->v64 > 0;
    case VALUE_UNDEFINED: return false;
    default: WrongKind(v, index, "Number (VXGB)"); return false;
  }
}

float VXGF(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return float(v->real);
    case VALUE_INT32: return float(v->v32);
    case VALUE_INT64: return float(double(v->v64));
    default: {
      double d;
      if (ScriptNumber(v, &d)) return float(d);
      WrongKind(v, index, "Number (VXGF)");
      return 0.0f;
    }
  }
}

int32_t VXGI32(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return int32_t(Real_TruncToInt64(v->real));
    case VALUE_INT32: return v->v32;
    // Keeps the low 32 bits without clamping: 4294967297 gives 1.
    case VALUE_INT64: return int32_t(v->v64);
    default: {
      double d;
      if (!ScriptNumber(v, &d)) {
        WrongKind(v, index, "Number (VXGI32)");
        return 0;
      }
      // NaN has no integer, so it is reported separately from a wrong kind. The string message can
      // print the text directly because ScriptNumber has already required non-null text that
      // starts with a digit.
      if (std::isnan(d)) {
        if (v->Kind() == VALUE_STRING) {
          Error_Fatal("%s argument %d unable to convert to integer from provided string (%s), result is nan",
                      CurrentName(), index + 1, v->str->text);
        } else {
          Error_Fatal("%s argument %d unable to convert to integer, result is nan", CurrentName(), index + 1);
        }
        return 0;
      }
      return int32_t(Real_TruncToInt64(d));
    }
  }
}

int64_t VXGI64(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return Real_TruncToInt64(v->real);
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return v->v64;
    default: {
      double d;
      // A NaN goes straight to Real_TruncToInt64 here; only VXGI32 stops with a message for it.
      if (ScriptNumber(v, &d)) return Real_TruncToInt64(d);
      WrongKind(v, index, "Number");
      return 0;
    }
  }
}

// Stricter than the other integer getters: bools, strings and objects are the wrong kind. The
// value after a failure is -1, not 0.
intptr_t VXGPtr(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER: return intptr_t(Real_TruncToInt64(v->real));
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return intptr_t(v->v64);
    case VALUE_PTR: return intptr_t(v->ptr);
    default: WrongKind(v, index, "Number or Pointer"); return -1;
  }
}

double VXGR(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      return v->real;
    case VALUE_INT32: return double(v->v32);
    // A double holds integers exactly only up to 2^53, so 9007199254740993 comes back as
    // 9007199254740992.
    case VALUE_INT64: return double(v->v64);
    default: {
      double d;
      if (ScriptNumber(v, &d)) return d;
      WrongKind(v, index, "Number (VXGR)");
      return 0.0;
    }
  }
}

const char* VXGS(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    // Returns the argument's own text without copying it, so the pointer is good only while that
    // string lives. Null text reads as an empty string.
    case VALUE_STRING: return v->str && v->str->text ? v->str->text : "";
    case VALUE_NUMBER:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_OBJECT:
      return RValue_ToTempString(v);
    default: WrongKind(v, index, "String (VXGS)"); return "";
  }
}

uint32_t VXGU32(RValue* arg, int index) {
  const RValue* v = &arg[index];
  switch (v->Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
      // Goes through int64 because casting a negative double directly to an unsigned type is
      // undefined. Negative integers wrap, so -1 gives 4294967295.
      return uint32_t(Real_TruncToInt64(v->real));
    case VALUE_INT32: return uint32_t(v->v32);
    case VALUE_INT64: return uint32_t(v->v64);
    default: {
      double d;
      if (ScriptNumber(v, &d)) return uint32_t(Real_TruncToInt64(d));
      WrongKind(v, index, "Number (VXGU32)");
      return 0;
    }
  }
}
