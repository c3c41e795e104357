// The timeline rows of the resource family: adding, clearing and deleting timelines and
// setting the script of a moment.
#include "scene/resource_builtins.h"

#include "core/builtins.h"
#include "core/error.h"
#include "core/resource_builtins.h"
#include "scene/timeline.h"

namespace {

using resource::Real;

int32_t I(RValue* arg, int i) { return VXGI32(arg, i); }

// Null when the first argument names no timeline; each caller tests for it.
CTimeLine* TimelineArg(RValue* arg) { return TimeLine_Find(I(arg, 0)); }

BUILTIN(F_TimelineExists) { resource::Yes(result, TimeLine_Exists(I(arg, 0))); }
BUILTIN(F_TimelineGetName) { resource::Text(result, TimeLine_Name(I(arg, 0))); }
BUILTIN(F_TimelineAdd) { Real(result, TimeLine_Add()); }

BUILTIN(F_TimelineDelete) {
  // The failure value goes in first, so it is already set when the error is reported.
  Real(result, 0.0);
  if (!TimeLine_Delete(I(arg, 0))) {
    Error_Report("Trying to delete non-existing timeline.", false);
    return;
  }
  Real(result, 1.0);
}

// A missing timeline is passed over without an error, and result is left as it came.
BUILTIN(F_TimelineClear) {
  if (CTimeLine* t = TimelineArg(arg)) t->Clear();
}

BUILTIN(F_TimelineMomentClear) {
  if (CTimeLine* t = TimelineArg(arg)) t->ClearMoment(I(arg, 1));
}

// The arguments are timeline, time and script, in that order. The script index is stored without a
// check that such a script exists.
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
  // The last moment has the greatest time as long as the moments are in order. An empty timeline
  // asks for index -1 and gets 0, while a missing one gives -1.
  Real(result, t ? t->GetTime(t->GetCount() - 1) : -1.0);
}

BUILTIN(F_TimelineMomentAdd) { resource::Deprecated("timeline_moment_add"); }

}  // namespace

void Timeline_RegisterBuiltins() {
// Joins F_ to the second argument to name the handler; the last is the argument count given to
// Function_Add.
#define ROW(name, Name, count) Function_Add(name, F_##Name, count)
  ROW("timeline_exists", TimelineExists, 1);
  // Two script names share one handler.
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
