// The exact vertices the shapes and primitive runs put in the batch (capture mode), and
// a few shapes read back from the real device.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "gfx/gr_frame.h"
#include "scene/path.h"

namespace drawtest {
namespace {

using gpu::Topology;

class ShapeVertices : public DrawCaptureTest {};

TEST_F(ShapeVertices, FilledRectangleCoversOneMorePixelOnTheFarEdges) {
  RValue r = Call("draw_rectangle", {0, 0, 9, 9, 0});
  RValue_Free(&r);
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].topology, Topology::TriangleList);
  EXPECT_EQ(draws[0].stride, 24u);
  const uint32_t c = 0xff000000u;
  EXPECT_EQ(draws[0].vertices,
            (std::vector<Vtx>{{0, 0, c}, {10, 0, c}, {10, 10, c}, {10, 10, c}, {0, 10, c}, {0, 0, c}}));
}

TEST_F(ShapeVertices, RectangleCornersInEitherOrderDrawTheSame) {
  GR_Draw_Rectangle(9, 9, 0, 0, false);
  auto swapped = Draws();
  GR_Draw_Rectangle(0, 0, 9, 9, false);
  auto plain = Draws();
  ASSERT_EQ(swapped.size(), 1u);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(swapped[0].vertices, plain[0].vertices);
}

TEST_F(ShapeVertices, RectangleOutlineIsAClosedStripPlusItsCornerPoints) {
  GR_Draw_SetColour(0x0000ff);
  GR_Draw_Rectangle(0, 0, 9, 9, true);
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  const uint32_t c = 0xff0000ffu;
  // The strip goes to the device as its segments.
  EXPECT_EQ(draws[0].vertices.size(), 8u);
  EXPECT_EQ(StripOf(draws[0]), (std::vector<Vtx>{{1, 1, c}, {10, 1, c}, {10, 10, c}, {1, 10, c}, {1, 1, c}}));
  EXPECT_EQ(draws[1].topology, Topology::PointList);
  EXPECT_EQ(draws[1].vertices, (std::vector<Vtx>{{1, 1, c}, {10, 1, c}, {10, 10, c}, {1, 10, c}}));
}

TEST_F(ShapeVertices, FourColourRectangleMovesWholeFarEdgesOffThePixelGrid) {
  GR_Draw_SetAlpha(0.5f);
  GR_Draw_RectangleColour(0, 0, 9, 9, 0x1, 0x2, 0x3, 0x4, false);
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  // The fan becomes triangles in the batch; its corners are what matters.
  float maxX = 0, maxY = 0;
  bool sawCorner[4] = {};
  for (const Vtx& v : draws[0].vertices) {
    maxX = std::max(maxX, v.x);
    maxY = std::max(maxY, v.y);
    for (uint32_t k = 0; k < 4; ++k)
      if (v.colour == (0x7f000000u | (k + 1))) sawCorner[k] = true;
  }
  EXPECT_FLOAT_EQ(maxX, 10.01f);
  EXPECT_FLOAT_EQ(maxY, 10.01f);
  for (bool s : sawCorner) EXPECT_TRUE(s);
}

// A filled circle shaded from centre to rim keeps every corner of the fan; one of a
// single colour may lose the corners no pixel needs (EllipsePixels below).
TEST_F(ShapeVertices, CircleVertexCountsFollowThePrecision) {
  struct Case {
    int precision;
    bool outline;
    size_t vertices;
  } cases[] = {{24, false, 72}, {24, true, 25}, {4, false, 12}, {64, true, 65}};
  for (const Case& k : cases) {
    GR_Draw_SetCirclePrecision(k.precision);
    GR_Draw_CircleColour(20, 20, 5, 0xff0000u, 0x00ff00u, k.outline);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u) << k.precision;
    // An outline's strip of points goes to the device as the segments between them.
    const size_t points = k.outline ? StripOf(draws[0]).size() : draws[0].vertices.size();
    EXPECT_EQ(points, k.vertices) << k.precision << " outline " << k.outline;
    EXPECT_EQ(draws[0].topology, k.outline ? Topology::LineList : Topology::TriangleList);
  }
}

