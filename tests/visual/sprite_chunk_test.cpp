// SPRT through the writer and the reader: fields, frames on texture pages, masks, empty
// slots, names, the extended form, and damaged chunks refused.
#include <cstdlib>
#include <cstring>

#include "gamedata/chunk_reader.h"
#include "sprite_fixture.h"

namespace {

class SpriteChunk : public SpriteTest {};

// Hand-made bodies: every count and offset is checked against the bytes there.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> w) {
  std::vector<uint8_t> out;
  for (uint32_t v : w)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}


TEST_F(SpriteChunk, FieldsFramesAndMasksComeBackAsWritten) {
  auto red = SolidFrame(8, 6, 0xFF0000FFu);
  auto green = SolidFrame(8, 6, 0xFF00FF00u);
  green[0] = 0;  // one transparent pixel: the mask must show it
  const int spr = AddSprite("spr_two", 8, 6, {red, green}, 3, 2);
  ASSERT_EQ(spr, 0);
  ASSERT_EQ("", LoadSprites());

  ASSERT_TRUE(Sprite_Exists(0));
  CSprite* s = Sprite_Get(0);
  EXPECT_STREQ(Sprite_Name(0), "spr_two");
  EXPECT_EQ(Sprite_Find("spr_two"), 0);
  EXPECT_EQ(s->index, 0);
  EXPECT_EQ(s->kind, SPRITE_BITMAP);
  EXPECT_EQ(s->frameCount, 2);
  EXPECT_EQ(s->width, 8);
  EXPECT_EQ(s->height, 6);
  EXPECT_EQ(s->xOrigin, 3);
  EXPECT_EQ(s->yOrigin, 2);
  EXPECT_EQ(s->bboxLeft, 0);
  EXPECT_EQ(s->bboxRight, 7);
  EXPECT_EQ(s->bboxBottom, 5);
  EXPECT_TRUE(s->precise);
  // Farthest corner from (3, 2) is (8, 6): ceil(sqrt(25 + 16)) = 7.
  EXPECT_EQ(s->cullRadius, 7);
  ASSERT_EQ(s->pageEntries.size(), 2u);
  ASSERT_NE(s->pageEntries[0], nullptr);
  ASSERT_NE(s->pageEntries[1], nullptr);
  EXPECT_EQ(s->pageEntries[1]->frameWidth, 8);
  EXPECT_FALSE(s->ownsPageEntries);
  EXPECT_TRUE(s->textures.empty());  // frames of the file live on their pages
  ASSERT_EQ(s->packedMaskCount, 2);
  EXPECT_TRUE(s->maskPerFrame);
  ASSERT_NE(s->packedMasks, nullptr);
  const uint8_t* second = s->packedMasks + 6 * 1;  // one byte per row, 6 rows per mask
  EXPECT_EQ(second[0], 0x7F);                       // pixel (0, 0) is clear
  EXPECT_EQ(second[1], 0xFF);
}

TEST_F(SpriteChunk, EmptySlotsAndUnknownNames) {
  datafile::AddEmptySpriteSlot(writer);
  AddSprite("spr_one", 4, 4, {SolidFrame(4, 4, 0xFFFFFFFFu)});
  ASSERT_EQ("", LoadSprites());
  EXPECT_EQ(Sprite_Count(), 2);
  EXPECT_EQ(Sprite_CountUsed(), 1);
  EXPECT_FALSE(Sprite_Exists(0));
  EXPECT_EQ(Sprite_Get(0), nullptr);
  EXPECT_STREQ(Sprite_Name(0), "<undefined>");
  EXPECT_STREQ(Sprite_Name(7), "<undefined>");
  EXPECT_EQ(Sprite_Get(-1), nullptr);
  EXPECT_EQ(Sprite_Find("spr_one"), 1);
  EXPECT_EQ(Sprite_Find("nope"), -1);
}

TEST_F(SpriteChunk, ExtendedFormCarriesThePlaybackSpeed) {
  const int spr = AddSprite("spr_fast", 4, 4, {SolidFrame(4, 4, 0xFFFFFFFFu), SolidFrame(4, 4, 0xFF000000u)});
  auto& rec = writer.chunk<datafile::SprtChunk>().sprites[size_t(spr)].record;
  rec.extended = true;
  rec.playbackSpeed = 12.5f;
  rec.playbackSpeedType = 1;
  ASSERT_EQ("", LoadSprites());
  const CSprite* s = Sprite_Get(spr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frameCount, 2);
  EXPECT_FLOAT_EQ(s->playbackSpeed, 12.5f);
  EXPECT_EQ(s->playbackSpeedType, 1);
}

TEST_F(SpriteChunk, PlainFormWithNoFramesReadsTheCountThatFollowsInVersion2) {
  datafile::SpriteRecord r;
  r.name = "spr_empty";
  datafile::AddSprite(writer, r);
  ASSERT_EQ("", LoadSprites());
  ASSERT_TRUE(Sprite_Exists(0));
  EXPECT_EQ(Sprite_Get(0)->frameCount, 0);
  EXPECT_FLOAT_EQ(Sprite_Get(0)->playbackSpeed, 30.0f);
}

