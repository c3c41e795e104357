// Frame begin and end, the drawing size, viewport and 2D view, the culling rectangle,
// read-back, pixel writes and region copies. See gr_frame.h.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/bitmap.h"
#include "core/profiler.h"
#include "gfx/gfx_services.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_shadow.h"
#include "gfx/gr_targets.h"
#include "gfx/image.h"
#include "gfx/matrix.h"
#include "gfx/shader.h"
#include "platform/gpu.h"

GRFrameState g_GRFrame;

namespace {

// The clipped part of a w x h rectangle at (x, y) inside a tw x th texture: the source
// origin, the size, and where it starts in the caller's rectangle.
struct Clip { int sx, sy, w, h, dx, dy; };
bool ClipRect(int x, int y, int w, int h, int tw, int th, Clip* c) {
  c->dx = x < 0 ? -x : 0;
  c->dy = y < 0 ? -y : 0;
  c->sx = x < 0 ? 0 : x;
  c->sy = y < 0 ? 0 : y;
  c->w = std::min(w - c->dx, tw - c->sx);
  c->h = std::min(h - c->dy, th - c->sy);
  return c->w > 0 && c->h > 0;
}

// Element by element, so a zero's sign (a view turned by -0 degrees) does not count.
bool SameMatrix(const Matrix& a, const Matrix& b) {
  for (int i = 0; i < 16; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}

}  // namespace

bool Start_Frame() {
  if (!GR_D3D_Device) return false;
  ProfileScope section(PROF_START_FRAME);
  GR_D3D_BeginFrame();
  return true;
}

void GR_D3D_BeginFrame() {
  if (g_GRFrame.frameOpen || !GR_D3D_Device) return;
  GR_D3D_UnbindAllTextures();
  GR_D3D_SetRenderTarget(0, g_GRTextures.screen);
  g_GRFrame.frameOpen = 1;
  Gfx_GetServices().overlayFrameStart();
}

void GR_D3D_EndFrame() {
  if (!g_GRFrame.frameOpen) return;
  Gfx_GetServices().overlayFrameEnd();
  if (GR_D3D_Device) {
    GR_Batch_Flush();
    GR_Batch_EndFrame();
  }
  g_GRFrame.frameOpen = 0;
}

void GR_SetScreenSize(int width, int height) {
  width = std::min(width, g_GRDisplay.windowWidth);
  height = std::min(height, g_GRDisplay.windowHeight);
  if (width == g_GRFrame.drawWidth && height == g_GRFrame.drawHeight) return;
  g_GRFrame.drawWidth = width;
  g_GRFrame.drawHeight = height;
  if (GR_D3D_Device) {
    GR_Batch_Flush();
    g_GRFrame.viewport[0] = g_GRFrame.viewport[1] = 0;
    g_GRFrame.viewport[2] = width;
    g_GRFrame.viewport[3] = height;
    GR_D3D_SetViewport(0, 0, width, height);
  }
  GR_SetView2D(0, 0, float(width), float(height), 0);
}

void GR_GetScreenSize(int* width, int* height) {
  *width = g_GRFrame.drawWidth;
  *height = g_GRFrame.drawHeight;
}

void GR_SetViewport(int x, int y, int width, int height) {
  if (!GR_D3D_Device) return;
  GR_Batch_Flush();
  int* v = g_GRFrame.viewport;
  v[0] = x; v[1] = y; v[2] = width; v[3] = height;
  GR_D3D_SetViewport(x, y, width, height);
}

void GR_D3D_SetViewport(int x, int y, int width, int height) {
  int* v = g_GRFrame.deviceViewport;
  v[0] = x; v[1] = y; v[2] = width; v[3] = height;
  if (!GR_D3D_Device) return;
  gpu::Viewport vp;
  vp.x = x;
  vp.y = y;
  vp.width = width;
  vp.height = height;
  GR_D3D_Device->SetViewport(vp);
  GR_D3D_Device->SetScissor(x, y, x + width, y + height);
}

void GR_SetView2D(float x, float y, float w, float h, float angle) {
  float* v = g_GRFrame.view2D;
  v[0] = x; v[1] = y; v[2] = w; v[3] = h; v[4] = angle;
  GR_ComputeViewBounds(x, y, w, h, angle);
  float cx = x + w * 0.5f, cy = y + h * 0.5f;
  float a = angle * -0.017453292f;
  Vec3f up{std::sin(a), std::cos(a), 0.0f};
  Matrix view, proj;
  if (g_GPULegacy.mode3D && g_GPULegacy.perspective) {
    Matrix_BuildLookAt(&view, Vec3f{cx, cy, -w}, Vec3f{cx, cy, 0.0f}, up);
    Matrix_BuildPerspective(&proj, 1.0f, h / w, 1.0f, 32000.0f);
    g_GRFrame.orthographic = false;
  } else {
    Matrix_BuildLookAt(&view, Vec3f{cx, cy, -16000.0f}, Vec3f{cx, cy, 0.0f}, up);
    Matrix_BuildOrtho(&proj, w, g_GPULegacy.mode3D ? h : -h, 1.0f, 32000.0f);
    g_GRFrame.orthographic = true;
  }
  GR_SetMatrices(nullptr, &view, &proj);
}

void GR_ComputeViewBounds(float x, float y, float w, float h, float angle) {
  int* b = g_GRFrame.viewBounds;
  if (std::fabs(angle) < 0.001f) {
    b[0] = int(x - 0.999f);
    b[1] = int(y - 0.999f);
    b[2] = int(x + w + 0.999f);
    b[3] = int(y + h + 0.999f);
  } else {
    float r = angle * 0.017453292f;
    float c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
    float W = c * w + s * h, H = s * w + c * h;
    b[0] = int(x + (w - W) / 2);
    b[2] = int(x + (w + W) / 2);
    b[1] = int(y + (h - H) / 2);
    b[3] = int(y + (h + H) / 2);
  }
}

void GR_InvalidateCullBounds() { g_GRFrame.cullStale = true; }

// The adjugate over the determinant, by cofactors; false (matrix unchanged) when the
// determinant is exactly 0.
bool Matrix_Invert(Matrix* mat) {
  const float* m = mat->m;
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (det == 0.0f) return false;
  float r = 1.0f / det;
  for (int i = 0; i < 16; ++i) mat->m[i] = inv[i] * r;
  return true;
}

void GR_UpdateCullBounds() {
  if (!g_GRFrame.cullStale) return;
  Matrix m = g_GRFrame.matrices[MATRIX_WORLD];
  Matrix_Invert(&m);
  const int* b = g_GRFrame.viewBounds;
  const float cx[4] = {float(b[0]), float(b[2]), float(b[0]), float(b[2])};
  const float cy[4] = {float(b[1]), float(b[1]), float(b[3]), float(b[3])};
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    int x = int(cx[i] * m.m[0] + cy[i] * m.m[4] + m.m[12]);
    int y = int(cx[i] * m.m[1] + cy[i] * m.m[5] + m.m[13]);
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || y > maxY) maxY = y;
  }
  int* c = g_GRFrame.cullRect;
  c[0] = minX; c[1] = minY; c[2] = maxX; c[3] = maxY;
  g_GRFrame.cullStale = false;
}

