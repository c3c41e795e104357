// Game shaders from the data file: loading SHDR, the shader in use, uniforms reaching the
// drawing, and the shader builtins' errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error_capture.h"
#include "core/rvalue.h"
#include "gfx/shader.h"
#include "gfx/shader_device.h"
#include "gfx/texture.h"
#include "gr_fixture.h"
#include "shader_fixture.h"
#include "support/builtin_call.h"

namespace {

using namespace shadertest;

// These tests pack shader entries into a data file image, load its SHDR chunk into the shader
// table, and drive the result through the script builtins or the functions beneath them. Results
// are read back as screen pixels, logged draws, error texts, or floats in the current shader's
// uniform buffers. The shader table and the shader in use are global, so the fixture empties the
// table around each test, and ids start at 0. A shader has to be current before its stored
// uniforms can be checked.
class ShaderTest : public GrCaptureTest {
protected:
  void SetUp() override {
    GrCaptureTest::SetUp();
    Shaders_Free();
    Function_Free();
    InitShaderFunctions();
  }
  // The reset comes before the table is freed, so no shader is in use when its record goes; the
  // base fixture is torn down last.
  void TearDown() override {
    Shader_Reset();
    Shaders_Free();
    Function_Free();
    GrCaptureTest::TearDown();
  }

  // The assertion returns from this helper only, so a caller continues after a refused load with
  // the failure already recorded.
  void Load(datafile::DataFileWriter& w) { ASSERT_TRUE(LoadShaders(w, &chunk_)); }

  // The argument values are released here after the call, so tests can pass temporaries. The
  // result belongs to the caller, who must free it when it holds a string.
  RValue Call(const char* name, std::vector<RValue> args) {
    RValue result = testsupport::CallBuiltin(name, args);
    for (RValue& a : args) RValue_Free(&a);
    return result;
  }
  static RValue Num(double d) {
    RValue v;
    RValue_MakeReal(&v, d);
    return v;
  }
  static RValue Str(const char* s) {
    RValue v;
    RValue_MakeString(&v, s);
    return v;
  }
  // Each element holds its own index, so a value found later in a uniform buffer tells which
  // element it came from.
  static RValue Array(int n) {
    RValue v;
    RValue_MakeArray(&v);
    for (int i = 0; i < n; ++i) {
      RValue e = Num(i);
      RValue_SetIndexed(&v, &e, i);
    }
    return v;
  }
  // Reads the CPU copy of the buffer, so no draw is needed. `index` counts 4-byte floats from the
  // uniform's start, padding included: `u_pairs` starts at byte 16, so index 4 reads byte 32,
  // which is `u_pairs[1].x`. With no current shader or no such uniform the result is -999, a value
  // no test stores.
  float StoredFloat(const char* name, int index = 0) {
    Shader* s = Shader_Current();
    DeviceShader* d = s ? GR_D3D_GetShader(s->deviceShader) : nullptr;
    const int h = Shader_GetUniform(s, name);
    if (!d || h < 0) return -999;
    float f;
    std::memcpy(&f, d->buffers[d->uniforms[h].buffer].cpu.data() + d->uniforms[h].offset + 4 * index, 4);
    return f;
  }

