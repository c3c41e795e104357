// The draw state, the colour arithmetic and the graphics builtin table.
#include <cmath>

#include "draw_fixture.h"

namespace drawtest {
namespace {

// Checks the process-wide draw state, the arithmetic on colour words and the rows the graphics
// builtins take in the function table. The setters write state that outlives a test, so the
// fixture resets the colour and the corner-id mode on both sides of each one. The state tests go
// in either straight through the GR_ and Colour_ functions or by builtin name through Call and
// CallReal, and both routes reach the same state. The GraphicTable tests need no fixture: they
// register the family and compare ids, function pointers and argument counts.
class DrawState : public ::testing::Test {
protected:
  void SetUp() override {
    GR_Draw_ResetColour();
    GR_Draw_SetCornerIdMode(false);
  }
  void TearDown() override {
    GR_Draw_ResetColour();
    GR_Draw_SetCornerIdMode(false);
    // Tests here leave the precision at other values, such as 8 or 64, and it decides how many
    // vertices a circle gets, so a later test in the same process would see different counts.
    GR_Draw_SetCirclePrecision(24);
  }
  ErrorLog errors;
};

// The alpha is stored as a byte, cut down and not rounded: 0.5 * 255 = 127.5 becomes 127 (0x7f),
// so the getter answers 127/255, about 0.498, and not the 0.5 that was set.
TEST_F(DrawState, AlphaGoesIntoTheColourWordsTopByte) {
  GR_Draw_SetAlpha(0.5f);
  GR_Draw_SetColour(0x123456);
  EXPECT_EQ(GR_Draw_GetColour(), 0x7f123456u);
  EXPECT_FLOAT_EQ(GR_Draw_GetAlpha(), 127.0f / 255.0f);
  // Only the colour's low 24 bits count; the alpha byte stays.
  GR_Draw_SetColour(int32_t(0xAB00FF00u));
  EXPECT_EQ(GR_Draw_GetColour(), 0x7f00ff00u);
}

// NaN must come out as 0. It compares false with both limits, so a clamp made only of plain
// comparisons could let it through to the integer conversion.
TEST_F(DrawState, AlphaIsClampedToTheUnitRange) {
  const struct {
    float in;
    uint32_t byte;
  } cases[] = {{2.0f, 255}, {-1.0f, 0}, {1.0f, 255}, {0.0f, 0}, {NAN, 0}};
  for (const auto& k : cases) {
    GR_Draw_SetAlpha(k.in);
    EXPECT_EQ(GR_Draw_GetColour() >> 24, k.byte) << k.in;
  }
}

// The value is held to 4..64 and rounded down to a multiple of four: 30 gives 28, 3 is raised to 4
// and 65 drops to 64.
TEST_F(DrawState, CirclePrecisionIsAMultipleOfFourIn4To64) {
  const int cases[][2] = {{3, 4}, {65, 64}, {30, 28}, {24, 24}, {-100, 4}, {100, 64}};
  for (const auto& k : cases) {
    GR_Draw_SetCirclePrecision(k[0]);
    EXPECT_EQ(GR_Draw_GetCirclePrecision(), k[1]) << k[0];
  }
  GR_Draw_SetCirclePrecision(8);
  // The tables close the circle: entry n is angle 2 pi again.
  EXPECT_NEAR(GR_Draw_CosTable()[8], 1.0f, 1e-6);
  // With 8 steps, entry 2 is a quarter turn (2 * 2 pi / 8), where the sine is 1.
  EXPECT_NEAR(GR_Draw_SinTable()[2], 1.0f, 1e-6);
}

// Each channel is merged by itself. Halfway from 0 to 255 is 127.5, which goes to the even
// neighbour 128 (0x80). In the last case 0x80 * 2 = 256 = 0x100, whose low byte is 0.
TEST_F(DrawState, MergeRoundsHalfwayToEven) {
  EXPECT_EQ(Colour_Merge(0x000000, 0xffffff, 0.5f), 0x808080u);
  EXPECT_EQ(Colour_Merge(0x0000ff, 0xff0000, 0.0f), 0x0000ffu);
  EXPECT_EQ(Colour_Merge(0x0000ff, 0xff0000, 1.0f), 0xff0000u);
  // The amount is not clamped: past 1 a channel overshoots and keeps its low byte.
  EXPECT_EQ(Colour_Merge(0x000000, 0x000080, 2.0f), 0x000000u);
}

// Hue, saturation and value all run 0..255, so a third of the circle is 85: green at 85 (120
// degrees), blue at 170. The colour words hold red in the low byte, which makes 0x0000ff red and
// 0xff0000 blue.
TEST_F(DrawState, HsvRoundTripsOnThe255Scale) {
  EXPECT_EQ(Colour_FromHSVTriple(Colour_MakeHSVTriple(255, 255, 255)), 0x0000ffu);  // hue 255 wraps to red
  EXPECT_EQ(Colour_FromHSVTriple(Colour_MakeHSVTriple(85, 255, 255)), 0x00ff00u);
  EXPECT_EQ(Colour_FromHSVTriple(Colour_MakeHSVTriple(170, 255, 255)), 0xff0000u);
  EXPECT_EQ(Colour_FromHSVTriple(Colour_MakeHSVTriple(0, 0, 128)), 0x808080u);
  EXPECT_EQ(Colour_FromHSVTriple(Colour_MakeHSVTriple(-5, 999, 999)), 0x0000ffu);  // clamped first
  const ColourHSV red = Colour_ToHSVTriple(0x0000ff);
  EXPECT_FLOAT_EQ(red.h, 0);
  EXPECT_FLOAT_EQ(red.s, 255);
  EXPECT_FLOAT_EQ(red.v, 255);
  // The edge cases are colours without a hue: a grey has equal channels and so saturation 0, and
  // black has value 0.
  EXPECT_FLOAT_EQ(Colour_ToHSVTriple(0x404040).s, 0);
  EXPECT_FLOAT_EQ(Colour_ToHSVTriple(0).v, 0);
  EXPECT_NEAR(Colour_ToHSVTriple(0xff0000).h, 170.0f, 1e-3);  // blue: 240 degrees
}

// Bit 0 of the corner number replaces the lowest bit of red, and bit 1 the lowest bit of blue;
// green and alpha are left alone. For 0x336699, corner 0 clears both bits and gives 0x326698,
// while corner 3 sets both, which were set already, so the colour stays as it was.
TEST_F(DrawState, QuadCornersSpellTheCornerNumberInCornerIdMode) {
  GR_Draw_SetCornerIdMode(true);
  const uint32_t* c = Colour_QuadCorners(0xffffff, 1.0f);
  EXPECT_EQ(c[0], 0xfffefffeu);
  EXPECT_EQ(c[1], 0xfffeffffu);
  EXPECT_EQ(c[2], 0xfffffffeu);
  EXPECT_EQ(c[3], 0xffffffffu);
  const uint32_t* tinted = Colour_QuadCorners(0x336699, 0.5f);
  EXPECT_EQ(tinted[0], 0x7f326698u);
  EXPECT_EQ(tinted[3], 0x7f336699u);
  GR_Draw_SetCornerIdMode(false);
  c = Colour_QuadCorners(0xffffff, 0.5f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c[i], 0x7fffffffu);
  c = Colour_QuadCorners(0xffffff, 1.0f);  // the white cache follows the alpha
  EXPECT_EQ(c[2], 0xffffffffu);
}

// ---- the builtins -------------------------------------------------------------------------------
TEST_F(DrawState, ColourBuiltinsWorkOnTheRedLowLayout) {
  EXPECT_EQ(CallReal("merge_colour", {0x000000, 0xffffff, 0.5}), double(0x808080));
  // Channels are not masked to a byte: a red of 256 carries into the next byte and equals a green
  // of 1.
  EXPECT_EQ(CallReal("make_colour_rgb", {256, 0, 0}), CallReal("make_colour_rgb", {0, 1, 0}));
  EXPECT_EQ(CallReal("make_color", {0x11, 0x22, 0x33}), double(0x332211));
  EXPECT_EQ(CallReal("make_colour_hsv", {255, 255, 255}), double(0x0000ff));
  EXPECT_EQ(CallReal("colour_get_red", {0x332211}), 0x11);
  EXPECT_EQ(CallReal("color_get_green", {0x332211}), 0x22);
  EXPECT_EQ(CallReal("colour_get_blue", {0x332211}), 0x33);
  EXPECT_EQ(CallReal("colour_get_hue", {0x0000ff}), 0);
  EXPECT_EQ(CallReal("colour_get_value", {0}), 0);
  EXPECT_EQ(CallReal("colour_get_saturation", {0x7f7f7f}), 0);
}

TEST_F(DrawState, DrawGetColourNeverShowsTheAlpha) {
  RValue r = Call("draw_set_alpha", {0.5});
  r = Call("draw_set_colour", {0xffffff});
  // 16777215 is 0xffffff: the 0x7f in the top byte of the stored word is left out.
  EXPECT_EQ(CallReal("draw_get_colour", {}), 16777215.0);
  EXPECT_NEAR(CallReal("draw_get_alpha", {}), 127.0 / 255.0, 1e-6);
  r = Call("draw_set_circle_precision", {100});
  EXPECT_EQ(CallReal("draw_get_circle_precision", {}), 64);
}

TEST_F(DrawState, SwfAALevelIsClampedAndSkeletonFlagAnswersMinusOne) {
  RValue r = Call("draw_set_swf_aa_level", {3});
  EXPECT_EQ(CallReal("draw_get_swf_aa_level", {}), 1.0);
  r = Call("draw_set_swf_aa_level", {-1});
  EXPECT_EQ(CallReal("draw_get_swf_aa_level", {}), 0.0);
  // The setter answers -1 whatever it stores; only the getter tells the flag.
  EXPECT_EQ(CallReal("draw_enable_skeleton_blendmodes", {1}), -1.0);
  EXPECT_EQ(CallReal("draw_get_enable_skeleton_blendmodes", {}), 1.0);
  // The fixture does not reset this flag, so the test switches it off itself.
  r = Call("draw_enable_skeleton_blendmodes", {0});
  RValue_Free(&r);
}

TEST_F(DrawState, RealArraysHaveOneRow) {
  RValue v;
  const double three[3] = {1, 2, 3};
  RValue_MakeRealArray(&v, 3, three);
  ASSERT_EQ(v.Kind(), VALUE_ARRAY);
  EXPECT_EQ(v.arr->rowCount, 1);
  EXPECT_EQ(RValue_ArrayLength(&v), 3);
  EXPECT_EQ(v.arr->rows[0].items[2].real, 3.0);
  RValue_Free(&v);
  // An empty array still has its one row, of length 0, and a null source is accepted when the
  // count is 0.
  RValue_MakeRealArray(&v, 0, nullptr);
  EXPECT_EQ(v.arr->rowCount, 1);
  EXPECT_EQ(RValue_ArrayLength(&v), 0);
  RValue_Free(&v);
}

TEST(GraphicTable, RegistersTheFamilyInOrderWithItsCounts) {
  EnsureGraphicRegistered();
  // The family's own rows; its window, display and tile names are the shell's and the room's.
  EXPECT_EQ(InitGraphicFunctions_RowCount(), 325 - 14 - 52 - 35);
  // The first and last names are 310 ids apart, which makes 311 ids: the 224 rows counted above
  // plus the 52 and 35 that are registered elsewhere.
  int32_t first = -1, last = -1;
  ASSERT_TRUE(Function_Find("draw_enable_drawevent", &first));
  ASSERT_TRUE(Function_Find("draw_get_swf_aa_level", &last));
  EXPECT_EQ(last - first, 324 - 14);

  // Looks a builtin up by name and returns its function and argument count. The count starts at
  // -2, which matches none of the expected counts.
  auto row = [](const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    const char* n = nullptr;
    BuiltinFunction f = nullptr;
    int32_t argc = -2;
    Function_GetRow(id, &n, &f, &argc);
    return std::make_pair(f, argc);
  };
  // Spelling variants are rows of their own that share one function pointer.
  EXPECT_EQ(row("draw_set_color").first, row("draw_set_colour").first);
  const auto mk = row("make_colour_rgb").first;
  for (const char* n : {"make_color", "make_colour", "make_color_rgb"}) EXPECT_EQ(row(n).first, mk) << n;
  EXPECT_NE(row("make_colour_hsv").first, mk);
  const struct {
    const char* name;
    int argc;
  } counts[] = {{"draw_roundrect_ext", 7}, {"draw_roundrect_colour_ext", 9}, {"draw_shape", 12},
                {"draw_shape_string", 11}, {"draw_skeleton_instance", 11},
                {"draw_sprite_general", 16}, {"draw_healthbar", 11}, {"draw_self", 0}};
  for (const auto& c : counts) EXPECT_EQ(row(c.name).second, c.argc) << c.name;
}

// Each topic file registers its own run; together they keep the family's ids. The first row
// of every run (and a few inside) sits where the family has always put it.
TEST(GraphicTable, TopicRunsKeepTheFamilysRowOrder) {
  EnsureGraphicRegistered();
  int32_t first = -1;
  ASSERT_TRUE(Function_Find("draw_enable_drawevent", &first));
  // Offsets are measured from the start of the family, since the absolute ids depend on what was
  // registered before it.
  first -= 14;  // where display_get_width, the shell's, sits
  const struct {
    const char* name;
    int32_t offset;
  } rows[] = {{"draw_enable_drawevent", 14},
              {"screen_save", 67},           {"draw_getpixel", 69},
              {"draw_path", 119},            {"sprite_get_uvs", 149},
              {"font_get_uvs", 151},         {"texture_exists", 155},
              {"draw_get_font", 167},        {"collision_shape", 189},
              {"draw_shape", 192},           {"draw_sprite_ext", 194},
              {"draw_background", 203},      {"shader_enable_corner_id", 212},
              {"surface_create", 248},
              {"draw_surface", 264},         {"surface_save", 273},
              {"skeleton_animation_set", 279}, {"draw_enable_skeleton_blendmodes", 303},
              {"skeleton_animation_list", 305}, {"draw_enable_swf_aa", 322}};
  // A row added, dropped or moved in one run shifts the rows after it, so the first offset that
  // fails points to the run just before it.
  for (const auto& r : rows) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(r.name, &id)) << r.name;
    EXPECT_EQ(id - first, r.offset) << r.name;
  }
}

}  // namespace
}  // namespace drawtest
