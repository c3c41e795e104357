// Projection set-ups, the world transform and its stack, 3D mode and the draw depth.
#include "gfx/matrix_transform.h"

#include <algorithm>
#include <cmath>

#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_frame.h"
#include "gfx/matrix.h"

namespace {

constexpr int kStackSize = 51;

// The current world matrix is not kept here: it lives in the MATRIX_WORLD slot, and the stack
// holds saved copies. top is the index of the newest copy, -1 when empty, and depth is the z that
// GR_GetDepth hands to the quad code.
struct TransformState {
  Matrix stack[kStackSize];
  int top = -1;
  float depth = 0.0f;
};
TransformState g_transform;

// The Set and Add forms, pop and top all come through here, so the world matrix is not changed
// without also invalidating the culling bounds.
void SetWorld(const Matrix& m) {
  GR_SetMatrix(MATRIX_WORLD, &m);
  GR_InvalidateCullBounds();
}

// Needs a separate product, since Matrix_Multiply cannot write over an input. With a world that
// translates x by 10, adding a scaling of 2 sends x = 0 to 20, not 10.
void AddToWorld(const Matrix& m) {
  Matrix world, product;
  GR_GetMatrix(MATRIX_WORLD, &world);
  Matrix_Multiply(&product, &world, &m);
  SetWorld(product);
}

Matrix AxisRotation(float x, float y, float z, float angle) {
  Vec3f axis{x, y, z};
  Matrix m;
  // The axis form turns the other way from the single-axis builders; the negated angle
  // keeps d3d_transform_*_rotation_axis agreeing with them.
  Matrix_BuildRotationAxis(&m, &axis, -angle);
  return m;
}

// View and projection get the same pairing as SetWorld: set the slot, then invalidate the culling
// bounds.
void SetSlot(int slot, const Matrix& m) {
  GR_SetMatrix(slot, &m);
  GR_InvalidateCullBounds();
}

}  // namespace

// ---- projections -------------------------------------------------------------------------------

void GR_SetProjectionLookAt(float ex, float ey, float ez, float ax, float ay, float az, float ux, float uy, float uz) {
  Matrix view;
  Matrix_BuildLookAt(&view, {ex, ey, ez}, {ax, ay, az}, {ux, uy, uz});
  SetSlot(MATRIX_VIEW, view);
}

void GR_SetProjectionExt(float ex, float ey, float ez, float ax, float ay, float az, float ux, float uy, float uz,
                         float fovDegrees, float aspect, float znear, float zfar) {
  GR_SetProjectionLookAt(ex, ey, ez, ax, ay, az, ux, uy, uz);
  Matrix proj;
  // The field-of-view builder takes radians, unlike the rotation builders, so the conversion
  // happens here.
  Matrix_BuildPerspectiveFov(&proj, fovDegrees * kDegToRad, aspect, znear, zfar);
  SetSlot(MATRIX_PROJECTION, proj);
  g_GRFrame.cullDisable = 0;
}

// Centres an eye at z = -16000 on the area and looks towards +z. With near 1 and far 32000 the
// visible range is world z from -15999 to 16000, which spans nearly the whole range GR_SetDepth
// accepts.
void GR_SetProjectionOrtho(float x, float y, float w, float h, float angle) {
  float cx = x + w / 2, cy = y + h / 2;
  float r = angle * -3.1415927f / 180.0f;
  Matrix view, proj;
  // The angle tilts the up vector instead of turning the world: 0 gives (0, 1, 0) and 90 degrees
  // gives about (-1, 0, 0).
  Matrix_BuildLookAt(&view, {cx, cy, -16000.0f}, {cx, cy, 0.0f}, {std::sin(r), std::cos(r), 0.0f});
  SetSlot(MATRIX_VIEW, view);
  // The negative height makes y grow downward on screen. For h = 480, a point 240 below the centre
  // maps to 240 * 2 / -480 = -1, the bottom edge.
  Matrix_BuildOrtho(&proj, w, -h, 1.0f, 32000.0f);
  SetSlot(MATRIX_PROJECTION, proj);
  // Turns culling off, where the perspective set-ups turn it back on.
  g_GRFrame.cullDisable = 1;
}

void GR_SetProjectionPerspective(float x, float y, float w, float h, float angle) {
  float cx = x + w / 2, cy = y + h / 2;
  float r = angle * -kDegToRad;
  Matrix view, proj;
  Matrix_BuildLookAt(&view, {cx, cy, -w}, {cx, cy, 0.0f}, {std::sin(r), std::cos(r), 0.0f});
  SetSlot(MATRIX_VIEW, view);
  // The view is 1 wide at distance 1 and the eye stands w away from z = 0, so there it is w wide
  // and h / w * w = h high: the given area fills the view at depth 0.
  Matrix_BuildPerspective(&proj, 1.0f, h / w, 1.0f, 32000.0f);
  SetSlot(MATRIX_PROJECTION, proj);
  g_GRFrame.cullDisable = 0;
}

// ---- world transform -------------------------------------------------------------------------------

void GR_Transform_SetIdentity() {
  Matrix m;
  Matrix_SetIdentity(&m);
  SetWorld(m);
}

