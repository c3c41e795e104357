// The GPU state record and its stack: requested against applied, dirty bits, and the
// legacy setters over it. See gpu_state.h.
#include "gfx/gpu_state.h"

#include <bit>
#include <cstring>

#include "core/console.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_shadow.h"

// Setters write the requested copy, compare it with the applied copy and keep one dirty bit per
// state; GR_State_Apply then hands just the marked states to the shadow. The batch code reads
// anyDirty to decide whether new vertices may join the current batch, and GR_Batch_Flush draws
// what is pending before it applies, so older vertices still get the older state. Push and Pop
// work on requested values alone, and the legacy setters translate their arguments into the same
// indexed states. Everything lives in two unlocked globals that start zeroed, so
// GR_State_SetDefaults has to run before the values mean anything.
GPUStateRecord g_GPUState;
GPULegacyState g_GPULegacy;

namespace {

constexpr int kSamplerCount = GR_SAMPLER_STAGES * GR_SAMPLER_STATES;



// Must follow each change to a mask, since GR_Batch code tests this one flag instead of the three
// words.
void UpdateAnyDirty() {
  GPUStateRecord& s = g_GPUState;
  s.anyDirty = (s.renderDirty | s.samplerDirty[0] | s.samplerDirty[1]) != 0;
}

void SetSamplerDirtyBit(int k, bool on) {
  // State 75 lands in word 1, bit 11. The 64-bit one matters: shifting a plain int that far is
  // undefined.
  uint64_t bit = uint64_t(1) << (k & 63);
  if (on) g_GPUState.samplerDirty[k >> 6] |= bit;
  else g_GPUState.samplerDirty[k >> 6] &= ~bit;
}

// Does no range check; k must already be 0 to 79.
void SetSamplerIndex(int k, uint32_t value) {
  GPUStateRecord& s = g_GPUState;
  if (s.requestedSampler[k] == value) return;
  SetSamplerDirtyBit(k, s.appliedSampler[k] != value);
  s.requestedSampler[k] = value;
  UpdateAnyDirty();
}

// Entries sit in GRRenderState order, so a new index in the middle of the enum shifts the ones
// after it. Float states are stored as their bit patterns.
const uint32_t kRenderDefaults[GR_RENDER_STATES] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, 0 /*17: 0.0f*/, 0x3F800000u /*18: 1.0f*/,
    0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6};
const uint32_t kSamplerDefaults[GR_SAMPLER_STATES] = {1, 1, 0, 0, 1, 0 /*0.0f*/, 0x41800000u /*16.0f*/, 0, 16, 2};

// A level holds the 36 render states first, then the 80 sampler states. Going through the setters
// marks only what differs from the applied copy, so a matching level costs no device calls.
void Restore(const uint32_t* level) {
  for (int i = 0; i < GR_RENDER_STATES; ++i) GR_State_SetRenderState(i, level[i]);
  for (int k = 0; k < kSamplerCount; ++k) SetSamplerIndex(k, level[GR_RENDER_STATES + k]);
}

}  // namespace

// ---- core operations -------------------------------------------------------------------
void GR_State_SetRenderState(int index, uint32_t value) {
  GPUStateRecord& s = g_GPUState;
  if (index < 0 || index >= GR_RENDER_STATES || s.requested[index] == value) return;
  uint64_t bit = uint64_t(1) << index;
  // The comparison is with the applied value, not the previous request. With 1 applied, asking for
  // 2 sets the bit and asking for 1 again clears it, so the pending batch can go on growing.
  if (s.applied[index] != value) s.renderDirty |= bit;
  else s.renderDirty &= ~bit;
  s.requested[index] = value;
  UpdateAnyDirty();
}

void GR_State_SetSamplerState(int stage, int index, uint32_t value) {
  if (stage < 0 || stage >= GR_SAMPLER_STAGES || index < 0 || index >= GR_SAMPLER_STATES) return;
  SetSamplerIndex(stage * GR_SAMPLER_STATES + index, value);
}

