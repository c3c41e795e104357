// Vertex buffers filled and drawn by game code: capacities and growth, the checked
// builder's rules and reports, submission through the batch (in runs when large), freezing
// into device buffers, creation from binary buffers and the copies back, release mode's
// writers, and a coloured triangle read back from the OpenGL device.
#include <cstring>

#include "draw_families.h"
#include "files/buffer.h"
#include "files/buffer_builtins.h"
#include "files/buffer_table.h"
#include "gfx/gr_batch.h"

namespace drawtest {
namespace {

constexpr double kTriangleList = 4, kTriangleStrip = 5, kTriangleFan = 6;
constexpr uint32_t kRed = 0xff0000ffu;

// What the tests of this file share: a fresh format registry and buffer table each time.
template <class Base>
class VertexBuffers : public Base {
protected:
  void SetUp() override {
    Base::SetUp();
    EnsureDrawFamilies();
    VertexBuffer_FreeAll();
    VertexFormatTable_Free();
    SetVertexWriterFunctions(true);
  }
  void TearDown() override {
    SetVertexWriterFunctions(true);
    VertexBuffer_FreeAll();
    VertexFormatTable_Free();
    Base::TearDown();
  }
  int32_t Buffer(double capacity = -1) {
    return int32_t(capacity < 0 ? CallReal("vertex_create_buffer", {}) : CallReal("vertex_create_buffer_ext", {capacity}));
  }
  // A vertex of the position and colour format.
  void Vertex(int32_t b, float x, float y, uint32_t colour = 0x0000ff) {
    Do("vertex_position", {double(b), x, y});
    Do("vertex_colour", {double(b), double(colour), 1.0});
  }
  // A finished buffer of a triangle in the position and colour format.
  int32_t Triangle(int32_t format, float x0, float y0, float x1, float y1, float x2, float y2) {
    const int32_t b = Buffer();
    Do("vertex_begin", {double(b), double(format)});
    Vertex(b, x0, y0);
    Vertex(b, x1, y1);
    Vertex(b, x2, y2);
    Do("vertex_end", {double(b)});
    return b;
  }
  ErrorLog errors;
};

class VertexBufferTest : public VertexBuffers<GrCaptureTest> {};
class VertexBufferDrawTest : public VertexBuffers<GrDeviceTest> {};

TEST_F(VertexBufferTest, BuffersStartWithTheirCapacityAndGrowByHalfAndAVertex) {
  EXPECT_EQ(32768.0, CallReal("vertex_get_buffer_size", {double(Buffer())}));
  EXPECT_EQ(256.0, CallReal("vertex_get_buffer_size", {double(Buffer(10))}));
  EXPECT_EQ(1000.0, CallReal("vertex_get_buffer_size", {double(Buffer(1000))}));
  EXPECT_FALSE(errors.Any());

  const int32_t f = MakeFormat({"position_3d", "normal", "colour", "texcoord"});
  const int32_t b = Buffer(256);
  Do("vertex_begin", {double(b), double(f)});
  auto vertex = [&] {
    Do("vertex_position_3d", {double(b), 1, 2, 3});
    Do("vertex_normal", {double(b), 0, 0, 1});
    Do("vertex_argb", {double(b), double(0xff00ff00u)});
    Do("vertex_texcoord", {double(b), 0.5, 0.5});
  };
  for (int i = 0; i < 7; ++i) vertex();
  EXPECT_EQ(256.0, CallReal("vertex_get_buffer_size", {double(b)}));  // 7 x 36 = 252 bytes fit
  vertex();
  EXPECT_EQ(256.0 + 128 + 36, CallReal("vertex_get_buffer_size", {double(b)}));
  EXPECT_EQ(8.0, CallReal("vertex_get_number", {double(b)}));

  EXPECT_EQ(-1.0, CallReal("vertex_get_buffer_size", {99}));
  EXPECT_TRUE(Reported(errors, "Vertex Buffer index is out of range")) << errors.Last();
  EXPECT_GT(ErrorLog::fatal, 0);
}

TEST_F(VertexBufferTest, TheCheckedBuilderFindsElementsByUsageAndRefusesWhatItCannotPlace) {
  const int32_t f = MakeFormat({"position", "colour"});
  const int32_t b = Buffer();
  Do("vertex_begin", {double(b), double(f)});
  // Colour before position: both stored, one warning for the skipped position.
  testing::internal::CaptureStdout();
  Do("vertex_colour", {double(b), 0x00ff00, 1.0});
  Do("vertex_position", {double(b), 5, 6});
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("warning - vertex_colour - vertex buffer is being filled out of order"), std::string::npos) << log;
  EXPECT_EQ(log.find("warning - vertex_position"), std::string::npos) << log;
  const VertexBuffer* vb = VertexBuffer_Get(b);
  float xy[2];
  uint32_t colour = 0;
  std::memcpy(xy, vb->data, 8);
  std::memcpy(&colour, vb->data + 8, 4);
  EXPECT_EQ(xy[0], 5.0f);
  EXPECT_EQ(xy[1], 6.0f);
  EXPECT_EQ(colour, 0xff00ff00u);
  EXPECT_EQ(vb->vertexCount, 1);
  EXPECT_FALSE(errors.Any());

