// Matrix builders and the five matrix slots.
#include "gfx/matrix.h"

#include <cmath>
#include <cstring>

namespace {

// Clears all 16 elements, [15] included, so a builder that starts here instead of from the
// identity must set [15] itself, or leave it 0 as the two perspective builders do.
void Zero(Matrix* m) { std::memset(m->m, 0, sizeof(m->m)); }

// A zero vector stays zero rather than turning into NaNs: a degenerate look-at (up
// parallel to the view direction) then gives a flat matrix instead of poisoning every
// later product.
Vec3f Normalise(const Vec3f& v) {
  float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len == 0.0f) return v;
  return {v.x / len, v.y / len, v.z / len};
}

// Argument order decides the sign: X cross Y gives (0, 0, 1), Y cross X gives (0, 0, -1). The
// look-at builder relies on this for its handedness.
Vec3f Cross(const Vec3f& a, const Vec3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void Matrix_SetIdentity(Matrix* m) {
  Zero(m);
  m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
}

void Matrix_SetTranslation(Matrix* m, float x, float y, float z) {
  Matrix_SetIdentity(m);
  m->m[12] = x;
  m->m[13] = y;
  m->m[14] = z;
}

void Matrix_BuildScaling(Matrix* m, float x, float y, float z) {
  Matrix_SetIdentity(m);
  m->m[0] = x;
  m->m[5] = y;
  m->m[10] = z;
}

// Stores each element as soon as it is summed, while later elements still read a's row and b's
// columns. A dst sharing storage with either would feed results back into the inputs.
void Matrix_Multiply(Matrix* dst, const Matrix* a, const Matrix* b) {
  for (int r = 0; r < 4; ++r) {
    const float* ar = &a->m[r * 4];
    for (int c = 0; c < 4; ++c) {
      // Summed left to right in single precision; the build forbids contraction into
      // fused multiply-adds so every machine rounds the same way.
      float s = ar[0] * b->m[c];
      s += ar[1] * b->m[4 + c];
      s += ar[2] * b->m[8 + c];
      s += ar[3] * b->m[12 + c];
      dst->m[r * 4 + c] = s;
    }
  }
}

// At 90 degrees the point (0, 1, 0) picks up row 1, (0, c, -s), and lands on (0, 0, -1).
void Matrix_BuildRotationX(Matrix* m, float degrees) {
  float r = degrees * kDegToRad;
  float c = std::cos(r), s = std::sin(r);
  Matrix_SetIdentity(m);
  m->m[5] = c;
  m->m[6] = -s;
  m->m[9] = s;
  m->m[10] = c;
}

// At 90 degrees (1, 0, 0) picks up row 0, (c, 0, s), and lands on (0, 0, 1).
void Matrix_BuildRotationY(Matrix* m, float degrees) {
  float r = degrees * kDegToRad;
  float c = std::cos(r), s = std::sin(r);
  Matrix_SetIdentity(m);
  m->m[0] = c;
  m->m[2] = s;
  m->m[8] = -s;
  m->m[10] = c;
}

// At 90 degrees (1, 0, 0) becomes (0, -1, 0), which is upward on screen because y grows downward:
// positive angles turn counter-clockwise.
void Matrix_BuildRotationZ(Matrix* m, float degrees) {
  float r = degrees * kDegToRad;
  float c = std::cos(r), s = std::sin(r);
  Matrix_SetIdentity(m);
  m->m[0] = c;
  m->m[1] = -s;
  m->m[4] = s;
  m->m[5] = c;
}

void Matrix_BuildRotationAxis(Matrix* m, Vec3f* axis, float degrees) {
  *axis = Normalise(*axis);
  float x = axis->x, y = axis->y, z = axis->z;
  float r = degrees * kDegToRad;
  float c = std::cos(r), s = std::sin(r);
  float t = 1.0f - c;
  // With axis (0, 0, 1) and 90 degrees, [1] comes out as +1 where the Z builder has -1, so the two
  // turn opposite ways. A zero axis leaves just the cosine on the diagonal.
  Zero(m);
  m->m[0] = x * t * x + c;
  m->m[1] = x * t * y + s * z;
  m->m[2] = x * t * z - s * y;
  m->m[4] = x * t * y - s * z;
  m->m[5] = y * t * y + c;
  m->m[6] = t * y * z + x * s;
  m->m[8] = x * t * z + s * y;
  m->m[9] = t * y * z - x * s;
  m->m[10] = z * t * z + c;
  m->m[15] = 1.0f;
}

void Matrix_BuildLookAt(Matrix* m, const Vec3f& eye, const Vec3f& target, const Vec3f& up) {
  Vec3f f = Normalise({target.x - eye.x, target.y - eye.y, target.z - eye.z});
  Vec3f u = Normalise(up);
  // The side axis comes first; the true up is then rebuilt from forward and side, because the
  // caller's up need not be at right angles to the view direction.
  Vec3f s = Normalise(Cross(u, f));
  Vec3f v = Normalise(Cross(f, s));
  Zero(m);
  // The axes go into columns, so a row vector times this matrix yields its distances along side,
  // up and forward. The negated dot products below put the eye at the origin.
  m->m[0] = s.x;
  m->m[4] = s.y;
  m->m[8] = s.z;
  m->m[1] = v.x;
  m->m[5] = v.y;
  m->m[9] = v.z;
  m->m[2] = f.x;
  m->m[6] = f.y;
  m->m[10] = f.z;
  m->m[12] = -Dot(eye, s);
  m->m[13] = -Dot(eye, v);
  m->m[14] = -Dot(eye, f);
  m->m[15] = 1.0f;
}

void Matrix_BuildOrtho(Matrix* m, float width, float height, float znear, float zfar) {
  if (width == 0.0f || height == 0.0f || znear == zfar) {
    Matrix_SetIdentity(m);
    return;
  }
  Zero(m);
  m->m[0] = 2.0f / width;
  m->m[5] = 2.0f / height;
  // Depth runs from 0 at znear to 1 at zfar. A negative height is allowed and flips y, which
  // GR_SetProjectionOrtho uses.
  m->m[10] = 1.0f / (zfar - znear);
  m->m[14] = znear / (znear - zfar);
  m->m[15] = 1.0f;
}

void Matrix_BuildPerspectiveFov(Matrix* m, float fovRadians, float aspect, float znear, float zfar) {
  if (fovRadians == 0.0f || aspect == 0.0f || znear == zfar) {
    Matrix_SetIdentity(m);
    return;
  }
  float f = 1.0f / std::tan(fovRadians / 2.0f);
  Zero(m);
  m->m[0] = f / aspect;
  m->m[5] = f;
  m->m[10] = zfar / (zfar - znear);
  // Copies view z into w for the later divide; [15] stays 0 from the clear. After the divide,
  // depth is 0 at znear and 1 at zfar.
  m->m[11] = 1.0f;
  m->m[14] = -(znear * zfar) / (zfar - znear);
}

void Matrix_BuildPerspective(Matrix* m, float width, float height, float znear, float zfar) {
  if (width == 0.0f || height == 0.0f || znear == zfar) {
    Matrix_SetIdentity(m);
    return;
  }
  Zero(m);
  // Width and height are measured on the near plane: x = width / 2 at z = znear gives znear over a
  // w of znear, which is 1, the edge of the view.
  m->m[0] = 2.0f * znear / width;
  m->m[5] = 2.0f * znear / height;
  m->m[10] = zfar / (zfar - znear);
  m->m[11] = 1.0f;
  m->m[14] = -(znear * zfar) / (zfar - znear);
}

Vec3f Matrix_TransformPoint(const Matrix& m, const Vec3f& p) {
  Vec3f r;
  r.x = p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12];
  r.y = p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13];
  r.z = p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14];
  return r;
}

void Matrix_UpdateDerived(Matrix* slots) {
  // Must run before the next product, which reads the world-view slot written here.
  Matrix_Multiply(&slots[MATRIX_WORLD_VIEW], &slots[MATRIX_WORLD], &slots[MATRIX_VIEW]);
  Matrix_Multiply(&slots[MATRIX_WORLD_VIEW_PROJECTION], &slots[MATRIX_WORLD_VIEW], &slots[MATRIX_PROJECTION]);
}

void Matrix_ResetSlots(Matrix* slots) {
  for (int i = 0; i < MATRIX_MAX; ++i) Matrix_SetIdentity(&slots[i]);
}
