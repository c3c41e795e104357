// The matrix builtins: the back end's view, projection and world matrices as script
// matrices, the builders, products, a script-side matrix stack and a view frustum for
// sphere tests. A script matrix is an array of 16 reals in the back end's storage order
// (row after row, row vectors); everything is computed and kept in single precision.
#include <cmath>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "draw/gpu_functions.h"
#include "draw/graphic_functions.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_frame.h"
#include "gfx/matrix.h"

namespace {

// Highest usable index, not a count: entry 0 is the base, and up to 50 pushed entries sit above
// it.
constexpr int kStackTop = 50;

// The frustum has no initialiser here; g_resetAtStart fills it during start-up.
struct ScriptState {
  int32_t count = 0;                 // index of the top entry; 0: empty
  Matrix stack[kStackTop + 1] = {};
  float frustum[6][4];               // left, right, top, bottom, near, far: (a, b, c, d)
};
ScriptState S;

Matrix Identity() {
  Matrix m;
  Matrix_SetIdentity(&m);
  return m;
}

// Callers return right after it, so no builtin goes on with bad input should the report come back.
void Fatal(const char* text) { Error_Report(text, true); }

// Sine and cosine in double precision of a float angle, kept as floats.
void SinCos(float radians, float* s, float* c) {
  *s = float(std::sin(double(radians)));
  *c = float(std::cos(double(radians)));
}

// Tests the kind only; the 16-element check is left to Matrix_FromScript.
bool IsArray(const RValue* v) { return v->Kind() == VALUE_ARRAY; }

BUILTIN(F_MatrixGet) {
  const uint32_t kind = uint32_t(VXGI32(arg, 0));
  // The kind was cast to unsigned, so a negative one is refused by the same test.
  if (kind > 2) return Fatal("Illegal matrix type");
  Matrix m;
  GR_GetMatrix(int(kind), &m);
  Matrix_ToScript(&result, m);
}

// Both arguments are checked before the back end is touched, so a bad matrix leaves the current
// one in place.
BUILTIN(F_MatrixSet) {
  const uint32_t kind = uint32_t(VXGI32(arg, 0));
  if (kind > 2) return Fatal("Illegal matrix type");
  Matrix m;
  if (!Matrix_FromScript(&arg[1], &m)) return Fatal("Illegal matrix");
  if (kind == MATRIX_WORLD) GR_InvalidateCullBounds();
  GR_SetMatrix(int(kind), &m);
}

BUILTIN(F_MatrixBuildIdentity) { Matrix_ToScript(&result, Identity()); }

// Rotation about y, then x, then z, then scale along the world axes, then translation.
BUILTIN(F_MatrixBuild) {
  if (argc != 9) return Fatal("Illegal argument count or type");
  const float x = VXGF(arg, 0), y = VXGF(arg, 1), z = VXGF(arg, 2);
  float sx, cx, sy, cy, sz, cz;
  // Script angles are in degrees and are negated here. With z = 90 and unit scale, sz is -1 and cz
  // about 0, so the first row becomes (0, -1, 0) and the x axis turns to negative y.
  SinCos(-VXGF(arg, 3) * kDegToRad, &sx, &cx);
  SinCos(-VXGF(arg, 4) * kDegToRad, &sy, &cy);
  SinCos(-VXGF(arg, 5) * kDegToRad, &sz, &cz);
  const float xs = VXGF(arg, 6), ys = VXGF(arg, 7), zs = VXGF(arg, 8);
  // With row vectors each column makes one output coordinate, so xs, ys and zs multiply whole
  // columns. The position in the last row is left unscaled because translation comes last.
  const Matrix m{{
      (cz * cy - sz * sx * sy) * xs, (sz * cy + cz * sx * sy) * ys, -(cx * sy) * zs, 0.0f,
      -(sz * cx) * xs, cz * cx * ys, sx * zs, 0.0f,
      (sz * sx * cy + cz * sy) * xs, (sz * sy - cz * sx * cy) * ys, cy * cx * zs, 0.0f,
      x, y, z, 1.0f,
  }};
  Matrix_ToScript(&result, m);
}

BUILTIN(F_MatrixBuildLookAt) {
  float v[9];
  // The nine reals are passed on as three vectors: arguments 0-2, 3-5 and 6-8.
  for (int i = 0; i < 9; ++i) v[i] = VXGF(arg, i);
  Matrix m;
  Matrix_BuildLookAt(&m, Vec3f{v[0], v[1], v[2]}, Vec3f{v[3], v[4], v[5]}, Vec3f{v[6], v[7], v[8]});
  Matrix_ToScript(&result, m);
}

BUILTIN(F_MatrixBuildProjectionOrtho) {
  Matrix m;
  Matrix_BuildOrtho(&m, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3));
  Matrix_ToScript(&result, m);
}

