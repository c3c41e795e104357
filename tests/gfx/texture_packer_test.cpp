// The writer's texture-page packer: trimmed entries keep their frame, nothing overlaps,
// the padding repeats the image's edge, images too large for a page get their own, a
// unit's images (a sprite's frames) share a page, and pages are no larger than they need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "datafile/texture_packer.h"
#include "gfx/image.h"

namespace {

using datafile::PackResult;
using datafile::TexturePacker;
using datafile::TpagEntry;

// Opaque inside (x0, y0, w, h) of a fw x fh frame, every pixel different.
std::vector<uint32_t> Image(int fw, int fh, int x0, int y0, int w, int h, uint32_t tag) {
  std::vector<uint32_t> px(size_t(fw) * fh, 0);
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) px[size_t(y) * fw + x] = 0xFF000000u | tag << 16 | uint32_t(y) << 8 | uint32_t(x);
  return px;
}

uint32_t PagePixel(const datafile::PackedPage& p, int x, int y) {
  uint32_t v;
  std::memcpy(&v, &p.rgba[(size_t(y) * p.width + x) * 4], 4);
  return v;
}

TEST(TexturePacker, EntriesHoldTheirImagesWithoutOverlapAndWithRepeatedEdges) {
  datafile::PackOptions o;
  o.maxPageSize = 64;
  TexturePacker packer(o);
  struct Case { int fw, fh, x0, y0, w, h; };
  const Case cases[] = {{20, 16, 3, 2, 9, 7}, {30, 30, 0, 0, 30, 30}, {8, 8, 0, 0, 8, 8}, {50, 10, 1, 1, 48, 8},
                        {12, 40, 2, 0, 8, 40}, {6, 6, 0, 0, 6, 6}, {100, 20, 0, 0, 100, 20}};
  std::vector<std::vector<uint32_t>> images;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& s = cases[i];
    images.push_back(Image(s.fw, s.fh, s.x0, s.y0, s.w, s.h, uint32_t(i)));
    packer.add(s.fw, s.fh, images.back().data());
  }
  const PackResult r = packer.pack();
  ASSERT_EQ(r.entries.size(), std::size(cases));
  for (size_t i = 0; i < r.entries.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& s = cases[i];
    const TpagEntry& e = r.entries[i];
    EXPECT_EQ(e.frameWidth, s.fw);
    EXPECT_EQ(e.frameHeight, s.fh);
    EXPECT_EQ(e.xOffset, s.x0);
    EXPECT_EQ(e.yOffset, s.y0);
    EXPECT_EQ(e.w, s.w);
    EXPECT_EQ(e.cropHeight, s.h);
    ASSERT_LT(size_t(e.page), r.pages.size());
    const datafile::PackedPage& p = r.pages[e.page];
    EXPECT_EQ(p.width & (p.width - 1), 0);   // powers of two
    EXPECT_EQ(p.height & (p.height - 1), 0);
    ASSERT_LE(e.x + e.w + 1, p.width);
    ASSERT_LE(e.y + e.h + 1, p.height);
    for (int y = 0; y < e.h; ++y)
      for (int x = 0; x < e.w; ++x)
        ASSERT_EQ(PagePixel(p, e.x + x, e.y + y), images[i][size_t(y + s.y0) * s.fw + x + s.x0]);
    // One pixel of padding repeats the edge on each side.
    EXPECT_EQ(PagePixel(p, e.x - 1, e.y), PagePixel(p, e.x, e.y));
    EXPECT_EQ(PagePixel(p, e.x + e.w, e.y + e.h - 1), PagePixel(p, e.x + e.w - 1, e.y + e.h - 1));
    EXPECT_EQ(PagePixel(p, e.x, e.y + e.h), PagePixel(p, e.x, e.y + e.h - 1));
    // No two entries of a page share a pixel, padding included.
    for (size_t j = 0; j < i; ++j) {
      const TpagEntry& f = r.entries[j];
      if (f.page != e.page) continue;
      const bool apart = e.x + e.w + 1 <= f.x - 1 || f.x + f.w + 1 <= e.x - 1 || e.y + e.h + 1 <= f.y - 1 ||
                         f.y + f.h + 1 <= e.y - 1;
      EXPECT_TRUE(apart) << "overlaps entry " << j;
    }
  }
  // The 100-wide image cannot share a 64 page: it has one of its own, 128 wide.
  EXPECT_EQ(r.pages[r.entries[6].page].width, 128);
}

