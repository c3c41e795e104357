// The drawing builtins from bytecode in the plain runner, headless on the real device: a
// vertex format and buffer drawn into a surface and read back, cameras, matrices and the
// GPU state as a version-2 game sees them.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/shader_blob.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;

using namespace bytecode_e2e::text;

// Self slots: 0 format, 1 vertex buffer, 2 surface, 3 camera, 4 matrix.
std::string DrawEvent() {
  std::string t;
  t += Drop(Call("vertex_format_begin", 0));
  t += Drop(Call("vertex_format_add_position", 0));
  t += Drop(Call("vertex_format_add_colour", 0));
  t += Store(Call("vertex_format_end", 0), 0);
  t += Show(Self(0));
  t += Store(Call("vertex_create_buffer", 0), 1);
  t += Show(CallWith("vertex_get_buffer_size", {Self(1)}));
  // A red triangle over the top-left corner of a 16 x 16 surface cleared to black.
  t += Store(CallWith("surface_create", {I(16), I(16)}), 2);
  t += Drop(CallWith("surface_set_target", {Self(2)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += Drop(CallWith("vertex_begin", {Self(1), Self(0)}));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {16, 0}, {0, 16}}) {
    t += Drop(CallWith("vertex_position", {Self(1), I(x), I(y)}));
    t += Drop(CallWith("vertex_colour", {Self(1), I(255), I(1)}));
  }
  t += Drop(CallWith("vertex_end", {Self(1)}));
  t += Drop(CallWith("vertex_submit", {Self(1), I(4), I(-1)}));
  t += Drop(Call("surface_reset_target", 0));
  t += Show(CallWith("surface_getpixel", {Self(2), I(2), I(2)}));
  t += Show(CallWith("surface_getpixel", {Self(2), I(14), I(14)}));
  t += Show(CallWith("vertex_get_number", {Self(1)}));
  // A camera and a matrix.
  t += Store(CallWith("camera_create_view", {I(0), I(0), I(320), I(240)}), 3);
  t += Drop(CallWith("camera_set_view_size", {Self(3), I(400), I(300)}));
  t += Show(CallWith("camera_get_view_width", {Self(3)}));
  t += Store(CallWith("matrix_build", {I(0), I(0), I(0), I(0), I(0), I(90), I(1), I(1), I(1)}), 4);
  t += Show(CallWith("array_get", {CallWith("matrix_transform_vertex", {Self(4), I(1), I(0), I(0)}), I(1)}));
  // The GPU state.
  t += Drop(CallWith("gpu_set_colourwriteenable", {I(1), I(0), I(5), I(0)}));
  t += Show(CallWith("array_get", {Call("gpu_get_colourwriteenable", 0), I(2)}));
  t += Drop(CallWith("gpu_set_fog", {I(1), I(255), I(10), I(100)}));
  t += Show(CallWith("array_get", {Call("gpu_get_fog", 0), I(1)}));
  t += Show(CallWith("ds_map_size", {Call("gpu_get_state", 0)}));
  t += Drop(CallWith("game_end", {I(0)}));
  return t;
}

TEST(DrawingE2E, AVertexBufferDrawsIntoASurfaceAndCamerasMatricesAndGpuStateAnswer) {
  BytecodeGame g;
  g.w.setVariableCounts(0, 5, 0);
  for (int slot = 0; slot < 5; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
  datafile::ObjectRecord o;
  o.name = "o_draw";
  o.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_o_draw_Draw_0", DrawEvent())});
  const int object = datafile::AddObject(g.w, o);
  datafile::RoomRecord r;
  r.name = "rm_draw";
  r.instances.push_back({.x = 0, .y = 0, .object = object, .id = 100001});
  datafile::AddRoom(g.w, r);
  const e2e::RunResult run = g.Run();
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output, {"16777216", "32768",
                                        // the red triangle, the black corner, three vertices
                                        "255", "0", "3",
                                        // the camera's new width, the rotated point's y
                                        "400", "-1",
                                        // the write mask's blue, the fog colour, the state map
                                        "1", "4278190335", "98"}))
      << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

// The application surface reaches the screen through whatever the game left set in its
// Post Draw event: a colour write mask or a world transform must still apply to it, while
// with nothing set the whole surface arrives as it is.
TEST(DrawingE2E, TheApplicationSurfaceMeetsTheStateThePostDrawEventLeaves) {
  struct Case {
    const char* name;
    std::string postDraw;
    const char* at2;    // the screen's pixel (2, 2) in Draw GUI
    const char* at12;   // and (12, 2)
  };
  const std::vector<Case> cases = {
      {"nothing set", "", "33023", "33023"},   // 0x0080FF: red 255, green 128
      {"red and alpha only", Drop(CallWith("gpu_set_colourwriteenable", {I(1), I(0), I(0), I(1)})), "255", "255"},
      {"moved 8 pixels right",
       Drop(CallWith("matrix_set",
                     {I(2), CallWith("matrix_build", {I(8), I(0), I(0), I(0), I(0), I(0), I(1), I(1), I(1)})})),
       "0", "33023"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BytecodeGame g;
    datafile::ObjectRecord o;
    o.name = "o_screen";
    o.events.push_back(
        {datafile::kEvDraw, 0, g.Code("gml_Object_o_screen_Draw_0", Drop(CallWith("draw_clear", {I(0x0080FF)})))});
    if (!c.postDraw.empty())
      o.events.push_back({datafile::kEvDraw, 77, g.Code("gml_Object_o_screen_Draw_77", c.postDraw)});
    o.events.push_back({datafile::kEvDraw, 64,
                        g.Code("gml_Object_o_screen_Draw_64",
                               Show(CallWith("draw_getpixel", {I(2), I(2)})) +
                                   Show(CallWith("draw_getpixel", {I(12), I(2)})) +
                                   Drop(CallWith("game_end", {I(0)})))});
    const int object = datafile::AddObject(g.w, o);
    datafile::RoomRecord r;
    r.name = "rm_screen";
    r.width = 64;
    r.height = 48;
    r.instances.push_back({.x = 0, .y = 0, .object = object, .id = 100001});
    datafile::AddRoom(g.w, r);
    const e2e::RunResult run = g.Run();
    ASSERT_TRUE(run.started) << run.output;
    EXPECT_FALSE(run.timedOut) << run.output;
    EXPECT_TRUE(LinesInOrder(run.output, {c.at2, c.at12})) << run.output;
    EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
  }
}

// A shader that lifts every colour by a quarter, as a brightness setting does.
constexpr const char* kLiftVertex = R"(#version 330 core
layout(std140) uniform tw_VertexUniforms { mat4 tw_Matrices[5]; };
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 v_colour;
out vec2 v_texcoord;
void main() {
  gl_Position = vec4(in_POSITION0, 1.0) * tw_Matrices[4];
  v_colour = in_COLOR0;
  v_texcoord = in_TEXCOORD0;
}
)";
constexpr const char* kLiftPixel = R"(#version 330 core
uniform sampler2D tw_BaseTexture;
in vec4 v_colour;
in vec2 v_texcoord;
out vec4 o_colour;
void main() {
  vec4 c = texture(tw_BaseTexture, v_texcoord) * v_colour;
  o_colour = vec4(clamp(c.rgb + vec3(0.25), 0.0, 1.0), c.a);
}
)";

