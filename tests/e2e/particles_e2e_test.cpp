// Particles as a game meets them, from bytecode in the plain runner, headless on the real
// device: a burst drawn by the room's own pass lands in its region (games with and
// without layers), one step under gravity and alpha over life show in pixels read back,
// the draw order decides which particle is on top, a built-in effect draws and dies out,
// and the layer builtins of games with layers.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sprt.h"
#include "datafile/chunk_txtr.h"
#include "datafile/texture_packer.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;

using namespace bytecode_e2e::text;

constexpr int kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
constexpr int kShapeSquare = 2;  // a 48 x 48 square in the middle of its 64 x 64 image

// An object whose events are the given code (event number pairs), in a room of its own;
// `slots` instance variables.
void AddGame(BytecodeGame& g, const std::vector<std::pair<std::pair<int, int>, std::string>>& events, int slots) {
  g.w.setVariableCounts(0, slots, 0);
  for (int slot = 0; slot < slots; ++slot) g.w.addVariable("v" + std::to_string(slot), -1, slot);
  datafile::ObjectRecord o;
  o.name = "o_particles";
  int n = 0;
  for (const auto& [event, code] : events)
    o.events.push_back({event.first, event.second, g.Code("gml_Object_o_particles_" + std::to_string(n++), code)});
  const int object = datafile::AddObject(g.w, o);
  g.AddRoomWith(object);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) out.push_back(text.substr(from, at - from));
  return out;
}

void ExpectCleanRun(const e2e::RunResult& run) {
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_FALSE(run.Contains("ERROR!!!")) << run.output;
}

// Self slots: 0 system, 1 type, 2 emitter. A red square type; an emitter over
// (100..200, 100..200) bursts 100 of them. The room's pass draws them; its Draw GUI reads
// the room back: inside the region red, beyond the squares' reach the room's black.
std::string BurstCreate() {
  std::string t;
  t += Store(Call("part_system_create", 0), 0);
  t += Store(Call("part_type_create", 0), 1);
  t += Drop(CallWith("part_type_shape", {Self(1), I(kShapeSquare)}));
  t += Drop(CallWith("part_type_colour1", {Self(1), I(kRed)}));
  t += Drop(CallWith("part_type_life", {Self(1), I(1000), I(1000)}));
  t += Store(CallWith("part_emitter_create", {Self(0)}), 2);
  t += Drop(CallWith("part_emitter_region", {Self(0), Self(2), I(100), I(200), I(100), I(200), I(0), I(0)}));
  t += Drop(CallWith("part_emitter_burst", {Self(0), Self(2), Self(1), I(100)}));
  t += Show(CallWith("part_particles_count", {Self(0)}));
  return t;
}

std::string BurstReadBack() {
  std::string t;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{150, 150}, {60, 150}, {240, 150}, {150, 60}, {150, 240}})
    t += Show(CallWith("draw_getpixel", {I(x), I(y)}));
  t += Drop(CallWith("game_end", {I(0)}));
  return t;
}

void RunBurst(uint32_t major) {
  BytecodeGame g;
  g.w.gen8().major = major;
  AddGame(g, {{{datafile::kEvCreate, 0}, BurstCreate()}, {{datafile::kEvDraw, 64}, BurstReadBack()}}, 3);
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  const std::string room = "0";  // the room record's black
  EXPECT_TRUE(LinesInOrder(run.output, {"100", std::to_string(kRed), room, room, room, room})) << run.output;
}

TEST(ParticlesE2E, ABurstDrawnByTheRoomLandsInItsRegionInAGameWithLayers) { RunBurst(2); }
TEST(ParticlesE2E, ABurstDrawnByTheRoomLandsInItsRegionInAGameWithoutLayers) { RunBurst(1); }

