// The game's shaders on the real device: they compile and link, the game's code finds its
// uniforms and samplers by name (the clip's in shader 3 serve shader 4 as well), and they
// draw what the game expects: brightness shifts colour within range, the clip keeps only
// what the mask lets through and repeats the mask's edge outside its rectangle.
#include <gtest/gtest.h>

#include "../gfx/gr_fixture.h"
#include "../gfx/shader_fixture.h"
#include "datafile/shader_blob.h"
#include "gfx/gr_targets.h"
#include "gfx/shader.h"
#include "gfx/shader_device.h"
#include "media/media.h"

namespace {

class GameShaders : public GrDeviceTest {
protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    Shaders_Free();
    shaders_ = gamemedia::BuildShaders();
    datafile::DataFileWriter w;
    for (const gamemedia::Shader& s : shaders_) {
      datafile::ShaderEntry e;
      e.name = s.name;
      e.vertex = s.vertexSource;
      e.pixel = s.fragmentSource;
      e.attributes = s.attributes;
      datafile::AddShader(w, e);
    }
    ASSERT_TRUE(shadertest::LoadShaders(w, &chunk_));
  }
  void TearDown() override {
    Shader_Reset();
    Shaders_Free();
    for (D3DTexture* t : textures_) GR_D3D_FreeTexture(t);
    GrDeviceTest::TearDown();
  }

  D3DTexture* Texture(int w, int h, const std::vector<uint32_t>& pixels) {
    D3DTexture* t = GR_D3D_CreateTexture(w, h, 1, 0, 6);
    GR_D3D_UpdateTexture(t, w, h, pixels.data());
    textures_.push_back(t);
    return t;
  }
  // A textured rectangle in room pixels, the whole texture over it.
  void Quad(D3DTexture* t, float x0, float y0, float x1, float y1, uint32_t colour) {
    auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, t, 24, 6));
    v[0] = {0, 0, colour, x0, y0, 0};
    v[1] = {1, 0, colour, x1, y0, 0};
    v[2] = {1, 1, colour, x1, y1, 0};
    v[3] = {1, 1, colour, x1, y1, 0};
    v[4] = {0, 1, colour, x0, y1, 0};
    v[5] = {0, 0, colour, x0, y0, 0};
  }
  // As the uniform builtins do: what is queued is drawn with the values it was queued under.
  static void SetFloats(int shader, const char* name, std::vector<double> values) {
    GR_Batch_Flush();
    values.resize(4, 0.0);
    const int handle = Shader_GetUniform(Shader_Get(shader), name);
    GR_D3D_SetUniformF(handle, 4, values[0], values[1], values[2], values[3]);
  }

  std::vector<gamemedia::Shader> shaders_;
  std::vector<D3DTexture*> textures_;
  shadertest::LoadedChunk chunk_;
};

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

}  // namespace

TEST_F(GameShaders, CompileWithTheNamesTheGameLooksUp) {
  ASSERT_EQ(6u, shaders_.size());
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const gamemedia::Shader& s = shaders_[static_cast<size_t>(i)];
    EXPECT_EQ(i, s.index);
    EXPECT_EQ(0u, s.name.rfind("shd_", 0));
    EXPECT_EQ((std::vector<std::string>{"POSITION", "COLOR", "TEXCOORD"}), s.attributes);
    // The vertex program takes the three inputs of the sprite vertex.
    std::string error;
    const std::vector<uint8_t> blob = datafile::BuildProgramBlob(s.vertexSource, true, &error);
    ASSERT_FALSE(blob.empty()) << error;
    ShaderReflection r;
    ASSERT_TRUE(Shader_ParseBlob(blob.data(), blob.size(), &r));
    ASSERT_EQ(3u, r.inputs.size());
    EXPECT_EQ("POSITION", r.inputs[0].name);
    EXPECT_EQ("COLOR", r.inputs[1].name);
    EXPECT_EQ("TEXCOORD", r.inputs[2].name);
    EXPECT_FALSE(datafile::BuildProgramBlob(s.fragmentSource, false, &error).empty()) << error;

    Shader* loaded = Shader_Get(i);
    ASSERT_NE(nullptr, loaded);
    ASSERT_FALSE(loaded->hasError) << loaded->errorText;
    EXPECT_EQ(s.name, loaded->name);
    EXPECT_GE(loaded->matricesHandle, 0);
    EXPECT_GE(loaded->baseTextureSampler, 0);
  }
  for (int i : {0, 1, 2}) EXPECT_GE(Shader_GetUniform(Shader_Get(i), "Position"), 0) << i;
  // The game looks the clip's handles up in shader 3 and uses them while 4 is set.
  EXPECT_EQ(shaders_[3].vertexSource, shaders_[4].vertexSource);
  EXPECT_EQ(shaders_[3].fragmentSource, shaders_[4].fragmentSource);
  const int rect = Shader_GetUniform(Shader_Get(3), "u_rect");
  const int mask = Shader_GetSamplerIndex(Shader_Get(3), "u_mask");
  EXPECT_GE(rect, 0);
  EXPECT_GE(mask, 0);
  EXPECT_NE(mask, Shader_Get(3)->baseTextureSampler);
  EXPECT_EQ(rect, Shader_GetUniform(Shader_Get(4), "u_rect"));
  EXPECT_EQ(mask, Shader_GetSamplerIndex(Shader_Get(4), "u_mask"));
  // The stripes under the checker board.
  EXPECT_GE(Shader_GetUniform(Shader_Get(5), "u_place"), 0);
  EXPECT_GE(Shader_GetUniform(Shader_Get(5), "u_origin"), 0);
  const int tile = Shader_GetSamplerIndex(Shader_Get(5), "u_tile");
  EXPECT_GE(tile, 0);
  EXPECT_NE(tile, Shader_Get(5)->baseTextureSampler);
}

