// The path rows of the resource family: making, copying, deleting and editing paths and
// querying their shape. Every edit rebuilds the path's computed points, length and time
// (the path's own operations do).
#include "scene/resource_builtins.h"

#include "core/builtins.h"
#include "core/error.h"
#include "core/resource_builtins.h"
#include "scene/path.h"

namespace {

using resource::Real;

// Binds the path_* script functions to the path table and to the operations of the path objects.
// Apart from path_add, a builtin takes a path index in argument 0 and looks the path up again on
// every call, so no path pointer is kept between calls. Queries go through Answer, which supplies
// a fallback when the lookup fails; the edits silently do nothing then, and duplicate, assign,
// append and delete report an error. Path_RegisterBuiltins hands the functions to the script side
// with their names and argument counts.
int32_t I(RValue* arg, int i) { return VXGI32(arg, i); }
float F(RValue* arg, int i) { return VXGF(arg, i); }
CPath* PathArg(RValue* arg) { return Path_Find(I(arg, 0)); }

// A query of the path named by argument 0; `missing` when there is none.
void Answer(RValue& result, RValue* arg, double missing, double (*field)(const CPath&, RValue*)) {
  // The field callback is a plain function pointer, so the lambdas passed here can capture
  // nothing; they get arg to read further arguments. It runs only when the lookup succeeded and
  // may use the path without a check.
  const CPath* p = PathArg(arg);
  Real(result, p ? field(*p, arg) : missing);
}

BUILTIN(F_PathExists) { resource::Yes(result, Path_Exists(I(arg, 0))); }
// Path_Name answers "<undefined>" for a missing path, so the result is text either way.
BUILTIN(F_PathGetName) { resource::Text(result, Path_Name(I(arg, 0))); }
BUILTIN(F_PathGetLength) { Answer(result, arg, -1, [](const CPath& p, RValue*) { return double(p.GetLength()); }); }
// Argument 1 scales the path's time: with a time of 200, an argument of 0.5 answers 100.
BUILTIN(F_PathGetTime) {
  Answer(result, arg, -1, [](const CPath& p, RValue* a) { return double(F(a, 1) * p.GetTime()); });
}
BUILTIN(F_PathGetKind) { Answer(result, arg, -1, [](const CPath& p, RValue*) { return double(p.Kind()); }); }
// A missing path answers 0, the same as an open one, so a script needs path_exists to tell them
// apart.
BUILTIN(F_PathGetClosed) { Answer(result, arg, 0, [](const CPath& p, RValue*) { return p.Closed() ? 1.0 : 0.0; }); }
BUILTIN(F_PathGetPrecision) { Answer(result, arg, -1, [](const CPath& p, RValue*) { return double(p.Precision()); }); }
BUILTIN(F_PathGetNumber) { Answer(result, arg, -1, [](const CPath& p, RValue*) { return double(p.Count()); }); }
// The -1 for a missing path can also be a real coordinate. Argument 1 is a point index handed to
// GetPoint as it stands.
BUILTIN(F_PathGetPointX) {
  Answer(result, arg, -1, [](const CPath& p, RValue* a) { return double(p.GetPoint(I(a, 1)).x); });
}
BUILTIN(F_PathGetPointY) {
  Answer(result, arg, -1, [](const CPath& p, RValue* a) { return double(p.GetPoint(I(a, 1)).y); });
}
BUILTIN(F_PathGetPointSpeed) {
  Answer(result, arg, -1, [](const CPath& p, RValue* a) { return double(p.GetPoint(I(a, 1)).speed); });
}
// Argument 1 is read as a float position, not as the whole-number point index of the point
// queries.
BUILTIN(F_PathGetX) { Answer(result, arg, -1, [](const CPath& p, RValue* a) { return double(p.GetX(F(a, 1))); }); }
BUILTIN(F_PathGetY) { Answer(result, arg, -1, [](const CPath& p, RValue* a) { return double(p.GetY(F(a, 1))); }); }
BUILTIN(F_PathGetSpeed) {
  Answer(result, arg, -1, [](const CPath& p, RValue* a) { return double(p.GetSpeed(F(a, 1))); });
}

// ---- settings and edits (nothing for a missing path) ---------------------------------------------------
BUILTIN(F_PathSetKind) {
  if (CPath* p = PathArg(arg)) p->SetKind(I(arg, 1));
}
BUILTIN(F_PathSetClosed) {
  if (CPath* p = PathArg(arg)) p->SetClosed(VXGB(arg, 1));
}
BUILTIN(F_PathSetPrecision) {
  if (CPath* p = PathArg(arg)) p->SetPrecision(I(arg, 1));
}
BUILTIN(F_PathAddPoint) {
  if (CPath* p = PathArg(arg)) p->AddPoint(F(arg, 1), F(arg, 2), F(arg, 3));
}
// The point index in argument 1 moves the three floats to arguments 2 to 4, one further than in
// path_add_point.
BUILTIN(F_PathInsertPoint) {
  if (CPath* p = PathArg(arg)) p->InsertPoint(I(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4));
}
BUILTIN(F_PathChangePoint) {
  if (CPath* p = PathArg(arg)) p->ChangePoint(I(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4));
}
BUILTIN(F_PathDeletePoint) {
  if (CPath* p = PathArg(arg)) p->DeletePoint(I(arg, 1));
}
BUILTIN(F_PathClearPoints) {
  if (CPath* p = PathArg(arg)) p->ClearPoints();
}
BUILTIN(F_PathReverse) {
  if (CPath* p = PathArg(arg)) p->Reverse();
}
BUILTIN(F_PathMirror) {
  if (CPath* p = PathArg(arg)) p->Mirror();
}
BUILTIN(F_PathFlip) {
  if (CPath* p = PathArg(arg)) p->Flip();
}
BUILTIN(F_PathRotate) {
  if (CPath* p = PathArg(arg)) p->Rotate(F(arg, 1));
}
BUILTIN(F_PathRescale) {
  if (CPath* p = PathArg(arg)) p->Rescale(F(arg, 1), F(arg, 2));
}
BUILTIN(F_PathShift) {
  if (CPath* p = PathArg(arg)) p->Shift(F(arg, 1), F(arg, 2));
}

// ---- the table ------------------------------------------------------------------------------------------
BUILTIN(F_PathAdd) { Real(result, Path_Add()); }

// The result is set to 0 before the check, so the early return leaves a number as well.
BUILTIN(F_PathDuplicate) {
  const int32_t index = I(arg, 0);
  Real(result, 0.0);
  if (!Path_Exists(index)) {
    Error_Report("Trying to duplicate non-existing path.", false);
    return;
  }
  Real(result, Path_Duplicate(index));
}

// The target may be an emptied slot, but it must lie inside the table. One message covers every
// failure; assigning a path to itself reports twice, because Path_Assign has its own message for
// that.
BUILTIN(F_PathAssign) {
  if (!Path_Assign(I(arg, 0), I(arg, 1))) Error_Report("Error assigning a path.", false);
}

// Both lookups come before the edit, so a bad source leaves the target unchanged. Unlike in
// path_assign, the target must exist. Giving the same index twice passes a path to its own Append.
BUILTIN(F_PathAppend) {
  CPath* p = PathArg(arg);
  if (!p) {
    Error_Report("Appending to non-existing path.", false);
    return;
  }
  const CPath* from = Path_Find(I(arg, 1));
  if (!from) {
    Error_Report("Appending a non-existing path.", false);
    return;
  }
  p->Append(from);
}

// Answers 1 after a deletion and 0 otherwise. Existence is tested here because Path_Delete returns
// nothing.
BUILTIN(F_PathDelete) {
  const int32_t index = I(arg, 0);
  Real(result, 0.0);
  if (!Path_Exists(index)) {
    Error_Report("Trying to delete non-existing path.", false);
    return;
  }
  Path_Delete(index);
  Real(result, 1.0);
}

}  // namespace