// Self slots: 0 system, 1 type, 2 surface. Each case draws the system alone into a black
// 128 x 128 surface and reads pixels back.
std::string DrawInto(const std::vector<std::pair<int, int>>& points) {
  std::string t;
  t += Drop(CallWith("surface_set_target", {Self(2)}));
  t += Drop(CallWith("draw_clear_alpha", {I(0), I(1)}));
  t += Drop(CallWith("part_system_drawit", {Self(0)}));
  t += Drop(Call("surface_reset_target", 0));
  for (auto [x, y] : points) t += Show(CallWith("surface_getpixel", {Self(2), I(x), I(y)}));
  return t;
}

std::string SurfaceCases() {
  std::string t;
  t += Store(CallWith("surface_create", {I(128), I(128)}), 2);
  t += Store(Call("part_system_create", 0), 0);
  t += Drop(CallWith("part_system_automatic_update", {Self(0), I(0)}));
  t += Drop(CallWith("part_system_automatic_draw", {Self(0), I(0)}));
  t += Store(Call("part_type_create", 0), 1);
  t += Drop(CallWith("part_type_shape", {Self(1), I(kShapeSquare)}));
  t += Drop(CallWith("part_type_life", {Self(1), I(100), I(100)}));

  // One step of speed 2 at direction 0 under a pull of 1 downwards moves a square from
  // (40.5, 40.5) by (2, 1): its 48 columns run 18..65 (or 19..66), its rows 17..64.
  t += Show(S("gravity"));
  t += Drop(CallWith("part_type_speed", {Self(1), I(2), I(2), I(0), I(0)}));
  t += Drop(CallWith("part_type_gravity", {Self(1), I(1), I(270)}));
  t += Drop(CallWith("part_particles_create", {Self(0), "    push.d 40.5\n    conv.d.v\n",
                                                "    push.d 40.5\n    conv.d.v\n", Self(1), I(1)}));
  t += Drop(CallWith("part_system_update", {Self(0)}));
  t += DrawInto({{65, 40}, {17, 40}, {40, 64}, {40, 16}, {67, 40}});

  // Alpha from 1 to 0: at a quarter of its life a white square is three quarters there.
  t += Show(S("alpha"));
  t += Drop(CallWith("part_particles_clear", {Self(0)}));
  t += Drop(CallWith("part_type_speed", {Self(1), I(0), I(0), I(0), I(0)}));
  t += Drop(CallWith("part_type_gravity", {Self(1), I(0), I(270)}));
  t += Drop(CallWith("part_type_alpha2", {Self(1), I(1), I(0)}));
  t += Drop(CallWith("part_particles_create", {Self(0), I(64), I(64), Self(1), I(1)}));
  for (int k = 0; k < 25; ++k) t += Drop(CallWith("part_system_update", {Self(0)}));
  t += DrawInto({});
  t += Show(CallWith("colour_get_red", {CallWith("surface_getpixel", {Self(2), I(64), I(64)})}));

  // Two squares on one spot, red made first, then blue: oldest first puts blue on top.
  t += Show(S("order"));
  t += Drop(CallWith("part_particles_clear", {Self(0)}));
  t += Drop(CallWith("part_type_alpha1", {Self(1), I(1)}));
  t += Drop(CallWith("part_particles_create_colour", {Self(0), I(64), I(64), Self(1), I(kRed), I(1)}));
  t += Drop(CallWith("part_particles_create_color", {Self(0), I(64), I(64), Self(1), I(kBlue), I(1)}));
  t += DrawInto({{64, 64}});
  t += Drop(CallWith("part_system_draw_order", {Self(0), I(0)}));
  t += DrawInto({{64, 64}});
  t += Drop(CallWith("game_end", {I(0)}));
  return t;
}

TEST(ParticlesE2E, GravityAlphaOverLifeAndDrawOrderShowInThePixels) {
  BytecodeGame g;
  AddGame(g, {{{datafile::kEvDraw, 0}, SurfaceCases()}}, 3);
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  const std::string black = std::to_string(0);
  const std::string white = std::to_string(kWhite);
  EXPECT_TRUE(LinesInOrder(run.output, {"gravity", white, black, white, black, black, "alpha"})) << run.output;
  // 0.75 of white over black: 191 (a rounding step either way allowed).
  const size_t at = run.output.find("alpha\n");
  ASSERT_NE(std::string::npos, at) << run.output;
  const int red = std::stoi(run.output.substr(at + 6));
  EXPECT_NEAR(191, red, 1) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output, {"order", std::to_string(kBlue), std::to_string(kRed)})) << run.output;
}

