// The game's sprites: the contract the game code relies on (indices, frame counts, sizes,
// origins, masks, packing hints) and the geometry the illusion pictures must have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "data/art/art.h"

namespace {

using gameart::Sprite;

const std::vector<Sprite>& Sprites() {
  static const std::vector<Sprite> sprites = gameart::BuildSprites();
  return sprites;
}

const Sprite& At(int index) { return Sprites().at(index); }

uint32_t Pixel(const Sprite& s, int frame, int x, int y) {
  return s.frames.at(frame).at(static_cast<size_t>(y) * s.width + x);
}
uint32_t Alpha(uint32_t v) { return v >> 24; }
uint32_t Rgb(uint32_t v) { return v & 0xFFFFFF; }
int Red(uint32_t v) { return v & 0xFF; }
int Blue(uint32_t v) { return (v >> 16) & 0xFF; }

TEST(SpriteTable, HoldsEveryIndexOnceInOrder) {
  ASSERT_EQ(Sprites().size(), 179u);
  std::set<std::string> names;
  for (size_t i = 0; i < Sprites().size(); ++i) {
    const Sprite& s = Sprites()[i];
    EXPECT_EQ(s.index, static_cast<int>(i));
    EXPECT_EQ(s.name.rfind("spr_", 0), 0u) << s.name;
    EXPECT_TRUE(names.insert(s.name).second) << "duplicate name " << s.name;
    ASSERT_FALSE(s.frames.empty()) << s.index;
    for (const gameart::Frame& f : s.frames)
      EXPECT_EQ(f.size(), static_cast<size_t>(s.width) * s.height) << s.index;
  }
}

struct Stated {
  int index, minFrames, width, height, originX, originY;  // origin -1: not checked
};

// Every index the game's code names, with the frames, size and origin it relies on.
const Stated kStated[] = {
    {0, 1, 180, 180, 0, 0},     {1, 1, 180, 180, 0, 0},     {2, 1, 184, 186, 0, 0},
    {3, 1, 180, 180, 0, 0},     {4, 4, 130, 140, 65, 70},   {5, 3, 84, 84, 42, 42},
    {6, 2, 96, 96, 48, 48},     {7, 1, 1000, 40, 500, 20},  {8, 2, 40, 40, 20, 20},
    {9, 1, 40, 40, 20, 20},     {10, 1, 180, 180, 0, 0},    {11, 16, 96, 96, 48, 48},
    {12, 2, 64, 64, 64, 0},     {13, 1, 40, 400, 20, 200},  {14, 2, 64, 64, 64, 0},
    {15, 1, 84, 1282, 74, 1},   {16, 1, 200, 200, 100, 100}, {17, 2, 240, 240, 120, 120},
    {18, 2, 200, 200, 100, 100}, {19, 3, 40, 60, 20, 30},   {20, 3, 32, 32, 16, 16},
    {21, 3, 32, 32, 16, 16},    {22, 4, 130, 140, 65, 70},  {23, 1, 40, 40, 20, 20},
    {24, 1, 72, 72, 0, 72},      {25, 1, 160, 160, 80, 80},  {26, 2, 200, 200, 100, 100},
    {27, 2, 60, 735, 30, 440},  {28, 8, 32, 32, 16, 16},    {29, 2, 30, 100, 15, 50},
    {30, 1, 32, 32, 3, 3},      {31, 1, 24, 64, 0, 32},     {32, 1, 32, 32, 13, 3},
    {33, 1, 160, 120, 80, 60}, {34, 1, 360, 150, 180, 60}, {35, 1, 64, 64, 32, 32},
    {36, 2, 360, 150, 180, 60}, {37, 1, 64, 64, 32, 32},    {38, 2, 64, 64, 32, 32},
    {39, 1, 96, 96, 48, 48},    {40, 2, 48, 48, 24, 24},    {41, 25, 64, 64, 32, 32},
    {42, 2, 260, 60, 130, 30},  {43, 2, 260, 60, 130, 30},  {44, 2, 260, 60, 130, 30},
    {45, 1, 64, 64, 68, 3},    {46, 6, 128, 128, 64, 64},  {47, 1, 64, 64, 32, 32},
    {48, 1, 1280, 40, 0, 0},    {49, 3, 40, 60, 20, 30},    {50, 1, 1280, 40, 0, 40},
    {51, 1, 48, 48, 24, 24},    {52, 8, 32, 32, 16, 16},    {53, 8, 32, 32, 16, 16},
    {54, 8, 160, 120, 80, 60},  {55, 2, 48, 48, 24, 24},    {56, 8, 160, 120, 80, 60},
    {57, 3, 40, 60, 20, 30},    {58, 3, 40, 60, 20, 30},    {59, 3, 40, 60, 20, 30},
    {60, 8, 160, 120, 80, 60},  {61, 6, -1, -1, -1, -1},    {62, 1, 100, 100, 50, 50},
    {63, 1, 512, 512, 256, 256}, {64, 2, 70, 70, 35, 35},   {65, 4, 1584, 72, 792, 36},
    {66, 2, 1584, 72, 792, 36}, {67, 4, 1584, 72, 792, 36}, {68, 2, 1584, 72, 792, 36},
    {69, 6, -1, -1, -1, -1},    {70, 1, 96, 96, 0, 0},      {71, 10, 60, 60, 30, 30},
    {72, 1, 25, 16, 12, 8},      {73, 8, 100, 100, 50, 50},  {74, 5, 100, 100, 50, 50},
    {75, 8, 100, 100, 50, 50},  {76, 1, 4, 1, 2, 0},        {77, 1, 2, 2, 1, 1},
    {78, 6, -1, -1, -1, -1},    {79, 1, 60, 60, 30, 30},    {80, 1, 60, 40, 30, 0},
    {81, 1, 123, 213, 0, 0},    {82, 1, 123, 213, 0, 0},    {83, 12, 1280, 720, 640, 200},
    {84, 2, 640, 360, 320, 180}, {85, 30, 500, 200, 250, 100}, {86, 1, 500, 60, 250, 30},
    {87, 3, 32, 32, 16, 16},    {88, 3, 32, 32, 16, 16},    {89, 2, 640, 360, 320, 180},
    {90, 1, 16, 16, 0, 0},      {91, 1, 48, 192, 24, 96},   {92, 1, 48, 192, 24, 96},
    {93, 1, 180, 180, 90, 90},  {94, 1, 75, 75, 0, 0},      {95, 1, 1280, 720, 0, 0},
    {96, 1, 80, 80, 0, 0},      {97, 1, 1280, 720, 0, 0},   {98, 1, 1280, 720, 0, 0},
    {99, 1, 1280, 90, 0, 0},    {100, 2, 640, 360, 320, 180}, {101, 2, 640, 360, 320, 180},
    {102, 24, 100, 100, 0, 0},  {103, 1, 76, 76, 0, 0},     {104, 1, 128, 128, 64, 64},
    {108, 1, 64, 64, 0, 0},     {163, 1, 100, 88, 0, 0},    {164, 10, 100, 88, 0, 0},
    {165, 27, 100, 88, 0, 0},   {166, 6, 24, 24, 12, 12},   {167, 7, 64, 64, 0, 0},
    {168, 1, 1280, 36, 0, 0},   {169, 1, 72, 36, 0, 0},     {170, 1, 40, 20, 0, 0},
    {171, 1, 1280, 20, 0, 0},   {172, 1, 64, 14, 0, 7},     {173, 1, 75, 150, 37, 75},
    {174, 1, 40, 40, 20, 20},   {176, 1, 240, 240, 120, 120}, {177, 1, 240, 240, 120, 120},
    {178, 1, 240, 240, 120, 120},
};

TEST(SpriteTable, StatedSpritesHaveTheirFramesSizeAndOrigin) {
  for (const Stated& st : kStated) {
    const Sprite& s = At(st.index);
    SCOPED_TRACE(s.name);
    EXPECT_GE(static_cast<int>(s.frames.size()), st.minFrames);
    if (st.width < 0) {
      EXPECT_GT(s.width, 1);
      continue;
    }
    EXPECT_EQ(s.width, st.width);
    EXPECT_EQ(s.height, st.height);
    EXPECT_EQ(s.originX, st.originX);
    EXPECT_EQ(s.originY, st.originY);
  }
}

TEST(SpriteTable, SpecialKeyCapsAreFullCaps) {
  const int keys[] = {105, 106, 107, 109, 110, 111, 113, 117, 119, 120, 121, 123, 124, 127, 128, 129,
                      130, 131, 132, 133, 134, 135, 137, 138, 139, 140, 141, 142, 143, 144, 145, 147,
                      149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162};
  ASSERT_EQ(sizeof(keys) / sizeof(keys[0]), 46u);
  for (int k : keys) {
    const Sprite& s = At(k);
    EXPECT_EQ(s.width, 100) << k;
    EXPECT_EQ(s.height, 88) << k;
    EXPECT_EQ(s.originX, 0) << k;
    EXPECT_EQ(s.originY, 0) << k;
    EXPECT_EQ(Alpha(Pixel(s, 0, 50, 40)), 255u) << k;  // an opaque cap, not a placeholder
  }
}

TEST(SpriteTable, FreeIndicesHoldOneTransparentPixel) {
  for (int i : {112, 114, 115, 116, 118, 122, 125, 126, 136, 146, 148}) {
    const Sprite& s = At(i);
    EXPECT_EQ(s.width, 1) << i;
    EXPECT_EQ(s.height, 1) << i;
    EXPECT_EQ(Alpha(Pixel(s, 0, 0, 0)), 0u) << i;
  }
}

TEST(SpriteTable, AnomalousCirclesShareTheirFrameCount) {
  // The circles draw both sprites at the same frame and move between 1 and n - 2 via 4.
  EXPECT_EQ(At(73).frames.size(), At(75).frames.size());
  EXPECT_GE(At(73).frames.size(), 7u);
  // Neighbouring frames differ: the faker's real motion shows.
  EXPECT_NE(At(73).frames[3], At(73).frames[4]);
}

TEST(SpriteTable, ZollnerLinesEndAboveTheirNumberLabels) {
  // The lines stand at y 360 of the 720-high room; a line's label stands 347 px below its
  // origin, about 10 px high; a line scrolls up to one hatch period (38 px) either way.
  const Sprite& s = At(27);
  EXPECT_LE(s.height - s.originY + 38, 347 - 10);  // the lower end stays above the label
  EXPECT_GE(s.originY - 38, 360);                   // the upper end beyond the room's top
  for (size_t f = 0; f < s.frames.size(); ++f) {
    EXPECT_EQ(Alpha(Pixel(s, int(f), s.originX, s.originY)), 255u) << f;
    EXPECT_LT(Alpha(Pixel(s, int(f), s.originX, s.height - 1)), 8u) << f;  // faded out,
    const uint32_t halfway = Alpha(Pixel(s, int(f), s.originX, s.height - 20));   // softly
    EXPECT_GT(halfway, 64u) << f;
    EXPECT_LT(halfway, 192u) << f;
  }
}

TEST(SpriteTable, CommaAndPeriodCapsShowTheirMarksLowOnTheFace) {
  // The white ink's rows on the cap's face (8 .. 72 down, centre 40).
  auto inkRows = [](int index, int* top, int* bottom) {
    const Sprite& s = At(index);
    *top = s.height;
    *bottom = -1;
    for (int y = 8; y < 72; ++y)
      for (int x = 11; x < 89; ++x) {
        const uint32_t p = Pixel(s, 0, x, y);
        if (Alpha(p) > 200 && Red(p) > 200) {
          *top = std::min(*top, y);
          *bottom = std::max(*bottom, y);
        }
      }
  };
  int commaTop, commaBottom, periodTop, periodBottom;
  inkRows(106, &commaTop, &commaBottom);
  inkRows(107, &periodTop, &periodBottom);
  // Both sit below the middle, where a lifted comma would pass for an apostrophe; the
  // comma's tail reaches below the period.
  EXPECT_GT(commaTop, 40);
  EXPECT_GT(periodTop, 40);
  EXPECT_GT(commaBottom, periodBottom);
}

TEST(SpriteTable, MasksPackingAndGroups) {
  for (int i : {4, 5, 22, 61, 69, 78}) EXPECT_TRUE(At(i).preciseMask) << i;
  for (int i : {76, 77}) EXPECT_TRUE(At(i).magnified) << i;
  for (int i : {0, 1, 3, 24, 70, 81, 82, 94, 96, 168, 169, 170, 171}) EXPECT_TRUE(At(i).tiled) << i;
  for (int i : {85, 86}) EXPECT_EQ(At(i).textureGroup, "IntroAnimations") << i;
  for (int i : {83, 175}) EXPECT_EQ(At(i).textureGroup, "WarningScreen") << i;
  EXPECT_EQ(At(36).textureGroup, "");
}

// Sprites the game draws with a blend colour must be white wherever they show.
TEST(SpriteTable, TintedSpritesAreWhiteWhereOpaque) {
  struct Tinted {
    int index, frame;  // frame -1: every frame
  };
  const Tinted tinted[] = {{10, -1}, {17, -1}, {18, -1}, {26, -1}, {27, -1}, {36, 1},  {63, -1},
                           {70, -1}, {71, -1}, {76, -1}, {77, -1}, {91, -1}, {92, -1}, {93, -1},
                           {94, -1}, {108, -1}, {176, -1}, {177, -1}, {178, -1}};
  for (const Tinted& t : tinted) {
    const Sprite& s = At(t.index);
    for (size_t f = 0; f < s.frames.size(); ++f) {
      if (t.frame >= 0 && static_cast<int>(f) != t.frame) continue;
      size_t shown = 0;
      for (uint32_t v : s.frames[f]) {
        if (Alpha(v) == 0) continue;
        ++shown;
        ASSERT_EQ(Rgb(v), 0xFFFFFFu) << s.name << " frame " << f;
      }
      EXPECT_GT(shown, 0u) << s.name << " frame " << f;
    }
  }
}

TEST(LevelButton, WindowShowsThePictureAndTheMaskIsWhole) {
  const Sprite& b = At(4);
  // The preview window (the clip mask's hexagon) stays clear in the frames drawn over it.
  const int cx = b.originX, cy = b.originY;
  for (int f : {1, 2}) {
    EXPECT_EQ(Alpha(Pixel(b, f, cx, cy)), 0u);
    EXPECT_EQ(Alpha(Pixel(b, f, cx + 55, cy)), 0u);
    EXPECT_EQ(Alpha(Pixel(b, f, cx, cy - 60)), 0u);
  }
  // The window background and the silhouette cover the clip mask's hexagon, 121 x 132.
  for (auto [dx, dy] : {std::pair{0, 0}, {-60, 0}, {60, 0}, {0, -65}, {0, 65}, {-60, 35}}) {
    EXPECT_EQ(Alpha(Pixel(b, 3, cx + dx, cy + dy)), 255u) << dx << "," << dy;
    EXPECT_EQ(Alpha(Pixel(b, 0, cx + dx, cy + dy)), 255u) << dx << "," << dy;
  }
  EXPECT_EQ(Alpha(Pixel(b, 0, 2, 2)), 0u);  // outside the hexagon
  // A locked button has no picture: its window is filled.
  EXPECT_EQ(Alpha(Pixel(At(22), 1, cx, cy)), 255u);
}

// The four pictures that skip the window background tile the window with copies of one
// sprite, columns i0..i1 and rows j0..j1 placed at (x + xx + i * w, y + yy + j * h), while
// the scroll offsets run over their whole period. At every offset the copies must cover
// the clip mask's hexagon (121 x 132 about the button's centre) with opaque pixels.
TEST(LevelButton, TiledPreviewsCoverTheWindowAtEveryScroll) {
  struct Tiling {
    int index, i0, i1, j0, j1;
    double xxMin, xxMax, yyMin, yyMax;
  };
  const Tiling tilings[] = {
      {24, -2, 0, 0, 1, 0, 72, 0, 0},       // Hermann grid, scrolling right by its width
      {172, -1, 1, -5, 5, -64, 0, 0, 0},    // Munker, scrolling left by its width
      {80, -2, 1, -2, 2, 0, 60, -40, 0},    // tutorial, right and up by 60 x 40
      {72, -3, 3, -4, 5, 0, 25, -16, 0},    // shuffle, right and up by 25 x 16
  };
  const double halfW = 121 / 2.0, halfH = 132 / 2.0;
  for (const Tiling& t : tilings) {
    const Sprite& s = At(t.index);
    SCOPED_TRACE(s.name);
    for (uint32_t v : s.frames[0]) ASSERT_EQ(Alpha(v), 255u) << "a tile with holes";
    // The copies form one block; its edges move with the offsets, so the extremes decide.
    for (double xx : {t.xxMin, t.xxMax}) {
      EXPECT_LE(xx + t.i0 * s.width - s.originX, -halfW) << xx;
      EXPECT_GE(xx + (t.i1 + 1) * s.width - s.originX, halfW) << xx;
    }
    for (double yy : {t.yyMin, t.yyMax}) {
      EXPECT_LE(yy + t.j0 * s.height - s.originY, -halfH) << yy;
      EXPECT_GE(yy + (t.j1 + 1) * s.height - s.originY, halfH) << yy;
    }
  }
}

// ---- the illusions' geometry ---------------------------------------------------------

TEST(HermannGrid, StreetsAre30PxWideAndCrossAt76And96) {
  for (int index : {0, 1, 3}) {
    const Sprite& s = At(index);
    SCOPED_TRACE(s.name);
    // Along a row clear of the crossing: black, then the 30-px street at 61..90, then black.
    const int y = 10;
    EXPECT_EQ(Rgb(Pixel(s, 0, 60, y)), 0u);
    EXPECT_NE(Rgb(Pixel(s, 0, 61, y)), 0u);
    EXPECT_NE(Rgb(Pixel(s, 0, 90, y)), 0u);
    EXPECT_EQ(Rgb(Pixel(s, 0, 91, y)), 0u);
    // Down a column clear of the crossing: the street at 81..110.
    const int x = 170;
    EXPECT_EQ(Rgb(Pixel(s, 0, x, 80)), 0u);
    EXPECT_NE(Rgb(Pixel(s, 0, x, 81)), 0u);
    EXPECT_NE(Rgb(Pixel(s, 0, x, 110)), 0u);
    EXPECT_EQ(Rgb(Pixel(s, 0, x, 111)), 0u);
    EXPECT_EQ(Alpha(Pixel(s, 0, 0, 0)), 255u);  // opaque: it tiles the whole room
  }
  EXPECT_EQ(Rgb(Pixel(At(1), 0, 76, 96)), 0xFFFFFFu);
  EXPECT_EQ(Rgb(Pixel(At(0), 0, 76, 96)), 0xFFFFFFu);  // the white disc at the crossing
  EXPECT_NE(Rgb(Pixel(At(0), 0, 76, 70)), 0xFFFFFFu);  // on a grey street
  // The calibration picture's crossing is where the dot is drawn, (92, 93).
  const Sprite& cal = At(2);
  EXPECT_EQ(Rgb(Pixel(cal, 0, 92, 93)), 0xFFFFFFu);
  EXPECT_EQ(Rgb(Pixel(cal, 0, 92 - 16, 40)), 0u);
  EXPECT_EQ(Rgb(Pixel(cal, 0, 92 + 15, 40)), 0u);
  EXPECT_EQ(Rgb(Pixel(cal, 0, 92 - 15, 40)), 0xFFFFFFu);
}

TEST(CafeWall, BricksAre72PxWithPeriod144AndRowsShiftByHalfABrick) {
  for (int index : {65, 67}) {
    const Sprite& s = At(index);
    SCOPED_TRACE(s.name);
    const int y = 36;
    // The colour changes exactly every 72 px, counted from the origin.
    for (int x = 0; x + 144 < s.width; ++x) {
      ASSERT_EQ(Pixel(s, 0, x, y), Pixel(s, 0, x + 144, y)) << x;
      bool edge = (x - s.originX) % 72 == 0;
      if (x > 0) {
        EXPECT_EQ(Pixel(s, 0, x, y) != Pixel(s, 0, x - 1, y), edge) << x;
      }
    }
    EXPECT_EQ(Rgb(Pixel(s, 0, s.originX, y)), 0u);  // a dark brick starts at the origin
    EXPECT_EQ(Rgb(Pixel(s, 0, s.originX + 72, y)), 0xFFFFFFu);
    // Frame 1 is frame 0 moved by half a brick.
    for (int x = 36; x < s.width; ++x) ASSERT_EQ(Pixel(s, 1, x, y), Pixel(s, 0, x - 36, y)) << x;
    // Mortar along the top and bottom edges, the same grey across the row.
    EXPECT_EQ(Pixel(s, 0, 5, 0), Pixel(s, 0, 1000, 0));
    EXPECT_NE(Rgb(Pixel(s, 0, 5, 0)), 0u);
    EXPECT_NE(Rgb(Pixel(s, 0, 5, 0)), 0xFFFFFFu);
  }
  // The faker's cover is the mortar and nothing else.
  const Sprite& cover = At(68);
  EXPECT_EQ(Alpha(Pixel(cover, 0, 500, 36)), 0u);
  EXPECT_EQ(Pixel(cover, 0, 500, 0), Pixel(At(65), 0, 500, 0));
  EXPECT_EQ(Pixel(cover, 1, 500, 0), Pixel(At(67), 0, 500, 0));
}

TEST(Zollner, HatchesRepeatEvery38Px) {
  const Sprite& line = At(27);
  const int x = line.originX + 12;  // beside the line, where only hatches cross
  int hatched = 0;
  for (int y = 40; y + 38 < line.height - 40; ++y) {
    ASSERT_EQ(Alpha(Pixel(line, 0, x, y)), Alpha(Pixel(line, 0, x, y + 38))) << y;
    if (Alpha(Pixel(line, 0, x, y)) > 0) ++hatched;
    EXPECT_EQ(Alpha(Pixel(line, 1, x, y)), 0u) << "frame 1 is the bare line";
    EXPECT_EQ(Alpha(Pixel(line, 1, line.originX, y)), 255u);
  }
  EXPECT_GT(hatched, 0);
  const Sprite& preview = At(13);
  for (int y = 40; y + 38 < preview.height - 40; ++y)
    ASSERT_EQ(Pixel(preview, 0, preview.originX + 8, y), Pixel(preview, 0, preview.originX + 8, y + 38)) << y;
}

TEST(Munker, StripesAlternateEverySpacing) {
  struct Stripes {
    int index, spacing;
  };
  for (Stripes st : {Stripes{168, 18}, Stripes{169, 18}, Stripes{170, 10}, Stripes{171, 10}}) {
    const Sprite& s = At(st.index);
    SCOPED_TRACE(s.name);
    ASSERT_EQ(s.height, 2 * st.spacing);
    for (int y = 0; y < s.height; ++y) {
      for (int x : {0, s.width / 2, s.width - 1}) {
        uint32_t v = Pixel(s, 0, x, y);
        EXPECT_EQ(Alpha(v), 255u);
        if (y < st.spacing)
          EXPECT_GT(Red(v), Blue(v)) << y;  // the red rows, under the odd lines' bars
        else
          EXPECT_GT(Blue(v), Red(v)) << y;
      }
    }
  }
}

// The checker room's moving layer tiles one period of its diagonal stripes over the
// window: every texel, wrapped round the tile's edges, equals its neighbour one step down
// and to the left, so the tiles join without a seam; half of each period is dark, half
// light, both translucent.
TEST(CheckerShadow, StripesTileWithoutASeam) {
  const Sprite& s = At(96);
  ASSERT_EQ(s.width, 80);
  ASSERT_EQ(s.height, 80);
  int dark = 0, light = 0;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const uint32_t v = Pixel(s, 0, x, y);
      ASSERT_EQ(v, Pixel(s, 0, (x + s.width - 1) % s.width, (y + 1) % s.height)) << x << ", " << y;
      ASSERT_GT(Alpha(v), 70u) << x << ", " << y;
      ASSERT_LT(Alpha(v), 95u) << x << ", " << y;
      dark += Rgb(v) == 0;
      light += Rgb(v) == 0xFFFFFF;
    }
  }
  EXPECT_EQ(dark, light);
  EXPECT_GT(dark + light, s.width * s.height * 9 / 10);
}

