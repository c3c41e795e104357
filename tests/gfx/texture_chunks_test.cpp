// TXTR, TPAG, TGIN and EMBI through the writer and the reader: page ids, entries fixed up
// in place, both page-record layouts, damaged and newer chunks, groups and embedded
// images.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>

#include "gfx/embedded_image.h"
#include "gfx/gr_targets.h"
#include "gfx/texture_group.h"
#include "gfx/gr_frame.h"
#include "support/test_support.h"
#include "texture_fixture.h"

namespace {

using datafile::TexturePacker;
using datafile::TpagEntry;

// One row of the suite's parameters: `name` becomes the suffix of the generated test's name, `png`
// goes to the pack options and `major` to the writer's general info before packing.
struct PackCase {
  const char* name;
  bool png;
  uint32_t major;   // 1: the older page-record layout
};

// One page holding one opaque 8x8 picture, written into `w`.
void AddOneSmallPage(datafile::DataFileWriter& w) {
  TexturePacker packer;
  std::vector<uint32_t> a = TrimmedImage(8, 8, 0, 0, 8, 8, 1);
  packer.add(8, 8, a.data());
  // The first call on a fresh writer makes this page 0 and entry 0, which the tests below count on
  // when they use those indices or append an entry of their own as index 1.
  packer.addTo(w);
}

class TexturePageRoundTrip : public TextureDataTestT<GrDeviceTest>, public testing::WithParamInterface<PackCase> {};

TEST_P(TexturePageRoundTrip, PagesAndEntriesSurviveWriterAndReader) {
  const PackCase& c = GetParam();
  writer.gen8().major = c.major;
  datafile::PackOptions o;
  o.png = c.png;
  o.maxPageSize = 64;
  TexturePacker packer(o);
  std::vector<uint32_t> a = TrimmedImage(20, 16, 3, 2, 9, 7, 1);
  std::vector<uint32_t> b = TrimmedImage(40, 40, 0, 0, 40, 40, 2);
  std::vector<uint32_t> d = TrimmedImage(50, 30, 5, 5, 40, 20, 3);   // does not share a 64 page with b
  packer.add(20, 16, a.data());
  packer.add(40, 40, b.data());
  packer.add(50, 30, d.data());
  // The expected layout comes from a separate pack() call, and addTo() then writes the pages. The
  // comparisons hold because both give the same placement for the same pictures and options.
  const datafile::PackResult expect = packer.pack();
  const std::vector<int> entries = packer.addTo(writer);
  // With a single page each entry would name page 0, and a mix-up between pages could go
  // unnoticed.
  ASSERT_GE(expect.pages.size(), 2u);
  ASSERT_EQ("", Load(writer));

  ASSERT_EQ(TexturePages_Count(), int(expect.pages.size()));
  ASSERT_EQ(TPE_FileEntryCount(), 3);
  for (size_t p = 0; p < expect.pages.size(); ++p) {
    const int id = TexturePages_TextureId(int(p));
    const GRTexture* t = GR_Texture_Get(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, expect.pages[p].width);
    EXPECT_EQ(t->height, expect.pages[p].height);
    EXPECT_FLOAT_EQ(t->texelWidth, 1.0f / float(expect.pages[p].width));
    ASSERT_NE(t->texture, nullptr);
    EXPECT_EQ(t->texture->textureId, id);
    EXPECT_FALSE(t->texture->tex);   // decoded on first use only
  }
  // `i` is the order in which pictures were added, while entries[i] is the index addTo() gave that
  // picture in the file's entry table. The expected side uses the first, the loaded side the
  // second.
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const TpagEntry& want = expect.entries[i];
    const TexturePageEntry* e = TPE_FileEntry(entries[i]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->x, want.x);
    EXPECT_EQ(e->y, want.y);
    EXPECT_EQ(e->w, want.w);
    EXPECT_EQ(e->h, want.h);
    EXPECT_EQ(e->xOffset, want.xOffset);
    EXPECT_EQ(e->yOffset, want.yOffset);
    EXPECT_EQ(e->cropWidth, want.cropWidth);
    EXPECT_EQ(e->frameWidth, want.frameWidth);
    EXPECT_EQ(e->frameHeight, want.frameHeight);
    // The page number became that page's texture id.
    EXPECT_EQ(int(e->page), TexturePages_TextureId(want.page));
    // Game code holds it by handle, and the handle resolves to that page.
    int id = -2;
    // `id` and `back` start with values the checks below reject, so a call that returned true
    // without filling them in would still fail.
    TexturePageEntry* back = nullptr;
    EXPECT_TRUE(GR_Texture_ResolveValue(TPE_Handle(e), &id, &back));
    EXPECT_EQ(back, e);
    EXPECT_EQ(id, int(e->page));
  }
  // The image's stored pixels are where the entry says, once the page is on the device.
  if (Real()) {
    const TexturePageEntry* e = TPE_FileEntry(entries[0]);
    // The rectangle read back is the stored, trimmed part of the picture, its rows packed tightly
    // at four bytes a pixel.
    std::unique_ptr<uint8_t[]> px(GR_D3D_ReadTexturePixels(GR_Texture_GetD3D(e->page), e->x, e->y, e->w, e->h));
    ASSERT_TRUE(px);
    for (int y = 0; y < e->h; ++y)
      for (int x = 0; x < e->w; ++x) {
        uint32_t got;
        std::memcpy(&got, px.get() + (size_t(y) * e->w + x) * 4, 4);
        // The offsets lead from the trimmed rectangle back into the untrimmed 20-wide source. With
        // an offset of (3, 2), stored pixel (0, 0) is compared with a[2 * 20 + 3], which is a[43].
        ASSERT_EQ(got, a[size_t(y + e->yOffset) * 20 + x + e->xOffset]) << x << "," << y;
      }
  }
}

