// The immediate-mode shapes. Each writes its vertices straight into the batch with the
// white texture (a null texture in the batch); shapes with the same primitive kind and
// layout share one draw.
//
// Outlines and points sit at +1 on both axes because the device rasterises lines and
// points through pixel centres half a pixel off from where the game expects them; filled
// rectangles keep their top-left edge and push only the far edges out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "draw/draw_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_frame_state.h"
#include "gfx/gr_shadow.h"
#include "gfx/matrix.h"
#include "gfx/matrix_transform.h"

namespace {

GRVertexColour* Coloured(int primitive, int count) {
  return static_cast<GRVertexColour*>(GR_Batch_Alloc(primitive, nullptr, 16, count));
}
GRVertexTextured* Textured(int primitive, int count) {
  return static_cast<GRVertexTextured*>(GR_Batch_Alloc(primitive, nullptr, 24, count));
}
inline void Put(GRVertexColour& v, float x, float y, float z, uint32_t c) { v = {x, y, z, c}; }
inline void Put(GRVertexTextured& v, float x, float y, float z, uint32_t c) { v = {0.0f, 0.0f, c, x, y, z}; }

// The colour with the current alpha byte on top.
inline uint32_t Alpha(uint32_t colour) { return Colour_PackAlpha(colour, GR_Draw_GetAlphaByte()); }

// A whole number that survives a round trip through a 32-bit integer.
inline bool IsWhole(float v) { return std::fabs(v) < 2147483648.0f && std::floor(v) == v; }

void Line(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
  const float z = GR_GetDepth();
  GRVertexColour* v = Coloured(PR_LINELIST, 2);
  Put(v[0], x1 + 1.0f, y1 + 1.0f, z, c1);
  Put(v[1], x2 + 1.0f, y2 + 1.0f, z, c2);
}

}  // namespace

void GR_Draw_Clear(uint32_t word) {
  GR_Batch_Flush();
  GR_Clear(word, 1.0f, 0, 3);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha) {
  GR_Draw_Clear((colour & 0xffffffu) | (Colour_FloatToByte(alpha) << 24));
}

void GR_Draw_Point(float x, float y) {
  Put(*Coloured(PR_POINTLIST, 1), x + 1.0f, y + 1.0f, GR_GetDepth(), GR_Draw_GetColour());
}

void GR_Draw_PointColour(float x, float y, uint32_t colour) {
  Put(*Coloured(PR_POINTLIST, 1), x + 1.0f, y + 1.0f, GR_GetDepth(), Alpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
  const uint32_t c = GR_Draw_GetColour();
  Line(x1, y1, x2, y2, c, c);
}

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
  Line(x1, y1, x2, y2, Alpha(c1), Alpha(c2));
}

