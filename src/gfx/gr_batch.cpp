// Vertex batching and submission, clears and the device-side matrices. See gr_batch.h.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/console.h"
#include "gfx/gfx_services.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_builtin_shaders.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_frame_state.h"
#include "gfx/gr_shadow.h"
#include "gfx/gr_targets.h"
#include "gfx/matrix.h"
#include "gfx/shader_device.h"

GRBatchStats g_GRBatchStats;
GRUnblendedKinds g_GRUnblendedKinds;
bool g_GRLeaveOutUnseen = true;
bool g_GRMarkCovers = true;
bool g_GRJoinApart = true;
GRBatchHooks g_GRBatchHooks = {};

namespace {

// A batch draws at most this many vertices at once (6 MB of textured vertices): large
// enough that tens of thousands of sprites a frame take a handful of draws.
constexpr int kMaxVerts = 1 << 18;
// The batch's own primitive for quads of GR_Batch_AllocQuad (the public ones run 1..6).
constexpr int kQuadList = 7;
constexpr int kMinNodeBytes = 0x90000;

struct Batch {
  int primitive = -1;
  D3DTexture* texture = nullptr;
  int layout = 0;
  int vertexSize = 0;
  int pending = 0;
  uint8_t* buffer = nullptr;
  int bufferBytes = 0;
  int capacity = 0;
  bool closed = false;
  // A fan or line strip the caller is still writing: its `openCount` vertices start at
  // vertex `openAt` (-1: none); the next request or the flush turns it in place into the
  // triangle list or line list it draws as.
  int openAt = -1;
  int openCount = 0;
  bool openIsFan = false;
  std::vector<uint8_t> fanScratch;
  // Every vertex of the batch came with the promise that its texels are opaque.
  bool opaqueTexels = false;
};
Batch B;

struct Ring {
  GRVertexBuffer* head = nullptr;
  GRVertexBuffer* tail = nullptr;
  GRVertexBuffer* current = nullptr;
  int count = 0;
  // Frames ended so far; a node stamped with an earlier frame is no longer read by the
  // device and may be written from its start.
  uint64_t frame = 0;
};
Ring R;

// The next draw of the batch covers its target whole (see GR_Batch_Flush).
bool g_coverNext = false;

struct Builtins {
  // Made at their first draw (BuiltinProgram): a linked program holds about 1 MB of the
  // driver's memory, and most games never draw with some pairs (the 3-D ones).
  gpu::ProgramH programs[kGRBuiltinPairs];
  bool programTried[kGRBuiltinPairs];
  gpu::LayoutH layout16, layout24, layout36;
  // Textured vertices read for their colour and position only.
  gpu::LayoutH layout24Colour;
  gpu::BufferH quadIndices;   // (0, 1, 2, 2, 3, 0) + 4k for every quad a batch can hold
  std::map<std::pair<int, int>, gpu::LayoutH> formatLayouts;   // (pair, format id)
};
Builtins S;

// A texture or target change draws what the batch holds first; a texture going away
// leaves the batch.
[[maybe_unused]] const bool kTextureHooks =
    (g_GRTextureHooks.flushBatch = GR_Batch_Flush, g_GRTextureHooks.forgetBatchTexture = GR_Batch_ForgetTexture, true);

uint32_t NextPow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p) p <<= 1;
  return p ? p : v;
}

// Bytes per vertex of a layout argument; a format id naming no format logs and gives 1.
int VertexSizeOf(int layout, GRVertexFormatInfo* info = nullptr) {
  if (!(layout & GR_VERTEX_FORMAT_BIT)) return layout;
  GRVertexFormatInfo f;
  if (Gfx_GetServices().vertexFormat(layout, &f)) {
    if (info) *info = f;
    return f.byteSize > 0 ? f.byteSize : 1;
  }
  WarningConsole->Output("Invalid vertex format: 0x%x\n", layout);
  return 1;
}

gpu::LayoutH MakeLayout(std::initializer_list<gpu::InputElement> els) {
  std::vector<gpu::InputElement> v(els);
  return GR_D3D_Device->CreateInputLayout(v.data(), int(v.size()));
}

gpu::LayoutH FormatLayout(int pair, int id, const GRVertexFormatInfo& f) {
  auto key = std::make_pair(pair, id);
  auto it = S.formatLayouts.find(key);
  if (it != S.formatLayouts.end()) return it->second;
  gpu::InputElement els[16];
  int n = GR_VertexFormat_BuildElements(f, els);
  gpu::LayoutH l = n > 0 ? GR_D3D_Device->CreateInputLayout(els, n) : gpu::LayoutH{};
  S.formatLayouts[key] = l;
  return l;
}

// Vertices a fan or a line strip of `n` takes once it is a list; the room it reserves
// while written.
int FanListCount(int n) { return n >= 3 ? 3 * (n - 2) : 0; }
int StripListCount(int n) { return n >= 2 ? 2 * (n - 1) : 0; }
int OpenReserve(bool fan, int n) { return std::max(n, fan ? FanListCount(n) : StripListCount(n)); }

// The fan being written becomes triangles (0, i, i + 1) of a list, in place; the line
// strip, segments (i, i + 1) of a list. A rasteriser draws each segment of a strip as the
// lone segment it is in a list (without stipple, which the device has not), so the pixels
// stay, and strips written one after another share a draw.
void ExpandOpen() {
  if (B.openAt < 0) return;
  const size_t vs = size_t(B.vertexSize);
  const int n = B.openCount;
  uint8_t* at = B.buffer + vs * size_t(B.openAt);
  if (B.openIsFan) {
    B.fanScratch.assign(at, at + vs * size_t(n));
    const uint8_t* src = B.fanScratch.data();
    for (int i = 1; i + 1 < n; ++i) {
      std::memcpy(at, src, vs);
      std::memcpy(at + vs, src + vs * size_t(i), vs * 2);
      at += vs * 3;
    }
    B.pending = B.openAt + FanListCount(n);
  } else {
    // From the last segment back: segment i goes to vertices 2i and 2i + 1, at or past
    // the strip vertices i and i + 1 it reads, which no later segment has written over.
    for (int i = n - 2; i >= 0; --i) {
      std::memmove(at + vs * size_t(2 * i + 1), at + vs * size_t(i + 1), vs);
      if (i > 0) std::memmove(at + vs * size_t(2 * i), at + vs * size_t(i), vs);
    }
    B.pending = B.openAt + StripListCount(n);
  }
  B.openAt = -1;
}

// The ring node that takes `bytes` more this frame: the current one while it has room,
// else the first node (in ring order after the current one) not used this frame, else
// a new one.
GRVertexBuffer* ChooseNode(int bytes, int vertexSize, int* offset) {
  if (GRVertexBuffer* c = R.current) {
    int at = (c->writeOffset + vertexSize - 1) / vertexSize * vertexSize;
    if (at + bytes <= c->size) {
      *offset = at;
      return c;
    }
    int searched = 0;
    GRVertexBuffer* n = c->next ? c->next : R.head;
    for (int i = 0; i < R.count; ++i) {
      ++searched;
      if (n->size >= bytes && n->frameStamp < R.frame) {
        g_GRBatchStats.longestRingSearch = std::max(g_GRBatchStats.longestRingSearch, searched);
        n->writeOffset = 0;
        R.current = n;
        *offset = 0;
        return n;
      }
      n = n->next ? n->next : R.head;
    }
    g_GRBatchStats.longestRingSearch = std::max(g_GRBatchStats.longestRingSearch, searched);
  }
  auto* node = new GRVertexBuffer;
  if (!node->Create(vertexSize, std::max(bytes, kMinNodeBytes) / vertexSize, 2)) {
    delete node;
    return nullptr;
  }
  if (R.tail) R.tail->next = node;
  else R.head = node;
  R.tail = node;
  ++R.count;
  R.current = node;
  *offset = 0;
  return node;
}

void ResetBatch() {
  B.primitive = -1;
  B.closed = true;
  B.pending = 0;
  B.openAt = -1;
}

}  // namespace

// ---- the batch ------------------------------------------------------------------------------
namespace {
uint8_t* Reserve(int primitive, D3DTexture* texture, int layout, int count, bool opaqueTexels);
bool Held(int primitive, D3DTexture* texture, int layout);
void DrawHeld();
void DrawBatch();
void DrawWith(int primitive, int count, int offset, int layout, gpu::BufferH buffer, bool untextured = false,
              bool untinted = false);
}  // namespace

