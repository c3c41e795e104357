// Game shaders: the table read from the "SHDR" chunk, the shader in use (pending and
// current), the built-in uniforms uploaded whenever a shader becomes current, and the
// shader builtins. The device side (programs, uniform storage) is shader_device.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gpu { struct LayoutH; }

struct DataImage;
struct Chunk;

struct Shader {
  int32_t index = -1;
  std::string name;
  int32_t type = 1;
  // The eight program texts of the entry (7 and 8: vertex and pixel blobs): where each
  // starts in the file image and how many bytes of the image follow it; null when absent.
  // Only valid while the image is loaded (they are used while the chunk is read).
  const uint8_t* texts[8] = {};
  size_t textAvailable[8] = {};
  uint32_t extraBlobs[6] = {};         // file offsets of extended entries' blobs: carried only
  int32_t extraSizes[4] = {};
  bool hasError = false;
  std::string errorText;
  int32_t errorStage = 0;              // 0 vertex, 1 pixel
  std::vector<std::string> attributes;
  int32_t deviceShader = -1;
  int32_t baseTextureSampler = -1;
  int32_t matricesHandle = -1;
  int32_t lightsDirectionHandle = -1;
  int32_t lightsPosRangeHandle = -1;
  int32_t lightsColourHandle = -1;
  int32_t ambientColourHandle = -1;
  int32_t lightingEnabledHandle = -1;
};

// The lighting state the built-in uniforms are uploaded from.
struct GRLightingState {
  uint32_t ambient = 0;               // 0xAABBGGRR
  bool lightingEnabled = false;
  float direction[8][4] = {};
  float posRange[8][4] = {};
  uint32_t colour[8] = {};
  bool enabled[8] = {};
};
// Legacy 3D's lighting state (d3d_light_*) reaches the shaders through the graphics
// service table (gfx/gfx_services.h); without it every light is off.

bool Shader_Load(const DataImage& image, const Chunk& chunk);
void Shaders_RegisterChunkLoader();
void Shaders_Free();
Shader* Shader_Get(int32_t id);
bool Shader_Exists(int32_t id);
int32_t Shader_Count();
int32_t Shader_Find(const char* name);

void Shader_SetPending(Shader* shader);
void Shader_Apply();
void Shader_Set(int32_t id);
void Shader_Reset();
// argc counts the handle too (the game's translated calls pass their arguments as is).
struct RValue;
void Shader_SetUniformF(int argc, RValue* args);

Shader* Shader_Current();
Shader* Shader_Pending();
// The sampler slot the current shader reads its base texture from (0 with none).
int32_t Shader_BaseSamplerInUse();

// What the vertex batch asks of the game's current shader.
bool Shader_GameShaderCurrent();             // one is current and has a device shader
gpu::LayoutH Shader_BindForLayout(int layout);  // binds it; its input layout for `layout`
void Shader_UploadMatrices();                // its `tw_Matrices`
void Shader_Suspend();                       // no game shader current (a clear draws)
void Shader_Resume();                        // the suspended one again

void InitShaderFunctions();