  LoadedChunk chunk_;
};

TEST_F(ShaderTest, FloatUniformChangesWhatIsDrawn) {
  if (!Real()) GTEST_SKIP() << "no drawing device";
  datafile::DataFileWriter w;
  datafile::AddShader(w, Entry("sh_red"));
  Load(w);
  ASSERT_EQ(0, Shader_Find("sh_red"));
  ASSERT_FALSE(Shader_Get(0)->hasError) << Shader_Get(0)->errorText;

  RValue r = Call("shader_get_uniform", {Num(0), Str("u_red")});
  const double handle = r.real;
  ASSERT_GE(handle, 0);
  Call("shader_set", {Num(0)});
  Call("shader_set_uniform_f", {Num(handle), Num(0.0)});
  Rect(0, 0, 32, 48, 0xFF00FF00u);
  // The first rectangle may still be queued here, yet it must keep red 0; the write may affect
  // only what is drawn after it.
  Call("shader_set_uniform_f", {Num(handle), Num(1.0)});
  Rect(32, 0, 64, 48, 0xFF00FF00u);
  Call("shader_reset", {Num(0)});
  Rect(0, 40, 64, 48, 0xFFFF0000u);   // no shader: the built-in pair draws it as given
  GR_Batch_Flush();

  EXPECT_EQ(0xFF00FF00u, ScreenPixel(10, 10));   // red 0 from the uniform
  EXPECT_EQ(0xFF00FFFFu, ScreenPixel(40, 10));   // red 255 from the uniform
  // Were the game shader still in use with `u_red` at 1, this blue would read 0xFFFF00FF.
  EXPECT_EQ(0xFFFF0000u, ScreenPixel(10, 44));
  // The game shader's draws went through its own program.
  ASSERT_NE(nullptr, log());
  ASSERT_GE(log()->draws.size(), 3u);
  EXPECT_EQ(log()->draws[0].program, log()->draws[1].program);
  EXPECT_NE(log()->draws[0].program, log()->draws.back().program);
}

TEST_F(ShaderTest, TableIdsAndErrorTexts) {
  datafile::DataFileWriter w;
  datafile::AddShader(w, Entry("sh_first"));
  datafile::AddEmptyShaderSlot(w);
  datafile::ShaderEntry vertexFailed;
  vertexFailed.name = "sh_vertex_failed";
  vertexFailed.vertexError = "line 3: syntax error";
  datafile::AddShader(w, vertexFailed);
  datafile::ShaderEntry neither;
  neither.name = "sh_empty";
  datafile::AddShader(w, neither);
  datafile::ShaderEntry badPixel = Entry("sh_bad_pixel");
  badPixel.pixel = "#version 330 core\nout vec4 c;\nvoid main() { c = undefined_thing; }\n";
  datafile::AddShader(w, badPixel);
  Load(w);

  ASSERT_EQ(4, Shader_Count());   // the empty slot makes no record
  // Ids number the records, not the file's slots: this shader is in the third slot but gets id 1.
  EXPECT_EQ(1, Shader_Find("sh_vertex_failed"));
  EXPECT_FALSE(Shader_Get(0)->hasError);
  EXPECT_EQ("line 3: syntax error", Shader_Get(1)->errorText);
  EXPECT_EQ(0, Shader_Get(1)->errorStage);
  EXPECT_EQ("Invalid shader", Shader_Get(2)->errorText);
  // This source fails only when a device compiles it, unlike the two errors above, which come from
  // the file's own contents.
  if (Real()) {
    EXPECT_EQ("Pixel shader not compatible with this device", Shader_Get(3)->errorText);
    EXPECT_EQ(1, Shader_Get(3)->errorStage);
  }
  RValue a = Call("shader_is_compiled", {Num(0)});
  RValue b = Call("shader_is_compiled", {Num(1)});
  EXPECT_EQ(1.0, a.real);
  EXPECT_EQ(0.0, b.real);
  RValue name = Call("shader_get_name", {Num(2)});
  EXPECT_STREQ("sh_empty", RValue_GetCString(&name));
  RValue_Free(&name);
}

TEST_F(ShaderTest, DamagedChunksAreRefused) {
  datafile::DataFileWriter w;
  datafile::AddShader(w, Entry("sh_a"));
  ASSERT_TRUE(FindChunk(w.build(), "SHDR", &chunk_));
  const Chunk whole = chunk_.chunk;
  // The offset table starts at byte 4, so sizes 0 and 2 end before it, and 8 ends right after the
  // single entry's offset.
  for (uint32_t size : {0u, 2u, 8u, 30u}) {
    Chunk cut = whole;
    cut.size = size;
    EXPECT_FALSE(Shader_Load(chunk_.image, cut)) << size;
  }
  // An entry offset that points outside the chunk.
  uint32_t* table = reinterpret_cast<uint32_t*>(chunk_.image.data + whole.offset + 4);
  // The bad offset lies two bytes before the image's end, too near for even one 4-byte word.
  // Putting the old value back and loading again shows that the offset alone caused the refusal.
  const uint32_t saved = *table;
  *table = chunk_.image.size - 2;
  EXPECT_FALSE(Shader_Load(chunk_.image, whole));
  *table = saved;
  EXPECT_TRUE(Shader_Load(chunk_.image, whole));
}

TEST_F(ShaderTest, BadHandlesReportAndChangeNothing) {
  datafile::DataFileWriter w;
  datafile::AddShader(w, Entry("sh_only"));
  Load(w);
  ErrorCapture errors;
  Shader_Set(0);
  for (const char* builtin : {"shader_set", "shader_is_compiled", "shader_get_uniform"}) {
    SCOPED_TRACE(builtin);
    // Cleared on each pass, so a builtin that reports nothing can't pass on the previous one's
    // text.
    Error_ResetState();
    std::vector<RValue> args = {Num(7)};
    if (std::string(builtin) == "shader_get_uniform") args.push_back(Str("u_red"));
    RValue r = Call(builtin, args);
    EXPECT_NE(std::string::npos, std::string(Error_LastText()).find("Illegal shader handle"));
    RValue_Free(&r);
  }
  EXPECT_EQ(Shader_Get(0), Shader_Current());   // the bad shader_set left it in use
  EXPECT_TRUE(errors.None());                   // none of them was fatal
  // This builtin does report through the capture, so it has to come after the check that nothing
  // was captured.
  Call("shader_get_name", {Num(9)});
  EXPECT_TRUE(errors.One("Illegal shader index 9"));
}

TEST_F(ShaderTest, PendingAndCurrent) {
  datafile::DataFileWriter w;
  datafile::AddShader(w, Entry("sh_a"));
  datafile::AddShader(w, Entry("sh_b"));
  Load(w);
  RValue cur = Call("shader_current", {});
  EXPECT_EQ(-1.0, cur.real);
  Shader_Set(1);
  cur = Call("shader_current", {});
  EXPECT_EQ(1.0, cur.real);
  EXPECT_EQ(Shader_Get(1), Shader_Current());

  // Setting the shader already in use neither flushes nor re-uploads.
  Rect(0, 0, 4, 4, 0xFFFFFFFFu);
  const uint64_t draws = g_GRBatchStats.drawCalls;
  Shader_Set(1);
  EXPECT_EQ(draws, g_GRBatchStats.drawCalls);
  Shader_Set(-1);   // a change: queued vertices are drawn with the shader they were queued under
  EXPECT_EQ(draws + 1, g_GRBatchStats.drawCalls);
  EXPECT_EQ(nullptr, Shader_Current());

  // A pending shader reaches the device at the next uniform write.
  Shader_SetPending(Shader_Get(0));
  EXPECT_EQ(nullptr, Shader_Current());
  const int h = Shader_GetUniform(Shader_Get(0), "u_red");
  // The count of 2 passed below covers the handle and 0.5; the 7s lie beyond it.
  RValue args[] = {Num(h), Num(0.5), Num(7), Num(7), Num(7), Num(7), Num(7)};
  Shader_SetUniformF(2, args);
  EXPECT_EQ(Shader_Get(0), Shader_Current());
  EXPECT_EQ(0.5f, StoredFloat("u_red"));
}

TEST_F(ShaderTest, UniformBuiltinArguments) {
  datafile::DataFileWriter w;
  datafile::AddShader(w, Entry("sh_a"));
  Load(w);
  Call("shader_set", {Num(0)});
  RValue hr = Call("shader_get_uniform", {Num(0), Str("u_pairs")});
  const double pairs = hr.real;
  // Up to four numbers after the handle; the rest are ignored.
  Call("shader_set_uniform_f", {Num(pairs), Num(1), Num(2), Num(3), Num(4), Num(5), Num(6)});
  EXPECT_EQ(1.0f, StoredFloat("u_pairs", 0));
  EXPECT_EQ(2.0f, StoredFloat("u_pairs", 1));
  // std140 puts array elements 16 bytes apart, so the third number goes to float 4, skipping the
  // padding at 2 and 3. A fifth would land at float 8, which is still 0.
  EXPECT_EQ(3.0f, StoredFloat("u_pairs", 4));
  EXPECT_EQ(4.0f, StoredFloat("u_pairs", 5));
  EXPECT_EQ(0.0f, StoredFloat("u_pairs", 8));

  RValue hm = Call("shader_get_uniform", {Num(0), Str("tw_Matrices")});
  const double matrices = hm.real;
  Error_ResetState();
  {
    ErrorCapture errors;
    // One element short of the 16 that a matrix takes.
    Call("shader_set_uniform_matrix_array", {Num(matrices), Array(15)});
    EXPECT_NE(std::string::npos, std::string(Error_LastText()).find("Illegal array count"));
    Error_ResetState();
    Call("shader_set_uniform_f_array", {Num(pairs), Num(3)});
    EXPECT_NE(std::string::npos, std::string(Error_LastText()).find("Illegal argument type"));
    Error_ResetState();
    Call("shader_set_uniform_f_array", {Num(pairs), Array(0)});
    EXPECT_NE(std::string::npos, std::string(Error_LastText()).find("Illegal array count"));
    EXPECT_TRUE(errors.None());
  }
  // 20 elements: one matrix, transposed for a type-1 shader (element 1 comes from 4).
  Call("shader_set_uniform_matrix_array", {Num(matrices), Array(20)});
  // Slot 4 * r + c receives element 4 * c + r, so slot 1 (r 0, c 1) holds 4 and slot 4 holds 1.
  // Elements 16 to 19 don't fill a second matrix.
  EXPECT_EQ(4.0f, StoredFloat("tw_Matrices", 1));
  EXPECT_EQ(1.0f, StoredFloat("tw_Matrices", 4));
  RValue sup = Call("shaders_are_supported", {});
  EXPECT_EQ(1.0, sup.real);
  RValue texel = Call("texture_get_texel_width", {Num(-1)});
  EXPECT_EQ(1.0, texel.real);
}

TEST_F(ShaderTest, TextureStagesAndTexelSizes) {
  std::vector<uint8_t> pixels(4 * 8 * 4, 0xFF);
  const int id = GR_Texture_Create(4, 8, pixels.data(), pixels.size());
  ASSERT_GE(id, 0);
  RValue w = Call("texture_get_texel_width", {Num(id)});
  RValue h = Call("texture_get_texel_height", {Num(id)});
  EXPECT_EQ(0.25, w.real);
  EXPECT_EQ(0.125, h.real);
  Call("texture_set_stage", {Num(1), Num(id)});
  EXPECT_TRUE(GR_D3D_IsStageBound(1));
  Call("texture_set_stage", {Num(1), Num(123456789)});   // names nothing: left as it was
  EXPECT_TRUE(GR_D3D_IsStageBound(1));
  // Unlike an unknown id, -1 empties the stage, and this is done before the texture is freed.
  Call("texture_set_stage", {Num(1), Num(-1)});
  EXPECT_FALSE(GR_D3D_IsStageBound(1));
  GR_Texture_Free(id);
}

}  // namespace