// The generator returns a plain name because googletest accepts only letters, digits and
// underscores in a parameter's name, and the names must differ within the suite.
INSTANTIATE_TEST_SUITE_P(Layouts, TexturePageRoundTrip,
                         testing::Values(PackCase{"png_v2", true, 2}, PackCase{"raw_v2", false, 2},
                                         PackCase{"png_v1", true, 1}),
                         [](const testing::TestParamInfo<PackCase>& i) { return std::string(i.param.name); });

TEST_F(TextureDataTest, MipLevelsOfAVersion2PageMarkItsTexture) {
  datafile::PackOptions o;
  o.mipLevels = 3;
  TexturePacker packer(o);
  std::vector<uint32_t> a = TrimmedImage(16, 16, 0, 0, 16, 16, 1);
  packer.add(16, 16, a.data());
  packer.addTo(writer);
  ASSERT_EQ("", Load(writer));
  const D3DTexture* t = GR_Texture_GetD3D(TexturePages_TextureId(0));
  ASSERT_NE(t, nullptr);
  // Nothing has asked for the texture to be set up on the device, so the flag and the level count
  // must already be there once the file is loaded.
  EXPECT_TRUE(t->flags & D3DTEX_MAY_MIP);
  EXPECT_EQ(t->mipLevels, 3);
}

TEST_F(TextureDataTest, AnEntryNamingAMissingPageKeepsItsNumberAndIsReported) {
  AddOneSmallPage(writer);
  TpagEntry bad;
  bad.w = bad.h = bad.cropWidth = bad.cropHeight = 4;
  // The file has one page, so 0 is the only page number that can be turned into a texture id.
  bad.page = 7;
  writer.chunk<datafile::TpagChunk>().entries.push_back(bad);
  // Only the load runs while stdout is captured. Its result is asserted after the capture has
  // ended, so a failed load can't return from the test with stdout still redirected.
  testing::internal::CaptureStdout();
  const std::string loaded = Load(writer);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ("", loaded);
  EXPECT_NE(out.find("what!!!!"), std::string::npos);
  TexturePageEntry* e = TPE_FileEntry(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->page, 7);
  // Whether page 7 happens to be an id or not, it is not one of this file's pages.
  EXPECT_FALSE(GR_Texture_Exists(e->page));
}

TEST_F(TextureDataTest, DamagedTexturePagesFailTheLoad) {
  struct Case {
    const char* what;
    std::vector<uint32_t> body;
  } cases[] = {
      {"count past the chunk", {1000}},
      {"record outside the file", {1, 0x7ffffff0u}},
  };
  // The first body is just the count, 1000, with no offsets after it. The second has a count of 1
  // and a single offset far past the end of this small file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A writer for each case keeps the damaged chunk of one out of the file of the next.
    datafile::DataFileWriter w;
    std::vector<uint8_t> bytes(c.body.size() * 4);
    std::memcpy(bytes.data(), c.body.data(), bytes.size());
    w.addRawChunk("TXTR", bytes);
    EXPECT_NE("", Load(w));
  }
}

