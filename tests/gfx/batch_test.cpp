// Vertex batching: which requests share a draw, what the device receives (exact
// vertices through the recorder), textured and alpha-tested drawing on the device, flat
// rectangles over the whole screen that become clears, and quads of opaque texels drawn
// without blending.
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gfx/quad.h"
#include "gr_fixture.h"

namespace {

GRVertexTextured* Quad(D3DTexture* t, float x, float y, uint32_t colour) {
  auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, t, 24, 6));
  const float s = 8;
  v[0] = {0, 0, colour, x, y, 0};
  v[1] = {1, 0, colour, x + s, y, 0};
  v[2] = {1, 1, colour, x + s, y + s, 0};
  v[3] = {1, 1, colour, x + s, y + s, 0};
  v[4] = {0, 1, colour, x, y + s, 0};
  v[5] = {0, 0, colour, x, y, 0};
  return v;
}

// Blending on, in the normal mode.
void Normal() { GR_State_SetRenderState(RS_ALPHABLENDENABLE, 1); GR_State_SetBlendMode(0); }

TEST_F(GrCaptureTest, CaptureShowsTheExactVerticesOfABatch) {
  D3DTexture* t = GR_D3D_CreateTexture(4, 4, 1, 0, 6);
  GRVertexTextured first[6], second[6];
  std::memcpy(first, Quad(t, 0, 0, 0xFF00FF00u), sizeof first);
  std::memcpy(second, Quad(t, 20, 10, 0x80FFFFFFu), sizeof second);
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 1u);
  const gpu::CapturedDraw& d = log()->draws[0];
  EXPECT_EQ(d.topology, gpu::Topology::TriangleList);
  EXPECT_EQ(d.vertexCount, 12u);
  EXPECT_EQ(d.stride, 24u);
  EXPECT_EQ(d.texture, t->tex);
  EXPECT_EQ(d.textureFormat, gpu::Format::RGBA8);
  ASSERT_EQ(d.vertices.size(), 12u * 24u);
  EXPECT_EQ(0, std::memcmp(d.vertices.data(), first, sizeof first));
  EXPECT_EQ(0, std::memcmp(d.vertices.data() + sizeof first, second, sizeof second));
  GR_D3D_FreeTexture(t);
}

TEST_F(GrCaptureTest, AStateChangeBetweenQuadsSplitsTheDraw) {
  D3DTexture* t = GR_D3D_CreateTexture(4, 4, 1, 0, 6);
  Quad(t, 0, 0, 0xFFFFFFFFu);
  GR_State_SetBlendMode(1);
  Quad(t, 10, 0, 0xFFFFFFFFu);
  GR_State_SetBlendMode(0);
  Quad(t, 20, 0, 0xFFFFFFFFu);
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 3u);
  for (const auto& d : log()->draws) EXPECT_EQ(d.vertexCount, 6u);
  GR_D3D_FreeTexture(t);
}

TEST_F(GrCaptureTest, DifferentTexturesOrLayoutsSplitTheDraw) {
  D3DTexture* a = GR_D3D_CreateTexture(4, 4, 1, 0, 6);
  D3DTexture* b = GR_D3D_CreateTexture(4, 4, 1, 0, 6);
  Quad(a, 0, 0, ~0u);
  Quad(b, 0, 0, ~0u);
  Quad(b, 0, 0, ~0u);
  GR_Batch_Alloc(PR_TRIANGLELIST, b, 16, 3);
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 3u);
  EXPECT_EQ(log()->draws[1].vertexCount, 12u);
  EXPECT_EQ(log()->draws[2].stride, 16u);
  GR_D3D_FreeTexture(a);
  GR_D3D_FreeTexture(b);
}

TEST_F(GrCaptureTest, AFanOfFiveIsDrawnAsAListOfNine) {
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLEFAN, nullptr, 16, 5));
  for (int i = 0; i < 5; ++i) v[i] = {float(i), 0, 0, uint32_t(i)};
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 1u);
  const gpu::CapturedDraw& d = log()->draws[0];
  EXPECT_EQ(d.topology, gpu::Topology::TriangleList);
  ASSERT_EQ(d.vertexCount, 9u);
  const uint32_t order[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
  for (int i = 0; i < 9; ++i) {
    GRVertexColour got;
    std::memcpy(&got, d.vertices.data() + i * 16, 16);
    EXPECT_EQ(got.colour, order[i]) << i;
  }
}

// Quads go to the device as four vertices and shared indices; the recorder shows the
// triangles they make, in the order a list of six vertices a quad would give.
TEST_F(GrCaptureTest, QuadsDrawAsTheTrianglesOfASixVertexList) {
  D3DTexture* t = GR_D3D_CreateTexture(4, 4, 1, 0, 6);
  GR_Texture_EmitQuad(t, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0, 1, 1, 1, 2, 3, 4);
  GR_Texture_EmitQuad(t, 20, 0, 28, 0, 28, 8, 20, 8, 0, 0, 1, 1, 5, 6, 7, 8);
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 1u);
  const gpu::CapturedDraw& d = log()->draws[0];
  EXPECT_EQ(d.topology, gpu::Topology::TriangleList);
  ASSERT_EQ(d.vertexCount, 12u);
  ASSERT_EQ(d.vertices.size(), 12u * 24u);
  const uint32_t colours[12] = {1, 2, 3, 3, 4, 1, 5, 6, 7, 7, 8, 5};
  for (int i = 0; i < 12; ++i) {
    GRVertexTextured v;
    std::memcpy(&v, d.vertices.data() + i * 24, 24);
    EXPECT_EQ(v.colour, colours[i]) << i;
  }
  GR_D3D_FreeTexture(t);
}

// A fan becomes a list when written, so it shares the draw of the list before it and
// the list after it takes the same draw.
TEST_F(GrCaptureTest, AFanJoinsTheListsAroundIt) {
  auto* a = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, 3));
  for (int i = 0; i < 3; ++i) a[i] = {float(i), 0, 0, 10u + uint32_t(i)};
  auto* f = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLEFAN, nullptr, 16, 4));
  for (int i = 0; i < 4; ++i) f[i] = {float(i), 1, 0, 20u + uint32_t(i)};
  auto* b = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, 3));
  for (int i = 0; i < 3; ++i) b[i] = {float(i), 2, 0, 30u + uint32_t(i)};
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 1u);
  const gpu::CapturedDraw& d = log()->draws[0];
  ASSERT_EQ(d.vertexCount, 12u);
  const uint32_t want[12] = {10, 11, 12, 20, 21, 22, 20, 22, 23, 30, 31, 32};
  for (int i = 0; i < 12; ++i) {
    GRVertexColour v;
    std::memcpy(&v, d.vertices.data() + i * 16, 16);
    EXPECT_EQ(v.colour, want[i]) << i;
  }
}

// A fan given back in part keeps only the triangles of the vertices left.
TEST_F(GrCaptureTest, AFanUnreservedInPartDrawsWhatIsLeft) {
  auto* f = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLEFAN, nullptr, 16, 6));
  for (int i = 0; i < 6; ++i) f[i] = {float(i), 0, 0, uint32_t(i)};
  GR_Batch_Unreserve(2);
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 1u);
  EXPECT_EQ(log()->draws[0].vertexCount, 6u);  // 4 vertices: 2 triangles
}

