// Device shaders: blob parsing, program and constant buffer creation, uniform storage and
// input layouts. See shader_device.h.
#include "gfx/shader_device.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/error.h"
#include "gfx/gfx_services.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_frame_state.h"
#include "gfx/gr_vertex_format.h"
#include "gfx/matrix.h"
#include "gfx/shader_state.h"

namespace {

// Turns pairs of vertex and pixel blobs into device programs and holds the uniform values they
// draw with. Shader_Compile has the blobs parsed, test-linked and listed here, and keeps the list
// index in the Shader. Uniform setters write only to the current shader's CPU copies and mark them
// dirty; Shader_BindForLayout, called for a draw, links the program if needed, finds an input
// layout and uploads the dirty copies. A uniform handle is a position in one shader's own list, so
// it means nothing for another shader. The list owns its objects, and indices hold until
// GR_D3D_FreeShaders.
std::vector<DeviceShader*> g_shaders;

// The position in this table is the kind number that Shader_InputKind returns and SemanticOfKind
// switches on, so the order must not change.
const char* const kKindNames[] = {"INVALID", "POSITION", "COLOR", "NORMAL", "TEXCOORD", "BLENDWEIGHT", "BLENDINDICES",
                                  "PSIZE", "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT", "FOG", "DEPTH"};

// Bounded reads of a blob: every offset is checked against the bytes that follow it.
struct BlobReader {
  const uint8_t* p;
  size_t n;
  bool U32(size_t at, uint32_t* out) const {
    // Testing `at > n` first keeps `n - at` from wrapping. With n = 10 and at = 8 only two bytes
    // are left, so the read is refused.
    if (at > n || n - at < 4) return false;
    // Copied rather than read through a pointer, since offsets in a blob need not be aligned.
    std::memcpy(out, p + at, 4);
    return true;
  }
  bool Name(uint32_t at, std::string* out) const {
    // Offset 0 stands for an empty name. Any other name must end with a zero byte inside the blob.
    if (at == 0) { out->clear(); return true; }
    if (at >= n) return false;
    const void* end = std::memchr(p + at, 0, n - at);
    if (!end) return false;
    out->assign(reinterpret_cast<const char*>(p + at), static_cast<const uint8_t*>(end) - (p + at));
    return true;
  }
  // The table of `count` entries of `size` bytes at `offset`, wholly inside the blob.
  bool Table(uint32_t offset, uint32_t count, uint32_t size) const {
    // An empty table passes whatever its offset says, since nothing will be read from it.
    if (count == 0) return true;
    if (offset == 0 || offset > n) return false;
    // The product is taken in 64 bits so that a huge count cannot wrap. Three entries of 20 bytes
    // at offset 52 need a blob of at least 112 bytes.
    return uint64_t(count) * size <= n - offset;
  }
};

gpu::Semantic SemanticOfKind(int kind, bool* ok) {
  *ok = true;
  // Kinds with no matching device semantic, such as PSIZE or FOG, clear *ok; the Position returned
  // with it is only a filler.
  switch (kind) {
    case 1: return gpu::Semantic::Position;
    case 2: return gpu::Semantic::Color;
    case 3: return gpu::Semantic::Normal;
    case 4: return gpu::Semantic::TexCoord;
    case 5: return gpu::Semantic::BlendWeight;
    case 6: return gpu::Semantic::BlendIndices;
    case 8: return gpu::Semantic::Tangent;
    case 9: return gpu::Semantic::Binormal;
  }
  *ok = false;
  return gpu::Semantic::Position;
}

// Links the shader's device program; on failure logs the device's reason and sets
// *failure to -1 (vertex side) or -2 (pixel side).
bool LinkProgram(DeviceShader* s, int* failure) {
  gpu::Device* d = GR_D3D_Device;
  // Without a device the failure counts as the vertex side's, so Shader_Compile reports it as a
  // vertex error.
  if (!d) { *failure = -1; return false; }
  gpu::ProgramDesc desc;
  desc.vertexSource = s->vertex.source.c_str();
  desc.pixelSource = s->pixel.source.c_str();
  // Shader_ParseBlob has already refused slots past the device's limits, so they can index these
  // arrays directly. The description borrows the strings of `s`, which outlives the call.
  for (const auto& b : s->vertex.buffers) desc.vertexBlocks[b.slot] = b.name.c_str();
  for (const auto& b : s->pixel.buffers) desc.pixelBlocks[b.slot] = b.name.c_str();
  // One device program serves both stages; a sampler name either stage declares binds it.
  for (const auto& smp : s->vertex.samplers) desc.samplers[smp.slot] = smp.name.c_str();
  // Runs after the vertex samplers, so where both stages use a slot the pixel stage's name is the
  // one that stays.
  for (const auto& smp : s->pixel.samplers) desc.samplers[smp.slot] = smp.name.c_str();
  std::string log;
  s->program = d->CreateProgram(desc, &log);
  if (!s->program) {
    WarningConsole->Output("%s\n", log.c_str());
    // The device compiles the vertex program first; anything after it is the pixel side.
    *failure = log.compare(0, 7, "vertex:") == 0 ? -1 : -2;
    return false;
  }
  return true;
}

bool CreateDeviceSide(DeviceShader* s, int* failure) {
  // Linking comes first, so a program that fails leaves no constant buffers behind from this call.
  if (!LinkProgram(s, failure)) return false;
  gpu::Device* d = GR_D3D_Device;
  for (auto& cb : s->buffers) {
    gpu::BufferDesc bd;
    bd.kind = gpu::BufferKind::Constant;
    // A constant buffer gets at least 16 bytes, one register, even if the blob gives a smaller
    // size.
    bd.bytes = std::max<uint32_t>(cb.size, 16);
    cb.buffer = d->CreateBuffer(bd, nullptr);
    if (!cb.buffer) GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    // The device buffer starts without contents, so the CPU copy must go up at the next bind.
    // After a rebuild this also brings back the values set before.
    cb.dirty = true;
  }
  return true;
}

// A linked program holds about 1 MB of the driver's memory (its compiled vertex and pixel
// code), and a game may load shaders it draws with rarely or never. Each is linked once
// when made, so that a shader the device cannot build is known (and reported) at load as
// before; the program is then let go and linked again at the shader's first draw
// (Shader_BindForLayout).
void DeferProgram(DeviceShader* s) {
  if (GR_D3D_Device && s->program) GR_D3D_Device->DestroyProgram(s->program);
  // Shader_BindForLayout links only when the handle is empty and the flag is set, so both change
  // together.
  s->program = {};
  s->linkDeferred = true;
}

// Drops the device objects but keeps the parsed blobs, the uniform list and the CPU copies, which
// is what GR_D3D_RecreateShaders builds from. Handles are cleared even when there is no device to
// destroy them on.
void ReleaseDeviceSide(DeviceShader* s) {
  gpu::Device* d = GR_D3D_Device;
  if (d) {
    if (s->program) d->DestroyProgram(s->program);
    for (auto& cb : s->buffers)
      if (cb.buffer) d->DestroyBuffer(cb.buffer);
    for (auto& l : s->layoutCache)
      if (l.inputLayout) d->DestroyInputLayout(l.inputLayout);
  }
  s->program = {};
  // Without this a shader whose rebuild failed would be linked again at its next draw.
  s->linkDeferred = false;
  for (auto& cb : s->buffers) cb.buffer = {};
  // The cached layouts were just destroyed, so the entries and the remembered hit go with them.
  s->layoutCache.clear();
  s->lastHit = -1;
}

DeviceShader* CurrentDeviceShader() {
  Shader* s = g_ShaderState.current;
  // A shader that failed to compile has index -1 and gives null here, so it draws and takes
  // uniforms as if none were set.
  return s ? GR_D3D_GetShader(s->deviceShader) : nullptr;
}

// Failed lookups return -1 and stop here, which lets callers pass a handle on without testing it.
bool ValidHandle(DeviceShader* s, int handle) { return s && handle >= 0 && handle < int(s->uniforms.size()); }

}  // namespace