uint8_t* GR_D3D_ReadPixels(D3DTexture* t, int x, int y, int w, int h) {
  GR_Batch_Flush();
  gpu::Device* d = GR_D3D_Device;
  if (!t || !d || w <= 0 || h <= 0) return nullptr;
  Clip c;
  if (!ClipRect(x, y, w, h, t->width, t->height, &c)) return nullptr;
  GR_D3D_EnsureResident(t);
  if (!t->tex) return nullptr;
  auto* out = new uint8_t[size_t(w) * size_t(h) * 4]();
  uint8_t* at = out + (size_t(c.dy) * w + c.dx) * 4;
  if (t->greyChannels != 0) {
    // The device holds grey or alpha texels, not the RGBA the caller reads: the page's
    // block holds (or decodes again to) the very pixels that were uploaded. A narrow
    // texture is only ever made from a RAW block of RGBA texels or from a PNG.
    const bool raw = t->source && t->sourceSize >= 16 && std::memcmp(t->source, "RAW ", 4) == 0;
    int pw = 0, ph = 0;
    uint8_t* decoded = nullptr;
    const uint8_t* page = nullptr;
    if (raw) {
      pw = t->deviceWidth;
      ph = t->deviceHeight;
      if (uint64_t(pw) * uint64_t(ph) * 4 <= uint64_t(t->sourceSize) - 16) page = t->source + 16;
    } else if (t->source) {
      page = decoded = PNG_DecodeOwned(t->source, t->sourceSize, &pw, &ph);
    }
    if (page && c.sx + c.w <= pw && c.sy + c.h <= ph) {
      for (int r = 0; r < c.h; ++r)
        std::memcpy(at + size_t(r) * w * 4, page + (size_t(c.sy + r) * pw + c.sx) * 4, size_t(c.w) * 4);
    } else {
      GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Context->Map", __FILE__, __LINE__);
    }
    Image_Free(decoded);
    return out;
  }
  if (!d->ReadPixels(t->tex, c.sx, c.sy, c.w, c.h, at, w * 4))
    GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Context->Map", __FILE__, __LINE__);
  return out;
}

