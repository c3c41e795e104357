// The game's drawing scripts inside glimmerfold, in this process: the runner on the built
// data file, headless on the real GPU layer offscreen, with the intro object's Draw event
// replaced by a probe. The probe draws with the scripts into a surface inside the real
// Draw pass and reads the pixels back; the test then checks what it saw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "contract_rows.h"
#include "core/builtins.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"
#include "game_table.h"
#include "kit/kit.h"
#include "scripts.h"
#include "shell/main_loop.h"
#include "shell/run_loop.h"
#include "support/test_support.h"

namespace {

using namespace kit;

constexpr int kSize = 128;

// What a probe found, by name.
std::vector<std::pair<std::string, double>> g_seen;
std::function<void(CInstance*)> g_probe;
bool g_probed = false;

void See(const std::string& what, double value) { g_seen.emplace_back(what, value); }
double Seen(const std::string& what) {
  for (const auto& [name, value] : g_seen)
    if (name == what) return value;
  ADD_FAILURE() << what << " was not seen";
  return -1;
}

// A builtin by name, called as game code calls it.
template <class... A>
Value B(CInstance* self, const char* name, const A&... args) {
  GameBuiltinRef ref{name, -1};
  EXPECT_TRUE(Function_Find(name, &ref.index)) << name;
  return call(ref, self, nullptr, args...);
}

}  // namespace

// The shader objects' events, written in the game's drawing files.
void twl_Object_o_shader_startofframe_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_shader_startofframe_Draw_73(CInstance* self, CInstance* other);
void twl_Object_o_shader_startofframe_Draw_74(CInstance* self, CInstance* other);
void twl_Object_o_shader_drawbg_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_shader_drawbg_Draw_73(CInstance* self, CInstance* other);

namespace {

void ProbeDraw(CInstance* self, CInstance* other) {
  if (g_probed) return;
  g_probed = true;
  g_probe(self);
  RequestQuit();
}

// Runs the game until the intro object's first Draw has run the probe.
std::string RunWithProbe(std::function<void(CInstance*)> probe) {
  g_seen.clear();
  g_probe = std::move(probe);
  g_probed = false;
  static testsupport::TempDir saves;
  setenv("XDG_DATA_HOME", saves.path().c_str(), 1);
  const GameCodeTable& game = Glimmerfold_CodeTable();
  static std::vector<GameCodeRow> rows;
  rows.assign(game.functions, game.functions + game.functionCount);
  for (GameCodeRow& row : rows)
    if (std::string(row.name) == "twl_Object_o_loading_Draw_0") row.code = ProbeDraw;
  static GameCodeTable table;
  table = game;
  table.functions = rows.data();
  g_CodeRun.nativeCode = true;
  g_CodeRun.gameCodeTable = &table;
  testing::internal::CaptureStdout();
  const int code = Runner_Run({"glimmerfold", "-game", contract::BuiltDataFile(), "-headless"});
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0) << output;
  EXPECT_TRUE(g_probed) << output;
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
  EXPECT_EQ(output.find("invalid input layout"), std::string::npos) << output;
  return output;
}

// A surface to draw on, cleared to opaque black, as the current target while `draw` runs.
struct Canvas {
  CInstance* self;
  Value surface;
  explicit Canvas(CInstance* s) : self(s), surface(B(s, "surface_create", kSize, kSize)) {}
  void Draw(const std::function<void()>& draw) {
    B(self, "surface_set_target", surface);
    B(self, "draw_clear_alpha", c_black, 1);
    B(self, "gpu_set_blendenable", true);
    draw_set_alpha(1);
    draw_set_colour(c_white);
    draw();
    B(self, "shader_reset");
    B(self, "surface_reset_target");
  }
  int32_t Pixel(int x, int y) { return B(self, "surface_getpixel", surface, x, y).I32() & 0xFFFFFF; }
};

// Each name was seen with its value.
void ExpectSeen(const std::vector<std::pair<std::string, double>>& expected) {
  for (const auto& [what, value] : expected) EXPECT_EQ(value, Seen(what)) << what;
}

int Channel(double colour, int shift) { return (int32_t(colour) >> shift) & 0xFF; }

}  // namespace

