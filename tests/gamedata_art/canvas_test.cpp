// The art canvas over FreeType: where fills land, how much they cover, strokes, clips,
// erasing and text, read back from the frames it produces.
#include <gtest/gtest.h>

#include <cmath>

#include "data/art/canvas.h"

namespace {

using gameart::Canvas;
using gameart::Path;

uint32_t At(const gameart::Frame& f, const Canvas& c, int x, int y) {
  return f[static_cast<size_t>(y) * c.Width() + x];
}
int AlphaOf(uint32_t v) { return static_cast<int>(v >> 24); }

double CoveredArea(const Canvas& c) {
  gameart::Frame f = c.ToFrame();
  double sum = 0;
  for (uint32_t v : f) sum += AlphaOf(v) / 255.0;
  return sum;
}

TEST(Canvas, RectangleOnPixelEdgesCoversExactlyItsPixels) {
  Canvas c(10, 8);
  c.FillRect(2, 3, 4, 2, gameart::Rgb(0xFF0000));
  gameart::Frame f = c.ToFrame();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
      EXPECT_EQ(AlphaOf(At(f, c, x, y)), inside ? 255 : 0) << x << "," << y;
      if (inside) {
        EXPECT_EQ(At(f, c, x, y) & 0xFFFFFF, 0x0000FFu);  // red in the low byte
      }
    }
  }
}

TEST(Canvas, EdgesAreAntiAliasedByArea) {
  Canvas c(8, 4);
  c.FillRect(1.5, 0, 3, 4, gameart::Rgb(0xFFFFFF));  // half of pixels 1 and 4 covered
  gameart::Frame f = c.ToFrame();
  EXPECT_NEAR(AlphaOf(At(f, c, 1, 2)), 128, 2);
  EXPECT_EQ(AlphaOf(At(f, c, 2, 2)), 255);
  EXPECT_NEAR(AlphaOf(At(f, c, 4, 2)), 128, 2);
  EXPECT_EQ(AlphaOf(At(f, c, 5, 2)), 0);

  Canvas disc(64, 64);
  disc.FillCircle(32, 32, 20, gameart::Rgb(0xFFFFFF));
  // The rasteriser flattens curves into chords, which lose a hair of area.
  EXPECT_NEAR(CoveredArea(disc), 3.14159265 * 400, 3.14159265 * 400 * 0.01);
}

TEST(Canvas, StrokesHaveTheirWidthAndCaps) {
  Canvas c(40, 20);
  c.Line(10, 10, 30, 10, gameart::Rgb(0xFFFFFF), 4);  // butt caps: 20 x 4
  EXPECT_NEAR(CoveredArea(c), 80, 1);
  Canvas r(40, 20);
  r.Line(10, 10, 30, 10, gameart::Rgb(0xFFFFFF), 4, gameart::Cap::kRound);  // + a disc of r 2
  EXPECT_NEAR(CoveredArea(r), 80 + 3.14159265 * 4, 1);
  Canvas ring(40, 40);
  ring.Stroke(Path().Circle(20, 20, 10), gameart::Rgb(0xFFFFFF), 2);  // closed: no caps
  EXPECT_NEAR(CoveredArea(ring), 2 * 3.14159265 * 10 * 2, 2);
}

TEST(Canvas, TransformsClipsAndErase) {
  Canvas c(20, 20);
  c.Save();
  c.Translate(10, 10);
  c.Rotate(90);  // clockwise on screen: +x becomes +y
  c.FillRect(0, -1, 8, 2, gameart::Rgb(0xFFFFFF));
  c.Restore();
  gameart::Frame f = c.ToFrame();
  EXPECT_EQ(AlphaOf(At(f, c, 10, 15)), 255);  // below the centre
  EXPECT_EQ(AlphaOf(At(f, c, 15, 10)), 0);

  Canvas clipped(20, 20);
  clipped.Clip(Path().Rect(0, 0, 10, 20));
  clipped.FillRect(0, 0, 20, 20, gameart::Rgb(0xFFFFFF));
  EXPECT_NEAR(CoveredArea(clipped), 200, 0.5);

  Canvas erased(20, 20);
  erased.FillRect(0, 0, 20, 20, gameart::Rgb(0xFFFFFF));
  erased.SetBlend(gameart::Blend::kErase);
  erased.FillRect(0, 0, 5, 20, gameart::Rgb(0xFFFFFF));
  EXPECT_NEAR(CoveredArea(erased), 300, 0.5);
}

TEST(Canvas, TransparentPixelsTakeTheirNeighboursColour) {
  // So that filtered sampling of a white sprite shows no dark fringe when tinted.
  Canvas c(10, 10);
  c.FillRect(4, 4, 2, 2, gameart::Rgb(0xFFFFFF));
  gameart::Frame f = c.ToFrame();
  EXPECT_EQ(At(f, c, 3, 4), 0x00FFFFFFu);
  EXPECT_EQ(At(f, c, 2, 4), 0x00FFFFFFu);  // two texels out
  EXPECT_EQ(At(f, c, 0, 0), 0u);
}

TEST(Canvas, TextComesFromTheFontOutlines) {
  double wide = Canvas::TextWidth("WWW", 20, gameart::Face::kSansBold);
  double narrow = Canvas::TextWidth("iii", 20, gameart::Face::kSansBold);
  EXPECT_GT(wide, 2 * narrow);
  EXPECT_NEAR(Canvas::CapHeight(100, gameart::Face::kSans), 73, 3);
  Canvas c(60, 30);
  c.TextCentred("Ab", 30, 15, 20, gameart::Face::kSans, gameart::Solid(gameart::Rgb(0xFFFFFF)));
  double area = CoveredArea(c);
  EXPECT_GT(area, 40);
  EXPECT_LT(area, 400);
}

}  // namespace