int Shader_InputKind(const char* name) {
  // Names are compared without regard to case. One that matches none of kinds 1 to 12 is taken as
  // TEXCOORD.
  for (int k = 1; k <= 12; ++k)
    if (strcasecmp(name, kKindNames[k]) == 0) return k;
  return 4;
}

const char* Shader_InputKindName(int kind) { return kind >= 0 && kind <= 13 ? kKindNames[kind] : kKindNames[0]; }

// Everything is read into a local result and moved to `out` at the end, so a damaged blob leaves
// `out` untouched.
bool Shader_ParseBlob(const uint8_t* blob, size_t available, ShaderReflection* out) {
  if (!blob) return false;
  BlobReader r{blob, available};
  uint32_t h[13];
  // The header is 13 words, 52 bytes: counts first, then the offsets of the tables and of the
  // source text.
  for (int i = 0; i < 13; ++i)
    if (!r.U32(size_t(i) * 4, &h[i])) return false;
  const uint32_t nBuffers = h[1], nUniforms = h[2], nSamplers = h[3], nInputs = h[5], sourceSize = h[6];
  if (!r.Table(h[7], nBuffers, 20) || !r.Table(h[8], nUniforms, 32) || !r.Table(h[9], nSamplers, 12) ||
      !r.Table(h[11], nInputs, 20))
    return false;
  // The offset is tested before the subtraction, which would wrap if the source began past the
  // end.
  if (h[12] == 0 || h[12] > available || sourceSize > available - h[12]) return false;
  ShaderReflection res;
  res.kind = h[0];
  for (uint32_t i = 0; i < nBuffers; ++i) {
    const size_t at = h[7] + size_t(i) * 20;
    uint32_t name, slot, size;
    ShaderReflection::Buffer b;
    if (!r.U32(at, &name) || !r.U32(at + 4, &slot) || !r.U32(at + 16, &size) || !r.Name(name, &b.name)) return false;
    // The slot later indexes the fixed arrays of the program description, and the size is
    // allocated as the CPU copy, so both are limited here.
    if (slot >= uint32_t(gpu::kMaxConstantSlots) || size > (1u << 16)) return false;
    b.slot = slot;
    b.size = size;
    res.buffers.push_back(std::move(b));
  }
  for (uint32_t i = 0; i < nUniforms; ++i) {
    const size_t at = h[8] + size_t(i) * 32;
    uint32_t w[8];
    for (int k = 0; k < 8; ++k)
      if (!r.U32(at + 4 * k, &w[k])) return false;
    ShaderReflection::Uniform u;
    if (!r.Name(w[0], &u.name)) return false;
    u.buffer = w[1]; u.offset = w[2]; u.size = w[3]; u.cls = w[4]; u.columns = w[5]; u.rows = w[6]; u.elements = w[7];
    // Every uniform type is 1 to 4 registers wide and high: anything else is a damaged blob.
    if (u.columns < 1 || u.columns > 4 || u.rows < 1 || u.rows > 4) return false;
    res.uniforms.push_back(std::move(u));
  }
  for (uint32_t i = 0; i < nSamplers; ++i) {
    const size_t at = h[9] + size_t(i) * 12;
    uint32_t name, slot;
    ShaderReflection::Sampler smp;
    if (!r.U32(at, &name) || !r.U32(at + 4, &slot) || !r.Name(name, &smp.name)) return false;
    // Same reason as for buffers: LinkProgram uses the slot as an array index.
    if (slot >= uint32_t(gpu::kMaxTextureSlots)) return false;
    smp.slot = slot;
    res.samplers.push_back(std::move(smp));
  }
  for (uint32_t i = 0; i < nInputs; ++i) {
    const size_t at = h[11] + size_t(i) * 20;
    uint32_t name, index;
    ShaderReflection::Input in;
    if (!r.U32(at, &name) || !r.U32(at + 4, &index) || !r.Name(name, &in.name)) return false;
    in.index = index;
    res.inputs.push_back(std::move(in));
  }
  // The source is taken by its stated length and needs no closing zero in the blob.
  res.source.assign(reinterpret_cast<const char*>(blob + h[12]), sourceSize);
  *out = std::move(res);
  return true;
}