void Path_RegisterBuiltins() {
// The macro pastes F_ onto the second argument, so a misspelt function fails to compile. The count
// is not checked against the body: it must be the highest argument index read plus one, as in
// path_insert_point, which reads up to argument 4 and has 5.
#define ROW(name, Name, count) Function_Add(name, F_##Name, count)
  ROW("path_exists", PathExists, 1);
  // Two script names share one function.
  ROW("path_name", PathGetName, 1);
  ROW("path_get_name", PathGetName, 1);
  ROW("path_get_length", PathGetLength, 1);
  ROW("path_get_time", PathGetTime, 2);
  ROW("path_get_kind", PathGetKind, 1);
  ROW("path_get_closed", PathGetClosed, 1);
  ROW("path_get_precision", PathGetPrecision, 1);
  ROW("path_get_number", PathGetNumber, 1);
  ROW("path_get_point_x", PathGetPointX, 2);
  ROW("path_get_point_y", PathGetPointY, 2);
  ROW("path_get_point_speed", PathGetPointSpeed, 2);
  ROW("path_get_x", PathGetX, 2);
  ROW("path_get_y", PathGetY, 2);
  ROW("path_get_speed", PathGetSpeed, 2);
  ROW("path_set_kind", PathSetKind, 2);
  ROW("path_set_closed", PathSetClosed, 2);
  ROW("path_set_precision", PathSetPrecision, 2);
  ROW("path_add", PathAdd, 0);
  ROW("path_duplicate", PathDuplicate, 1);
  ROW("path_assign", PathAssign, 2);
  ROW("path_append", PathAppend, 2);
  ROW("path_delete", PathDelete, 1);
  ROW("path_add_point", PathAddPoint, 4);
  ROW("path_insert_point", PathInsertPoint, 5);
  ROW("path_change_point", PathChangePoint, 5);
  ROW("path_delete_point", PathDeletePoint, 2);
  ROW("path_clear_points", PathClearPoints, 1);
  ROW("path_reverse", PathReverse, 1);
  ROW("path_mirror", PathMirror, 1);
  ROW("path_flip", PathFlip, 1);
  ROW("path_rotate", PathRotate, 2);
  ROW("path_rescale", PathRescale, 3);
  ROW("path_shift", PathShift, 3);
#undef ROW
}