TEST_F(GameShaders, BrightnessShiftsColourWithinRange) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* white = Texture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
  GR_Clear(0xFF000000u, 1.0f, 0, 7);
  struct Case {
    int shader;
    double brightness;
    float x;
    uint32_t grey;  // expected, from vertex grey 0x80 (0.502)
  };
  const Case cases[] = {{0, 0.0, 0, 0x80}, {0, 0.2, 16, 0xB3}, {1, -0.6, 32, 0x00}, {1, 0.8, 48, 0xFF}};
  for (const Case& c : cases) {
    Shader_Set(c.shader);
    SetFloats(c.shader, "Position", {c.brightness});
    Quad(white, c.x, 0, c.x + 16, 48, 0xFF808080u);
  }
  Shader_Reset();
  GR_Batch_Flush();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const uint32_t p = ScreenPixel(static_cast<int>(c.x) + 8, 24);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(c.grey, Channel(p, shift), 1u);
    EXPECT_EQ(0xFFu, Channel(p, 24));
  }
}

TEST_F(GameShaders, ClipKeepsWhatTheMaskLetsThroughAndRepeatsItsEdge) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* white = Texture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
  // Left half clear, right half opaque, sampled smoothly and wrapping: the shader, not the
  // sampler, must keep the lookup inside the mask.
  D3DTexture* mask = Texture(4, 1, {0x00FFFFFFu, 0x00FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
  GR_Clear(0xFF000000u, 1.0f, 0, 7);
  for (int shader : {3, 4}) {
    const float top = shader == 3 ? 0.0f : 24.0f;
    Shader_Set(shader);
    const int slot = Shader_GetSamplerIndex(Shader_Get(3), "u_mask");
    GR_D3D_SetTexture(slot, mask);
    GR_State_SetRepeatExt(slot, true);
    GR_State_SetInterpolationExt(slot, true);
    SetFloats(3, "u_rect", {16, top, 32, 24});  // the handle of shader 3, used with either
    Quad(white, 0, top, 64, top + 24, 0xFFFFFFFFu);
  }
  Shader_Reset();
  GR_Batch_Flush();
  for (int y : {10, 34}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(0xFF000000u, ScreenPixel(2, y)) << "left of the rectangle: the mask's left edge";
    EXPECT_EQ(0xFF000000u, ScreenPixel(20, y)) << "the mask's clear half";
    EXPECT_EQ(0xFFFFFFFFu, ScreenPixel(44, y)) << "the mask's opaque half";
    EXPECT_EQ(0xFFFFFFFFu, ScreenPixel(60, y)) << "right of the rectangle: the mask's right edge";
  }
}

TEST_F(GameShaders, UntexturedShapesDrawUnderTheSpriteShadersInTheirOwnColour) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  GR_Clear(0xFF000000u, 1.0f, 0, 7);
  // The shape shader brightens, as on a sprite; the clip shader (whole mask opaque) keeps
  // the shape's colour as it is.
  D3DTexture* opaque = Texture(1, 1, {0xFFFFFFFFu});
  Shader_Set(1);
  SetFloats(1, "Position", {0.2});
  Rect(0, 0, 16, 48, 0xFF808080u);
  Shader_Set(3);
  GR_D3D_SetTexture(Shader_GetSamplerIndex(Shader_Get(3), "u_mask"), opaque);
  SetFloats(3, "u_rect", {0, 0, 64, 48});
  Rect(32, 0, 48, 48, 0xFF606060u);
  Shader_Reset();
  GR_Batch_Flush();
  const uint32_t grey = ScreenPixel(8, 24);
  for (int shift : {0, 8, 16}) EXPECT_NEAR(0xB3u, Channel(grey, shift), 1u);
  EXPECT_EQ(0xFF606060u, ScreenPixel(40, 24));
}
