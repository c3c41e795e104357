// The legacy 3D builtins: the accumulator's continuation of long primitives, the colour
// mark, the shapes' tessellation, the world transform and its stack, and the 3D switches.
#include <cmath>
#include <string>
#include <vector>

#include "draw/d3d_primitive.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "draw_families.h"
#include "legacy3d_fixture.h"

namespace drawtest {
namespace {

constexpr double kPrTriangleStrip = 5, kPrTriangleFan = 6;

// What one captured draw holds: its topology, vertex count and the x of its first and last
// vertices (the tests number vertices by x).
struct Span {
  gpu::Topology topology;
  size_t count;
  float firstX, lastX;
};

TEST_F(Legacy3DTest, APrimitivePastTheFullStoreIsDrawnAndContinued) {
  struct Case {
    const char* name;
    double kind;
    int vertices;
    std::vector<Span> draws;
  };
  using T = gpu::Topology;
  const std::vector<Case> cases = {
      // The strip keeps its last two vertices, so 998, 999, 1000 make the last triangle.
      {"triangle strip", kPrTriangleStrip, 1001, {{T::TriangleStrip, 1000, 0, 999}, {T::TriangleStrip, 3, 998, 1000}}},
      // The fan keeps its first and last vertex; the batch draws fans as lists.
      {"triangle fan", kPrTriangleFan, 1001, {{T::TriangleList, 3 * 998 + 3, 0, 1000}}},
      // The strip keeps its last vertex; both pieces go to the device as the segments
      // of one line list.
      {"line strip", 3, 1001, {{T::LineList, 2 * 999 + 2, 0, 1000}}},
      // 999 vertices make 333 triangles; the 1000th alone makes none and is not drawn.
      {"triangle list", 4, 1000, {{T::TriangleList, 999, 0, 998}}},
      {"line list", 2, 1002, {{T::LineList, 1002, 0, 1001}}},
      {"no such kind", 9, 1200, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3D("d3d_primitive_begin", {c.kind});
    for (int i = 0; i < c.vertices; ++i) D3D("d3d_vertex", {double(i), 0, 0});
    D3D("d3d_primitive_end", {});
    const std::vector<Draw3D> draws = Draws3D();
    ASSERT_EQ(draws.size(), c.draws.size());
    for (size_t d = 0; d < draws.size(); ++d) {
      EXPECT_EQ(draws[d].topology, c.draws[d].topology) << d;
      ASSERT_EQ(draws[d].vertices.size(), c.draws[d].count) << d;
      EXPECT_EQ(draws[d].vertices.front().x, c.draws[d].firstX) << d;
      EXPECT_EQ(draws[d].vertices.back().x, c.draws[d].lastX) << d;
    }
  }
  // The fan's last triangle is (0, 999, 1000).
  D3D("d3d_primitive_begin", {kPrTriangleFan});
  for (int i = 0; i <= 1000; ++i) D3D("d3d_vertex", {double(i), 0, 0});
  D3D("d3d_primitive_end", {});
  const std::vector<Draw3D> fan = Draws3D();
  ASSERT_EQ(fan.size(), 1u);
  const std::vector<GRVertex3D>& v = fan[0].vertices;
  EXPECT_EQ(v[v.size() - 3].x, 0.0f);
  EXPECT_EQ(v[v.size() - 2].x, 999.0f);
}

// Bit 0 of a vertex's colour tells a model's cache which vertices took the draw colour.
TEST_F(Legacy3DTest, VerticesMarkWhereTheirColourCameFrom) {
  struct Case {
    const char* name;
    const char* builtin;
    std::vector<double> args;
    uint32_t colour;
    float u, v;
  };
  const std::vector<Case> cases = {
      {"draw colour, bit 0 cleared", "d3d_vertex", {1, 2, 3}, 0xff0000feu, 0, 0},
      {"black at half alpha", "d3d_vertex_colour", {1, 2, 3, 0, 0.5}, 0x7f000001u, 0, 0},
      {"alpha clamped", "d3d_vertex_normal_colour", {1, 2, 3, 0, 0, 1, 0x00ff00, 7}, 0xff00ff01u, 0, 0},
      {"texture and colour", "d3d_vertex_normal_texture_colour", {1, 2, 3, 0, 0, 1, 0.25, 0.5, 0x123456, 1},
       0xff123457u, 0.25f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3D("d3d_primitive_begin", {4});
    D3D(c.builtin, c.args);
    ASSERT_EQ(GR_3D_PrimitiveCount(), 1);
    const GRVertex3D& v = GR_3D_PrimitiveVertices()[0];
    EXPECT_EQ(v.colour, c.colour);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.u, c.u);
    EXPECT_EQ(v.v, c.v);
  }
}

TEST_F(Legacy3DTest, ShapesTessellateByTheirStepsAndRestoreTextureRepeat) {
  using T = gpu::Topology;
  struct Case {
    const char* name;
    const char* builtin;
    std::vector<double> args;
    std::vector<std::pair<T, size_t>> draws;
  };
  const std::vector<Case> cases = {
      {"block", "d3d_draw_block", {0, 0, 0, 1, 1, 1, -1, 1, 1}, {{T::TriangleList, 36}}},
      // Steps 1 draws with 3: top fan of 5 (3 triangles), the side strip, the bottom fan.
      {"closed cylinder, steps 1", "d3d_draw_cylinder", {0, 0, 0, 1, 1, 1, -1, 1, 1, 1, 1},
       {{T::TriangleList, 9}, {T::TriangleStrip, 8}, {T::TriangleList, 9}}},
      {"open cylinder, steps 500", "d3d_draw_cylinder", {0, 0, 0, 1, 1, 1, -1, 1, 1, 0, 500},
       {{T::TriangleStrip, 258}}},
      {"closed cone", "d3d_draw_cone", {0, 0, 0, 1, 1, 1, -1, 1, 1, 1, 4},
       {{T::TriangleStrip, 10}, {T::TriangleList, 12}}},
      {"ellipsoid, steps 3: 2 bands", "d3d_draw_ellipsoid", {0, 0, 0, 1, 1, 1, -1, 1, 1, 3},
       {{T::TriangleStrip, 8}, {T::TriangleStrip, 8}}},
      {"ellipsoid, steps 4: 2 bands", "d3d_draw_ellipsoid", {0, 0, 0, 1, 1, 1, -1, 1, 1, 4},
       {{T::TriangleStrip, 10}, {T::TriangleStrip, 10}}},
      {"ellipsoid, steps 5: 3 bands", "d3d_draw_ellipsoid", {0, 0, 0, 1, 1, 1, -1, 1, 1, 5},
       {{T::TriangleStrip, 12}, {T::TriangleStrip, 12}, {T::TriangleStrip, 12}}},
      {"wall", "d3d_draw_wall", {0, 0, 0, 4, 0, 2, -1, 1, 1}, {{T::TriangleList, 6}}},
      {"degenerate wall", "d3d_draw_wall", {3, 3, 0, 3, 3, 2, -1, 1, 1}, {}},
      {"degenerate floor", "d3d_draw_floor", {3, 0, 5, 3, 9, 5, -1, 1, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3D(c.builtin, c.args);
    const std::vector<Draw3D> draws = Draws3D();
    ASSERT_EQ(draws.size(), c.draws.size());
    for (size_t d = 0; d < draws.size(); ++d) {
      EXPECT_EQ(draws[d].topology, c.draws[d].first) << d;
      EXPECT_EQ(draws[d].vertices.size(), c.draws[d].second) << d;
    }
    EXPECT_FALSE(GR_State_GetRepeat());
  }
}

// The block's first face lies at z1 facing -z, and the z2 face runs u along x.
TEST_F(Legacy3DTest, TheBlockHasItsFacesNormalsAndTextureRepeats) {
  D3D("d3d_draw_block", {0, 0, 0, 10, 20, 30, -1, 2, 3});
  const std::vector<Draw3D> draws = Draws3D();
  ASSERT_EQ(draws.size(), 1u);
  const std::vector<GRVertex3D>& v = draws[0].vertices;
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_EQ(v[i].nz, -1.0f);
  }
  // Face z = z2: corners (x1,y1), (x2,y1), (x2,y2) take (0,0), (h,0), (h,v).
  EXPECT_EQ(v[7].x, 10.0f);
  EXPECT_EQ(v[7].u, 2.0f);
  EXPECT_EQ(v[7].v, 0.0f);
  EXPECT_EQ(v[8].u, 2.0f);
  EXPECT_EQ(v[8].v, 3.0f);
  EXPECT_EQ(v[6].nz, 1.0f);
  for (const GRVertex3D& x : v) EXPECT_EQ(x.colour, 0xff0000feu);
}

// A texture-page entry maps 0..1 onto its rectangle of the page; a value naming nothing is
// refused and the primitive draws nothing.
TEST_F(Legacy3DTest, TextureCoordinatesFollowTheTextureValue) {
  std::vector<uint32_t> pixels(16 * 16, 0xffffffffu);
  const int page = GR_Texture_Create(16, 16, pixels.data(), pixels.size() * 4);
  ASSERT_GE(page, 0);
  TexturePageEntry entry{};
  entry.x = 4;
  entry.y = 8;
  entry.w = entry.cropWidth = entry.frameWidth = 8;
  entry.h = entry.cropHeight = entry.frameHeight = 4;
  entry.page = uint16_t(page);
  const intptr_t handle = TPE_Register(&entry);
  struct Case {
    const char* name;
    double texture;
    float u, v;  // of the vertex given (1, 1)
    size_t draws;
  };
  const std::vector<Case> cases = {
      {"none", -1, 1, 1, 1},
      {"texture id", double(page), 1, 1, 1},
      {"page entry", double(handle), (8 + 4) / 16.0f, (4 + 8) / 16.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3D("d3d_primitive_begin_texture", {4, c.texture});
    for (int i = 0; i < 3; ++i) D3D("d3d_vertex_texture", {double(i), 0, 0, 1, 1});
    EXPECT_EQ(GR_3D_PrimitiveVertices()[0].u, c.u);
    EXPECT_EQ(GR_3D_PrimitiveVertices()[0].v, c.v);
    D3D("d3d_primitive_end", {});
    EXPECT_EQ(Draws3D().size(), c.draws);
  }
  EXPECT_FALSE(errors.Any());
  D3D("d3d_primitive_begin_texture", {4, 777});
  for (int i = 0; i < 3; ++i) D3D("d3d_vertex", {double(i), 0, 0});
  D3D("d3d_primitive_end", {});
  EXPECT_TRUE(Draws3D().empty());
  EXPECT_TRUE(Reported(errors, "Illegal texture supplied.")) << errors.Last();
  TPE_Unregister(&entry);
}

std::vector<double> Vertex(double x, double y, double z) {
  return Reals(Call("d3d_transform_vertex", {x, y, z}));
}
std::vector<double> World() { return Reals(Call("matrix_get", {2})); }

TEST_F(Legacy3DTest, TransformsComposeAndTheStackHoldsFiftyOneMatrices) {
  D3D("d3d_transform_set_translation", {10, 0, 0});
  D3D("d3d_transform_add_rotation_z", {90});
  const std::vector<double> p = Vertex(0, 0, 0);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[0], 0.0, 1e-4);
  EXPECT_NEAR(p[1], -10.0, 1e-4);
  EXPECT_NEAR(p[2], 0.0, 1e-4);

  D3D("d3d_transform_set_rotation_z", {90});
  const std::vector<double> z = World();
  D3D("d3d_transform_set_rotation_axis", {0, 0, 1, 90});
  const std::vector<double> axis = World();
  ASSERT_EQ(z.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(axis[i], z[i], 1e-6) << i;

  EXPECT_EQ(D3DReal("d3d_transform_stack_empty", {}), 1.0);
  EXPECT_EQ(D3DReal("d3d_transform_stack_pop", {}), 0.0);
  EXPECT_EQ(D3DReal("d3d_transform_stack_top", {}), 0.0);
  D3D("d3d_transform_set_translation", {1, 2, 3});
  for (int i = 0; i < 51; ++i) ASSERT_EQ(D3DReal("d3d_transform_stack_push", {}), 1.0) << i;
  EXPECT_EQ(D3DReal("d3d_transform_stack_push", {}), 0.0);
  D3D("d3d_transform_set_identity", {});
  EXPECT_EQ(D3DReal("d3d_transform_stack_top", {}), 1.0);
  EXPECT_NEAR(Vertex(0, 0, 0)[1], 2.0, 1e-6);
  EXPECT_EQ(D3DReal("d3d_transform_stack_discard", {}), 1.0);
  D3D("d3d_transform_stack_clear", {});
  EXPECT_EQ(D3DReal("d3d_transform_stack_empty", {}), 1.0);
}

TEST_F(Legacy3DTest, TheSwitchesFollowTheThreeDMode) {
  // Outside 3D mode an older game draws at depth 0 and keeps the depth test off.
  D3D("d3d_set_depth", {50000});
  EXPECT_EQ(GR_GetDepth(), 0.0f);
  D3D("d3d_set_hidden", {1});
  EXPECT_EQ(GR_State_GetRenderState(RS_ZENABLE), 0u);
  EXPECT_EQ(D3DReal("d3d_start", {}), 1.0);
  EXPECT_EQ(D3DReal("d3d_start", {}), 1.0);
  EXPECT_EQ(GR_State_GetRenderState(RS_ZENABLE), 1u);
  D3D("d3d_set_depth", {50000});
  EXPECT_EQ(GR_GetDepth(), 16000.0f);
  D3D("d3d_set_culling", {1});
  EXPECT_EQ(GR_State_GetRenderState(RS_CULLMODE), 2u);
  // The fog distances keep their low 16 bits: 70000 is 4464.
  D3D("d3d_set_fog", {1, 0x0000ff, 70000, 100});
  EXPECT_EQ(GR_State_GetRenderStateF(RS_FOGSTART), 4464.0f);
  EXPECT_EQ(GR_State_GetRenderState(RS_FOGCOLOR), 0xff0000ffu);
  EXPECT_EQ(GR_State_GetRenderState(RS_FOGENABLE), 1u);
  EXPECT_EQ(D3DReal("d3d_end", {}), 1.0);
  EXPECT_EQ(GR_State_GetRenderState(RS_ZENABLE), 0u);
}

}  // namespace
}  // namespace drawtest
