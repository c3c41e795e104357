// Builtin variables of the running script and the game: arguments, special values,
// score, lives, health and their captions, the game's identity and folders, the current
// event and the last runtime error.
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "files/file_builtins.h"
#include "files/loadsave.h"
#include "gamedata/code_run.h"
#include "scene/event.h"
#include "gamedata/game_data.h"
#include "gamedata/game_options.h"
#include "gamedata/script.h"
#include "platform/os.h"
#include "scene/var_builtin.h"
#include "scene/var_internal.h"

// Connects script variables to the records that hold their values: g_CodeRun for the arguments of
// the running call, g_GameGlobals for score, lives, health and captions, g_Event and g_Error for
// the current event and last error, and the game data header for identity. g_BuiltinVars adds the
// working directory with its set flag, and the caption mark. Captions are reference-counted
// records that pass through ShareString and ReplaceString. The working directory is fixed by the
// first Variable_BuiltIn_InitWorkingDirectory call and stays until a reset. Writing lives or
// health can run events before the setter returns.
BuiltinVarState g_BuiltinVars;

namespace {

bool Real(RValue* result, double d) {
  RValue_SetReal(result, d);
  return true;
}

// A caption slot may still be null; it reads as an empty string, so scripts get a string either
// way.
bool ShareString(RValue* result, RefString* s) {
  if (s) {
    RValue_SetRefString(result, s);
  } else {
    RValue_SetString(result, "");
  }
  return true;
}

// A string value's record, shared (one more reference); null for any other kind, which
// leaves the stored text as it was so that it always stays a valid string.
RefString* TakeString(RValue* value) {
  if (value->Kind() != VALUE_STRING) return nullptr;
  // A string value without a record gets a fresh empty one, so for ReplaceString a null return has
  // one meaning: the value was not a string. The caller owns the returned reference in both cases.
  if (!value->str) return RefString_InitCopy("");
  RefString_AddRef(value->str);
  return value->str;
}

// The new reference is taken before the old one is released. When a caption is assigned to itself,
// its count goes from 1 to 2 and back to 1; in the reverse order the record could be freed and
// then stored.
void ReplaceString(RefString*& slot, RValue* value) {
  if (RefString* s = TakeString(value)) {
    RefString_Unref(slot);
    slot = s;
  }
}

// Arguments beyond the call's count do not exist: reads give undefined, writes are dropped.
bool ArgumentGet(int32_t n, int32_t arrayIndex, RValue* result) {
  // `n` has no lower check, so callers must pass 0 or more. In a call with two arguments,
  // argument1 is read normally and argument2 gives undefined.
  if (n >= g_CodeRun.ArgumentCount() || !g_CodeRun.Arguments()) {
    RValue_SetUndefined(result);
    return true;
  }
  // The array index is handed on, so argument0[3] reads element 3 of the array held in argument 0.
  RValue_GetIndexed(result, &g_CodeRun.Arguments()[n], arrayIndex);
  return true;
}

bool ArgumentSet(int32_t n, int32_t arrayIndex, RValue* value) {
  if (n < g_CodeRun.ArgumentCount() && g_CodeRun.Arguments()) RValue_SetIndexed(&g_CodeRun.Arguments()[n], value, arrayIndex);
  return true;
}

}  // namespace

// ---- folders ------------------------------------------------------------------------------------
// Paths here use "/": a missing separator is added as "/", and an empty folder stays
// empty (paths relative to the current directory) rather than becoming the root.
void Variable_BuiltIn_DirectoryString(RValue* result, const std::string& text) {
  // A trailing backslash counts as a separator too, so "saves\" is left alone while "saves"
  // becomes "saves/".
  if (text.empty() || text.back() == '/' || text.back() == '\\') {
    RValue_SetString(result, text.c_str());
  } else {
    RValue_SetString(result, (text + "/").c_str());
  }
}

// Derives the folder from the game file's path, once: later calls return at the flag until
// Variable_BuiltIn_ResetWorkingDirectory clears it. The flag is set before the path is examined,
// so a bare file name also counts as named and gives an empty folder.
void Variable_BuiltIn_InitWorkingDirectory(const std::string& path) {
  if (g_BuiltinVars.workingDirectorySet) return;
  g_BuiltinVars.workingDirectorySet = true;
  size_t cut = path.find_last_of('/');
  // Backslashes are tried when the path has no "/" at all, so "a/b\c" is cut after "a/".
  if (cut == std::string::npos) cut = path.find_last_of('\\');
  if (cut == std::string::npos) {
    g_BuiltinVars.workingDirectory.clear();
    return;
  }
  // The separator stays in the folder: for "games/demo/data.bin" the cut is 10, and the first 11
  // characters give "games/demo/".
  g_BuiltinVars.workingDirectory = path.substr(0, cut + 1);
  const std::string line(73, '#');
  DebugConsole->Output("%s\n", line.c_str());
  DebugConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_BuiltinVars.workingDirectory.c_str());
  DebugConsole->Output("%s\n", line.c_str());
}

