// The camera family: the camera_* builtins over the camera manager and the view_get_* /
// view_set_* builtins over the view variables. A camera builtin answers -1 unless it has a
// result; an id that names no camera does nothing more, without a message.
#include <cstdio>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "draw/gpu_functions.h"
#include "scene/camera.h"
#include "scene/var_internal.h"

namespace {

// False, after "<name>() - wrong number of arguments", unless `argc` is `wanted`.
bool Count(const char* name, int argc, int wanted) {
  // Callers stop on false, so a builtin that goes through here reads its arguments only when
  // exactly `wanted` of them were passed.
  if (argc == wanted) return true;
  char text[96];
  // snprintf cuts a long name short instead of running past `text`. With camera_get_view_border_x
  // the message takes 54 characters of the 96.
  std::snprintf(text, sizeof text, "%s() - wrong number of arguments", name);
  Error_Show(text, false);
  return false;
}

// The camera of argument 0 when the count is right and the camera exists.
CCamera* CameraArg(RValue& result, const char* name, int argc, int wanted, RValue* arg) {
  // Written before either check, so each early exit already carries the -1 answer. Setters leave
  // it there even on success, while getters overwrite it once they have a camera.
  RValue_MakeReal(&result, -1.0);
  // The count comes before the id is read: with no arguments passed there is no argument 0 to
  // convert.
  if (!Count(name, argc, wanted)) return nullptr;
  return g_CM.GetCamera(VXGI32(arg, 0));
}

// Takes a double so that the getters below can pass int32_t and float fields alike; both widen to
// double without loss.
void Real(RValue& result, double v) { RValue_MakeReal(&result, v); }

BUILTIN(F_CameraCreate) {
  // Set first because the error path returns at once and would otherwise leave the result
  // unwritten.
  RValue_MakeReal(&result, -1.0);
  if (argc != 0) return Error_Show("camera_create() - doesn't take any arguments", false);
  Real(result, g_CM.CreateCamera()->GetID());
}

// A 2D camera looking at the rectangle; the optional arguments are the angle, the target,
// the speeds (-1: unlimited) and the borders.
BUILTIN(F_CameraCreateView) {
  RValue_MakeReal(&result, -1.0);
  // Only a minimum is enforced, so Count, which wants an exact number, does not fit here.
  // Arguments past the tenth are ignored.
  if (argc < 4) return Error_Show("camera_create_view() - must have at least 4 arguments", false);
  CCamera* c = g_CM.CreateCamera();
  c->SetX(VXGF(arg, 0));
  c->SetY(VXGF(arg, 1));
  c->SetWidth(VXGF(arg, 2));
  c->SetHeight(VXGF(arg, 3));
  // Each optional argument has its own test, so a call may stop after any of them. With six
  // arguments the angle and target come from the script, both speeds become -1 and both borders 0.
  c->SetAngle(argc > 4 ? VXGF(arg, 4) : 0.0f);
  c->target = argc > 5 ? VXGI32(arg, 5) : -1;
  // The class initialises its speeds to 0 and its borders are 0 too, so the -1 for unlimited has
  // to be written out here.
  c->speedX = argc > 6 ? VXGF(arg, 6) : -1.0f;
  c->speedY = argc > 7 ? VXGF(arg, 7) : -1.0f;
  c->borderX = argc > 8 ? VXGF(arg, 8) : 0.0f;
  c->borderY = argc > 9 ? VXGF(arg, 9) : 0.0f;
  // The setters above only store their fields and do not mark the camera, so the matrices are
  // built here, once every field is in place and before the script gets the id.
  c->Rebuild();
  Real(result, c->GetID());
}

BUILTIN(F_CameraDestroy) {
  RValue_MakeReal(&result, -1.0);
  // The result stays -1 whether or not a camera was destroyed, so a script cannot tell the two
  // apart from the answer.
  if (Count("camera_destroy", argc, 1)) g_CM.DestroyCamera(VXGI32(arg, 0));
}

BUILTIN(F_CameraApply) {
  if (CCamera* c = CameraArg(result, "camera_apply", argc, 1, arg)) c->Apply();
}

BUILTIN(F_CameraGetActive) {
  const CCamera* c = g_CM.GetActiveCamera();
  // No active camera is a normal state and answers -1. Both branches write the result, so it needs
  // no earlier value.
  Real(result, c ? c->GetID() : -1);
}

BUILTIN(F_CameraGetDefault) {
  // The stored id is looked up instead of being returned directly, so a default whose camera no
  // longer exists answers -1 and not a stale id.
  const CCamera* c = g_CM.GetCamera(g_CM.defaultCameraId);
  Real(result, c ? c->GetID() : -1);
}

BUILTIN(F_CameraSetDefault) {
  RValue_MakeReal(&result, -1.0);
  const int32_t id = VXGI32(arg, 0);
  // The id is stored only if it names a camera at this moment; otherwise the previous default
  // stays in force.
  if (g_CM.GetCamera(id)) g_CM.defaultCameraId = id;
}

// A matrix argument of 16 numbers; the camera is left as it was when it is not one.
bool MatrixArg(const char* name, RValue* value, Matrix* m) {
  char text[128];
  // The kind is tested first so that `arr` is read only from a value that holds an array; the null
  // test then guards the read of `rowCount`.
  if (value->Kind() != VALUE_ARRAY || !value->arr || value->arr->rowCount < 1) {
    std::snprintf(text, sizeof text, "%s() - array invalid (has it been created properly?)", name);
    Error_Report(text, false);
    return false;
  }
  // Conversion goes into the caller's local matrix. The setters touch the camera only after this
  // function returns true, so a failed conversion cannot leave it half changed.
  if (!Matrix_FromScript(value, m)) {
    std::snprintf(text, sizeof text, "%s() - must be 16 entries in array", name);
    Error_Report(text, false);
    return false;
  }
  return true;
}

BUILTIN(F_CameraSetViewMat) {
  CCamera* c = CameraArg(result, "camera_set_view_mat", argc, 2, arg);
  Matrix m;
  // The order matters: a null camera may mean too few arguments, and then arg[1] must not be read.
  // It also means an unknown id gives no complaint about the array.
  if (!c || !MatrixArg("camera_set_view_mat", &arg[1], &m)) return;
  // A pending rebuild is settled before the new matrix goes in. Left pending, it would run at a
  // later use and work from the 2D fields, losing the matrix set here.
  if (c->NeedsRebuild()) c->Rebuild();
  c->SetViewMatrix(m);
}

BUILTIN(F_CameraSetProjMat) {
  CCamera* c = CameraArg(result, "camera_set_proj_mat", argc, 2, arg);
  Matrix m;
  if (!c || !MatrixArg("camera_set_proj_mat", &arg[1], &m)) return;
  // Same order as in the view setter: an earlier change of position, size or angle is worked in
  // first, so that it cannot replace this projection afterwards.
  if (c->NeedsRebuild()) c->Rebuild();
  c->SetProjMatrix(m);
}

BUILTIN(F_CameraGetViewMat) {
  CCamera* c = CameraArg(result, "camera_get_view_mat", argc, 1, arg);
  if (!c) return;
  // The 2D setters only mark the camera, so its matrices may lag behind its fields until a reader
  // like this one brings them up to date.
  if (c->NeedsRebuild()) c->Rebuild();
  Matrix_ToScript(&result, c->ViewMatrix());
}

// The projection with its y axis flipped back (elements 1, 5, 9 and 13 negated).
BUILTIN(F_CameraGetProjMat) {
  CCamera* c = CameraArg(result, "camera_get_proj_mat", argc, 1, arg);
  if (!c) return;
  if (c->NeedsRebuild()) c->Rebuild();
  // A copy, so the sign changes below reach only the script's array and the camera keeps the
  // projection it draws with.
  Matrix m = c->ProjMatrix();
  for (int i : {1, 5, 9, 13}) m.m[i] = -m.m[i];
  Matrix_ToScript(&result, m);
}

// ---- setters and getters of one field; position, size and angle rebuild the matrices on use ----
#define CAMERA_SET2(Fn, name, a, b, rebuild)                      \
  BUILTIN(Fn) {                                                   \
    if (CCamera* c = CameraArg(result, name, argc, 3, arg)) {     \
      c->a = VXGF(arg, 1);                                        \
      c->b = VXGF(arg, 2);                                        \
      if (rebuild) c->MarkForRebuild();                           \
    }                                                             \
  }
// The last macro argument says whether the matrices depend on the pair. camera_set_view_pos(id,
// 100, 50) stores x = 100 and y = 50 and marks the camera; the next camera_get_view_mat rebuilds
// before answering. Several such calls in a row can share one rebuild.
CAMERA_SET2(F_CameraSetViewPos, "camera_set_view_pos", x, y, true)
CAMERA_SET2(F_CameraSetViewSize, "camera_set_view_size", width, height, true)
CAMERA_SET2(F_CameraSetViewSpeed, "camera_set_view_speed", speedX, speedY, false)
CAMERA_SET2(F_CameraSetViewBorder, "camera_set_view_border", borderX, borderY, false)
#undef CAMERA_SET2

BUILTIN(F_CameraSetViewAngle) {
  if (CCamera* c = CameraArg(result, "camera_set_view_angle", argc, 2, arg)) {
    c->angle = VXGF(arg, 1);
    // The assignment above goes straight to the field, so without this mark the matrices would
    // keep the old angle.
    c->MarkForRebuild();
  }
}

// `field` is pasted in as the member's name. The value is stored as an integer without checking
// that it names an existing script or target, and without a rebuild mark.
#define CAMERA_SET_INT(Fn, name, field)                                              \
  BUILTIN(Fn) {                                                                      \
    if (CCamera* c = CameraArg(result, name, argc, 2, arg)) c->field = VXGI32(arg, 1); \
  }
CAMERA_SET_INT(F_CameraSetViewTarget, "camera_set_view_target", target)
CAMERA_SET_INT(F_CameraSetUpdateScript, "camera_set_update_script", updateScript)
CAMERA_SET_INT(F_CameraSetBeginScript, "camera_set_begin_script", beginScript)
CAMERA_SET_INT(F_CameraSetEndScript, "camera_set_end_script", endScript)
#undef CAMERA_SET_INT

#define CAMERA_GET(Fn, name, field)                                                    \
  BUILTIN(Fn) {                                                                        \
    if (const CCamera* c = CameraArg(result, name, argc, 1, arg)) Real(result, c->field); \
  }
CAMERA_GET(F_CameraGetUpdateScript, "camera_get_update_script", updateScript)
CAMERA_GET(F_CameraGetBeginScript, "camera_get_begin_script", beginScript)
CAMERA_GET(F_CameraGetEndScript, "camera_get_end_script", endScript)
CAMERA_GET(F_CameraGetViewX, "camera_get_view_x", x)
CAMERA_GET(F_CameraGetViewY, "camera_get_view_y", y)
CAMERA_GET(F_CameraGetViewWidth, "camera_get_view_width", width)
CAMERA_GET(F_CameraGetViewHeight, "camera_get_view_height", height)
CAMERA_GET(F_CameraGetViewSpeedX, "camera_get_view_speed_x", speedX)
CAMERA_GET(F_CameraGetViewSpeedY, "camera_get_view_speed_y", speedY)
CAMERA_GET(F_CameraGetViewBorderX, "camera_get_view_border_x", borderX)
CAMERA_GET(F_CameraGetViewBorderY, "camera_get_view_border_y", borderY)
CAMERA_GET(F_CameraGetViewAngle, "camera_get_view_angle", angle)
CAMERA_GET(F_CameraGetViewTarget, "camera_get_view_target", target)
#undef CAMERA_GET

// ---- the view variables, indexed by the view number, for the calling instance ------------------
#define VIEW_ACCESSORS(Name, Var)                                  \
  BUILTIN(F_ViewGet##Name) { GV_##Var(self, VXGI32(arg, 0), &result); } \
  BUILTIN(F_ViewSet##Name) {                                       \
    RValue value;                                                  \
    RValue_MakeReal(&value, VXGR(arg, 1));                         \
    SV_##Var(self, VXGI32(arg, 0), &value);                        \
  }
VIEW_ACCESSORS(Camera, ViewCamera)
VIEW_ACCESSORS(Visible, ViewVisible)
VIEW_ACCESSORS(XPort, ViewXport)
VIEW_ACCESSORS(YPort, ViewYport)
VIEW_ACCESSORS(WPort, ViewWport)
VIEW_ACCESSORS(HPort, ViewHport)
VIEW_ACCESSORS(SurfaceId, ViewSurfaceId)
#undef VIEW_ACCESSORS

}  // namespace

// The names here are the ones scripts call; those inside the bodies serve only the error messages,
// so a rename has to change both. For the camera builtins with a fixed count, the number should
// agree with the one the body checks.
void InitCameraFunctions() {
  Function_Add("camera_create", F_CameraCreate, 0);
  // Here 4 is the minimum; the body reads up to ten arguments.
  Function_Add("camera_create_view", F_CameraCreateView, 4);
  Function_Add("camera_destroy", F_CameraDestroy, 1);
  Function_Add("camera_apply", F_CameraApply, 1);
  Function_Add("camera_get_active", F_CameraGetActive, 0);
  Function_Add("camera_get_default", F_CameraGetDefault, 0);
  Function_Add("camera_set_default", F_CameraSetDefault, 1);
  Function_Add("camera_set_view_mat", F_CameraSetViewMat, 2);
  Function_Add("camera_set_proj_mat", F_CameraSetProjMat, 2);
  Function_Add("camera_set_update_script", F_CameraSetUpdateScript, 2);
  Function_Add("camera_set_begin_script", F_CameraSetBeginScript, 2);
  Function_Add("camera_set_end_script", F_CameraSetEndScript, 2);
  Function_Add("camera_set_view_pos", F_CameraSetViewPos, 3);
  Function_Add("camera_set_view_size", F_CameraSetViewSize, 3);
  Function_Add("camera_set_view_speed", F_CameraSetViewSpeed, 3);
  Function_Add("camera_set_view_border", F_CameraSetViewBorder, 3);
  Function_Add("camera_set_view_angle", F_CameraSetViewAngle, 2);
  Function_Add("camera_set_view_target", F_CameraSetViewTarget, 2);
  Function_Add("camera_get_view_mat", F_CameraGetViewMat, 1);
  Function_Add("camera_get_proj_mat", F_CameraGetProjMat, 1);
  // These handlers come from CAMERA_GET. They read plain fields, which are current even while the
  // matrices await a rebuild, so none of them triggers one.
  Function_Add("camera_get_update_script", F_CameraGetUpdateScript, 1);
  Function_Add("camera_get_begin_script", F_CameraGetBeginScript, 1);
  Function_Add("camera_get_end_script", F_CameraGetEndScript, 1);
  Function_Add("camera_get_view_x", F_CameraGetViewX, 1);
  Function_Add("camera_get_view_y", F_CameraGetViewY, 1);
  Function_Add("camera_get_view_width", F_CameraGetViewWidth, 1);
  Function_Add("camera_get_view_height", F_CameraGetViewHeight, 1);
  Function_Add("camera_get_view_speed_x", F_CameraGetViewSpeedX, 1);
  Function_Add("camera_get_view_speed_y", F_CameraGetViewSpeedY, 1);
  Function_Add("camera_get_view_border_x", F_CameraGetViewBorderX, 1);
  Function_Add("camera_get_view_border_y", F_CameraGetViewBorderY, 1);
  Function_Add("camera_get_view_angle", F_CameraGetViewAngle, 1);
  Function_Add("camera_get_view_target", F_CameraGetViewTarget, 1);
  // The view handlers' names are pasted together by VIEW_ACCESSORS, F_ViewGet or F_ViewSet plus
  // its first argument, so a text search for the full name finds only these lines.
  Function_Add("view_get_camera", F_ViewGetCamera, 1);
  Function_Add("view_get_visible", F_ViewGetVisible, 1);
  Function_Add("view_get_xport", F_ViewGetXPort, 1);
  Function_Add("view_get_yport", F_ViewGetYPort, 1);
  Function_Add("view_get_wport", F_ViewGetWPort, 1);
  Function_Add("view_get_hport", F_ViewGetHPort, 1);
  Function_Add("view_get_surface_id", F_ViewGetSurfaceId, 1);
  // The setters take the view number and then the value, which is read as a real whatever the
  // variable and handed to the same SV_ function family for each.
  Function_Add("view_set_camera", F_ViewSetCamera, 2);
  Function_Add("view_set_visible", F_ViewSetVisible, 2);
  Function_Add("view_set_xport", F_ViewSetXPort, 2);
  Function_Add("view_set_yport", F_ViewSetYPort, 2);
  Function_Add("view_set_wport", F_ViewSetWPort, 2);
  Function_Add("view_set_hport", F_ViewSetHPort, 2);
  Function_Add("view_set_surface_id", F_ViewSetSurfaceId, 2);
}