TEST_F(GrCaptureTest, TriangleStripsAreNeverAppendedTo) {
  for (int i = 0; i < 2; ++i) {
    auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLESTRIP, nullptr, 16, 3));
    for (int k = 0; k < 3; ++k) v[k] = {float(k), float(i), 0, ~0u};
  }
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 2u);
  EXPECT_EQ(log()->draws[0].topology, gpu::Topology::TriangleStrip);
  EXPECT_EQ(log()->draws[1].vertexCount, 3u);
}

// A line strip becomes the segments of a line list when written, so strips and line lists
// one after another share a draw; a strip of one vertex has no segment, and a strip given
// back in part keeps the segments of the vertices left.
TEST_F(GrCaptureTest, LineStripsJoinTheLineListsAroundThem) {
  const auto strip = [](int n, uint32_t first) {
    auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_LINESTRIP, nullptr, 16, n));
    for (int k = 0; k < n; ++k) v[k] = {float(k), 0, 0, first + uint32_t(k)};
  };
  auto* l = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_LINELIST, nullptr, 16, 2));
  l[0] = {0, 1, 0, 1};
  l[1] = {5, 1, 0, 2};
  strip(4, 10);
  strip(1, 20);
  strip(3, 30);
  strip(6, 40);
  GR_Batch_Unreserve(3);
  strip(2, 50);
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 1u);
  const gpu::CapturedDraw& d = log()->draws[0];
  EXPECT_EQ(d.topology, gpu::Topology::LineList);
  const std::vector<uint32_t> want = {1, 2, 10, 11, 11, 12, 12, 13, 30, 31, 31, 32, 40, 41, 41, 42, 50, 51};
  ASSERT_EQ(d.vertexCount, want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    GRVertexColour v;
    std::memcpy(&v, d.vertices.data() + i * 16, 16);
    EXPECT_EQ(v.colour, want[i]) << i;
  }
}

// Strips of every kind a game draws (diagonal, along whole and half pixels, closed
// outlines, a repeated point, blended over each other) drawn through the batch make the
// same pixels as each drawn alone as the device's own line strip, in one draw.
TEST_F(GrCaptureTest, JoinedLineStripsMakeThePixelsOfTheStripsDrawnAlone) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  struct Strip {
    uint32_t colour;
    std::vector<std::pair<float, float>> points;
  };
  std::vector<Strip> strips = {
      {0x80FF2010u, {{2.3f, 3.1f}, {20.7f, 15.2f}, {5.5f, 30.5f}, {40, 44}}},
      {0xFF20C040u, {{10, 10}, {50, 10}, {50, 30}, {10, 30}, {10, 10}}},
      {0x8040A0FFu, {{12.5f, 8.5f}, {45.5f, 8.5f}, {45.5f, 35.5f}, {12.5f, 35.5f}, {12.5f, 8.5f}}},
      {0xC0FFFF00u, {{60, 2}}},
      {0xFF0000FFu, {{3, 40}, {3, 40}, {30, 46.5f}, {63, 0}}},
  };
  Strip circle{0xA0FFFFFFu, {}};
  for (int i = 0; i <= 16; ++i)
    circle.points.push_back({32 + 12 * std::cos(float(i) * 0.3927f), 24 + 12 * std::sin(float(i) * 0.3927f)});
  strips.push_back(circle);
  const auto vertices = [](const Strip& s) {
    std::vector<GRVertexColour> v;
    for (auto [x, y] : s.points) v.push_back({x, y, 0, s.colour});
    return v;
  };
  std::vector<uint32_t> pixels[2];
  for (int joined = 0; joined < 2; ++joined) {
    GR_State_SetDefaults();
    GR_Clear(0xFF302010u, 1.0f, 0, 7);
    GR_Batch_Flush();
    Normal();
    log()->Clear();
    std::vector<GRVertexBuffer> alone(strips.size());
    for (size_t i = 0; i < strips.size(); ++i) {
      const std::vector<GRVertexColour> v = vertices(strips[i]);
      if (joined) {
        std::memcpy(GR_Batch_Alloc(PR_LINESTRIP, nullptr, 16, int(v.size())), v.data(), v.size() * 16);
        continue;
      }
      ASSERT_TRUE(alone[i].Create(16, int(v.size()), 0));
      alone[i].Update(v.data(), int(v.size() * 16));
      GR_DrawVertexBuffer(PR_LINESTRIP, int(v.size()), 0, 16, nullptr, &alone[i]);
    }
    GR_Batch_Flush();
    EXPECT_EQ(log()->draws.size(), joined ? 1u : strips.size());
    GR_State_SetDefaults();
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) pixels[joined].push_back(GR_GetPixelExt(x, y));
    for (GRVertexBuffer& b : alone) b.Release();
  }
  ASSERT_EQ(pixels[0].size(), pixels[1].size());
  for (size_t i = 0; i < pixels[0].size(); ++i)
    ASSERT_EQ(pixels[0][i], pixels[1][i]) << "pixel " << i % 64 << ", " << i / 64;
}

TEST_F(GrCaptureTest, UnreserveGivesBackTheTail) {
  GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, 6);
  GR_Batch_Unreserve(3);
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 1u);
  EXPECT_EQ(log()->draws[0].vertexCount, 3u);
}

TEST_F(GrCaptureTest, AnUnknownVertexFormatDrawsWithVerticesOfOneByte) {
  GR_Batch_Alloc(PR_POINTLIST, nullptr, GR_VERTEX_FORMAT_BIT | 5, 4);
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 1u);
  EXPECT_EQ(log()->draws[0].stride, 1u);
  EXPECT_EQ(log()->draws[0].vertices.size(), 4u);
}

// A batch whose buffer grew for small vertices must not take more large vertices than
// the buffer holds.
TEST_F(GrCaptureTest, TheCapacityFollowsTheVertexSize) {
  GR_Batch_Alloc(PR_POINTLIST, nullptr, 16, 1000);
  GR_Batch_Flush();
  auto* big = static_cast<uint8_t*>(GR_Batch_Alloc(PR_POINTLIST, nullptr, 36, 500));
  std::memset(big, 0xAB, 500 * 36);
  auto* more = static_cast<uint8_t*>(GR_Batch_Alloc(PR_POINTLIST, nullptr, 36, 500));
  std::memset(more, 0xCD, 500 * 36);
  GR_Batch_Flush();
  size_t total = 0;
  for (size_t i = 1; i < log()->draws.size(); ++i) total += log()->draws[i].vertexCount;
  EXPECT_EQ(total, 1000u);
}

TEST_F(GrCaptureTest, LargeReservationsAndManyFramesStillDraw) {
  // More than one minimum ring node of vertices in one batch, over several frames.
  for (int frame = 0; frame < 3; ++frame) {
    log()->Clear();
    int n = GR_Batch_MaxVerts();
    auto* v = static_cast<GRVertex3D*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 36, n));
    std::memset(v, 0, size_t(n) * 36);
    v[n - 1].colour = 0x12345678u;
    GR_Batch_Flush();
    ASSERT_EQ(log()->draws.size(), 1u);
    GRVertex3D last;
    std::memcpy(&last, log()->draws[0].vertices.data() + size_t(n - 1) * 36, 36);
    EXPECT_EQ(last.colour, 0x12345678u);
    GR_D3D_EndFrame();
    Start_Frame();
  }
}

