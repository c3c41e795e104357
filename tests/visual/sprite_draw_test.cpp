// Sprites drawn on the real device from the texture pages of a data file (read back), the
// frame chosen for a sub-image, culling (capture mode), and the drawing builtins.
#include <cmath>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "gfx/matrix_transform.h"
#include "scene/draw_room_instances.h"
#include "sprite_fixture.h"
#include "support/builtin_call.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kFrames[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};

// Calls a graphics builtin by name with reals, as game code does.
RValue Call(const char* name, std::vector<double> args, CInstance* self = nullptr) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    InitGraphicFunctions();
  }
  std::vector<RValue> values = testsupport::RealArgs(args);
  return testsupport::CallBuiltin(name, values, self, self);
}

class SpriteDrawing : public SpriteTest {
protected:
  void SetUp() override {
    SpriteTest::SetUp();
    Error_ResetState();
    // Sprite 0: 4 x 4 red, origin at its centre. Sprite 1: 4 x 2, origin top-left.
    // Sprite 2: four 2 x 2 frames of different colours.
    AddSprite("spr_red", 4, 4, {SolidFrame(4, 4, kFrames[0])}, 2, 2);
    AddSprite("spr_bar", 4, 2, {SolidFrame(4, 2, kFrames[1])}, 0, 0);
    AddSprite("spr_four", 2, 2,
              {SolidFrame(2, 2, kFrames[0]), SolidFrame(2, 2, kFrames[1]), SolidFrame(2, 2, kFrames[2]),
               SolidFrame(2, 2, kFrames[3])});
    ASSERT_EQ("", LoadSprites());
  }
  void TearDown() override {
    Error_ResetState();
    SpriteTest::TearDown();
  }
  void Flush() { GR_Batch_Flush(); }
};

TEST_F(SpriteDrawing, DrawsAtItsOrigin) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  Sprite_Get(0)->SpriteDraw(0, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
  Flush();
  EXPECT_EQ(Screen(18, 18), kFrames[0]);
  EXPECT_EQ(Screen(21, 21), kFrames[0]);
  EXPECT_EQ(Screen(22, 20), kBlack);
  EXPECT_EQ(Screen(17, 20), kBlack);
  EXPECT_EQ(Screen(20, 17), kBlack);
}

TEST_F(SpriteDrawing, ScalesAboutItsOrigin) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  Sprite_Get(0)->SpriteDraw(0, 20, 20, 2, 2, 0, 0xFFFFFF, 1);
  Flush();
  EXPECT_EQ(Screen(16, 16), kFrames[0]);
  EXPECT_EQ(Screen(23, 23), kFrames[0]);
  EXPECT_EQ(Screen(24, 20), kBlack);
  EXPECT_EQ(Screen(15, 20), kBlack);
}

TEST_F(SpriteDrawing, RotatesCounterClockwiseOnScreen) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  // A 4 x 2 bar turned 90 degrees about its top-left: it now points up from (30, 20).
  Sprite_Get(1)->SpriteDraw(0, 30, 20, 1, 1, 90, 0xFFFFFF, 1);
  Flush();
  EXPECT_EQ(Screen(31, 17), kFrames[1]);
  EXPECT_EQ(Screen(30, 16), kFrames[1]);
  EXPECT_EQ(Screen(33, 20), kBlack);  // where the unturned bar would be
  EXPECT_EQ(Screen(31, 21), kBlack);
}

TEST_F(SpriteDrawing, TheBlendColourMultipliesThePixels) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  // A green frame under a pure red blend: (0, 255, 0) x (255, 0, 0) is black.
  Sprite_Get(1)->SpriteDraw(0, 10, 10, 1, 1, 0, 0x0000FF, 1);
  Flush();
  EXPECT_EQ(Screen(11, 10), kBlack);
}

TEST_F(SpriteDrawing, SubImagesWrapBothWays) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  CSprite* s = Sprite_Get(2);
  const struct {
    float sub;
    uint32_t colour;
  } cases[] = {{-0.5f, kFrames[3]}, {5.0f, kFrames[1]}, {2.9f, kFrames[2]}, {-4.0f, kFrames[0]}};
  float x = 4;
  for (const auto& k : cases) {
    s->SpriteDraw(k.sub, x, 4, 1, 1, 0, 0xFFFFFF, 1);
    Flush();
    EXPECT_EQ(Screen(int(x), 4), k.colour) << k.sub;
    x += 4;
  }
  // An instance's image index goes toward zero: -0.5 shows frame 0.
  CInstance inst(40, 4, 1, -1, false);
  inst.spriteIndex = 2;
  inst.imageIndex = -0.5f;
  s->DrawInstance(&inst);
  Flush();
  EXPECT_EQ(Screen(40, 4), kFrames[0]);
}

TEST_F(SpriteDrawing, DefaultDrawUsesTheInstancesOwnTransform) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  CInstance inst(20, 20, 1, -1, false);
  inst.spriteIndex = 0;
  inst.imageXScale = 2;
  inst.imageYScale = 0.5f;
  EXPECT_TRUE(Sprite_DrawInstanceDefault(&inst));
  Flush();
  EXPECT_EQ(Screen(16, 19), kFrames[0]);
  EXPECT_EQ(Screen(23, 20), kFrames[0]);
  EXPECT_EQ(Screen(20, 17), kBlack);
  EXPECT_EQ(Screen(20, 22), kBlack);
  inst.spriteIndex = 77;
  EXPECT_FALSE(Sprite_DrawInstanceDefault(&inst));
}

