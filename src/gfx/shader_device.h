// Device shaders: a game shader's vertex and pixel program blobs (a reflection header
// over GLSL 330 core source) made into one device program, with one CPU copy and device
// buffer per constant buffer, its uniforms, samplers and vertex inputs indexed by name,
// and input layouts built once per vertex layout.
//
// Uniform writes only touch the CPU copies; a buffer reaches the device at the next draw
// with the shader (Shader_BindConstants), and only when it was written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu.h"

struct Shader;

// Input kinds by semantic name (case ignored): POSITION 1, COLOR 2, NORMAL 3, TEXCOORD 4,
// BLENDWEIGHT 5, BLENDINDICES 6, PSIZE 7, TANGENT 8, BINORMAL 9, TESSFACTOR 10,
// POSITIONT 11, FOG 12; anything else 4.
int Shader_InputKind(const char* semanticName);
const char* Shader_InputKindName(int kind);   // 0 "INVALID" .. 13 "DEPTH"

// One program blob as read: tables with their names copied, and the source.
struct ShaderReflection {
  uint32_t kind = 0;
  struct Buffer { std::string name; uint32_t slot = 0, size = 0; };
  struct Uniform { std::string name; uint32_t buffer = 0, offset = 0, size = 0, cls = 0, columns = 0, rows = 0, elements = 0; };
  struct Sampler { std::string name; uint32_t slot = 0; };
  struct Input { std::string name; uint32_t index = 0; };
  std::vector<Buffer> buffers;
  std::vector<Uniform> uniforms;
  std::vector<Sampler> samplers;
  std::vector<Input> inputs;
  std::string source;
};
// Reads a blob of at most `available` bytes; false when any table, name or the source
// leaves those bytes or a slot is beyond the device's 8.
bool Shader_ParseBlob(const uint8_t* blob, size_t available, ShaderReflection* out);

struct DeviceShader {
  gpu::ProgramH program;               // both programs, linked (null until the first draw)
  bool linkDeferred = false;           // linked and let go: link again at the first draw
  ShaderReflection vertex, pixel;
  int32_t userValue = 0;
  struct ConstantBuffer {
    uint32_t slot = 0, size = 0;
    int stage = 0;                     // 0 vertex, 1 pixel
    std::vector<uint8_t> cpu;
    gpu::BufferH buffer;
    bool dirty = true;
  };
  std::vector<ConstantBuffer> buffers; // the vertex blob's, then the pixel blob's
  struct Sampler { std::string name; int slot = 0, stage = 0; };
  std::vector<Sampler> samplers;
  struct Uniform {
    std::string name;
    int buffer = 0;                    // index into `buffers`
    uint32_t offset = 0, size = 0, cls = 0, columns = 0, rows = 0, elements = 0;
  };
  std::vector<Uniform> uniforms;
  struct Input { int kind = 0, index = 0; };
  std::vector<Input> inputs;
  struct LayoutEntry { int layout = 0; gpu::LayoutH inputLayout; };
  std::vector<LayoutEntry> layoutCache;
  int lastHit = -1;
};

// Index of the new device shader, -1 when the vertex program is refused, -2 the pixel one.
int GR_D3D_CreateShader(const uint8_t* vertexBlob, size_t vertexAvailable, const uint8_t* pixelBlob,
                        size_t pixelAvailable, int32_t userValue);
DeviceShader* GR_D3D_GetShader(int index);   // null outside the table
int GR_D3D_ShaderCount();
void GR_D3D_FreeShaders();                   // the whole table (game end, tests)
// Device loss keeps the reflections and CPU copies; recovery re-creates the device side,
// and every buffer starts dirty so values set before the loss are in effect again.
void GR_D3D_ReleaseShaders();
void GR_D3D_RecreateShaders();

bool Shader_Compile(Shader* shader);
int Shader_GetUniform(const Shader* shader, const char* name);
int Shader_GetSamplerIndex(const Shader* shader, const char* name);

// Setters on the current shader; false without one or for a bad handle.
bool GR_D3D_SetUniformI(int handle, int count, double a, double b, double c, double d);
bool GR_D3D_SetUniformF(int handle, int count, double a, double b, double c, double d);
bool GR_D3D_SetUniformIArray(int handle, int count, const int32_t* data);
bool GR_D3D_SetUniformFArray(int handle, int count, const float* data);
bool GR_D3D_SetUniformMatrix(int handle, int count, const float* data);
void GR_D3D_SetUniformData(DeviceShader* shader, int handle, const void* data, int bytes);

void Shader_BindConstants(DeviceShader* shader);

// What the vertex batch asks of the game's current shader (g_ShaderState.current).
bool Shader_GameShaderCurrent();                // one is current and has a device shader
gpu::LayoutH Shader_BindForLayout(int layout);  // binds it; its input layout for `layout`
void Shader_UploadMatrices();                   // its `tw_Matrices`
// The sampler slot the current shader reads its base texture from (0 with none).
int32_t Shader_BaseSamplerInUse();
gpu::LayoutH Shader_GetInputLayout(DeviceShader* shader, int layout);
void Shader_ReportError(const Shader* shader);
