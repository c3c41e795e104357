// Vector data as read: every count, length and run is checked against the bytes there and
// the mask size (a cut or lying block is refused, never read past), the format versions
// decide which mesh arrays exist, gradients sample between their stops, and the shape
// test answers by triangles, not boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "datafile/vector_block.h"
#include "visual/sprite_vector.h"

namespace {

datafile::VectorFillRecord Solid(uint32_t colour) {
  datafile::VectorFillRecord f;
  f.colour = colour;
  return f;
}

// The valid block that the tests below read, cut or spoil. Shapes 1 and 2 are a square and a
// triangle; the frames name them by position in the item list (0 and 1), while the collision test
// asks for them by id (1 and 2).
datafile::VectorBlockRecord Sample(int version) {
  datafile::VectorBlockRecord v;
  v.version = version;
  v.shapes = {datafile::VectorSquareShape(1, 800, Solid(0xFF0000FFu)),
              datafile::VectorTriangleShape(2, 800, Solid(0xFF00FF00u))};
  v.frames = {{{.item = 0}}, {{.item = 1, .depth = 2}}};
  v.right = v.bottom = 800;
  v.maskWidth = v.maskHeight = 2;
  // Each byte is a run: the high bit is the value, the low seven bits the length less one. So 0x83
  // is four ones, and 0x81, 0x01 is two ones then two zeros, each filling the 2 x 2 mask exactly.
  v.masks = {{0x83}, {0x81, 0x01}};
  return v;
}

TEST(VectorData, EveryCutOfABlockIsRefusedAndTheWholeIsRead) {
  const std::vector<uint8_t> block = datafile::WriteVectorBlock(Sample(6));
  VectorData whole;
  const char* why = nullptr;
  ASSERT_TRUE(Vector_Read(block.data(), block.size(), &whole, &why)) << why;
  ASSERT_EQ(2u, whole.items.size());
  EXPECT_EQ(2, whole.timeline.frameCount);
  // Bounds are stored in twentieths: 800 / 20 = 40.
  EXPECT_FLOAT_EQ(40.0f, whole.timeline.right);
  EXPECT_EQ(std::vector<uint8_t>({1, 1, 1, 1}), whole.timeline.masks[0]);
  EXPECT_EQ(std::vector<uint8_t>({1, 1, 0, 0}), whole.timeline.masks[1]);
  // Cut anywhere inside the items or the timeline's frames: refused. (A block cut exactly
  // before its timeline is a block without one.)
  for (size_t n = 0; n + 4 <= block.size(); n += 4) {
    // Each cut is copied into its own buffer, so the rest of the block does not lie behind it
    // where an overrun would find plausible data.
    std::vector<uint8_t> cut(block.begin(), block.begin() + long(n));
    VectorData d;
    if (Vector_Read(cut.data(), cut.size(), &d, &why)) {
      EXPECT_FALSE(d.hasTimeline) << "cut at " << n;
    }
  }
}

TEST(VectorData, CountsRunsAndIndicesThatLieAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    // Spoils the record before it is written, so the writer lays out the block as usual around a
    // single wrong value. The lambdas capture nothing, which lets them convert to this plain
    // function pointer.
    void (*spoil)(datafile::VectorBlockRecord&);
    const char* reason;
  };
  // 0x85 is a run of 5 + 1 = 6 cells for a mask of 4. The other rows use an index beyond its list,
  // such as item 5 where there are two, or a mask with no width.
  const Case cases[] = {
      {"runs past the mask", [](datafile::VectorBlockRecord& v) { v.masks[0] = {0x85}; }, "mask runs"},
      {"triangle past its vertices", [](datafile::VectorBlockRecord& v) { v.shapes[0].meshes[0].triangles[2] = 9; },
       "index past its vertices"},
      {"fill style past the styles", [](datafile::VectorBlockRecord& v) { v.shapes[1].meshes[0].fill = 3; },
       "style index"},
      {"object naming no item", [](datafile::VectorBlockRecord& v) { v.frames[0][0].item = 5; }, "names no item"},
      {"mask of no size", [](datafile::VectorBlockRecord& v) { v.maskWidth = 0; }, "bad size"},
  };
  for (const Case& c : cases) {
    datafile::VectorBlockRecord v = Sample(6);
    c.spoil(v);
    const std::vector<uint8_t> block = datafile::WriteVectorBlock(v);
    VectorData d;
    // Starts as an empty string because strstr below needs a valid pointer even if no reason was
    // set.
    const char* why = "";
    EXPECT_FALSE(Vector_Read(block.data(), block.size(), &d, &why)) << c.name;
    EXPECT_NE(nullptr, std::strstr(why, c.reason)) << c.name << ": " << why;
  }
  // A count far beyond the bytes: the item count word of a version-6 block.
  std::vector<uint8_t> block = datafile::WriteVectorBlock(Sample(6));
  // The largest positive int32, so a check for negative counts alone would not refuse it.
  const uint32_t huge = 0x7FFFFFFF;
  std::memcpy(&block[8], &huge, 4);
  VectorData d;
  const char* why = "";
  EXPECT_FALSE(Vector_Read(block.data(), block.size(), &d, &why));
}

