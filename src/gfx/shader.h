// Game shaders: the table read from the "SHDR" chunk, the shader in use (pending and
// current), the built-in uniforms uploaded whenever a shader becomes current, and the
// shader builtins. The device side (programs, uniform storage) is shader_device.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/shader_device.h"
#include "gfx/shader_state.h"

namespace gpu { struct LayoutH; }

struct DataImage;
struct Chunk;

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
// (What the vertex batch asks of the current shader is shader_device.h's.)
void Shader_Suspend();                       // no game shader current (a clear draws)
void Shader_Resume();                        // the suspended one again

void InitShaderFunctions();