void GR_Transform_SetTranslation(float x, float y, float z) {
  Matrix m;
  Matrix_SetTranslation(&m, x, y, z);
  SetWorld(m);
}

void GR_Transform_SetScaling(float x, float y, float z) {
  Matrix m;
  Matrix_BuildScaling(&m, x, y, z);
  SetWorld(m);
}

void GR_Transform_SetRotationX(float angle) {
  Matrix m;
  Matrix_BuildRotationX(&m, angle);
  SetWorld(m);
}

void GR_Transform_SetRotationY(float angle) {
  Matrix m;
  Matrix_BuildRotationY(&m, angle);
  SetWorld(m);
}

void GR_Transform_SetRotationZ(float angle) {
  Matrix m;
  Matrix_BuildRotationZ(&m, angle);
  SetWorld(m);
}

void GR_Transform_SetRotationAxis(float x, float y, float z, float angle) { SetWorld(AxisRotation(x, y, z, angle)); }

void GR_Transform_AddTranslation(float x, float y, float z) {
  Matrix m;
  Matrix_SetTranslation(&m, x, y, z);
  AddToWorld(m);
}

void GR_Transform_AddScaling(float x, float y, float z) {
  Matrix m;
  Matrix_BuildScaling(&m, x, y, z);
  AddToWorld(m);
}

void GR_Transform_AddRotationX(float angle) {
  Matrix m;
  Matrix_BuildRotationX(&m, angle);
  AddToWorld(m);
}

void GR_Transform_AddRotationY(float angle) {
  Matrix m;
  Matrix_BuildRotationY(&m, angle);
  AddToWorld(m);
}

void GR_Transform_AddRotationZ(float angle) {
  Matrix m;
  Matrix_BuildRotationZ(&m, angle);
  AddToWorld(m);
}

void GR_Transform_AddRotationAxis(float x, float y, float z, float angle) { AddToWorld(AxisRotation(x, y, z, angle)); }

// Applies the world matrix alone, so the result is a world position and not a screen one.
void GR_TransformVertex(float* x, float* y, float* z) {
  Matrix world;
  GR_GetMatrix(MATRIX_WORLD, &world);
  Vec3f p = Matrix_TransformPoint(world, {*x, *y, *z});
  *x = p.x;
  *y = p.y;
  *z = p.z;
}

// ---- stack ------------------------------------------------------------------------------------------

bool GR_TransformStack_Push() {
  // top = 50 means all 51 entries are in use; a further push returns false and saves nothing. A
  // successful push leaves the current world as it is.
  if (g_transform.top >= kStackSize - 1) return false;
  ++g_transform.top;
  GR_GetMatrix(MATRIX_WORLD, &g_transform.stack[g_transform.top]);
  return true;
}

bool GR_TransformStack_Pop() {
  if (g_transform.top < 0) return false;
  // Restore first, then drop the entry, because top must still point at the matrix being read. On
  // an empty stack the world stays unchanged.
  SetWorld(g_transform.stack[g_transform.top]);
  --g_transform.top;
  return true;
}

// Restores the newest saved matrix but keeps the entry, so it can be returned to repeatedly.
bool GR_TransformStack_Top() {
  if (g_transform.top < 0) return false;
  // The world changes, so the culling rectangle must follow as it does for a pop.
  SetWorld(g_transform.stack[g_transform.top]);
  return true;
}

// Drops the newest entry without restoring it: the current world stays in force.
bool GR_TransformStack_Discard() {
  if (g_transform.top < 0) return false;
  --g_transform.top;
  return true;
}

bool GR_TransformStack_IsEmpty() { return g_transform.top == -1; }

// Resets just the index. The world matrix is untouched, and old entries are overwritten by later
// pushes.
void GR_TransformStack_Clear() { g_transform.top = -1; }

// ---- mode and depth -----------------------------------------------------------------------------------

bool GR_Set3DMode(bool on) {
  if (on != g_GPULegacy.mode3D) {
    // Flushed before the state changes, so geometry already batched is drawn in the mode it was
    // issued in.
    GR_Batch_Flush();
    g_GPULegacy.mode3D = on;
    GR_State_SetPerspective(on);
    // The depth-test request follows the mode; with both equal the depth test is on
    // exactly in 3D mode.
    GR_State_SetHidden(on);
  }
  return true;
}

bool GR_Is3DMode() { return g_GPULegacy.mode3D; }

void GR_SetDepth(float depth) {
  // Tested when the depth is set, not when it is used: leaving 3D mode keeps the stored depth
  // until the next call here.
  if (g_GRDevice.version2 || g_GPULegacy.mode3D)
    g_transform.depth = std::clamp(depth, -16000.0f, 16000.0f);
  else
    g_transform.depth = 0.0f;
}

float GR_GetDepth() { return g_transform.depth; }

// Writes the mode flag directly instead of calling GR_Set3DMode, so it neither flushes the batch
// nor touches the perspective and depth-test state. The matrix slots are left alone too;
// Matrix_ResetSlots handles those.
void GR_Transform_Reset() {
  g_transform.top = -1;
  g_GPULegacy.mode3D = false;
  g_transform.depth = 0.0f;
  g_GRFrame.cullDisable = 0;
}
