// Shaders for the shader and draw-pass tests: GLSL programs, a data file that carries
// them, and the SHDR chunk of that file handed to the reader.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datafile/shader_blob.h"
#include "datafile/writer.h"
#include "gfx/shader.h"
#include "gamedata/chunk_reader.h"
#include "support/chunk_image.h"

namespace shadertest {

// Colours from the vertex, red replaced by the uniform `u_red`.
inline const char* kVertex = R"(#version 330 core
in vec3 in_POSITION0;
in vec4 in_COLOR0;
layout(std140) uniform tw_VertexUniforms { mat4 tw_Matrices[5]; };
out vec4 v_colour;
void main() {
  gl_Position = vec4(in_POSITION0, 1.0) * tw_Matrices[4];
  v_colour = in_COLOR0;
}
)";

inline const char* kPixel = R"(#version 330 core
in vec4 v_colour;
layout(std140) uniform PixelUniforms {
  float u_red;       // offset 0
  vec2 u_pairs[3];   // 16, 32, 48
  float _u_hidden;   // 64
};
uniform sampler2D sampler__tw_BaseTexture;
out vec4 fragColour;
void main() {
  fragColour = vec4(u_red + u_pairs[0].x * 0.0 + _u_hidden * 0.0, v_colour.g, v_colour.b, 1.0);
}
)";

using testsupport::FindChunk;
using testsupport::LoadedChunk;

inline datafile::ShaderEntry Entry(const std::string& name, const char* vertex = kVertex, const char* pixel = kPixel) {
  datafile::ShaderEntry e;
  e.name = name;
  e.vertex = vertex;
  e.pixel = pixel;
  e.attributes = {"in_POSITION0", "in_COLOR0"};
  return e;
}

// Loads the writer's shaders through the SHDR reader.
inline ::testing::AssertionResult LoadShaders(datafile::DataFileWriter& w, LoadedChunk* keep) {
  if (!FindChunk(w.build(), "SHDR", keep)) return ::testing::AssertionFailure() << "no SHDR chunk";
  if (!Shader_Load(keep->image, keep->chunk)) return ::testing::AssertionFailure() << "SHDR refused";
  return ::testing::AssertionSuccess();
}

}  // namespace shadertest