uint8_t* GR_D3D_ReadTexturePixels(D3DTexture* t, int x, int y, int w, int h) { return GR_D3D_ReadPixels(t, x, y, w, h); }

uint8_t* GR_D3D_ReadScreenPixels(int x, int y, int w, int h) {
  GR_Batch_Flush();
  return GR_D3D_ReadPixels(g_GRTextures.screen, x, y, w, h);
}

uint32_t GR_GetPixelExt(int x, int y) {
  uint8_t* p = GR_D3D_ReadScreenPixels(x, y, 1, 1);
  if (!p) return 0;
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  delete[] p;
  return v;
}

bool GR_GetDrawnPixel(float x, float y, uint32_t* out) {
  D3DTexture* target = GR_D3D_GetRenderTarget(0);
  if (!GR_D3D_Device || !target || target == g_GRTextures.screen) return false;
  // Where a vertex at (x, y) lands: through the matrices the target is drawn with, into
  // its viewport (clip y up, the target's rows top-down).
  const float* m = g_GRFrame.matrices[MATRIX_WORLD_VIEW_PROJECTION].m;
  const float cx = x * m[0] + y * m[4] + m[12];
  const float cy = x * m[1] + y * m[5] + m[13];
  const float cw = x * m[3] + y * m[7] + m[15];
  *out = 0;
  if (!(std::fabs(cw) > 1e-12f)) return true;
  const int* vp = g_GRFrame.deviceViewport;
  const float px = float(vp[0]) + (cx / cw * 0.5f + 0.5f) * float(vp[2]);
  const float py = float(vp[1]) + (0.5f - cy / cw * 0.5f) * float(vp[3]);
  // The pixel whose square holds the point; a hair of slack for a point on its corner.
  if (!std::isfinite(px) || !std::isfinite(py)) return true;
  const float fx = std::floor(px + 1e-3f), fy = std::floor(py + 1e-3f);
  if (fx < 0 || fy < 0 || fx >= float(target->width) || fy >= float(target->height)) return true;
  uint8_t* p = GR_D3D_ReadPixels(target, int(fx), int(fy), 1, 1);
  if (!p) return true;
  *out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  delete[] p;
  return true;
}

