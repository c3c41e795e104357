// The device state shadow: the render and sampler states in device terms, which state
// object or constant buffer each one invalidates, and the state manager that rebuilds
// and binds only what went stale, at each draw. Also fills the built-in shaders'
// constant buffers (matrices, fog and material values, lights).
#pragma once
#include <cstdint>

struct GRDeviceShadow {
  uint32_t srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
  uint32_t colourWriteMask;
  uint8_t blendEnable;
  uint8_t depthEnable;
  uint32_t depthFunc;
  uint8_t depthWrite;
  uint8_t lighting;
  uint32_t cullMode;
  uint32_t fillMode;
  uint32_t magFilter[8], minFilter[8], mipFilter[8], clampU[8], clampV[8];
  float minMip[8], maxMip[8], mipBias[8];
  uint32_t maxAnisotropy[8];
  uint8_t alphaTestEnable;
  uint32_t alphaRef;
  uint8_t fogEnable;
  uint32_t fogColour;
  float fogStart, fogEnd;
  uint8_t stencilEnable;
  uint32_t stencilFail, stencilDepthFail, stencilPass, stencilFunc, stencilRef, stencilReadMask, stencilWriteMask;
};
extern GRDeviceShadow g_GRShadow;

// Mirrors other parts read (the batch picks the lit or unlit 3D pair by the lighting one).
struct GRShadowMirrors { bool depthEnable, fogEnable, lighting; uint32_t cullMode; };
extern GRShadowMirrors g_GRShadowMirrors;

// Stale flags of the state manager.
enum : uint32_t {
  GR_STALE_MATRICES = 0x1, GR_STALE_BLEND = 0x2, GR_STALE_DEPTH = 0x4, GR_STALE_RASTER = 0x8,
  GR_STALE_SAMPLER0 = 0x10,   // << stage
  GR_STALE_PIXEL_MATERIAL = 0x1000, GR_STALE_VERTEX_MATERIAL = 0x2000, GR_STALE_LIGHTING = 0x4000,
  GR_STALE_CONSTANT_BUFFERS = 0x7001,
};
void GR_Shadow_MarkStale(uint32_t bits);
uint32_t GR_Shadow_StaleFlags();

void GR_Shadow_SetRenderState(int index, uint32_t value);
void GR_Shadow_SetSamplerState(int stage, int index, uint32_t value);
void GR_Shadow_Reset();
void GR_Shadow_Save();
void GR_Shadow_Restore();
// Rebuilds and binds what is stale; with `constantBuffers` also the built-in buffers.
void StateManager_Apply(bool constantBuffers);
void StateManager_ReleaseStates();
void StateManager_ReleaseAll();

// The fixed-function lighting table is owned by the drawing builtins; the state manager
// reads it through the graphics service table (null: ambient black, every light off).
struct GRLightingSource {
  float ambient[4];
  struct Light { bool enabled; int type; float position[4]; float range; float colour[4]; } lights[8];
};
