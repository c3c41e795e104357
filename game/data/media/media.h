// The game's sounds, fonts and shaders, made at build time: sounds synthesised and
// encoded (Ogg Vorbis or WAVE), fonts named by face and size for the writer's rasteriser,
// shader programs as GLSL with the uniform and sampler names the game's code looks up.
// Deterministic: the same bytes on every build.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gamemedia {

struct Sound {
  int index = -1;           // the sound index the game's code uses (0 .. 30)
  std::string name;         // "snd_..." (unique)
  int group = 0;            // audio group: 1 music, 2 effects ("audiogroup<n>.dat")
  int kind = 0;             // the SOND storage kind: 0 WAVE, 102 Ogg kept compressed
  std::string fileType;     // ".wav" or ".ogg"
  float volume = 1.0f;
  std::vector<uint8_t> file;  // the whole encoded file (RIFF WAVE or Ogg Vorbis)
};
// Every sound 0 .. 30 in index order.
std::vector<Sound> BuildSounds();

struct Font {
  int index = -1;           // 0 .. 3
  std::string name;         // "fnt_..."
  std::string faceFile;     // absolute path of the TrueType face (Debian's DejaVu fonts)
  std::string displayName;  // the face's name as the FONT record shows it
  int sizePx = 12;
  bool bold = false, italic = false;
  int firstChar = 32, lastChar = 255;
};
// Fonts 0 .. 3 in index order.
std::vector<Font> FontTable();

struct Shader {
  int index = -1;              // 0 .. 4
  std::string name;            // "shd_..."
  // GLSL 330 core, written to the writer's program-blob conventions (uniform blocks for
  // the float uniforms, `uniform sampler2D` samplers, inputs in_POSITION0, in_COLOR0,
  // in_TEXCOORD0); the blob's reflection header is derived from the source, so the names
  // the game's code looks up ("Position", "u_mask", "u_rect") are the names declared here.
  std::string vertexSource;
  std::string fragmentSource;
  std::vector<std::string> attributes;  // semantics in order: "POSITION", "COLOR", "TEXCOORD"
};
// Shaders 0 .. 4 in index order.
std::vector<Shader> BuildShaders();

}  // namespace gamemedia