TEST_F(TextureDataTest, GroupsMapTheirPagesToTextureIds) {
  TexturePacker packer(datafile::PackOptions{32, 2, true, true, 1, 0});
  std::vector<uint32_t> a = TrimmedImage(28, 28, 0, 0, 28, 28, 1);
  packer.add(28, 28, a.data());
  // Two pictures 28 wide need 56 texels side by side, or as many stacked, so a 32-texel page can't
  // take both.
  packer.add(28, 28, a.data());   // a second page
  packer.addTo(writer);
  auto& tgin = writer.chunk<datafile::TginChunk>();
  // The pages are listed as 1, 0 on purpose: ids stored in sorted order, or bare page numbers
  // stored instead of ids, would not match the checks on textures[0] and textures[1].
  tgin.groups.push_back({"Default", {1, 0}, {4, 5}, {}, {2}, {}});
  tgin.groups.push_back({"Menus", {}, {}, {}, {}, {9}});
  ASSERT_EQ("", Load(writer));
  ASSERT_EQ(TextureGroup_Count(), 2);
  TextureGroup* g = TextureGroup_Find("Default");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->textureCount, 2);
  EXPECT_EQ(g->textures[0], TexturePages_TextureId(1));
  EXPECT_EQ(g->textures[1], TexturePages_TextureId(0));
  EXPECT_EQ(g->sprites, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(g->fontCount, 1);
  EXPECT_EQ(TextureGroup_Find("Menus")->tilesets, (std::vector<int32_t>{9}));
  // Names are matched with regard to case, and a null name finds nothing instead of being read.
  EXPECT_EQ(TextureGroup_Find("menus"), nullptr);
  EXPECT_EQ(TextureGroup_Find(nullptr), nullptr);
  // The reverse lookup takes a texture id, not a page number. An id that no group lists gives
  // null.
  EXPECT_EQ(TextureGroup_FindByTexture(TexturePages_TextureId(0)), g);
  EXPECT_EQ(TextureGroup_FindByTexture(12345), nullptr);
}

TEST_F(TextureDataTest, NewerGroupAndOtherEmbeddedImageVersionsAreRefused) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    // Each turn builds its own file, so just one chunk has the unexpected version and the refusal
    // can be traced to it.
    datafile::DataFileWriter w;
    AddOneSmallPage(w);
    if (which == 0) {
      auto& tgin = w.chunk<datafile::TginChunk>();
      tgin.version = 2;
      tgin.groups.push_back({"g", {0}, {}, {}, {}, {}});
    } else {
      auto& embi = w.chunk<datafile::EmbiChunk>();
      embi.version = 2;
      // Entry 0 exists through AddOneSmallPage, so the image's reference is valid and the version
      // is what gets the file refused.
      embi.images.push_back({"img", 0});
    }
    EXPECT_NE("", Load(w));
    // Both counts are checked on both turns: a refused load must leave neither groups nor images
    // behind, whichever chunk caused it.
    EXPECT_EQ(TextureGroup_Count(), 0);
    EXPECT_EQ(EmbeddedImage_Count(), 0);
  }
}

TEST_F(TextureDataTest, EmbeddedImagesAreFoundByNameOrPartOfIt) {
  TexturePacker packer;
  std::vector<uint32_t> a = TrimmedImage(8, 8, 0, 0, 8, 8, 1);
  const int disk = packer.add(8, 8, a.data());
  const int star = packer.add(8, 8, a.data());
  const std::vector<int> e = packer.addTo(writer);
  auto& embi = writer.chunk<datafile::EmbiChunk>();
  embi.images.push_back({"my_pt_shape_star", e[size_t(star)]});
  embi.images.push_back({"xx_pt_shape_disk_yy", e[size_t(disk)]});
  // The exact name comes last, behind a longer name that contains it. A partial search therefore
  // stops at the second image, while an exact search has to pass that one and reach the third.
  // Their different entries show which was found.
  embi.images.push_back({"pt_shape_disk", e[size_t(star)]});
  ASSERT_EQ("", Load(writer));
  ASSERT_EQ(EmbeddedImage_Count(), 3);
  EmbeddedImage* partial = EmbeddedImage_Find("pt_shape_disk", true);
  ASSERT_NE(partial, nullptr);
  EXPECT_STREQ(partial->name, "xx_pt_shape_disk_yy");
  EXPECT_EQ(partial->entry, TPE_FileEntry(e[size_t(disk)]));
  EmbeddedImage* exact = EmbeddedImage_Find("pt_shape_disk", false);
  ASSERT_NE(exact, nullptr);
  EXPECT_STREQ(exact->name, "pt_shape_disk");
  EXPECT_EQ(EmbeddedImage_Find("nothing", true), nullptr);
  EXPECT_EQ(EmbeddedImage_Find(nullptr, true), nullptr);
}