TEST(GameDrawing, TurnedShapesPiesAndTextOutlinesCoverWhatTheyShould) {
  RunWithProbe([](CInstance* self) {
    Canvas c(self);
    // A 60 x 60 square turned 45 degrees about (64, 64): its corners move onto the axes.
    c.Draw([&] { drawing::DrawRectangleRotated(34, 34, 94, 94, 4, 45); });
    for (auto [x, y] : {std::pair{64, 24}, {104, 64}, {64, 104}, {24, 64}})
      See("turned corner " + std::to_string(x) + "," + std::to_string(y), c.Pixel(x, y));
    for (auto [x, y] : {std::pair{35, 35}, {93, 35}, {35, 93}, {93, 93}, {64, 64}})
      See("square corner " + std::to_string(x) + "," + std::to_string(y), c.Pixel(x, y));

    // A quarter of the maximum fills the quadrant from the top over to the left.
    c.Draw([&] { drawing::DrawPie(64, 64, 15, 60, c_red, 40, 1); });
    See("pie upper left", c.Pixel(50, 50));
    See("pie upper right", c.Pixel(78, 50));
    See("pie lower left", c.Pixel(50, 78));
    See("pie lower right", c.Pixel(78, 78));
    // A sixtieth draws nothing.
    c.Draw([&] { drawing::DrawPie(64, 64, 1, 60, c_red, 40, 1); });
    See("pie sixtieth", c.Pixel(62, 40));

    // The outline in red around white text: along the middle row and column the first and
    // last lit pixels are the outline's.
    c.Draw([&] {
      draw_set_font(fnt_gui);
      draw_set_halign(fa_center);
      draw_set_valign(fa_middle);
      drawing::DrawTextOutline(self, nullptr, 64, 64, "H", c_red);
      draw_set_colour(c_white);
      draw_text(64, 64, "H");
      draw_set_halign(fa_left);
      draw_set_valign(fa_top);
    });
    const auto scan = [&](const char* what, int x, int y, int dx, int dy) {
      int white = 0;
      for (int k = 0; k < kSize; ++k, x += dx, y += dy) {
        const int32_t p = c.Pixel(x, y);
        if (p == 0) continue;
        // The glyph brings green; the outline has none.
        if (Channel(p, 8) > 100) ++white;
        if (white == 0 && !(Channel(p, 0) > Channel(p, 8))) {
          See(what, 0);  // lit, but not the outline's red
          return;
        }
        if (white > 0) break;
      }
      See(what, white > 0 ? 1 : 0);
    };
    scan("outline left", 0, 64, 1, 0);
    scan("outline right", kSize - 1, 64, -1, 0);
    scan("outline top", 64, 0, 0, 1);
    scan("outline bottom", 64, kSize - 1, 0, -1);

    // The right triangle has its right angle at (x, y).
    c.Draw([&] { drawing::DrawRightTriangle(20, 20, 60, 40, false); });
    See("triangle inside", c.Pixel(25, 25));
    See("triangle outside", c.Pixel(75, 55));
    // Whole-pixel corners.
    c.Draw([&] { drawing::DrawRectangleInt(10.4, 10.6, 20.5, 30.5, false); });
    See("int rect inside", c.Pixel(15, 20));
    See("int rect right of it", c.Pixel(22, 20));
  });
  for (const char* at : {"turned corner 64,24", "turned corner 104,64", "turned corner 64,104", "turned corner 24,64"})
    EXPECT_EQ(c_white, Seen(at)) << at;
  for (const char* at :
       {"square corner 35,35", "square corner 93,35", "square corner 35,93", "square corner 93,93", "square corner 64,64"})
    EXPECT_EQ(c_black, Seen(at)) << at;
  EXPECT_EQ(c_red, Seen("pie upper left"));
  EXPECT_EQ(c_black, Seen("pie upper right"));
  EXPECT_EQ(c_black, Seen("pie lower left"));
  EXPECT_EQ(c_black, Seen("pie lower right"));
  EXPECT_EQ(c_black, Seen("pie sixtieth"));
  for (const char* side : {"outline left", "outline right", "outline top", "outline bottom"})
    EXPECT_EQ(1, Seen(side)) << side;
  EXPECT_EQ(c_white, Seen("triangle inside"));
  EXPECT_EQ(c_black, Seen("triangle outside"));
  EXPECT_EQ(c_white, Seen("int rect inside"));
  EXPECT_EQ(c_black, Seen("int rect right of it"));
}

