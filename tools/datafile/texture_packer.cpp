// The texture-page packer. See texture_packer.h.
#include "datafile/texture_packer.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace datafile {

namespace {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The smallest rectangle holding every pixel whose alpha is not 0; an image with none
// keeps one transparent pixel so its entry still has something to draw.
Rect OpaqueBounds(int width, int height, const uint8_t* rgba) {
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (rgba[(size_t(y) * width + x) * 4 + 3] != 0) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return {0, 0, 1, 1};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

int Pow2AtLeast(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

// A multiple of 8, so a page the texture scale halves three times still has whole pixels.
int Multiple8AtLeast(int v) { return (v + 7) / 8 * 8; }

struct Placed {
  int page = 0;
  int x = 0, y = 0;
};

void WriteCallback(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

bool EncodePng(const void* rgba, int width, int height, std::vector<uint8_t>& out) {
  out.clear();
  if (!rgba || width <= 0 || height <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A picture whose every pixel has red, green and blue equal (the transparent ones too,
  // which filtering mixes in) is written as grey, with alpha only where some pixel is not
  // opaque: it decodes to the same RGBA, and the runner can keep it in one or two bytes a
  // texel.
  const auto* px = static_cast<const uint8_t*>(rgba);
  const size_t count = size_t(width) * size_t(height);
  bool grey = true, opaque = true;
  for (size_t i = 0; i < count && grey; ++i) {
    const uint8_t* p = px + 4 * i;
    grey = p[0] == p[1] && p[1] == p[2];
    opaque = opaque && p[3] == 255;
  }
  const int channels = !grey ? 4 : opaque ? 1 : 2;
  std::vector<uint8_t> packed;
  if (channels < 4) {
    packed.resize(count * size_t(channels));
    for (size_t i = 0; i < count; ++i) {
      packed[i * size_t(channels)] = px[4 * i];
      if (channels == 2) packed[2 * i + 1] = px[4 * i + 3];
    }
    px = packed.data();
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[size_t(y)] = const_cast<png_bytep>(px + size_t(y) * width * size_t(channels));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return false;
  }
  png_set_write_fn(png, &out, WriteCallback, nullptr);
  const int colourType = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

int TexturePacker::add(int width, int height, const void* rgba, int unit) {
  Image im;
  im.unit = unit < 0 ? -1 : unit;
  im.width = std::max(width, 0);
  im.height = std::max(height, 0);
  im.rgba.assign(size_t(im.width) * im.height * 4, 0);
  if (rgba && !im.rgba.empty()) std::memcpy(im.rgba.data(), rgba, im.rgba.size());
  images_.push_back(std::move(im));
  return int(images_.size()) - 1;
}

PackResult TexturePacker::pack() const {
  PackResult result;
  const int pad = std::max(options_.padding, 0);
  const int maxPage = std::max(options_.maxPageSize, 1);
  const size_t n = images_.size();
  std::vector<Rect> stored(n);
  for (size_t i = 0; i < n; ++i) {
    const Image& im = images_[i];
    if (im.width == 0 || im.height == 0)
      stored[i] = {0, 0, 0, 0};
    else
      stored[i] = options_.trim ? OpaqueBounds(im.width, im.height, im.rgba.data()) : Rect{0, 0, im.width, im.height};
  }
  // Onto shelves, tallest first: rows of images left to right, a new page when full. A
  // unit goes where all its images fit, tallest unit (by its tallest image) first.
  std::vector<std::vector<size_t>> units;
  std::vector<int> unitIds;
  for (size_t i = 0; i < n; ++i) {
    const int id = images_[i].unit;
    size_t u = units.size();
    if (id >= 0)
      for (size_t k = 0; k < unitIds.size(); ++k)
        if (unitIds[k] == id) u = k;
    if (u == units.size()) {
      units.emplace_back();
      unitIds.push_back(id);
    }
    units[u].push_back(i);
  }
  for (std::vector<size_t>& u : units)
    std::stable_sort(u.begin(), u.end(), [&](size_t a, size_t b) { return stored[a].h > stored[b].h; });
  std::stable_sort(units.begin(), units.end(),
                   [&](const std::vector<size_t>& a, const std::vector<size_t>& b) { return stored[a[0]].h > stored[b[0]].h; });
  std::vector<Placed> placed(n);
  struct PageState {
    int shelfX = 0, shelfY = 0, shelfH = 0, usedW = 0, usedH = 0;
    bool own = false;
  };
  // Places a w x h cell on the page's shelves; false when it does not fit.
  auto fit = [&](PageState& s, int page, int w, int h, Placed* at) {
    if (s.shelfX + w <= maxPage && s.shelfY + h <= maxPage) {
      *at = {page, s.shelfX + pad, s.shelfY + pad};
      s.shelfX += w;
      s.shelfH = std::max(s.shelfH, h);
    } else if (s.shelfY + s.shelfH + h <= maxPage) {
      s.shelfY += s.shelfH;
      s.shelfX = w;
      s.shelfH = h;
      *at = {page, pad, s.shelfY + pad};
    } else {
      return false;
    }
    s.usedW = std::max(s.usedW, s.shelfX);
    s.usedH = std::max(s.usedH, s.shelfY + s.shelfH);
    return true;
  };
  std::vector<PageState> pages;
  for (const std::vector<size_t>& unit : units) {
    std::vector<size_t> shelved;
    for (size_t i : unit) {
      const Rect& r = stored[i];
      if (r.w == 0) continue;
      const int w = r.w + 2 * pad, h = r.h + 2 * pad;
      if (w > maxPage || h > maxPage) {
        PageState own;
        own.usedW = w;
        own.usedH = h;
        own.own = true;
        pages.push_back(own);
        placed[i] = {int(pages.size()) - 1, pad, pad};
      } else {
        shelved.push_back(i);
      }
    }
    if (shelved.empty()) continue;
    // The first page that takes the whole unit.
    bool done = false;
    for (size_t p = 0; p < pages.size() && !done; ++p) {
      if (pages[p].own) continue;
      PageState trial = pages[p];
      std::vector<Placed> at(shelved.size());
      bool all = true;
      for (size_t k = 0; k < shelved.size() && all; ++k) {
        const Rect& r = stored[shelved[k]];
        all = fit(trial, int(p), r.w + 2 * pad, r.h + 2 * pad, &at[k]);
      }
      if (!all) continue;
      pages[p] = trial;
      for (size_t k = 0; k < shelved.size(); ++k) placed[shelved[k]] = at[k];
      done = true;
    }
    if (done) continue;
    // Else new pages: one, unless the unit is larger than a page.
    pages.emplace_back();
    for (size_t i : shelved) {
      const Rect& r = stored[i];
      const int w = r.w + 2 * pad, h = r.h + 2 * pad;
      if (!fit(pages.back(), int(pages.size()) - 1, w, h, &placed[i])) {
        pages.emplace_back();
        fit(pages.back(), int(pages.size()) - 1, w, h, &placed[i]);
      }
    }
  }
  result.pages.resize(pages.size());
  for (size_t p = 0; p < pages.size(); ++p) {
    PackedPage& page = result.pages[p];
    const auto side = options_.pagesFitContent ? Multiple8AtLeast : Pow2AtLeast;
    page.width = side(pages[p].usedW);
    page.height = side(pages[p].usedH);
    page.rgba.assign(size_t(page.width) * page.height * 4, 0);
  }
  result.entries.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const Image& im = images_[i];
    const Rect& r = stored[i];
    TpagEntry& e = result.entries[i];
    e.frameWidth = int16_t(im.width);
    e.frameHeight = int16_t(im.height);
    if (r.w == 0) continue;  // an empty image: an entry without pixels
    const Placed& at = placed[i];
    PackedPage& page = result.pages[size_t(at.page)];
    // The stored pixels, then the padding repeating the edge so filtering never pulls in
    // a neighbour.
    for (int y = -std::min(pad, 1); y < r.h + std::min(pad, 1); ++y) {
      const int sy = std::clamp(y, 0, r.h - 1) + r.y;
      for (int x = -std::min(pad, 1); x < r.w + std::min(pad, 1); ++x) {
        const int sx = std::clamp(x, 0, r.w - 1) + r.x;
        std::memcpy(&page.rgba[(size_t(at.y + y) * page.width + at.x + x) * 4], &im.rgba[(size_t(sy) * im.width + sx) * 4],
                    4);
      }
    }
    e.x = int16_t(at.x);
    e.y = int16_t(at.y);
    e.w = int16_t(r.w);
    e.h = int16_t(r.h);
    e.xOffset = int16_t(r.x);
    e.yOffset = int16_t(r.y);
    e.cropWidth = int16_t(r.w);
    e.cropHeight = int16_t(r.h);
    e.page = uint16_t(at.page);
  }
  return result;
}

std::vector<int> TexturePacker::addTo(DataFileWriter& w) const {
  PackResult packed = pack();
  TxtrChunk& txtr = w.chunk<TxtrChunk>();
  TpagChunk& tpag = w.chunk<TpagChunk>();
  const uint16_t firstPage = uint16_t(txtr.pages.size());
  for (const PackedPage& p : packed.pages) {
    TexturePageRecord rec;
    rec.flags = options_.pageFlags;
    rec.mipLevels = options_.mipLevels;
    if (!options_.png || !EncodePng(p.rgba.data(), p.width, p.height, rec.block))
      rec.block = RawBlock(uint32_t(p.width), uint32_t(p.height), 0, p.rgba.data());
    txtr.pages.push_back(std::move(rec));
  }
  std::vector<int> indices;
  for (TpagEntry e : packed.entries) {
    e.page = uint16_t(e.page + firstPage);
    tpag.entries.push_back(e);
    indices.push_back(int(tpag.entries.size()) - 1);
  }
  return indices;
}

}  // namespace datafile