// Both fields have to be cleared together: with the flag left set, the next path would be ignored
// and the folder would read as empty.
void Variable_BuiltIn_ResetWorkingDirectory() {
  g_BuiltinVars.workingDirectory.clear();
  g_BuiltinVars.workingDirectorySet = false;
}

// The flag decides, not whether the text is empty, since an empty folder is a valid result. The
// caller gets a reference to shared text that changes with the next init or reset, so copy it if
// it must last.
const std::string& Variable_BuiltIn_WorkingDirectory() {
  // Until the loader has named the game file, the file layer's folder is the same one.
  return g_BuiltinVars.workingDirectorySet ? g_BuiltinVars.workingDirectory : LoadSave_GetWorkingDirectory();
}

// ---- arguments -----------------------------------------------------------------------------------
VAR_GETTER(ArgumentRelative) { return Real(result, g_Event.argumentRelative ? 1 : 0); }
VAR_GETTER(Argument) {
  if (arrayIndex < 0 || arrayIndex >= g_CodeRun.ArgumentCount() || !g_CodeRun.Arguments()) {
    // Stricter than argument0 to argument15, which quietly give undefined: here a missing argument
    // is reported as fatal. The result is still set, so the caller finds a defined value if the
    // report returns.
    Error_Report("illegal access of argument, argument is not provided to script", true);
    RValue_SetUndefined(result);
    return true;
  }
  RValue_Copy(result, &g_CodeRun.Arguments()[arrayIndex]);
  return true;
}
// The array index has already chosen which argument to write, so ARRAY_INDEX_NONE is passed on and
// the whole argument is replaced instead of one element. Writes past the call's count are dropped
// by ArgumentSet without a report.
VAR_SETTER(Argument) { return ArgumentSet(BuiltinVar_Entry(arrayIndex, 16), ARRAY_INDEX_NONE, value); }