TEST(GameDrawing, BrightnessAndClipShadersDrawWhatTheGameAsks) {
  RunWithProbe([](CInstance* self) {
    Canvas c(self);
    // A mid-grey picture: a surface filled with 0x808080.
    Value grey = B(self, "surface_create", 16, 16);
    B(self, "surface_set_target", grey);
    B(self, "draw_clear_alpha", c_gray, 1);
    B(self, "surface_reset_target");
    global(v_shaderssupported) = 1;
    global(v_brightness) = 0.05;
    c.Draw([&] {
      drawing::ShaderMode(self, nullptr, 1);
      B(self, "draw_surface", grey, 0, 0);
      // The shape shader on untextured shapes: a thick line and a disc.
      drawing::ShaderMode(self, nullptr, 0);
      draw_set_colour(c_gray);
      draw_line_width(32, 8, 48, 8, 16);
      draw_circle(72, 8, 7, false);
    });
    See("sprite shader", c.Pixel(8, 8));
    See("shape shader", c.Pixel(40, 8));
    See("disc under the shape shader", c.Pixel(72, 8));
    See("uniform handle", var(self, v_uniform).Real());

    // Without shader support nothing is set: the picture keeps its grey.
    global(v_shaderssupported) = 0;
    c.Draw([&] {
      drawing::ShaderMode(self, nullptr, 1);
      B(self, "draw_surface", grey, 0, 0);
    });
    See("unsupported", c.Pixel(8, 8));
    global(v_shaderssupported) = 1;

    // The clip mask: a 32 x 32 surface, clear but for its opaque middle 16 x 16.
    Value mask = B(self, "surface_create", 32, 32);
    B(self, "surface_set_target", mask);
    B(self, "draw_clear_alpha", c_white, 0);
    B(self, "gpu_set_blendenable", false);
    draw_set_colour(c_white);
    draw_set_alpha(1);
    draw_rectangle(8, 8, 23, 23, false);
    B(self, "gpu_set_blendenable", true);
    B(self, "surface_reset_target");
    global(v_clip_mask) = mask;
    var(self, v_clip_x) = 64;
    var(self, v_clip_y) = 64;
    c.Draw([&] {
      drawing::ApplyClipShader(self, nullptr);
      draw_set_colour(c_white);
      draw_rectangle(0, 0, kSize - 1, kSize - 1, false);
      drawing::ShaderMode(self, nullptr, 0);
    });
    See("clip middle", c.Pixel(64, 64));
    See("clip inside the mask's corner", c.Pixel(57, 57));
    See("clip mask's clear border", c.Pixel(52, 52));
    See("clip outside", c.Pixel(10, 10));
    See("clip far side", c.Pixel(100, 64));

    // The shader objects' switches, as the rooms' draw passes run them.
    const auto blending = [&](const char* what, void (*event)(CInstance*, CInstance*)) {
      event(self, nullptr);
      See(what, B(self, "gpu_get_blendenable").Real());
    };
    blending("start of frame draw", twl_Object_o_shader_startofframe_Draw_0);
    blending("background draw", twl_Object_o_shader_drawbg_Draw_0);
    blending("start of frame draw end", twl_Object_o_shader_startofframe_Draw_73);
    blending("start of frame GUI begin", twl_Object_o_shader_startofframe_Draw_74);
    blending("start of frame draw again", twl_Object_o_shader_startofframe_Draw_0);
    blending("background draw end", twl_Object_o_shader_drawbg_Draw_73);
  });
  // 0x80 + 0.05 of full scale: 13 levels up.
  for (int shift : {0, 8, 16}) {
    EXPECT_EQ(0x80 + 13, Channel(Seen("sprite shader"), shift));
    EXPECT_EQ(0x80 + 13, Channel(Seen("shape shader"), shift));
    EXPECT_EQ(0x80 + 13, Channel(Seen("disc under the shape shader"), shift));
  }
  EXPECT_GE(Seen("uniform handle"), 0);
  EXPECT_EQ(c_gray, Seen("unsupported"));
  EXPECT_EQ(c_white, Seen("clip middle"));
  EXPECT_EQ(c_white, Seen("clip inside the mask's corner"));
  EXPECT_EQ(c_black, Seen("clip mask's clear border"));
  EXPECT_EQ(c_black, Seen("clip outside"));
  EXPECT_EQ(c_black, Seen("clip far side"));
  ExpectSeen({{"start of frame draw", 0},
              {"background draw", 1},
              {"start of frame draw end", 0},
              {"start of frame GUI begin", 1},
              {"start of frame draw again", 0},
              {"background draw end", 1}});
}

