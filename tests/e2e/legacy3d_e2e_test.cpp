// Legacy 3D from bytecode in the plain runner, headless on the real device: a model's text
// file as d3d_model_save writes it, a saved and loaded model drawing the same pixels, a
// lit cube read back from a surface, and the light table as a version-2 game reads it.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/shader_blob.h"
#include "support/test_support.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;

using namespace bytecode_e2e::text;

std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t nl; (nl = output.find('\n', from)) != std::string::npos; from = nl + 1)
    lines.push_back(output.substr(from, nl - from));
  return lines;
}

// One instance of an object whose event `kind` runs `code`, in an older game (format 1)
// unless told otherwise.
e2e::RunResult RunEvent(BytecodeGame& g, int kind, const std::string& code, const std::string& home = "",
                        uint32_t major = 1) {
  g.w.gen8().major = major;
  g.w.setVariableCounts(0, 6, 0);
  for (int slot = 0; slot < 6; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
  datafile::ObjectRecord o;
  o.name = "o_3d";
  o.events.push_back({kind, 0, g.Code("gml_Object_o_3d_" + std::to_string(kind), code)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  return g.Run(30000, home);
}

TEST(Legacy3DE2E, SavingAModelWritesItsLinesWithCrLf) {
  BytecodeGame g;
  std::string t;
  t += Store(Call("d3d_model_create", 0), 0);
  t += Drop(CallWith("d3d_model_primitive_begin", {Self(0), I(4)}));
  t += Drop(CallWith("d3d_model_vertex_colour", {Self(0), I(1), I(2), I(3), I(255), I(1)}));
  t += Drop(CallWith("d3d_model_save", {Self(0), S("model.d3d")}));
  t += Drop(CallWith("game_end", {I(0)}));
  testsupport::TempDir home;
  const e2e::RunResult run = RunEvent(g, datafile::kEvCreate, t, home.path());
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  const std::string zero = "     0.0000";
  std::string begin = "0     4.0000", vertex = "3     1.0000     2.0000     3.0000   255.0000     1.0000";
  for (int i = 0; i < 9; ++i) begin += zero;
  for (int i = 0; i < 5; ++i) vertex += zero;
  EXPECT_EQ(testsupport::ReadFile(home.file("Bytecode/model.d3d")), "100\r\n2\r\n" + begin + "\r\n" + vertex + "\r\n");
}

// Draws model `self.slot` into a new 16 x 16 surface cleared to black (kept in self.4) and
// prints three of its pixels.
std::string DrawAndShow(int slot) {
  std::string t;
  t += Store(CallWith("surface_create", {I(16), I(16)}), 4);
  t += Drop(CallWith("surface_set_target", {Self(4)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += Drop(CallWith("d3d_model_draw", {Self(slot), I(0), I(0), I(0), I(-1)}));
  t += Drop(Call("surface_reset_target", 0));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {12, 12}, {14, 1}})
    t += Show(CallWith("surface_getpixel", {Self(4), I(x), I(y)}));
  return t;
}

TEST(Legacy3DE2E, AModelSavedAndLoadedDrawsTheSamePixels) {
  BytecodeGame g;
  std::string t;
  t += Drop(CallWith("draw_set_colour", {I(0x00ffff)}));
  t += Store(Call("d3d_model_create", 0), 0);
  // A triangle of its own colours over the top-left corner and a block in the draw colour.
  t += Drop(CallWith("d3d_model_primitive_begin", {Self(0), I(4)}));
  t += Drop(CallWith("d3d_model_vertex_colour", {Self(0), I(0), I(0), I(0), I(0x0000ff), I(1)}));
  t += Drop(CallWith("d3d_model_vertex_colour", {Self(0), I(16), I(0), I(0), I(0x00ff00), I(1)}));
  t += Drop(CallWith("d3d_model_vertex_colour", {Self(0), I(0), I(16), I(0), I(0xff0000), I(1)}));
  t += Drop(CallWith("d3d_model_primitive_end", {Self(0)}));
  t += Drop(CallWith("d3d_model_block", {Self(0), I(10), I(10), I(0), I(15), I(15), I(1), I(1), I(1)}));
  t += DrawAndShow(0);
  t += Drop(CallWith("d3d_model_save", {Self(0), S("m.d3d")}));
  t += Store(Call("d3d_model_create", 0), 1);
  t += Show(CallWith("d3d_model_load", {Self(1), S("m.d3d")}));
  t += DrawAndShow(1);
  t += Drop(CallWith("game_end", {I(0)}));
  const e2e::RunResult run = RunEvent(g, datafile::kEvDraw, t);
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  // The pixels before the load's "1" and after it.
  const std::vector<std::string> lines = Lines(run.output);
  std::vector<std::string> before, after;
  for (size_t i = 3; i + 3 < lines.size(); ++i)
    if (lines[i] == "1") {
      before.assign(lines.begin() + long(i) - 3, lines.begin() + long(i));
      after.assign(lines.begin() + long(i) + 1, lines.begin() + long(i) + 4);
      break;
    }
  ASSERT_EQ(before.size(), 3u) << run.output;
  EXPECT_EQ(before, after) << run.output;
  // The corner takes the triangle's colours, the block the draw colour (its lowest bit
  // cleared, the mark of a vertex that took it); (14, 1) is outside both.
  EXPECT_EQ(before[1], std::to_string(0x00fffe)) << run.output;
  EXPECT_EQ(before[2], "0") << run.output;
  EXPECT_NE(before[0], "0") << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

// A white cube turned 45 degrees about y shows two faces, left and right of the centre; a
// directional light along x lights the one facing against it.
std::string LitCube(int dx) {
  std::string t;
  t += Store(CallWith("surface_create", {I(64), I(64)}), 4);
  t += Drop(CallWith("surface_set_target", {Self(4)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += Drop(CallWith("draw_set_colour", {I(0xffffff)}));
  t += Drop(Call("d3d_start", 0));
  t += Drop(CallWith("d3d_set_projection_ext",
                     {I(0), I(0), I(-100), I(0), I(0), I(0), I(0), I(1), I(0), I(60), I(1), I(1), I(1000)}));
  t += Drop(CallWith("d3d_light_define_ambient", {I(0)}));
  t += Drop(CallWith("d3d_light_define_direction", {I(0), I(dx), I(0), I(0), I(0xffffff)}));
  t += Drop(CallWith("d3d_light_enable", {I(0), I(1)}));
  t += Drop(CallWith("d3d_set_lighting", {I(1)}));
  t += Drop(CallWith("d3d_transform_set_rotation_y", {I(45)}));
  t += Drop(CallWith("d3d_draw_block", {I(-20), I(-20), I(-20), I(20), I(20), I(20), I(-1), I(1), I(1)}));
  t += Drop(Call("d3d_transform_set_identity", 0));
  t += Drop(CallWith("d3d_set_lighting", {I(0)}));
  t += Drop(Call("d3d_end", 0));
  t += Drop(Call("surface_reset_target", 0));
  t += Show(CallWith("surface_getpixel", {Self(4), I(22), I(32)}));
  t += Show(CallWith("surface_getpixel", {Self(4), I(42), I(32)}));
  return t;
}

TEST(Legacy3DE2E, ALitCubeIsBrighterOnTheFaceTheLightFalls) {
  BytecodeGame g;
  const std::string t = LitCube(1) + LitCube(-1) + Drop(CallWith("game_end", {I(0)}));
  const e2e::RunResult run = RunEvent(g, datafile::kEvDraw, t);
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  std::vector<double> v;
  for (const std::string& line : Lines(run.output))
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) v.push_back(std::stod(line));
  ASSERT_EQ(v.size(), 4u) << run.output;
  auto red = [](double c) { return int(uint32_t(c) & 0xff); };
  // Light along +x: the left face is lit and the right one dark; along -x the other way.
  EXPECT_GT(red(v[0]), 100) << run.output;
  EXPECT_EQ(red(v[1]), 0) << run.output;
  EXPECT_EQ(red(v[2]), 0) << run.output;
  EXPECT_GT(red(v[3]), 100) << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

TEST(Legacy3DE2E, AVersion2GameReadsBackADirectionalLight) {
  BytecodeGame g;
  std::string t;
  t += Drop(CallWith("draw_light_define_direction", {I(0), I(1), I(0), I(0), I(0xffffff)}));
  t += Store(CallWith("draw_light_get", {I(0)}), 0);
  for (int i = 0; i < 7; ++i) t += Show(CallWith("array_get", {Self(0), I(i)}));
  t += Show(Call("draw_light_get_ambient", 0));
  t += Drop(CallWith("game_end", {I(0)}));
  const e2e::RunResult run = RunEvent(g, datafile::kEvCreate, t, "", 2);
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output, {"0", "0", "-1", "0", "0", "1", "4294967295", "4294967295"})) << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

// A game shader receives the light table when it is applied: the ambient colour word as
// given (alpha 0 for a colour without one) and each light's colour times its enabled value.
// The pixel shows ambient red, green, and blue = ambient alpha + light 0's red.
constexpr const char* kLightVertex = R"(#version 330 core
in vec3 in_POSITION0;
in vec4 in_COLOR0;
layout(std140) uniform tw_VertexUniforms { mat4 tw_Matrices[5]; };
void main() { gl_Position = vec4(in_POSITION0, 1.0) * tw_Matrices[4]; }
)";
constexpr const char* kLightPixel = R"(#version 330 core
layout(std140) uniform PixelUniforms { vec4 tw_AmbientColour; vec4 tw_Lights_Colour[8]; };
out vec4 fragColour;
void main() {
  fragColour = vec4(tw_AmbientColour.r, tw_AmbientColour.g, tw_AmbientColour.a + tw_Lights_Colour[0].r, 1.0);
}
)";

// Draws through shader 0 into an 8 x 8 surface and prints the pixel.
std::string ShadedPixel() {
  std::string t;
  t += Store(CallWith("surface_create", {I(8), I(8)}), 4);
  t += Drop(CallWith("surface_set_target", {Self(4)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += Drop(CallWith("shader_set", {I(0)}));
  t += Drop(CallWith("draw_rectangle", {I(0), I(0), I(8), I(8), I(0)}));
  t += Drop(Call("shader_reset", 0));
  t += Drop(Call("surface_reset_target", 0));
  return t + Show(CallWith("surface_getpixel", {Self(4), I(4), I(4)}));
}

TEST(Legacy3DE2E, AGameShaderReceivesTheLightTableWhenApplied) {
  BytecodeGame g;
  datafile::ShaderEntry e;
  e.name = "sh_lights";
  e.vertex = kLightVertex;
  e.pixel = kLightPixel;
  e.attributes = {"in_POSITION0", "in_COLOR0"};
  datafile::AddShader(g.w, e);
  std::string t;
  t += Drop(CallWith("draw_light_define_ambient", {I(0x404040)}));
  t += Drop(CallWith("draw_light_define_direction", {I(0), I(0), I(0), I(1), I(0xffffff)}));
  t += ShadedPixel();
  t += Drop(CallWith("draw_light_enable", {I(0), I(1)}));
  t += ShadedPixel();
  t += Drop(CallWith("game_end", {I(0)}));
  const e2e::RunResult run = RunEvent(g, datafile::kEvDraw, t, "", 2);
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  // Grey 64 with no blue while the light is off; full blue once it is on.
  EXPECT_TRUE(LinesInOrder(run.output, {std::to_string(0x004040), std::to_string(0xff4040)})) << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

}  // namespace