TEST(TexturePacker, EmptyImagesStillGetAnEntry) {
  TexturePacker packer;
  std::vector<uint32_t> clear(16, 0);
  packer.add(4, 4, clear.data());
  packer.add(0, 0, nullptr);
  const PackResult r = packer.pack();
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[0].frameWidth, 4);
  EXPECT_EQ(r.entries[0].cropWidth, 1);   // one transparent pixel stands for it
  EXPECT_EQ(r.entries[1].cropWidth, 0);
}

TEST(TexturePacker, AddToAppendsAfterPagesAlreadyThere) {
  datafile::DataFileWriter w;
  datafile::TexturePageRecord first;
  first.block = datafile::RawBlock(1, 1, 0, "\xff\xff\xff\xff");
  w.chunk<datafile::TxtrChunk>().pages.push_back(first);
  TexturePacker packer;
  std::vector<uint32_t> px = Image(4, 4, 0, 0, 4, 4, 1);
  packer.add(4, 4, px.data());
  const std::vector<int> idx = packer.addTo(w);
  ASSERT_EQ(idx.size(), 1u);
  EXPECT_EQ(w.chunk<datafile::TpagChunk>().entries[size_t(idx[0])].page, 1);
  ASSERT_EQ(w.chunk<datafile::TxtrChunk>().pages.size(), 2u);
  const std::vector<uint8_t>& png = w.chunk<datafile::TxtrChunk>().pages[1].block;
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
}

// How far a page's entries reach, their padding included: the width and height it must have.
std::pair<int, int> UsedExtent(const PackResult& r, size_t page, int padding) {
  int w = 0, h = 0;
  for (const TpagEntry& e : r.entries)
    if (e.page == page) {
      w = std::max(w, e.x + e.w + padding);
      h = std::max(h, e.y + e.h + padding);
    }
  return {w, h};
}

// A taller loose image takes the first shelf; the unit of four that comes next would fill
// the rest of that page and spill onto a second one image by image. Kept together it
// goes whole onto a page of its own, and each page is the smallest power of two that
// holds what is on it. A unit larger than a page still gets every image placed.
TEST(TexturePacker, AUnitsImagesShareOnePageAndPagesFitWhatTheyHold) {
  struct Case {
    int unitFrames;
    size_t pages;       // pages of the whole result
    size_t unitPages;   // pages the unit's images are on
  };
  for (const Case c : {Case{4, 2, 1}, Case{3, 2, 1}, Case{5, 3, 2}}) {
    SCOPED_TRACE(c.unitFrames);
    datafile::PackOptions o;
    o.maxPageSize = 64;
    o.padding = 2;
    TexturePacker packer(o);
    std::vector<std::vector<uint32_t>> images;
    images.push_back(Image(28, 30, 0, 0, 28, 30, 1));
    packer.add(28, 30, images.back().data());
    for (int f = 0; f < c.unitFrames; ++f) {
      images.push_back(Image(28, 28, 0, 0, 28, 28, uint32_t(2 + f)));
      packer.add(28, 28, images.back().data(), 7);
    }
    const PackResult r = packer.pack();
    ASSERT_EQ(r.entries.size(), images.size());
    EXPECT_EQ(r.pages.size(), c.pages);
    std::vector<int> unitPages;
    for (size_t i = 1; i < r.entries.size(); ++i)
      if (std::find(unitPages.begin(), unitPages.end(), r.entries[i].page) == unitPages.end())
        unitPages.push_back(r.entries[i].page);
    EXPECT_EQ(unitPages.size(), c.unitPages);
    EXPECT_EQ(std::find(unitPages.begin(), unitPages.end(), r.entries[0].page), unitPages.end())
        << "the loose image shares its page with the unit";
    // Every page: a power of two each way, holding its entries with their padding, and
    // not twice as large as that in either direction.
    for (size_t p = 0; p < r.pages.size(); ++p) {
      const auto [usedW, usedH] = UsedExtent(r, p, o.padding);
      const datafile::PackedPage& page = r.pages[p];
      EXPECT_EQ(page.width & (page.width - 1), 0) << "page " << p;
      EXPECT_EQ(page.height & (page.height - 1), 0) << "page " << p;
      EXPECT_GE(page.width, usedW) << "page " << p;
      EXPECT_GE(page.height, usedH) << "page " << p;
      EXPECT_LT(page.width, 2 * usedW) << "page " << p;
      EXPECT_LT(page.height, 2 * usedH) << "page " << p;
    }
  }
}