  // The next vertex gets its position; a second one before the colour is refused.
  Do("vertex_position", {double(b), 1, 2});
  EXPECT_FALSE(errors.Any());
  struct Case {
    const char* builtin;
    std::vector<double> args;
    const char* error;
  } cases[] = {
      {"vertex_position", {double(b), 1, 2}, "VERTEX BUILDER: element already written, must write the whole vertex first"},
      {"vertex_normal", {double(b), 0, 0, 1}, "VERTEX BUILDER: Vertex format does not contain selected type."},
      {"vertex_position", {double(b), 1}, "VERTEX BUILDER: Illegal argument count"},
      {"vertex_position", {77, 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
      {"vertex_end", {double(b)}, "Must finish writing vertex before end."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.builtin);
    ErrorLog::fatal = 0;
    Do(c.builtin, c.args);
    EXPECT_NE(errors.Last().find(c.error), std::string::npos) << errors.Last();
    EXPECT_GE(ErrorLog::fatal, 1);
  }
  // One position is in; the colour completes the vertex, and then the buffer ends.
  Do("vertex_colour", {double(b), 0, 1.0});
  EXPECT_EQ(VertexBuffer_Get(b)->vertexCount, 2);
  Do("vertex_end", {double(b)});
  EXPECT_EQ(VertexBuffer_Get(b)->format, f);
  // A second end without a begin leaves no format: the next submit is refused.
  Do("vertex_end", {double(b)});
  Do("vertex_submit", {double(b), kTriangleList, -1});
  EXPECT_TRUE(Reported(errors, "vertex_submit: Must finish with vertex_end() before submitting.")) << errors.Last();
  Do("vertex_position", {double(b), 1, 2});
  EXPECT_TRUE(Reported(errors, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer")) << errors.Last();
}

TEST_F(VertexBufferTest, SubmitCopiesTheVerticesIntoTheBatch) {
  const int32_t f = MakeFormat({"position", "colour"});
  const int32_t b = Triangle(f, 0, 0, 10, 0, 0, 10);
  log()->Clear();
  Do("vertex_submit", {double(b), kTriangleList, -1});
  GR_Batch_Flush();
  ASSERT_EQ(log()->draws.size(), 1u);
  const gpu::CapturedDraw& d = log()->draws[0];
  EXPECT_EQ(d.vertexCount, 3u);
  EXPECT_EQ(d.stride, 12u);
  float x1;
  uint32_t c2;
  std::memcpy(&x1, d.vertices.data() + 12, 4);
  std::memcpy(&c2, d.vertices.data() + 24 + 8, 4);
  EXPECT_EQ(x1, 10.0f);
  EXPECT_EQ(c2, kRed);

  // A format without colour is refused while no game shader is set.
  const int32_t positionOnly = MakeFormat({"position"});
  const int32_t p = Buffer();
  Do("vertex_begin", {double(p), double(positionOnly)});
  Do("vertex_position", {double(p), 1, 1});
  Do("vertex_end", {double(p)});
  Do("vertex_submit", {double(p), kTriangleList, -1});
  EXPECT_NE(errors.Last().find("not supported by fixed function emulation"), std::string::npos);
  // A texture value that names nothing is refused, never used.
  Do("vertex_submit", {double(b), kTriangleList, 123456});
  EXPECT_TRUE(Reported(errors, "Illegal texture supplied.")) << errors.Last();
  Do("vertex_submit", {double(b), 7, -1});
  EXPECT_TRUE(Reported(errors, "vertex_submit: Primitive type error.")) << errors.Last();
  // A deleted format makes the buffer's submits fail.
  Do("vertex_format_delete", {double(f)});
  Do("vertex_submit", {double(b), kTriangleList, -1});
  EXPECT_TRUE(Reported(errors, "vertex_submit: vertex format invalid")) << errors.Last();
}

// 20000 list vertices of 36 bytes: runs of at most 16384 vertices and 0x90000 bytes, cut
// to whole triangles, 16383 and then 3617.
TEST_F(VertexBufferTest, LargeListsGoToTheBatchInRunsOfWholePrimitives) {
  const int32_t f = MakeFormat({"position_3d", "normal", "colour", "texcoord"});
  const int32_t b = Buffer(20000 * 36);
  VertexBuffer* vb = VertexBuffer_Get(b);
  for (int i = 0; i < 20000; ++i) {
    GRVertex3D v{float(i), 0, 0, 0, 0, 1, 0xff000000u | uint32_t(i), 0, 0};
    std::memcpy(vb->data + size_t(i) * 36, &v, 36);
  }
  vb->used = 20000 * 36;
  vb->vertexCount = 20000;
  vb->format = f;
  log()->Clear();
  const uint64_t before = g_GRBatchStats.allocations;
  Do("vertex_submit", {double(b), kTriangleList, -1});
  EXPECT_EQ(g_GRBatchStats.allocations - before, 2u);
  GR_Batch_Flush();
  uint32_t drawn = 0;
  for (const gpu::CapturedDraw& d : log()->draws) drawn += d.vertexCount;
  EXPECT_EQ(drawn, 20000u);
  const gpu::CapturedDraw& last = log()->draws.back();
  GRVertex3D tail;
  std::memcpy(&tail, last.vertices.data() + last.vertices.size() - 36, 36);
  EXPECT_EQ(tail.x, 19999.0f);
  EXPECT_EQ(tail.colour, 0xff000000u | 19999u);

  // A strip this large cannot be cut: it draws nothing.
  log()->Clear();
  Do("vertex_submit", {double(b), kTriangleStrip, -1});
  GR_Batch_Flush();
  EXPECT_TRUE(log()->draws.empty());
  EXPECT_FALSE(errors.Any());
}

TEST_F(VertexBufferTest, AFrozenBufferDrawsFromTheDeviceAndCannotBeWrittenAgain) {
  const int32_t f = MakeFormat({"position", "colour"});
  const int32_t b = Triangle(f, 0, 0, 10, 0, 0, 10);
  Do("vertex_freeze", {double(b)});
  const VertexBuffer* vb = VertexBuffer_Get(b);
  EXPECT_TRUE(vb->frozen);
  EXPECT_EQ(vb->data, nullptr);
  EXPECT_EQ(3.0, CallReal("vertex_get_number", {double(b)}));
  log()->Clear();
  Do("vertex_submit", {double(b), kTriangleList, -1});
  ASSERT_EQ(log()->draws.size(), 1u);
  EXPECT_EQ(log()->draws[0].vertexCount, 3u);
  EXPECT_FALSE(errors.Any());

  Do("vertex_submit", {double(b), kTriangleFan, -1});
  EXPECT_TRUE(Reported(errors, "vertex_submit: Primitive type error.")) << errors.Last();
  Do("vertex_begin", {double(b), double(f)});
  EXPECT_TRUE(Reported(errors, "Illegal vertex buffer specified")) << errors.Last();
  Do("vertex_freeze", {double(b)});
  EXPECT_TRUE(Reported(errors, "vertex_freeze: Illegal vertex buffer specified.")) << errors.Last();

  // Release mode's freeze leaves frozen and missing buffers alone, and draws no fan.
  SetVertexWriterFunctions(false);
  const int before = ErrorLog::fatal;
  Do("vertex_freeze", {double(b)});
  Do("vertex_freeze", {99});
  log()->Clear();
  Do("vertex_submit", {double(b), kTriangleFan, -1});
  EXPECT_TRUE(log()->draws.empty());
  EXPECT_EQ(ErrorLog::fatal, before);
  EXPECT_TRUE(VertexBuffer_Get(b)->frozen);
}

TEST_F(VertexBufferTest, ReleaseModeWritesElementsInSequenceWhateverTheirKind) {
  const int32_t f = MakeFormat({"position", "colour"});
  const int32_t b = Buffer();
  SetVertexWriterFunctions(false);
  Do("vertex_begin", {double(b), double(f)});
  Do("vertex_float2", {double(b), 3, 4});  // lands on the position
  Do("vertex_argb", {double(b), double(kRed)});
  Do("vertex_float1", {double(b), 9});     // a vertex begun but not finished
  Do("vertex_end", {double(b)});
  EXPECT_FALSE(errors.Any());
  const VertexBuffer* vb = VertexBuffer_Get(b);
  EXPECT_EQ(vb->vertexCount, 1);
  EXPECT_EQ(vb->used, 16u);
  float xy[2];
  std::memcpy(xy, vb->data, 8);
  EXPECT_EQ(xy[0], 3.0f);
  EXPECT_EQ(xy[1], 4.0f);
  // Without a buffer or with too few arguments they write nothing.
  Do("vertex_position", {99, 1, 2});
  Do("vertex_position", {double(b)});
  EXPECT_FALSE(errors.Any());
  // A value larger than the vertex still fits in the memory.
  const int32_t small = Buffer(1);
  const int32_t tiny = MakeFormat({"colour"});
  Do("vertex_begin", {double(small), double(tiny)});
  for (int i = 0; i < 100; ++i) Do("vertex_float4", {double(small), 1, 2, 3, 4});
  EXPECT_GE(VertexBuffer_Get(small)->capacity, VertexBuffer_Get(small)->used);
  EXPECT_EQ(VertexBuffer_Get(small)->used, 1600u);
}

TEST_F(VertexBufferTest, BinaryBuffersBecomeVertexBuffersAndBack) {
  int32_t id = -1;
  if (!Function_Find("buffer_create", &id)) InitBufferFunctions();
  const int32_t f = MakeFormat({"position", "colour"});  // 12 bytes
  const int binary = Buffer_Create(100, 0 /* fixed */, 1);
  IBuffer* bin = Buffer_Lookup(binary);
  ASSERT_NE(bin, nullptr);
  for (int i = 0; i < 100; ++i) bin->data[i] = uint8_t(i);
  bin->usedSize = 100;

  const int32_t v = int32_t(CallReal("vertex_create_buffer_from_buffer", {double(binary), double(f)}));
  const VertexBuffer* vb = VertexBuffer_Get(v);
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(vb->vertexCount, 8);
  EXPECT_EQ(vb->capacity, 256u);
  EXPECT_EQ(vb->format, f);
  EXPECT_EQ(vb->data[99], 99);

  // The count is cut to what the source holds from the offset; a negative one is none.
  const int32_t e = int32_t(CallReal("vertex_create_buffer_from_buffer_ext", {double(binary), double(f), 40, 100}));
  EXPECT_EQ(VertexBuffer_Get(e)->vertexCount, 5);
  EXPECT_EQ(VertexBuffer_Get(e)->data[0], 40);
  const int32_t none = int32_t(CallReal("vertex_create_buffer_from_buffer_ext", {double(binary), double(f), 0, -3}));
  EXPECT_EQ(VertexBuffer_Get(none)->vertexCount, 0);
  EXPECT_FALSE(errors.Any());
  Do("vertex_create_buffer_from_buffer", {double(binary), 5});
  EXPECT_TRUE(Reported(errors, "vertex_create_buffer_from_buffer: specified vertex format doesn't exist")) << errors.Last();

  // Back: vertices 2 .. 7 of the first, then three of them copied into a grow buffer.
  const int copy = int(CallReal("buffer_create_from_vertex_buffer_ext", {double(v), 1 /* grow */, 1, 2, 50}));
  IBuffer* c = Buffer_Lookup(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->size, 72);
  EXPECT_EQ(c->data[0], 24);
  const int whole = int(CallReal("buffer_create_from_vertex_buffer", {double(v), 1, 1}));
  ASSERT_NE(Buffer_Lookup(whole), nullptr);
  EXPECT_EQ(Buffer_Lookup(whole)->size, 96);
  const int into = Buffer_Create(0, 1 /* grow */, 1);
  Do("buffer_copy_from_vertex_buffer", {double(v), 1, 3, double(into), 4});
  EXPECT_EQ(Buffer_Lookup(into)->data[4], 12);
  EXPECT_EQ(Buffer_Lookup(into)->data[4 + 35], 47);

  struct Case {
    const char* builtin;
    std::vector<double> args;
    const char* error;
  } cases[] = {
      {"buffer_create_from_vertex_buffer", {77, 1, 1}, "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
      {"buffer_create_from_vertex_buffer", {double(v), 1, 0}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
      {"buffer_create_from_vertex_buffer", {double(none), 1, 1}, "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
      {"buffer_create_from_vertex_buffer_ext", {double(v), 1, 1, 8, 1}, "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
      {"buffer_create_from_vertex_buffer_ext", {double(v), 1, 1, 0, 0}, "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
      {"buffer_copy_from_vertex_buffer", {double(v), 0, 1, 999, 0}, "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.error);
    Do(k.builtin, k.args);
    EXPECT_TRUE(Reported(errors, k.error)) << errors.Last();
  }
  Do("vertex_freeze", {double(v)});
  Do("buffer_copy_from_vertex_buffer", {double(v), 0, 1, double(into), 0});
  EXPECT_TRUE(Reported(errors, "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.")) << errors.Last();
  for (int i : {binary, copy, whole, into}) Buffer_FreeSlot(i);
}

// The Shows' triangle: a red triangle in a vertex buffer, submitted, read back.
TEST_F(VertexBufferDrawTest, ASubmittedTriangleReadsBackFromTheDevice) {
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  const int32_t f = MakeFormat({"position", "colour"});
  const int32_t b = Triangle(f, 0, 0, 32, 0, 0, 32);
  GR_Clear(0xff000000u, 1.0f, 0, 7);
  Do("vertex_submit", {double(b), kTriangleList, -1});
  GR_Batch_Flush();
  EXPECT_EQ(GR_GetPixelExt(4, 4), kRed);
  EXPECT_EQ(GR_GetPixelExt(30, 30), 0xff000000u);

  // Frozen, it draws the same from its device buffer.
  Do("vertex_freeze", {double(b)});
  GR_Clear(0xff000000u, 1.0f, 0, 7);
  Do("vertex_submit", {double(b), kTriangleList, -1});
  GR_Batch_Flush();
  EXPECT_EQ(GR_GetPixelExt(4, 4), kRed);
  EXPECT_FALSE(errors.Any());
}

}  // namespace
}  // namespace drawtest