// Returns the request, which may not have reached the shadow yet; a bad index reads as 0.
uint32_t GR_State_GetRenderState(int index) {
  return index >= 0 && index < GR_RENDER_STATES ? g_GPUState.requested[index] : 0;
}

uint32_t GR_State_GetSamplerState(int stage, int index) {
  if (stage < 0 || stage >= GR_SAMPLER_STAGES || index < 0 || index >= GR_SAMPLER_STATES) return 0;
  return g_GPUState.requestedSampler[stage * GR_SAMPLER_STATES + index];
}

uint32_t GR_State_GetAppliedSamplerState(int stage, int index) {
  if (stage < 0 || stage >= GR_SAMPLER_STAGES || index < 0 || index >= GR_SAMPLER_STATES) return 0;
  return g_GPUState.appliedSampler[stage * GR_SAMPLER_STATES + index];
}

// Equality is judged on bits, so 0.0f and -0.0f count as different values.
void GR_State_SetRenderStateF(int index, float value) { GR_State_SetRenderState(index, std::bit_cast<uint32_t>(value)); }
float GR_State_GetRenderStateF(int index) { return std::bit_cast<float>(GR_State_GetRenderState(index)); }

// Draws nothing itself. While vertices are pending, go through GR_Batch_Flush: calling this
// directly clears anyDirty and leaves them to be drawn under the new state. Code that calls
// GR_Shadow_SetRenderState directly bypasses the applied copy, so it has to put the old value
// back, as DrawBatch does.
void GR_State_Apply() {
  GPUStateRecord& s = g_GPUState;
  if (s.renderDirty) {
    for (int i = 0; i < GR_RENDER_STATES; ++i)
      if (s.renderDirty & (uint64_t(1) << i)) {
        GR_Shadow_SetRenderState(i, s.requested[i]);
        s.applied[i] = s.requested[i];
      }
    s.renderDirty = 0;
  }
  if (s.samplerDirty[0] | s.samplerDirty[1]) {
    for (int k = 0; k < kSamplerCount; ++k)
      if (s.samplerDirty[k >> 6] & (uint64_t(1) << (k & 63))) {
        GR_Shadow_SetSamplerState(k / GR_SAMPLER_STATES, k % GR_SAMPLER_STATES, s.requestedSampler[k]);
        s.appliedSampler[k] = s.requestedSampler[k];
      }
    s.samplerDirty[0] = s.samplerDirty[1] = 0;
  }
  s.anyDirty = false;
}

void GR_State_ApplyAll() {
  GPUStateRecord& s = g_GPUState;
  // Sets the low 36 bits, so render states are sent again even where requested and applied agree.
  s.renderDirty = (uint64_t(1) << GR_RENDER_STATES) - 1;
  s.samplerDirty[0] |= (uint64_t(1) << GR_SAMPLER_STATES) - 1;
  s.anyDirty = true;
  GR_State_Apply();
}

void GR_State_SetDefaults() {
  GPUStateRecord& s = g_GPUState;
  std::memcpy(s.requested, kRenderDefaults, sizeof kRenderDefaults);
  std::memcpy(s.applied, kRenderDefaults, sizeof kRenderDefaults);
  for (int st = 0; st < GR_SAMPLER_STAGES; ++st) {
    std::memcpy(&s.requestedSampler[st * GR_SAMPLER_STATES], kSamplerDefaults, sizeof kSamplerDefaults);
    std::memcpy(&s.appliedSampler[st * GR_SAMPLER_STATES], kSamplerDefaults, sizeof kSamplerDefaults);
  }
  // The two copies are now equal and no comparison would mark anything, so the masks are filled by
  // hand. The second sampler word gets 80 - 64 = 16 bits.
  s.renderDirty = (uint64_t(1) << GR_RENDER_STATES) - 1;
  s.samplerDirty[0] = ~uint64_t(0);
  s.samplerDirty[1] = (uint64_t(1) << (kSamplerCount - 64)) - 1;
  s.anyDirty = true;
  // Drops the saved levels. The legacy mode3D flag is not touched here.
  s.depth = 0;
  GPULegacyState& l = g_GPULegacy;
  for (int st = 0; st < GR_SAMPLER_STAGES; ++st) {
    l.interpolation[st] = 1;
    l.repeat[st] = 0;
  }
  l.perspective = true;
  l.hidden = true;
  l.fogEnable = false;
  l.fogColour = 0;
  l.fogStart = 0.0f;
  l.fogEnd = 1.0f;
}

