// The device state shadow and the state manager. See gr_shadow.h.
#include <cfloat>
#include <cstring>

#include "gfx/gfx_services.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_frame_state.h"
#include "gfx/gr_shadow.h"
#include "gfx/gr_texture_state.h"
#include "gfx/matrix.h"
#include "platform/gpu.h"

// Keeps a copy of the device's render and sampler settings and turns it into bound state objects
// and constant buffers just before a draw. The setters write the shadow and set a bit in the stale
// mask for whatever depends on the value; nothing reaches the device at that point.
// StateManager_Apply then reads the mask, rebuilds the marked groups from the shadow as it stands,
// and clears the bits it dealt with. Matrices and lights live elsewhere, so whoever changes them
// has to call GR_Shadow_MarkStale. A state object is replaced and bound only if its description
// differs from the one last made.
GRDeviceShadow g_GRShadow;
// Has to agree with the matching fields of g_GRShadow: the setter updates it field by field, and
// RefreshMirrors does so after the shadow changes as a whole.
GRShadowMirrors g_GRShadowMirrors;

namespace {

// Each state object is kept with the description it was made from: a stale mark whose
// state comes out as before (a setting flipped for one draw and back, a texture bound
// again) keeps the object the device holds, which the driver then need not take up anew.
struct StateManager {
  // GR_STALE_ bits gathered since the last apply; several changes to one group before a draw cost
  // a single rebuild.
  uint32_t stale = 0;
  gpu::BlendH blend;
  gpu::RasterH raster;
  gpu::DepthStencilH depthStencil;
  // Indexed by stage and handed to the device as one array, so the order must stay that of the
  // stages.
  gpu::SamplerH samplers[8];
  gpu::BlendDesc blendMade;
  gpu::RasterDesc rasterMade;
  gpu::DepthStencilDesc depthMade;
  // The stencil reference goes to the device with the bind call and is not part of the
  // description, so it is remembered separately.
  int stencilRefMade = 0;
  gpu::SamplerDesc samplersMade[8];
  gpu::BufferH matrixBuffer, lightingBuffer, pixelMaterial, vertexMaterial;
};
StateManager M;

// Compares bit patterns, so a NaN equals itself; with == a NaN setting would look changed at every
// check and the sampler would be made again each time. 0 and -0 count as different.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// These comparisons decide whether the old object stays. A field that StateManager_Apply fills but
// its overload leaves out would let a real change go unnoticed.
bool Same(const gpu::BlendDesc& a, const gpu::BlendDesc& b) {
  return a.enable == b.enable && a.srcColor == b.srcColor && a.dstColor == b.dstColor && a.colorOp == b.colorOp &&
         a.srcAlpha == b.srcAlpha && a.dstAlpha == b.dstAlpha && a.alphaOp == b.alphaOp && a.writeMask == b.writeMask;
}
bool Same(const gpu::StencilFace& a, const gpu::StencilFace& b) {
  return a.fail == b.fail && a.depthFail == b.depthFail && a.pass == b.pass && a.func == b.func;
}
bool Same(const gpu::DepthStencilDesc& a, const gpu::DepthStencilDesc& b) {
  return a.depthEnable == b.depthEnable && a.depthWrite == b.depthWrite && a.depthFunc == b.depthFunc &&
         a.stencilEnable == b.stencilEnable && a.readMask == b.readMask && a.writeMask == b.writeMask &&
         Same(a.front, b.front) && Same(a.back, b.back);
}
bool Same(const gpu::RasterDesc& a, const gpu::RasterDesc& b) {
  return a.fill == b.fill && a.cull == b.cull && a.frontCounterClockwise == b.frontCounterClockwise &&
         a.scissorEnable == b.scissorEnable;
}
bool Same(const gpu::SamplerDesc& a, const gpu::SamplerDesc& b) {
  for (int i = 0; i < 4; ++i)
    if (!SameBits(a.border[i], b.border[i])) return false;
  return a.mag == b.mag && a.min == b.min && a.mip == b.mip && a.anisotropic == b.anisotropic && a.u == b.u &&
         a.v == b.v && a.w == b.w && SameBits(a.mipBias, b.mipBias) && a.maxAnisotropy == b.maxAnisotropy &&
         SameBits(a.minLod, b.minLod) && SameBits(a.maxLod, b.maxLod);
}
// A single slot: a second save overwrites the first, so save and restore pairs cannot be nested.
GRDeviceShadow g_saved;  // the shadow GR_Shadow_Save kept for GR_Shadow_Restore

// Float settings arrive through the uint32_t setters as raw bits: 0x3F800000 becomes 1.0f, not a
// large number.
float Bits(uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; }

void RefreshMirrors() {
  g_GRShadowMirrors.depthEnable = g_GRShadow.depthEnable != 0;
  g_GRShadowMirrors.fogEnable = g_GRShadow.fogEnable != 0;
  g_GRShadowMirrors.lighting = g_GRShadow.lighting != 0;
  g_GRShadowMirrors.cullMode = g_GRShadow.cullMode;
}

// The accepted numbers are cast straight through, so gpu::Blend must keep the same numbering.
// Anything else, such as 1, 12 or 0, becomes Zero.
gpu::Blend ColourFactor(uint32_t v) {
  if ((v >= 2 && v <= 11) || v == 14 || v == 15) return gpu::Blend(v);
  return gpu::Blend::Zero;
}
// The alpha blend slots take no colour factors in Direct3D, so two inputs share each alpha factor:
// 3 and 5 both give SrcAlpha, 8 and 10 both give InvDestAlpha.
gpu::Blend AlphaFactor(uint32_t v) {
  switch (v) {
    case 2: return gpu::Blend::One;
    case 3: case 5: return gpu::Blend::SrcAlpha;
    case 4: case 6: return gpu::Blend::InvSrcAlpha;
    case 7: case 9: return gpu::Blend::DestAlpha;
    case 8: case 10: return gpu::Blend::InvDestAlpha;
    case 11: case 14: case 15: return gpu::Blend(v);
    default: return gpu::Blend::Zero;
  }
}
// Out of range values, including the 0 of a shadow field that was never set, fall back to Always,
// so the test passes.
gpu::Compare CompareOf(uint32_t v) { return v >= 1 && v <= 7 ? gpu::Compare(v) : gpu::Compare::Always; }
gpu::StencilOp StencilOf(uint32_t v) { return v >= 2 && v <= 8 ? gpu::StencilOp(v) : gpu::StencilOp::Keep; }

// Constant buffers are made on first use and filled whole each time they go stale.
void Upload(gpu::BufferH& b, uint32_t bytes, const void* data, gpu::Stage stage, int slot) {
  // Not checked for null here; StateManager_Apply returns early when there is no device.
  gpu::Device* d = GR_D3D_Device;
  if (!b) {
    gpu::BufferDesc desc;
    desc.kind = gpu::BufferKind::Constant;
    desc.bytes = bytes;
    b = d->CreateBuffer(desc, data);
    // The handle stays empty after a failure and nothing is bound, so the next upload of this
    // buffer tries to create it again.
    if (!b) { GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__); return; }
  } else {
    d->UpdateBuffer(b, 0, bytes, data);
  }
  d->SetConstantBuffer(stage, slot, b);
}