namespace {
void WideLine(float x1, float y1, float x2, float y2, float w, uint32_t c1, uint32_t c2) {
  const float len = std::sqrt((y2 - y1) * (y2 - y1) + (x2 - x1) * (x2 - x1));
  if (len == 0.0f) return;
  const float X1 = x1 + 1.0f, Y1 = y1 + 1.0f, X2 = x2 + 1.0f, Y2 = y2 + 1.0f;
  const float px = (Y2 - Y1) * (w / 2.0f) / len;
  const float py = (X2 - X1) * (w / 2.0f) / len;
  const float z = GR_GetDepth();
  GRVertexColour* v = Coloured(PR_TRIANGLEFAN, 4);
  Put(v[0], X1 - px, Y1 + py, z, c1);
  Put(v[1], X2 - px, Y2 + py, z, c2);
  Put(v[2], X2 + px, Y2 - py, z, c2);
  Put(v[3], X1 + px, Y1 - py, z, c1);
}
}  // namespace

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
  const uint32_t c = GR_Draw_GetColour();
  WideLine(x1, y1, x2, y2, width, c, c);
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
  WideLine(x1, y1, x2, y2, width, Alpha(c1), Alpha(c2));
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
  const float len = std::sqrt((y2 - y1) * (y2 - y1) + (x2 - x1) * (x2 - x1));
  if (len == 0.0f) return;
  const uint32_t c = GR_Draw_GetColour();
  const float z = GR_GetDepth();
  GRVertexColour* l = Coloured(PR_LINELIST, 2);
  Put(l[0], x1 + 1.0f, y1 + 1.0f, z, c);
  Put(l[1], x2 + 1.0f, y2 + 1.0f, z, c);
  const float s = std::min(len, size);
  const float a = (x2 - x1) * s / len;
  const float b = (y2 - y1) * s / len;
  GRVertexTextured* t = Textured(PR_TRIANGLELIST, 3);
  Put(t[0], x2 - a - b / 3.0f + 1.0f, y2 - b + a / 3.0f + 1.0f, z, c);
  Put(t[1], x2 + 1.0f, y2 + 1.0f, z, c);
  Put(t[2], x2 - a + b / 3.0f + 1.0f, y2 - b - a / 3.0f + 1.0f, z, c);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const uint32_t c = GR_Draw_GetColour();
  const float z = GR_GetDepth();
  if (outline) {
    const float L = x1 + 1.0f, T = y1 + 1.0f, R = x2 + 1.0f, B = y2 + 1.0f;
    GRVertexTextured* s = Textured(PR_LINESTRIP, 5);
    Put(s[0], L, T, z, c);
    Put(s[1], R, T, z, c);
    Put(s[2], R, B, z, c);
    Put(s[3], L, B, z, c);
    Put(s[4], L, T, z, c);
    // A line strip leaves its corner pixels to the rasteriser's end-point rule: points
    // make sure all four are lit.
    GRVertexTextured* p = Textured(PR_POINTLIST, 4);
    Put(p[0], L, T, z, c);
    Put(p[1], R, T, z, c);
    Put(p[2], R, B, z, c);
    Put(p[3], L, B, z, c);
    return;
  }
  const float R = x2 + 1.0f, B = y2 + 1.0f;
  GRVertexTextured* v = Textured(PR_TRIANGLELIST, 6);
  Put(v[0], x1, y1, z, c);
  Put(v[1], R, y1, z, c);
  Put(v[2], R, B, z, c);
  Put(v[3], R, B, z, c);
  Put(v[4], x1, B, z, c);
  Put(v[5], x1, y1, z, c);
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline) {
  const float X2 = x2 + 1.0f, Y2 = y2 + 1.0f;
  const float left = std::min(x1, X2), right = std::max(x1, X2);
  const float top = std::min(y1, Y2), bottom = std::max(y1, Y2);
  // Off whole pixels, so the far edge's pixel column is covered by the fill rule.
  const float r = IsWhole(right) ? right + 0.01f : right;
  const float b = IsWhole(bottom) ? bottom + 0.01f : bottom;
  const float z = GR_GetDepth();
  GRVertexTextured* v = Textured(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, 5);
  Put(v[0], left, top, z, Alpha(c1));
  Put(v[1], r, top, z, Alpha(c2));
  Put(v[2], r, b, z, Alpha(c3));
  Put(v[3], left, b, z, Alpha(c4));
  Put(v[4], left, top, z, Alpha(c1));
}

namespace {
void RoundRectOrdered(float x1, float y1, float x2, float y2, float xr, float yr, uint32_t centre, uint32_t edge,
                      bool outline) {
  const float left = std::min(x1, x2), top = std::min(y1, y2);
  float right = std::max(x1, x2), bottom = std::max(y1, y2);
  if (IsWhole(right)) right += 0.01f;
  if (IsWhole(bottom)) bottom += 0.01f;
  GR_Draw_RoundRectImpl(left, top, right, bottom, xr, yr, centre, edge, outline);
}
}  // namespace

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float xr, float yr, bool outline) {
  const uint32_t c = GR_Draw_GetColour();
  RoundRectOrdered(x1, y1, x2, y2, xr, yr, c, c, outline);
}