TEST_F(TextureDataTest, FreeingTheFileReleasesItsPagesAndEntryHandles) {
  AddOneSmallPage(writer);
  ASSERT_EQ("", Load(writer));
  // The id and the handle are fetched while the file is loaded, because after GameData_Free there
  // is no page or entry left to ask for them.
  const int id = TexturePages_TextureId(0);
  const intptr_t handle = TPE_Handle(TPE_FileEntry(0));
  ASSERT_TRUE(GR_Texture_Exists(id));
  GameData_Free();
  EXPECT_FALSE(GR_Texture_Exists(id));
  // A handle kept by game code past the free must resolve to null, not to a pointer into the
  // released entry table.
  EXPECT_EQ(TPE_FromHandle(handle), nullptr);
  int got = 0;
  EXPECT_FALSE(GR_Texture_ResolveValue(handle, &got));
}

// A data file on disk whose two PNG pages (of noise, so their blocks span several memory
// pages) are read from the file's mapping; the packed images and entries to check them by.
class MappedPagesTest : public TextureDataTest {
protected:
  // Writes a real file and loads it by path, since bytes handed over from memory have nothing to
  // map. A failed ASSERT here returns from this helper only and the calling test carries on, which
  // is why the callers check the mapping themselves.
  void WriteAndLoad() {
    datafile::PackOptions o;
    o.png = true;
    o.maxPageSize = 64;
    TexturePacker packer(o);
    // The fixed seed gives the same pixels on each run. Noise hardly compresses: 64 * 64 texels
    // with three random bytes each keep a block at about 12288 bytes or more, several memory pages
    // of 4096.
    std::mt19937 noise(7);
    for (auto& img : images) {
      img.resize(64 * 64);
      // Full alpha leaves no transparent border to trim, so each picture fills a 64-texel page
      // alone and the pixel comparison needs no offsets.
      for (uint32_t& px : img) px = noise() | 0xFF000000u;
      packer.add(64, 64, img.data());
    }
    ASSERT_EQ(packer.pack().pages.size(), 2u);
    entries = packer.addTo(writer);
    const std::vector<uint8_t> bytes = writer.build();
    testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    std::string error;
    ASSERT_TRUE(GameData_Load(path, &error)) << error;
    ASSERT_TRUE(GameData_SecondPass());
  }
  D3DTexture* Page(int i) { return GR_Texture_GetD3D(TexturePages_TextureId(i)); }
  // The image's pixels as the device holds them, entry by entry; "" when they match.
  std::string DeviceMatchesImages() {
    // Returns a text rather than a bool so that a failing EXPECT_EQ prints which image or page was
    // wrong.
    for (size_t i = 0; i < entries.size(); ++i) {
      const TexturePageEntry* e = TPE_FileEntry(entries[i]);
      std::unique_ptr<uint8_t[]> px(GR_D3D_ReadTexturePixels(GR_Texture_GetD3D(e->page), e->x, e->y, e->w, e->h));
      if (!px) return "no pixels read back from page " + std::to_string(e->page);
      for (int y = 0; y < e->h; ++y)
        for (int x = 0; x < e->w; ++x) {
          uint32_t got;
          std::memcpy(&got, px.get() + (size_t(y) * e->w + x) * 4, 4);
          if (got != images[i][size_t(y) * 64 + x]) return "image " + std::to_string(i) + " differs";
        }
    }
    return "";
  }