GRVertexTextured* GR_Batch_AllocQuad(D3DTexture* texture, bool opaqueTexels) {
  if (!S.quadIndices) return nullptr;  // no device: the caller writes a list instead
  ++g_GRBatchStats.allocations;
  ExpandOpen();
  return reinterpret_cast<GRVertexTextured*>(Reserve(kQuadList, texture, 24, 4, opaqueTexels));
}

void* GR_Batch_Alloc(int primitive, D3DTexture* texture, int layout, int count, bool opaqueTexels) {
  ++g_GRBatchStats.allocations;
  if (count < 0) count = 0;
  ExpandOpen();
  const bool fan = primitive == PR_TRIANGLEFAN;
  if (!fan && primitive != PR_LINESTRIP) {
    uint8_t* at = Reserve(primitive, texture, layout, count, opaqueTexels);
    // A list's vertices past its last whole primitive (a primitive run ended early) draw
    // nothing where they end the draw; nothing may join after them, or they would pair
    // with its first vertices.
    if ((primitive == PR_LINELIST && count % 2 != 0) || (primitive == PR_TRIANGLELIST && count % 3 != 0))
      B.closed = true;
    return at;
  }
  // A fan or a line strip joins the batch as the list it becomes, so fans and lists of
  // one texture share a draw, and so do strips and line lists (outlined circles).
  uint8_t* at = Reserve(fan ? PR_TRIANGLELIST : PR_LINELIST, texture, layout, OpenReserve(fan, count), opaqueTexels);
  B.openAt = int((at - B.buffer) / B.vertexSize);
  B.openCount = count;
  B.openIsFan = fan;
  return at;
}

namespace {
uint8_t* Reserve(int primitive, D3DTexture* texture, int layout, int count, bool opaqueTexels) {
  // The batch's buffer grows for what joins it, up to kMaxVerts (a quad batch stops
  // there: its index buffer covers no more).
  bool append = primitive == B.primitive && texture == B.texture && layout == B.layout &&
                !g_GPUState.anyDirty && !B.closed && B.pending + count <= kMaxVerts;
  int needVerts;
  if (append) {
    needVerts = B.pending + count;
    B.opaqueTexels = B.opaqueTexels && opaqueTexels;
  } else {
    int before = B.pending;
    bool fitted = before + count <= B.capacity;
    if (!Held(primitive, texture, layout)) GR_Batch_Flush();
    B.primitive = primitive;
    B.texture = texture;
    B.layout = layout;
    B.vertexSize = VertexSizeOf(layout);
    B.closed = primitive == PR_TRIANGLESTRIP;
    B.opaqueTexels = opaqueTexels;
    // The capacity follows the vertex size: a buffer grown for small vertices holds
    // fewer large ones.
    B.capacity = B.vertexSize > 0 ? B.bufferBytes / B.vertexSize : 0;
    int s = fitted ? 0 : before;
    if (s + count > kMaxVerts) s = 0;
    needVerts = s + count;
  }
  size_t need = size_t(B.vertexSize) * size_t(needVerts);
  if (need > size_t(B.bufferBytes)) {
    uint32_t bytes = NextPow2(uint32_t(need));
    auto* grown = new uint8_t[bytes];
    if (B.buffer) std::memcpy(grown, B.buffer, size_t(B.bufferBytes));
    delete[] B.buffer;
    B.buffer = grown;
    B.bufferBytes = int(bytes);
    B.capacity = B.bufferBytes / B.vertexSize;
  }
  uint8_t* at = B.buffer + size_t(B.vertexSize) * B.pending;
  B.pending += count;
  return at;
}
}  // namespace

namespace {
// A vertex in clip space: p * world * view * projection, points as row vectors.
void ToClip(const GRVertexColour& v, float out[4]) {
  float p[4] = {v.x, v.y, v.z, 1.0f};
  for (int slot : {MATRIX_WORLD, MATRIX_VIEW, MATRIX_PROJECTION}) {
    const Matrix& m = g_GRFrame.matrices[slot];
    float q[4];
    for (int j = 0; j < 4; ++j) q[j] = p[0] * m.m[j] + p[1] * m.m[4 + j] + p[2] * m.m[8 + j] + p[3] * m.m[12 + j];
    std::memcpy(p, q, sizeof p);
  }
  std::memcpy(out, p, sizeof p);
}

// Flat colour: the coloured layout, or textured vertices without a texture (they take the
// colour program, the blank texture they would sample being white).
bool FlatLayout(int layout) { return layout == 16 || (layout == 24 && !B.texture); }

// Vertex `i` of a flat batch, position and colour.
GRVertexColour FlatVertex(int i) {
  const uint8_t* at = B.buffer + size_t(i) * size_t(B.vertexSize);
  GRVertexColour v;
  if (B.layout == 16) {
    std::memcpy(&v, at, sizeof v);
  } else {
    GRVertexTextured t;
    std::memcpy(&t, at, sizeof t);
    v = {t.x, t.y, t.z, t.colour};
  }
  return v;
}

// Whether a flat-coloured draw now would be made with nothing that could keep or change
// a pixel it covers (blending, fog, depth, stencil, a partial write mask, culling,
// wireframe, a game shader, more than one target), over a viewport that is the whole
// single target.
bool FlatOpaqueOverTheTarget() {
  if (Shader_GameShaderCurrent()) return false;
  const GRDeviceShadow& s = g_GRShadow;
  if (s.blendEnable || s.fogEnable || s.depthEnable || s.stencilEnable ||
      (s.colourWriteMask & 15) != 15 || s.cullMode != 0 || s.fillMode == 1 || s.fillMode == 2)
    return false;
  for (int i = 1; i < 4; ++i)
    if (GR_D3D_GetRenderTarget(i)) return false;
  D3DTexture* target = GR_D3D_GetRenderTarget(0);
  if (target) {
    GR_D3D_EnsureResident(target);
    if (!target->tex) return false;
  }
  const int tw = target ? target->width : g_GRDisplay.backBufferWidth;
  const int th = target ? target->height : g_GRDisplay.backBufferHeight;
  const int* vp = g_GRFrame.deviceViewport;
  return vp[0] == 0 && vp[1] == 0 && vp[2] == tw && vp[3] == th;
}

// Whether the six vertices are two triangles of one colour (kept by the alpha test) that
// together fill the whole target: each must be half of one axis-aligned rectangle whose
// edges lie on or past the target's, then every pixel centre is inside one of the two
// halves when the triangles leave out opposite corners.
bool FillsTheTarget(const GRVertexColour* v) {
  const uint32_t colour = v[0].colour;
  // The alpha test keeps a pixel whose alpha is above the reference.
  const GRDeviceShadow& s = g_GRShadow;
  if (s.alphaTestEnable && s.alphaRef >= colour >> 24) return false;
  float xs[2] = {0, 0}, ys[2] = {0, 0};
  int nx = 0, ny = 0;
  int corner[6];
  for (int k = 0; k < 6; ++k) {
    if (v[k].colour != colour) return false;
    float c[4];
    ToClip(v[k], c);
    if (c[3] != 1.0f || c[2] < 0.0f || c[2] > 1.0f) return false;
    if (c[0] > -1.0f && c[0] < 1.0f) return false;
    if (c[1] > -1.0f && c[1] < 1.0f) return false;
    int ix = 0, iy = 0;
    while (ix < nx && xs[ix] != c[0]) ++ix;
    if (ix == nx) {
      if (nx == 2) return false;
      xs[nx++] = c[0];
    }
    while (iy < ny && ys[iy] != c[1]) ++iy;
    if (iy == ny) {
      if (ny == 2) return false;
      ys[ny++] = c[1];
    }
    corner[k] = ix | iy << 1;
  }
  if (nx != 2 || ny != 2 || (xs[0] < 0) == (xs[1] < 0) || (ys[0] < 0) == (ys[1] < 0)) return false;
  int missing[2];
  for (int t = 0; t < 2; ++t) {
    const int* c = corner + 3 * t;
    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return false;
    missing[t] = 6 - c[0] - c[1] - c[2];
  }
  return (missing[0] ^ missing[1]) == 3;
}

// A batch that is one flat-coloured rectangle over the whole of a single target, drawn
// with nothing that could keep or change a pixel of it, leaves exactly the pixels a clear
// to its colour leaves. A software renderer fills a clear as memory, and a clear the
// frame made before merges with it, where the draw runs the fragment program on every
// pixel: room backgrounds of one colour are drawn this way every frame. Returns whether
// it was cleared.
bool ClearedInsteadOfDrawn(int primitive, int count, int layout) {
  gpu::Device* d = GR_D3D_Device;
  if (primitive != PR_TRIANGLELIST || count != 6 || !FlatLayout(layout)) return false;
  if (!FlatOpaqueOverTheTarget()) return false;
  GRVertexColour v[6];
  for (int k = 0; k < 6; ++k) v[k] = FlatVertex(k);
  if (!FillsTheTarget(v)) return false;
  const uint32_t colour = v[0].colour;
  const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                         float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
  d->ClearColour(0, rgba);
  return true;
}
}  // namespace