void UploadConstantBuffers(uint32_t stale) {
  if (stale & GR_STALE_MATRICES) {
    Matrix wvp;
    // The full product is worked out here from the world-view slot, so that slot must already be
    // up to date when the matrices are marked stale.
    Matrix_Multiply(&wvp, &g_GRFrame.matrices[MATRIX_WORLD_VIEW], &g_GRFrame.matrices[MATRIX_PROJECTION]);
    // Three matrices of 16 floats in the order world, world-view, world-view-projection; the
    // vertex shader's buffer layout must match.
    float data[48];
    std::memcpy(data, g_GRFrame.matrices[MATRIX_WORLD].m, 64);
    std::memcpy(data + 16, g_GRFrame.matrices[MATRIX_WORLD_VIEW].m, 64);
    std::memcpy(data + 32, wvp.m, 64);
    Upload(M.matrixBuffer, sizeof data, data, gpu::Stage::Vertex, 0);
  }
  const GRDeviceShadow& s = g_GRShadow;
  if (stale & GR_STALE_VERTEX_MATERIAL) {
    float range = s.fogEnd - s.fogStart;
    // The reciprocal of the fog range is stored: start 100 and end 300 give 1 / 200 = 0.005. An
    // empty or reversed range uses 1, which avoids a division by zero.
    float data[4] = {s.lighting ? 1.0f : 0.0f, s.fogEnable ? 1.0f : 0.0f, s.fogStart, range > 0.0f ? 1.0f / range : 1.0f};
    Upload(M.vertexMaterial, sizeof data, data, gpu::Stage::Vertex, 1);
  }
  if (stale & GR_STALE_LIGHTING) {
    // Four ambient floats, then 16 records of 8 floats (position, range, colour): 4 + 16 * 8 =
    // 132.
    float data[132] = {};
    static const float kNeutral[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    // Records that no light fills keep this neutral content with a black colour, so a light
    // switched off leaves nothing behind from the previous upload.
    for (int i = 0; i < 16; ++i) std::memcpy(&data[4 + i * 8], kNeutral, sizeof kNeutral);
    if (const GRLightingSource* src = Gfx_GetServices().lightingSource()) {
      std::memcpy(data, src->ambient, 16);
      for (int i = 0; i < 8; ++i) {
        const GRLightingSource::Light& l = src->lights[i];
        if (!l.enabled || (l.type != 0 && l.type != 1)) continue;
        // Type 0 lights use records 0 to 7 and type 1 lights records 8 to 15, each keeping its own
        // index. Light 2 of type 1 lands in record 10, at data[84].
        float* rec = &data[4 + (l.type == 0 ? i : 8 + i) * 8];
        rec[0] = l.position[0]; rec[1] = l.position[1]; rec[2] = l.position[2];
        rec[3] = l.range;
        std::memcpy(rec + 4, l.colour, 16);
      }
    }
    Upload(M.lightingBuffer, sizeof data, data, gpu::Stage::Vertex, 2);
  }
  if (stale & GR_STALE_PIXEL_MATERIAL) {
    // The fog colour is unpacked from the lowest byte up and scaled to 0..1; an alpha reference of
    // 128 becomes about 0.502.
    float data[8] = {s.fogEnable ? 1.0f : 0.0f,
                     float(s.fogColour & 0xFF) / 255.0f, float((s.fogColour >> 8) & 0xFF) / 255.0f,
                     float((s.fogColour >> 16) & 0xFF) / 255.0f,
                     s.alphaTestEnable ? 1.0f : 0.0f, float(s.alphaRef) / 255.0f, 0.0f, 0.0f};
    Upload(M.pixelMaterial, sizeof data, data, gpu::Stage::Pixel, 0);
  }
}

}  // namespace