void GR_State_Push() {
  GPUStateRecord& s = g_GPUState;
  // At depth 32 nothing is saved and the depth stays put; the console line is the caller's only
  // sign.
  if (s.depth >= GR_STATE_STACK) {
    DebugConsole->Output("GPU state stack has run out of space\n");
    return;
  }
  std::memcpy(s.stack[s.depth], s.requested, sizeof s.requested);
  std::memcpy(&s.stack[s.depth][GR_RENDER_STATES], s.requestedSampler, sizeof s.requestedSampler);
  ++s.depth;
}

void GR_State_Pop() {
  GPUStateRecord& s = g_GPUState;
  if (s.depth == 0) {
    DebugConsole->Output("Attempting to drop below bottom of GPU state stack\n");
  } else {
    // depth names the next free level, so it drops before the read.
    --s.depth;
  }
  uint32_t level[GR_RENDER_STATES + kSamplerCount];
  std::memcpy(level, s.stack[s.depth], sizeof level);
  Restore(level);
}

// ---- legacy setters ------------------------------------------------------------------------
void GR_State_SetBlendMode(int mode) {
  uint32_t src = 5, dst = 6;
  switch (mode) {
    case 1: src = 5; dst = 2; break;   // add
    case 2: src = 5; dst = 4; break;   // max
    case 3: src = 1; dst = 4; break;   // subtract
    default: break;                    // normal, and every unknown mode
  }
  // Alpha takes the same factors as colour.
  GR_State_SetRenderState(RS_SRCBLEND, src);
  GR_State_SetRenderState(RS_DESTBLEND, dst);
  GR_State_SetRenderState(RS_SRCBLENDALPHA, src);
  GR_State_SetRenderState(RS_DESTBLENDALPHA, dst);
}

void GR_State_SetBlendModeExt(int src, int dest) {
  GR_State_SetRenderState(RS_SRCBLEND, uint32_t(src));
  GR_State_SetRenderState(RS_SRCBLENDALPHA, uint32_t(src));
  GR_State_SetRenderState(RS_DESTBLEND, uint32_t(dest));
  GR_State_SetRenderState(RS_DESTBLENDALPHA, uint32_t(dest));
}

void GR_State_SetColourWrite(bool r, bool g, bool b, bool a) {
  // Red is bit 0 and alpha bit 3: everything but green gives 1 + 4 + 8 = 13.
  GR_State_SetRenderState(RS_COLORWRITEENABLE, uint32_t(r) | uint32_t(g) << 1 | uint32_t(b) << 2 | uint32_t(a) << 3);
}

void GR_State_SetAlphaTest(bool on) {
  // Without a device the request is dropped, not remembered.
  if (!GR_D3D_Device) return;
  GR_State_SetRenderState(RS_ALPHATESTENABLE, on ? 1 : 0);
}
void GR_State_SetAlphaRef(int value) { GR_State_SetRenderState(RS_ALPHAREF, uint32_t(value)); }
bool GR_State_GetAlphaTest() { return GR_State_GetRenderState(RS_ALPHATESTENABLE) != 0; }
int GR_State_GetAlphaRef() { return int(GR_State_GetRenderState(RS_ALPHAREF)); }
void GR_State_SetCulling(bool on) { GR_State_SetRenderState(RS_CULLMODE, on ? 2 : 0); }
void GR_State_SetShading(bool smooth) { GR_State_SetRenderState(RS_SHADEMODE, smooth ? 2 : 1); }
void GR_State_SetZWrite(bool on) { GR_State_SetRenderState(RS_ZWRITEENABLE, on ? 1 : 0); }
void GR_State_SetLighting(bool on) { GR_State_SetRenderState(RS_LIGHTING, on ? 1 : 0); }

