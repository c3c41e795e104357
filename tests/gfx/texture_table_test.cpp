// The texture table: lowest-free-id reuse, sizes against the padded page, texture
// values of game code (ids, none, entry handles, values naming nothing), alpha maps.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/bitmap32.h"
#include "gfx/gr_targets.h"
#include "texture_fixture.h"

namespace {

// Covers the texture table through its integer ids: making textures from raw pixels, alpha bytes,
// bitmaps and encoded blocks, freeing and reusing ids, resolving texture values and flushing
// device textures. TearDown empties the table before the base fixture shuts down, so each test
// counts its ids from 0. Checks that need a real device's texture are guarded by Real().
class TextureTableTest : public GrDeviceTest {
protected:
  void TearDown() override {
    GR_Texture_FreeAll();
    GrDeviceTest::TearDown();
  }
  static int Make(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h, 0xFF00FF00u);
    // The size is in bytes, four to a pixel: a 4 x 4 texture passes 64.
    return GR_Texture_Create(w, h, px.data(), px.size() * 4);
  }
};

TEST_F(TextureTableTest, AFreedIdIsTheNextOneGivenAndTheTableDoesNotGrow) {
  int ids[5];
  for (int& id : ids) id = Make(4, 4);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ids[i], i);
  GR_Texture_Free(3);
  EXPECT_FALSE(GR_Texture_Exists(3));
  EXPECT_EQ(GR_Texture_GetD3D(3), nullptr);
  GR_Texture_Free(3);      // twice, and ids that name nothing: ignored
  GR_Texture_Free(-7);
  GR_Texture_Free(99);
  // Id 3 is the one hole, so filling it leaves the count at 5. The next texture must then get 5; a
  // second 3 would mean that the double free had released the id twice.
  EXPECT_EQ(Make(4, 4), 3);
  EXPECT_EQ(GR_Texture_Count(), 5);
  EXPECT_EQ(Make(4, 4), 5);
}

TEST_F(TextureTableTest, SizesAreTheImagesAndTexelsThePages) {
  const int id = Make(20, 12);
  const GRTexture* t = GR_Texture_Get(id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 20);
  EXPECT_EQ(t->height, 12);
  // A 20 x 12 image sits on a 32 x 16 page, so it reaches 20 / 32 = 0.625 across and 12 / 16 =
  // 0.75 down.
  EXPECT_FLOAT_EQ(t->texelWidth, 1.0f / 32);
  EXPECT_FLOAT_EQ(t->texelHeight, 1.0f / 16);
  EXPECT_FLOAT_EQ(GR_Texture_GetUVWidth(id), 20.0f / 32);
  EXPECT_FLOAT_EQ(GR_Texture_GetUVHeight(id), 12.0f / 16);
  GR_Texture_Free(id);
  // A freed or negative id reads as the full extent, 1, rather than failing.
  EXPECT_FLOAT_EQ(GR_Texture_GetUVWidth(id), 1.0f);
  EXPECT_FLOAT_EQ(GR_Texture_GetUVHeight(-1), 1.0f);
}