TEST(VectorData, TheVersionDecidesWhichFringeArraysAMeshHas) {
  struct Case {
    int version;
    bool fringes;
  };
  // Versions 4 and 5 sit on either side of the change; 6 and 8 show that the arrays remain in
  // later versions.
  for (const Case c : {Case{4, false}, Case{5, true}, Case{6, true}, Case{8, true}}) {
    const std::vector<uint8_t> block = datafile::WriteVectorBlock(Sample(c.version));
    VectorData d;
    const char* why = nullptr;
    ASSERT_TRUE(Vector_Read(block.data(), block.size(), &d, &why)) << c.version << ": " << why;
    EXPECT_EQ(c.version, d.version);
    EXPECT_EQ(c.fringes, !d.items[0].subshapes[0].meshes[0].fringe.empty()) << c.version;
  }
}

TEST(VectorGradient, SamplesBetweenStopsAndClampsTheRatio) {
  VectorFillStyle g;
  g.type = 2;
  EXPECT_EQ(0u, VectorGradient_Sample(g, 10));  // no stops
  g.ratios = {64, 192};
  g.stopColours = {0xFF0000FFu, 0x80FF0000u};
  struct Case {
    int ratio;
    uint32_t colour;
  };
  // Ratio 128 is halfway between 64 and 192, and each channel is mixed separately and truncated:
  // alpha (0xFF + 0x80) / 2 = 191.5 gives 0xBF, red and blue 127.5 give 0x7F. Ratios outside the
  // stops take the colour of the nearest one.
  const Case cases[] = {{0, 0xFF0000FFu},   {64, 0xFF0000FFu}, {300, 0x80FF0000u}, {255, 0x80FF0000u},
                        {128, 0xBF7F007Fu}, {-5, 0xFF0000FFu}};
  for (const Case& c : cases) EXPECT_EQ(c.colour, VectorGradient_Sample(g, c.ratio)) << c.ratio;
}

TEST(VectorCollision, APointCollidesOnlyInsideTheShapesTriangles) {
  const std::vector<uint8_t> block = datafile::WriteVectorBlock(Sample(6));
  VectorData d;
  const char* why = nullptr;
  ASSERT_TRUE(Vector_Read(block.data(), block.size(), &d, &why)) << why;
  // The point (135, 135) is (35, 35) from the origin: inside the square, but past the triangle's
  // slanted edge, where x + y = 40. At scale 2 it becomes (17.5, 17.5), whose sum of 35 is inside.
  // Turning by 90 swings the triangle above the origin, so (105, 95) hits and (105, 105) no longer
  // does. Id 3 belongs to no shape and never hits.
  struct Case {
    int id;
    float angle, scale, px, py;
    bool hit;
  };
  // The triangle (0,0) (40,0) (0,40) placed at (100, 100).
  const Case cases[] = {{2, 0, 1, 105, 105, true},   {2, 0, 1, 135, 135, false}, {1, 0, 1, 135, 135, true},
                        {2, 0, 2, 135, 135, true},   {2, 90, 1, 105, 95, true},  {2, 90, 1, 105, 105, false},
                        {3, 0, 1, 105, 105, false}};
  for (const Case& c : cases)
    EXPECT_EQ(c.hit, Vector_Collision(d, c.id, 100, 100, c.angle, c.scale, c.scale, c.px, c.py))
        << c.id << " " << c.angle << " " << c.px << "," << c.py;
}

}  // namespace