bool g_GRCoverTheTarget = true;

namespace {

// A longer flat-coloured list with such a rectangle in it: the triangles before the last
// one are wholly drawn over, so they go, and the rectangle becomes one triangle reaching
// well past every edge of the target, drawn first, then the triangles after it. The same
// pixels: every pixel takes the colour, as it did from one half or the other. A software
// renderer that bins by tiles drops the earlier work in every tile a triangle of an
// opaque program covers whole, which one triangle does everywhere and two only off their
// shared diagonal. A screen that shades a whole-window panel over the room's background
// is drawn so. Returns whether the batch was rewritten.
bool CoveredFromWithin(int primitive, int layout) {
  if (!g_GRCoverTheTarget || primitive != PR_TRIANGLELIST || !FlatLayout(layout) || B.pending <= 6 ||
      B.pending % 3 != 0)
    return false;
  if (!FlatOpaqueOverTheTarget()) return false;
  GRVertexColour v[6];
  int at = -1;
  for (int t = B.pending - 6; t >= 0 && at < 0; t -= 3) {
    for (int k = 0; k < 6; ++k) v[k] = FlatVertex(t + k);
    if (FillsTheTarget(v)) at = t;
  }
  if (at < 0) return false;
  v[0] = FlatVertex(at);
  // The room point of a clip point, through the matrices (flat: the rectangle's w is 1).
  const GRVertexColour o{0, 0, v[0].z, 0}, ex{1, 0, v[0].z, 0}, ey{0, 1, v[0].z, 0};
  float c0[4], cx[4], cy[4];
  ToClip(o, c0);
  ToClip(ex, cx);
  ToClip(ey, cy);
  if (c0[3] != 1.0f || cx[3] != 1.0f || cy[3] != 1.0f) return false;
  const float a = cx[0] - c0[0], b = cy[0] - c0[0], c = cx[1] - c0[1], e = cy[1] - c0[1];
  const float det = a * e - b * c;
  if (!(std::fabs(det) > 1e-12f)) return false;
  constexpr float kClip[3][2] = {{-2, -2}, {6, -2}, {-2, 6}};   // holds [-1, 1] by a window's width
  GRVertexColour tri[3];
  for (int k = 0; k < 3; ++k) {
    const float px = kClip[k][0] - c0[0], py = kClip[k][1] - c0[1];
    tri[k] = {(e * px - b * py) / det, (a * py - c * px) / det, v[0].z, v[0].colour};
    float back[4];
    ToClip(tri[k], back);
    if (!(std::fabs(back[0] - kClip[k][0]) < 0.25f && std::fabs(back[1] - kClip[k][1]) < 0.25f) ||
        back[2] < 0.0f || back[2] > 1.0f)
      return false;
  }
  const int after = B.pending - (at + 6);
  const size_t size = size_t(B.vertexSize);
  std::memmove(B.buffer + 3 * size, B.buffer + size_t(at + 6) * size, size_t(after) * size);
  for (int k = 0; k < 3; ++k) {
    uint8_t* out = B.buffer + size_t(k) * size;
    if (B.layout == 16) {
      std::memcpy(out, &tri[k], sizeof tri[k]);
    } else {
      const GRVertexTextured t{0.0f, 0.0f, tri[k].colour, tri[k].x, tri[k].y, tri[k].z};
      std::memcpy(out, &t, sizeof t);
    }
  }
  B.pending = 3 + after;
  ++g_GRBatchStats.coveredWhole;
  return true;
}

bool EveryVertexAlphaIs(uint32_t alpha);

// Whether the textured triangle list, drawn now, writes every pixel of the target and
// reads none: nothing may keep or change a pixel it covers (the flat rectangle's
// conditions, blending already left out for its opaque texels, an alpha test only where
// every pixel's alpha is 1 and passes it), and its
// triangles pair into axis-aligned rectangles that tile a grid over the whole target, no
// cell missing. Neighbouring rectangles then share their edges' very end points (the same
// room coordinates through one matrix without rotation or perspective), so every pixel
// centre on a shared edge goes to one side and none falls between. A tiled background
// over the whole view is drawn so; the clear before it is then dead work.
bool TilesCoverTheTarget(int primitive) {
  if (primitive != PR_TRIANGLELIST || B.layout != 24 || !B.texture || B.pending < 6 || B.pending % 6 != 0)
    return false;
  const GRDeviceShadow& s = g_GRShadow;
  if (s.alphaTestEnable && !(B.opaqueTexels && s.alphaRef < 255 && EveryVertexAlphaIs(255))) return false;
  if (!FlatOpaqueOverTheTarget()) return false;
  if (B.texture == GR_D3D_GetRenderTarget(0)) return false;
  // Positions go to clip space through the combined matrix: x alone decides a clip x and
  // y alone a clip y, and w is 1.
  const float* m = g_GRFrame.matrices[MATRIX_WORLD_VIEW_PROJECTION].m;
  if (m[1] != 0.0f || m[4] != 0.0f || m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f ||
      m[0] == 0.0f || m[5] == 0.0f)
    return false;
  const auto* v = reinterpret_cast<const GRVertexTextured*>(B.buffer);
  const float z = v[0].z;
  struct Rect { float x0, x1, y0, y1; };
  // Room kept from call to call: a tiled background comes through here every frame.
  static std::vector<Rect> rects;
  static std::vector<float> xs, ys;
  static std::vector<uint8_t> filled;
  rects.clear();
  xs.clear();
  ys.clear();
  for (int i = 0; i < B.pending; i += 6) {
    float qx[2], qy[2];
    int nx = 0, ny = 0, corner[6];
    for (int k = 0; k < 6; ++k) {
      const GRVertexTextured& q = v[i + k];
      if (q.z != z || !std::isfinite(q.x) || !std::isfinite(q.y)) return false;
      int ix = 0, iy = 0;
      while (ix < nx && qx[ix] != q.x) ++ix;
      if (ix == nx) {
        if (nx == 2) return false;
        qx[nx++] = q.x;
      }
      while (iy < ny && qy[iy] != q.y) ++iy;
      if (iy == ny) {
        if (ny == 2) return false;
        qy[ny++] = q.y;
      }
      corner[k] = ix | iy << 1;
    }
    if (nx != 2 || ny != 2) return false;
    // Two triangles that leave out opposite corners fill the rectangle.
    int missing[2];
    for (int t = 0; t < 2; ++t) {
      const int* c = corner + 3 * t;
      if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return false;
      missing[t] = 6 - c[0] - c[1] - c[2];
    }
    if ((missing[0] ^ missing[1]) != 3) return false;
    const Rect r{std::min(qx[0], qx[1]), std::max(qx[0], qx[1]), std::min(qy[0], qy[1]), std::max(qy[0], qy[1])};
    rects.push_back(r);
    xs.push_back(r.x0);
    xs.push_back(r.x1);
    ys.push_back(r.y0);
    ys.push_back(r.y1);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // Each rectangle is one cell of the grid those edges make, and every cell is filled.
  const size_t cols = xs.size() - 1, rows = ys.size() - 1;
  if (rects.size() < cols * rows) return false;
  filled.assign(cols * rows, 0);
  size_t cells = 0;
  for (const Rect& r : rects) {
    const size_t cx = size_t(std::lower_bound(xs.begin(), xs.end(), r.x0) - xs.begin());
    const size_t cy = size_t(std::lower_bound(ys.begin(), ys.end(), r.y0) - ys.begin());
    if (cx >= cols || cy >= rows || xs[cx + 1] != r.x1 || ys[cy + 1] != r.y1) return false;
    if (!filled[cy * cols + cx]) {
      filled[cy * cols + cx] = 1;
      ++cells;
    }
  }
  if (cells != cols * rows) return false;
  // The grid's outer edges lie on or past the target's.
  const float zx = z * m[8] + m[12], zy = z * m[9] + m[13];
  const float ax = xs.front() * m[0] + zx, bx = xs.back() * m[0] + zx;
  const float ay = ys.front() * m[5] + zy, by = ys.back() * m[5] + zy;
  return std::min(ax, bx) <= -1.0f && std::max(ax, bx) >= 1.0f && std::min(ay, by) <= -1.0f && std::max(ay, by) >= 1.0f;
}
}  // namespace

bool g_GRRepeatTiles = true;

namespace {

// One period of a tiled picture on the target: the pixels (0, 0, w, h) hold it, and the
// rest of the target is those pixels again and again.
struct TilePeriod { int w = 0, h = 0; D3DTexture* target = nullptr; };

// Whether a batch that TilesCoverTheTarget proved to write every pixel of its target (and
// read none) makes a picture that repeats every whole number of pixels across and down:
// every rectangle samples the same texture coordinates with the same colours at the same
// corners, in the same order, and the grid's edges lie one period apart on the target
// (to well under the rasterizer's sub-pixel step). Then one period shaded and copied over
// the rest of the target gives the pixels the whole draw gives, bar rounding of the
// interpolated coordinates a tile's edges far from the origin get. The target must be a
// single-sampled 8-bit texture the device can copy within, and the period smaller than
// it in at least one direction.
bool RepeatsEveryTile(TilePeriod* out) {
  if (!g_GRRepeatTiles) return false;
  D3DTexture* target = GR_D3D_GetRenderTarget(0);
  if (!target || !target->tex || !target->renderTarget || target->format != 6 ||
      (target->resFlags & D3DRES_MULTISAMPLED))
    return false;
  const int tw = target->width, th = target->height;
  if (target->deviceWidth != tw || target->deviceHeight != th || tw <= 0 || th <= 0) return false;
  const float* m = g_GRFrame.matrices[MATRIX_WORLD_VIEW_PROJECTION].m;
  const auto* v = reinterpret_cast<const GRVertexTextured*>(B.buffer);
  const int* vp = g_GRFrame.deviceViewport;
  // Target pixels of a room x and y at the batch's depth (no rotation: x alone decides x).
  const float z = v[0].z;
  const float zx = z * m[8] + m[12], zy = z * m[9] + m[13];
  const auto pixelX = [&](float x) { return (double(x) * m[0] + zx + 1.0) * 0.5 * vp[2] + vp[0]; };
  const auto pixelY = [&](float y) { return (1.0 - (double(y) * m[5] + zy)) * 0.5 * vp[3] + vp[1]; };
  // The first rectangle: what each of its vertices samples, and at which corner.
  float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
  for (int k = 1; k < 6; ++k) {
    x0 = std::min(x0, v[k].x);
    x1 = std::max(x1, v[k].x);
    y0 = std::min(y0, v[k].y);
    y1 = std::max(y1, v[k].y);
  }
  const double pw = std::fabs(pixelX(x1) - pixelX(x0)), ph = std::fabs(pixelY(y1) - pixelY(y0));
  const long w = std::lround(pw), h = std::lround(ph);
  // Edges this close to their places snap to the same sub-pixel position (eight bits).
  constexpr double kSlack = 1.0 / 1024.0;
  if (w < 1 || h < 1 || std::fabs(pw - double(w)) > kSlack || std::fabs(ph - double(h)) > kSlack) return false;
  if (w >= tw && h >= th) return false;
  const double ox = pixelX(x0), oy = pixelY(y0);
  const double sx = pixelX(x1) > ox ? 1.0 : -1.0, sy = pixelY(y1) > oy ? 1.0 : -1.0;
  for (int i = 0; i < B.pending; i += 6) {
    const GRVertexTextured* q = v + i;
    float qx0 = q[0].x, qy0 = q[0].y;
    for (int k = 1; k < 6; ++k) {
      qx0 = std::min(qx0, q[k].x);
      qy0 = std::min(qy0, q[k].y);
    }
    // Whole periods from the first rectangle's corner, on the target.
    const double cx = (pixelX(qx0) - ox) * sx / double(w), cy = (pixelY(qy0) - oy) * sy / double(h);
    if (std::fabs(cx - std::nearbyint(cx)) * double(w) > kSlack || std::fabs(cy - std::nearbyint(cy)) * double(h) > kSlack)
      return false;
    for (int k = 0; k < 6; ++k) {
      const bool right = q[k].x != qx0, bottom = q[k].y != qy0;
      const bool right0 = v[k].x != x0, bottom0 = v[k].y != y0;
      if (right != right0 || bottom != bottom0 || q[k].u != v[k].u || q[k].v != v[k].v || q[k].colour != v[k].colour)
        return false;
    }
  }
  out->w = int(std::min<long>(w, tw));
  out->h = int(std::min<long>(h, th));
  out->target = target;
  return true;
}

// Fills the target with copies of its pixels (0, 0, p.w, p.h), each copy doubling what is
// done: a few copies, none overlapping its source.
void CopyPeriodOverTheTarget(gpu::Device* d, const TilePeriod& p) {
  const int tw = p.target->width, th = p.target->height;
  for (int done = p.w; done < tw;) {
    const int n = std::min(done, tw - done);
    d->CopyTextureRegion(p.target->tex, done, 0, p.target->tex, 0, 0, n, p.h);
    done += n;
  }
  for (int done = p.h; done < th;) {
    const int n = std::min(done, th - done);
    d->CopyTextureRegion(p.target->tex, 0, done, p.target->tex, 0, 0, tw, n);
    done += n;
  }
}

}  // namespace

namespace {
// Whether every vertex of the batch (flat or textured layout) has colour alpha `alpha`.
bool EveryVertexAlphaIs(uint32_t alpha) {
  const size_t colourAt = B.layout == 16 ? offsetof(GRVertexColour, colour) : offsetof(GRVertexTextured, colour);
  for (int i = 0; i < B.pending; ++i) {
    uint32_t colour;
    std::memcpy(&colour, B.buffer + size_t(i) * size_t(B.layout) + colourAt, sizeof colour);
    if (colour >> 24 != alpha) return false;
  }
  return true;
}

// Whether the batch, every texel it samples opaque, can be drawn without blending to the
// same pixels: each vertex colour has alpha 255 (so every source alpha is exactly 1), no
// game shader makes its own colours, all four channels are written, and the blending
// weighs the source whole and the destination not at all, in colour and in alpha. The
// alpha test keeps every pixel of alpha 1 unless its reference is 255.
bool DrawnUnblended() {
  // Untextured vertices sample the blank texture, white and opaque, or none.
  const bool flat = B.layout == 16 || (B.layout == 24 && !B.texture);
  const bool opaqueTexels = flat || (B.layout == 24 && B.opaqueTexels);
  if (!opaqueTexels || Shader_GameShaderCurrent()) return false;
  if (!(flat ? g_GRUnblendedKinds.flat : g_GRUnblendedKinds.textured)) return false;
  const GRDeviceShadow& s = g_GRShadow;
  if (!s.blendEnable || s.fogEnable || (s.colourWriteMask & 15) != 15) return false;
  if (s.alphaTestEnable && s.alphaRef >= 255) return false;
  // Eight-bit targets only: on a float one, a destination of infinity or NaN weighed zero
  // is NaN, not nothing.
  for (int i = 0; i < 4; ++i)
    if (const D3DTexture* t = GR_D3D_GetRenderTarget(i); t && t->format != 6) return false;
  // The device's factor numbers: 1 zero, 2 one, 5 source alpha, 6 one minus source alpha;
  // a number it does not know weighs zero in colour and alpha.
  const auto whole = [](uint32_t f) { return f == 2 || f == 5; };
  const auto none = [](uint32_t f) { return f == 6 || !((f >= 2 && f <= 11) || f == 14 || f == 15); };
  const auto wholeAlpha = [](uint32_t f) { return f == 2 || f == 3 || f == 5; };
  const auto noneAlpha = [](uint32_t f) { return f == 4 || f == 6 || !((f >= 2 && f <= 11) || f == 14 || f == 15); };
  if (!whole(s.srcBlend) || !none(s.destBlend) || !wholeAlpha(s.srcBlendAlpha) || !noneAlpha(s.destBlendAlpha))
    return false;
  return EveryVertexAlphaIs(255);
}
}  // namespace

namespace {
// Whether the batch would leave every pixel as it is: each vertex colour has alpha 0, so
// every source alpha the built-in programs give is exactly 0 (the texel's alpha times 0),
// and the blending weighs the source by its alpha (or not at all) and the destination
// whole at source alpha 0, in colour and in alpha (the source's alpha times any factor is
// 0). Nothing else may write: no depth or stencil, no game shader, no 3-D lighting. Fades
// draw their pictures at alpha 0 for many frames: on a software renderer each such draw
// costs a pass over its pixels for nothing.
bool DrawsNothing() {
  if (!g_GRLeaveOutUnseen) return false;
  if (B.layout != 16 && B.layout != 24) return false;
  if (Shader_GameShaderCurrent()) return false;
  const GRDeviceShadow& s = g_GRShadow;
  if (!s.blendEnable || s.depthEnable || s.stencilEnable || s.fogEnable) return false;
  // The device's factor numbers: 1 zero, 2 one, 4 one minus source colour (in alpha: one
  // minus source alpha), 5 source alpha, 6 one minus source alpha.
  if (!(s.srcBlend == 1 || s.srcBlend == 5)) return false;
  if (!(s.destBlend == 2 || s.destBlend == 6)) return false;
  if (!(s.destBlendAlpha == 2 || s.destBlendAlpha == 4 || s.destBlendAlpha == 6)) return false;
  return EveryVertexAlphaIs(0);
}

// Whether every vertex of the textured batch is opaque white: each texel is then drawn
// as it is, and the pixel program need not multiply it by the colour.
bool Untinted() {
  if (B.layout != 24 || !B.texture) return false;
  const auto* v = reinterpret_cast<const GRVertexTextured*>(B.buffer);
  for (int i = 0; i < B.pending; ++i)
    if (v[i].colour != 0xFFFFFFFFu) return false;
  return true;
}

// Whether linear filtering of the textured batch samples every texel at its centre, one
// texel a pixel: each primitive moves the texture onto the target by whole pixels alone
// (no scale, mirror, rotation or perspective), so the centre of every pixel it covers is
// the centre of a texel. Filtering there weighs that texel whole and its neighbours not
// at all, so point sampling gives the same pixels, and a software renderer samples a
// point at about half the cost of four. Sprites drawn unscaled at whole-pixel positions
// are drawn this way.
bool SamplesTexelCentres(int primitive) {
  if (B.layout != 24 || !B.texture || Shader_GameShaderCurrent()) return false;
  const GRDeviceShadow& s = g_GRShadow;
  if (s.magFilter[0] != 1 && s.minFilter[0] != 1) return false;   // point sampling already
  if (s.mipFilter[0] == 2) return false;   // anisotropic filtering samples otherwise
  D3DTexture* t = B.texture;
  GR_D3D_EnsureResident(t);   // as the draw will: its size on the device is known then
  if (!t->tex || t->deviceWidth <= 0 || t->deviceHeight <= 0) return false;
  // Level 0 alone: a chain's level of detail is worked out approximately.
  if (t->resFlags & D3DRES_HAS_MIPS) return false;
  // The vertices of one primitive share a shift; a strip's all of them.
  const int group = primitive == kQuadList ? 4 : primitive == PR_TRIANGLELIST ? 3
                  : primitive == PR_TRIANGLESTRIP ? B.pending : 0;
  if (group == 0 || B.pending == 0 || B.pending % group != 0) return false;
  const float* m = g_GRFrame.matrices[MATRIX_WORLD_VIEW_PROJECTION].m;
  const int* vp = g_GRFrame.deviceViewport;
  const float tw = float(t->deviceWidth), th = float(t->deviceHeight);
  // A texel centre missed by this much of a texel still takes the whole weight in the
  // filters' fixed point (8 fractional bits or fewer).
  constexpr float kSlack = 1.0f / 1024.0f;
  const auto* v = reinterpret_cast<const GRVertexTextured*>(B.buffer);
  for (int i = 0; i < B.pending; i += group) {
    float sx0 = 0, sy0 = 0;
    for (int k = 0; k < group; ++k) {
      const GRVertexTextured& q = v[i + k];
      const float cw = q.x * m[3] + q.y * m[7] + q.z * m[11] + m[15];
      if (cw != 1.0f) return false;
      const float cx = q.x * m[0] + q.y * m[4] + q.z * m[8] + m[12];
      const float cy = q.x * m[1] + q.y * m[5] + q.z * m[9] + m[13];
      // Target pixels, top row first, less the texel position.
      const float dx = (cx + 1.0f) * 0.5f * float(vp[2]) + float(vp[0]) - q.u * tw;
      const float dy = (1.0f - cy) * 0.5f * float(vp[3]) + float(vp[1]) - q.v * th;
      if (k == 0) {
        sx0 = std::nearbyint(dx);
        sy0 = std::nearbyint(dy);
      }
      if (!(std::fabs(dx - sx0) <= kSlack && std::fabs(dy - sy0) <= kSlack)) return false;
    }
  }
  return true;
}
}  // namespace

namespace {

// ---- batches held back ------------------------------------------------------------------------
// A batch of one texture ended by a request of another is held back instead of drawn, up
// to kHeldBatches of them; a later batch of the same kind as a held one joins it, drawn
// with it ahead of the batches held after it, where its pixels lie apart from all of
// theirs (and from the one it joins): no pixel is written by both, so none can tell the
// order. Labels drawn over sprites of another texture, button after button, take one
// draw for the labels and one for the sprites. Any other flush draws the held batches
// first, in their order. Only the built-in programs, whose pixels lie inside the
// primitives' own (a game shader may move its vertices anywhere), the flat and textured
// layouts, and no texture that is also a target.
constexpr int kHeldBatches = 8;
// Pixels a primitive may light past its vertices' bounds: a line's or a point's width,
// rounding to pixel centres, the rasteriser's sub-pixel snapping.
constexpr float kHeldMargin = 2.0f;

struct HeldBatch {
  Batch batch;
  int box[4] = {0, 0, 0, 0};   // the target pixels it may light: x0, y0, x1, y1 (exclusive)
  // How it would be drawn (kDrawnAsUnknown until a batch of its kind asks): a batch joins
  // only one that would be drawn the same way, so that the one draw costs what the two
  // would (blending, sampling, tint).
  int drawnAs = 0;
};
constexpr int kDrawnAsUnknown = -1;
HeldBatch g_held[kHeldBatches];
int g_heldCount = 0;

bool BoxesApart(const int* a, const int* b) { return a[2] <= b[0] || b[2] <= a[0] || a[3] <= b[1] || b[3] <= a[1]; }

// The target pixels the batch's primitives may light, through the matrices and viewport;
// false where that is not known (perspective behind the eye, a position not finite).
// Under a flat projection (w 1 everywhere) the points lie in the box of the room box's
// eight corners, which is all that is worked out through the matrix.
bool PixelBox(int* box) {
  if (B.pending <= 0 || (B.layout != 16 && B.layout != 24)) return false;
  const float* m = g_GRFrame.matrices[MATRIX_WORLD_VIEW_PROJECTION].m;
  const int* vp = g_GRFrame.deviceViewport;
  const size_t at = B.layout == 16 ? 0 : offsetof(GRVertexTextured, x);
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  const auto take = [&](const float* p) {
    const float w = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
    if (!(w > 1e-6f)) return false;
    const float cx = (p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12]) / w;
    const float cy = (p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13]) / w;
    const float px = (cx + 1.0f) * 0.5f * float(vp[2]) + float(vp[0]);
    const float py = (1.0f - cy) * 0.5f * float(vp[3]) + float(vp[1]);
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    x0 = std::min(x0, px);
    x1 = std::max(x1, px);
    y0 = std::min(y0, py);
    y1 = std::max(y1, py);
    return true;
  };
  const uint8_t* v = B.buffer + at;
  const size_t stride = size_t(B.vertexSize);
  if (m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f) {
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < B.pending; ++i, v += stride) {
      float p[3];
      std::memcpy(p, v, sizeof p);
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
    for (int c = 0; c < 8; ++c) {
      const float p[3] = {c & 1 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 4 ? hi[2] : lo[2]};
      if (!take(p)) return false;
    }
  } else {
    for (int i = 0; i < B.pending; ++i, v += stride) {
      float p[3];
      std::memcpy(p, v, sizeof p);
      if (!take(p)) return false;
    }
  }
  constexpr float kFar = 1 << 24;
  const auto clampTo = [&](float v) { return std::clamp(v, -kFar, kFar); };
  box[0] = int(std::floor(clampTo(x0 - kHeldMargin)));
  box[1] = int(std::floor(clampTo(y0 - kHeldMargin)));
  box[2] = int(std::ceil(clampTo(x1 + kHeldMargin)));
  box[3] = int(std::ceil(clampTo(y1 + kHeldMargin)));
  return true;
}

