// Stand-in media until the media module is part of the build: silent sounds in the game's
// audio groups, the game's four fonts as DejaVu faces at their sizes, and pass-through
// shaders that declare the uniform and sampler names the game's code looks up. The media
// module replaces this file (gamemedia::BuildSounds, FontSpecs and BuildShaders).
#include <string>

#include "media.h"

namespace gamemedia {

namespace {

constexpr int kSoundCount = 31;
constexpr int kLastMusic = 15;  // sounds 0 .. 15 are music (group 1), the rest effects (group 2)

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// 0.1 s of silence: 22050 Hz, mono, 16-bit PCM.
std::vector<uint8_t> SilentWave() {
  constexpr uint32_t kRate = 22050, kSamples = kRate / 10;
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  PutU32(out, 36 + kSamples * 2);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(out, 16);
  PutU16(out, 1);          // PCM
  PutU16(out, 1);          // channels
  PutU32(out, kRate);
  PutU32(out, kRate * 2);  // bytes a second
  PutU16(out, 2);          // block align
  PutU16(out, 16);         // bits a sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutU32(out, kSamples * 2);
  out.resize(out.size() + kSamples * 2, 0);
  return out;
}

const char* kVertex = R"(#version 330 core
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
layout(std140) uniform tw_VertexUniforms { mat4 tw_Matrices[5]; };
out vec4 v_colour;
out vec2 v_uv;
out vec2 v_room;
void main() {
  gl_Position = vec4(in_POSITION0, 1.0) * tw_Matrices[4];
  v_colour = in_COLOR0;
  v_uv = in_TEXCOORD0;
  v_room = in_POSITION0.xy;
}
)";

const char* kBrightness = R"(#version 330 core
in vec4 v_colour;
in vec2 v_uv;
in vec2 v_room;
layout(std140) uniform BrightnessUniforms { float Position; };
uniform sampler2D sampler__tw_BaseTexture;
out vec4 fragColour;
void main() {
  vec4 c = texture(sampler__tw_BaseTexture, v_uv) * v_colour;
  fragColour = vec4(clamp(c.rgb + Position, 0.0, 1.0), c.a);
}
)";

const char* kClip = R"(#version 330 core
in vec4 v_colour;
in vec2 v_uv;
in vec2 v_room;
layout(std140) uniform ClipUniforms { vec4 u_rect; };
uniform sampler2D sampler__tw_BaseTexture;
uniform sampler2D u_mask;
out vec4 fragColour;
void main() {
  vec2 at = clamp((v_room - u_rect.xy) / max(u_rect.zw, vec2(1.0)), 0.0, 1.0);
  vec4 c = texture(sampler__tw_BaseTexture, v_uv) * v_colour;
  fragColour = vec4(c.rgb, c.a * texture(u_mask, at).a);
}
)";

}  // namespace

std::vector<Sound> BuildSounds() {
  std::vector<Sound> sounds(kSoundCount);
  const std::vector<uint8_t> silence = SilentWave();
  for (int i = 0; i < kSoundCount; ++i) {
    Sound& s = sounds[size_t(i)];
    s.index = i;
    s.name = "snd_" + std::to_string(i);
    s.group = i <= kLastMusic ? 1 : 2;
    s.kind = 0;
    s.fileType = ".wav";
    s.file = silence;
  }
  return sounds;
}

std::vector<Font> FontSpecs() {
  const std::string dir = "/usr/share/fonts/truetype/dejavu/";
  return {
      {0, "fnt_gui", dir + "DejaVuSans-Bold.ttf", "DejaVu Sans", 20, true, false, 32, 255},
      {1, "fnt_small", dir + "DejaVuSans.ttf", "DejaVu Sans", 15, false, false, 32, 255},
      {2, "fnt_keycap", dir + "DejaVuSansCondensed.ttf", "DejaVu Sans Condensed", 11, false, false, 32, 255},
      {3, "fnt_text", dir + "DejaVuSans.ttf", "DejaVu Sans", 20, false, false, 32, 255},
  };
}

std::vector<Shader> BuildShaders() {
  const std::vector<std::string> attributes = {"POSITION", "COLOR", "TEXCOORD"};
  return {
      {0, "shd_bright_sprite", kVertex, kBrightness, attributes},
      {1, "shd_bright_shape", kVertex, kBrightness, attributes},
      {2, "shd_spare", kVertex, kBrightness, attributes},
      {3, "shd_clip", kVertex, kClip, attributes},
      {4, "shd_clip_outline", kVertex, kClip, attributes},
  };
}

}  // namespace gamemedia
