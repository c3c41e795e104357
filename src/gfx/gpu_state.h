// The GPU state record: 36 render states and 8 stages of 10 sampler states, each kept
// as requested (what callers set) and applied (what the device layer was last given),
// with dirty masks, a stack of 32 saved copies, and the legacy setters over it.
// Nothing reaches the device until a batch boundary (GR_State_Apply).
#pragma once
#include <cstdint>

constexpr int GR_RENDER_STATES = 36;
constexpr int GR_SAMPLER_STAGES = 8;
constexpr int GR_SAMPLER_STATES = 10;
constexpr int GR_STATE_STACK = 32;

// Render-state indices (values use the Direct3D numbering the shadow converts).
enum GRRenderState {
  RS_ZENABLE = 1, RS_FILLMODE = 2, RS_SHADEMODE = 3, RS_ZWRITEENABLE = 4, RS_ALPHATESTENABLE = 5,
  RS_SRCBLEND = 6, RS_DESTBLEND = 7, RS_CULLMODE = 8, RS_ZFUNC = 9, RS_ALPHAREF = 10,
  RS_ALPHAFUNC = 11, RS_ALPHABLENDENABLE = 12, RS_FOGENABLE = 13, RS_FOGCOLOR = 15,
  RS_FOGTABLEMODE = 16, RS_FOGSTART = 17, RS_FOGEND = 18, RS_LIGHTING = 21,
  RS_COLORWRITEENABLE = 24, RS_STENCILENABLE = 25, RS_STENCILFAIL = 26, RS_STENCILZFAIL = 27,
  RS_STENCILPASS = 28, RS_STENCILFUNC = 29, RS_STENCILREF = 30, RS_STENCILMASK = 31,
  RS_STENCILWRITEMASK = 32, RS_SEPARATEALPHABLENDENABLE = 33, RS_SRCBLENDALPHA = 34,
  RS_DESTBLENDALPHA = 35,
};
// Sampler-state indices of a stage.
enum GRSamplerState {
  SS_MAGFILTER = 0, SS_MINFILTER = 1, SS_CLAMPU = 2, SS_CLAMPV = 3, SS_MIPFILTER = 4,
  SS_MINMIP = 5, SS_MAXMIP = 6, SS_MIPBIAS = 7, SS_MAXANISOTROPY = 8, SS_MIPENABLE = 9,
};

struct GPUStateRecord {
  uint64_t renderDirty;                                   // bit i: render state i
  uint64_t samplerDirty[2];                               // bit k of the 80: stage * 10 + state
  uint32_t applied[GR_RENDER_STATES];
  uint32_t appliedSampler[GR_SAMPLER_STAGES * GR_SAMPLER_STATES];
  uint32_t requested[GR_RENDER_STATES];
  uint32_t requestedSampler[GR_SAMPLER_STAGES * GR_SAMPLER_STATES];
  bool anyDirty;
  uint32_t stack[GR_STATE_STACK][GR_RENDER_STATES + GR_SAMPLER_STAGES * GR_SAMPLER_STATES];
  int depth;
};
extern GPUStateRecord g_GPUState;

// Legacy values kept beside the record.
struct GPULegacyState {
  uint8_t interpolation[GR_SAMPLER_STAGES];
  uint8_t repeat[GR_SAMPLER_STAGES];
  bool perspective;
  bool hidden;
  bool mode3D;      // 3D mode (d3d_start / d3d_end), switched by the transform layer
  bool fogEnable;
  uint32_t fogColour;
  float fogStart, fogEnd;
};
extern GPULegacyState g_GPULegacy;

// ---- core operations -------------------------------------------------------------------
void GR_State_SetRenderState(int index, uint32_t value);
void GR_State_SetSamplerState(int stage, int index, uint32_t value);
uint32_t GR_State_GetRenderState(int index);
uint32_t GR_State_GetSamplerState(int stage, int index);
uint32_t GR_State_GetAppliedSamplerState(int stage, int index);
void GR_State_SetRenderStateF(int index, float value);   // float states (fog, mip levels)
float GR_State_GetRenderStateF(int index);
void GR_State_Apply();
void GR_State_ApplyAll();
void GR_State_SetDefaults();
void GR_State_Push();
void GR_State_Pop();

// ---- legacy setters ------------------------------------------------------------------------
void GR_State_SetBlendMode(int mode);
void GR_State_SetBlendModeExt(int src, int dest);
void GR_State_SetColourWrite(bool red, bool green, bool blue, bool alpha);
void GR_State_SetAlphaTest(bool on);
void GR_State_SetAlphaRef(int value);
bool GR_State_GetAlphaTest();
int GR_State_GetAlphaRef();
void GR_State_SetCulling(bool on);
void GR_State_SetShading(bool smooth);
void GR_State_SetZWrite(bool on);
void GR_State_SetLighting(bool on);
void GR_State_SetHidden(bool on);
void GR_State_SetPerspective(bool on);
void GR_State_SetFog(bool enable, uint32_t colour, double start, double end);
void GR_State_SetInterpolation(bool on);
void GR_State_SetInterpolationExt(int stage, bool on);
bool GR_State_GetInterpolation();
bool GR_State_GetRepeat();
void GR_State_SetRepeat(bool on);
void GR_State_SetRepeatExt(int stage, bool on);