TEST_F(ShapeVertices, FilledCircleFansOutFromItsCentreClockwiseFromTheRight) {
  GR_Draw_SetCirclePrecision(4);
  GR_Draw_Circle(10, 20, 5, false);
  auto d = Draws();
  ASSERT_EQ(d.size(), 1u);
  const auto& v = d[0].vertices;
  ASSERT_EQ(v.size(), 12u);
  // Centre (11, 21) after the +1; the first rim point is the rightmost, the next below it.
  EXPECT_FLOAT_EQ(v[0].x, 11);
  EXPECT_FLOAT_EQ(v[0].y, 21);
  EXPECT_FLOAT_EQ(v[1].x, 16);
  EXPECT_NEAR(v[1].y, 21, 1e-5);
  EXPECT_NEAR(v[2].x, 11, 1e-5);
  EXPECT_FLOAT_EQ(v[2].y, 26);
}

TEST_F(ShapeVertices, DegenerateLinesAndArrowsDrawNothing) {
  GR_Draw_Arrow(5, 5, 5, 5, 10);
  GR_Draw_LineWidth(3, 3, 3, 3, 4);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(ShapeVertices, ArrowHeadIsNeverLongerThanItsLine) {
  GR_Draw_Arrow(0, 0, 4, 0, 10);
  auto d = Draws();
  ASSERT_EQ(d.size(), 2u);
  ASSERT_EQ(d[1].vertices.size(), 3u);
  // s = 4: the head's base sits at the line's start, 2s/3 wide.
  EXPECT_FLOAT_EQ(d[1].vertices[0].x, 1);
  EXPECT_FLOAT_EQ(d[1].vertices[0].y, 1 + 4.0f / 3);
  EXPECT_FLOAT_EQ(d[1].vertices[1].x, 5);
  EXPECT_FLOAT_EQ(d[1].vertices[2].y, 1 - 4.0f / 3);
}

TEST_F(ShapeVertices, HealthBarAtZeroDrawsOnlyBackAndBorder) {
  GR_Draw_Healthbar(0, 0, 99, 9, 0, 0x00ff00, 0xff, 0xffff, 0xff00, 0, true, true);
  auto zero = Draws();
  GR_Draw_Healthbar(0, 0, 99, 9, 50, 0x00ff00, 0xff, 0xffff, 0xff00, 0, true, true);
  auto half = Draws();
  size_t zeroVerts = 0, halfVerts = 0;
  for (auto& d : zero) zeroVerts += d.vertices.size();
  for (auto& d : half) halfVerts += d.vertices.size();
  EXPECT_GT(zeroVerts, 0u);
  EXPECT_GT(halfVerts, zeroVerts);
}

TEST_F(ShapeVertices, HealthBarDirectionsAndColours) {
  // Amount 150 is a full bar in the max colour; direction 7 fills from the left.
  struct Case {
    float amount;
    int direction;
    float left, right;
    uint32_t colour;
  } cases[] = {{150, 7, 0, 100.01f, 0xff00ff00u}, {50, 0, 0, 50.5f, 0xff00ffffu}, {50, 1, 49.5f, 100.01f, 0xff00ffffu}};
  for (const Case& k : cases) {
    GR_Draw_Healthbar(0, 0, 99, 9, k.amount, 0, 0x0000ff, 0x00ffff, 0x00ff00, k.direction, false, false);
    auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    float lo = 1e9f, hi = -1e9f;
    for (const Vtx& v : d[0].vertices) {
      lo = std::min(lo, v.x);
      hi = std::max(hi, v.x);
      EXPECT_EQ(v.colour, k.colour) << k.amount << " dir " << k.direction;
    }
    EXPECT_FLOAT_EQ(lo, k.left) << k.amount << " dir " << k.direction;
    EXPECT_FLOAT_EQ(hi, k.right) << k.amount << " dir " << k.direction;
  }
}

TEST_F(ShapeVertices, RoundRectOutlineStartsAndEndsOnItsRim) {
  GR_Draw_SetCirclePrecision(8);
  GR_Draw_RoundRect(0, 0, 40, 20, 10, 10, true);
  auto d = Draws();
  ASSERT_EQ(d.size(), 1u);
  const std::vector<Vtx> points = StripOf(d[0]);
  ASSERT_EQ(points.size(), 14u);  // precision + 6
  EXPECT_EQ(points.front(), points.back());
  EXPECT_EQ(points[0], points[1]);
}

TEST_F(ShapeVertices, PathsDrawAsStripsMovedToTheirStartUnlessAbsolute) {
  const int32_t p = Path_Add();
  CPath* path = Path_Find(p);
  path->SetClosed(false);
  path->AddPoint(0, 0, 100);
  path->AddPoint(40, 0, 100);
  RValue r = Call("draw_path", {double(p), 10, 20, 0});
  auto moved = Draws();
  ASSERT_EQ(moved.size(), 1u);
  const std::vector<Vtx> points = StripOf(moved[0]);
  ASSERT_EQ(points.size(), 10u);  // one point per 4 pixels of length
  EXPECT_FLOAT_EQ(points.front().x, 10);
  EXPECT_FLOAT_EQ(points.front().y, 20);
  EXPECT_FLOAT_EQ(points.back().x, 50);
  r = Call("draw_path", {double(p), 10, 20, 1});
  auto absolute = Draws();
  ASSERT_EQ(absolute.size(), 1u);
  EXPECT_FLOAT_EQ(absolute[0].vertices.front().x, 0);
  r = Call("draw_path", {double(p + 50), 0, 0, 0});
  EXPECT_NE(errors.Last().find("Trying to drawn non-existing path."), std::string::npos);
  EXPECT_TRUE(Draws().empty());
  Paths_Free();
}

// ---- primitive runs -----------------------------------------------------------------------------
TEST_F(ShapeVertices, PrimitiveRunSubmitsEveryStoredVertex) {
  GR_Primitive_Begin(PR_TRIANGLELIST, -1);
  for (int i = 0; i < 5; ++i) GR_Primitive_Vertex(float(i), float(i * 2));
  GR_Primitive_End();
  auto d = Draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].vertices.size(), 5u);  // one whole triangle and two left over, all sent
  EXPECT_FLOAT_EQ(d[0].vertices[4].y, 8);  // primitive vertices get no offset
}