TEST(GameDrawing, DarkModeSwapsThePaletteAndTheBackgroundTakesItsColour) {
  RunWithProbe([](CInstance* self) {
    const auto palette = [&](const std::string& mode) {
      See(mode + " background", drawing::BackgroundColour());
      See(mode + " subtle background", drawing::SubtleBackgroundColour());
      See(mode + " main", drawing::MainColour());
      See(mode + " subtle main", drawing::SubtleMainColour());
    };
    global(v_darkmode) = 0;
    palette("light");
    drawing::SetLayerColour(self, nullptr, drawing::SubtleBackgroundColour());
    See("light layer", drawing::LayerColour(self, nullptr));
    global(v_darkmode) = 1;
    palette("dark");
    drawing::SetLayerColour(self, nullptr, drawing::SubtleBackgroundColour());
    See("dark layer", drawing::LayerColour(self, nullptr));
    See("no such layer", drawing::LayerColour(self, nullptr, "NoSuchLayer"));
  });
  ExpectSeen({{"light background", 0xFFFFFF},
              {"light subtle background", 0xC0C0C0},
              {"light main", 0x000000},
              {"light subtle main", 0x404040},
              {"dark background", 0x000000},
              {"dark subtle background", 0x404040},
              {"dark main", 0xFFFFFF},
              {"dark subtle main", 0xC0C0C0},
              {"light layer", 12632256},
              {"dark layer", 0x404040},
              {"no such layer", 0}});
}

TEST(GameDrawing, CurvesTurnedLinesAndCompatibilityLayers) {
  RunWithProbe([](CInstance* self) {
    Canvas c(self);
    const drawing::Point mid = drawing::BezierCurvePoint(0.5, 0, 0, 0, 0, 10, 10, 10, 10);
    See("bezier mid x", mid.x);
    See("bezier mid y", mid.y);
    // Control points at (30, 0) and (60, 0): an even straight run to (90, 0).
    std::vector<drawing::Point> points;
    c.Draw([&] { points = drawing::DrawBezier(0, 64, 30, 0, -30, 0, 90, 0, 2, 3); });
    See("bezier points", double(points.size()));
    for (size_t k = 0; k < points.size(); ++k) See("bezier x" + std::to_string(k), points[k].x);
    See("bezier drawn", c.Pixel(45, 64));
    See("bezier beyond its end", c.Pixel(100, 64));
    // At 90 degrees the local x axis points up and the local y axis to the right.
    drawing::Segment ends;
    c.Draw([&] { ends = drawing::DrawLineRotated(64, 64, 10, 0, 0, 10, 1, c_white, c_white, 90); });
    See("line end 0", ends.x1);
    See("line end 1", ends.y1);
    See("line end 2", ends.x2);
    See("line end 3", ends.y2);
    // The band's loop counter is the instance's own `i`.
    c.Draw([&] { drawing::DrawCircleCurve(self, 64, 64, 30, 10, 0, 360, 8, true); });
    See("curve counter", var(self, v_i).Real());
    See("band on its radius", c.Pixel(64 + 30, 64));
    See("band's middle empty", c.Pixel(64, 64));

    // A compatibility background slot goes far behind the room's layers, a foreground far
    // in front; the colour layer is made when asked for.
    Value back = drawing::SetCompatBackground(self, nullptr, 2, 1, 0, -1, 0, 0, 0, 0, 1, 1, 0, 0, 0, c_white, 1);
    Value front = drawing::SetCompatBackground(self, nullptr, 3, 1, 1, -1, 0, 0, 0, 0, 1, 1, 0, 0, 0, c_white, 1);
    See("background depth", B(self, "layer_get_depth", back.At(1)).Real());
    See("foreground depth", B(self, "layer_get_depth", front.At(1)).Real());
    // A slot holds one layer, background or foreground: setting it again replaces it.
    Value again = drawing::SetCompatBackground(self, nullptr, 3, 1, 0, -1, 0, 0, 0, 0, 1, 1, 0, 0, 0, c_white, 1);
    See("replaced foreground", B(self, "layer_exists", front.At(1)).Real());
    See("slot 3 depth", B(self, "layer_get_depth", again.At(1)).Real());
    See("colour", drawing::CompatColour(self, nullptr));
    drawing::SetCompatColour(self, nullptr, 0x123456);
    See("colour set", drawing::CompatColour(self, nullptr));
  });
  EXPECT_NEAR(5, Seen("bezier mid x"), 1e-9);
  EXPECT_NEAR(5, Seen("bezier mid y"), 1e-9);
  ASSERT_EQ(3, Seen("bezier points"));
  EXPECT_NEAR(30, Seen("bezier x0"), 1e-9);
  EXPECT_NEAR(60, Seen("bezier x1"), 1e-9);
  EXPECT_NEAR(90, Seen("bezier x2"), 1e-9);
  EXPECT_EQ(c_white, Seen("bezier drawn"));
  EXPECT_EQ(c_black, Seen("bezier beyond its end"));
  EXPECT_NEAR(64, Seen("line end 0"), 1e-4);
  EXPECT_NEAR(54, Seen("line end 1"), 1e-4);
  EXPECT_NEAR(74, Seen("line end 2"), 1e-4);
  EXPECT_NEAR(64, Seen("line end 3"), 1e-4);
  EXPECT_EQ(11, Seen("curve counter"));
  EXPECT_EQ(c_white, Seen("band on its radius"));
  EXPECT_EQ(c_black, Seen("band's middle empty"));
  // The room's own layers lie well within the limits, so the limits decide.
  EXPECT_EQ(2147483600.0 - 100 - 200, Seen("background depth"));
  EXPECT_EQ(-2147482000.0 - 300, Seen("foreground depth"));
  EXPECT_EQ(0, Seen("replaced foreground"));
  EXPECT_EQ(2147483600.0 - 100 - 300, Seen("slot 3 depth"));
  EXPECT_EQ(0, Seen("colour"));
  EXPECT_EQ(0x123456, Seen("colour set"));
}