BUILTIN(F_MatrixBuildProjectionPerspective) {
  const float w = VXGF(arg, 0), h = VXGF(arg, 1), n = VXGF(arg, 2), f = VXGF(arg, 3);
  // Width and height are divisors in a perspective matrix. Only exact zero is refused; negative
  // values pass.
  if (w == 0.0f || h == 0.0f)
    return Fatal("matrix_build_projection_perspective() - can't have width or height of zero");
  Matrix m;
  Matrix_BuildPerspective(&m, w, h, n, f);
  Matrix_ToScript(&result, m);
}

BUILTIN(F_MatrixBuildProjectionPerspectiveFov) {
  const float fov = VXGF(arg, 0), aspect = VXGF(arg, 1), n = VXGF(arg, 2), f = VXGF(arg, 3);
  // The field of view arrives in degrees and is converted below. Zero would make its tangent, a
  // divisor, zero too.
  if (fov == 0.0f || aspect == 0.0f)
    return Fatal("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
  Matrix m;
  Matrix_BuildPerspectiveFov(&m, fov * kDegToRad, aspect, n, f);
  Matrix_ToScript(&result, m);
}

BUILTIN(F_MatrixMultiply) {
  if (argc != 2) return Error_Fatal("Illegal argument count expected 2 got %d", argc);
  if (!IsArray(&arg[0]) || !IsArray(&arg[1])) return Error_Fatal("Illegal argument type expected array");
  Matrix a, b, r;
  if (!Matrix_FromScript(&arg[0], &a) || !Matrix_FromScript(&arg[1], &b))
    return Error_Fatal("Illegal matrix expected array with 16 elements");
  // With row vectors the first argument acts first: view times projection takes a point through
  // the view, then the projection.
  Matrix_Multiply(&r, &a, &b);
  Matrix_ToScript(&result, r);
}

// No division by w: a projection is applied as an affine map.
BUILTIN(F_MatrixTransformVertex) {
  Matrix m;
  if (!Matrix_FromScript(&arg[0], &m)) return Fatal("Illegal argument type");
  // A matrix that only translates by (10, 0, 0) takes (1, 2, 3) to (11, 2, 3).
  const Vec3f p = Matrix_TransformPoint(m, Vec3f{VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3)});
  const double out[3] = {p.x, p.y, p.z};
  RValue_MakeRealArray(&result, 3, out);
}

// ---- the script matrix stack: pure data, never the back end's matrices ----------------------------
BUILTIN(F_MatrixStackPush) {
  if (S.count == kStackTop) return Fatal("matrix_stack_push() - stack is full");
  ++S.count;
  // Taken after the count went up, so this is the entry that was on top before the push.
  const Matrix& below = S.stack[S.count - 1];
  if (argc == 0) {
    S.stack[S.count] = below;
    return;
  }
  // The count is raised before the argument is looked at: a bad one leaves a stale top.
  if (!IsArray(&arg[0])) return Error_Report("matrix_stack_push() - argument must be matrix", false);
  Matrix m;
  if (!Matrix_FromScript(&arg[0], &m)) return Fatal("matrix_stack_multiply() - matrix not valid");
  // The new matrix goes on the left, so it acts on a point first and the entries pushed earlier
  // act after it.
  Matrix_Multiply(&S.stack[S.count], &m, &below);
}

BUILTIN(F_MatrixStackPop) {
  // Popping the last pushed entry uncovers the base. Popping an empty stack keeps the count at 0
  // and puts the base back to identity, dropping a matrix matrix_stack_set had stored there.
  if (--S.count < 0) {
    S.count = 0;
    S.stack[0] = Identity();
  }
}

BUILTIN(F_MatrixStackSet) {
  if (argc != 1 || !IsArray(&arg[0])) return Error_Report("matrix_stack_set() - expects matrix", false);
  Matrix m;
  if (!Matrix_FromScript(&arg[0], &m)) return Fatal("matrix_stack_set() - Illegal matrix");
  // Replaces the top without multiplying. On an empty stack this is the base, which later pushes
  // build on while the stack still counts as empty.
  S.stack[S.count] = m;
}

BUILTIN(F_MatrixStackClear) {
  S.count = 0;
  S.stack[0] = Identity();
}

// An empty stack gives its base entry.
BUILTIN(F_MatrixStackTop) { Matrix_ToScript(&result, S.stack[S.count]); }
BUILTIN(F_MatrixStackIsEmpty) { RValue_MakeReal(&result, S.count == 0 ? 1.0 : 0.0); }

// ---- the frustum ----------------------------------------------------------------------------------
void ResetFrustum() {
  for (auto& plane : S.frustum) {
    // Values in place until frustum_build runs. A sphere at (1, 1, 1) with radius 1 sums to
    // -299996 and is rejected; one at the origin sums to its radius.
    plane[0] = plane[1] = plane[2] = -99999.0f;
    plane[3] = 0.0f;
  }
}