void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float xr, float yr, uint32_t centre,
                             uint32_t edge, bool outline) {
  RoundRectOrdered(x1, y1, x2, y2, xr, yr, Alpha(centre), Alpha(edge), outline);
}

void GR_Draw_RoundRectImpl(float left, float top, float right, float bottom, float xr, float yr,
                           uint32_t centreWord, uint32_t edgeWord, bool outline) {
  const float L = left + 1.0f, T = top + 1.0f, R = right + 1.0f, B = bottom + 1.0f;
  const float W = std::fabs(R - L), H = std::fabs(B - T);
  xr = std::min(W, xr);
  yr = std::min(H, yr);
  const float cx = (L + R) / 2.0f, cy = (T + B) / 2.0f;
  const float dx = W / 2.0f - xr / 2.0f, dy = H / 2.0f - yr / 2.0f;
  const int n = GR_Draw_GetCirclePrecision();
  const float* cs = GR_Draw_CosTable();
  const float* sn = GR_Draw_SinTable();
  const float z = GR_GetDepth();
  GRVertexTextured* v = Textured(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, n + 6);
  Put(v[0], cx, cy, z, centreWord);
  int k = 1;
  // Each quarter shares its boundary index with the next: the repeated point draws the
  // straight edge between two arcs.
  const float ax[4] = {cx + dx, cx - dx, cx - dx, cx + dx};
  const float ay[4] = {cy + dy, cy + dy, cy - dy, cy - dy};
  for (int q = 0; q < 4; ++q) {
    for (int i = q * n / 4; i <= (q + 1) * n / 4; ++i)
      Put(v[k++], cs[i] * xr / 2.0f + ax[q], sn[i] * yr / 2.0f + ay[q], z, edgeWord);
  }
  v[k] = v[1];
  if (outline) v[0] = v[1];
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
  const uint32_t c = GR_Draw_GetColour();
  GR_Draw_EllipseImpl(x1, y1, x2, y2, c, c, outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
  GR_Draw_EllipseImpl(x1, y1, x2, y2, Alpha(centre), Alpha(edge), outline);
}

void GR_Draw_Circle(float x, float y, float r, bool outline) {
  const uint32_t c = GR_Draw_GetColour();
  GR_Draw_EllipseImpl(x - r, y - r, x + r, y + r, c, c, outline);
}

void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline) {
  GR_Draw_EllipseImpl(x - r, y - r, x + r, y + r, Alpha(centre), Alpha(edge), outline);
}

namespace {
constexpr double kMargin = 1.0 / 16.0;   // pixels; positions snap to 1/256 or finer

// A filled ellipse's rim corners 0 .. n and centre (n + 1) on the target, in pixels, for
// the tests of the cuts below; false where the projection is not flat.
struct Rim {
  int n = 0;
  std::vector<double> tx, ty;