TEST_F(GrDeviceTest, ATexturedQuadSamplesItsTexture) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* t = GR_D3D_CreateTexture(2, 2, 1, 0, 6);
  const uint32_t px[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  GR_D3D_UpdateTexture(t, 2, 2, px);
  GR_State_SetInterpolation(false);
  GR_Clear(0xFF000000u, 1.0f, 0, 7);
  auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, t, 24, 6));
  v[0] = {0, 0, ~0u, 0, 0, 0};
  v[1] = {1, 0, ~0u, 16, 0, 0};
  v[2] = {1, 1, ~0u, 16, 16, 0};
  v[3] = {1, 1, ~0u, 16, 16, 0};
  v[4] = {0, 1, ~0u, 0, 16, 0};
  v[5] = {0, 0, ~0u, 0, 0, 0};
  GR_Batch_Flush();
  EXPECT_EQ(GR_GetPixelExt(2, 2), px[0]);
  EXPECT_EQ(GR_GetPixelExt(13, 2), px[1]);
  EXPECT_EQ(GR_GetPixelExt(2, 13), px[2]);
  EXPECT_EQ(GR_GetPixelExt(13, 13), px[3]);
  GR_D3D_FreeTexture(t);
}

// The built-in programs are linked when a draw first needs them, and again once the vertex
// builder is made anew (as a rebuilt device makes it): the same textured quad and flat
// quad draw the same pixels both times.
TEST_F(GrDeviceTest, BuiltInProgramsAreLinkedAgainWhenTheBuilderIsMadeAnew) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* t = GR_D3D_CreateTexture(1, 1, 1, 0, 6);
  const uint32_t blue = 0xFFFF0000u, red = 0xFF0000FFu;
  GR_D3D_UpdateTexture(t, 1, 1, &blue);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    GR_Clear(0xFF000000u, 1.0f, 0, 7);
    GR_Texture_EmitQuad(t, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0, 1, 1, ~0u, ~0u, ~0u, ~0u);
    GR_Batch_Flush();
    GR_Texture_EmitQuad(nullptr, 10, 0, 18, 0, 18, 8, 10, 8, 0, 0, 1, 1, red, red, red, red);
    GR_Batch_Flush();
    EXPECT_EQ(GR_GetPixelExt(4, 4), blue);
    EXPECT_EQ(GR_GetPixelExt(14, 4), red);
    EXPECT_EQ(GR_GetPixelExt(9, 4), 0xFF000000u);
    GR_VertexBuilder_Init();
  }
  GR_D3D_FreeTexture(t);
}

// Indexed quads land where their vertices say, each its own colour.
TEST_F(GrDeviceTest, QuadsFillTheirCornersOnTheDevice) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* t = GR_D3D_CreateTexture(1, 1, 1, 0, 6);
  const uint32_t white = 0xFFFFFFFFu;
  GR_D3D_UpdateTexture(t, 1, 1, &white);
  GR_Clear(0xFF000000u, 1.0f, 0, 7);
  const uint32_t red = 0xFF0000FFu, green = 0xFF00FF00u;
  GR_Texture_EmitQuad(t, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0, 1, 1, red, red, red, red);
  GR_Texture_EmitQuad(t, 10, 0, 18, 0, 18, 8, 10, 8, 0, 0, 1, 1, green, green, green, green);
  GR_Batch_Flush();
  EXPECT_EQ(GR_GetPixelExt(1, 1), red);
  EXPECT_EQ(GR_GetPixelExt(6, 6), red);
  EXPECT_EQ(GR_GetPixelExt(11, 6), green);
  EXPECT_EQ(GR_GetPixelExt(16, 1), green);
  EXPECT_EQ(GR_GetPixelExt(9, 4), 0xFF000000u);
  GR_D3D_FreeTexture(t);
}

// Only alpha above the reference passes: 128 / 255 against a reference of 128 is
// discarded, 129 / 255 is drawn.
TEST_F(GrDeviceTest, AlphaTestDiscardsAlphaEqualToTheReference) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  GR_Clear(0xFF000000u, 1.0f, 0, 7);
  GR_State_SetRenderState(RS_ALPHABLENDENABLE, 0);
  GR_State_SetAlphaTest(true);
  GR_State_SetAlphaRef(128);
  Rect(0, 0, 8, 8, 0x800000FFu);
  Rect(10, 0, 18, 8, 0x810000FFu);
  GR_Batch_Flush();
  EXPECT_EQ(GR_GetPixelExt(4, 4), 0xFF000000u);
  EXPECT_EQ(GR_GetPixelExt(14, 4), 0x810000FFu);
}

// The game leaves the alpha test on at reference 0, which drops the pixels of alpha 0:
// in every blend mode such a pixel leaves the screen as it was, and one of some alpha
// still blends.
TEST_F(GrDeviceTest, PixelsOfAlphaZeroLeaveTheScreenInEveryBlendMode) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const uint32_t under = 0xFF604020u;
  for (int mode : {0, 1, 2, 3}) {
    GR_Clear(under, 1.0f, 0, 7);
    GR_State_SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_State_SetBlendMode(mode);
    GR_State_SetAlphaTest(true);
    GR_State_SetAlphaRef(0);
    Rect(0, 0, 8, 8, 0x00FFFFFFu);
    Rect(10, 0, 18, 8, 0x01FFFFFFu);
    GR_Batch_Flush();
    GR_State_SetBlendMode(0);
    GR_State_SetAlphaTest(false);
    EXPECT_EQ(GR_GetPixelExt(4, 4), under) << "blend mode " << mode;
    EXPECT_NE(GR_GetPixelExt(14, 4), under) << "blend mode " << mode;
  }
}

TEST_F(GrDeviceTest, BlendModeAddAddsColours) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  GR_Clear(0xFF000040u, 1.0f, 0, 7);
  GR_State_SetBlendMode(1);
  Rect(0, 0, 8, 8, 0xFF004000u);
  GR_Batch_Flush();
  GR_State_SetBlendMode(0);
  uint32_t p = GR_GetPixelExt(4, 4);
  EXPECT_EQ(p & 0xFFFFFFu, 0x004040u);
}

// ---- a flat rectangle over the whole screen is a clear --------------------------------------

constexpr uint32_t kUnder = 0xFF403020u;  // the screen before the rectangle
constexpr uint32_t kFlat = 0xFF1080F0u;   // the rectangle's colour

struct FlatFillCase {
  const char* name;
  std::function<void()> state;               // render state for the rectangle
  std::function<void(GrDeviceTest&)> draw;   // the rectangle (64 x 48 screen)
  bool cleared;                              // made as a clear instead of a draw
  int x, y;                                  // a pixel to look at afterwards
  uint32_t expected;                         // its value
};
std::ostream& operator<<(std::ostream& out, const FlatFillCase& c) { return out << c.name; }

class FlatFillTest : public GrCaptureTest, public testing::WithParamInterface<FlatFillCase> {
public:
  void Rect(float x0, float y0, float x1, float y1, uint32_t colour) { GrCaptureTest::Rect(x0, y0, x1, y1, colour); }
  void Triangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t colour) {
    GrCaptureTest::Triangle(x0, y0, x1, y1, x2, y2, colour);
  }
};

