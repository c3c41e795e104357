// Device textures as the device, batch and frame code need them. See gr_targets.h.
#include "gfx/gr_targets.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/gr_shadow.h"

D3DTexture* g_ScreenTexture = nullptr;
D3DTexture* g_BlankTexture = nullptr;

namespace {

struct TargetLevel { D3DTexture* colour[4] = {}; D3DTexture* depth = nullptr; };
TargetLevel g_levels[GR_TARGET_LEVELS];
int g_level = 0;
D3DTexture* g_bound[8] = {};
std::vector<D3DTexture*> g_all;

gpu::Format DeviceFormat(int format) {
  switch (format) {
    case 1: case 2: return gpu::Format::BC1;
    case 3: case 4: return gpu::Format::BC2;
    case 5: return gpu::Format::BC3;
    case 9: return gpu::Format::R16F;
    case 10: return gpu::Format::R32F;
    case 11: return gpu::Format::RGB565;
    default: return gpu::Format::RGBA8;
  }
}

void ReleaseDevice(D3DTexture* t) {
  if (GR_D3D_Device) {
    if (t->tex) GR_D3D_Device->DestroyTexture(t->tex);
    if (t->depth) GR_D3D_Device->DestroyTexture(t->depth);
  }
  t->tex = {};
  t->depth = {};
  t->generation = -1;
}

}  // namespace

D3DTexture* GR_D3D_CreateTexture(int width, int height, int mipLevels, int flags, int format) {
  auto* t = new D3DTexture;
  t->format = format;
  g_all.push_back(t);
  if (width <= 0 || height <= 0) return t;
  t->width = width;
  t->height = height;
  t->mipLevels = mipLevels;
  t->renderTarget = (flags & 2) != 0;
  if (t->renderTarget) {
    t->mipLevels = 0;
    if (flags & 4) t->flags |= 0x1 | 0x8;
  } else {
    t->pixels = new uint8_t[size_t(width) * size_t(height) * 4 + 16]();
  }
  return t;
}

bool GR_D3D_UpdateTexture(D3DTexture* t, int w, int h, const void* pixels) {
  if (!t || !t->pixels || w <= 0 || h <= 0 || !pixels) return true;
  int cw = std::min(w, t->width), ch = std::min(h, t->height);
  for (int y = 0; y < ch; ++y)
    std::memcpy(t->pixels + size_t(y) * t->width * 4, static_cast<const uint8_t*>(pixels) + size_t(y) * w * 4, size_t(cw) * 4);
  if (t->tex && GR_D3D_Device) GR_D3D_Device->UpdateTexture(t->tex, 0, 0, 0, t->width, t->height, t->pixels, t->width * 4);
  return true;
}

void GR_D3D_EnsureResident(D3DTexture* t) {
  gpu::Device* d = GR_D3D_Device;
  if (!d || !t || t->width <= 0) return;
  if (t->tex && t->generation == g_GRDisplay.deviceCount) return;
  ReleaseDevice(t);
  gpu::TextureDesc desc;
  desc.width = t->width;
  desc.height = t->height;
  desc.format = DeviceFormat(t->format);
  desc.renderTarget = t->renderTarget;
  if (t->renderTarget && g_GRDisplay.multisampleCount > 1 && d->SupportsSamples(desc.format, g_GRDisplay.multisampleCount))
    desc.samples = g_GRDisplay.multisampleCount;
  t->tex = d->CreateTexture(desc, t->pixels, t->pixels ? t->width * 4 : 0);
  if (!t->tex) {
    GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    return;
  }
  if (t->renderTarget && (t->flags & 0x9)) {
    gpu::TextureDesc dd = desc;
    dd.format = gpu::Format::D24S8;
    t->depth = d->CreateTexture(dd, nullptr, 0);
    if (!t->depth) GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateDepthStencilView", __FILE__, __LINE__);
  }
  t->generation = g_GRDisplay.deviceCount;
}

void GR_D3D_FreeTexture(D3DTexture* t) {
  if (!t) return;
  GR_Batch_ForgetTexture(t);
  if (t != g_ScreenTexture)
    for (int l = 0; l <= g_level; ++l)
      for (D3DTexture* c : g_levels[l].colour)
        if (c == t) {
          DebugConsole->Output("Cannot free this surface - call surface_reset_target before calling surface_free\n");
          return;
        }
  for (TargetLevel& l : g_levels) {
    for (D3DTexture*& c : l.colour)
      if (c == t) c = nullptr;
    if (l.depth == t) l.depth = nullptr;
  }
  for (int s = 0; s < 8; ++s)
    if (g_bound[s] == t) GR_D3D_SetTexture(s, nullptr);
  ReleaseDevice(t);
  delete[] t->pixels;
  g_all.erase(std::remove(g_all.begin(), g_all.end(), t), g_all.end());
  delete t;
}