TBitmap* GR_Screen_GrabBitmap(int x, int y, int w, int h) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  const int* b = g_GRFrame.viewBounds;
  w = std::min(w, (b[2] - b[0]) - x);
  h = std::min(h, (b[3] - b[1]) - y);
  if (w < 1 || h < 1) return nullptr;
  uint8_t* px = GR_D3D_ReadScreenPixels(x, y, w, h);
  if (!px) return nullptr;
  TBitmap* bmp = Bitmap_New32(px, w, h);
  delete[] px;
  return bmp;
}

void GR_D3D_WriteTexturePixels(const void* pixels, D3DTexture* t, int x, int y, int w, int h) {
  GR_Batch_Flush();
  gpu::Device* d = GR_D3D_Device;
  if (!t || !d || !pixels || w <= 0 || h <= 0) return;
  Clip c;
  if (!ClipRect(x, y, w, h, t->width, t->height, &c)) return;
  GR_D3D_EnsureResident(t);
  if (!t->tex) return;
  const uint8_t* src = static_cast<const uint8_t*>(pixels) + (size_t(c.dy) * w + c.dx) * 4;
  GR_D3D_ForgetOpacity(t);
  d->UpdateTexture(t->tex, 0, c.sx, c.sy, c.w, c.h, src, w * 4);
  // The CPU copy follows, so a later set-up from it keeps the written pixels.
  if (t->pixels)
    for (int r = 0; r < c.h; ++r)
      std::memcpy(t->pixels + (size_t(c.sy + r) * t->width + c.sx) * 4, src + size_t(r) * w * 4, size_t(c.w) * 4);
}

bool GR_D3D_CopyOntoScreen(D3DTexture* src, int x, int y) {
  D3DTexture* screen = g_GRTextures.screen;
  if (!GR_D3D_Device || !src || !screen || !src->tex || !screen->tex) return false;
  if (GR_D3D_GetRenderTarget(0) != screen) return false;
  for (int slot = 1; slot < 4; ++slot)
    if (GR_D3D_GetRenderTarget(slot)) return false;
  if (src->format != 6 || screen->format != 6) return false;
  if ((src->resFlags | screen->resFlags) & D3DRES_MULTISAMPLED) return false;
  const int w = src->deviceWidth, h = src->deviceHeight, sw = screen->deviceWidth, sh = screen->deviceHeight;
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > sw || y + h > sh) return false;
  if (Shader_Current() || Shader_Pending()) return false;
  if (GR_State_GetRenderState(RS_COLORWRITEENABLE) != 15) return false;
  for (int off : {RS_ALPHABLENDENABLE, RS_ALPHATESTENABLE, RS_ZENABLE, RS_STENCILENABLE, RS_FOGENABLE, RS_LIGHTING})
    if (GR_State_GetRenderState(off) != 0) return false;
  const int* vp = g_GRFrame.deviceViewport;
  if (vp[0] != 0 || vp[1] != 0 || vp[2] != sw || vp[3] != sh) return false;
  // The matrices a 2D view of the whole screen sets, built afresh: anything else (a world
  // transform, a turned or zoomed view) moves the quad's pixels.
  Matrix id, view, proj;
  Matrix_SetIdentity(&id);
  const float cx = float(sw) * 0.5f, cy = float(sh) * 0.5f;
  Matrix_BuildLookAt(&view, Vec3f{cx, cy, -16000.0f}, Vec3f{cx, cy, 0.0f}, Vec3f{0.0f, 1.0f, 0.0f});
  Matrix_BuildOrtho(&proj, float(sw), -float(sh), 1.0f, 32000.0f);
  if (!SameMatrix(g_GRFrame.matrices[MATRIX_WORLD], id) || !SameMatrix(g_GRFrame.matrices[MATRIX_VIEW], view) ||
      !SameMatrix(g_GRFrame.matrices[MATRIX_PROJECTION], proj))
    return false;
  GR_Batch_Flush();
  GR_D3D_Device->CopyTextureRegion(screen->tex, x, y, src->tex, 0, 0, w, h);
  return true;
}

