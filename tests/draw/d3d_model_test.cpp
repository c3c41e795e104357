// Legacy 3D models: the model table, the text form written to files and buffers and read
// back (with every count checked against the text present), and the cached draw that
// re-colours only the vertices that took the draw colour.
#include <string>
#include <vector>

#include "draw/d3d_model.h"
#include "draw_families.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/loadsave.h"
#include "gfx/texture.h"
#include "legacy3d_fixture.h"
#include "support/test_support.h"

namespace drawtest {
namespace {

class D3DModelTest : public Legacy3DTest {
protected:
  void SetUp() override {
    Legacy3DTest::SetUp();
    LoadSave_Reset();
    LoadSave_SetSaveDirectory(dir_.path() + "/");
  }
  void TearDown() override {
    D3DModel_FreeAll();
    LoadSave_Reset();
    Legacy3DTest::TearDown();
  }

  int32_t Create() { return int32_t(D3DReal("d3d_model_create", {})); }
  // A builtin taking the model and a file name.
  double WithName(const char* builtin, int32_t model, const std::string& name) {
    std::vector<RValue> args(2);
    RValue_MakeReal(&args[0], model);
    RValue_MakeString(&args[1], name.c_str());
    RValue r = testsupport::CallBuiltin(builtin, args);
    const double d = r.Kind() == VALUE_NUMBER ? r.real : -1.0;
    RValue_Free(&r);
    for (RValue& a : args) RValue_Free(&a);
    return d;
  }
  std::string File(const std::string& name) const { return testsupport::ReadFile(dir_.file(name)); }
  int32_t FromText(const std::string& text) {
    const int32_t m = Create();
    D3DModel_FromText(m, text.data(), text.size());
    return m;
  }
  // The colours of the vertices the model draws with, texture -1 at the origin.
  std::vector<uint32_t> DrawnColours(int32_t model) {
    D3D("d3d_model_draw", {double(model), 0, 0, 0, -1});
    std::vector<uint32_t> out;
    for (const Draw3D& d : Draws3D())
      for (const GRVertex3D& v : d.vertices) out.push_back(v.colour);
    return out;
  }

  testsupport::TempDir dir_;
};

// A triangle list begun and one vertex of its own colour.
int32_t OneVertexModel() {
  const int32_t m = int32_t(D3DReal("d3d_model_create", {}));
  D3D("d3d_model_primitive_begin", {double(m), 4});
  D3D("d3d_model_vertex_colour", {double(m), 1, 2, 3, 255, 1});
  return m;
}

TEST_F(D3DModelTest, SavingWritesTheFormatNumberTheCountAndOneLinePerCommand) {
  const int32_t m = OneVertexModel();
  WithName("d3d_model_save", m, "models/one.d3d");
  const std::string pad0 = "     0.0000";
  std::string line3 = "0     4.0000", line4 = "3     1.0000     2.0000     3.0000   255.0000     1.0000";
  for (int i = 0; i < 9; ++i) line3 += pad0;
  for (int i = 0; i < 5; ++i) line4 += pad0;
  EXPECT_EQ(File("models/one.d3d"), "100\r\n2\r\n" + line3 + "\r\n" + line4 + "\r\n");

  // A buffer gets the unpadded lines, each ending in LF and a NUL byte, and its position
  // goes back to the start.
  auto* b = new Buffer_Standard(16, buffer_grow, 1);
  const int buffer = Buffer_Store(b);
  b->WriteString("xy");
  D3D("d3d_model_save_buffer", {double(m), double(buffer)});
  const std::string expected = std::string("xy\0", 3) + "100\n" + std::string(1, '\0') + "2\n" +
                               std::string(1, '\0') +
                               "0 4.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000\n" +
                               std::string(1, '\0') +
                               "3 1.0000 2.0000 3.0000 255.0000 1.0000 0.0000 0.0000 0.0000 0.0000 0.0000\n" +
                               std::string(1, '\0');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data), size_t(b->usedSize)), expected);
  EXPECT_EQ(b->position, 0);
  // Read back from the buffer's data start, whatever its position.
  const int32_t copy = Create();
  D3D("d3d_model_load_buffer", {double(copy), double(buffer)});
  EXPECT_EQ(D3DModel_CommandCount(copy), 0);  // "xy" is not the format number
  Buffer_FreeSlot(buffer);
}