// The leftover vertices of a run end its draw, where they make no primitive: what is
// drawn next starts a draw of its own instead of pairing with them.
TEST_F(ShapeVertices, APrimitiveRunsLeftoverVerticesDoNotJoinWhatComesNext) {
  struct Case {
    int kind, vertices;
  };
  for (const Case& c : {Case{PR_TRIANGLELIST, 5}, Case{PR_LINELIST, 3}}) {
    SCOPED_TRACE(c.kind);
    GR_Primitive_Begin(c.kind, -1);
    for (int i = 0; i < c.vertices; ++i) GR_Primitive_Vertex(float(i), 1);
    GR_Primitive_End();
    // A whole run of the same kind next.
    GR_Primitive_Begin(c.kind, -1);
    for (int i = 0; i < 6; ++i) GR_Primitive_Vertex(float(20 + i), 21);
    GR_Primitive_End();
    auto d = Draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].vertices.size(), size_t(c.vertices));
    ASSERT_EQ(d[1].vertices.size(), 6u);
    EXPECT_FLOAT_EQ(d[1].vertices[0].x, 20);   // the next run's own first vertex
  }
}

TEST_F(ShapeVertices, PrimitiveRunKeepsAtMost1001Vertices) {
  GR_Primitive_Begin(PR_POINTLIST, -1);
  for (int i = 0; i < 1002; ++i) GR_Primitive_VertexColour(float(i), 0, 0xff, i == 1001 ? 0.0f : 1.0f);
  EXPECT_EQ(GR_Primitive_Count(), 1001);
  GR_Primitive_End();
  auto d = Draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].vertices.size(), 1001u);
  EXPECT_EQ(d[0].vertices.back().colour, 0xff0000ffu);
}

TEST_F(ShapeVertices, PrimitiveRunsThatMakeNoPrimitiveSubmitNothing) {
  GR_Primitive_Begin(PR_LINELIST, -1);
  GR_Primitive_Vertex(0, 0);
  GR_Primitive_End();
  GR_Primitive_Begin(9, -1);
  GR_Primitive_Vertex(0, 0);
  GR_Primitive_End();
  EXPECT_TRUE(Draws().empty());
}

TEST_F(ShapeVertices, IllegalPrimitiveTextureIsFatalAndDrawsNothing) {
  RValue r = Call("draw_primitive_begin_texture", {double(PR_TRIANGLELIST), 12345});
  RValue_Free(&r);
  EXPECT_GT(ErrorLog::fatal, 0);
  EXPECT_EQ(errors.Last().find("Illegal texture supplied.") != std::string::npos, true) << errors.Last();
  for (int i = 0; i < 3; ++i) GR_Primitive_Vertex(float(i), 0);
  GR_Primitive_End();
  EXPECT_TRUE(Draws().empty());
}

// ---- real pixels ----------------------------------------------------------------------------------
class ShapePixels : public GrDeviceTest {};