// Returns the new shader's index in the list, or -1 when the vertex side fails and -2 when the
// pixel side does. Failed shaders are deleted and take no index.
int GR_D3D_CreateShader(const uint8_t* vertexBlob, size_t vertexAvailable, const uint8_t* pixelBlob,
                        size_t pixelAvailable, int32_t userValue) {
  auto* s = new DeviceShader;
  s->userValue = userValue;
  if (!Shader_ParseBlob(vertexBlob, vertexAvailable, &s->vertex)) { delete s; return -1; }
  if (!Shader_ParseBlob(pixelBlob, pixelAvailable, &s->pixel)) { delete s; return -2; }
  // All vertex buffers go in before all pixel buffers; the uniform loop below counts on that
  // order.
  for (int stage = 0; stage < 2; ++stage)
    for (const auto& b : (stage ? s->pixel : s->vertex).buffers) {
      DeviceShader::ConstantBuffer cb;
      cb.slot = b.slot;
      cb.size = b.size;
      cb.stage = stage;
      // Uniforms that are never set read as zero.
      cb.cpu.assign(b.size, 0);
      s->buffers.push_back(std::move(cb));
    }
  int failure = 0;
  if (!CreateDeviceSide(s, &failure)) {
    // Buffers or a program may already exist at this point, and deleting `s` alone would not free
    // them on the device.
    ReleaseDeviceSide(s);
    delete s;
    return failure;
  }
  DeferProgram(s);
  // Vertex samplers come first, so a name declared in both stages resolves to the vertex stage's
  // slot.
  for (const auto& smp : s->vertex.samplers) s->samplers.push_back({smp.name, int(smp.slot), 0});
  for (const auto& smp : s->pixel.samplers) s->samplers.push_back({smp.name, int(smp.slot), 1});
  const int vertexBuffers = int(s->vertex.buffers.size());
  for (int stage = 0; stage < 2; ++stage) {
    const ShaderReflection& r = stage ? s->pixel : s->vertex;
    for (const auto& u : r.uniforms) {
      if (u.buffer >= r.buffers.size()) continue;  // names a buffer this blob lacks
      // A blob numbers only its own buffers, so pixel ones are moved past the vertex ones: with
      // two vertex buffers, pixel buffer 1 becomes entry 3.
      const int buffer = int(u.buffer) + (stage ? vertexBuffers : 0);
      // A uniform must lie inside its buffer's copy, or writes to it would overrun it.
      if (u.offset > s->buffers[buffer].size || u.size > s->buffers[buffer].size - u.offset) continue;
      // Uniforms skipped above get no handle, so a handle is a place in this list and not in the
      // blob's table.
      s->uniforms.push_back({u.name, buffer, u.offset, u.size, u.cls, u.columns, u.rows, u.elements});
    }
  }
  for (const auto& in : s->vertex.inputs) s->inputs.push_back({Shader_InputKind(in.name.c_str()), int(in.index)});
  g_shaders.push_back(s);
  return int(g_shaders.size()) - 1;
}