  testsupport::TempDir dir;
  // Must stay below `dir`: members are initialised in the order of declaration, and this one calls
  // dir.file().
  std::string path = dir.file("game.win");
  std::vector<uint32_t> images[2];
  std::vector<int> entries;
};

TEST_F(MappedPagesTest, PagesComeFromTheFilesMappingAndDrawTheSameWhenSetUpAgain) {
  WriteAndLoad();
  const uint8_t* mapped = GameData_MappedBytes();
  ASSERT_NE(mapped, nullptr);
  const DataImage& image = GameData_Image();
  const long pageSize = sysconf(_SC_PAGESIZE);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const D3DTexture* t = Page(p);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->source >= mapped && t->source + 8 <= mapped + image.size);
    // The image's own copy of the block is gone: a whole memory page inside it reads zeros,
    // where the mapping has the block's bytes.
    const uint32_t at = uint32_t(t->source - mapped);
    // Rounds up to the first page boundary at least one whole page past the block's start. With
    // 4096-byte pages and a start at 10000, (10000 + 8191) rounded down is 16384, which is 6384
    // bytes in. Whole pages are compared because the pages at the block's ends can also hold bytes
    // of its neighbours.
    const uintptr_t inside = (reinterpret_cast<uintptr_t>(image.data + at) + 2 * pageSize - 1) & ~uintptr_t(pageSize - 1);
    const size_t off = inside - reinterpret_cast<uintptr_t>(image.data);
    // The boundary can lie up to 2 * pageSize - 1 bytes into the block, so the block needs nearly
    // three memory pages for the compared page to fit. The noise pictures are there to provide
    // that.
    ASSERT_LE(off + pageSize, size_t(at) + t->sourceSize);
    std::vector<uint8_t> zeros(size_t(pageSize), 0);
    EXPECT_EQ(std::memcmp(image.data + off, zeros.data(), zeros.size()), 0);
    EXPECT_NE(std::memcmp(mapped + off, zeros.data(), zeros.size()), 0);
  }
  if (!Real()) return;
  for (int p = 0; p < 2; ++p) GR_D3D_EnsureResident(Page(p));
  EXPECT_EQ("", DeviceMatchesImages());
  // What the set-up read of the file is let go again.
  EXPECT_EQ(testsupport::MappingResidentKb(mapped), 0);
  // Flushed and needed again: set up from the file once more, the same pixels.
  for (int p = 0; p < 2; ++p) {
    // The image's copy of the block is already zeroed, so setting the texture up again can only
    // work if `source` still points into the mapping.
    GR_D3D_FlushTexture(Page(p));
    EXPECT_FALSE(Page(p)->tex);
    GR_D3D_EnsureResident(Page(p));
    EXPECT_TRUE(Page(p)->tex);
  }
  EXPECT_EQ("", DeviceMatchesImages());
}

TEST_F(MappedPagesTest, AFileCutShortUnderTheGameLeavesItsPagesEmptyInsteadOfEndingIt) {
  WriteAndLoad();
  ASSERT_NE(GameData_MappedBytes(), nullptr);
  const uint32_t first = uint32_t(Page(0)->source - GameData_MappedBytes());
  // Keeps 64 bytes of the first page's block and drops the rest while the mapping stays in place.
  // Touching whole mapped pages past a file's end normally raises SIGBUS, so reaching the checks
  // below shows that the set-up got through it.
  ASSERT_EQ(truncate(path.c_str(), off_t(first) + 64), 0);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    GR_D3D_EnsureResident(Page(p));
    EXPECT_FALSE(Page(p)->tex);  // what lay past the new end read as zeros: no picture
  }
}

TEST_F(MappedPagesTest, AnImageGivenFromMemoryKeepsItsBlocks) {
  // There is no file to map: the pages read their blocks from the image, which keeps them.
  AddOneSmallPage(writer);
  ASSERT_EQ("", Load(writer));
  EXPECT_EQ(GameData_MappedBytes(), nullptr);
  const D3DTexture* t = GR_Texture_GetD3D(TexturePages_TextureId(0));
  ASSERT_NE(t, nullptr);
  // The counterpart of the mapped case: the block must lie within the image's own bytes, so those
  // have to stay intact for as long as the texture may be set up from them.
  EXPECT_TRUE(t->source >= GameData_Image().data && t->source < GameData_Image().data + GameData_Image().size);
}

}  // namespace
