// A game shader whose base texture is not its first sampler: the batch binds each draw's
// texture to the sampler the shader reads it from; without a shader it stays on stage 0.
#include "gr_fixture.h"
#include "gfx/gr_targets.h"
#include "gfx/shader.h"
#include "shader_fixture.h"

namespace {

using namespace shadertest;

// Two samplers; the base texture is the second.
const char* kTwoSamplers = R"(#version 330 core
in vec4 v_colour;
uniform sampler2D u_noise;
uniform sampler2D sampler__tw_BaseTexture;
out vec4 fragColour;
void main() {
  fragColour = v_colour * texture(sampler__tw_BaseTexture, vec2(0.5)) + texture(u_noise, vec2(0.5)) * 0.0;
}
)";

class BatchBaseSampler : public GrCaptureTest {
protected:
  void SetUp() override {
    GrCaptureTest::SetUp();
    Shaders_Free();
    page = GR_D3D_CreateTexture(4, 4, 1, 0, 6);
  }
  void TearDown() override {
    Shader_Reset();
    Shaders_Free();
    GR_D3D_UnbindAllTextures();
    GR_D3D_FreeTexture(page);
    GrCaptureTest::TearDown();
  }
  void Triangle() {
    auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, page, 24, 3));
    v[0] = {0, 0, 0xFFFFFFFFu, 0, 0, 0};
    v[1] = {1, 0, 0xFFFFFFFFu, 8, 0, 0};
    v[2] = {0, 1, 0xFFFFFFFFu, 0, 8, 0};
    GR_Batch_Flush();
  }
  D3DTexture* page = nullptr;
  LoadedChunk chunk;
};

TEST_F(BatchBaseSampler, TheTextureGoesToTheShadersBaseSampler) {
  datafile::DataFileWriter w;
  datafile::ShaderEntry e = Entry("sh_two", kVertex, kTwoSamplers);
  datafile::AddShader(w, e);
  ASSERT_TRUE(LoadShaders(w, &chunk));
  Shader* s = Shader_Get(0);
  ASSERT_NE(nullptr, s);
  ASSERT_FALSE(s->hasError) << s->errorText;
  ASSERT_EQ(1, s->baseTextureSampler);
  Shader_Set(0);
  Shader_Apply();
  Triangle();
  EXPECT_EQ(page, GR_D3D_GetTexture(1));
  EXPECT_NE(page, GR_D3D_GetTexture(0));
}

TEST_F(BatchBaseSampler, WithoutAShaderTheTextureStaysOnStageZero) {
  Triangle();
  EXPECT_EQ(page, GR_D3D_GetTexture(0));
}

}  // namespace
