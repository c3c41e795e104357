// The bitmaps that vector data carries itself: JPEG (with the shared tables, or with a
// zlib alpha plane), PNG, GIF, palette and raw pixels, each decoded to 32-bit pixels
// with every length checked against the size it must hold.
#include <zlib.h>

#include <cstring>

#include "gfx/bitmap.h"
#include "gfx/image.h"
#include "visual/sprite_vector.h"

namespace {

// A decoder's pixels into the output; false when it failed.
bool Take(uint8_t* pixels, int w, int h, std::vector<uint8_t>* rgba, int32_t* ow, int32_t* oh) {
  if (!pixels || w <= 0 || h <= 0) {
    Image_Free(pixels);
    return false;
  }
  rgba->assign(pixels, pixels + size_t(w) * size_t(h) * 4);
  Image_Free(pixels);
  *ow = w;
  *oh = h;
  return true;
}

bool StartsWith(const std::vector<uint8_t>& b, size_t at, std::initializer_list<uint8_t> marker) {
  if (b.size() < at + marker.size()) return false;
  return std::memcmp(b.data() + at, marker.begin(), marker.size()) == 0;
}

// The shared tables and an image that relies on them as one stream: the tables' end
// marker and the image's start marker (and a stray end-start pair some writers put
// first) are dropped where they meet.
std::vector<uint8_t> JoinTables(const std::vector<uint8_t>& tables, const std::vector<uint8_t>& image) {
  size_t tableEnd = tables.size();
  if (tableEnd >= 2 && tables[tableEnd - 2] == 0xFF && tables[tableEnd - 1] == 0xD9) tableEnd -= 2;
  size_t from = 0;
  if (StartsWith(image, 0, {0xFF, 0xD9, 0xFF, 0xD8})) from = 4;
  if (StartsWith(image, from, {0xFF, 0xD8})) from += 2;
  std::vector<uint8_t> joined(tables.begin(), tables.begin() + long(tableEnd));
  joined.insert(joined.end(), image.begin() + long(from), image.end());
  return joined;
}

// Inflates exactly `need` bytes (more in the stream are ignored); false when the stream
// is bad or ends short.
bool InflateExactly(const std::vector<uint8_t>& in, size_t need, std::vector<uint8_t>* out) {
  out->assign(need, 0);
  z_stream z;
  std::memset(&z, 0, sizeof(z));
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  z.next_out = out->data();
  z.avail_out = uInt(need);
  int rc = Z_OK;
  while (rc == Z_OK && z.avail_out > 0) rc = inflate(&z, Z_SYNC_FLUSH);
  const bool whole = z.avail_out == 0 && (rc == Z_OK || rc == Z_STREAM_END);
  inflateEnd(&z);
  return whole;
}

}  // namespace

bool Vector_DecodeBitmap(int32_t kind, int32_t width, int32_t height, const std::vector<uint8_t> blocks[3],
                         const std::vector<uint8_t>& jpegTables, std::vector<uint8_t>* rgba, int32_t* w, int32_t* h) {
  rgba->clear();
  int dw = 0, dh = 0;
  uint8_t* decoded = nullptr;
  switch (kind) {
    case 0:
      if (!jpegTables.empty()) {
        const std::vector<uint8_t> joined = JoinTables(jpegTables, blocks[0]);
        decoded = JPEG_Decode(joined.data(), joined.size(), &dw, &dh);
        return Take(decoded, dw, dh, rgba, w, h);
      }
      [[fallthrough]];
    case 1:
      decoded = JPEG_Decode(blocks[0].data(), blocks[0].size(), &dw, &dh);
      return Take(decoded, dw, dh, rgba, w, h);
    case 2: {
      decoded = JPEG_Decode(blocks[0].data(), blocks[0].size(), &dw, &dh);
      if (!Take(decoded, dw, dh, rgba, w, h)) return false;
      std::vector<uint8_t> alpha;
      const size_t count = size_t(*w) * size_t(*h);
      if (!InflateExactly(blocks[1], count, &alpha)) {
        rgba->clear();
        return false;
      }
      for (size_t i = 0; i < count; ++i) (*rgba)[i * 4 + 3] = alpha[i];
      return true;
    }
    case 3:
      decoded = PNG_DecodeOwned(blocks[0].data(), blocks[0].size(), &dw, &dh);
      return Take(decoded, dw, dh, rgba, w, h);
    case 4:
      decoded = GIF_Decode(blocks[0].data(), blocks[0].size(), &dw, &dh);
      return Take(decoded, dw, dh, rgba, w, h);
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      break;
    default:
      return false;
  }
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
  const size_t pixels = size_t(width) * size_t(height);
  if (kind == 5 || kind == 8) {
    // Byte indices, each row padded to 4 bytes, into the second block's colours; an
    // index past the table is a clear pixel.
    const size_t pitch = (size_t(width) + 3) & ~size_t(3);
    const std::vector<uint8_t>& index = blocks[0];
    const std::vector<uint8_t>& table = blocks[1];
    if (index.size() < pitch * size_t(height)) return false;
    const size_t colours = table.size() / 4;
    rgba->assign(pixels * 4, 0);
    for (size_t y = 0; y < size_t(height); ++y)
      for (size_t x = 0; x < size_t(width); ++x) {
        const size_t i = index[y * pitch + x];
        if (i < colours) std::memcpy(&(*rgba)[(y * size_t(width) + x) * 4], &table[i * 4], 4);
      }
  } else {
    if (blocks[0].size() < pixels * 4) return false;
    rgba->assign(blocks[0].begin(), blocks[0].begin() + long(pixels * 4));
  }
  *w = width;
  *h = height;
  return true;
}