// A data file's own "pt_shape_square" image replaces the built-in square, and a type with
// a sprite draws the sprite's frame. Self slots: 0 system, 1 type, 2 surface.
std::string SourcesCases() {
  std::string t;
  t += Store(CallWith("surface_create", {I(128), I(128)}), 2);
  t += Store(Call("part_system_create", 0), 0);
  t += Drop(CallWith("part_system_automatic_draw", {Self(0), I(0)}));
  t += Store(Call("part_type_create", 0), 1);
  t += Drop(CallWith("part_type_shape", {Self(1), I(kShapeSquare)}));
  t += Drop(CallWith("part_particles_create", {Self(0), I(64), I(64), Self(1), I(1)}));
  t += Show(S("embedded"));
  // The built-in square stops 24 pixels from the middle; the data file's fills all 64.
  t += DrawInto({{64, 64}, {36, 36}});
  t += Show(S("sprite"));
  t += Drop(CallWith("part_particles_clear", {Self(0)}));
  t += Drop(CallWith("part_type_sprite", {Self(1), I(0), I(0), I(0), I(0)}));
  t += Drop(CallWith("part_particles_create", {Self(0), I(10), I(10), Self(1), I(1)}));
  t += DrawInto({{12, 12}, {30, 30}});
  t += Drop(CallWith("game_end", {I(0)}));
  return t;
}

TEST(ParticlesE2E, TheDataFilesShapeImagesAndSpritesDrawInPlaceOfTheBuiltInShapes) {
  BytecodeGame g;
  datafile::TexturePacker packer;
  const std::vector<uint32_t> blue(64 * 64, 0xFFFF0000u), red(8 * 8, 0xFF0000FFu);
  const int square = packer.add(64, 64, blue.data());
  const int frame = packer.add(8, 8, red.data());
  const std::vector<int> entries = packer.addTo(g.w);
  g.w.chunk<datafile::EmbiChunk>().images.push_back({"pt_shape_square", entries[size_t(square)]});
  datafile::SpriteRecord sprite = datafile::BitmapSpriteRecord("spr_spark", 8, 8, {red.data()});
  sprite.frames = {entries[size_t(frame)]};
  datafile::AddSprite(g.w, sprite);
  AddGame(g, {{{datafile::kEvDraw, 0}, SourcesCases()}}, 3);
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  const std::string blueText = std::to_string(kBlue), redText = std::to_string(kRed);
  EXPECT_TRUE(LinesInOrder(run.output, {"embedded", blueText, blueText, "sprite", redText, "0"})) << run.output;
}

// An explosion above everything: its 21 particles draw at once and are gone 60 steps later
// (their longest life is 17 steps, at most 34 at the speed factor of a 60-step game).
std::string EffectStep() {
  std::string t = R"(
    push.v self.0
    push.i.i 1
    add.i.v
    pop.v.v self.0
    push.v self.0
    push.i.i 1
    set.i.v eq
    bf later
)";
  t += Drop(CallWith("effect_create_above", {I(0), I(320), I(240), I(1), I(kWhite)}));
  t += Show(CallWith("part_particles_count", {I(1)}));
  t += R"(
later:
    push.v self.0
    push.i.i 60
    set.i.v eq
    bf done
)";
  t += Show(CallWith("part_particles_count", {I(1)}));
  t += Show(CallWith("part_system_exists", {I(0)}));
  t += R"(
done:
)";
  return t;
}

// Self slot 0 counts steps; Draw GUI reads the effect's middle on step 1 and on step 60.
std::string EffectReadBack() {
  std::string t = R"(
    push.v self.0
    push.i.i 1
    set.i.v eq
    bf last
)";
  t += Show(CallWith("draw_getpixel", {I(320), I(240)}));
  t += R"(
