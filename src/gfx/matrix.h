// Matrices: 16 single-precision floats stored row by row (element 4 * row + column).
// Points are row vectors multiplied on the left, (x, y, z, 1) x M, so translation sits in
// elements 12, 13, 14 and transforms chain left to right: "apply A, then B" is A x B.
// Coordinates are left-handed with y growing downward on screen.
//
// Everything is computed in single precision on purpose: cameras, culling and vertex
// positions must come out bit for bit the same on every machine.
#pragma once

struct Matrix {
  float m[16];
  float& operator[](int i) { return m[i]; }
  float operator[](int i) const { return m[i]; }
};

struct Vec3f {
  float x, y, z;
};

// Degrees to radians, as the engine has always converted them (a float, not pi / 180).
constexpr float kDegToRad = 0.017453292f;

// ---- builders: each writes a whole matrix into a destination the caller owns ----------
void Matrix_SetIdentity(Matrix* m);
void Matrix_SetTranslation(Matrix* m, float x, float y, float z);
// dst = a x b. dst must be distinct from a and b.
void Matrix_Multiply(Matrix* dst, const Matrix* a, const Matrix* b);
void Matrix_BuildRotationX(Matrix* m, float degrees);
void Matrix_BuildRotationY(Matrix* m, float degrees);
void Matrix_BuildRotationZ(Matrix* m, float degrees);
// Normalises the caller's axis in place before building the rotation.
void Matrix_BuildRotationAxis(Matrix* m, Vec3f* axis, float degrees);
void Matrix_BuildLookAt(Matrix* m, const Vec3f& eye, const Vec3f& target, const Vec3f& up);
// The three projections give the identity when the first or second argument is 0 or
// near equals far.
void Matrix_BuildOrtho(Matrix* m, float width, float height, float znear, float zfar);
void Matrix_BuildPerspectiveFov(Matrix* m, float fovRadians, float aspect, float znear, float zfar);
void Matrix_BuildPerspective(Matrix* m, float width, float height, float znear, float zfar);
// A scaling matrix: identity with [0], [5], [10] = x, y, z.
void Matrix_BuildScaling(Matrix* m, float x, float y, float z);
// The point (x, y, z, 1) x m, keeping x, y, z (no perspective divide).
Vec3f Matrix_TransformPoint(const Matrix& m, const Vec3f& p);

// ---- the process-wide matrix slots -------------------------------------------------------
// Slots 0..2 are set by the device layer's GR_SetMatrix / GR_SetMatrices; 3 and 4 are
// derived from them and must be recomputed (Matrix_UpdateDerived) after every set.
enum MatrixSlot {
  MATRIX_VIEW = 0,
  MATRIX_PROJECTION = 1,
  MATRIX_WORLD = 2,
  MATRIX_WORLD_VIEW = 3,
  MATRIX_WORLD_VIEW_PROJECTION = 4,
  MATRIX_MAX = 5,
};

// The slots the frame draws with are g_GRFrame.matrices (gr_frame_state.h).
// Of `slots` (MATRIX_MAX of them): world-view := world x view, then
// world-view-projection := world-view x projection.
void Matrix_UpdateDerived(Matrix* slots);
// Every one of the MATRIX_MAX `slots` back to the identity (start-up, tests).
void Matrix_ResetSlots(Matrix* slots);
