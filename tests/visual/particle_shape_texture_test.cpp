// The built-in particle shapes' textures on a device: start-up only asks for them; the
// runner's images are drawn and the textures made when the first particle that needs one
// is drawn, and that particle shows.
#include "gfx/gr_fixture.h"
#include "gfx/image.h"
#include "scene/particle.h"

namespace {

constexpr int32_t kShapeSquare = 2;  // a 48 x 48 square in the middle of its 64 x 64 image

class ParticleShapeTextures : public GrDeviceTest {
protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    Particle_ClearAll();
  }
  void TearDown() override {
    Particle_Shutdown();
    GrDeviceTest::TearDown();
  }
};

TEST_F(ParticleShapeTextures, AreMadeByTheFirstParticleDrawnWithABuiltInShape) {
  BuiltinImage_UseRunnerTable();  // as start-up does
  // Another test of this program may have drawn the table already.
  const bool tableDrawnBefore = BuiltinImage_RunnerTableDrawn();
  Particle_CreateTextures();
  EXPECT_FALSE(Particle_ShapeTexturesMade());
  if (!tableDrawnBefore) EXPECT_FALSE(BuiltinImage_RunnerTableDrawn()) << "start-up drew the runner's images";

  const int32_t s = ParticleSystem_Create(-1, true);
  ParticleSystem_DrawIt(s);  // nothing to draw: nothing made
  EXPECT_FALSE(Particle_ShapeTexturesMade());

  const int32_t t = ParticleType_Create();
  ParticleType_Shape(t, kShapeSquare);
  ParticleType_Life(t, 100, 100);
  ParticleSystem_CreateParticles(s, 32, 24, t, 1);
  ParticleSystem_DrawIt(s);
  GR_Batch_Flush();
  EXPECT_TRUE(Particle_ShapeTexturesMade());
  EXPECT_TRUE(BuiltinImage_RunnerTableDrawn());
  if (Real()) {
    // The square covers the middle of the 64 x 48 window in white; the corners stay clear.
    EXPECT_EQ(0xFFFFFFFFu, ScreenPixel(32, 24));
    EXPECT_NE(0xFFFFFFFFu, ScreenPixel(1, 1));
  }

  // Asked for again (a new start-up), they are let go and wait for the next draw.
  Particle_CreateTextures();
  EXPECT_FALSE(Particle_ShapeTexturesMade());
  ParticleSystem_DrawIt(s);
  EXPECT_TRUE(Particle_ShapeTexturesMade());
}

}  // namespace