last:
    push.v self.0
    push.i.i 60
    set.i.v eq
    bf done
)";
  t += Show(CallWith("draw_getpixel", {I(320), I(240)}));
  t += Drop(CallWith("game_end", {I(0)}));
  t += R"(
done:
)";
  return t;
}

TEST(ParticlesE2E, AnExplosionEffectDrawsAboveTheRoomAndDiesOut) {
  BytecodeGame g;
  AddGame(g, {{{datafile::kEvCreate, 0}, Store(I(0), 0)},
              {{datafile::kEvStep, 0}, EffectStep()},
              {{datafile::kEvDraw, 64}, EffectReadBack()}},
          1);
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  const std::string room = "0";  // the room record's black
  // 21 particles and a lit middle; then none left, both effect systems alive, the room's
  // colour in the middle.
  const std::vector<std::string> lines = Lines(run.output);
  size_t made = 0;
  while (made < lines.size() && lines[made] != "21") ++made;
  ASSERT_LT(made + 1, lines.size()) << run.output;
  EXPECT_NE(room, lines[made + 1]) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output, {"21", lines[made + 1], "0", "1", room})) << run.output;
}

// The layer builtins of a game with layers: a system on a named layer, refused for a
// missing one, moved to another (the answer is -1 even then); the resource counts.
std::string LayerCreate() {
  std::string t;
  t += Store(CallWith("layer_create", {I(25), S("Sparks")}), 0);
  t += Store(CallWith("part_system_create_layer", {S("Sparks"), I(0)}), 1);
  t += Show(S("on Sparks")) + Show(Self(0)) + Show(CallWith("part_system_get_layer", {Self(1)}));
  t += Show(S("missing")) + Show(CallWith("part_system_create_layer", {S("Nowhere")}));
  t += Store(CallWith("layer_create", {I(-5)}), 2);
  t += Show(S("moved")) + Show(CallWith("part_system_layer", {Self(1), Self(2)}));
  t += Show(Self(2)) + Show(CallWith("part_system_get_layer", {Self(1)}));
  // The debug command's resource counts see the system, a type and an emitter.
  t += Drop(Call("part_type_create", 0));
  t += Drop(CallWith("part_emitter_create", {Self(1)}));
  t += Drop(CallWith("debug_event", {S("ResourceCounts")}));
  t += Drop(CallWith("game_end", {I(0)}));
  return t;
}

// The two lines after `marker`.
std::pair<std::string, std::string> Pair(const std::vector<std::string>& lines, const std::string& marker) {
  for (size_t k = 0; k + 2 < lines.size(); ++k)
    if (lines[k] == marker) return {lines[k + 1], lines[k + 2]};
  return {"?", "!"};
}

TEST(ParticlesE2E, LayerBuiltinsPutSystemsOnNamedLayersInAGameWithLayers) {
  BytecodeGame g;
  AddGame(g, {{{datafile::kEvCreate, 0}, LayerCreate()}}, 3);
  const e2e::RunResult run = g.Run();
  ExpectCleanRun(run);
  const std::vector<std::string> lines = Lines(run.output);
  const auto [layer, got] = Pair(lines, "on Sparks");
  EXPECT_EQ(layer, got) << run.output;
  EXPECT_EQ("-1", Pair(lines, "missing").first) << run.output;
  const auto [answer, moved] = Pair(lines, "moved");
  EXPECT_EQ("-1", answer) << run.output;
  // After the move the system reports the new layer's id.
  size_t k = 0;
  while (k < lines.size() && lines[k] != "moved") ++k;
  ASSERT_LT(k + 3, lines.size()) << run.output;
  EXPECT_EQ(lines[k + 2], lines[k + 3]) << run.output;
  EXPECT_TRUE(LinesInOrder(run.output, {"Particle Systems: 1", "Particle Types: 1", "Particle Emitters: 1"}))
      << run.output;
}

}  // namespace
