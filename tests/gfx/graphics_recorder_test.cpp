// Recorded batches: strips, fans and line strips become lists as they are recorded, the
// lists grow by doubling, recolouring follows the draw colour unless the vertices carry
// their own, and a recorded batch draws from static device buffers.
#include <cstring>
#include <vector>

#include "gfx/graphics_recorder.h"
#include "gr_fixture.h"

namespace {

// Vertices told apart by x (0, 1, 2, ...), all in `colour`.
std::vector<GRVertex3D> Vertices(int n, uint32_t colour = 0xff00ff00u) {
  std::vector<GRVertex3D> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = GRVertex3D{float(i), 0, 0, 0, 0, 1, colour, 0, 0};
  return v;
}

std::vector<int> Order(const RecordedBatch::List& list) {
  std::vector<int> out;
  for (int32_t i = 0; i < list.count; ++i) out.push_back(int(list.vertices[i].x));
  return out;
}

TEST(RecordedBatch, StripsFansAndLineStripsBecomeLists) {
  RecordedBatch b;
  b.Add(PR_TRIANGLESTRIP, 5, Vertices(5).data());
  // Every other triangle turned round: all keep the first one's winding.
  EXPECT_EQ(Order(b.triangles), (std::vector<int>{0, 1, 2, 3, 2, 1, 2, 3, 4}));
  b.Add(PR_TRIANGLEFAN, 4, Vertices(4).data());
  EXPECT_EQ(b.triangles.count, 15);
  EXPECT_EQ(Order(b.triangles).back(), 3);
  b.Add(PR_LINESTRIP, 3, Vertices(3).data());
  EXPECT_EQ(Order(b.lines), (std::vector<int>{0, 1, 1, 2}));
  b.Add(PR_LINESTRIP, 1, Vertices(1).data());
  b.Add(PR_TRIANGLESTRIP, 2, Vertices(2).data());
  EXPECT_EQ(b.lines.count, 4);
  EXPECT_EQ(b.triangles.count, 15);
  b.Add(PR_POINTLIST, 2, Vertices(2).data());
  b.Add(99, 1, Vertices(1).data());
  EXPECT_EQ(b.points.count, 3);
}

TEST(RecordedBatch, ListsGrowByDoublingAndShrinkToFit) {
  RecordedBatch b;
  b.Add(PR_TRIANGLELIST, 3, Vertices(3).data());
  EXPECT_EQ(b.triangles.capacity, 3);
  b.Add(PR_TRIANGLELIST, 2, Vertices(2).data());
  EXPECT_EQ(b.triangles.capacity, 6);
  RecordedBatch::Grow(b.triangles, -1);
  EXPECT_EQ(b.triangles.capacity, 5);
  EXPECT_EQ(b.triangles.count, 5);
  EXPECT_EQ(Order(b.triangles), (std::vector<int>{0, 1, 2, 0, 1}));
  b.Destroy();
  EXPECT_EQ(b.triangles.count, 0);
  EXPECT_EQ(b.triangles.vertices, nullptr);
}

TEST(RecordedBatch, RecolouringFollowsTheDrawColourUnlessTheVerticesCarryTheirOwn) {
  RecordedBatch b;
  b.colour = 0xff00ff00u;
  std::vector<GRVertex3D> v = Vertices(3);
  v[1].colour = 0xff123456u;
  b.Add(PR_TRIANGLELIST, 3, v.data());
  b.SetColour(0xff0000ffu);
  EXPECT_EQ(b.colour, 0xff0000feu);
  EXPECT_EQ(b.triangles.vertices[0].colour, 0xff0000feu);
  EXPECT_EQ(b.triangles.vertices[1].colour, 0xff123456u);  // not in the batch colour
  b.SetColour(0xffffffffu);
  EXPECT_EQ(b.triangles.vertices[2].colour, 0xfffffffeu);

  RecordedBatch own;
  own.colour = RecordedBatch::kOwnColours;
  own.Add(PR_TRIANGLELIST, 3, Vertices(3).data());
  own.SetColour(0xff0000ffu);
  EXPECT_EQ(own.colour, RecordedBatch::kOwnColours);
  EXPECT_EQ(own.triangles.vertices[0].colour, 0xff00ff00u);
}

// Drawn twice: the lists go to static device buffers once, and draw from them each time.
TEST_F(GrCaptureTest, ARecordedBatchDrawsItsListsFromDeviceBuffers) {
  RecordedBatch b;
  b.Add(PR_TRIANGLELIST, 3, Vertices(3, 0xff0000ffu).data());
  b.Add(PR_LINESTRIP, 3, Vertices(3).data());
  log()->Clear();
  b.Draw();
  ASSERT_NE(b.triangles.buffer, nullptr);
  GRVertexBuffer* kept = b.triangles.buffer;
  b.Draw();
  EXPECT_EQ(b.triangles.buffer, kept);
  ASSERT_EQ(log()->draws.size(), 4u);
  EXPECT_EQ(log()->draws[0].topology, gpu::Topology::TriangleList);
  EXPECT_EQ(log()->draws[0].vertexCount, 3u);
  EXPECT_EQ(log()->draws[1].topology, gpu::Topology::LineList);
  EXPECT_EQ(log()->draws[1].vertexCount, 4u);
  GRVertex3D first;
  std::memcpy(&first, log()->draws[0].vertices.data(), sizeof first);
  EXPECT_EQ(first.colour, 0xff0000ffu);
  // Recolouring drops the buffers; the next draw makes them again.
  b.SetColour(0xff00ff00u);
  EXPECT_EQ(b.triangles.buffer, nullptr);
  b.Draw();
  EXPECT_NE(b.triangles.buffer, nullptr);
}

}  // namespace