  bool Place(float cx, float cy, float rx, float ry, float z, int corners, const float* cs, const float* sn) {
    n = corners;
    const float* m = g_GRFrame.matrices[MATRIX_WORLD_VIEW_PROJECTION].m;
    const int* vp = g_GRFrame.deviceViewport;
    const auto onTarget = [&](float x, float y, double* px, double* py) {
      const float cw = x * m[3] + y * m[7] + z * m[11] + m[15];
      const float fx = x * m[0] + y * m[4] + z * m[8] + m[12];
      const float fy = x * m[1] + y * m[5] + z * m[9] + m[13];
      *px = (double(fx) + 1.0) * 0.5 * vp[2];
      *py = (1.0 - double(fy)) * 0.5 * vp[3];
      return cw == 1.0f && std::fabs(*px) < 1e6 && std::fabs(*py) < 1e6;
    };
    tx.assign(size_t(n) + 2, 0.0);
    ty.assign(size_t(n) + 2, 0.0);
    for (int i = 0; i <= n; ++i)
      if (!onTarget(cs[i] * rx + cx, sn[i] * ry + cy, &tx[size_t(i)], &ty[size_t(i)])) return false;
    return onTarget(cx, cy, &tx[size_t(n) + 1], &ty[size_t(n) + 1]);
  }
  int Centre() const { return n + 1; }
  double X(int i) const { return tx[size_t(i)]; }
  double Y(int i) const { return ty[size_t(i)]; }
  // The doubled signed area of a, b, c.
  double Cross(int a, int b, int c) const {
    return (X(b) - X(a)) * (Y(c) - Y(a)) - (Y(b) - Y(a)) * (X(c) - X(a));
  }
  // How far b lies off the line from a to c, signed by the side.
  double Turn(int a, int b, int c) const {
    const double wx = X(c) - X(a), wy = Y(c) - Y(a);
    const double len = std::sqrt(wx * wx + wy * wy);
    return len > 0 ? Cross(a, b, c) / len : 0.0;
  }
  // Whether (px, py) lies within the margin of segment a-b.
  bool NearSegment(double px, double py, int a, int b) const {
    const double ux = X(b) - X(a), uy = Y(b) - Y(a);
    const double wx = px - X(a), wy = py - Y(a);
    const double len2 = ux * ux + uy * uy;
    const double t = len2 > 0 ? std::clamp((wx * ux + wy * uy) / len2, 0.0, 1.0) : 0.0;
    const double dx = wx - t * ux, dy = wy - t * uy;
    return dx * dx + dy * dy <= kMargin * kMargin;
  }
  // Whether no pixel centre lies in the triangle a, i, b or within the margin of it. A
  // centre more than the margin outside one edge's line is clear of it; one that is not
  // is inside, or near an edge by the exact distance.
  bool EmptySliver(int a, int i, int b) const {
    const int t[3] = {a, i, b};
    const double turn = Cross(a, i, b) < 0 ? -1.0 : 1.0;
    double nx[3], ny[3], off[3];
    double x0 = X(a), x1 = x0, y0 = Y(a), y1 = y0;
    for (int k = 0; k < 3; ++k) {
      const int p = t[k], q = t[(k + 1) % 3];
      const double ux = X(q) - X(p), uy = Y(q) - Y(p);
      const double len = std::sqrt(ux * ux + uy * uy);
      // The inward unit normal: positive distances lie on the triangle's side.
      nx[k] = len > 0 ? -turn * uy / len : 0.0;
      ny[k] = len > 0 ? turn * ux / len : 0.0;
      off[k] = -(nx[k] * X(p) + ny[k] * Y(p));
      x0 = std::min(x0, X(p));
      x1 = std::max(x1, X(p));
      y0 = std::min(y0, Y(p));
      y1 = std::max(y1, Y(p));
    }
    for (double py = std::ceil(y0 - kMargin - 0.5) + 0.5; py <= y1 + kMargin; py += 1.0) {
      for (double px = std::ceil(x0 - kMargin - 0.5) + 0.5; px <= x1 + kMargin; px += 1.0) {
        bool inside = true, far = false;
        for (int k = 0; k < 3; ++k) {
          const double d = nx[k] * px + ny[k] * py + off[k];
          far |= d < -kMargin;
          inside &= d >= 0;
        }
        if (far) continue;
        if (inside || NearSegment(px, py, a, i) || NearSegment(px, py, i, b) || NearSegment(px, py, b, a))
          return false;
      }
    }
    return true;
  }
};

// The rim corners a filled ellipse keeps. The rim has many more corners than the pixels it
// passes need, and a software renderer sets up each triangle however few pixels it
// covers. A corner goes when the sliver between it and the chord that replaces it (from
// the last corner kept to the next one) has no pixel centre in it or within the margin:
// then no pixel changes, inside the polygon or out. The corners kept make a convex polygon
// with the same pixels, which the fan or the wide triangles below cover each pixel centre
// of once, blended or not. Corners 0 and n stay, so the rim closes as before; a chord must
// pass the centre by the margin on the fan's side and stay short, so that the search for
// pixel centres stays small.
std::vector<int> KeptCorners(const Rim& rim) {
  constexpr double kLongestChord = 32.0;   // pixels
  const int n = rim.n, centre = rim.Centre();
  const double sign = rim.Cross(centre, 0, 1) < 0 ? -1.0 : 1.0;
  std::vector<int> kept;
  kept.reserve(size_t(n) + 1);
  kept.push_back(0);
  for (int i = 1; i < n; ++i) {
    const int a = kept.back();
    const double cw = rim.X(i + 1) - rim.X(a), ch = rim.Y(i + 1) - rim.Y(a);
    const double chord = std::sqrt(cw * cw + ch * ch);
    // The corner turns the fan's way, so the sliver lies outside the chord.
    const bool goes = sign * rim.Cross(a, i, i + 1) >= 0 && chord <= kLongestChord && chord > 0 &&
                      sign * rim.Cross(centre, a, i + 1) / chord > kMargin && rim.EmptySliver(a, i, i + 1);
    if (!goes) kept.push_back(i);
  }
  kept.push_back(n);
  return kept;
}

// The polygon of the corners kept as wide triangles instead of the fan's slivers. The fan
// from the centre covers the star-shaped polygon centre, rim 0 .. rim n; cut into the
// three triangles from the centre to rim 0, n/3, 2n/3 and n (counted in corners kept), and
// the three convex rim pieces between those, each split in halves again and again, it
// covers the same polygon with the same outer edges, and every pixel centre inside once:
// the same pixels, blended or not, for a rasteriser that fills each shared edge's pixels
// on one side only. A software renderer shades each thin sliver's whole blocks of pixels,
// so the wide triangles cost it about half as much. Only where the pieces are convex by a
// clear margin on the target: whether they are.
bool FatFits(const Rim& rim, const std::vector<int>& corners) {
  const int n = int(corners.size()) - 1;
  if (n < 6) return false;
  const int centre = rim.Centre();
  const auto at = [&](int k) { return k == centre ? centre : corners[size_t(k)]; };
  const auto turn = [&](int a, int b, int c) { return rim.Turn(at(a), at(b), at(c)); };
  const double sign = turn(centre, 0, 1) < 0 ? -1.0 : 1.0;
  const int cut[4] = {0, n / 3, 2 * n / 3, n};
  for (int piece = 0; piece < 3; ++piece) {
    const int a = cut[piece], b = cut[piece + 1];
    // The centre on the far side of the chord, and the piece convex at every corner.
    if (sign * turn(a, centre, b) > -kMargin) return false;
    for (int i = a; i <= b; ++i) {
      const int prev = i == a ? b : i - 1, next = i == b ? a : i + 1;
      if (sign * turn(prev, i, next) < kMargin) return false;
    }
  }
  return true;
}

// The triangles of a polygon FatFits passed.
void FillFat(const std::vector<int>& corners, float cx, float cy, float rx, float ry, float z, uint32_t colour,
             const float* cs, const float* sn) {
  const int n = int(corners.size()) - 1;
  constexpr int kCentre = -1;
  GRVertexColour* v = Coloured(PR_TRIANGLELIST, 3 * n);
  int k = 0;
  const auto put = [&](int i) {
    if (i == kCentre) {
      Put(v[k++], cx, cy, z, colour);
    } else {
      const int c = corners[size_t(i)];
      Put(v[k++], cs[c] * rx + cx, sn[c] * ry + cy, z, colour);
    }
  };
  const int cut[4] = {0, n / 3, 2 * n / 3, n};
  // The triangles keep the fan's turn: corners in rim order.
  struct Span { int a, b; };
  Span spans[64];
  int top = 0;
  for (int piece = 0; piece < 3; ++piece) {
    put(kCentre);
    put(cut[piece]);
    put(cut[piece + 1]);
    spans[top++] = {cut[piece], cut[piece + 1]};
    while (top > 0) {
      const Span s = spans[--top];
      if (s.b - s.a < 2) continue;
      const int mid = (s.a + s.b) / 2;
      put(s.a);
      put(mid);
      put(s.b);
      spans[top++] = {s.a, mid};
      spans[top++] = {mid, s.b};
    }
  }
}

// How a filled ellipse is cut. It depends only on where its rim falls on the target, so
// the same ellipse under the same matrix and viewport is cut the same way every frame;
// the cuts are remembered by all of that, bit for bit, and an ellipse that stands still
// (a button, a dot, a level's piece) pays the search for pixel centres once.
struct EllipseCut {
  bool placed = false;        // false where the projection is not flat: the fan stays
  bool fat = false;           // the corners kept make the wide triangles of FillFat
  std::vector<int> corners;   // the rim corners kept
};
struct EllipseCutKey {
  float cx, cy, rx, ry, z;
  int32_t n, viewportWidth, viewportHeight;
  float matrix[16];
  bool operator==(const EllipseCutKey& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
struct EllipseCutKeyHash {
  size_t operator()(const EllipseCutKey& k) const {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    uint32_t w[sizeof k / 4];
    std::memcpy(w, &k, sizeof k);
    for (uint32_t x : w) h = (h ^ x) * 0xff51afd7ed558ccdull;
    return size_t(h ^ (h >> 32));
  }
};
// Enough for every ellipse of a screen; a screen of more moving ones starts it afresh.
constexpr size_t kEllipseCutsKept = 1024;
std::unordered_map<EllipseCutKey, EllipseCut, EllipseCutKeyHash>& EllipseCuts() {
  static std::unordered_map<EllipseCutKey, EllipseCut, EllipseCutKeyHash> cuts;
  return cuts;
}

const EllipseCut& CutOf(float cx, float cy, float rx, float ry, float z, int n, const float* cs, const float* sn) {
  EllipseCutKey key;
  std::memset(&key, 0, sizeof key);   // no padding bytes of chance in the comparison
  key.cx = cx;
  key.cy = cy;
  key.rx = rx;
  key.ry = ry;
  key.z = z;
  key.n = n;
  key.viewportWidth = g_GRFrame.deviceViewport[2];
  key.viewportHeight = g_GRFrame.deviceViewport[3];
  std::memcpy(key.matrix, g_GRFrame.matrices[MATRIX_WORLD_VIEW_PROJECTION].m, sizeof key.matrix);
  auto& cuts = EllipseCuts();
  if (auto it = cuts.find(key); it != cuts.end()) return it->second;
  if (cuts.size() >= kEllipseCutsKept) cuts.clear();
  EllipseCut cut;
  Rim rim;
  cut.placed = rim.Place(cx, cy, rx, ry, z, n, cs, sn);
  if (cut.placed) {
    cut.corners = KeptCorners(rim);
    cut.fat = FatFits(rim, cut.corners);
  }
  return cuts.emplace(key, std::move(cut)).first->second;
}

// A filled ellipse of one colour drawn with fewer or wider triangles than the fan, with
// its pixels; false (nothing drawn) where it keeps the fan.
bool FillOneColour(float cx, float cy, float rx, float ry, float z, uint32_t colour, int n, const float* cs,
                   const float* sn) {
  if (n < 6 || n > 4096 || g_GRShadow.fillMode == 1 || g_GRShadow.fillMode == 2) return false;
  const EllipseCut& cut = CutOf(cx, cy, rx, ry, z, n, cs, sn);
  if (!cut.placed) return false;
  const std::vector<int>& corners = cut.corners;
  if (cut.fat) {
    FillFat(corners, cx, cy, rx, ry, z, colour, cs, sn);
    return true;
  }
  if (int(corners.size()) == n + 1) return false;
  const int triangles = int(corners.size()) - 1;
  GRVertexColour* v = Coloured(PR_TRIANGLELIST, 3 * triangles);
  for (int j = 0; j < triangles; ++j) {
    const int a = corners[size_t(j)], b = corners[size_t(j) + 1];
    Put(v[3 * j], cx, cy, z, colour);
    Put(v[3 * j + 1], cs[a] * rx + cx, sn[a] * ry + cy, z, colour);
    Put(v[3 * j + 2], cs[b] * rx + cx, sn[b] * ry + cy, z, colour);
  }
  return true;
}
}  // namespace

void GR_Draw_ForgetEllipseCuts() { EllipseCuts().clear(); }

void GR_Draw_EllipseImpl(float x1, float y1, float x2, float y2, uint32_t centreWord, uint32_t edgeWord,
                         bool outline) {
  const float X1 = x1 + 1.0f, X2 = x2 + 1.0f, Y1 = y1 + 1.0f, Y2 = y2 + 1.0f;
  const float cx = (X1 + X2) / 2.0f, rx = std::fabs(X1 - X2) / 2.0f;
  const float cy = (Y1 + Y2) / 2.0f, ry = std::fabs(Y1 - Y2) / 2.0f;
  const int n = GR_Draw_GetCirclePrecision();
  const float* cs = GR_Draw_CosTable();
  const float* sn = GR_Draw_SinTable();
  const float z = GR_GetDepth();
  if (outline) {
    GRVertexColour* v = Coloured(PR_LINESTRIP, n + 1);
    for (int i = 0; i <= n; ++i) Put(v[i], cs[i] * rx + cx, sn[i] * ry + cy, z, edgeWord);
    return;
  }
  if (centreWord == edgeWord && FillOneColour(cx, cy, rx, ry, z, edgeWord, n, cs, sn)) return;
  // A triangle list rather than a fan: consecutive filled circles then share one draw.
  GRVertexColour* v = Coloured(PR_TRIANGLELIST, 3 * n);
  for (int i = 0; i < n; ++i) {
    Put(v[3 * i], cx, cy, z, centreWord);
    Put(v[3 * i + 1], cs[i] * rx + cx, sn[i] * ry + cy, z, edgeWord);
    Put(v[3 * i + 2], cs[i + 1] * rx + cx, sn[i + 1] * ry + cy, z, edgeWord);
  }
}

namespace {
void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
              bool outline) {
  const float z = GR_GetDepth();
  if (outline) {
    GRVertexTextured* v = Textured(PR_LINESTRIP, 4);
    Put(v[0], x1 + 1.0f, y1 + 1.0f, z, c1);
    Put(v[1], x2 + 1.0f, y2 + 1.0f, z, c2);
    Put(v[2], x3 + 1.0f, y3 + 1.0f, z, c3);
    Put(v[3], x1 + 1.0f, y1 + 1.0f, z, c1);
    return;
  }
  GRVertexTextured* v = Textured(PR_TRIANGLELIST, 3);
  Put(v[0], x1 + 1.0f, y1 + 1.0f, z, c1);
  Put(v[1], x2 + 1.0f, y2 + 1.0f, z, c2);
  Put(v[2], x3 + 1.0f, y3 + 1.0f, z, c3);
}
}  // namespace

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
  const uint32_t c = GR_Draw_GetColour();
  Triangle(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                            uint32_t c2, uint32_t c3, bool outline) {
  Triangle(x1, y1, x2, y2, x3, y3, Alpha(c1), Alpha(c2), Alpha(c3), outline);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
  const uint32_t light = up ? 0xffffffu : 0x808080u;
  const uint32_t dark = up ? 0x808080u : 0xffffffu;
  GR_Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
  GR_Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
  GR_Draw_Rectangle(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder) {
  if (showBack) {
    GR_Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
    if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
  }
  amount = std::clamp(amount, 0.0f, 100.0f);
  if (!(amount > 0.0f)) return;  // NaN too: nothing sensible to fill
  const float k = amount / 100.0f;
  switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * k; break;
    case 2: y2 = y1 + (y2 - y1) * k; break;
    case 3: y1 = y2 - (y2 - y1) * k; break;
    default: x2 = x1 + (x2 - x1) * k; break;
  }
  const uint32_t bar = amount > 50.0f ? Colour_Merge(midColour, maxColour, (amount - 50.0f) / 50.0f)
                                      : Colour_Merge(minColour, midColour, amount / 50.0f);
  GR_Draw_RectangleColour(x1, y1, x2, y2, bar, bar, bar, bar, false);
  if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}
