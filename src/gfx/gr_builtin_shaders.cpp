// The built-in shader pairs (fixed-function emulation) in GLSL 330 core.
// Matrices are row-major with points as row vectors, as the engine keeps them. The
// material and lighting buffers are read as vec4 arrays so their bytes are exactly the
// packed records the state manager uploads.
#include "gfx/gr_builtin_shaders.h"

namespace {

// Points are row vectors, so each transform is written p * matrix, and row_major keeps the
// uploaded rows as rows. FogValue is linear in view-space z: with fogstart 100 and a range of 400
// (rcpfogrange 0.0025), z = 300 gives (300 - 100) * 0.0025 = 0.5. The value may leave 0 to 1 here;
// Finish clamps it per pixel, so it still interpolates linearly across a triangle that crosses the
// fog's start.
#define VS_COMMON                                                                       \
  "#version 330 core\n"                                                                 \
  "layout(std140, row_major) uniform ModelViewProjectionConstantBuffer {\n"             \
  "  mat4 worldmat; mat4 worldviewmat; mat4 worldviewprojmat; };\n"                     \
  "layout(std140) uniform VSMaterialConstantBuffer { vec4 material; };\n"               \
  "// material: lightingenable, fogenable, fogstart, rcpfogrange\n"                     \
  "float FogValue(vec4 p) {\n"                                                          \
  "  return material.y != 0.0 ? ((p * worldviewmat).z - material.z) * material.w : 0.0;\n" \
  "}\n"

// The vertices bring no texture coordinates; v_uv is written as zero so that the outputs are the
// same set as in the other vertex shaders and fit the inputs PS_COMMON declares.
const char kColourVs[] =
    VS_COMMON
    "in vec3 in_POSITION0;\n"
    "in vec4 in_COLOR0;\n"
    "out vec4 v_colour; out vec2 v_uv; out float v_fog;\n"
    "void main() {\n"
    "  vec4 p = vec4(in_POSITION0, 1.0);\n"
    "  gl_Position = p * worldviewprojmat;\n"
    "  v_fog = FogValue(p); v_colour = in_COLOR0; v_uv = vec2(0.0);\n"
    "}\n";

const char kTexturedVs[] =
    VS_COMMON
    "in vec3 in_POSITION0;\n"
    "in vec4 in_COLOR0;\n"
    "in vec2 in_TEXCOORD0;\n"
    "out vec4 v_colour; out vec2 v_uv; out float v_fog;\n"
    "void main() {\n"
    "  vec4 p = vec4(in_POSITION0, 1.0);\n"
    "  gl_Position = p * worldviewprojmat;\n"
    "  v_fog = FogValue(p); v_colour = in_COLOR0; v_uv = in_TEXCOORD0;\n"
    "}\n";

// The unlit 3D pair takes the normal and ignores it.
const char kUnlitVs[] =
    VS_COMMON
    "in vec3 in_POSITION0;\n"
    "in vec3 in_NORMAL0;\n"
    "in vec4 in_COLOR0;\n"
    "in vec2 in_TEXCOORD0;\n"
    "out vec4 v_colour; out vec2 v_uv; out float v_fog;\n"
    "void main() {\n"
    "  vec4 p = vec4(in_POSITION0, 1.0);\n"
    "  gl_Position = p * worldviewprojmat;\n"
    "  v_fog = FogValue(p); v_colour = in_COLOR0; v_uv = in_TEXCOORD0;\n"
    "}\n";

// Lights: 8 directional then 8 point records of two vec4 each: (x, y, z, range) and the
// colour. Point lights have no attenuation but their range; the ambient colour is added.
const char kLitVs[] =
    VS_COMMON
    "layout(std140) uniform LightingConstantBuffer {\n"
    "  vec4 ambientcol; vec4 dirlights[16]; vec4 pointlights[16]; };\n"
    "in vec3 in_POSITION0;\n"
    "in vec3 in_NORMAL0;\n"
    "in vec4 in_COLOR0;\n"
    "in vec2 in_TEXCOORD0;\n"
    "out vec4 v_colour; out vec2 v_uv; out float v_fog;\n"
    "void main() {\n"
    "  vec4 p = vec4(in_POSITION0, 1.0);\n"
    "  gl_Position = p * worldviewprojmat;\n"
    "  v_fog = FogValue(p); v_uv = in_TEXCOORD0;\n"
    "  vec4 c = in_COLOR0;\n"
    "  if (material.x != 0.0) {\n"
    "    vec3 n = normalize(in_NORMAL0 * mat3(worldmat));\n"
    "    vec3 wp = (p * worldmat).xyz;\n"
    "    vec4 L = vec4(0.0);\n"
    "    for (int i = 0; i < 8; ++i)\n"
    "      L += max(dot(-n, dirlights[2 * i].xyz), 0.0) * dirlights[2 * i + 1];\n"
    "    for (int i = 0; i < 8; ++i) {\n"
    "      vec3 d = wp - pointlights[2 * i].xyz;\n"
    "      float r = length(d);\n"
    "      float inRange = r < pointlights[2 * i].w ? 1.0 : 0.0;\n"
    "      vec3 dir = r > 0.0 ? d / r : vec3(0.0);\n"
    "      L += inRange * max(dot(-n, dir), 0.0) * pointlights[2 * i + 1];\n"
    "    }\n"
    "    c.rgb = min(L.rgb * in_COLOR0.rgb + ambientcol.rgb, vec3(1.0));\n"
    "  }\n"
    "  v_colour = c;\n"
    "}\n";

// The alpha test comes first and keeps a pixel only when its alpha is strictly above alpharef: at
// a reference of 0.5 an alpha of 0.5 is discarded, and a reference of 0 still drops fully
// transparent pixels. Fog then moves rgb toward fogparams.yzw and leaves alpha alone: red 0.8 with
// fog red 0.2 and f = 0.5 gives 0.8 + 0.5 * (0.2 - 0.8) = 0.5.
#define PS_COMMON                                                                       \
  "#version 330 core\n"                                                                 \
  "layout(std140) uniform PSMaterialConstantBuffer { vec4 fogparams; vec4 alphaparams; };\n" \
  "// fogparams: fogenable, fogcol; alphaparams: alphatestenable, alpharef\n"           \
  "in vec4 v_colour; in vec2 v_uv; in float v_fog;\n"                                   \
  "out vec4 o_colour;\n"                                                                \
  "vec4 Finish(vec4 c) {\n"                                                             \
  "  if (alphaparams.x != 0.0 && alphaparams.y >= c.a) discard;\n"                      \
  "  float f = clamp(v_fog, 0.0, 1.0);\n"                                               \
  "  if (fogparams.x != 0.0) c.rgb = c.rgb + f * (fogparams.yzw - c.rgb);\n"            \
  "  return c;\n"                                                                       \
  "}\n"

const char kColourPs[] =
    PS_COMMON
    "void main() { o_colour = Finish(v_colour); }\n";

// Texel and vertex colour are multiplied before Finish, so the alpha test sees the product: an
// opaque texel under a vertex alpha of 0.4 is discarded at a reference of 0.5.
const char kTexturedPs[] =
    PS_COMMON
    "uniform sampler2D simpleTexture;\n"
    "void main() { o_colour = Finish(texture(simpleTexture, v_uv) * v_colour); }\n";

// The same without Finish: what Finish returns when neither the alpha test nor fog is on.
const char kColourPlainPs[] =
    "#version 330 core\n"
    "in vec4 v_colour;\n"
    "out vec4 o_colour;\n"
    "void main() { o_colour = v_colour; }\n";

// Declares no material block, so fog and alpha-test values cannot reach it; choosing this pair
// while either is on would change the picture.
const char kTexturedPlainPs[] =
    "#version 330 core\n"
    "uniform sampler2D simpleTexture;\n"
    "in vec4 v_colour; in vec2 v_uv;\n"
    "out vec4 o_colour;\n"
    "void main() { o_colour = texture(simpleTexture, v_uv) * v_colour; }\n";

// One vertex of another colour would lose its tint and its alpha here, so the choice of this
// program has to rest on every vertex of the draw.
const char kTexturedUntintedPs[] =
    "#version 330 core\n"
    "uniform sampler2D simpleTexture;\n"
    "in vec2 v_uv;\n"
    "out vec4 o_colour;\n"
    "void main() { o_colour = texture(simpleTexture, v_uv); }\n";

}  // namespace