TEST(Ehrenstein, OrbisonPatternsRepeatEvery75Px) {
  const Sprite& tile = At(94);
  for (int y = 0; y < tile.height; ++y)
    EXPECT_EQ(Alpha(Pixel(tile, 0, 0, y)) > 0, Alpha(Pixel(tile, 0, 74, y)) > 0) << y;
  // The preview's strip is two such tiles, one above the other.
  const Sprite& strip = At(173);
  for (int y = 0; y < 75; ++y)
    for (int x = 0; x < 75; ++x) ASSERT_EQ(Alpha(Pixel(strip, 0, x, y)), Alpha(Pixel(strip, 0, x, y + 75)));
}

TEST(Determinism, ASecondBuildDrawsTheSamePixels) {
  std::vector<Sprite> again = gameart::BuildSprites();
  ASSERT_EQ(again.size(), Sprites().size());
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].name, Sprites()[i].name);
    EXPECT_TRUE(again[i].frames == Sprites()[i].frames) << again[i].name;
  }
}

TEST(ContactSheet, WritesOnePng) {
  std::string path = ::testing::TempDir() + "art_contact_sheet.png";
  std::vector<Sprite> few = {At(4), At(28), At(165)};
  ASSERT_TRUE(gameart::WriteContactSheet(few, path));
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::remove(path.c_str());
  EXPECT_FALSE(gameart::WriteContactSheet(few, "/nonexistent-dir/sheet.png"));
  EXPECT_FALSE(gameart::WriteContactSheet({}, path));
}

}  // namespace