void GR_D3D_SetTexture(int stage, D3DTexture* t) {
  if (stage < 0 || stage > 7 || g_bound[stage] == t) return;
  if (t && g_level > 0) {
    if (g_levels[g_level].depth == t) {
      DebugConsole->Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
      return;
    }
    for (D3DTexture* c : g_levels[g_level].colour)
      if (c == t) {
        DebugConsole->Output("Trying to set texture that is also bound as surface - bailing...\n");
        return;
      }
  }
  gpu::Device* d = GR_D3D_Device;
  if (!d) return;
  if (!g_bound[stage]) GR_Shadow_MarkStale(GR_STALE_SAMPLER0 << stage);
  g_bound[stage] = t;
  D3DTexture* use = t;
  if (t) {
    GR_D3D_EnsureResident(t);
    if (!t->tex) {
      use = g_BlankTexture;
      g_bound[stage] = nullptr;
    }
  } else {
    use = g_BlankTexture;
  }
  if (use && use != t) GR_D3D_EnsureResident(use);
  d->SetTexture(stage, use ? use->tex : gpu::TextureH{});
}

bool GR_D3D_IsStageBound(int stage) { return stage >= 0 && stage < 8 && g_bound[stage] != nullptr; }

void GR_D3D_UnbindAllTextures() {
  gpu::Device* d = GR_D3D_Device;
  if (g_BlankTexture) GR_D3D_EnsureResident(g_BlankTexture);
  for (int s = 0; s < 8; ++s) {
    g_bound[s] = nullptr;
    if (d) d->SetTexture(s, g_BlankTexture ? g_BlankTexture->tex : gpu::TextureH{});
  }
}

bool GR_D3D_SetRenderTarget(int slot, D3DTexture* t) {
  GR_Batch_Flush();
  if (slot < 0 || slot > 3) return false;
  g_levels[g_level].colour[slot] = t;
  if (slot == 0) g_levels[g_level].depth = t;
  GR_D3D_BindTargets();
  return true;
}

bool GR_D3D_PushTargets() {
  if (g_level >= GR_TARGET_LEVELS - 1) return false;
  g_levels[g_level + 1] = g_levels[g_level];
  ++g_level;
  return true;
}

bool GR_D3D_PopTargets() {
  GR_Batch_Flush();
  if (g_level > 0) --g_level;
  GR_D3D_BindTargets();
  return true;
}

void GR_D3D_BindTargets() {
  gpu::Device* d = GR_D3D_Device;
  if (!d) return;
  const TargetLevel& l = g_levels[g_level];
  gpu::TextureH colours[4];
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    D3DTexture* t = l.colour[i];
    if (!t) continue;
    GR_D3D_EnsureResident(t);
    if (!t->tex) continue;
    for (int s = 0; s < 8; ++s)
      if (g_bound[s] == t) GR_D3D_SetTexture(s, nullptr);
    colours[i] = t->tex;
    count = i + 1;
  }
  gpu::TextureH depth = l.depth && l.depth->depth ? l.depth->depth : gpu::TextureH{};
  d->SetRenderTargets(colours, count, depth);
}

D3DTexture* GR_D3D_GetRenderTarget(int slot) { return slot >= 0 && slot < 4 ? g_levels[g_level].colour[slot] : nullptr; }
D3DTexture* GR_D3D_GetDepthTarget() { return g_levels[g_level].depth; }
int GR_D3D_TargetLevel() { return g_level; }

void GR_D3D_CreateScreenTextures() {
  GR_D3D_FreeScreenTextures();
  int size = 16;
  if (GR_D3D_Device) size = std::min(size, GR_D3D_Device->MaxTextureSize());
  g_BlankTexture = GR_D3D_CreateTexture(size, size, 1, 0, 6);
  std::memset(g_BlankTexture->pixels, 0xFF, size_t(size) * size * 4);
  GR_D3D_RecreateScreenTexture();
}

void GR_D3D_RecreateScreenTexture() {
  if (g_ScreenTexture) {
    for (TargetLevel& l : g_levels)
      for (D3DTexture*& c : l.colour)
        if (c == g_ScreenTexture) c = nullptr;
    D3DTexture* old = g_ScreenTexture;
    g_ScreenTexture = nullptr;
    GR_D3D_FreeTexture(old);
  }
  int w = std::max(1, g_GRDisplay.windowWidth), h = std::max(1, g_GRDisplay.windowHeight);
  g_ScreenTexture = GR_D3D_CreateTexture(w, h, 1, 0x42, 6);
  GR_D3D_EnsureResident(g_ScreenTexture);
}

void GR_D3D_FreeScreenTextures() {
  D3DTexture* s = g_ScreenTexture;
  D3DTexture* b = g_BlankTexture;
  g_ScreenTexture = nullptr;
  g_BlankTexture = nullptr;
  if (s) {
    for (TargetLevel& l : g_levels)
      for (D3DTexture*& c : l.colour)
        if (c == s) c = nullptr;
    GR_D3D_FreeTexture(s);
  }
  if (b) GR_D3D_FreeTexture(b);
}

void GR_D3D_ReleaseDeviceTextures() {
  for (D3DTexture* t : g_all) ReleaseDevice(t);
  for (D3DTexture*& b : g_bound) b = nullptr;
}