DeviceShader* GR_D3D_GetShader(int index) {
  return index >= 0 && index < int(g_shaders.size()) ? g_shaders[index] : nullptr;
}

int GR_D3D_ShaderCount() { return int(g_shaders.size()); }

// Numbering starts again from 0 afterwards, so an index kept from before must not be used.
// Shaders_Free drops the Shader table in the same step.
void GR_D3D_FreeShaders() {
  for (DeviceShader* s : g_shaders) {
    ReleaseDeviceSide(s);
    delete s;
  }
  g_shaders.clear();
}

void GR_D3D_ReleaseShaders() {
  // The list and its indices stay, so uniform handles and values outlast the loss of the device
  // objects.
  for (DeviceShader* s : g_shaders) ReleaseDeviceSide(s);
}

void GR_D3D_RecreateShaders() {
  for (DeviceShader* s : g_shaders) {
    int failure = 0;
    // A failed rebuild leaves the shader listed with no program and no deferred link, and
    // Shader_BindForLayout then returns an empty layout for it.
    if (!CreateDeviceSide(s, &failure)) ReleaseDeviceSide(s);
    else DeferProgram(s);
  }
}

// Builds from program texts 6 and 7 and needs both. With only one present, that text itself
// becomes the error message; with neither, it returns false and sets no error, which Shader_Load
// checks for.
bool Shader_Compile(Shader* shader) {
  if (!shader) return false;
  const uint8_t* vertex = shader->texts[6];
  const uint8_t* pixel = shader->texts[7];
  // Set before anything can fail, so a shader with errors never points at a device shader.
  shader->deviceShader = -1;
  auto fail = [&](const std::string& text, int stage) {
    shader->hasError = true;
    shader->errorText = text;
    shader->errorStage = stage;
    return false;
  };
  auto textOf = [&](int i) {
    // The text may run to the end of the image without a closing zero, so the search and the copy
    // are both limited to the bytes available.
    const size_t n = shader->textAvailable[i];
    const void* end = std::memchr(shader->texts[i], 0, n);
    return std::string(reinterpret_cast<const char*>(shader->texts[i]),
                       end ? static_cast<const uint8_t*>(end) - shader->texts[i] : n);
  };
  if (vertex && pixel) {
    const int r = GR_D3D_CreateShader(vertex, shader->textAvailable[6], pixel, shader->textAvailable[7], 0);
    if (r == -1) return fail("Vertex shader not compatible with this device", 0);
    if (r < 0) return fail("Pixel shader not compatible with this device", 1);
    // The lookups below go through this index, so it has to be stored first. Built-ins the shader
    // does not declare come back as -1.
    shader->deviceShader = r;
    shader->baseTextureSampler = Shader_GetSamplerIndex(shader, "tw_BaseTexture");
    shader->matricesHandle = Shader_GetUniform(shader, "tw_Matrices");
    shader->lightsDirectionHandle = Shader_GetUniform(shader, "tw_Lights_Direction");
    shader->lightsPosRangeHandle = Shader_GetUniform(shader, "tw_Lights_PosRange");
    shader->lightsColourHandle = Shader_GetUniform(shader, "tw_Lights_Colour");
    shader->ambientColourHandle = Shader_GetUniform(shader, "tw_AmbientColour");
    shader->lightingEnabledHandle = Shader_GetUniform(shader, "tw_LightingEnabled");
    return true;
  }
  if (vertex) return fail(textOf(6), 0);
  if (pixel) return fail(textOf(7), 1);
  return false;
}