TEST(GameDrawing, LabelsAndRepeatedSprites) {
  RunWithProbe([](CInstance* self) {
    // A number label leaves the text centred across, top-aligned down, in the label font.
    global(v_showids) = 1;
    global(v_temphideids) = 0;
    draw_set_halign(fa_right);
    draw_set_valign(fa_bottom);
    drawing::ShowNumber(self, nullptr, -3, 10, 10);
    See("hidden label halign", B(self, "draw_get_halign").Real());
    drawing::ShowNumber(self, nullptr, 7, 10.6, 10.4, 1);
    See("label halign", B(self, "draw_get_halign").Real());
    See("label valign", B(self, "draw_get_valign").Real());
    See("label font", B(self, "draw_get_font").Real());

    // Six copies in three columns and two rows, a whole sprite apart, as six single draws.
    constexpr int kSprite = 41;
    const double w = B(self, "sprite_get_width", kSprite).Real(), h = B(self, "sprite_get_height", kSprite).Real();
    Canvas a(self), b(self);
    a.Draw([&] { drawing::DrawSpriteRepeat(self, nullptr, 4, 4, kSprite, 0, 2, 0, 1); });
    b.Draw([&] {
      for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 1; ++j)
          draw_sprite_ext(self, kSprite, 0, float(4 + w * i), float(4 + h * j), 1, 1, 0, -1, 1);
    });
    int lit = 0, differ = 0;
    for (int y = 0; y < kSize; y += 2)
      for (int x = 0; x < kSize; x += 2) {
        lit += a.Pixel(x, y) != 0;
        differ += a.Pixel(x, y) != b.Pixel(x, y);
      }
    See("repeat lit", lit);
    See("repeat differs", differ);
    a.Draw([&] { drawing::DrawSpriteRepeat(self, nullptr, 4, 4, kSprite, 2, 0, 0, 1); });
    int litReversed = 0;
    for (int y = 0; y < kSize; y += 2)
      for (int x = 0; x < kSize; x += 2) litReversed += a.Pixel(x, y) != 0;
    See("reversed columns lit", litReversed);
  });
  EXPECT_EQ(2, Seen("hidden label halign"));
  EXPECT_EQ(1, Seen("label halign"));
  EXPECT_EQ(0, Seen("label valign"));
  EXPECT_EQ(0, Seen("label font"));
  EXPECT_GT(Seen("repeat lit"), 0);
  EXPECT_EQ(0, Seen("repeat differs"));
  EXPECT_EQ(0, Seen("reversed columns lit"));
}