void Opaque() { GR_State_SetRenderState(RS_ALPHABLENDENABLE, 0); }

std::vector<FlatFillCase> FlatFillCases() {
  auto whole = [](GrDeviceTest& t) { static_cast<FlatFillTest&>(t).Rect(0, 0, 64, 48, kFlat); };
  return {
      {"WholeScreenOpaque", Opaque, whole, true, 63, 47, kFlat},
      {"PastTheEdges", Opaque, [](GrDeviceTest& t) { static_cast<FlatFillTest&>(t).Rect(-9, -5, 70, 60, kFlat); },
       true, 0, 0, kFlat},
      {"AnAlphaTestItPasses", [] { Opaque(); GR_State_SetAlphaTest(true); GR_State_SetAlphaRef(254); }, whole, true,
       32, 24, kFlat},
      {"AnAlphaTestItFails",
       [] { Opaque(); GR_State_SetAlphaTest(true); GR_State_SetAlphaRef(255); }, whole, false, 32, 24, kUnder},
      {"Blended", [] { GR_State_SetRenderState(RS_ALPHABLENDENABLE, 1); GR_State_SetBlendMode(1); }, whole, false,
       32, 24, 0xFF50B0FFu},
      {"OnePixelShort", Opaque, [](GrDeviceTest& t) { static_cast<FlatFillTest&>(t).Rect(0, 0, 63, 48, kFlat); },
       false, 63, 20, kUnder},
      {"TwoHalvesLeavingOutOneCorner", Opaque,
       [](GrDeviceTest& t) {
         auto& f = static_cast<FlatFillTest&>(t);
         f.Triangle(0, 0, 64, 0, 0, 48, kFlat);
         f.Triangle(0, 0, 64, 0, 0, 48, kFlat);
       },
       false, 62, 46, kUnder},
      {"TwoColours", Opaque,
       [](GrDeviceTest& t) {
         auto& f = static_cast<FlatFillTest&>(t);
         f.Triangle(0, 0, 64, 0, 64, 48, kFlat);
         f.Triangle(0, 0, 64, 48, 0, 48, 0xFF00FF00u);
       },
       false, 2, 45, 0xFF00FF00u},
      {"ColourWriteOfRedOnly", [] { Opaque(); GR_State_SetColourWrite(true, false, false, false); }, whole, false, 32,
       24, 0xFF4030F0u},
  };
}

// The clear leaves the rectangle's pixels; anything that keeps or changes some of them
// draws it as before.
TEST_P(FlatFillTest, AWholeScreenFlatRectangleIsAClearOnlyWhereItLeavesTheSamePixels) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const FlatFillCase& c = GetParam();
  GR_State_SetDefaults();
  GR_Clear(kUnder, 1.0f, 0, 7);
  GR_Batch_Flush();
  log()->Clear();
  c.state();
  c.draw(*this);
  GR_Batch_Flush();
  const size_t draws = log()->draws.size(), clears = log()->clears.size();
  GR_State_SetDefaults();
  EXPECT_EQ(GR_GetPixelExt(c.x, c.y), c.expected);
  if (c.cleared) {
    EXPECT_EQ(draws, 0u);
    ASSERT_EQ(clears, 1u);
    for (int y : {0, 23, 47})
      for (int x : {0, 31, 63}) EXPECT_EQ(GR_GetPixelExt(x, y), kFlat) << x << ", " << y;
  } else {
    EXPECT_EQ(draws, 1u);
    EXPECT_EQ(clears, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FlatFillTest, testing::ValuesIn(FlatFillCases()),
                         [](const testing::TestParamInfo<FlatFillCase>& info) { return std::string(info.param.name); });

// A flat list holding an opaque rectangle over the whole screen, with a triangle before or
// after it, is drawn once as it came and once with the rectangle made one triangle past the
// screen's edges and what came before it dropped: the pixels agree exactly, and only an
// opaque rectangle is made so.
TEST_F(GrCaptureTest, AWholeScreenRectangleInAListBecomesOneTriangleOverWhatCameBefore) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const struct {
    const char* name;
    uint32_t rectColour;
    bool rectFirst;
    uint32_t vertices;   // drawn with the rectangle made one triangle
  } cases[] = {{"AfterATriangle", 0xFF4080C0u, false, 3},
               {"BeforeATriangle", 0xFF4080C0u, true, 6},
               {"HalfTransparent", 0x804080C0u, false, 9},
               {"AsTheGameDrawsIt", 0xFF4080C0u, false, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> pixels[2];
    uint32_t vertices = 0;
    for (bool cover : {false, true}) {
      g_GRCoverTheTarget = cover;
      GR_State_SetDefaults();
      GR_Clear(0xFF102030u, 1.0f, 0, 7);
      GR_Batch_Flush();
      GR_State_SetRenderState(RS_ALPHABLENDENABLE, 1);
      GR_State_SetBlendMode(0);
      log()->Clear();
      if (std::string(c.name) == "AsTheGameDrawsIt") {
        // As draw_rectangle_colour makes it: a closed fan of five textured vertices
        // without a texture, after a triangle of the same kind.
        const uint32_t k = c.rectColour;
        auto* t = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 24, 3));
        t[0] = {0, 0, 0xFF00FF00u, 2, 2, 0};
        t[1] = {0, 0, 0xFF00FF00u, 30, 2, 0};
        t[2] = {0, 0, 0xFF00FF00u, 2, 30, 0};
        auto* f = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLEFAN, nullptr, 24, 5));
        f[0] = {0, 0, k, -3, -2, 0};
        f[1] = {0, 0, k, 71.01f, -2, 0};
        f[2] = {0, 0, k, 71.01f, 61.01f, 0};
        f[3] = {0, 0, k, -3, 61.01f, 0};
        f[4] = f[0];
      } else {
        if (!c.rectFirst) Triangle(2, 2, 30, 2, 2, 30, 0xFF00FF00u);
        Rect(-3, -2, 70, 60, c.rectColour);
      }
      if (c.rectFirst) Triangle(5, 5, 40, 5, 5, 40, 0xFF0000FFu);
      GR_Batch_Flush();
      ASSERT_EQ(log()->draws.size(), 1u);
      vertices = log()->draws[0].vertexCount;
      GR_State_SetDefaults();
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) pixels[cover].push_back(GR_GetPixelExt(x, y));
    }
    g_GRCoverTheTarget = true;
    EXPECT_EQ(vertices, c.vertices);
    EXPECT_EQ(pixels[0], pixels[1]);
  }
}

// ---- batches of one texture joined past batches of another whose pixels they miss ----------

struct ApartCase {
  const char* name;
  // Quads in request order: which texture (0, 1, or 2 for none: flat), where, and the alpha.
  struct Piece { int texture; float x, y; uint32_t alpha; };
  std::vector<Piece> pieces;
  size_t draws;   // device draws with batches held back
};
std::ostream& operator<<(std::ostream& out, const ApartCase& c) { return out << c.name; }

class ApartTest : public GrCaptureTest, public testing::WithParamInterface<ApartCase> {};