TEST(SpriteEntry, ExtendedFormDependsOnTheGameVersion) {
  // Name 0, 8 x 4, box, flags, mode 0, collision 1, origin (1, 2), frame count -1, format
  // version 1, kind 0; then a version-2 game reads speed, speed type and a frame count.
  std::vector<uint8_t> bytes = Words({0, 8, 4, 0, 7, 3, 0, 1, 0, 1, 0, 1, 1, 2, 0xffffffffu, 1, 0});
  const std::vector<uint8_t> v1Tail = Words({0});  // no frames, mask count 0
  float speed = 15.0f;
  uint32_t speedBits;
  std::memcpy(&speedBits, &speed, 4);
  const std::vector<uint8_t> v2Tail = Words({speedBits, 1, 0, 0});

  std::vector<uint8_t> a = bytes;
  a.insert(a.end(), v1Tail.begin(), v1Tail.end());
  DataImage image{a.data(), uint32_t(a.size())};
  CSprite s;
  const char* why = nullptr;
  ASSERT_TRUE(s.LoadFromChunk(image, 0, false, &why)) << why;
  EXPECT_EQ(s.frameCount, 0);
  EXPECT_EQ(s.width, 8);
  EXPECT_EQ(s.yOrigin, 2);
  EXPECT_FLOAT_EQ(s.playbackSpeed, 30.0f);

  std::vector<uint8_t> b = bytes;
  b.insert(b.end(), v2Tail.begin(), v2Tail.end());
  DataImage image2{b.data(), uint32_t(b.size())};
  ASSERT_TRUE(s.LoadFromChunk(image2, 0, true, &why)) << why;
  EXPECT_FLOAT_EQ(s.playbackSpeed, 15.0f);
  EXPECT_EQ(s.playbackSpeedType, 1);
  // Cut short anywhere, the entry is refused rather than read past its end.
  for (size_t cut = 4; cut < b.size(); cut += 4) {
    DataImage shortImage{b.data(), uint32_t(cut)};
    EXPECT_FALSE(s.LoadFromChunk(shortImage, 0, true, &why)) << cut;
  }
}

TEST_F(SpriteChunk, ForgedBoxesAndOriginsAreClampedAndForgedSizesRefused) {
  constexpr uint32_t kMax = 0x7fffffffu, kMin = 0x80000000u;
  constexpr int32_t L = kSpriteCoordinateLimit;
  struct Case {
    const char* name;
    uint32_t width, left, right, bottom, top, xo, yo;
    bool loads;
    int32_t wantRight, wantLeft, wantXo, wantYo;
  };
  const Case cases[] = {
      {"a right edge at the top of the range", 8, 0, kMax, 3, 0, 1, 2, true, L, 0, 1, 2},
      {"a left edge at the bottom of the range", 8, kMin, 7, 3, 0, 1, 2, true, 7, -L, 1, 2},
      {"origins at both ends of the range", 8, 0, 7, 3, 0, kMin, kMax, true, 7, 0, -L, L},
      {"an ordinary box", 8, 1, 6, 3, 0, 1, 2, true, 6, 1, 1, 2},
      {"a width past the range", kMax, 0, 7, 3, 0, 1, 2, false, 0, 0, 0, 0},
      {"a negative width", uint32_t(-8), 0, 7, 3, 0, 1, 2, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Name, size, box (left, right, bottom, top), flags, mode 2 (as written), collision 1,
    // origin, the extended form with no frames.
    std::vector<uint8_t> bytes =
        Words({0, c.width, 4, c.left, c.right, c.bottom, c.top, 1, 0, 1, 2, 1, c.xo, c.yo, 0xffffffffu, 1, 0, 0});
    DataImage image{bytes.data(), uint32_t(bytes.size())};
    CSprite s;
    const char* why = nullptr;
    ASSERT_EQ(s.LoadFromChunk(image, 0, false, &why), c.loads) << c.name;
    if (!c.loads) continue;
    EXPECT_EQ(s.bboxRight, c.wantRight) << c.name;
    EXPECT_EQ(s.bboxLeft, c.wantLeft) << c.name;
    EXPECT_EQ(s.xOrigin, c.wantXo) << c.name;
    EXPECT_EQ(s.yOrigin, c.wantYo) << c.name;
    // The sums made from them for an instance's box stay inside 32 bits.
    EXPECT_LT(int64_t(s.bboxRight) - s.bboxLeft + 1, int64_t(INT32_MAX)) << c.name;
    EXPECT_LT(std::abs(int64_t(s.bboxLeft) - s.xOrigin), int64_t(INT32_MAX)) << c.name;
  }
  // Game code's box and origin (sprite_set_bbox, sprite_set_offset) are kept the same way.
  std::vector<uint8_t> bytes = Words({0, 8, 4, 0, 7, 3, 0, 1, 0, 1, 2, 1, 1, 2, 0xffffffffu, 1, 0, 0});
  DataImage image{bytes.data(), uint32_t(bytes.size())};
  CSprite s;
  const char* why = nullptr;
  ASSERT_TRUE(s.LoadFromChunk(image, 0, false, &why)) << why;
  s.SetBoundingBox(int(kMin), 0, int(kMax), 3);
  EXPECT_EQ(s.bboxLeft, -L);
  EXPECT_EQ(s.bboxRight, L);
  s.SetOrigin(int(kMin), int(kMax));
  EXPECT_EQ(s.xOrigin, -L);
  EXPECT_EQ(s.yOrigin, L);
}

TEST_F(SpriteChunk, DamagedChunksAreRefused) {
  const std::vector<std::vector<uint8_t>> bodies = {
      Words({1000}),                 // count past the end
      Words({1, 0x7ffffff0u}),       // entry offset outside the file
      Words({0x40000000u}),          // count whose table size overflows
  };
  for (size_t i = 0; i < bodies.size(); ++i) {
    datafile::DataFileWriter w;
    w.addRawChunk("SPRT", bodies[i]);
    std::string error;
    ASSERT_TRUE(GameData_LoadImage(w.build(), "", &error)) << error;
    EXPECT_FALSE(GameData_SecondPass()) << "body " << i;
    EXPECT_EQ(Sprite_Count(), 0) << "body " << i;
    GameData_Free();
  }
}

}  // namespace