// A game that shades its room drawing and leaves the shader set (as a game that picks its
// shader before every draw does) sees its picture on the screen once shaded, not again on
// the way from the application surface; its GUI drawing still goes through that shader.
TEST(DrawingE2E, AShaderLeftSetShadesTheRoomOnceAndStillShadesTheGui) {
  BytecodeGame g;
  datafile::ShaderEntry e;
  e.name = "sh_lift";
  e.vertex = kLiftVertex;
  e.pixel = kLiftPixel;
  e.attributes = {"in_POSITION0", "in_COLOR0", "in_TEXCOORD0"};
  datafile::AddShader(g.w, e);
  const std::string blackRectangle = Drop(CallWith("draw_set_colour", {I(0)}));
  datafile::ObjectRecord o;
  o.name = "o_shaded";
  o.events.push_back({datafile::kEvDraw, 0,
                      g.Code("gml_Object_o_shaded_Draw_0",
                             Drop(CallWith("shader_set", {I(0)})) + blackRectangle +
                                 Drop(CallWith("draw_rectangle", {I(0), I(0), I(64), I(48), I(0)})))});
  o.events.push_back({datafile::kEvDraw, 64,
                      g.Code("gml_Object_o_shaded_Draw_64",
                             Show(S("room")) + Show(CallWith("draw_getpixel", {I(4), I(4)})) +
                                 Show(Call("shader_current", 0)) + blackRectangle +
                                 Drop(CallWith("draw_rectangle", {I(32), I(0), I(64), I(48), I(0)})) +
                                 Show(S("gui")) + Show(CallWith("draw_getpixel", {I(40), I(4)})) +
                                 Drop(CallWith("game_end", {I(0)})))});
  const int object = datafile::AddObject(g.w, o);
  datafile::RoomRecord r;
  r.name = "rm_shaded";
  r.width = 64;
  r.height = 48;
  r.instances.push_back({.x = 0, .y = 0, .object = object, .id = 100001});
  datafile::AddRoom(g.w, r);
  const e2e::RunResult run = g.Run();
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  // Grey 64 (0x404040) in both places; 128 in the room would be the lift applied twice.
  EXPECT_TRUE(LinesInOrder(run.output, {"room", "4210752", "0", "gui", "4210752"})) << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

// draw_getpixel in the room's Draw and Draw End events reads what the view is drawing in
// this frame (the application surface), not the last frame's picture on the screen: the
// first frame draws red, the second blue, and each read sees its own frame's colour.
TEST(DrawingE2E, DrawGetPixelInTheRoomsEventsReadsThisFramesDrawing) {
  BytecodeGame g;
  g.w.setVariableCounts(0, 2, 0);
  g.w.addVariable("steps", -1, 0);
  g.w.addVariable("drawn", -1, 1);
  const std::string draw = "    push.v self.1\n    push.i.i 0\n    set.i.v eq\n    bf blue\n" +
                           Drop(CallWith("draw_clear", {I(0x0000FF)})) + "    b drawn\nblue:\n" +
                           Drop(CallWith("draw_clear", {I(0xFF0000)})) + "drawn:\n" + Show(S("draw")) +
                           Show(CallWith("draw_getpixel", {I(5), I(5)})) +
                           "    push.i.i 1\n    conv.i.v\n    pop.v.v self.1\n";
  const std::string drawEnd = Show(S("draw end")) + Show(CallWith("draw_getpixel", {I(5), I(5)}));
  datafile::ObjectRecord o;
  o.name = "o_reader";
  const std::string zero = "    push.i.i 0\n    conv.i.v\n";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_reader_Create_0", Store(zero, 0) + Store(zero, 1))});
  o.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_o_reader_Draw_0", draw)});
  o.events.push_back({datafile::kEvDraw, 73, g.Code("gml_Object_o_reader_Draw_73", drawEnd)});
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_reader_Step_0", EndAfterFrames(3, 0))});
  const int object = datafile::AddObject(g.w, o);
  datafile::RoomRecord r;
  r.name = "rm_reader";
  r.width = 64;
  r.height = 48;
  r.instances.push_back({.x = 0, .y = 0, .object = object, .id = 100001});
  datafile::AddRoom(g.w, r);
  const e2e::RunResult run = g.Run();
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output,
                           {"draw", "255", "draw end", "255", "draw", "16711680", "draw end", "16711680"}))
      << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

}  // namespace