void GR_Shadow_MarkStale(uint32_t bits) { M.stale |= bits; }
uint32_t GR_Shadow_StaleFlags() { return M.stale; }

// Records the value and marks the group it feeds, even if the value is unchanged; the comparison
// in StateManager_Apply filters that out. An index without a case is ignored.
void GR_Shadow_SetRenderState(int index, uint32_t v) {
  GRDeviceShadow& s = g_GRShadow;
  switch (index) {
    case 1:
      // Without version2 this also overwrites depthWrite, so a value set through index 4 lasts
      // only until the next call with index 1.
      s.depthEnable = v != 0;
      g_GRShadowMirrors.depthEnable = s.depthEnable;
      // Older games tied depth writes to the depth test.
      if (!g_GRDevice.version2) s.depthWrite = s.depthEnable;
      M.stale |= GR_STALE_DEPTH;
      break;
    case 2: s.fillMode = v; M.stale |= GR_STALE_RASTER; break;
    case 4: s.depthWrite = v != 0; M.stale |= GR_STALE_DEPTH; break;
    case 5: s.alphaTestEnable = v != 0; M.stale |= GR_STALE_PIXEL_MATERIAL; break;
    case 6: s.srcBlend = v; M.stale |= GR_STALE_BLEND; break;
    case 7: s.destBlend = v; M.stale |= GR_STALE_BLEND; break;
    case 34: s.srcBlendAlpha = v; M.stale |= GR_STALE_BLEND; break;
    case 35: s.destBlendAlpha = v; M.stale |= GR_STALE_BLEND; break;
    case 8: s.cullMode = v; g_GRShadowMirrors.cullMode = v; M.stale |= GR_STALE_RASTER; break;
    case 9: s.depthFunc = v; M.stale |= GR_STALE_DEPTH; break;
    case 10: s.alphaRef = v; M.stale |= GR_STALE_PIXEL_MATERIAL; break;
    case 12: s.blendEnable = v != 0; M.stale |= GR_STALE_BLEND; break;
    case 13:
      s.fogEnable = v != 0;
      g_GRShadowMirrors.fogEnable = s.fogEnable;
      // Both stages carry the fog switch in their constants, so both buffers must be refilled or
      // they would disagree.
      M.stale |= GR_STALE_PIXEL_MATERIAL | GR_STALE_VERTEX_MATERIAL;
      break;
    case 15: s.fogColour = v; M.stale |= GR_STALE_PIXEL_MATERIAL; break;
    case 17: s.fogStart = Bits(v); M.stale |= GR_STALE_VERTEX_MATERIAL; break;
    case 18: s.fogEnd = Bits(v); M.stale |= GR_STALE_VERTEX_MATERIAL; break;
    case 21:
      s.lighting = v != 0;
      g_GRShadowMirrors.lighting = s.lighting;
      M.stale |= GR_STALE_VERTEX_MATERIAL;
      break;
    case 24: s.colourWriteMask = v; M.stale |= GR_STALE_BLEND; break;
    case 25: s.stencilEnable = v != 0; M.stale |= GR_STALE_DEPTH; break;
    case 26: s.stencilFail = v; M.stale |= GR_STALE_DEPTH; break;
    case 27: s.stencilDepthFail = v; M.stale |= GR_STALE_DEPTH; break;
    case 28: s.stencilPass = v; M.stale |= GR_STALE_DEPTH; break;
    case 29: s.stencilFunc = v; M.stale |= GR_STALE_DEPTH; break;
    case 30: s.stencilRef = v; M.stale |= GR_STALE_DEPTH; break;
    case 31: s.stencilReadMask = v; M.stale |= GR_STALE_DEPTH; break;
    case 32: s.stencilWriteMask = v; M.stale |= GR_STALE_DEPTH; break;
    default: break;
  }
}