// The choices the flush makes for the batch from its vertices, as bits.
int DrawnAs() {
  return (DrawnUnblended() ? 1 : 0) | (Untinted() ? 2 : 0) | (SamplesTexelCentres(B.primitive) ? 4 : 0) |
         (DrawsNothing() ? 8 : 0);
}

// Whether the batch may be held back or join a held one, and then the pixels it may light.
bool MayBeHeld(int* box) {
  // A fan or strip still open is spread into its list first: its vertices are what count.
  ExpandOpen();
  if (!g_GRJoinApart || B.primitive == -1 || B.pending <= 0 || B.closed) return false;
  if (Shader_GameShaderCurrent() || !GR_D3D_Device) return false;
  if (B.texture && GR_D3D_IsTarget(B.texture)) return false;
  return PixelBox(box);
}

// Whether the batch joined a held one: the latest held batch of its kind such that every
// batch held after that one, and the one itself, lies apart from it, and that would be
// drawn the same way. The batch is then empty. `drawnAs` gets how the batch would be
// drawn, where that had to be worked out.
bool JoinedHeld(const int* box, int* drawnAs) {
  *drawnAs = kDrawnAsUnknown;
  for (int i = g_heldCount - 1; i >= 0; --i) {
    HeldBatch& h = g_held[i];
    if (!BoxesApart(box, h.box)) break;
    Batch& b = h.batch;
    if (b.primitive != B.primitive || b.texture != B.texture || b.layout != B.layout || b.closed ||
        b.pending + B.pending > kMaxVerts)
      continue;
    if (*drawnAs == kDrawnAsUnknown) *drawnAs = DrawnAs();
    if (h.drawnAs == kDrawnAsUnknown) {
      std::swap(B, b);
      h.drawnAs = DrawnAs();
      std::swap(B, b);
    }
    if (h.drawnAs != *drawnAs) continue;
    const size_t have = size_t(b.vertexSize) * size_t(b.pending), add = size_t(B.vertexSize) * size_t(B.pending);
    if (have + add > size_t(b.bufferBytes)) {
      const uint32_t bytes = NextPow2(uint32_t(have + add));
      auto* grown = new uint8_t[bytes];
      if (b.buffer) std::memcpy(grown, b.buffer, have);
      delete[] b.buffer;
      b.buffer = grown;
      b.bufferBytes = int(bytes);
      b.capacity = b.bufferBytes / b.vertexSize;
    }
    std::memcpy(b.buffer + have, B.buffer, add);
    b.pending += B.pending;
    b.opaqueTexels = b.opaqueTexels && B.opaqueTexels;
    for (int k = 0; k < 2; ++k) {
      h.box[k] = std::min(h.box[k], box[k]);
      h.box[k + 2] = std::max(h.box[k + 2], box[k + 2]);
    }
    ++g_GRBatchStats.joinedApart;
    ResetBatch();
    return true;
  }
  return false;
}