TEST_F(ShapePixels, FilledRectangleLightsExactlyItsPixels) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  GR_Draw_Clear(0xff000000u);
  GR_Draw_SetAlpha(1.0f);
  GR_Draw_SetColour(0x0000ff);
  GR_Draw_Rectangle(2, 3, 5, 6, false);
  GR_Batch_Flush();
  EXPECT_EQ(ScreenPixel(2, 3), 0xff0000ffu);
  EXPECT_EQ(ScreenPixel(5, 6), 0xff0000ffu);
  EXPECT_EQ(ScreenPixel(6, 6), 0xff000000u);
  EXPECT_EQ(ScreenPixel(5, 7), 0xff000000u);
  EXPECT_EQ(ScreenPixel(1, 3), 0xff000000u);
}

TEST_F(ShapePixels, ClearAlphaKeepsTheAlphaGiven) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  GR_Draw_ClearAlpha(0x0000ff, 0.0f);
  GR_Batch_Flush();
  EXPECT_EQ(ScreenPixel(0, 0), 0x000000ffu);
  GR_Draw_Clear(0x0000ffu | 0xff000000u);
  GR_Batch_Flush();
  EXPECT_EQ(ScreenPixel(0, 0), 0xff0000ffu);
}

TEST_F(ShapePixels, GetPixelDropsTheAlphaThatGetPixelExtKeeps) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  GR_Draw_ClearAlpha(0, 0.0f);
  GR_Draw_SetColour(0x0000ff);
  GR_Draw_SetAlpha(0.5f);
  GR_Draw_Rectangle(4, 4, 4, 4, false);
  GR_Batch_Flush();
  GR_Draw_SetAlpha(1.0f);
  const double ext = CallReal("draw_getpixel_ext", {4, 4});
  const double plain = CallReal("draw_getpixel", {4, 4});
  const uint32_t e = uint32_t(ext);
  EXPECT_NE(e >> 24, 0u);
  EXPECT_NE(e & 0xff, 0u);  // some red arrived
  EXPECT_EQ(uint32_t(plain), e & 0xffffffu);
}

// A filled ellipse's cut is remembered with where it falls on the target: the same
// ellipse under views a fraction of a pixel apart is cut for each view, as a first cut
// there would be, and not as it was cut under the view before.
TEST_F(ShapeVertices, AnEllipseIsCutForWhereItFallsOnTheTarget) {
  GR_Draw_SetCirclePrecision(64);
  const float offsets[] = {0.0f, 0.37f, 0.5f, 0.81f, 0.0f};
  const auto drawAt = [](float o) {
    GR_SetView2D(-o, -o * 0.6f, 64, 48, 0);
    GR_Draw_Circle(30.2f, 21.7f, 6.3f, false);
  };
  std::vector<std::vector<Vtx>> remembered;
  for (float o : offsets) {
    drawAt(o);
    auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    remembered.push_back(d[0].vertices);
  }
  std::vector<std::vector<Vtx>> fresh;
  for (float o : offsets) {
    GR_Draw_ForgetEllipseCuts();
    drawAt(o);
    auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    fresh.push_back(d[0].vertices);
  }
  EXPECT_EQ(remembered, fresh);
  // The cut depends on the view at all, or the test shows nothing.
  EXPECT_NE(fresh[0], fresh[1]);
}

// A filled ellipse of one colour may be cut into other triangles than the fan from its
// centre, but never into other pixels: drawn half transparent (a pixel covered twice or
// missed shows), it matches the fan's triangles drawn as they are, pixel for pixel.
// Ellipses of many sides lose the rim corners no pixel needs; ellipses of few sides keep
// the fan.
struct EllipseCase {
  const char* name;
  float x1, y1, x2, y2;
  int precision;
  bool recut;   // whether the triangles differ from the fan's
  bool fewer;   // whether there are fewer of them
};

std::ostream& operator<<(std::ostream& o, const EllipseCase& c) { return o << c.name; }

class EllipsePixels : public DrawCaptureTest, public testing::WithParamInterface<EllipseCase> {
protected:
  std::vector<uint8_t> Screen() {
    GR_Batch_Flush();
    uint8_t* p = GR_D3D_ReadScreenPixels(0, 0, 64, 48);
    std::vector<uint8_t> out(p, p + 64 * 48 * 4);
    delete[] p;
    return out;
  }
};