std::vector<ApartCase> ApartCases() {
  return {
      // Labels over sprites, button after button: one draw of each texture.
      {"LabelOverSpriteEachApart", {{0, 0, 0, 0x80}, {1, 2, 2, 0x80}, {0, 20, 0, 0x80}, {1, 22, 2, 0x80},
                                    {0, 40, 0, 0x80}, {1, 42, 2, 0x80}}, 2},
      // A flat shape between them joins the others of its kind the same way.
      {"FlatAmongTextured", {{0, 0, 0, 0x80}, {2, 1, 12, 0x80}, {0, 20, 0, 0x80}, {2, 21, 12, 0x80}}, 2},
      // The second sprite lies under the first label: it stays behind it.
      {"OverlapKeepsItsPlace", {{0, 0, 0, 0x80}, {1, 2, 2, 0x80}, {0, 6, 4, 0x80}}, 3},
      // Two pixels of margin: quads closer than that are not taken past each other.
      {"TooCloseToPass", {{0, 0, 0, 0x80}, {1, 10, 0, 0x80}, {0, 20, 0, 0x80}}, 3},
      // An opaque quad is drawn without blending, a translucent one with: not one draw.
      {"DrawnOtherwiseStaysApart", {{2, 0, 0, 0xFF}, {1, 20, 0, 0x80}, {2, 40, 0, 0x80}}, 3},
      // A texture coming back after many others still joins, within what is held.
      {"ManyBetween", {{0, 0, 0, 0x80}, {1, 12, 0, 0x80}, {2, 24, 0, 0x80}, {1, 36, 0, 0x80},
                       {2, 48, 0, 0x80}, {0, 0, 20, 0x80}, {1, 12, 20, 0x80}, {2, 24, 20, 0x80}}, 3},
  };
}

// Each case drawn once with batches held back and once without, over the same screen: the
// pixels agree exactly, and the held batches take the draws the case names.
TEST_P(ApartTest, BatchesJoinPastOthersOnlyWhereThePixelsStayTheSame) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const ApartCase& c = GetParam();
  D3DTexture* t[2] = {GR_D3D_CreateTexture(2, 2, 1, 0, 6), GR_D3D_CreateTexture(2, 2, 1, 0, 6)};
  const uint32_t px[2][4] = {{0xFF2040F0u, 0xFF10E080u, 0xFFC03010u, 0xFF7F7F7Fu},
                             {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}};
  for (int i = 0; i < 2; ++i) GR_D3D_UpdateTexture(t[i], 2, 2, px[i]);
  std::vector<uint32_t> pixels[2];
  size_t draws[2] = {0, 0};
  for (int held = 0; held < 2; ++held) {
    g_GRJoinApart = held != 0;
    GR_State_SetDefaults();
    GR_Clear(0xFF302010u, 1.0f, 0, 7);
    GR_Batch_Flush();
    Normal();
    log()->Clear();
    for (const ApartCase::Piece& p : c.pieces) {
      const uint32_t colour = p.alpha << 24 | 0xFFFFFFu;
      if (p.texture == 2) {
        Rect(p.x, p.y, p.x + 8, p.y + 8, p.alpha << 24 | 0x40A0FFu);
      } else {
        Quad(t[p.texture], p.x, p.y, colour);
      }
    }
    GR_Batch_Flush();
    draws[held] = log()->draws.size();
    GR_State_SetDefaults();
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) pixels[held].push_back(GR_GetPixelExt(x, y));
  }
  g_GRJoinApart = true;
  EXPECT_EQ(draws[1], c.draws);
  EXPECT_GE(draws[0], draws[1]);
  for (size_t i = 0; i < pixels[0].size(); ++i)
    ASSERT_EQ(pixels[0][i], pixels[1][i]) << "pixel " << i % 64 << ", " << i / 64;
  for (D3DTexture* x : t) GR_D3D_FreeTexture(x);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApartTest, testing::ValuesIn(ApartCases()),
                         [](const testing::TestParamInfo<ApartCase>& info) { return std::string(info.param.name); });

// A fan still being written when the flush comes joins a held batch as the triangles it
// draws, not as the vertices it was written as.
TEST_F(GrCaptureTest, AnOpenFanJoinsAHeldBatchAsItsTriangles) {
  D3DTexture* a = GR_D3D_CreateTexture(4, 4, 1, 0, 6);
  const auto fan = [](float x, uint32_t first) {
    auto* f = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLEFAN, nullptr, 16, 4));
    f[0] = {x, 20, 0, first};
    f[1] = {x + 8, 20, 0, first + 1};
    f[2] = {x + 8, 28, 0, first + 2};
    f[3] = {x, 28, 0, first + 3};
  };
  fan(0, 10);
  Quad(a, 20, 0, ~0u);
  fan(40, 20);
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 2u);
  const gpu::CapturedDraw& d = log()->draws[0];
  EXPECT_EQ(d.topology, gpu::Topology::TriangleList);
  const uint32_t want[12] = {10, 11, 12, 10, 12, 13, 20, 21, 22, 20, 22, 23};
  ASSERT_EQ(d.vertexCount, 12u);
  for (int i = 0; i < 12; ++i) {
    GRVertexColour v;
    std::memcpy(&v, d.vertices.data() + i * 16, 16);
    EXPECT_EQ(v.colour, want[i]) << i;
  }
  GR_D3D_FreeTexture(a);
}