// A unit spread over several pages, packed with pages fitted to their content: the same
// places and pixels as with power-of-two pages, on pages each side of which is what they
// hold rounded up to a multiple of 8, however the frames fall on them.
TEST(TexturePacker, PagesFittedToTheirContentHoldTheSamePictures) {
  struct Case {
    int w, h, frames;
  };
  // 6 frames of 24 x 17 padded cells fill a 64 page to 48 x 51; the 7th's page is 24 x 17.
  for (const Case c : {Case{20, 13, 7}, Case{30, 30, 5}, Case{9, 41, 9}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " x " << c.frames);
    datafile::PackOptions o;
    o.maxPageSize = 64;
    datafile::PackOptions fitted = o;
    fitted.pagesFitContent = true;
    TexturePacker pow2(o), fit(fitted);
    std::vector<std::vector<uint32_t>> images;
    for (int f = 0; f < c.frames; ++f) {
      images.push_back(Image(c.w + 4, c.h + 2, 1, 1, c.w, c.h, uint32_t(f)));
      pow2.add(c.w + 4, c.h + 2, images.back().data(), 3);
      fit.add(c.w + 4, c.h + 2, images.back().data(), 3);
    }
    const PackResult a = pow2.pack(), b = fit.pack();
    ASSERT_EQ(a.pages.size(), b.pages.size());
    ASSERT_GT(b.pages.size(), 1u);
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (size_t i = 0; i < a.entries.size(); ++i) {
      const TpagEntry &e = a.entries[i], &f = b.entries[i];
      EXPECT_TRUE(e.page == f.page && e.x == f.x && e.y == f.y && e.w == f.w && e.h == f.h) << "entry " << i;
    }
    bool smaller = false;
    for (size_t p = 0; p < b.pages.size(); ++p) {
      SCOPED_TRACE(p);
      const auto [usedW, usedH] = UsedExtent(b, p, o.padding);
      const datafile::PackedPage& page = b.pages[p];
      EXPECT_EQ(page.width, (usedW + 7) / 8 * 8);
      EXPECT_EQ(page.height, (usedH + 7) / 8 * 8);
      smaller = smaller || page.width < a.pages[p].width || page.height < a.pages[p].height;
      // Row by row the fitted page is the power-of-two page cut at its width and height.
      ASSERT_LE(page.width, a.pages[p].width);
      ASSERT_LE(page.height, a.pages[p].height);
      for (int y = 0; y < page.height; ++y)
        ASSERT_EQ(std::memcmp(&page.rgba[size_t(y) * page.width * 4], &a.pages[p].rgba[size_t(y) * a.pages[p].width * 4],
                              size_t(page.width) * 4),
                  0)
            << "row " << y;
    }
    EXPECT_TRUE(smaller);
  }
}

}  // namespace

namespace {

// Pages whose every pixel is grey are written as grey PNGs (with alpha only where some pixel
// is not opaque), and every kind decodes to the very RGBA it was made from.
TEST(TexturePackerPng, GreyPagesAreWrittenAsGreyAndDecodeToTheSamePixels) {
  auto grey = [](uint8_t v, uint8_t a) { return uint32_t(a) << 24 | uint32_t(v) * 0x010101u; };
  struct Case {
    const char* name;
    std::vector<uint32_t> px;  // 4 x 2
    int colourType;            // the IHDR's
  } cases[] = {
      {"opaque grey", {grey(0, 255), grey(9, 255), grey(128, 255), grey(255, 255), grey(1, 255), grey(2, 255),
                       grey(3, 255), grey(4, 255)}, 0},
      {"grey with alpha", {grey(0, 0), grey(9, 255), grey(128, 7), grey(255, 255), grey(1, 255), grey(2, 255),
                           grey(3, 255), grey(4, 128)}, 4},
      // A transparent pixel's colour still counts: filtering mixes it into its neighbours.
      {"colour under a transparent pixel", {0x00000001u, grey(9, 255), grey(128, 7), grey(255, 255), grey(1, 255),
                                            grey(2, 255), grey(3, 255), grey(4, 128)}, 6},
      {"colour", {0xFF102030u, grey(9, 255), grey(128, 7), grey(255, 255), grey(1, 255), grey(2, 255),
                  grey(3, 255), grey(4, 128)}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> png;
    ASSERT_TRUE(datafile::EncodePng(c.px.data(), 4, 2, png));
    ASSERT_GT(png.size(), 25u);
    EXPECT_EQ(png[25], c.colourType);  // after the signature, IHDR's length, tag, size and depth
    int w = 0, h = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> back(PNG_DecodeOwned(png.data(), png.size(), &w, &h), Image_Free);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(std::memcmp(back.get(), c.px.data(), 4 * 2 * 4), 0);
  }
}

}  // namespace