void GR_State_SetHidden(bool on) {
  g_GPULegacy.hidden = on;
  // Depth testing needs both 3D mode and the flag; in 2D the wish is kept only in the legacy
  // record.
  GR_State_SetRenderState(RS_ZENABLE, g_GPULegacy.mode3D && on ? 1 : 0);
}

void GR_State_SetPerspective(bool on) { g_GPULegacy.perspective = on; }

void GR_State_SetFog(bool enable, uint32_t colour, double start, double end) {
  // The legacy call took its distances as 16-bit integers.
  float s = float(int16_t(int32_t(start)));
  // Fractions are cut and large values wrap: 1000.7 becomes 1000 and 40000 becomes -25536. The
  // double must fit in 32 bits, as the first conversion is undefined beyond that.
  float e = float(int16_t(int32_t(end)));
  GPULegacyState& l = g_GPULegacy;
  l.fogEnable = enable;
  l.fogColour = colour;
  l.fogStart = s;
  l.fogEnd = e;
  if (enable) {
    GR_State_SetRenderState(RS_FOGENABLE, 1);
    GR_State_SetRenderState(RS_FOGTABLEMODE, 3);
    // Alpha is forced to 255, so 0x80112233 is sent as 0xFF112233, while the legacy record keeps
    // the caller's value.
    GR_State_SetRenderState(RS_FOGCOLOR, (colour & 0xFFFFFFu) | 0xFF000000u);
    GR_State_SetRenderStateF(RS_FOGSTART, s);
    GR_State_SetRenderStateF(RS_FOGEND, e);
  } else {
    // The other fog states keep their last values.
    GR_State_SetRenderState(RS_FOGENABLE, 0);
  }
}

void GR_State_SetInterpolationExt(int stage, bool on) {
  // Checked here because the legacy array is written before the sampler setter does its own check.
  if (stage < 0 || stage >= GR_SAMPLER_STAGES) return;
  g_GPULegacy.interpolation[stage] = on ? 1 : 0;
  GR_State_SetSamplerState(stage, SS_MAGFILTER, on ? 1 : 0);
  GR_State_SetSamplerState(stage, SS_MINFILTER, on ? 1 : 0);
}

void GR_State_SetInterpolation(bool on) {
  for (int st = 0; st < GR_SAMPLER_STAGES; ++st) GR_State_SetInterpolationExt(st, on);
}

// Stage 0 answers for all stages, even if the Ext setter gave them different values.
bool GR_State_GetInterpolation() { return g_GPULegacy.interpolation[0] != 0; }
bool GR_State_GetRepeat() { return g_GPULegacy.repeat[0] != 0; }

void GR_State_SetRepeatExt(int stage, bool on) {
  if (stage < 0 || stage >= GR_SAMPLER_STAGES) return;
  g_GPULegacy.repeat[stage] = on ? 1 : 0;
  // Clamping is the inverse of repeating, so the flag is flipped for both axes.
  GR_State_SetSamplerState(stage, SS_CLAMPU, on ? 0 : 1);
  GR_State_SetSamplerState(stage, SS_CLAMPV, on ? 0 : 1);
}

void GR_State_SetRepeat(bool on) {
  for (int st = 0; st < GR_SAMPLER_STAGES; ++st) GR_State_SetRepeatExt(st, on);
}
