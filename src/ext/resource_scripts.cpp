// The script and timeline rows of the resource family: querying scripts and calling one
// by its index with arguments (script_execute); adding, clearing and deleting timelines
// and setting the script of a moment.
#include <algorithm>

#include "core/builtins.h"
#include "core/collector.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/script_objects.h"
#include "ext/resource_internal.h"
#include "gamedata/code.h"
#include "gamedata/script.h"
#include "scene/timeline.h"

namespace {

using resource::Real;

int32_t I(RValue* arg, int i) { return VXGI32(arg, i); }

// ---- scripts -------------------------------------------------------------------------------------------
BUILTIN(F_ScriptExists) { resource::Yes(result, Script_Exists(I(arg, 0))); }
BUILTIN(F_ScriptGetName) { resource::Text(result, Script_GetName(I(arg, 0))); }

BUILTIN(F_ScriptGetText) {
  const CScript* s = Script_Data(I(arg, 0));
  resource::Text(result, s ? s->GetText().c_str() : "");
}

// The most arguments a script called by index receives.
constexpr int kMaxScriptArguments = 15;

BUILTIN(F_ScriptExecute) {
  // In a game with script objects a method value is called with the current self.
  if (argc >= 1 && arg[0].Kind() == VALUE_OBJECT && arg[0].obj && g_Collector.enabled() &&
      g_ScriptObjects.isFunction(arg[0].obj)) {
    g_ScriptObjects.call(self, &result, &arg[0], argc - 1, arg + 1);
    return;
  }
  const int32_t index = argc >= 1 ? I(arg, 0) : -1;
  if (!Script_Exists(index)) {
    Error_Report("Trying to execute non-existing script.", false);
    return;
  }
  // Copies of the arguments after the index: the call releases them.
  const int n = std::clamp(argc - 1, 0, kMaxScriptArguments);
  RValue copies[kMaxScriptArguments + 1];
  for (int i = 0; i < n; ++i) RValue_Copy(&copies[i], &arg[i + 1]);
  ScriptArguments args{n, copies};
  RValue value;
  RValue_MakeReal(&value, 0.0);
  // Script_Perform sets argument_count for the call and puts the caller's back.
  const bool ok = Script_Perform(index, self, other, n, &value, &args);
  for (int i = 0; i < n; ++i) RValue_Free(&copies[i]);
  if (!ok) Error_Report(Code_PendingError(), false);
  RValue_Free(&result);
  result = value;
}

// ---- timelines -------------------------------------------------------------------------------------------
CTimeLine* TimelineArg(RValue* arg) { return TimeLine_Find(I(arg, 0)); }

BUILTIN(F_TimelineExists) { resource::Yes(result, TimeLine_Exists(I(arg, 0))); }
BUILTIN(F_TimelineGetName) { resource::Text(result, TimeLine_Name(I(arg, 0))); }
BUILTIN(F_TimelineAdd) { Real(result, TimeLine_Add()); }

BUILTIN(F_TimelineDelete) {
  Real(result, 0.0);
  if (!TimeLine_Delete(I(arg, 0))) {
    Error_Report("Trying to delete non-existing timeline.", false);
    return;
  }
  Real(result, 1.0);
}

BUILTIN(F_TimelineClear) {
  if (CTimeLine* t = TimelineArg(arg)) t->Clear();
}

BUILTIN(F_TimelineMomentClear) {
  if (CTimeLine* t = TimelineArg(arg)) t->ClearMoment(I(arg, 1));
}

BUILTIN(F_TimelineMomentAddScript) {
  CTimeLine* t = TimelineArg(arg);
  if (!t) return;
  t->AddScript(I(arg, 1), I(arg, 2));
}

BUILTIN(F_TimelineSize) {
  const CTimeLine* t = TimelineArg(arg);
  Real(result, t ? t->GetCount() : -1.0);
}

BUILTIN(F_TimelineMaxMoment) {
  const CTimeLine* t = TimelineArg(arg);
  Real(result, t ? t->GetTime(t->GetCount() - 1) : -1.0);
}

BUILTIN(F_TimelineMomentAdd) { resource::Deprecated("timeline_moment_add"); }

}  // namespace

void resource::RegisterScriptFunctions() {
  Function_Add("script_exists", F_ScriptExists, 1);
  Function_Add("script_get_name", F_ScriptGetName, 1);
  Function_Add("script_get_text", F_ScriptGetText, 1);
  Function_Add("script_execute", F_ScriptExecute, FUNCTION_ARGS_ANY);
}

void resource::RegisterTimelineFunctions() {
#define ROW(name, Name, count) Function_Add(name, F_##Name, count)
  ROW("timeline_exists", TimelineExists, 1);
  ROW("timeline_name", TimelineGetName, 1);
  ROW("timeline_get_name", TimelineGetName, 1);
  ROW("timeline_add", TimelineAdd, 0);
  ROW("timeline_delete", TimelineDelete, 1);
  ROW("timeline_clear", TimelineClear, 1);
  ROW("timeline_moment_clear", TimelineMomentClear, 2);
  ROW("timeline_moment_add_script", TimelineMomentAddScript, 3);
  ROW("timeline_size", TimelineSize, 1);
  ROW("timeline_max_moment", TimelineMaxMoment, 1);
  ROW("timeline_moment_add", TimelineMomentAdd, 3);
#undef ROW
}