// Whether the batch was held back (or joined a held one) for a request of `primitive`,
// `texture` and `layout`: the batch is then empty, ready for the request. Not after a
// state change: what is held is drawn before the change.
bool Held(int primitive, D3DTexture* texture, int layout) {
  if (g_GPUState.anyDirty) return false;
  if (primitive == B.primitive && texture == B.texture && layout == B.layout) return false;   // it is full
  int box[4];
  if (!MayBeHeld(box)) return false;
  int drawnAs = kDrawnAsUnknown;
  if (JoinedHeld(box, &drawnAs)) return true;
  if (g_heldCount == kHeldBatches) {
    // The oldest goes first, as it would have.
    std::swap(B, g_held[0].batch);
    DrawBatch();
    std::swap(B, g_held[0].batch);
    std::rotate(g_held, g_held + 1, g_held + kHeldBatches);
    --g_heldCount;
  }
  HeldBatch& h = g_held[g_heldCount++];
  std::swap(B, h.batch);
  std::copy(box, box + 4, h.box);
  h.drawnAs = drawnAs;
  ResetBatch();
  return true;
}

// Whether every pixel the batch's primitives may light lies outside the viewport: drawn,
// it would change no pixel (a primitive is cut to the viewport; a line's or point's width
// is inside the margin). Only the built-in programs: a game shader may move its vertices
// anywhere. A room draws every instance wherever its camera looks: the level grid, seen
// from the credits, is drawn a screen to the left.
bool OutsideTheViewport() {
  if (!g_GRLeaveOutUnseen || Shader_GameShaderCurrent()) return false;
  int box[4];
  if (!PixelBox(box)) return false;
  const int* vp = g_GRFrame.deviceViewport;
  const int view[4] = {vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3]};
  return BoxesApart(box, view);
}