TEST_F(TextureTableTest, TextureValuesAreCheckedHandles) {
  const int live = Make(4, 4);
  const int freed = Make(4, 4);
  GR_Texture_Free(freed);
  TexturePageEntry onLive{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, uint16_t(live)};
  TexturePageEntry onNothing{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 999};
  // A copy of onLive, page included, so its handle can fail only because the entry was
  // unregistered.
  TexturePageEntry gone = onLive;
  const intptr_t hLive = TPE_Register(&onLive), hNothing = TPE_Register(&onNothing), hGone = TPE_Register(&gone);
  TPE_Unregister(&gone);
  EXPECT_GE(hLive, TPE_HANDLE_BASE);
  EXPECT_EQ(TPE_Register(&onLive), hLive);   // one handle per entry
  // A refused value may still give an id: the freed one comes back as itself, and the entry on
  // page 999 gives both 999 and the entry. The other refused values give -1 and no entry.
  const struct {
    const char* what;
    intptr_t value;
    bool ok;
    int id;
    const TexturePageEntry* entry;
  } cases[] = {
      {"live id", live, true, live, nullptr},
      {"none", -1, true, -1, nullptr},
      {"freed id", freed, false, freed, nullptr},
      {"negative", -5, false, -1, nullptr},
      {"between table and handles", 5000, false, -1, nullptr},
      {"entry on a live page", hLive, true, live, &onLive},
      {"entry on no texture", hNothing, false, 999, &onNothing},
      {"unregistered entry", hGone, false, -1, nullptr},
      {"unknown handle", TPE_HANDLE_BASE + 100000, false, -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No case expects -2 or address 1, so both outputs must be written even when the value is
    // refused.
    int id = -2;
    TexturePageEntry* e = reinterpret_cast<TexturePageEntry*>(1);
    EXPECT_EQ(GR_Texture_ResolveValue(c.value, &id, &e), c.ok);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(e, c.entry);
  }
  // The handles lead back to these locals, so they are dropped before the entries go out of scope.
  TPE_Unregister(&onLive);
  TPE_Unregister(&onNothing);
}

TEST_F(TextureTableTest, AlphaMapsAreWhiteWithTheBytesAsAlpha) {
  const uint8_t alpha[6] = {0, 10, 128, 200, 255, 1};
  const int id = GR_Texture_CreateFromAlphaMap(3, 2, alpha);
  ASSERT_GE(id, 0);
  const D3DTexture* t = GR_Texture_GetD3D(id);
  ASSERT_NE(t, nullptr);
  uint32_t px;
  // Rows are stepped by the texture's own width, not the image's 3. Pixel (1, 1) comes from
  // alpha[1 * 3 + 1], which is 255; pixel (2, 0) below comes from alpha[2], 128, hence the top
  // byte 0x80.
  std::memcpy(&px, t->pixels + (1 * t->width + 1) * 4, 4);
  EXPECT_EQ(px, 0xFFFFFFFFu);   // (1, 1): alpha 255
  std::memcpy(&px, t->pixels + 2 * 4, 4);
  EXPECT_EQ(px, 0x80FFFFFFu);
  EXPECT_EQ(GR_Texture_CreateFromAlphaMap(0, 2, alpha), -1);
  EXPECT_EQ(GR_Texture_CreateFromAlphaMap(3, 2, nullptr), -1);
}

TEST_F(TextureTableTest, BitmapsAndEncodedBlocksMakeTextures) {
  CBitmap32 invalid;
  EXPECT_EQ(GR_Texture_CreateFromBitmap(&invalid), -1);
  EXPECT_EQ(GR_Texture_CreateFromBitmap(nullptr), -1);
  CBitmap32 bmp = CBitmap32::CBitmap32_Colour(5, 3, 0x0000FF);
  const int id = GR_Texture_CreateFromBitmap(&bmp);
  ASSERT_GE(id, 0);
  EXPECT_EQ(GR_Texture_Get(id)->width, 5);
  // An encoded block is copied: the caller's buffer may go at once.
  std::vector<uint8_t> png;
  std::vector<uint32_t> px(6 * 4, 0xFF123456u);
  ASSERT_TRUE(datafile::EncodePng(px.data(), 6, 4, png));
  const int fromPng = GR_Texture_Create(6, 4, png.data(), png.size());
  // Zeroed before release, so a texture still reading this buffer would not find a valid PNG
  // there.
  std::fill(png.begin(), png.end(), 0);
  png.clear();
  png.shrink_to_fit();
  ASSERT_GE(fromPng, 0);
  EXPECT_EQ(GR_Texture_Get(fromPng)->width, 6);
  if (Real()) {
    std::unique_ptr<uint8_t[]> back(GR_D3D_ReadTexturePixels(GR_Texture_GetD3D(fromPng), 2, 2, 1, 1));
    ASSERT_TRUE(back);
    uint32_t v;
    std::memcpy(&v, back.get(), 4);
    EXPECT_EQ(v, 0xFF123456u);
  }
  // Raw 3 x 3 pixels would take 36 bytes, so these 40 are neither that nor an encoded image.
  const uint8_t junk[40] = {9};
  EXPECT_EQ(GR_Texture_Create(3, 3, junk, sizeof junk), -1);
}

TEST_F(TextureTableTest, FlushingAllSparesTheExemptUnlessForced) {
  const int id = Make(4, 4);
  D3DTexture* t = GR_Texture_GetD3D(id);
  // Both textures need a device copy first, or the flush would have nothing to drop or spare.
  GR_D3D_EnsureResident(t);
  GR_D3D_EnsureResident(g_GRTextures.screen);
  if (!Real()) GTEST_SKIP() << "no OpenGL device";
  ASSERT_TRUE(t->tex);
  GR_Texture_FlushAll(false);
  EXPECT_FALSE(t->tex);
  EXPECT_TRUE(g_GRTextures.screen->tex);   // created exempt from flushing
  GR_D3D_SetTexture(0, t);             // used again: made again
  EXPECT_TRUE(t->tex);
  // Unbound before TearDown frees the texture.
  GR_D3D_SetTexture(0, nullptr);
}

}  // namespace