namespace {

// A quad of `src`'s rectangle (sx, sy, w, h) whose corners fall on the pixel rectangle (x, y,
// w, h) of the target, as a device copy where that gives its very pixels: texel for pixel
// from another single-sampled 8-bit target into the only target, wholly inside the source
// and the viewport, with no shader, blending, test or mask on the way. False (nothing
// done) otherwise.
bool CopyTexelsOntoTarget(int x, int y, D3DTexture* src, int sx, int sy, int w, int h) {
  D3DTexture* dst = GR_D3D_GetRenderTarget(0);
  if (!dst || !src || dst == src || !dst->tex || !src->tex || !dst->renderTarget || !src->renderTarget) return false;
  for (int slot = 1; slot < 4; ++slot)
    if (GR_D3D_GetRenderTarget(slot)) return false;
  if (src->format != 6 || dst->format != 6) return false;
  if ((src->resFlags | dst->resFlags) & D3DRES_MULTISAMPLED) return false;
  // The quad's texture coordinates are fractions of `width`: one texel a pixel only while
  // the device texture has that size.
  if (src->deviceWidth != src->width || src->deviceHeight != src->height) return false;
  const int dw = dst->deviceWidth, dh = dst->deviceHeight;
  if (w <= 0 || h <= 0 || sx < 0 || sy < 0 || sx + w > src->width || sy + h > src->height) return false;
  if (x < 0 || y < 0 || x + w > dw || y + h > dh) return false;
  if (Shader_Current() || Shader_Pending()) return false;
  if (GR_State_GetRenderState(RS_COLORWRITEENABLE) != 15) return false;
  for (int off : {RS_ALPHABLENDENABLE, RS_ALPHATESTENABLE, RS_ZENABLE, RS_STENCILENABLE, RS_FOGENABLE, RS_LIGHTING})
    if (GR_State_GetRenderState(off) != 0) return false;
  // The viewport is the scissor too: the quad is cut to it, a copy is not.
  const int* vp = g_GRFrame.deviceViewport;
  if (x < vp[0] || y < vp[1] || x + w > vp[0] + vp[2] || y + h > vp[1] + vp[3]) return false;
  GR_Batch_Flush();
  GR_D3D_Device->CopyTextureRegion(dst->tex, x, y, src->tex, sx, sy, w, h);
  return true;
}

}  // namespace

bool GR_D3D_CopyOntoTarget(D3DTexture* src, int sx, int sy, int sw, int sh, float x, float y, float depth) {
  if (!GR_D3D_Device || !src || sw <= 0 || sh <= 0) return false;
  if (g_GRShadow.mipFilter[0] == 2) return false;  // anisotropic filtering samples otherwise
  // Where the quad's corners fall in target pixels, top row first. A corner off a whole
  // pixel by this much of one still has every pixel centre take its own texel's whole
  // weight in the filters' fixed point (8 fractional bits or fewer).
  constexpr float kSlack = 1.0f / 1024.0f;
  const float* m = g_GRFrame.matrices[MATRIX_WORLD_VIEW_PROJECTION].m;
  if (m[8] != 0.0f || m[9] != 0.0f || m[11] != 0.0f) return false;  // the quad's depth would move it
  const int* vp = g_GRFrame.deviceViewport;
  const float w = float(sw), h = float(sh);
  float left = 0, top = 0;
  for (int k = 0; k < 4; ++k) {
    const float ox = (k & 1) ? w : 0.0f, oy = (k & 2) ? h : 0.0f, qx = x + ox, qy = y + oy;
    if (qx * m[3] + qy * m[7] + m[15] != 1.0f) return false;
    // A quad outside the depth range is clipped away: nothing to copy then.
    const float cz = qx * m[2] + qy * m[6] + depth * m[10] + m[14];
    if (!(cz >= 0.0f && cz <= 1.0f)) return false;
    const float cx = qx * m[0] + qy * m[4] + m[12], cy = qx * m[1] + qy * m[5] + m[13];
    const float dx = (cx + 1.0f) * 0.5f * float(vp[2]) + float(vp[0]) - ox;
    const float dy = (1.0f - cy) * 0.5f * float(vp[3]) + float(vp[1]) - oy;
    if (k == 0) {
      left = std::nearbyint(dx);
      top = std::nearbyint(dy);
      if (!(std::fabs(left) < 65536.0f && std::fabs(top) < 65536.0f)) return false;
    }
    if (!(std::fabs(dx - left) <= kSlack && std::fabs(dy - top) <= kSlack)) return false;
  }
  return CopyTexelsOntoTarget(int(left), int(top), src, sx, sy, sw, sh);
}

