// Vertex formats built by game code: the element layout and masks, the ids, the builder's
// misuse reports, deletion, and the byte-order swap over runs of vertices.
#include <cstring>

#include "draw_families.h"
#include "gfx/gr_batch.h"

namespace drawtest {
namespace {

class VertexFormatTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureDrawFamilies();
    VertexBuffer_FreeAll();
    VertexFormatTable_Free();
  }
  void TearDown() override {
    VertexBuffer_FreeAll();
    VertexFormatTable_Free();
  }
  std::vector<int32_t> Offsets(int32_t id) {
    std::vector<int32_t> out;
    if (const VertexFormat* f = VertexFormat_Get(id))
      for (const VertexElement& e : f->elements) out.push_back(e.offset);
    return out;
  }
  ErrorLog errors;
};

TEST_F(VertexFormatTest, ElementsLieBackToBackAndTheFirstFormatOfTheRunHasTheFirstId) {
  const int32_t a = MakeFormat({"position", "colour", "texcoord"});
  EXPECT_EQ(a, 16777216);
  const VertexFormat* f = VertexFormat_Get(a);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->stride, 20);
  EXPECT_EQ(Offsets(a), (std::vector<int32_t>{0, 8, 12}));
  EXPECT_EQ(f->bitMask, 7u);
  EXPECT_EQ(f->usageMask, 0x16u);

  const int32_t b = MakeFormat({"position_3d", "normal", "color", "textcoord"});
  EXPECT_EQ(b, 16777217);
  EXPECT_EQ(VertexFormat_Get(b)->stride, 36);
  EXPECT_EQ(Offsets(b), (std::vector<int32_t>{0, 12, 24, 28}));
  EXPECT_FALSE(errors.Any());

  // The back end sees the same layout, the usages numbered per usage in order.
  GRVertexFormatInfo info;
  ASSERT_TRUE(VertexFormat_Describe(b, &info));
  EXPECT_EQ(info.byteSize, 36);
  EXPECT_EQ(info.count, 4);
  EXPECT_EQ(info.elementMask, 0x1e);
  EXPECT_FALSE(VertexFormat_Describe(b + 1, &info));
}

TEST_F(VertexFormatTest, BuilderMisuseIsReportedWithoutStoppingTheGame) {
  RValue none = Call("vertex_format_end", {});
  EXPECT_EQ(none.Kind(), VALUE_UNDEFINED);
  EXPECT_TRUE(Reported(errors, "vertex_format_end(): Can't end format, you haven't started one yet.")) << errors.Last();
  Do("vertex_format_add_normal", {});
  EXPECT_TRUE(Reported(errors, "vertex_format_add_normal(): haven't started a new format.")) << errors.Last();
  EXPECT_EQ(-1.0, CallReal("vertex_format_begin", {1}));
  EXPECT_TRUE(Reported(errors, "vertex_format_begin(): Illegal argument count")) << errors.Last();

  Do("vertex_format_begin", {});
  Do("vertex_format_begin", {});
  EXPECT_TRUE(Reported(errors, "vertex_format_begin(): Can't start a new format, still creating another one.")) << errors.Last();
  for (int i = 0; i < 32; ++i) Do("vertex_format_add_colour", {});
  EXPECT_NE(errors.Last().find("still creating"), std::string::npos);
  Do("vertex_format_add_colour", {});
  EXPECT_TRUE(Reported(errors, "vertex_format_add_colour(): Too many elements")) << errors.Last();
  // Custom elements still come, with no bit of their own; usage 5 travels as 4.
  Do("vertex_format_add_custom", {6, 5});
  Do("vertex_format_add_custom", {7, 1});
  EXPECT_TRUE(Reported(errors, "vertex_format_add_custom(): illegal types")) << errors.Last();
  Do("vertex_format_add_custom", {1, 15});
  EXPECT_TRUE(Reported(errors, "vertex_format_add_custom(): illegal usage")) << errors.Last();
  const int32_t id = int32_t(CallReal("vertex_format_end", {}));
  const VertexFormat* f = VertexFormat_Get(id);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ElementCount(), 33);
  EXPECT_EQ(f->stride, 33 * 4);
  EXPECT_EQ(f->bitMask, 0xffffffffu);
  EXPECT_EQ(f->elements.back().usage, VEU_TEXCOORD);
  EXPECT_EQ(f->elements.back().type, VET_UBYTE4);
  EXPECT_EQ(f->elements.back().bit, 0u);
  EXPECT_EQ(ErrorLog::fatal, 0);
}

TEST_F(VertexFormatTest, ADeletedFormatIsGoneAndItsIdIsNotHandedOutAgain) {
  const int32_t a = MakeFormat({"position", "colour"});
  ASSERT_NE(VertexFormat_Get(a), nullptr);
  Do("vertex_format_delete", {double(a)});
  EXPECT_EQ(VertexFormat_Get(a), nullptr);
  Do("vertex_format_delete", {double(a)});
  Do("vertex_format_delete", {12345});
  EXPECT_FALSE(errors.Any());
  EXPECT_EQ(MakeFormat({"position"}), a + 1);
  EXPECT_EQ(VertexFormat_Get(a & 0xffffff), nullptr);  // a format id always carries its bit
}

// Position (2 floats) and colour: three 4-byte components per 12-byte vertex.
TEST_F(VertexFormatTest, SwapReversesEachComponentAndWrapsAroundTheEnd) {
  const VertexFormat* f = VertexFormat_Get(MakeFormat({"position", "colour"}));
  ASSERT_NE(f, nullptr);
  uint8_t data[24];
  for (int i = 0; i < 24; ++i) data[i] = uint8_t(i);
  f->SwapEndian(data, 2, 0, 24, false);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(data[i], uint8_t((i & ~3) + 3 - (i & 3))) << i;

  // Cut to the vertices that fit: 20 bytes hold one vertex.
  for (int i = 0; i < 24; ++i) data[i] = uint8_t(i);
  f->SwapEndian(data, 2, 0, 20, false);
  EXPECT_EQ(data[0], 3);
  EXPECT_EQ(data[12], 12);

  // Wrapping: a vertex at 16 of 20 bytes runs on at 0 and 4.
  for (int i = 0; i < 24; ++i) data[i] = uint8_t(i);
  f->SwapEndian(data, 1, 16, 20, true);
  EXPECT_EQ((std::vector<int>{data[16], data[17], data[18], data[19]}), (std::vector<int>{19, 18, 17, 16}));
  EXPECT_EQ((std::vector<int>{data[0], data[1], data[2], data[3]}), (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(data[8], 8);
  f->SwapEndian(data, 1, 0, -1, true);  // a wrap of no known size does nothing
  EXPECT_EQ(data[0], 3);
}

}  // namespace
}  // namespace drawtest