// Draws the held batches in their order.
void DrawHeld() {
  const int n = g_heldCount;
  g_heldCount = 0;
  for (int i = 0; i < n; ++i) {
    std::swap(B, g_held[i].batch);
    DrawBatch();
    std::swap(B, g_held[i].batch);
  }
}

}  // namespace

void GR_Batch_Flush() {
  // The last batch too may join a held one: it is drawn under the same state.
  int box[4];
  int drawnAs = kDrawnAsUnknown;
  if (g_heldCount > 0 && MayBeHeld(box)) JoinedHeld(box, &drawnAs);
  DrawHeld();
  if (B.primitive != -1) DrawBatch();
  GR_State_Apply();
}

namespace {
// Draws what the batch holds and empties it.
void DrawBatch() {
  ExpandOpen();
  int drawCount = B.pending;
  const int drawType = B.primitive;
  int bytes = B.vertexSize * drawCount;
  gpu::Device* d = GR_D3D_Device;
  if (d && drawCount > 0 && B.vertexSize > 0 && DrawsNothing()) {
    ++g_GRBatchStats.leftOut;
  } else if (d && drawCount > 0 && B.vertexSize > 0 && OutsideTheViewport()) {
    ++g_GRBatchStats.outside;
  } else if (d && drawCount > 0 && B.vertexSize > 0) {
    int offset = 0;
    const bool unblended = DrawnUnblended();
    const bool alphaTest = g_GRShadow.alphaTestEnable;
    if (unblended) {
      ++g_GRBatchStats.drawnUnblended;
      GR_Shadow_SetRenderState(RS_ALPHABLENDENABLE, 0);
      if (alphaTest) GR_Shadow_SetRenderState(RS_ALPHATESTENABLE, 0);
    }
    const bool pointSampled = SamplesTexelCentres(drawType);
    const uint32_t magFilter = g_GRShadow.magFilter[0], minFilter = g_GRShadow.minFilter[0];
    if (pointSampled) {
      ++g_GRBatchStats.pointSampled;
      GR_Shadow_SetSamplerState(0, SS_MAGFILTER, 0);
      GR_Shadow_SetSamplerState(0, SS_MINFILTER, 0);
    }
    bool covers = false;
    TilePeriod period;
    if (CoveredFromWithin(drawType, B.layout)) {
      drawCount = B.pending;
      bytes = B.vertexSize * drawCount;
      covers = true;
    } else {
      covers = TilesCoverTheTarget(drawType);
      // A picture that repeats is shaded once and copied: the scissored draw no longer
      // covers the target.
      if (covers && RepeatsEveryTile(&period)) covers = false;
    }
    g_coverNext = covers && g_GRMarkCovers;
    if (ClearedInsteadOfDrawn(drawType, drawCount, B.layout)) {
      // The rectangle's pixels are in place.
      g_coverNext = false;
    } else if (GRVertexBuffer* node = ChooseNode(bytes, B.vertexSize, &offset)) {
      // Only the range written is mapped: earlier batches of the frame in the same node
      // may still be read by the device.
      auto* mem = static_cast<uint8_t*>(d->MapRange(node->buffer, uint32_t(offset), uint32_t(bytes),
                                                    offset == 0 ? gpu::MapMode::Discard : gpu::MapMode::NoOverwrite));
      node->frameStamp = R.frame;
      if (mem) {
        std::memcpy(mem, B.buffer, size_t(bytes));
        d->Unmap(node->buffer);
        // A game shader may read its base texture from another sampler than 0.
        GR_D3D_SetTexture(Shader_BaseSamplerInUse(), B.texture);
        // Textured vertices without a texture sample the blank texture, white: its texel
        // times the colour is the colour, which the colour program gives without sampling.
        if (period.target) d->SetScissor(0, 0, period.w, period.h);
        DrawWith(drawType, drawCount, offset, B.layout, node->buffer, !B.texture && B.layout == 24, Untinted());
        if (period.target) {
          const int* vp = g_GRFrame.deviceViewport;
          d->SetScissor(vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3]);
          CopyPeriodOverTheTarget(d, period);
          ++g_GRBatchStats.repeatedTiles;
        }
      } else {
        GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Context->Map", __FILE__, __LINE__);
      }
      node->writeOffset = offset + bytes;
    }
    g_coverNext = false;
    if (unblended) {
      GR_Shadow_SetRenderState(RS_ALPHABLENDENABLE, 1);
      if (alphaTest) GR_Shadow_SetRenderState(RS_ALPHATESTENABLE, 1);
    }
    if (pointSampled) {
      GR_Shadow_SetSamplerState(0, SS_MAGFILTER, magFilter);
      GR_Shadow_SetSamplerState(0, SS_MINFILTER, minFilter);
    }
    const int drawn = drawType == kQuadList ? drawCount / 4 * 6 : drawCount;
    g_GRBatchStats.verticesDrawn += uint64_t(drawn);
    g_GRBatchStats.largestBatch = std::max(g_GRBatchStats.largestBatch, drawn);
  }
  ResetBatch();
}
}  // namespace