int Shader_GetUniform(const Shader* shader, const char* name) {
  DeviceShader* s = shader ? GR_D3D_GetShader(shader->deviceShader) : nullptr;
  if (!s || !name) return -1;
  // The first match wins. A name stored with one leading underscore also answers without it, so
  // "_u_time" is found as "u_time".
  for (size_t i = 0; i < s->uniforms.size(); ++i) {
    const std::string& u = s->uniforms[i].name;
    if (u == name || (u.size() > 1 && u[0] == '_' && u.compare(1, std::string::npos, name) == 0)) return int(i);
  }
  return -1;
}

int Shader_GetSamplerIndex(const Shader* shader, const char* name) {
  DeviceShader* s = shader ? GR_D3D_GetShader(shader->deviceShader) : nullptr;
  if (!s || !name) return -1;
  // Matches the plain name or the name behind a nine-character "sampler__" prefix, and returns the
  // texture slot rather than the place in the list.
  for (const auto& smp : s->samplers)
    if (smp.name == name || (smp.name.compare(0, 9, "sampler__") == 0 && smp.name.compare(9, std::string::npos, name) == 0))
      return smp.slot;
  return -1;
}

// Writes into the CPU copy only; the device sees the data when Shader_BindConstants next runs. The
// layout of the uniform decides between spread-out vectors, transposed matrices and a plain copy.
void GR_D3D_SetUniformData(DeviceShader* s, int handle, const void* data, int bytes) {
  if (!ValidHandle(s, handle) || !data || bytes <= 0) return;
  DeviceShader::Uniform& u = s->uniforms[handle];
  DeviceShader::ConstantBuffer& cb = s->buffers[u.buffer];
  uint8_t* dst = cb.cpu.data() + u.offset;
  const auto* src = static_cast<const uint8_t*>(data);
  const Shader* current = g_ShaderState.current;
  if (u.columns != 4 && u.rows == 1 && u.elements != 0 && u.columns != 0) {
    // An array of vectors narrower than a register: each element on its own 16 bytes.
    const uint32_t elementSize = u.columns * 4;
    // For three-component vectors, 24 bytes give an element size of 12 and a count of 2, written
    // at offsets 0 and 16.
    const uint32_t count = uint32_t(bytes) / elementSize;
    if (count == 0) {
      DebugConsole->Output("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
      return;
    }
    // The last element needs only its own bytes, not a full register: two three-component vectors
    // take 16 + 12 = 28.
    if (uint64_t(count) * 16 + elementSize - 16 > u.size) {
      DebugConsole->Output("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
      return;
    }
    for (uint32_t i = 0; i < count; ++i) std::memcpy(dst + i * 16, src + i * elementSize, elementSize);
    // Bytes that do not fill an element go straight after the last one, cut to the uniform's size.
    // With 28 bytes of three-component vectors, the last 4 land at offset 28.
    const uint32_t rest = uint32_t(bytes) - count * elementSize;
    const uint32_t restAt = (count - 1) * 16 + elementSize;
    if (rest > 0) std::memcpy(dst + restAt, src + count * elementSize, std::min(rest, u.size - restAt));
  } else if (current && current->type == 1 && u.columns == 4 && u.rows == 4 && u.cls == 5) {
    // Only as many matrices as the uniform holds: more data would run past its buffer.
    const uint32_t count = std::min(uint32_t(bytes) / 64, u.size / 64);
    for (uint32_t m = 0; m < count; ++m) {
      // Each matrix is transposed through local arrays, so element 1 of the source ends up as
      // element 4. Matrices that miss this branch are copied as they are.
      float in[16], out[16];
      std::memcpy(in, src + m * 64, 64);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = in[c * 4 + r];
      std::memcpy(dst + m * 64, out, 64);
    }
  } else {
    // Extra data is cut off at the uniform's size without a message, unlike the vector array case
    // above.
    std::memcpy(dst, src, std::min(uint32_t(bytes), u.size));
  }
  cb.dirty = true;
}

// Returns true once the handle is valid for the current shader. At least one value is written even
// when count is 0.
bool GR_D3D_SetUniformI(int handle, int count, double a, double b, double c, double d) {
  DeviceShader* s = CurrentDeviceShader();
  if (!ValidHandle(s, handle)) return false;
  const double v[4] = {a, b, c, d};
  int32_t out[4];
  count = std::clamp(count, 1, 4);
  // Goes through 64 bits, so a value past the 32-bit range wraps: 3000000000 becomes -1294967296.
  for (int i = 0; i < count; ++i) out[i] = int32_t(int64_t(v[i]));
  GR_D3D_SetUniformData(s, handle, out, count * 4);
  return true;
}

bool GR_D3D_SetUniformF(int handle, int count, double a, double b, double c, double d) {
  DeviceShader* s = CurrentDeviceShader();
  if (!ValidHandle(s, handle)) return false;
  const double v[4] = {a, b, c, d};
  float out[4];
  count = std::clamp(count, 1, 4);
  for (int i = 0; i < count; ++i) out[i] = float(v[i]);
  GR_D3D_SetUniformData(s, handle, out, count * 4);
  return true;
}

bool GR_D3D_SetUniformIArray(int handle, int count, const int32_t* data) {
  DeviceShader* s = CurrentDeviceShader();
  // An empty array is refused here with false, where the single-value setters would raise the
  // count to 1.
  if (!ValidHandle(s, handle) || count <= 0) return false;
  GR_D3D_SetUniformData(s, handle, data, count * 4);
  return true;
}

bool GR_D3D_SetUniformFArray(int handle, int count, const float* data) {
  DeviceShader* s = CurrentDeviceShader();
  if (!ValidHandle(s, handle) || count <= 0) return false;
  GR_D3D_SetUniformData(s, handle, data, count * 4);
  return true;
}

bool GR_D3D_SetUniformMatrix(int handle, int count, const float* data) {
  DeviceShader* s = CurrentDeviceShader();
  if (!ValidHandle(s, handle) || count <= 0) return false;
  // `count` is in matrices of 16 floats, 64 bytes each, not in single numbers.
  GR_D3D_SetUniformData(s, handle, data, count * 64);
  return true;
}

void Shader_BindConstants(DeviceShader* s) {
  gpu::Device* d = GR_D3D_Device;
  if (!s || !d) return;
  for (auto& cb : s->buffers) {
    if (!cb.buffer) continue;
    // Only buffers written since the last bind are uploaded, but each one is bound again, because
    // the slots are shared with other shaders.
    if (cb.dirty) {
      d->UpdateBuffer(cb.buffer, 0, cb.size, cb.cpu.data());
      cb.dirty = false;
    }
    d->SetConstantBuffer(cb.stage ? gpu::Stage::Pixel : gpu::Stage::Vertex, int(cb.slot), cb.buffer);
  }
}

// Finds or makes the device layout that feeds this shader's inputs from a vertex layout. Results
// are kept per shader, since another shader may read the same vertices differently.
gpu::LayoutH Shader_GetInputLayout(DeviceShader* s, int layout) {
  gpu::Device* d = GR_D3D_Device;
  if (!s || !d) return {};
  // Consecutive draws tend to share a layout, so the last hit is tried before the search.
  if (s->lastHit >= 0 && s->lastHit < int(s->layoutCache.size()) && s->layoutCache[s->lastHit].layout == layout)
    return s->layoutCache[s->lastHit].inputLayout;
  for (size_t i = 0; i < s->layoutCache.size(); ++i)
    if (s->layoutCache[i].layout == layout) {
      s->lastHit = int(i);
      return s->layoutCache[i].inputLayout;
    }

  // What the vertex layout offers, then one element per shader input. An input the
  // layout cannot feed fails the whole layout, as a signature mismatch does on the device.
  gpu::InputElement offered[16];
  int offeredCount = 0;
  // A set format bit means a game-defined format, described by the graphics services. The built-in
  // layouts are told apart by value, which equals their vertex size: 24 is 8 bytes of texture
  // coordinate, 4 of colour and 12 of position.
  if (layout & GR_VERTEX_FORMAT_BIT) {
    GRVertexFormatInfo info;
    if (Gfx_GetServices().vertexFormat(layout, &info)) offeredCount = GR_VertexFormat_BuildElements(info, offered);
  } else if (layout == 16) {
    // Untextured shapes carry no texture coordinate, but a game shader written for sprites
    // samples its base texture all the same: it reads (0, 0) of the blank white texture
    // bound for such draws, so the shape keeps its own colour.
    offered[0] = {gpu::Semantic::Position, 0, gpu::AttribFormat::Float3, 0};
    offered[1] = {gpu::Semantic::Color, 0, gpu::AttribFormat::UNorm8x4, 12};
    offered[2] = {gpu::Semantic::TexCoord, 0, gpu::AttribFormat::Float2, 0, true};
    offeredCount = 3;
  } else if (layout == 24) {
    offered[0] = {gpu::Semantic::Position, 0, gpu::AttribFormat::Float3, 12};
    offered[1] = {gpu::Semantic::Color, 0, gpu::AttribFormat::UNorm8x4, 8};
    offered[2] = {gpu::Semantic::TexCoord, 0, gpu::AttribFormat::Float2, 0};
    offeredCount = 3;
  } else if (layout == 36) {
    offered[0] = {gpu::Semantic::Position, 0, gpu::AttribFormat::Float3, 0};
    offered[1] = {gpu::Semantic::Normal, 0, gpu::AttribFormat::Float3, 12};
    offered[2] = {gpu::Semantic::Color, 0, gpu::AttribFormat::UNorm8x4, 24};
    offered[3] = {gpu::Semantic::TexCoord, 0, gpu::AttribFormat::Float2, 28};
    offeredCount = 4;
  }
  gpu::InputElement elements[16];
  int n = 0;
  // A shader without inputs, or a vertex layout that offers nothing, cannot give a usable layout.
  bool complete = offeredCount > 0 && !s->inputs.empty();
  for (const auto& in : s->inputs) {
    bool known = false;
    const gpu::Semantic sem = SemanticOfKind(in.kind, &known);
    const gpu::InputElement* match = nullptr;
    // Both the semantic and its index must agree, so a second texture coordinate is not fed from
    // the first.
    for (int i = 0; known && i < offeredCount && !match; ++i)
      if (offered[i].semantic == sem && offered[i].index == in.index) match = &offered[i];
    if (!match) {
      complete = false;
      continue;
    }
    if (n < 16) elements[n++] = *match;
  }
  gpu::LayoutH result;
  if (complete && n > 0) result = d->CreateInputLayout(elements, n);
  if (!result && offeredCount > 0)
    WarningConsole->Output("Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
  // A failure is stored too, so the same mismatch is neither retried nor logged at each draw.
  s->layoutCache.push_back({layout, result});
  s->lastHit = int(s->layoutCache.size()) - 1;
  return result;
}

void Shader_ReportError(const Shader* shader) {
  if (!shader || !shader->hasError) return;
  // The context is filled in before the report, so that the error carries the shader's name and
  // failing stage.
  g_ErrorEventContext.eventType = ERROR_EVENT_SHADER;
  g_ErrorEventContext.vertexShader = shader->errorStage == 0;
  g_ErrorEventContext.shaderName = shader->name.c_str();
  Error_Report(shader->errorText.c_str(), false);
}

// ---- what the batch asks of the current shader ----------------------------------------------
bool Shader_GameShaderCurrent() { return CurrentDeviceShader() != nullptr; }

// Makes the current shader ready to draw vertices of this layout. An empty result means there is
// no game shader, no program or no matching layout; in the last case the program and constants are
// bound all the same.
gpu::LayoutH Shader_BindForLayout(int layout) {
  DeviceShader* s = CurrentDeviceShader();
  if (!s) return {};
  if (!s->program && s->linkDeferred) {
    // Linked at load already, so this fails only if the device itself falls short now;
    // it is then logged once and the shader draws nothing, as a failed rebuild does.
    s->linkDeferred = false;
    int failure = 0;
    LinkProgram(s, &failure);
  }
  if (!s->program) return {};
  gpu::LayoutH il = Shader_GetInputLayout(s, layout);
  if (GR_D3D_Device) GR_D3D_Device->SetProgram(s->program);
  Shader_BindConstants(s);
  return il;
}

void Shader_UploadMatrices() {
  const Shader* current = g_ShaderState.current;
  // Sends the frame's whole matrix array, one after another from the first, in a single write.
  // SetUniformData cuts it to what the uniform holds.
  if (current && current->matricesHandle >= 0)
    GR_D3D_SetUniformMatrix(current->matricesHandle, MATRIX_MAX, &g_GRFrame.matrices[0].m[0]);
}

int32_t Shader_BaseSamplerInUse() { return g_ShaderState.baseSampler; }
