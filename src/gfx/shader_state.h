// The game's shader records and which of them is in use: what the shader table
// (shader.h) keeps and the device side (shader_device.h) reads when it binds the current
// shader for a draw. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

struct ShaderState {
  std::vector<Shader*> table;       // the "SHDR" entries by index (null for empty slots); shader.cpp owns them
  Shader* current = nullptr;        // the shader draws use now (null: the built-in pairs); set by Shader_Apply
  Shader* pending = nullptr;        // the one asked for, made current at the next apply
  bool changed = false;             // pending differs from current (an apply is due)
  int32_t baseSampler = 0;          // the sampler slot the current shader reads its base texture from (0 with none)
  Shader* suspended = nullptr;      // the pending shader a clear put aside (Shader_Suspend / Shader_Resume)
};
extern ShaderState g_ShaderState;