// A batch held back is drawn before a texture it samples goes (the batch being written
// with that texture is dropped, as ever), before a state change takes effect, and at the
// flush that ends a frame, in the order it was asked for.
TEST_F(GrCaptureTest, HeldBatchesAreDrawnBeforeWhatWouldChangeThem) {
  D3DTexture* a = GR_D3D_CreateTexture(4, 4, 1, 0, 6);
  D3DTexture* b = GR_D3D_CreateTexture(4, 4, 1, 0, 6);
  struct Case {
    const char* name;
    std::function<void()> change;
    uint32_t firstVertices;   // of the first draw, of texture a
  };
  const std::vector<Case> cases = {
      {"texture flushed", [&] { GR_D3D_FlushTexture(a); }, 6},
      {"blend mode", [] { GR_State_SetBlendMode(1); Quad(nullptr, 40, 40, ~0u); }, 12},
      {"flush", [] { GR_Batch_Flush(); }, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GR_State_SetDefaults();
    GR_Batch_Flush();
    log()->Clear();
    GR_D3D_EnsureResident(a);
    GR_D3D_EnsureResident(b);
    const gpu::TextureH ta = a->tex, tb = b->tex;
    Quad(a, 0, 0, ~0u);
    Quad(b, 20, 0, ~0u);
    Quad(a, 40, 0, ~0u);   // joins the first
    EXPECT_TRUE(log()->draws.empty());
    c.change();
    ASSERT_GE(log()->draws.size(), 2u);
    EXPECT_EQ(log()->draws[0].texture, ta);
    EXPECT_EQ(log()->draws[0].vertexCount, c.firstVertices);
    EXPECT_EQ(log()->draws[1].texture, tb);
  }
  GR_State_SetDefaults();
  GR_Batch_Flush();
  GR_D3D_FreeTexture(a);
  GR_D3D_FreeTexture(b);
}

// ---- draws whose pixels would all fall outside the viewport ----------------------------------

// Each piece on the 64 x 48 screen, or wholly off it by more than the two pixels of margin,
// or just off it: only the wholly-off ones are left out, and the screen is as drawing
// every piece leaves it.
TEST_F(GrDeviceTest, DrawsWhollyOutsideTheViewportAreLeftOut) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  struct Case {
    const char* name;
    std::function<void()> draw;
    bool leftOut;
  };
  const auto line = [](float x0, float y0, float x1, float y1) {
    auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_LINELIST, nullptr, 16, 2));
    v[0] = {x0, y0, 0, 0xFF00FF00u};
    v[1] = {x1, y1, 0, 0xFF00FF00u};
  };
  const std::vector<Case> cases = {
      {"left of the screen", [this] { Rect(-30, 5, -4, 20, 0xFF0000FFu); }, true},
      {"below", [] { Quad(nullptr, 10, 52, 0xFFFFFFFFu); }, true},
      {"a line above", [&] { line(0, -5, 60, -3.5f); }, true},
      {"one pixel past the right edge", [this] { Rect(65, 5, 80, 20, 0xFF0000FFu); }, false},
      {"a line along the top edge", [&] { line(0, -1, 60, -1); }, false},
      {"across the screen", [this] { Rect(-30, 5, 30, 20, 0xFF0000FFu); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GR_State_SetDefaults();
    GR_Clear(0xFF302010u, 1.0f, 0, 7);
    GR_Batch_Flush();
    g_GRLeaveOutUnseen = false;
    c.draw();
    GR_Batch_Flush();
    std::vector<uint32_t> drawn;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) drawn.push_back(GR_GetPixelExt(x, y));
    g_GRLeaveOutUnseen = true;
    GR_Clear(0xFF302010u, 1.0f, 0, 7);
    GR_Batch_Flush();
    const uint64_t before = g_GRBatchStats.outside;
    c.draw();
    GR_Batch_Flush();
    EXPECT_EQ(g_GRBatchStats.outside - before, c.leftOut ? 1u : 0u);
    for (int i = 0, y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x, ++i) ASSERT_EQ(GR_GetPixelExt(x, y), drawn[size_t(i)]) << x << ", " << y;
  }
}

// ---- quads whose texels are opaque draw without blending where it changes nothing ------------

struct UnblendCase {
  const char* name;
  std::function<void()> state;   // render state for both quads
  uint32_t colour;               // the quads' vertex colour
  bool unblended;                // the quad promised opaque texels is drawn without blending
};
std::ostream& operator<<(std::ostream& out, const UnblendCase& c) { return out << c.name; }

class UnblendTest : public GrDeviceTest, public testing::WithParamInterface<UnblendCase> {};


std::vector<UnblendCase> UnblendCases() {
  return {
      {"NormalBlending", Normal, 0xFFFFFFFFu, true},
      {"TintedButWhole", Normal, 0xFF30C0FFu, true},
      {"OneOverZero", [] { Normal(); GR_State_SetBlendModeExt(2, 1); }, 0xFFFFFFFFu, true},
      {"AlphaTestAtZero", [] { Normal(); GR_State_SetAlphaTest(true); GR_State_SetAlphaRef(0); }, 0xFFFFFFFFu, true},
      {"VertexAlpha254", Normal, 0xFEFFFFFFu, false},
      {"Add", [] { Normal(); GR_State_SetBlendMode(1); }, 0xFFFFFFFFu, false},
      {"Max", [] { Normal(); GR_State_SetBlendMode(2); }, 0xFFFFFFFFu, false},
      {"Subtract", [] { Normal(); GR_State_SetBlendMode(3); }, 0xFFFFFFFFu, false},
      {"DestinationColourKept", [] { Normal(); GR_State_SetBlendModeExt(5, 9); }, 0xFFFFFFFFu, false},
      {"AlphaTestAt255", [] { Normal(); GR_State_SetAlphaTest(true); GR_State_SetAlphaRef(255); }, 0xFFFFFFFFu,
       false},
      {"ColourWriteOfRedOnly", [] { Normal(); GR_State_SetColourWrite(true, false, false, false); }, 0xFFFFFFFFu,
       false},
  };
}

// The same quad of a 2 x 2 texture, scaled so filtering mixes its texels, is drawn once
// with the promise and once without, side by side over the same screen: the pixels agree
// exactly, and only where the state lets it is the promised one drawn unblended.
TEST_P(UnblendTest, OpaqueTexelsDrawUnblendedOnlyWhereTheyLeaveTheSamePixels) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const UnblendCase& c = GetParam();
  D3DTexture* t = GR_D3D_CreateTexture(2, 2, 1, 0, 6);
  const uint32_t px[4] = {0xFF2040F0u, 0xFF10E080u, 0xFFC03010u, 0xFF7F7F7Fu};
  GR_D3D_UpdateTexture(t, 2, 2, px);
  GR_State_SetDefaults();
  GR_Clear(0x80604020u, 1.0f, 0, 7);
  GR_Batch_Flush();
  c.state();
  const uint64_t before = g_GRBatchStats.drawnUnblended;
  const uint32_t k = c.colour;
  GR_Texture_EmitQuad(t, 0, 0, 24, 0, 24, 20, 0, 20, 0, 0, 1, 1, k, k, k, k, true);
  GR_Batch_Flush();
  const uint64_t unblended = g_GRBatchStats.drawnUnblended - before;
  GR_Texture_EmitQuad(t, 32, 0, 56, 0, 56, 20, 32, 20, 0, 0, 1, 1, k, k, k, k, false);
  GR_Batch_Flush();
  EXPECT_EQ(g_GRBatchStats.drawnUnblended - before, unblended) << "the quad without the promise";
  GR_State_SetDefaults();
  EXPECT_EQ(unblended, c.unblended ? 1u : 0u);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(GR_GetPixelExt(x, y), GR_GetPixelExt(32 + x, y)) << x << ", " << y;
  GR_D3D_FreeTexture(t);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnblendTest, testing::ValuesIn(UnblendCases()),
                         [](const testing::TestParamInfo<UnblendCase>& info) { return std::string(info.param.name); });

// ---- a tiled opaque draw over the whole screen makes the clear before it dead ---------------

struct TileCase {
  const char* name;
  float left, top;       // the grid's corner
  float step;            // from one tile's corner to the next
  float size;            // a tile's width and height
  bool opaqueTexels;
  int skip;              // a tile left out (-1: none)
  bool marked;           // the draw is marked as covering the screen
  std::function<void()> state = Normal;
  bool seeThroughTexel = false;   // one texel of the texture has alpha 0
};
std::ostream& operator<<(std::ostream& out, const TileCase& c) { return out << c.name; }

class TileCoverTest : public GrDeviceTest, public testing::WithParamInterface<TileCase> {};

void AlphaTestUnblended() {
  GR_State_SetRenderState(RS_ALPHABLENDENABLE, 0);
  GR_State_SetAlphaTest(true);
  GR_State_SetAlphaRef(128);
}