void GR_State_TextureBlending(bool) { GR_Batch_Flush(); }

void GR_Batch_Unreserve(int count) {
  if (B.openAt >= 0) {
    // The fan or strip being written gives back its tail; its room follows its new length.
    B.openCount = std::max(0, B.openCount - std::max(0, count));
    B.pending = B.openAt + OpenReserve(B.openIsFan, B.openCount);
    return;
  }
  B.pending = std::max(0, B.pending - count);
}

int GR_Batch_MaxVerts() { return kMaxVerts; }

void GR_Batch_EndFrame() {
  ++R.frame;
  for (int i = 0; i < g_heldCount; ++i) g_held[i].batch.primitive = -1;
  g_heldCount = 0;
  B.primitive = -1;
  B.pending = 0;
  B.openAt = -1;
  g_GRBatchStats = GRBatchStats{};
}

void GR_Batch_ForgetTexture(D3DTexture* t) {
  // Batches held back were due to be drawn already: they are, while the texture is there.
  DrawHeld();
  if (B.texture == t) {
    // Its vertices cannot be drawn any more.
    B.texture = nullptr;
    ResetBatch();
  }
}

uint64_t GR_Batch_FrameCounter() { return R.frame; }

void GR_Checkpoint() {
  GR_Batch_Flush();
  if (GR_D3D_Device) GR_D3D_Device->Checkpoint();
}

// ---- device vertex buffers ------------------------------------------------------------------------
bool GRVertexBuffer::Create(int layoutArg, int count, int flagsArg) {
  flags = flagsArg;
  layout = layoutArg;
  vertexSize = VertexSizeOf(layoutArg);
  size = count * vertexSize;
  writeOffset = 0;
  if (!GR_D3D_Device || size <= 0) return false;
  gpu::BufferDesc desc;
  desc.kind = gpu::BufferKind::Vertex;
  desc.bytes = uint32_t(size);
  desc.dynamic = (flagsArg & 2) != 0;
  buffer = GR_D3D_Device->CreateBuffer(desc, nullptr);
  if (!buffer) GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
  return true;
}

void GRVertexBuffer::Update(const void* data, int bytes) {
  if (!buffer || !GR_D3D_Device || bytes <= 0) return;
  GR_D3D_Device->UpdateBuffer(buffer, 0, uint32_t(std::min(bytes, size)), data);
}

void GRVertexBuffer::Release() {
  if (buffer && GR_D3D_Device) GR_D3D_Device->DestroyBuffer(buffer);
  buffer = {};
}

void GR_DrawVertexBuffer(int primitive, int count, int offset, int layout, D3DTexture* texture, GRVertexBuffer* vb) {
  if (!vb || !vb->buffer) return;
  GR_Batch_Flush();
  GR_D3D_SetTexture(Shader_BaseSamplerInUse(), texture);
  GR_D3D_Draw(primitive, count, offset, layout, vb->buffer);
}

void GR_D3D_Draw(int primitive, int count, int offset, int layout, gpu::BufferH buffer) {
  DrawWith(primitive, count, offset, layout, buffer);
}

namespace {
// The pair's program, linked at its first use; one that fails is reported once and not
// tried again until the device is made anew.
gpu::ProgramH BuiltinProgram(gpu::Device* d, GRBuiltinPair pair) {
  const int i = int(pair);
  if (!S.programTried[i]) {
    S.programTried[i] = true;
    std::string log;
    S.programs[i] = d->CreateProgram(GR_BuiltinProgram(pair), &log);
    if (!S.programs[i]) WarningConsole->Output("Built-in shader %d failed: %s\n", i, log.c_str());
  }
  return S.programs[i];
}

// Whether the built-in pixel programs' finish (the alpha test, then fog) leaves every pixel
// as the draw would without it. Fog must be off. The alpha test the game leaves on, at
// reference 0, drops only pixels of alpha 0; where blending gives such a pixel no weight
// and the destination its whole weight, in colour and alpha, dropping it changes nothing.
bool FinishesPlain() {
  const GRDeviceShadow& s = g_GRShadow;
  if (s.fogEnable) return false;
  if (!s.alphaTestEnable) return true;
  // A dropped pixel writes no depth or stencil either.
  if (s.alphaRef != 0 || !s.blendEnable || s.depthEnable || s.stencilEnable) return false;
  // The device's factor numbers: 1 zero, 2 one, 5 source alpha, 6 one minus source alpha.
  const bool srcColourNil = s.srcBlend == 5 || !((s.srcBlend >= 2 && s.srcBlend <= 11) || s.srcBlend == 14 || s.srcBlend == 15);
  const bool dstColourWhole = s.destBlend == 2 || s.destBlend == 6;
  const bool dstAlphaWhole = s.destBlendAlpha == 2 || s.destBlendAlpha == 4 || s.destBlendAlpha == 6;
  return srcColourNil && dstColourWhole && dstAlphaWhole;
}

// A draw of `count` vertices from `offset` bytes into `buffer`; a quad list draws its
// quads as indexed triangles.
void DrawWith(int primitive, int count, int offset, int layout, gpu::BufferH buffer, bool untextured, bool untinted) {
  gpu::Device* d = GR_D3D_Device;
  if (!d) return;
  GRVertexFormatInfo info;
  int vertexSize = VertexSizeOf(layout, &info);
  bool gameShader = Shader_GameShaderCurrent();
  gpu::LayoutH il;
  if (gameShader) {
    il = Shader_BindForLayout(layout);
    GR_Shadow_MarkStale(GR_STALE_CONSTANT_BUFFERS);
  } else {
    GRBuiltinPair pair = GRBuiltinPair::Colour;
    if (layout & GR_VERTEX_FORMAT_BIT) {
      il = S.layout36;
      if (info.elementMask == 6) { pair = GRBuiltinPair::Colour; il = FormatLayout(0, layout, info); }
      else if (info.elementMask == 22) { pair = GRBuiltinPair::Textured; il = FormatLayout(1, layout, info); }
      else if (info.elementMask == 30) {
        pair = g_GRShadowMirrors.lighting ? GRBuiltinPair::Lit3D : GRBuiltinPair::Unlit3D;
        il = FormatLayout(int(pair), layout, info);
      }
    } else if (layout == 16) { il = S.layout16; }
    else if (layout == 24 && untextured) { il = S.layout24Colour; }
    else if (layout == 24) { pair = GRBuiltinPair::Textured; il = S.layout24; }
    else if (layout == 36) {
      pair = g_GRShadowMirrors.lighting ? GRBuiltinPair::Lit3D : GRBuiltinPair::Unlit3D;
      il = S.layout36;
    } else {
      il = S.layout36;
    }
    if (pair == GRBuiltinPair::Colour && FinishesPlain()) pair = GRBuiltinPair::ColourPlain;
    else if (pair == GRBuiltinPair::Textured && FinishesPlain())
      pair = untinted && layout == 24 ? GRBuiltinPair::TexturedUntinted : GRBuiltinPair::TexturedPlain;
    d->SetProgram(BuiltinProgram(d, pair));
  }
  if (!il) {
    WarningConsole->Output("Draw failed due to invalid input layout\n");
    return;
  }
  static const gpu::Topology kTopo[] = {gpu::Topology::PointList, gpu::Topology::PointList, gpu::Topology::LineList,
                                        gpu::Topology::LineStrip, gpu::Topology::TriangleList, gpu::Topology::TriangleStrip};
  gpu::Topology topo = primitive >= 2 && primitive <= 5 ? kTopo[primitive] : gpu::Topology::PointList;
  // An offset of whole vertices becomes the draw's first vertex: the buffer's attribute
  // bindings then stay as they are from draw to draw.
  uint32_t first = 0;
  if (vertexSize > 0 && offset % vertexSize == 0) {
    first = uint32_t(offset / vertexSize);
    offset = 0;
  }
  d->SetVertexBuffer(buffer, uint32_t(vertexSize), uint32_t(offset));
  d->SetInputLayout(il);
  StateManager_Apply(!gameShader);
  if (std::exchange(g_coverNext, false)) {
    d->NextDrawCoversTarget();
    ++g_GRBatchStats.coversMarked;
  }
  if (primitive == kQuadList && S.quadIndices)
    d->DrawIndexed(gpu::Topology::TriangleList, S.quadIndices, uint32_t(count / 4 * 6), 0, first);
  else
    d->Draw(primitive == kQuadList ? gpu::Topology::TriangleList : topo, uint32_t(count), first);
  ++g_GRBatchStats.drawCalls;
}
}  // namespace