// For these names the number picks the argument and the array index picks an element inside it;
// for `argument` the array index picks the argument itself.
#define ARGUMENT_N(N)                                                           \
  VAR_GETTER(Argument##N) { return ArgumentGet(N, arrayIndex, result); }        \
  VAR_SETTER(Argument##N) { return ArgumentSet(N, arrayIndex, value); }
// The names end at 15, matching the limit of 16 in the setter of `argument`. Reading `argument` is
// bounded by the call's own count instead.
ARGUMENT_N(0)
ARGUMENT_N(1)
ARGUMENT_N(2)
ARGUMENT_N(3)
ARGUMENT_N(4)
ARGUMENT_N(5)
ARGUMENT_N(6)
ARGUMENT_N(7)
ARGUMENT_N(8)
ARGUMENT_N(9)
ARGUMENT_N(10)
ARGUMENT_N(11)
ARGUMENT_N(12)
ARGUMENT_N(13)
ARGUMENT_N(14)
ARGUMENT_N(15)
VAR_GETTER(ArgumentCount) { return Real(result, g_CodeRun.ArgumentCount()); }

// ---- special values ------------------------------------------------------------------------------
VAR_GETTER(PointerInvalid) {
  // All bits set, so it differs from the null pointer and can be told apart from it.
  RValue_SetPtr(result, reinterpret_cast<void*>(~uintptr_t{0}));
  return true;
}
VAR_GETTER(PointerNull) {
  RValue_SetPtr(result, nullptr);
  return true;
}
VAR_GETTER(Undefined) {
  RValue_SetUndefined(result);
  return true;
}
VAR_GETTER(NaN) {
  // A quiet NaN given by its bits: sign set, exponent all ones, top fraction bit set. memcpy moves
  // the pattern into the double unchanged, so the same bits result on each read.
  const uint64_t bits = 0xFFF8000000000000ull;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return Real(result, d);
}
VAR_GETTER(Infinity) { return Real(result, __builtin_inf()); }
// The flag is inverted: bit 0 of `quiet` set means debug mode reads 0. Other bits of the field are
// ignored.
VAR_GETTER(DebugMode) { return Real(result, (GameData_Header().quiet & 1) ? 0 : 1); }
VAR_GETTER(SecureMode) { return Real(result, 0.0); }

// ---- score, lives, health, captions ------------------------------------------------------------------
VAR_GETTER(Score) { return Real(result, g_GameGlobals.score); }
VAR_SETTER(Score) {
  g_GameGlobals.score = BuiltinVar_Int(value);
  return true;
}
VAR_GETTER(Lives) { return Real(result, g_GameGlobals.lives); }
VAR_SETTER(Lives) {
  const double old = g_GameGlobals.lives;
  g_GameGlobals.lives = BuiltinVar_Int(value);
  // Fires on the step from above 0 to below 1, so 3 to 0 runs the event and 0 to -1 does not. The
  // new value is stored first: handlers see it, and a handler that writes 0 again does not start
  // the event a second time.
  if (old > 0 && g_GameGlobals.lives < 1) Event_PerformAll(7, 6);
  return true;
}
VAR_GETTER(Health) { return Real(result, g_GameGlobals.health); }
VAR_SETTER(Health) {
  const double old = g_GameGlobals.health;
  g_GameGlobals.health = BuiltinVar_Number(value);
  // Health keeps its fraction, so the limit is 0 and not 1: going from 10 to 0.5 runs nothing, and
  // going on from 0.5 to 0 does. As with lives, the value is stored before the event runs.
  if (old > 0 && g_GameGlobals.health <= 0) Event_PerformAll(7, 9);
  return true;
}
VAR_GETTER(ShowScore) { return Real(result, g_GameGlobals.showScore ? 1 : 0); }
VAR_SETTER(ShowScore) {
  g_GameGlobals.showScore = BuiltinVar_RuleA(value);
  g_BuiltinVars.captionChanged = true;
  return true;
}
VAR_GETTER(ShowLives) { return Real(result, g_GameGlobals.showLives ? 1 : 0); }
VAR_SETTER(ShowLives) {
  g_GameGlobals.showLives = BuiltinVar_RuleA(value);
  return true;
}
VAR_GETTER(ShowHealth) { return Real(result, g_GameGlobals.showHealth ? 1 : 0); }
VAR_SETTER(ShowHealth) {
  g_GameGlobals.showHealth = BuiltinVar_RuleA(value);
  return true;
}
VAR_GETTER(CaptionScore) { return ShareString(result, g_GameGlobals.captionScore); }
// A value that is not a string leaves the old caption in place; the same holds for the lives and
// health captions.
VAR_SETTER(CaptionScore) {
  ReplaceString(g_GameGlobals.captionScore, value);
  return true;
}
VAR_GETTER(CaptionLives) { return ShareString(result, g_GameGlobals.captionLives); }
VAR_SETTER(CaptionLives) {
  ReplaceString(g_GameGlobals.captionLives, value);
  return true;
}
VAR_GETTER(CaptionHealth) { return ShareString(result, g_GameGlobals.captionHealth); }
VAR_SETTER(CaptionHealth) {
  ReplaceString(g_GameGlobals.captionHealth, value);
  return true;
}

// ---- game identity and folders ---------------------------------------------------------------------
VAR_GETTER(GameId) { return Real(result, static_cast<int32_t>(GameData_Header().gameId)); }
VAR_GETTER(GameGuid) {
  RValue_SetString(result, "");
  return true;
}
VAR_GETTER(GameDisplayName) {
  const std::string& name = GameData_Header().displayName;
  RValue_SetString(result, name.empty() ? "Made with Tarnwick: Anvil" : name.c_str());
  return true;
}
VAR_GETTER(GameProjectName) {
  RValue_SetString(result, GameData_Header().name.c_str());
  return true;
}
VAR_GETTER(GameSaveId) {
  Variable_BuiltIn_DirectoryString(result, LoadSave_GetSaveDirectory());
  return true;
}
VAR_GETTER(WorkingDirectory) {
  Variable_BuiltIn_DirectoryString(result, Variable_BuiltIn_WorkingDirectory());
  return true;
}
VAR_GETTER(TempDirectory) {
  Variable_BuiltIn_DirectoryString(result, Platform_GetTempDirectory());
  return true;
}
VAR_GETTER(ProgramDirectory) {
  const std::string exe = os::ExecutablePath();
  // Cuts at the last separator of either kind: "/opt/game/run" gives "/opt/game/". A path without
  // one gives an empty folder, which the helper leaves empty.
  const size_t cut = exe.find_last_of("/\\");
  Variable_BuiltIn_DirectoryString(result, cut == std::string::npos ? std::string() : exe.substr(0, cut + 1));
  return true;
}

// ---- events and errors ------------------------------------------------------------------------------
VAR_GETTER(EventType) { return Real(result, g_Event.type); }
VAR_GETTER(EventNumber) { return Real(result, g_Event.number); }
VAR_GETTER(EventObject) { return Real(result, g_Event.object); }
VAR_GETTER(EventAction) { return Real(result, g_Event.action); }
VAR_GETTER(AsyncLoad) { return Real(result, AsyncEvent_CurrentMap); }
VAR_GETTER(EventData) { return Real(result, g_Event.dataMap); }
VAR_GETTER(ErrorOccurred) { return Real(result, g_Error.errorOccurred ? 1 : 0); }
VAR_SETTER(ErrorOccurred) {
  // Numbers from 0.5 up count as true, so 1 sets the flag while 0.4, negative numbers and NaN
  // clear it.
  g_Error.errorOccurred = BuiltinVar_Number(value) >= 0.5;
  return true;
}
VAR_GETTER(ErrorLast) {
  // The size is passed along, so a zero byte inside the text does not cut it short.
  RValue_SetStringN(result, g_Error.lastError.data(), g_Error.lastError.size());
  return true;
}
VAR_SETTER(ErrorLast) {
  // Only a string replaces the text, so that it always stays one.
  if (value->Kind() != VALUE_STRING) return true;
  const RefString* s = value->str;
  // Copies the characters by length, so the stored error keeps no reference to the script's
  // string. A string value without a record or text clears the stored error instead.
  if (s && s->text) g_Error.lastError.assign(s->text, size_t(s->length));
  else g_Error.lastError.clear();
  return true;
}
