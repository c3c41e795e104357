// Vector sprites as a game meets them, from bytecode in the plain runner, headless on the
// real device: a 40 x 40 square with a linear gradient fill (red on the left to blue on the
// right) drawn by draw_self, its edge anti-aliased only while the switch is on, and
// collision_shape answering by the shape's triangles; a square filled from a bitmap the
// data carries itself (a PNG, and a palette image) shows that bitmap's pixels; a mask
// object clips the objects up to its clip depth to its shape and no others.
#include <string>
#include <tuple>
#include <vector>

#include "bytecode_game.h"
#include "core/variables.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sprt.h"
#include "datafile/vector_block.h"
#include "gfx/image.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

int AddVectorSprite(BytecodeGame& g) {
  datafile::VectorFillRecord gradient;
  gradient.type = 2;
  // Stored x 0 .. 800 onto the gradient's -16384 .. 16384.
  gradient.matrix[0] = 32768.0f / 800.0f;
  gradient.matrix[2] = -16384.0f;
  gradient.stops = {{0, 0xFF0000FFu}, {255, 0xFFFF0000u}};
  datafile::VectorFillRecord solid;
  datafile::VectorBlockRecord v;
  v.shapes = {datafile::VectorSquareShape(1, 800, gradient), datafile::VectorTriangleShape(2, 800, solid)};
  v.frames = {{{.item = 0}}};
  v.right = v.bottom = 800;
  return datafile::AddSprite(g.w, datafile::VectorSpriteRecord("spr_vec", datafile::WriteVectorBlock(v), 40, 40));
}