void GR_Shadow_SetSamplerState(int stage, int index, uint32_t v) {
  // The shadow arrays and the stale mask have room for eight stages; a larger shift would run into
  // the material bits.
  if (stage < 0 || stage >= 8) return;
  GRDeviceShadow& s = g_GRShadow;
  switch (index) {
    case 0: s.magFilter[stage] = v; break;
    case 1: s.minFilter[stage] = v; break;
    case 2: s.clampU[stage] = v; break;
    case 3: s.clampV[stage] = v; break;
    case 4: s.mipFilter[stage] = v; break;
    case 5: s.minMip[stage] = Bits(v); break;
    case 6: s.maxMip[stage] = Bits(v); break;
    case 7: s.mipBias[stage] = Bits(v); break;
    case 8: s.maxAnisotropy[stage] = v; break;
    default: return;
  }
  // An empty stage is marked when a texture is next bound to it.
  if (g_GRTextures.bound[stage]) M.stale |= GR_STALE_SAMPLER0 << stage;
}

void GR_Shadow_Reset() {
  // Bits 1 to 13: blend, depth, raster, all eight samplers and both material buffers. Matrices
  // (0x1) and lighting (0x4000) are left out because they are not built from the shadow.
  M.stale |= 0x3FFE;
  GRDeviceShadow& s = g_GRShadow;
  // Only the fields named here are reset; stencil, fog, alpha test and sampler settings keep their
  // values.
  s.srcBlend = 2; s.destBlend = 1; s.srcBlendAlpha = 2; s.destBlendAlpha = 1;
  s.blendEnable = 0;
  s.depthEnable = 1;
  s.lighting = 1;
  s.cullMode = 0;
  s.fillMode = 3;
  RefreshMirrors();
}