// The 3D pairs borrow the textured pixel program and differ from each other in the vertex stage
// alone. The switch has no default: a new pair needs its own case here and a larger
// kGRBuiltinPairs, or its sources stay unset.
gpu::ProgramDesc GR_BuiltinProgram(GRBuiltinPair pair) {
  gpu::ProgramDesc d;
  switch (pair) {
    case GRBuiltinPair::Colour: d.vertexSource = kColourVs; d.pixelSource = kColourPs; break;
    case GRBuiltinPair::Textured: d.vertexSource = kTexturedVs; d.pixelSource = kTexturedPs; break;
    case GRBuiltinPair::Unlit3D: d.vertexSource = kUnlitVs; d.pixelSource = kTexturedPs; break;
    case GRBuiltinPair::Lit3D: d.vertexSource = kLitVs; d.pixelSource = kTexturedPs; break;
    case GRBuiltinPair::ColourPlain: d.vertexSource = kColourVs; d.pixelSource = kColourPlainPs; break;
    case GRBuiltinPair::TexturedPlain: d.vertexSource = kTexturedVs; d.pixelSource = kTexturedPlainPs; break;
    case GRBuiltinPair::TexturedUntinted: d.vertexSource = kTexturedVs; d.pixelSource = kTexturedUntintedPs; break;
  }
  // The same names are given for every pair, though only kLitVs declares the lighting block and
  // the plain pixel programs declare no material block. OpenGL finds blocks and samplers by name,
  // so these strings must match the GLSL above letter for letter.
  d.vertexBlocks[0] = "ModelViewProjectionConstantBuffer";
  d.vertexBlocks[1] = "VSMaterialConstantBuffer";
  d.vertexBlocks[2] = "LightingConstantBuffer";
  d.pixelBlocks[0] = "PSMaterialConstantBuffer";
  d.samplers[0] = "simpleTexture";
  return d;
}