// The planes of view x projection from its columns, each scaled to a unit normal.
BUILTIN(F_FrustumBuild) {
  Matrix view, projection, m;
  GR_GetMatrix(MATRIX_VIEW, &view);
  GR_GetMatrix(MATRIX_PROJECTION, &projection);
  Matrix_Multiply(&m, &view, &projection);
  // Storage is row after row, so element k of column j sits at 4 * k + j.
  auto column = [&](int j, int k) { return m[4 * k + j]; };
  for (int k = 0; k < 4; ++k) {
    const float c0 = column(0, k), c1 = column(1, k), c2 = column(2, k), c3 = column(3, k);
    // A clip coordinate is the point times a column, so x >= -w becomes column 0 plus column 3 >=
    // 0. The planes all face inwards this way. Near uses column 2 alone because clip depth starts
    // at 0, not at -w.
    S.frustum[0][k] = c0 + c3;
    S.frustum[1][k] = c3 - c0;
    S.frustum[2][k] = c3 - c1;
    S.frustum[3][k] = c1 + c3;
    S.frustum[4][k] = c2;
    S.frustum[5][k] = c3 - c2;
  }
  for (auto& p : S.frustum) {
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // The fourth value is scaled too, which makes the plane sum a distance comparable with a
    // radius: (0, 3, 4, 10) becomes (0, 0.6, 0.8, 2).
    for (float& v : p) v /= length;
  }
  RValue_MakeReal(&result, 0.0);
}

BUILTIN(F_FrustumTestSphere) {
  const float x = VXGF(arg, 0), y = VXGF(arg, 1), z = VXGF(arg, 2), r = VXGF(arg, 3);
  // A sphere fails once it lies wholly behind one plane: at distance -3, radius 2 fails and radius
  // 3 passes. One just outside a corner can still pass, as no single plane excludes it.
  for (const auto& p : S.frustum)
    if (p[0] * x + p[1] * y + p[2] * z + p[3] + r < 0.0f) return RValue_MakeReal(&result, 0.0);
  RValue_MakeReal(&result, 1.0);
}

struct ResetAtStart {
  ResetAtStart() { ResetFrustum(); }
};
// Must stay below S: objects in one source file are constructed in order of definition, and this
// constructor writes into S.
ResetAtStart g_resetAtStart;

}  // namespace

// Reads only the first row, which must hold exactly 16 items. On false, out is untouched.
bool Matrix_FromScript(const RValue* value, Matrix* out) {
  if (value->Kind() != VALUE_ARRAY || !value->arr || value->arr->rowCount < 1) return false;
  const RefArrayRow& row = value->arr->rows[0];
  if (row.length != 16 || !row.items) return false;
  for (int i = 0; i < 16; ++i) out->m[i] = float(RValue_ToReal(&row.items[i]));
  return true;
}

// Widening float to double is exact, so a matrix that goes to script and back unchanged keeps its
// values. The result must be fresh, as RValue_MakeRealArray does not release an old payload.
void Matrix_ToScript(RValue* result, const Matrix& m) {
  double values[16];
  for (int i = 0; i < 16; ++i) values[i] = m.m[i];
  RValue_MakeRealArray(result, 16, values);
}

// Also wipes the entries above the base, which matrix_stack_clear leaves as they are.
void Matrix_ResetScriptState(bool identityBase) {
  S.count = 0;
  for (Matrix& m : S.stack) m = Matrix{};
  if (identityBase) S.stack[0] = Identity();
  ResetFrustum();
}

void Matrix_RegisterBuiltins() {
  Function_Add("matrix_get", F_MatrixGet, 1);
  Function_Add("matrix_set", F_MatrixSet, 2);
  Function_Add("matrix_build_identity", F_MatrixBuildIdentity, 0);
  Function_Add("matrix_build", F_MatrixBuild, 9);
  Function_Add("matrix_build_lookat", F_MatrixBuildLookAt, 9);
  Function_Add("matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4);
  Function_Add("matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4);
  Function_Add("matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4);
  Function_Add("matrix_multiply", F_MatrixMultiply, 2);
  Function_Add("matrix_transform_vertex", F_MatrixTransformVertex, 4);
  Function_Add("frustum_build", F_FrustumBuild, 0);
  Function_Add("frustum_test_sphere", F_FrustumTestSphere, 4);
}

void Matrix_RegisterStackBuiltins() {
  Function_Add("matrix_stack_push", F_MatrixStackPush, 0);
  Function_Add("matrix_stack_pop", F_MatrixStackPop, 0);
  Function_Add("matrix_stack_set", F_MatrixStackSet, 1);
  Function_Add("matrix_stack_clear", F_MatrixStackClear, 0);
  Function_Add("matrix_stack_top", F_MatrixStackTop, 0);
  Function_Add("matrix_stack_is_empty", F_MatrixStackIsEmpty, 0);
}