// Draws self into the surface in self.0 and shows the red and blue of the pixels.
std::string DrawAndRead(const std::vector<std::pair<int, int>>& points) {
  std::string t;
  t += Drop(CallWith("surface_set_target", {Self(0)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += Drop(Call("draw_self", 0));
  t += Drop(Call("surface_reset_target", 0));
  for (auto [x, y] : points) {
    t += Show(CallWith("colour_get_red", {CallWith("surface_getpixel", {Self(0), I(x), I(y)})}));
    t += Show(CallWith("colour_get_blue", {CallWith("surface_getpixel", {Self(0), I(x), I(y)})}));
  }
  return t;
}

// The instance sits at (50, 50): the square covers 50 .. 90. Column 49 is the fringe.
std::string Cases(int sprite) {
  std::string t;
  t += Store(CallWith("surface_create", {I(200), I(200)}), 0);
  t += Show(S("plain"));
  t += DrawAndRead({{52, 70}, {88, 70}, {49, 70}});
  t += Drop(CallWith("draw_enable_swf_aa", {I(1)}));
  t += Show(S("smooth"));
  t += DrawAndRead({{49, 70}});
  t += Show(S("shape"));
  for (auto [shape, x, y] : std::vector<std::tuple<int, int, int>>{{2, 55, 55}, {2, 85, 85}, {1, 85, 85}, {9, 55, 55}})
    t += Show(CallWith("collision_shape", {I(sprite), I(shape), I(50), I(50), I(0), I(1), I(1), I(x), I(y)}));
  t += Drop(CallWith("game_end", {I(0)}));
  return t;
}

// The `skip`-th number line after the line `label` (other lines between are passed over);
// -1 when there is none.
int NumberAfter(const std::string& output, const std::string& label, int skip) {
  size_t at = output.find(label + "\n");
  if (at == std::string::npos) return -1;
  at += label.size() + 1;
  while (at < output.size()) {
    const size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.find_first_not_of("-0123456789") == std::string::npos && skip-- == 0)
      return std::stoi(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return -1;
}

// Runs the game with one instance of an object showing `sprite` whose Draw event is `code`,
// at (50, 50) in the one room; the run must end cleanly.
e2e::RunResult RunDrawingObject(BytecodeGame& g, const char* name, int sprite, const std::string& code) {
  datafile::ObjectRecord o;
  o.name = name;
  o.spriteWord = uint32_t(sprite);
  o.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_" + std::string(name) + "_Draw_0", code)});
  const int object = datafile::AddObject(g.w, o);
  datafile::RoomRecord room;
  room.name = "rm_main";
  room.instances.push_back({.x = 50, .y = 50, .object = object, .id = 100001});
  datafile::AddRoom(g.w, room);
  const e2e::RunResult run = g.Run();
  EXPECT_TRUE(run.started) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
  return run;
}

TEST(VectorE2E, AGradientSquareDrawsWithAntiAliasedEdgesAndItsShapeCollidesByTriangles) {
  BytecodeGame g;
  const int sprite = AddVectorSprite(g);
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("v0", -1, 0);
  const e2e::RunResult run = RunDrawingObject(g, "o_vec", sprite, Cases(sprite));
  ASSERT_TRUE(run.started);
  // Near the left edge the gradient is red, near the right blue.
  EXPECT_GT(NumberAfter(run.output, "plain", 0), 200) << run.output;
  EXPECT_LT(NumberAfter(run.output, "plain", 1), 60) << run.output;
  EXPECT_LT(NumberAfter(run.output, "plain", 2), 60) << run.output;
  EXPECT_GT(NumberAfter(run.output, "plain", 3), 200) << run.output;
  // The column left of the square: untouched without the fringes, part-covered with them.
  EXPECT_EQ(0, NumberAfter(run.output, "plain", 4)) << run.output;
  const int fringe = NumberAfter(run.output, "smooth", 0);
  EXPECT_GT(fringe, 40) << run.output;
  EXPECT_LT(fringe, 230) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output, {"shape", "1", "0", "1", "0"})) << run.output;
}

// Two squares side by side, one filled from a 2 x 1 PNG (red | blue), one from a 2 x 1
// palette image (green | white), each bitmap stretched over its square and clamped.
int AddBitmapSprite(BytecodeGame& g) {
  datafile::VectorBlockRecord v;
  v.version = 6;
  datafile::VectorBitmapRecord png;
  png.id = 10;
  png.kind = 3;
  const uint32_t pixels[2] = {0xFF0000FFu, 0xFFFF0000u};
  EXPECT_TRUE(PNG_Encode(pixels, 2, 1, png.blocks[0]));
  datafile::VectorBitmapRecord palette;
  palette.id = 11;
  palette.kind = 5;
  palette.width = 2;
  palette.height = 1;
  palette.blocks[0] = {0, 1, 0, 0};
  palette.blocks[1] = {0, 255, 0, 255, 255, 255, 255, 255};
  v.bitmaps = {png, palette};
  datafile::VectorFillRecord fill;
  fill.type = 3;
  fill.bitmapId = 10;
  // Stored 0 .. 800 onto the bitmap's two pixels.
  fill.matrix[0] = fill.matrix[4] = 2.0f / 800.0f;
  datafile::VectorFillRecord second = fill;
  second.bitmapId = 11;
  v.shapes = {datafile::VectorSquareShape(1, 800, fill), datafile::VectorSquareShape(2, 800, second)};
  v.frames = {{{.item = 2}, {.item = 3, .depth = 2, .matrix = {1, 0, 1000, 0, 1, 0}}}};
  v.right = 1800;
  v.bottom = 800;
  return datafile::AddSprite(g.w, datafile::VectorSpriteRecord("spr_bitmap", datafile::WriteVectorBlock(v), 90, 40));
}

TEST(VectorE2E, ASquareFilledFromACarriedBitmapShowsItsPixels) {
  BytecodeGame g;
  const int sprite = AddBitmapSprite(g);
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("v0", -1, 0);
  std::string t;
  t += Store(CallWith("surface_create", {I(200), I(200)}), 0);
  t += Drop(CallWith("surface_set_target", {Self(0)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += Drop(Call("draw_self", 0));
  t += Drop(Call("surface_reset_target", 0));
  // The PNG square covers 50 .. 90, the palette square 100 .. 140.
  t += Show(S("pixels"));
  for (int x : {55, 85, 105, 135})
    for (const char* channel : {"colour_get_red", "colour_get_green", "colour_get_blue"})
      t += Show(CallWith(channel, {CallWith("surface_getpixel", {Self(0), I(x), I(70)})}));
  t += Drop(CallWith("game_end", {I(0)}));
  const e2e::RunResult run = RunDrawingObject(g, "o_bitmap", sprite, t);
  ASSERT_TRUE(run.started);
  const int want[4][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}};
  for (int p = 0; p < 4; ++p)
    for (int c = 0; c < 3; ++c) {
      const int got = NumberAfter(run.output, "pixels", p * 3 + c);
      EXPECT_NEAR(want[p][c], got, 40) << "pixel " << p << " channel " << c << "\n" << run.output;
    }
}

// A square filled from a 3 x 1 PNG (red | green | blue) that repeats: the stored 0 .. 1200
// (60 pixels) cover six of its pixels, so the image shows twice across the square. A texture padded
// to a power of two would repeat its padding (and clamped addressing would not repeat).
TEST(VectorE2E, ARepeatingBitmapFillWrapsRoundTheImageItself) {
  BytecodeGame g;
  datafile::VectorBlockRecord v;
  v.version = 6;
  datafile::VectorBitmapRecord png;
  png.id = 10;
  png.kind = 3;
  const uint32_t pixels[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  EXPECT_TRUE(PNG_Encode(pixels, 3, 1, png.blocks[0]));
  v.bitmaps = {png};
  datafile::VectorFillRecord fill;
  fill.type = 3;
  fill.bitmapId = 10;
  fill.bitmapSubKind = 0;
  fill.matrix[0] = 6.0f / 1200.0f;
  fill.matrix[4] = 1.0f / 1200.0f;
  v.shapes = {datafile::VectorSquareShape(1, 1200, fill)};
  v.frames = {{{.item = 1}}};
  v.right = v.bottom = 1200;
  const int sprite =
      datafile::AddSprite(g.w, datafile::VectorSpriteRecord("spr_tiles", datafile::WriteVectorBlock(v), 60, 60));
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("v0", -1, 0);
  std::string t;
  t += Store(CallWith("surface_create", {I(200), I(200)}), 0);
  t += Drop(CallWith("surface_set_target", {Self(0)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += Drop(Call("draw_self", 0));
  t += Drop(Call("surface_reset_target", 0));
  // The square covers 50 .. 110: each image pixel is 10 wide; read the middle of each.
  t += Show(S("pixels"));
  for (int x : {55, 65, 75, 85, 95, 105})
    for (const char* channel : {"colour_get_red", "colour_get_green", "colour_get_blue"})
      t += Show(CallWith(channel, {CallWith("surface_getpixel", {Self(0), I(x), I(80)})}));
  t += Drop(CallWith("game_end", {I(0)}));
  const e2e::RunResult run = RunDrawingObject(g, "o_tiles", sprite, t);
  ASSERT_TRUE(run.started);
  const int want[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int p = 0; p < 6; ++p)
    for (int c = 0; c < 3; ++c) {
      const int got = NumberAfter(run.output, "pixels", p * 3 + c);
      EXPECT_NEAR(want[p % 3][c], got, 40) << "pixel " << p << " channel " << c << "\n" << run.output;
    }
}

// A triangle that masks up to depth 3, a square at depth 2 under it (clipped to the
// triangle), and the same square at depth 5 further right (past the mask's depths).
int AddMaskedSprite(BytecodeGame& g) {
  datafile::VectorFillRecord blue;
  blue.colour = 0xFFFF0000u;
  datafile::VectorFillRecord green;
  green.colour = 0xFF00FF00u;
  datafile::VectorBlockRecord v;
  v.shapes = {datafile::VectorSquareShape(1, 800, blue), datafile::VectorTriangleShape(2, 800, green)};
  v.frames = {{{.item = 1, .depth = 1, .clipDepth = 3},
               {.item = 0, .depth = 2},
               {.item = 0, .depth = 5, .matrix = {1, 0, 1000, 0, 1, 0}}}};
  v.right = 1800;
  v.bottom = 800;
  return datafile::AddSprite(g.w, datafile::VectorSpriteRecord("spr_masked", datafile::WriteVectorBlock(v), 90, 40));
}

TEST(VectorE2E, AMaskClipsTheObjectsUpToItsClipDepthAndNoFurther) {
  BytecodeGame g;
  const int sprite = AddMaskedSprite(g);
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("v0", -1, 0);
  std::string t;
  t += Store(CallWith("surface_create", {I(200), I(200)}), 0);
  // Twice: the masks leave the stencil as they found it.
  for (const char* pass : {"first", "second"}) {
    t += Drop(CallWith("surface_set_target", {Self(0)}));
    t += Drop(CallWith("draw_clear_alpha", {I(0), I(0)}));
    t += Drop(Call("draw_self", 0));
    t += Drop(Call("surface_reset_target", 0));
    t += Show(S(pass));
    // In the triangle; in the square outside the triangle; the right square's far corner.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{55, 55}, {85, 85}, {135, 85}})
      for (const char* channel : {"colour_get_blue", "colour_get_green"})
        t += Show(CallWith(channel, {CallWith("surface_getpixel", {Self(0), I(x), I(y)})}));
  }
  t += Drop(CallWith("game_end", {I(0)}));
  const e2e::RunResult run = RunDrawingObject(g, "o_masked", sprite, t);
  ASSERT_TRUE(run.started);
  // Blue where drawn; nothing (not the mask's green) where clipped.
  for (const char* pass : {"first", "second"}) {
    const int want[3][2] = {{255, 0}, {0, 0}, {255, 0}};
    for (int p = 0; p < 3; ++p)
      for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(want[p][c], NumberAfter(run.output, pass, p * 2 + c), 4)
            << pass << " point " << p << " channel " << c << "\n" << run.output;
  }
}

}  // namespace