TEST_P(EllipsePixels, CutsIntoTheFansPixels) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const EllipseCase& c = GetParam();
  GR_Draw_SetCirclePrecision(c.precision);
  const int n = GR_Draw_GetCirclePrecision();
  GR_Draw_Clear(0xff000000u);
  GR_Draw_SetColour(0xffffff);
  GR_Draw_SetAlpha(0.5f);
  GR_Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, false);
  auto drawn = Draws();
  const std::vector<uint8_t> cut = Screen();
  // The fan, as triangles (centre, rim i, rim i + 1).
  const float cx = (c.x1 + c.x2) / 2.0f + 1.0f, cy = (c.y1 + c.y2) / 2.0f + 1.0f;
  const float rx = std::fabs(c.x2 - c.x1) / 2.0f, ry = std::fabs(c.y2 - c.y1) / 2.0f;
  const float* cs = GR_Draw_CosTable();
  const float* sn = GR_Draw_SinTable();
  const uint32_t colour = drawn.empty() || drawn[0].vertices.empty() ? 0 : drawn[0].vertices[0].colour;
  GR_Draw_Clear(0xff000000u);
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, 3 * n));
  for (int i = 0; i < n; ++i) {
    v[3 * i] = {cx, cy, 0, colour};
    v[3 * i + 1] = {cs[i] * rx + cx, sn[i] * ry + cy, 0, colour};
    v[3 * i + 2] = {cs[i + 1] * rx + cx, sn[i + 1] * ry + cy, 0, colour};
  }
  auto fan = Draws();
  const std::vector<uint8_t> fanned = Screen();
  GR_Draw_SetAlpha(1.0f);
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_EQ(fan.size(), 1u);
  if (c.fewer)
    ASSERT_LT(drawn[0].vertices.size(), fan[0].vertices.size());
  else
    ASSERT_EQ(drawn[0].vertices.size(), fan[0].vertices.size());
  EXPECT_EQ(drawn[0].vertices != fan[0].vertices, c.recut);
  int differing = 0, lit = 0;
  for (size_t i = 0; i < cut.size(); i += 4) {
    differing += std::memcmp(&cut[i], &fanned[i], 4) != 0;
    lit += fanned[i] != 0;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lit, 0);
}

const EllipseCase kEllipseCases[] = {
    {"Circle", 10, 2, 50, 42, 32, true, true},
    {"OffThePixelGrid", 12.37f, 3.61f, 47.9f, 39.22f, 24, true, true},
    {"FlatEllipse", 1.5f, 15.25f, 61.75f, 30.5f, 40, true, true},
    {"SidesNotAMultipleOfThree", 5, 0, 45, 40, 64, true, true},
    {"SmallWithManySides", 30, 20, 33, 23, 64, true, true},
    {"SmallCircleOnWholePixels", 20, 10, 40, 30, 64, true, true},
    {"SmallCircleOnHalfPixels", 20.5f, 10.5f, 40.5f, 30.5f, 64, true, true},
    {"SmallCircleOffThePixelGrid", 21.13f, 9.71f, 41.13f, 29.71f, 64, true, true},
    {"TinyCircle", 30.0f, 20.0f, 31.2f, 21.2f, 64, true, true},
    {"SmallFlatEllipse", 3.25f, 20.5f, 60.75f, 26.75f, 128, true, true},
    {"FourSides", 10, 2, 50, 42, 4, false, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, EllipsePixels, testing::ValuesIn(kEllipseCases),
                         [](const testing::TestParamInfo<EllipseCase>& info) { return std::string(info.param.name); });

// The circles of the pieces' surrounds, at radii from a few pixels to a dozen and at
// centres across the pixel (whole, half and odd fractions): each loses rim corners and
// keeps every pixel.
std::vector<EllipseCase> SmallCircles() {
  const float radii[] = {2.5f, 4.0f, 6.3f, 10.0f, 12.7f};
  const float offsets[] = {0.0f, 0.5f, 0.13f, 0.71f};
  // The names outlive the cases, which point into them.
  static const std::vector<std::string> names = [&] {
    std::vector<std::string> n;
    for (float r : radii)
      for (float o : offsets) n.push_back("Radius" + std::to_string(int(r * 10)) + "At" + std::to_string(int(o * 100)));
    return n;
  }();
  std::vector<EllipseCase> cases;
  size_t k = 0;
  for (float r : radii) {
    for (float o : offsets) {
      const float cx = 30.0f + o, cy = 22.0f + o * 0.6f;
      cases.push_back({names[k++].c_str(), cx - r, cy - r, cx + r, cy + r, 64, true, true});
    }
  }
  return cases;
}
INSTANTIATE_TEST_SUITE_P(SmallCircles, EllipsePixels, testing::ValuesIn(SmallCircles()),
                         [](const testing::TestParamInfo<EllipseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drawtest
