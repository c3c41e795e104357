// The device textures' shared record: the screen and blank textures, what each sampler
// stage has bound, the bind count and the debug-message level. The texture operations
// (gr_targets.h) keep it; the device state shadow reads which stages hold a texture.
// Main thread only.
#pragma once
#include <cstdint>

struct D3DTexture;

struct GRTextureState {
  // The texture every frame is drawn into (the window's size); made with the device's
  // screen textures, presented by the frame end.
  D3DTexture* screen = nullptr;
  D3DTexture* blank = nullptr;      // 16 x 16 opaque white: what a stage without a texture binds
  // Per sampler stage 0..7, the texture GR_D3D_SetTexture bound (null: none, the blank
  // texture is bound there).
  D3DTexture* bound[8] = {};
  uint64_t binds = 0;               // texture binds sent to the device since start (batch and overlay read it)
  int debugMessages = 0;            // `texture_debug_messages`: 0 off, 1 group textures, 2 and above every texture
};
extern GRTextureState g_GRTextures;