void GR_Shadow_Save() { g_saved = g_GRShadow; }

void GR_Shadow_Restore() {
  // The device may hold states made from the replaced values, so everything built from the shadow
  // is marked for another comparison.
  g_GRShadow = g_saved;
  M.stale |= 0x3FFE;
  RefreshMirrors();
}

void StateManager_Apply(bool constantBuffers) {
  gpu::Device* d = GR_D3D_Device;
  // Without a device the stale bits stay set, and the work is done by the first apply that has
  // one.
  if (!d || M.stale == 0) return;
  const GRDeviceShadow& s = g_GRShadow;
  if (constantBuffers) UploadConstantBuffers(M.stale);
  if (M.stale & GR_STALE_BLEND) {
    gpu::BlendDesc b;
    b.enable = s.blendEnable != 0;
    b.srcColor = ColourFactor(s.srcBlend);
    b.dstColor = ColourFactor(s.destBlend);
    b.srcAlpha = AlphaFactor(s.srcBlendAlpha);
    b.dstAlpha = AlphaFactor(s.destBlendAlpha);
    b.writeMask = uint8_t(s.colourWriteMask & 15);
    // An equal description means the device still holds this object, so even the bind is skipped.
    // Code that binds another blend state behind this would not be corrected by a stale mark
    // alone.
    if (!M.blend || !Same(b, M.blendMade)) {
      if (M.blend) d->DestroyBlendState(M.blend);
      M.blend = d->CreateBlendState(b);
      M.blendMade = b;
      if (!M.blend) GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateBlendState", __FILE__, __LINE__);
      const float zero[4] = {0, 0, 0, 0};
      if (M.blend) d->SetBlendState(M.blend, zero);
    }
  }
  if (M.stale & GR_STALE_DEPTH) {
    gpu::DepthStencilDesc ds;
    ds.depthEnable = s.depthEnable != 0;
    ds.depthWrite = s.depthWrite != 0;
    ds.depthFunc = CompareOf(s.depthFunc);
    ds.stencilEnable = s.stencilEnable != 0;
    ds.readMask = uint8_t(s.stencilReadMask);
    ds.writeMask = uint8_t(s.stencilWriteMask);
    ds.front = {StencilOf(s.stencilFail), StencilOf(s.stencilDepthFail), StencilOf(s.stencilPass), CompareOf(s.stencilFunc)};
    // One set of stencil settings serves both faces.
    ds.back = ds.front;
    // A changed reference alone must also get through here, since otherwise the old one would stay
    // in force on the device.
    if (!M.depthStencil || !Same(ds, M.depthMade) || int(s.stencilRef) != M.stencilRefMade) {
      if (M.depthStencil) d->DestroyDepthStencilState(M.depthStencil);
      M.depthStencil = d->CreateDepthStencilState(ds);
      M.depthMade = ds;
      M.stencilRefMade = int(s.stencilRef);
      if (!M.depthStencil) GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateDepthStencilState", __FILE__, __LINE__);
      if (M.depthStencil) d->SetDepthStencilState(M.depthStencil, int(s.stencilRef));
    }
  }
  if (M.stale & GR_STALE_RASTER) {
    gpu::RasterDesc r;
    r.fill = (s.fillMode == 1 || s.fillMode == 2) ? gpu::Fill::Wireframe : gpu::Fill::Solid;
    // With frontCounterClockwise false, clockwise triangles are the front ones: cullMode 1 drops
    // those, 2 the counterclockwise ones, and other values drop none.
    r.cull = s.cullMode == 1 ? gpu::Cull::Front : s.cullMode == 2 ? gpu::Cull::Back : gpu::Cull::None;
    r.frontCounterClockwise = false;
    // Scissoring is on in every raster state made here, so drawing is also limited by the device's
    // scissor rectangle.
    r.scissorEnable = true;
    if (!M.raster || !Same(r, M.rasterMade)) {
      if (M.raster) d->DestroyRasterState(M.raster);
      M.raster = d->CreateRasterState(r);
      M.rasterMade = r;
      if (!M.raster) GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateRasterizerState", __FILE__, __LINE__);
      if (M.raster) d->SetRasterState(M.raster);
    }
  }
  // Highest stage whose sampler was replaced. If stages 1 and 3 change, it ends as 3 and slots 0
  // to 3 are set in one call, the unchanged ones with the handles they already had.
  int highest = -1;
  for (int st = 0; st < 8; ++st) {
    if (!(M.stale & (GR_STALE_SAMPLER0 << st))) continue;
    M.stale &= ~(GR_STALE_SAMPLER0 << st);
    gpu::SamplerDesc sd;
    // A mip filter of 2 selects anisotropic sampling; 1 gives linear mips and the rest point.
    sd.anisotropic = s.mipFilter[st] == 2;
    sd.min = s.minFilter[st] == 1 ? gpu::Filter::Linear : gpu::Filter::Point;
    sd.mag = s.magFilter[st] == 1 ? gpu::Filter::Linear : gpu::Filter::Point;
    sd.mip = s.mipFilter[st] == 1 ? gpu::Filter::Linear : gpu::Filter::Point;
    sd.u = s.clampU[st] ? gpu::Address::Clamp : gpu::Address::Wrap;
    sd.v = s.clampV[st] ? gpu::Address::Clamp : gpu::Address::Wrap;
    sd.w = gpu::Address::Clamp;
    sd.mipBias = s.mipBias[st];
    sd.maxAnisotropy = int(s.maxAnisotropy[st]);
    sd.minLod = s.minMip[st];
    // At feature level 9_3 and below the stage's maxMip is not used and the level of detail has no
    // upper limit.
    sd.maxLod = g_GRDevice.featureLevel <= GR_FEATURE_LEVEL_9_3 ? FLT_MAX : s.maxMip[st];
    if (M.samplers[st] && Same(sd, M.samplersMade[st])) continue;
    if (M.samplers[st]) d->DestroySampler(M.samplers[st]);
    M.samplers[st] = d->CreateSampler(sd);
    M.samplersMade[st] = sd;
    if (!M.samplers[st]) GR_D3D_CheckHResult(GR_E_FAIL, "", __FILE__, __LINE__);
    highest = st;
  }
  if (highest >= 0) d->SetSamplers(0, highest + 1, M.samplers);
  // The sampler bits were cleared in the loop, so a full apply leaves nothing stale. Without the
  // constant buffers, their bits (0x7001) survive for a later apply that does fill them.
  M.stale &= constantBuffers ? 0xFF0u : uint32_t(GR_STALE_CONSTANT_BUFFERS);
}

// Empties the handles so the next comparison cannot keep an old object, but sets no stale bits: a
// state is made again only once its group is marked. With the device already gone, the handles are
// just dropped.
void StateManager_ReleaseStates() {
  gpu::Device* d = GR_D3D_Device;
  if (d) {
    if (M.blend) d->DestroyBlendState(M.blend);
    if (M.depthStencil) d->DestroyDepthStencilState(M.depthStencil);
    if (M.raster) d->DestroyRasterState(M.raster);
    for (gpu::SamplerH s : M.samplers)
      if (s) d->DestroySampler(s);
  }
  M.blend = {};
  M.depthStencil = {};
  M.raster = {};
  for (gpu::SamplerH& s : M.samplers) s = {};
}

// Must run while the device still exists if the objects are to be destroyed through it. Emptied
// buffer handles make Upload create new buffers the next time their bits are stale.
void StateManager_ReleaseAll() {
  StateManager_ReleaseStates();
  gpu::Device* d = GR_D3D_Device;
  for (gpu::BufferH* b : {&M.matrixBuffer, &M.lightingBuffer, &M.pixelMaterial, &M.vertexMaterial}) {
    if (d && *b) d->DestroyBuffer(*b);
    *b = {};
  }
}