std::vector<TileCase> TileCases() {
  return {
      {"AGridOverTheScreen", -5.3f, -7.1f, 24, 24, true, -1, true},
      {"OneTileMissing", -5.3f, -7.1f, 24, 24, true, 4, false},
      {"ShortOfTheLeftEdge", 0.5f, -7.1f, 24, 24, true, -1, false},
      {"AGapBetweenTiles", -5.3f, -7.1f, 24, 23.5f, true, -1, false},
      {"OverlappingTiles", -5.3f, -7.1f, 22, 24, true, -1, false},
      {"TexelsNotPromisedOpaque", -5.3f, -7.1f, 24, 24, false, -1, false},
      {"UnblendedWithAnAlphaTest", -5.3f, -7.1f, 24, 24, true, -1, true, AlphaTestUnblended},
      {"AnAlphaTestOverSeeThroughTexels", -5.3f, -7.1f, 24, 24, false, -1, false, AlphaTestUnblended, true},
  };
}

// The screen is drawn on (a colour of its own), cleared to red, then a grid of textured
// tiles is drawn over it as a tiled background is, once marked as covering where the batch
// proves it and once never marked. A covering draw lets the device leave the red clear
// out, so a pixel the tiles missed would show the earlier colour instead of red: the
// pixels agree exactly, and only a whole, gapless grid of opaque tiles is marked.
TEST_P(TileCoverTest, ATiledDrawIsMarkedAsCoveringOnlyWhereItWritesEveryPixel) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const TileCase& c = GetParam();
  D3DTexture* t = GR_D3D_CreateTexture(2, 2, 1, 0, 6);
  const uint32_t px[4] = {0xFF2040F0u, 0xFF10E080u, 0xFFC03010u, c.seeThroughTexel ? 0x007F7F7Fu : 0xFF7F7F7Fu};
  GR_D3D_UpdateTexture(t, 2, 2, px);
  std::vector<uint32_t> pixels[2];
  uint64_t marked = 0;
  // The grid repeats every tile: drawn whole here, as the mark is what is under test.
  g_GRRepeatTiles = false;
  for (bool mark : {false, true}) {
    g_GRMarkCovers = mark;
    GR_State_SetDefaults();
    GR_Clear(0xFF00FF00u, 1.0f, 0, 7);
    Triangle(2, 2, 30, 2, 2, 30, 0xFFFF00FFu);
    GR_Batch_Flush();
    GR_Clear(0xFF0000FFu, 1.0f, 0, 1);
    c.state();
    const uint64_t before = g_GRBatchStats.coversMarked;
    const uint32_t k = 0xFFFFFFFFu;
    int n = 0;
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col, ++n) {
        if (n == c.skip) continue;
        // As the tiled background writes them: each tile's edges from its own corner.
        const float l = c.left + float(col) * c.step, r = l + c.size;
        const float top = c.top + float(row) * c.step, b = top + c.size;
        auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, t, 24, 6, c.opaqueTexels));
        v[0] = {0, 1, k, l, b, 0};
        v[1] = {0, 0, k, l, top, 0};
        v[2] = {1, 0, k, r, top, 0};
        v[3] = {1, 0, k, r, top, 0};
        v[4] = {1, 1, k, r, b, 0};
        v[5] = {0, 1, k, l, b, 0};
      }
    GR_Batch_Flush();
    if (mark) marked = g_GRBatchStats.coversMarked - before;
    GR_State_SetDefaults();
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) pixels[mark].push_back(GR_GetPixelExt(x, y));
  }
  g_GRMarkCovers = true;
  g_GRRepeatTiles = true;
  EXPECT_EQ(marked, c.marked ? 1u : 0u);
  EXPECT_EQ(pixels[0], pixels[1]);
  GR_D3D_FreeTexture(t);
}

INSTANTIATE_TEST_SUITE_P(Cases, TileCoverTest, testing::ValuesIn(TileCases()),
                         [](const testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });


// ---- draws that blending leaves unseen are left out -------------------------------------------

struct UnseenCase {
  const char* name;
  std::function<void()> state;   // render state for both draws
  uint32_t colour;               // every vertex's colour
  bool leftOut;
};
std::ostream& operator<<(std::ostream& out, const UnseenCase& c) { return out << c.name; }

class UnseenTest : public GrDeviceTest, public testing::WithParamInterface<UnseenCase> {};

std::vector<UnseenCase> UnseenCases() {
  return {
      {"NormalBlending", Normal, 0x00FFFFFFu, true},
      {"Add", [] { Normal(); GR_State_SetBlendMode(1); }, 0x00FFFFFFu, true},
      {"AlphaTestAtZero", [] { Normal(); GR_State_SetAlphaTest(true); GR_State_SetAlphaRef(0); }, 0x0030C0FFu, true},
      {"ZeroOverInverseAlpha", [] { Normal(); GR_State_SetBlendModeExt(1, 6); }, 0x00FFFFFFu, true},
      {"ColourWriteOfRedOnly", [] { Normal(); GR_State_SetColourWrite(true, false, false, false); }, 0x00FFFFFFu,
       true},
      {"VertexAlpha1", Normal, 0x01FFFFFFu, false},
      {"Max", [] { Normal(); GR_State_SetBlendMode(2); }, 0x00FFFFFFu, false},
      {"Subtract", [] { Normal(); GR_State_SetBlendMode(3); }, 0x00FFFFFFu, false},
      {"OneOverInverseAlpha", [] { Normal(); GR_State_SetBlendModeExt(2, 6); }, 0x00FFFFFFu, false},
      {"AlphaOverZero", [] { Normal(); GR_State_SetBlendModeExt(5, 1); }, 0x00FFFFFFu, false},
      {"BlendingOff", [] { GR_State_SetRenderState(RS_ALPHABLENDENABLE, 0); }, 0x00FFFFFFu, false},
  };
}

// A quad of a texture whose texels differ in alpha and colour, and a flat rectangle, all
// of one vertex colour, are drawn once left out where they may be and once drawn for
// certain, side by side over the same screen: the pixels agree exactly, and only where the
// state lets it are they left out.
TEST_P(UnseenTest, TransparentDrawsAreLeftOutOnlyWhereTheyLeaveTheSamePixels) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const UnseenCase& c = GetParam();
  D3DTexture* t = GR_D3D_CreateTexture(2, 2, 1, 0, 6);
  const uint32_t px[4] = {0xFF2040F0u, 0x8010E080u, 0x00C03010u, 0xFF7F7F7Fu};
  GR_D3D_UpdateTexture(t, 2, 2, px);
  GR_State_SetDefaults();
  GR_Clear(0x80604020u, 1.0f, 0, 7);
  GR_Batch_Flush();
  c.state();
  const uint32_t k = c.colour;
  for (bool leaveOut : {true, false}) {
    g_GRLeaveOutUnseen = leaveOut;
    const float x = leaveOut ? 0 : 32;
    const uint64_t before = g_GRBatchStats.leftOut;
    GR_Texture_EmitQuad(t, x, 0, x + 24, 0, x + 24, 20, x, 20, 0, 0, 1, 1, k, k, k, k, false);
    GR_Batch_Flush();
    Rect(x, 24, x + 24, 40, k);
    GR_Batch_Flush();
    EXPECT_EQ(g_GRBatchStats.leftOut - before, leaveOut && c.leftOut ? 2u : 0u) << "left out: " << leaveOut;
  }
  g_GRLeaveOutUnseen = true;
  GR_State_SetDefaults();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(GR_GetPixelExt(x, y), GR_GetPixelExt(32 + x, y)) << x << ", " << y;
  GR_D3D_FreeTexture(t);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnseenTest, testing::ValuesIn(UnseenCases()),
                         [](const testing::TestParamInfo<UnseenCase>& info) { return std::string(info.param.name); });

