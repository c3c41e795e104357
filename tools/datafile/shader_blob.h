// Shader programs for game data files: a program blob built from GLSL 330 core source,
// and the SHDR chunk that carries the game's shaders.
//
// A blob is the reflection header the runner reads (constant buffers, uniforms with
// their std140 offsets, samplers, vertex inputs) followed by the GLSL itself:
//   header (13 u32): kind, buffer count, uniform count, sampler count, texture count,
//     input count, source size, then the offsets of the five tables and of the source;
//   buffers 20 bytes {name, slot, 0, 0, size}; uniforms 32 bytes {name, buffer, offset,
//   size, class, columns, rows, elements}; samplers 12 bytes {name, slot, 0};
//   inputs 20 bytes {semantic name, semantic index, 0, 0, 0}.
//
// What the GLSL may use: uniform blocks (std140 is how they are laid out; the n-th block
// of a program gets slot n, so give the two programs different block names), members of
// type float, int, uint, bool, vecN, ivecN, uvecN, bvecN, mat2..mat4 and arrays of them;
// `uniform sampler2D name;` samplers (slot by order); vertex inputs named
// in_<SEMANTIC><index> (in_POSITION0, in_COLOR0, in_TEXCOORD0 ...).
// Matrices: with shader type 1 (the default) the runner transposes float4x4 uploads, so
// declare them column-major (no row_major); with any other type declare them row_major.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace datafile {

class DataFileWriter;

// Uniform class codes of the blob.
enum : uint32_t { kUniformBool = 1, kUniformInt = 2, kUniformFloat = 3, kUniformFloatMatrix = 5 };

// The blob of one program; empty with *error set when the source cannot be described
// (an unknown member type, a slot beyond 7).
std::vector<uint8_t> BuildProgramBlob(const std::string& glsl, bool vertexProgram, std::string* error);

struct ShaderEntry {
  std::string name;
  uint32_t type = 1;
  // The two programs as GLSL. A program given as `vertexError` / `pixelError` text instead
  // is written as that text alone (what the shader tools leave when a program failed).
  std::string vertex, pixel;
  std::string vertexError, pixelError;
  std::vector<std::string> attributes;
};

// Adds a shader to the SHDR chunk; answers its slot (the shader id while no slot is empty).
// Throws std::runtime_error when a program cannot be described.
int AddShader(DataFileWriter& w, const ShaderEntry& entry);
// An empty slot (offset 0): later shaders take lower ids.
int AddEmptyShaderSlot(DataFileWriter& w);

}  // namespace datafile
