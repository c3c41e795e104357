// A small texture-page packer: loose RGBA images (bytes red, green, blue, alpha, rows
// from the top) are trimmed of their fully transparent margins, laid out on shelves of
// power-of-two pages (or pages fitted to what they hold) with a padding whose pixels
// repeat the image's edge, and written as TXTR pages (PNG or "RAW " blocks) with one TPAG
// entry per image. Images added with the same unit (a sprite's frames) share a page
// whenever the unit fits on one, so drawing any frame never needs a second page.
//
//   datafile::TexturePacker p;
//   int a = p.add(32, 32, pixels);
//   std::vector<int> entries = p.addTo(w);   // entries[a]: TPAG entry of image a
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/chunk_txtr.h"

namespace datafile {

struct PackOptions {
  int maxPageSize = 2048;   // pages are at most this on a side (larger images get their own)
  int padding = 2;          // pixels between images and around the page's used area
  bool trim = true;         // cut fully transparent margins (the entry keeps the frame)
  bool png = true;          // PNG pages, else "RAW " 32-bit blocks
  uint32_t pageFlags = 1;   // TXTR flags: bit 0 lets the texture scale halve the page
  uint32_t mipLevels = 0;
  // Pages just hold what is on them (their width and height rounded up to a multiple of
  // 8) instead of a power of two: for a unit of several pages, such as a large sprite's
  // many frames, whose pages a power of two would leave up to half empty.
  bool pagesFitContent = false;
};

struct PackedPage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct PackResult {
  std::vector<PackedPage> pages;
  std::vector<TpagEntry> entries;   // one per added image, in add order; page = index in `pages`
};

class TexturePacker {
public:
  explicit TexturePacker(PackOptions options = {}) : options_(options) {}
  // Answers the image's index. The pixels are copied. Images of one unit (>= 0) are
  // placed on one page; -1 places the image on its own.
  int add(int width, int height, const void* rgba, int unit = -1);
  PackResult pack() const;
  // Packs, appends the pages to TXTR and the entries to TPAG (page numbers after the
  // pages already there); answers the TPAG entry index of each added image.
  std::vector<int> addTo(DataFileWriter& w) const;

private:
  struct Image {
    int width, height;
    int unit;
    std::vector<uint8_t> rgba;
  };
  PackOptions options_;
  std::vector<Image> images_;
};

// An 8-bit PNG of the RGBA pixels (grey, or grey and alpha, when every pixel is grey: it
// decodes to the same RGBA); false on failure.
bool EncodePng(const void* rgba, int width, int height, std::vector<uint8_t>& out);

}  // namespace datafile
