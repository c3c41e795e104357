// Collision masks: packed masks unpack bit 7 first and frames wrap onto them, generated
// shapes fill their box, and the single-shape tests map room pixels into the placed frame
// (a sprite without masks answers true to each of them).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/instance_collision.h"
#include "gfx/bitmap32.h"
#include "visual/sprite.h"

namespace {

// A 4 x 4 sprite of `frames` frames whose packed masks (one byte a row) are `packed`.
void Packed(CSprite& s, int frames, const std::vector<uint8_t>& packed) {
  s.width = s.height = 4;
  s.frameCount = frames;
  s.packedMasks = packed.data();
  s.packedMaskBytes = uint32_t(packed.size());
  s.packedMaskCount = int32_t(packed.size() / 4);
}

PrecisePlace At(int x, int y, float xs = 1, float ys = 1, float angle = 0) {
  PrecisePlace p;
  p.x = x, p.y = y;
  p.box[0] = x - 10, p.box[1] = y - 10, p.box[2] = x + 10, p.box[3] = y + 10;
  p.xscale = xs, p.yscale = ys, p.angle = angle;
  return p;
}

TEST(SpriteMask, PackedMasksUnpackBitSevenFirstAndFramesWrapOntoThem) {
  // Mask k has only column k of row 0 solid.
  std::vector<uint8_t> packed(16, 0);
  for (int k = 0; k < 4; ++k) packed[size_t(k) * 4] = uint8_t(0x80 >> k);
  CSprite s;
  Packed(s, 4, packed);
  const uint8_t* last = s.MaskOf(-1);
  ASSERT_NE(nullptr, last);
  EXPECT_TRUE(s.masksReady);
  EXPECT_EQ(4, s.maskCount);
  EXPECT_EQ(1, last[3]);
  EXPECT_EQ(0, last[0]);
  EXPECT_EQ(s.MaskOf(1), s.MaskOf(5));
  // Counts beyond the bytes there are refused: no masks, so every test says yes.
  CSprite short_;
  Packed(short_, 4, packed);
  short_.packedMaskBytes = 15;
  EXPECT_EQ(nullptr, short_.MaskOf(0));
  EXPECT_TRUE(short_.PrecisePoint(At(0, 0), 100, 100));
  short_.packedMasks = nullptr;
  s.packedMasks = nullptr;
}

TEST(SpriteMask, ASpriteWithoutMasksAnswersTrueToEveryShape) {
  CSprite s;
  s.width = s.height = 4;
  s.frameCount = 1;
  const PrecisePlace p = At(0, 0);
  EXPECT_TRUE(s.PrecisePoint(p, 50, 50));
  EXPECT_TRUE(s.PreciseRectangle(p, 50, 50, 60, 60));
  EXPECT_TRUE(s.PreciseEllipse(p, 50, 50, 60, 60));
  EXPECT_TRUE(s.PreciseLine(p, 50, 50, 60, 70));
}

TEST(SpriteMask, GeneratedShapesFillTheirBox) {
  CBitmap32 frame = CBitmap32::CBitmap32_Pixels(std::vector<uint32_t>(25, 0xFF000000u).data(), 5, 5);
  uint8_t mask[25];
  const int32_t one[4] = {2, 2, 2, 2};
  CollisionMask_Make(nullptr, mask, 5, 5, &frame, 2, 0, one);  // an ellipse in a 1 x 1 box
  int solid = 0;
  for (uint8_t m : mask) solid += m;
  EXPECT_EQ(1, solid);
  EXPECT_EQ(1, mask[12]);
  const int32_t all[4] = {0, 0, 4, 4};
  CollisionMask_Make(nullptr, mask, 5, 5, &frame, 0, 255u << 24, all);  // tolerance 255: nothing
  solid = 0;
  for (uint8_t m : mask) solid += m;
  EXPECT_EQ(0, solid);
  CollisionMask_Make(nullptr, mask, 5, 5, &frame, 3, 0, all);  // the diamond: the centre cross
  EXPECT_EQ(1, mask[2]);
  EXPECT_EQ(0, mask[0]);
  EXPECT_EQ(0, mask[4]);
  uint8_t previous[25] = {1};
  CollisionMask_Make(previous, mask, 5, 5, &frame, 3, 0, all);
  EXPECT_EQ(1, mask[0]);  // kept from the previous mask
}

TEST(SpriteMask, ShapeTestsMapRoomPixelsIntoThePlacedFrame) {
  // Only pixel (1, 1) of the frame is solid.
  std::vector<uint8_t> packed = {0x00, 0x40, 0x00, 0x00};
  CSprite s;
  Packed(s, 1, packed);
  struct Case {
    const char* what;
    bool hit;
    bool (*test)(CSprite&);
  } cases[] = {
      {"point on the pixel", true, [](CSprite& c) { return c.PrecisePoint(At(10, 10), 11, 11); }},
      {"point beside it", false, [](CSprite& c) { return c.PrecisePoint(At(10, 10), 12, 11); }},
      {"point, doubled", true, [](CSprite& c) { return c.PrecisePoint(At(10, 10, 2, 2), 13, 13); }},
      {"point, half a turn", true, [](CSprite& c) { return c.PrecisePoint(At(10, 10, 1, 1, 180), 8, 8); }},
      {"rectangle over it", true, [](CSprite& c) { return c.PreciseRectangle(At(10, 10), 11, 11, 20, 20); }},
      {"rectangle past it", false, [](CSprite& c) { return c.PreciseRectangle(At(10, 10), 12, 10, 20, 20); }},
      {"line right to left", true, [](CSprite& c) { return c.PreciseLine(At(10, 10), 14, 11, 11, 11); }},
      {"line short of it", false, [](CSprite& c) { return c.PreciseLine(At(10, 10), 14, 11, 12, 11); }},
      {"diagonal line", true, [](CSprite& c) { return c.PreciseLine(At(10, 10), 9, 9, 13, 13); }},
      {"ellipse around it", true, [](CSprite& c) { return c.PreciseEllipse(At(10, 10), 9, 9, 13, 13); }},
      {"ellipse elsewhere", false, [](CSprite& c) { return c.PreciseEllipse(At(10, 10), 12, 12, 16, 16); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.hit, c.test(s)) << c.what;
  s.packedMasks = nullptr;
}

}  // namespace