// ---- clears --------------------------------------------------------------------------------------
void GR_Clear(uint32_t colour, float depth, int stencil, int flags) {
  gpu::Device* d = GR_D3D_Device;
  if (!d || flags == 0) return;
  // Pending vertices belong to the state before the clear.
  GR_Batch_Flush();
  D3DTexture* targets[4];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    D3DTexture* t = GR_D3D_GetRenderTarget(i);
    if (!t) continue;
    GR_D3D_EnsureResident(t);
    if (t->tex) targets[n++] = t;
  }
  D3DTexture* depthTarget = GR_D3D_GetDepthTarget();
  int tw = g_GRDisplay.backBufferWidth, th = g_GRDisplay.backBufferHeight;
  if (n > 0) { tw = targets[0]->width; th = targets[0]->height; }
  const int* vp = g_GRFrame.deviceViewport;
  if (vp[0] == 0 && vp[1] == 0 && vp[2] == tw && vp[3] == th) {
    GR_Shadow_Save();
    GR_Shadow_SetRenderState(RS_COLORWRITEENABLE, 15);
    if (flags & 1) {
      g_GRFrame.lastClearColour = colour;
      const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                             float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
      if (n == 0) d->ClearColour(0, rgba);
      for (int i = 0; i < 4; ++i)
        if (GR_D3D_GetRenderTarget(i) && GR_D3D_GetRenderTarget(i)->tex) d->ClearColour(i, rgba);
    }
    if ((flags & 2) && depthTarget && depthTarget->depth) d->ClearDepthStencil(depth, stencil);
    GR_Shadow_Restore();
  } else {
    const Matrix* slots = g_GRFrame.matrices;
    Matrix saved[3] = {slots[MATRIX_WORLD], slots[MATRIX_VIEW], slots[MATRIX_PROJECTION]};
    Matrix id;
    Matrix_SetIdentity(&id);
    GR_SetMatrices(&id, &id, &id);
    GR_Shadow_Save();
    GR_Shadow_SetRenderState(RS_CULLMODE, 0);
    GR_Shadow_SetRenderState(RS_ALPHATESTENABLE, 0);
    GR_Shadow_SetRenderState(RS_ALPHABLENDENABLE, 0);
    GR_Shadow_SetRenderState(RS_COLORWRITEENABLE, (flags & 1) ? 15 : 0);
    if (flags & 2) {
      GR_Shadow_SetRenderState(RS_ZENABLE, 1);
      GR_Shadow_SetRenderState(RS_ZFUNC, 8);
      GR_Shadow_SetRenderState(RS_ZWRITEENABLE, 1);
    } else {
      GR_Shadow_SetRenderState(RS_ZENABLE, 0);
    }
    bool pushed = n > 1 && GR_D3D_PushTargets();
    if (g_GRBatchHooks.suspendShader) g_GRBatchHooks.suspendShader();
    int passes = n > 0 ? n : 1;
    for (int i = 0; i < passes; ++i) {
      if (n > 1) {
        for (int s = 1; s < 4; ++s) GR_D3D_SetRenderTarget(s, nullptr);
        GR_D3D_SetRenderTarget(0, targets[i]);
      }
      auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLESTRIP, nullptr, 16, 4));
      v[0] = {-1, -1, depth, colour};
      v[1] = {-1, 1, depth, colour};
      v[2] = {1, -1, depth, colour};
      v[3] = {1, 1, depth, colour};
      GR_Batch_Flush();
    }
    if (pushed) GR_D3D_PopTargets();
    GR_SetMatrices(&saved[0], &saved[1], &saved[2]);
    GR_Shadow_Restore();
    if (g_GRBatchHooks.resumeShader) g_GRBatchHooks.resumeShader();
  }
  ++g_GRBatchStats.clears;
}

// ---- matrices -------------------------------------------------------------------------------------
void GR_GetMatrix(int slot, Matrix* dst) {
  if (slot >= 0 && slot < MATRIX_MAX && dst) *dst = g_GRFrame.matrices[slot];
}

namespace {
void AfterMatrixSet() {
  Matrix_UpdateDerived(g_GRFrame.matrices);
  if (Shader_GameShaderCurrent()) Shader_UploadMatrices();
  GR_Shadow_MarkStale(GR_STALE_MATRICES);
}
}  // namespace

void GR_SetMatrix(int slot, const Matrix* src) {
  if (!GR_D3D_Device || !src || slot < 0 || slot > 2) return;
  GR_Batch_Flush();
  g_GRFrame.matrices[slot] = *src;
  AfterMatrixSet();
}

void GR_SetMatrices(const Matrix* world, const Matrix* view, const Matrix* projection) {
  if (!GR_D3D_Device) return;
  GR_Batch_Flush();
  if (world) g_GRFrame.matrices[MATRIX_WORLD] = *world;
  if (view) g_GRFrame.matrices[MATRIX_VIEW] = *view;
  if (projection) g_GRFrame.matrices[MATRIX_PROJECTION] = *projection;
  AfterMatrixSet();
}

// ---- vertex formats ----------------------------------------------------------------------------------
void GR_VertexFormat_FreeNative(int id) {
  for (auto it = S.formatLayouts.begin(); it != S.formatLayouts.end();) {
    if (it->first.second != id) {
      ++it;
      continue;
    }
    if (it->second && GR_D3D_Device) GR_D3D_Device->DestroyInputLayout(it->second);
    it = S.formatLayouts.erase(it);
  }
}
bool GR_Prim_AllowsDeviceBuffer(int primitive) { return primitive != PR_TRIANGLEFAN; }

// ---- life cycle ---------------------------------------------------------------------------------------
void GR_VertexBuilder_Init() {
  GR_VertexBuilder_Release();
  gpu::Device* d = GR_D3D_Device;
  if (!d) return;
  using gpu::AttribFormat;
  using gpu::Semantic;
  S.layout16 = MakeLayout({{Semantic::Position, 0, AttribFormat::Float3, 0}, {Semantic::Color, 0, AttribFormat::UNorm8x4, 12}});
  S.layout24 = MakeLayout({{Semantic::TexCoord, 0, AttribFormat::Float2, 0}, {Semantic::Color, 0, AttribFormat::UNorm8x4, 8},
                           {Semantic::Position, 0, AttribFormat::Float3, 12}});
  S.layout24Colour = MakeLayout({{Semantic::Color, 0, AttribFormat::UNorm8x4, 8}, {Semantic::Position, 0, AttribFormat::Float3, 12}});
  S.layout36 = MakeLayout({{Semantic::Position, 0, AttribFormat::Float3, 0}, {Semantic::Normal, 0, AttribFormat::Float3, 12},
                           {Semantic::Color, 0, AttribFormat::UNorm8x4, 24}, {Semantic::TexCoord, 0, AttribFormat::Float2, 28}});
  std::vector<uint32_t> indices(size_t(kMaxVerts / 4) * 6);
  for (uint32_t q = 0; q < uint32_t(kMaxVerts / 4); ++q) {
    const uint32_t v = q * 4, pattern[6] = {v, v + 1, v + 2, v + 2, v + 3, v};
    std::copy(pattern, pattern + 6, indices.begin() + q * 6);
  }
  gpu::BufferDesc desc;
  desc.kind = gpu::BufferKind::Index;
  desc.bytes = uint32_t(indices.size() * 4);
  S.quadIndices = d->CreateBuffer(desc, indices.data());
  B.closed = true;
}

void GR_VertexBuilder_Release() {
  gpu::Device* d = GR_D3D_Device;
  for (GRVertexBuffer* n = R.head; n;) {
    GRVertexBuffer* next = n->next;
    n->Release();
    delete n;
    n = next;
  }
  R = Ring{};
  if (d) {
    for (gpu::ProgramH p : S.programs)
      if (p) d->DestroyProgram(p);
    for (gpu::LayoutH l : {S.layout16, S.layout24, S.layout24Colour, S.layout36})
      if (l) d->DestroyInputLayout(l);
    if (S.quadIndices) d->DestroyBuffer(S.quadIndices);
    for (auto& [k, l] : S.formatLayouts)
      if (l) d->DestroyInputLayout(l);
  }
  S = Builtins{};
  ResetBatch();
  B.texture = nullptr;
  g_heldCount = 0;
}