// Textured vertices without a texture draw with the colour program: the blank texture
// they would sample is white. Opaque flat colour, in either layout, draws unblended; both
// give the pixels a white texture gives.
TEST_F(GrCaptureTest, FlatColourDrawsWithoutSamplingOrBlendingToTheSamePixels) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* white = GR_D3D_CreateTexture(1, 1, 1, 0, 6);
  const uint32_t w = 0xFFFFFFFFu;
  GR_D3D_UpdateTexture(white, 1, 1, &w);
  GR_State_SetDefaults();
  GR_Clear(0x80604020u, 1.0f, 0, 7);
  Normal();
  GR_Batch_Flush();
  log()->Clear();
  const uint64_t before = g_GRBatchStats.drawnUnblended;
  for (uint32_t colour : {0xFF3080C0u, 0x803080C0u}) {
    // Columns: no texture, the white texture, the colour layout.
    for (int column = 0; column < 3; ++column) {
      const float x0 = float(column * 20), x1 = x0 + 16, y0 = colour >> 24 == 255 ? 0.0f : 20.0f, y1 = y0 + 16;
      if (column == 2) {
        Rect(x0, y0, x1, y1, colour);
      } else {
        auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, column ? white : nullptr, 24, 6));
        v[0] = {0, 0, colour, x0, y0, 0};
        v[1] = {1, 0, colour, x1, y0, 0};
        v[2] = {1, 1, colour, x1, y1, 0};
        v[3] = {1, 1, colour, x1, y1, 0};
        v[4] = {0, 1, colour, x0, y1, 0};
        v[5] = {0, 0, colour, x0, y0, 0};
      }
      GR_Batch_Flush();
    }
  }
  GR_State_SetDefaults();
  ASSERT_EQ(log()->draws.size(), 6u);
  EXPECT_EQ(log()->draws[0].program, log()->draws[2].program);
  EXPECT_NE(log()->draws[0].program, log()->draws[1].program);
  EXPECT_EQ(log()->draws[3].program, log()->draws[5].program);
  EXPECT_EQ(g_GRBatchStats.drawnUnblended - before, 2u);   // the opaque colour, without a texture
  for (int y : {2, 13, 22, 33})
    for (int x : {2, 13}) {
      EXPECT_EQ(GR_GetPixelExt(x, y), GR_GetPixelExt(20 + x, y)) << x << ", " << y;
      EXPECT_EQ(GR_GetPixelExt(40 + x, y), GR_GetPixelExt(20 + x, y)) << x << ", " << y;
    }
  EXPECT_EQ(GR_GetPixelExt(2, 2), 0xFF3080C0u);
  GR_D3D_FreeTexture(white);
}

// Which kinds of opaque draw leave blending out is a choice made per kind (flat colour,
// textured): each kind follows its own choice and not the other's, and the pixels are
// those of the same draws blended.
TEST_F(GrDeviceTest, EachKindOfOpaqueDrawLeavesBlendingOutOnlyWhenItsKindMay) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* t = GR_D3D_CreateTexture(2, 2, 1, 0, 6);
  const uint32_t px[4] = {0xFF2040F0u, 0xFF10E080u, 0xFFC03010u, 0xFF7F7F7Fu};
  GR_D3D_UpdateTexture(t, 2, 2, px);
  const GRUnblendedKinds saved = g_GRUnblendedKinds;
  const uint32_t k = 0xFFFFFFFFu;
  // The kinds, each drawn in an 8 x 8 square with its left edge at x.
  const auto draw = [&](int kind, float x) {
    if (kind == 0) {
      Rect(x, 0, x + 8, 8, 0xFF3080C0u);
    } else if (kind == 1) {
      auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 24, 6));
      v[0] = {0, 0, 0xFF60A010u, x, 0, 0};
      v[1] = {1, 0, 0xFF60A010u, x + 8, 0, 0};
      v[2] = {1, 1, 0xFF60A010u, x + 8, 8, 0};
      v[3] = {1, 1, 0xFF60A010u, x + 8, 8, 0};
      v[4] = {0, 1, 0xFF60A010u, x, 8, 0};
      v[5] = {0, 0, 0xFF60A010u, x, 0, 0};
    } else {
      GR_Texture_EmitQuad(t, x, 0, x + 8, 0, x + 8, 8, x, 8, 0, 0, 1, 1, k, k, k, k, true);
    }
    GR_Batch_Flush();
  };
  const struct { bool flat, textured; } kChoices[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : kChoices) {
    SCOPED_TRACE(testing::Message() << "flat " << c.flat << ", textured " << c.textured);
    GR_State_SetDefaults();
    GR_Clear(0x80604020u, 1.0f, 0, 7);
    Normal();
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(kind);
      g_GRUnblendedKinds = {c.flat, c.textured};
      const uint64_t before = g_GRBatchStats.drawnUnblended;
      draw(kind, float(kind * 10));
      EXPECT_EQ(g_GRBatchStats.drawnUnblended - before, (kind < 2 ? c.flat : c.textured) ? 1u : 0u);
      g_GRUnblendedKinds = {false, false};
      draw(kind, float(kind * 10 + 32));
      EXPECT_EQ(g_GRBatchStats.drawnUnblended - before, (kind < 2 ? c.flat : c.textured) ? 1u : 0u);
    }
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 28; ++x) ASSERT_EQ(GR_GetPixelExt(x, y), GR_GetPixelExt(32 + x, y)) << x << ", " << y;
  }
  g_GRUnblendedKinds = saved;
  GR_State_SetDefaults();
  GR_D3D_FreeTexture(t);
}

// One quad without the promise in a batch makes the whole batch blended.
TEST_F(GrDeviceTest, ABatchIsUnblendedOnlyWhenEveryQuadPromisedOpaqueTexels) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  D3DTexture* t = GR_D3D_CreateTexture(1, 1, 1, 0, 6);
  const uint32_t white = 0xFFFFFFFFu;
  GR_D3D_UpdateTexture(t, 1, 1, &white);
  GR_State_SetDefaults();
  Normal();
  const uint64_t before = g_GRBatchStats.drawnUnblended;
  GR_Texture_EmitQuad(t, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0, 1, 1, white, white, white, white, true);
  GR_Texture_EmitQuad(t, 10, 0, 18, 0, 18, 8, 10, 8, 0, 0, 1, 1, white, white, white, white, false);
  GR_Batch_Flush();
  EXPECT_EQ(g_GRBatchStats.drawnUnblended, before);
  GR_Texture_EmitQuad(t, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0, 1, 1, white, white, white, white, true);
  GR_Texture_EmitQuad(t, 10, 0, 18, 0, 18, 8, 10, 8, 0, 0, 1, 1, white, white, white, white, true);
  GR_Batch_Flush();
  EXPECT_EQ(g_GRBatchStats.drawnUnblended, before + 1);
  GR_State_SetDefaults();
  GR_D3D_FreeTexture(t);
}

}  // namespace