TEST_F(D3DModelTest, ReadingTakesOnlyTheCommandsReallyPresent) {
  struct Case {
    const char* name;
    std::string text;
    int32_t commands;
    std::string rewritten;  // the buffer form of what was read ("" to skip)
  };
  const std::string zeros = " 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000";
  const std::vector<Case> cases = {
      {"file form", "100\r\n1\r\n2     1.0000     2.0000     3.0000\r\n", 1, "100\n1\n2 1.0000 2.0000 3.0000" + zeros + "\n"},
      {"NUL separators, last line unterminated", std::string("100\0" "1\0" "2 1 2 3", 13), 1, ""},
      {"trailing space on the format line", "100 \n1\n2 1 2 3\n", 0, ""},
      {"leading zero on the format line", "0100\n1\n2 1 2 3\n", 0, ""},
      {"huge count, one line", "100\n2147483647\n2 1 2 3\n", 1, ""},
      {"count beyond long", "100\n99999999999999999999999\n2 1 2 3\n", 1, ""},
      {"negative count", "100\n-5\n2 1 2 3\n", 0, ""},
      {"no count", "100\n", 0, ""},
      // A short line keeps what the line before it read.
      {"short line", "100\n2\n2 1 2 3\n2 9\n", 2,
       "100\n2\n2 1.0000 2.0000 3.0000" + zeros + "\n2 9.0000 2.0000 3.0000" + zeros + "\n"},
      // Int fields are truncated; unknown types stay in the model.
      {"int fields and unknown types", "100\n2\n13 0 0 0 1 1 1 1 1 7.9\n99\n", 2,
       "100\n2\n13 0.0000 0.0000 0.0000 1.0000 1.0000 1.0000 1.0000 1.0000 7.0000 0.0000\n"
       "99 0.0000 0.0000 0.0000 1.0000 1.0000 1.0000 1.0000 1.0000 7.9000 0.0000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t m = FromText(c.text);
    EXPECT_EQ(D3DModel_CommandCount(m), c.commands);
    if (!c.rewritten.empty()) {
      EXPECT_EQ(D3DModel_ToText(m, false), c.rewritten);
    }
  }
}

TEST_F(D3DModelTest, ASavedModelLoadsWithItsValuesRoundedToFourDecimals) {
  const int32_t m = Create();
  D3D("d3d_model_cylinder", {double(m), 0, 0, 0, 10, 10, 5, 2, 1, 1, 24});
  D3D("d3d_model_vertex", {double(m), 0.123456, -7.5, 1e6});
  WithName("d3d_model_save", m, "round.d3d");
  const int32_t loaded = Create();
  EXPECT_EQ(WithName("d3d_model_load", loaded, "round.d3d"), 1.0);
  EXPECT_EQ(D3DModel_ToText(loaded, false),
            "100\n2\n11 0.0000 0.0000 0.0000 10.0000 10.0000 5.0000 2.0000 1.0000 1.0000 24.0000\n"
            "2 0.1235 -7.5000 1000000.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000\n");
  // A name found nowhere keeps the model as it was.
  EXPECT_EQ(WithName("d3d_model_load", loaded, "missing.d3d"), 0.0);
  EXPECT_EQ(D3DModel_CommandCount(loaded), 2);
}

TEST_F(D3DModelTest, TheTableReusesTheLowestFreeSlot) {
  EXPECT_EQ(Create(), 0);
  EXPECT_EQ(Create(), 1);
  EXPECT_EQ(Create(), 2);
  D3D("d3d_model_destroy", {1});
  EXPECT_EQ(D3DModel_CommandCount(1), -1);
  D3D("d3d_model_vertex", {1, 0, 0, 0});  // an invalid model is ignored
  EXPECT_EQ(Create(), 1);
  EXPECT_EQ(D3DModel_CommandCount(1), 0);
}

TEST_F(D3DModelTest, ADrawColourChangeRecoloursOnlyTheVerticesThatTookIt) {
  const int32_t m = Create();
  D3D("d3d_model_primitive_begin", {double(m), 4});
  D3D("d3d_model_vertex", {double(m), 0, 0, 0});
  D3D("d3d_model_vertex_colour", {double(m), 1, 0, 0, 0x00ff00, 1});
  D3D("d3d_model_vertex", {double(m), 0, 1, 0});
  D3D("d3d_model_primitive_end", {double(m)});
  EXPECT_EQ(DrawnColours(m), (std::vector<uint32_t>{0xff0000feu, 0xff00ff01u, 0xff0000feu}));
  GR_Draw_SetColour(0xff0000);
  EXPECT_EQ(DrawnColours(m), (std::vector<uint32_t>{0xffff0000u, 0xff00ff01u, 0xffff0000u}));
  EXPECT_EQ(D3DModel_BatchCount(m), 1);

  // A model of its own colours only draws the same whatever the draw colour.
  const int32_t own = Create();
  D3D("d3d_model_primitive_begin", {double(own), 2});
  D3D("d3d_model_vertex_colour", {double(own), 0, 0, 0, 0xfe, 1});
  D3D("d3d_model_vertex_colour", {double(own), 1, 0, 0, 0xfe, 1});
  D3D("d3d_model_primitive_end", {double(own)});
  GR_Draw_SetColour(0x0000fe);
  EXPECT_EQ(DrawnColours(own), (std::vector<uint32_t>{0xff0000ffu, 0xff0000ffu}));
  GR_Draw_SetColour(0x00ff00);
  EXPECT_EQ(DrawnColours(own), (std::vector<uint32_t>{0xff0000ffu, 0xff0000ffu}));
}

TEST_F(D3DModelTest, EachTextureHasItsOwnBatchAndAClearedModelDrawsNothing) {
  const int32_t m = Create();
  D3D("d3d_model_block", {double(m), 0, 0, 0, 1, 1, 1, 1, 1});
  EXPECT_EQ(DrawnColours(m).size(), 36u);
  const uint32_t pixel = 0xffffffffu;
  const int texture = GR_Texture_Create(1, 1, &pixel, 4);
  ASSERT_GE(texture, 0);
  D3D("d3d_model_draw", {double(m), 5, 0, 0, double(texture)});
  const std::vector<Draw3D> textured = Draws3D();
  ASSERT_EQ(textured.size(), 1u);
  EXPECT_EQ(D3DModel_BatchCount(m), 2);
  // Commands recorded after a texture was first drawn are not in its batch.
  D3D("d3d_model_wall", {double(m), 0, 0, 0, 1, 0, 1, 1, 1});
  EXPECT_EQ(DrawnColours(m).size(), 36u);
  // A freed texture id forces a rebuild, which reports the texture that is not there.
  GR_Texture_Free(texture);
  D3D("d3d_model_draw", {double(m), 0, 0, 0, double(texture)});
  EXPECT_TRUE(Draws3D().empty());
  EXPECT_EQ(ErrorLog::fatal, 1);
  EXPECT_EQ(D3DModel_BatchCount(m), 1);
  D3D("d3d_model_clear", {double(m)});
  EXPECT_EQ(D3DModel_BatchCount(m), 0);
  EXPECT_TRUE(DrawnColours(m).empty());
}

// The model draws where it is told, and the world transform is left as it was.
TEST_F(D3DModelTest, DrawingMovesTheWorldOnlyForTheModel) {
  const int32_t m = OneVertexModel();
  D3D("d3d_model_primitive_end", {double(m)});
  D3D("d3d_transform_set_scaling", {2, 2, 2});
  const std::vector<double> before = Reals(Call("matrix_get", {2}));
  D3D("d3d_model_draw", {double(m), 10, 20, 30, -1});
  EXPECT_EQ(Reals(Call("matrix_get", {2})), before);
}

}  // namespace
}  // namespace drawtest