TEST_F(SpriteDrawing, DrawSpriteWithMinusOneUsesTheCallersImageIndex) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  CInstance inst(0, 0, 1, -1, false);
  inst.imageIndex = 2.7f;
  RValue r = Call("draw_sprite", {2, -1, 10, 10}, &inst);
  Flush();
  EXPECT_EQ(Screen(10, 10), kFrames[2]);
  r = Call("draw_sprite_ext", {0, 0, 30, 30, 1, 1, 0, 0xFFFFFF, 1});
  Flush();
  EXPECT_EQ(Screen(29, 29), kFrames[0]);
  r = Call("draw_sprite_stretched", {1, 0, 40, 30, 8, 6});
  Flush();
  EXPECT_EQ(Screen(47, 35), kFrames[1]);  // the origin is not used; the frame fills 8 x 6
  EXPECT_EQ(Screen(48, 35), kBlack);
}

TEST_F(SpriteDrawing, BuiltinsReportWhatTheyCannotDraw) {
  RValue r = Call("draw_sprite", {42, 0, 1, 1});
  EXPECT_NE(std::string(Error_LastText() ? Error_LastText() : "").find("Trying to draw non-existing sprite."),
            std::string::npos);
  Error_ResetState();
  g_Error.headless = true;
  Sprite_Get(2)->kind = SPRITE_SKELETON;
  r = Call("draw_sprite_part", {2, 0, 0, 0, 1, 1, 5, 5});
  EXPECT_NE(std::string(Error_LastText()).find("draw_sprite_part: not supported for skeleton based sprites"),
            std::string::npos);
  Sprite_Get(2)->kind = SPRITE_BITMAP;
  Error_ResetState();
  g_Error.headless = true;
  r = Call("draw_surface", {12345, 0, 0});
  EXPECT_NE(std::string(Error_LastText()).find("Trying to use non-existing surface."), std::string::npos);
}

TEST_F(SpriteDrawing, TextureOfAFrameDrawsAsAPrimitiveTexture) {
  RValue tex = Call("sprite_get_texture", {0, 0});
  ASSERT_EQ(tex.Kind(), VALUE_PTR);
  const intptr_t handle = reinterpret_cast<intptr_t>(tex.ptr);
  EXPECT_GT(handle, 16384);
  Error_ResetState();
  g_Error.headless = true;
  GR_Primitive_Begin(PR_TRIANGLELIST, handle);
  EXPECT_FALSE(g_Error.errorOccurred);

  RValue uvs = Call("sprite_get_uvs", {0, 0});
  ASSERT_EQ(uvs.Kind(), VALUE_ARRAY);
  ASSERT_EQ(RValue_ArrayLength(&uvs), 8);
  const RValue* u = uvs.arr->rows[0].items;
  EXPECT_LT(u[0].real, u[2].real);
  EXPECT_EQ(u[4].real, 0.0);
  EXPECT_EQ(u[6].real, 1.0);  // untrimmed: the stored image is the whole frame
  RValue_Free(&uvs);
}

// ---- culling -----------------------------------------------------------------------------------------
class SpriteCulling : public SpriteCaptureTest {
protected:
  void SetUp() override {
    SpriteCaptureTest::SetUp();
    AddSprite("spr_red", 4, 4, {SolidFrame(4, 4, kFrames[0])}, 2, 2);
    ASSERT_EQ("", LoadSprites());
    GR_Batch_Flush();
    log()->Clear();
  }
  size_t DrawCount() {
    GR_Batch_Flush();
    const size_t n = log()->draws.size();
    log()->Clear();
    return n;
  }
};

TEST_F(SpriteCulling, OffViewSpritesSubmitNothing) {
  CSprite* s = Sprite_Get(0);
  s->SpriteDraw(0, 1000, 10, 1, 1, 0, 0xFFFFFF, 1);
  s->SpriteDraw(0, 10, -50, 1, 1, 0, 0xFFFFFF, 1);
  s->SpriteDrawSimple(0, -40, 10);
  EXPECT_EQ(DrawCount(), 0u);
  // Just outside the view, but its scaled cull square still reaches in.
  s->SpriteDraw(0, 70, 10, 4, 4, 0, 0xFFFFFF, 1);
  EXPECT_EQ(DrawCount(), 1u);
  s->SpriteDraw(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(DrawCount(), 1u);
  // The part draw never culls.
  s->DrawPart(0, 0, 0, 2, 2, 1000, 1000, 1, 1, 0xFFFFFF, 1);
  EXPECT_EQ(DrawCount(), 1u);
  // Nor does anything while the culling switch is on.
  g_GRFrame.cullDisable = 1;
  s->SpriteDraw(0, 1000, 10, 1, 1, 0, 0xFFFFFF, 1);
  g_GRFrame.cullDisable = 0;
  EXPECT_EQ(DrawCount(), 1u);
}

TEST_F(SpriteCulling, ManySpritesOnOnePageShareADraw) {
  CSprite* s = Sprite_Get(0);
  for (int i = 0; i < 50; ++i) s->SpriteDraw(float(i), float(i % 60), 10, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(DrawCount(), 1u);
}

}  // namespace
