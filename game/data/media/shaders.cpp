// The game's shaders. Two kinds, both over the sprite vertex (position, colour, texture
// coordinate) and both texture x vertex colour at heart:
// - brightness (0, 1, and 2 as a spare copy): rgb shifted by the float "Position", the
//   player's brightness setting, and kept within 0 .. 1;
// - clip (3, and 4 the same program): alpha multiplied by the mask texture "u_mask"
//   stretched over the room rectangle "u_rect" (left, top, width, height). The lookup
//   stays inside the mask's outer texels whatever the sampler's address mode, so a mask
//   that is opaque at its edges covers everything outside the rectangle too.
// Shader 3's uniform and sampler handles are used while 4 is set, so the two must lay out
// their names identically: they are one source.
// - stripes under (5): the sprite drawn (texture x vertex colour) with a tile "u_tile"
//   repeated over the room from "u_place" (x, y, width, height in room pixels; the tile's
//   texels start at the texture coordinate "u_origin".xy of their page) blended over it, in the same 8-bit
//   arithmetic the blender uses for source-alpha blending, so that one opaque pass gives
//   the pixels of the two passes it replaces.
#include "media/media.h"

namespace gamemedia {

namespace {

// Matrices arrive as the engine keeps them (points are row vectors); the fifth is
// world-view-projection. Every program also hands on the position in room pixels, before
// any transform: the clip stretches its mask over a room rectangle.
const char kVertex[] = R"(#version 330 core
layout(std140) uniform tw_VertexUniforms { mat4 tw_Matrices[5]; };
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 v_colour;
out vec2 v_texcoord;
out vec2 v_room;
void main() {
  gl_Position = vec4(in_POSITION0, 1.0) * tw_Matrices[4];
  v_colour = in_COLOR0;
  v_texcoord = in_TEXCOORD0;
  v_room = in_POSITION0.xy;
}
)";

const char kBrightnessPixel[] = R"(#version 330 core
layout(std140) uniform BrightnessUniforms { float Position; };
uniform sampler2D tw_BaseTexture;
in vec4 v_colour;
in vec2 v_texcoord;
out vec4 o_colour;
void main() {
  vec4 c = texture(tw_BaseTexture, v_texcoord) * v_colour;
  o_colour = vec4(clamp(c.rgb + vec3(Position), 0.0, 1.0), c.a);
}
)";

const char kClipPixel[] = R"(#version 330 core
layout(std140) uniform ClipUniforms { vec4 u_rect; };
uniform sampler2D tw_BaseTexture;
uniform sampler2D u_mask;
in vec4 v_colour;
in vec2 v_texcoord;
in vec2 v_room;
out vec4 o_colour;
void main() {
  vec4 c = texture(tw_BaseTexture, v_texcoord) * v_colour;
  vec2 edge = 0.5 / vec2(textureSize(u_mask, 0));
  vec2 uv = clamp((v_room - u_rect.xy) / max(u_rect.zw, vec2(1e-6)), edge, vec2(1.0) - edge);
  o_colour = vec4(c.rgb, c.a * texture(u_mask, uv).a);
}
)";

// The blender's 8-bit source-over: src * a / 255 and dst * (255 - a) / 255, each rounded to
// the nearest integer (never a tie: 255 is odd), added. Integer-valued floats hold it exactly.
const char kStripesUnderPixel[] = R"(#version 330 core
layout(std140) uniform StripesUniforms { vec4 u_place; vec4 u_origin; };
uniform sampler2D tw_BaseTexture;
uniform sampler2D u_tile;
in vec4 v_colour;
in vec2 v_texcoord;
in vec2 v_room;
out vec4 o_colour;
void main() {
  vec4 under = texture(tw_BaseTexture, v_texcoord) * v_colour;
  ivec2 size = ivec2(u_place.zw);
  ivec2 p = ivec2(floor(v_room - u_place.xy)) % size;
  p += size * ivec2(lessThan(p, ivec2(0)));
  vec4 over = texelFetch(u_tile, ivec2(floor(u_origin.xy * vec2(textureSize(u_tile, 0)) + 0.5)) + p, 0);
  vec4 d = floor(under * 255.0 + 0.5);
  vec4 s = floor(over * 255.0 + 0.5);
  o_colour = (floor(s * s.a / 255.0 + 0.5) + floor(d * (255.0 - s.a) / 255.0 + 0.5)) / 255.0;
}
)";

Shader Make(int index, const char* name, const char* vertex, const char* pixel) {
  Shader s;
  s.index = index;
  s.name = name;
  s.vertexSource = vertex;
  s.fragmentSource = pixel;
  s.attributes = {"POSITION", "COLOR", "TEXCOORD"};
  return s;
}

}  // namespace

std::vector<Shader> BuildShaders() {
  return {
      Make(0, "shd_bright_sprite", kVertex, kBrightnessPixel),
      Make(1, "shd_bright_shape", kVertex, kBrightnessPixel),
      Make(2, "shd_spare", kVertex, kBrightnessPixel),
      Make(3, "shd_clip", kVertex, kClipPixel),
      Make(4, "shd_clip_outline", kVertex, kClipPixel),
      Make(5, "shd_stripes_under", kVertex, kStripesUnderPixel),
  };
}

}  // namespace gamemedia