void GR_D3D_CopyRegion(int targetWidth, int targetHeight, int x, int y, D3DTexture* src, int sx, int sy, int w, int h) {
  if (!GR_D3D_Device || !src || src->width <= 0 || src->height <= 0) return;
  // A software renderer then moves memory instead of running a fragment program. The
  // copy's matrices map the target's size onto the viewport: pixel for pixel while that
  // is the target's own.
  const D3DTexture* target = GR_D3D_GetRenderTarget(0);
  const int* vp = g_GRFrame.deviceViewport;
  if (target && target->deviceWidth == targetWidth && target->deviceHeight == targetHeight && vp[0] == 0 &&
      vp[1] == 0 && vp[2] == targetWidth && vp[3] == targetHeight && CopyTexelsOntoTarget(x, y, src, sx, sy, w, h))
    return;
  GR_Batch_Flush();
  Matrix saved[MATRIX_MAX];
  std::memcpy(saved, g_GRFrame.matrices, sizeof saved);
  Matrix view, proj, id;
  Matrix_SetIdentity(&id);
  // The orthographic set-up of the matrices for the target: a view centred on it.
  Matrix_BuildLookAt(&view, Vec3f{targetWidth * 0.5f, targetHeight * 0.5f, -16000.0f},
                     Vec3f{targetWidth * 0.5f, targetHeight * 0.5f, 0.0f}, Vec3f{0.0f, 1.0f, 0.0f});
  Matrix_BuildOrtho(&proj, float(targetWidth), -float(targetHeight), 1.0f, 32000.0f);
  GR_SetMatrices(&id, &view, &proj);
  // One quad in the textured-vertex layout, straight into the batch: the copy takes no
  // draw colour, alpha or depth.
  float u0 = float(sx) / src->width, v0 = float(sy) / src->height;
  float u1 = float(sx + w) / src->width, v1 = float(sy + h) / src->height;
  float x0 = float(x), y0 = float(y), x1 = float(x + w), y1 = float(y + h);
  auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, src, 24, 6));
  v[0] = {u0, v0, 0xFFFFFFFFu, x0, y0, 0};
  v[1] = {u1, v0, 0xFFFFFFFFu, x1, y0, 0};
  v[2] = {u1, v1, 0xFFFFFFFFu, x1, y1, 0};
  v[3] = {u1, v1, 0xFFFFFFFFu, x1, y1, 0};
  v[4] = {u0, v1, 0xFFFFFFFFu, x0, y1, 0};
  v[5] = {u0, v0, 0xFFFFFFFFu, x0, y0, 0};
  GR_Batch_Flush();
  GR_SetMatrices(&saved[MATRIX_WORLD], &saved[MATRIX_VIEW], &saved[MATRIX_PROJECTION]);
  const int* dv = g_GRFrame.deviceViewport;
  GR_D3D_SetViewport(dv[0], dv[1], dv[2], dv[3]);
}

// ---- what the run loop calls ------------------------------------------------------------------
void GR_StartFrame() { Start_Frame(); }

void VertexBatch_Free() { GR_VertexBuilder_Release(); }
