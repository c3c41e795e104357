// Device textures as far as the device, batch and frame code need them: the texture
// record, binding to sampler stages, the device render-target stack, and the screen
// and blank textures.
//
// Waiting for the device textures: lazy set-up from encoded sources, power-of-two
// padding, CPU-built mipmaps, flushing and the texture list come with them. Until then
// a texture is made on the device at creation (render targets) or from its CPU copy at
// its first bind.
#pragma once
#include <cstdint>

#include "platform/gpu.h"

struct D3DTexture {
  int format = 6;              // internal format: 6 RGBA8
  int width = 0, height = 0;
  int mipLevels = 0;
  int textureId = -1;
  uint32_t flags = 0;          // 0x1 | 0x8: a render target with a depth buffer
  bool renderTarget = false;
  uint8_t* pixels = nullptr;   // CPU copy (width * height * 4 bytes), pixel textures only
  gpu::TextureH tex;           // device texture; empty until set up
  gpu::TextureH depth;         // depth-stencil target of a render target
  int generation = -1;         // device generation the device textures belong to
};

constexpr int GR_TARGET_LEVELS = 9;

// Creation flags: 2 render target, 4 with a depth buffer (targets).
D3DTexture* GR_D3D_CreateTexture(int width, int height, int mipLevels, int flags, int format);
// Copies w x h RGBA pixels into the CPU copy at (0, 0) and uploads it when set up.
bool GR_D3D_UpdateTexture(D3DTexture* t, int w, int h, const void* pixels);
void GR_D3D_EnsureResident(D3DTexture* t);
void GR_D3D_FreeTexture(D3DTexture* t);
void GR_D3D_SetTexture(int stage, D3DTexture* t);
bool GR_D3D_IsStageBound(int stage);          // a texture (not the blank one) is bound
void GR_D3D_UnbindAllTextures();
bool GR_D3D_SetRenderTarget(int slot, D3DTexture* t);
bool GR_D3D_PushTargets();
bool GR_D3D_PopTargets();
void GR_D3D_BindTargets();
// The current level's colour target `slot` (0..3) and depth target; null for none.
D3DTexture* GR_D3D_GetRenderTarget(int slot);
D3DTexture* GR_D3D_GetDepthTarget();
int GR_D3D_TargetLevel();
void GR_D3D_CreateScreenTextures();
void GR_D3D_RecreateScreenTexture();
void GR_D3D_FreeScreenTextures();
// Forgets every device texture of every record (device loss or shutdown).
void GR_D3D_ReleaseDeviceTextures();

extern D3DTexture* g_ScreenTexture;
extern D3DTexture* g_BlankTexture;
