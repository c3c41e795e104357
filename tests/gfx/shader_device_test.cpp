// Program blobs and device shaders: the blob layout the writer makes and the runner reads,
// name look-ups, uniform storage rules and input layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "datafile/shader_blob.h"
#include "gfx/gfx_services.h"
#include "gr_fixture.h"
#include "gfx/shader.h"
#include "gfx/shader_device.h"
#include "shader_fixture.h"

namespace {

using namespace shadertest;

const ShaderReflection::Uniform* FindUniform(const ShaderReflection& r, const char* name) {
  for (const auto& u : r.uniforms)
    if (u.name == name) return &u;
  return nullptr;
}

TEST(ShaderBlob, Std140LayoutRoundTrips) {
  const std::string src = R"(
    layout(std140) uniform Block {
      float a;            // 0
      vec3 b;             // 16
      float c;            // 28: packs after a vec3
      vec2 pairs[3];      // 32, stride 16
      row_major mat4 m;   // 80
      int i[2];           // 144, stride 16
    } inst;
    uniform sampler2D tex0;
    uniform sampler2D tex1;
    in vec3 in_POSITION0;
    in vec2 in_TEXCOORD1;
    // in vec4 in_COLOR0;  (a comment, not an input)
  )";
  std::string error;
  std::vector<uint8_t> blob = datafile::BuildProgramBlob(src, true, &error);
  ASSERT_FALSE(blob.empty()) << error;
  ShaderReflection r;
  ASSERT_TRUE(Shader_ParseBlob(blob.data(), blob.size(), &r));
  ASSERT_EQ(1u, r.buffers.size());
  EXPECT_EQ("Block", r.buffers[0].name);
  EXPECT_EQ(176u, r.buffers[0].size);
  struct Case { const char* name; uint32_t offset, size, cls, columns, rows, elements; };
  const Case cases[] = {
      {"a", 0, 4, datafile::kUniformFloat, 1, 1, 0},
      {"b", 16, 12, datafile::kUniformFloat, 3, 1, 0},
      {"c", 28, 4, datafile::kUniformFloat, 1, 1, 0},
      {"pairs", 32, 48, datafile::kUniformFloat, 2, 1, 3},
      {"m", 80, 64, datafile::kUniformFloatMatrix, 4, 4, 0},
      {"i", 144, 32, datafile::kUniformInt, 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* u = FindUniform(r, c.name);
    ASSERT_NE(nullptr, u);
    EXPECT_EQ(c.offset, u->offset);
    EXPECT_EQ(c.size, u->size);
    EXPECT_EQ(c.cls, u->cls);
    EXPECT_EQ(c.columns, u->columns);
    EXPECT_EQ(c.rows, u->rows);
    EXPECT_EQ(c.elements, u->elements);
  }
  ASSERT_EQ(2u, r.samplers.size());
  EXPECT_EQ("tex1", r.samplers[1].name);
  EXPECT_EQ(1u, r.samplers[1].slot);
  ASSERT_EQ(2u, r.inputs.size());
  EXPECT_EQ("TEXCOORD", r.inputs[1].name);
  EXPECT_EQ(1u, r.inputs[1].index);
  EXPECT_EQ(src, r.source);
}

TEST(ShaderBlob, DamagedBlobsAreRefused) {
  std::string error;
  std::vector<uint8_t> blob = datafile::BuildProgramBlob(kPixel, false, &error);
  ASSERT_FALSE(blob.empty());
  ShaderReflection r;
  // Cut anywhere before the end of the source: some table, name or the source leaves it.
  for (size_t cut : {size_t(0), size_t(20), size_t(52), blob.size() / 2, blob.size() - 8})
    EXPECT_FALSE(Shader_ParseBlob(blob.data(), cut, &r)) << cut;
  // A uniform table that claims more entries than there are bytes.
  std::vector<uint8_t> bad = blob;
  const uint32_t huge = 0x10000000u;
  std::memcpy(bad.data() + 8, &huge, 4);
  EXPECT_FALSE(Shader_ParseBlob(bad.data(), bad.size(), &r));
  // A constant buffer slot the device does not have.
  bad = blob;
  uint32_t table = 0;
  std::memcpy(&table, bad.data() + 28, 4);
  const uint32_t slot = 9;
  std::memcpy(bad.data() + table + 4, &slot, 4);
  EXPECT_FALSE(Shader_ParseBlob(bad.data(), bad.size(), &r));
  EXPECT_TRUE(Shader_ParseBlob(blob.data(), blob.size(), &r));
}

TEST(ShaderBlob, UniformShapesOutsideOneToFourAreRefused) {
  std::string error;
  const std::vector<uint8_t> blob = datafile::BuildProgramBlob(kPixel, false, &error);
  ASSERT_FALSE(blob.empty()) << error;
  uint32_t table = 0;
  std::memcpy(&table, blob.data() + 32, 4);
  // Word 5 of a uniform entry is its columns, word 6 its rows.
  struct Case { int word; uint32_t value; bool accepted; };
  const Case cases[] = {{5, 0, false}, {5, 5, false}, {5, 0xffffffffu, false}, {6, 0, false}, {6, 5, false},
                        {5, 4, true},  {6, 4, true}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = blob;
    std::memcpy(bad.data() + table + 4 * c.word, &c.value, 4);
    ShaderReflection r;
    EXPECT_EQ(c.accepted, Shader_ParseBlob(bad.data(), bad.size(), &r)) << "word " << c.word << " = " << c.value;
  }
}

TEST(ShaderBlob, UniformWithoutColumnsTakesItsBytesAsTheyStand) {
  // A record made by hand, not through a blob: the array-of-vectors rule sizes elements
  // by their columns, which must not be 0.
  DeviceShader d;
  d.buffers.resize(1);
  d.buffers[0].size = 48;
  d.buffers[0].cpu.assign(48, 0);
  d.uniforms.push_back({"u_odd", 0, 0, 48, datafile::kUniformFloat, 0, 1, 3});
  const float data[4] = {1, 2, 3, 4};
  GR_D3D_SetUniformData(&d, 0, data, sizeof data);
  float stored[4];
  std::memcpy(stored, d.buffers[0].cpu.data(), sizeof stored);
  EXPECT_EQ(0, std::memcmp(stored, data, sizeof data));
}

TEST(ShaderBlob, InputKindsIgnoreCase) {
  EXPECT_EQ(1, Shader_InputKind("position"));
  EXPECT_EQ(2, Shader_InputKind("Color"));
  EXPECT_EQ(11, Shader_InputKind("POSITIONT"));
  EXPECT_EQ(4, Shader_InputKind("WHATEVER"));
  EXPECT_STREQ("DEPTH", Shader_InputKindName(13));
}

class ShaderDeviceTest : public GrCaptureTest {
protected:
  void SetUp() override {
    GrCaptureTest::SetUp();
    Shaders_Free();
  }
  void TearDown() override {
    Shader_Reset();
    Shaders_Free();
    GfxServices s = Gfx_GetServices();
    s.vertexFormat = GfxServices_Default().vertexFormat;
    Gfx_SetServices(s);
    GrCaptureTest::TearDown();
  }
  Shader* LoadOne(const datafile::ShaderEntry& e) {
    datafile::DataFileWriter w;
    datafile::AddShader(w, e);
    EXPECT_TRUE(LoadShaders(w, &chunk_));
    return Shader_Get(0);
  }
  const uint8_t* UniformBytes(Shader* s, const char* name) {
    DeviceShader* d = GR_D3D_GetShader(s->deviceShader);
    const int h = Shader_GetUniform(s, name);
    if (!d || h < 0) return nullptr;
    return d->buffers[d->uniforms[h].buffer].cpu.data() + d->uniforms[h].offset;
  }
  LoadedChunk chunk_;
};

TEST_F(ShaderDeviceTest, BuiltInNamesAreFoundWithTheirPrefixes) {
  Shader* s = LoadOne(Entry("sh_names"));
  ASSERT_NE(nullptr, s);
  ASSERT_FALSE(s->hasError) << s->errorText;
  EXPECT_GE(s->matricesHandle, 0);
  EXPECT_EQ(0, s->baseTextureSampler);   // declared as sampler__tw_BaseTexture
  EXPECT_GE(Shader_GetUniform(s, "u_hidden"), 0);  // declared _u_hidden
  EXPECT_EQ(-1, Shader_GetUniform(s, "nothing"));
  EXPECT_EQ(-1, s->ambientColourHandle);
  EXPECT_EQ(-1, Shader_GetUniform(nullptr, "u_red"));
}

TEST_F(ShaderDeviceTest, UniformStorageRules) {
  Shader* s = LoadOne(Entry("sh_store"));
  ASSERT_NE(nullptr, s);
  Shader_Set(0);
  const int pairs = Shader_GetUniform(s, "u_pairs");
  // Six floats into a float2[3]: one pair at the start of each 16-byte register.
  const float six[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(GR_D3D_SetUniformFArray(pairs, 6, six));
  float regs[12];
  std::memcpy(regs, UniformBytes(s, "u_pairs"), sizeof regs);
  EXPECT_EQ(1, regs[0]); EXPECT_EQ(2, regs[1]);
  EXPECT_EQ(3, regs[4]); EXPECT_EQ(4, regs[5]);
  EXPECT_EQ(5, regs[8]); EXPECT_EQ(6, regs[9]);
  // Too much data for three registers changes nothing.
  const float eight[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  GR_D3D_SetUniformFArray(pairs, 8, eight);
  std::memcpy(regs, UniformBytes(s, "u_pairs"), sizeof regs);
  EXPECT_EQ(1, regs[0]);

  // Type-1 shaders take float4x4 values transposed; only as many as the uniform holds.
  float m[16 * 6];
  for (int i = 0; i < 16 * 6; ++i) m[i] = float(i);
  EXPECT_TRUE(GR_D3D_SetUniformMatrix(s->matricesHandle, 6, m));
  float stored[16 * 5];
  std::memcpy(stored, UniformBytes(s, "tw_Matrices"), sizeof stored);
  EXPECT_EQ(m[4], stored[1]);     // row 0, column 1 := given row 1, column 0
  EXPECT_EQ(m[1], stored[4]);
  EXPECT_EQ(m[64 + 4], stored[64 + 1]);

  // Bad handles and no current shader write nothing.
  EXPECT_FALSE(GR_D3D_SetUniformF(-1, 1, 1, 0, 0, 0));
  EXPECT_FALSE(GR_D3D_SetUniformF(999, 1, 1, 0, 0, 0));
  Shader_Reset();
  EXPECT_FALSE(GR_D3D_SetUniformF(Shader_GetUniform(s, "u_red"), 1, 1, 0, 0, 0));
}

bool PositionOnly(int, GRVertexFormatInfo* out) {
  *out = GRVertexFormatInfo{};
  out->byteSize = 12;
  out->elementMask = 2;
  out->count = 1;
  out->elements[0] = {0, 3, 1, 0};   // float3 position
  return true;
}

TEST_F(ShaderDeviceTest, InputLayoutsNeedEveryInputTheShaderReads) {
  Shader* s = LoadOne(Entry("sh_layout"));
  ASSERT_NE(nullptr, s);
  DeviceShader* d = GR_D3D_GetShader(s->deviceShader);
  ASSERT_NE(nullptr, d);
  if (!Real()) GTEST_SKIP() << "no drawing device";
  const gpu::LayoutH l16 = Shader_GetInputLayout(d, 16);
  EXPECT_TRUE(l16);
  EXPECT_EQ(l16, Shader_GetInputLayout(d, 16));   // cached
  EXPECT_TRUE(Shader_GetInputLayout(d, 24));
  GfxServices rows = Gfx_GetServices();
  rows.vertexFormat = &PositionOnly;
  Gfx_SetServices(rows);
  EXPECT_FALSE(Shader_GetInputLayout(d, GR_VERTEX_FORMAT_BIT | 1));  // no COLOR to read
  EXPECT_FALSE(Shader_GetInputLayout(d, 20));                         // not a layout
  EXPECT_EQ(4u, d->layoutCache.size());
}

// A loaded shader is checked by linking it, but holds no device program until its first
// draw, which links it again; a shader that is never drawn with costs the driver nothing.
TEST_F(ShaderDeviceTest, AShaderIsLinkedAtLoadAndHeldFromItsFirstDraw) {
  Shader* s = LoadOne(Entry("sh_first_draw"));
  ASSERT_NE(nullptr, s);
  EXPECT_FALSE(s->hasError);
  DeviceShader* d = GR_D3D_GetShader(s->deviceShader);
  ASSERT_NE(nullptr, d);
  EXPECT_FALSE(d->program);
  Shader_Set(0);
  EXPECT_TRUE(Shader_BindForLayout(16));
  EXPECT_TRUE(d->program);
  const gpu::ProgramH first = d->program;
  Shader_BindForLayout(16);
  EXPECT_EQ(first, d->program);  // linked once
  Shader_Reset();
}

TEST_F(ShaderDeviceTest, DeviceLossKeepsUniformValues) {
  Shader* s = LoadOne(Entry("sh_loss"));
  ASSERT_NE(nullptr, s);
  Shader_Set(0);
  const int red = Shader_GetUniform(s, "u_red");
  ASSERT_TRUE(GR_D3D_SetUniformF(red, 1, 0.75, 0, 0, 0));
  GR_D3D_ReleaseShaders();
  DeviceShader* d = GR_D3D_GetShader(s->deviceShader);
  EXPECT_FALSE(d->program);
  GR_D3D_RecreateShaders();
  float v = 0;
  std::memcpy(&v, UniformBytes(s, "u_red"), 4);
  EXPECT_EQ(0.75f, v);
  for (const auto& cb : d->buffers) EXPECT_TRUE(cb.dirty);
  Shader_BindForLayout(16);  // made again, the program is linked at the next draw
  EXPECT_TRUE(d->program);
}

}  // namespace
