// TBitmap and BitmapLoader: BMP-style CPU bitmaps.
#include "gfx/bitmap.h"

#include <cstdlib>
#include <cstring>

#include "core/console.h"

// Blocks come from the C heap: bitmaps are large blocks, which the memory manager would
// hand to the heap anyway.

namespace {

// Little-endian whatever the host. The top byte is widened to unsigned first, since shifting 128
// or more left by 24 would not fit an int. Bytes 78 56 34 12 give 0x12345678.
uint32_t Rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Wr32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
void Wr16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// The counterpart of TBitmap::FormatFromBits; both treat an unknown value as 32-bit.
int BitsForFormat(int format) {
  switch (format) {
    case BITMAP_1BIT: return 1;
    case BITMAP_4BIT: return 4;
    case BITMAP_8BIT: return 8;
    case BITMAP_15BIT: return 15;
    case BITMAP_16BIT: return 16;
    case BITMAP_24BIT: return 24;
    default: return 32;
  }
}

// The 52-byte header of a block made in memory: pixels at offset 52 from the block.
void WriteMemoryHeader(uint8_t* block, size_t blockSize, int width, int height, int bits) {
  // Clears the fields that are not written below.
  std::memset(block, 0, kBitmapHeaderBytes);
  // The block leaves out the two letters "BM" a file starts with, so its fields sit 2 bytes lower
  // than in a file: the width is at 16 instead of 18. The size counts those letters, but the pixel
  // offset below is measured from the block itself.
  Wr32(block + 0, uint32_t(blockSize + 2));  // as the BMP file it would be
  Wr32(block + 8, kBitmapHeaderBytes);
  Wr32(block + 12, 40);
  Wr32(block + 16, uint32_t(width));
  Wr32(block + 20, uint32_t(height));
  Wr16(block + 24, 1);
  Wr16(block + 26, uint16_t(bits));
}

}  // namespace

// ---- TBitmap -----------------------------------------------------------------------------

TBitmap::~TBitmap() { std::free(block); }

int TBitmap::FormatFromBits(int bits) {
  switch (bits) {
    case 1: return BITMAP_1BIT;
    case 4: return BITMAP_4BIT;
    case 8: return BITMAP_8BIT;
    case 15: return BITMAP_15BIT;
    case 16: return BITMAP_16BIT;
    case 24: return BITMAP_24BIT;
    default: return BITMAP_32BIT;
  }
}

int TBitmap::PitchFor(int format, int width) {
  if (width <= 0) return 0;
  // 64 bits wide, so that a large width times 4 cannot overflow before the limit is tested.
  int64_t bytes;
  switch (format) {
    // Rounded up: a 1- or 4-bit row whose width is not a whole number of bytes still
    // needs its last partial byte.
    case BITMAP_1BIT: bytes = (int64_t(width) + 7) / 8; break;
    case BITMAP_4BIT: bytes = (int64_t(width) + 1) / 2; break;
    case BITMAP_8BIT: bytes = width; break;
    case BITMAP_15BIT:
    case BITMAP_16BIT: bytes = int64_t(width) * 2; break;
    case BITMAP_24BIT: bytes = int64_t(width) * 3; break;
    default: bytes = int64_t(width) * 4; break;
  }
  // Rows are padded to a multiple of 4 bytes, as in BMP files. A 24-bit row of 5 pixels is 15
  // bytes and becomes 16; a 1-bit row of 9 pixels is 2 bytes and becomes 4.
  bytes = (bytes + 3) & ~int64_t(3);
  // A pitch that does not fit an int is given as 0: a 32-bit row of 536870912 pixels would need
  // 2147483648 bytes.
  return bytes > INT32_MAX ? 0 : int(bytes);
}

void TBitmap::RecomputePitch() { pitch = PitchFor(format, width); }

void TBitmap::SetWidth(int w) {
  // The setters only change the numbers. An existing block stays until Lock finds it too small for
  // the new size.
  width = w;
  RecomputePitch();
  ++changes;
}

void TBitmap::SetHeight(int h) {
  height = h;
  RecomputePitch();
  ++changes;
}

void TBitmap::SetFormat(int f) {
  format = f;
  RecomputePitch();
  ++changes;
}

void TBitmap::FreePixels() {
  // The size, format and pitch are kept, so a later Lock can make a new block of the same shape.
  std::free(block);
  block = nullptr;
  pixels = nullptr;
  blockSize = 0;
  ++changes;
}

uint8_t* TBitmap::Lock(int row, uint8_t** rowOut, int* pitchOut) {
  size_t rows = height > 0 ? size_t(height) : 0;
  size_t need = size_t(pitch) * rows;
  // Counted from the first pixel, since the header ahead of it is not room for pixels. A 4x4
  // 32-bit bitmap needs 64 bytes in a block of 116.
  size_t have = block ? blockSize - size_t(pixels - block) : 0;
  // A block smaller than the current size (the size was changed after the pixels were
  // made) is replaced too, so no caller ever writes past its end.
  if (!block || have < need) {
    std::free(block);
    blockSize = kBitmapHeaderBytes + need;
    // New pixels start as zeros; what a replaced block held is not carried over.
    block = static_cast<uint8_t*>(std::calloc(1, blockSize));
    if (!block) {
      blockSize = 0;
      pixels = nullptr;
      if (rowOut) *rowOut = nullptr;
      if (pitchOut) *pitchOut = 0;
      return nullptr;
    }
    WriteMemoryHeader(block, blockSize, width, height, BitsForFormat(format));
    pixels = block + kBitmapHeaderBytes;
    ++changes;
  }
  // The address comes from the pitch alone, so the caller must pass a row from 0 to height - 1.
  if (rowOut) *rowOut = pixels + size_t(row) * size_t(pitch);
  if (pitchOut) *pitchOut = pitch;
  return pixels;
}

void TBitmap::CopyFrom(const IBitmap* other) {
  const TBitmap* src = dynamic_cast<const TBitmap*>(other);
  // Tested before FreePixels, because copying a bitmap onto itself would otherwise free its own
  // source.
  if (src == this) return;
  FreePixels();
  // A null source, or a bitmap of another class, leaves this one without pixels.
  if (!src) return;
  width = src->width;
  height = src->height;
  format = src->format;
  pitch = src->pitch;
  if (src->block) {
    block = static_cast<uint8_t*>(std::malloc(src->blockSize));
    if (block) {
      std::memcpy(block, src->block, src->blockSize);
      blockSize = src->blockSize;
      // The pixel position is kept relative to the block: re-reading the stored offset
      // would land two bytes off for a block that came from a BMP file.
      pixels = block + (src->pixels - src->block);
    }
  }
  ++changes;
}

void TBitmap::Adopt(uint8_t* newBlock, size_t size, size_t pixelOffset, int w, int h, int fmt,
                    int rowBytes) {
  // Takes ownership of newBlock, which must come from malloc because it is released with free. The
  // previous block is not freed here: Attach and LoadBMP call FreePixels first.
  block = newBlock;
  blockSize = size;
  pixels = newBlock + pixelOffset;
  width = w;
  height = h;
  format = fmt;
  pitch = rowBytes;
  ++changes;
}

bool TBitmap::Attach(uint8_t* newBlock, size_t size) {
  // From here newBlock belongs to the bitmap, even on failure: a malformed block is freed below,
  // so the caller must not free it again.
  FreePixels();
  if (!newBlock) return false;
  bool ok = size >= size_t(kBitmapHeaderBytes);
  uint32_t offset = 0;
  int32_t w = 0, h = 0;
  if (ok) {
    offset = Rd32(newBlock + 8);
    w = int32_t(Rd32(newBlock + 16));
    h = int32_t(Rd32(newBlock + 20));
    // The offset is compared with the size before it is subtracted, so the remainder cannot wrap,
    // and the pixel count is worked out in 64 bits.
    ok = w > 0 && h > 0 && w <= kMaxBitmapSide && h <= kMaxBitmapSide && offset <= size &&
         uint64_t(w) * uint64_t(h) * 4 <= size - offset;
  }
  if (!ok) {
    std::free(newBlock);
    DebugConsole->Output("TBitmap :: attached block is malformed\n");
    return false;
  }
  // The rows are taken as 32-bit without padding; the depth in the header is not looked at.
  Adopt(newBlock, size, offset, w, h, BITMAP_32BIT, w * 4);
  return true;
}

bool TBitmap::LoadBMP(const uint8_t* data, size_t size) {
  FreePixels();
  if (!data || size < 2 || data[0] != 'B' || data[1] != 'M') return false;

  // Everything below is checked against the bytes really there; a bad file leaves the
  // bitmap empty.
  const uint8_t* b = data + 2;
  size_t n = size - 2;
  auto fail = [&](const char* why) {
    DebugConsole->Output("LoadBMP :: %s\n", why);
    return false;
  };
  if (n < size_t(kBitmapHeaderBytes)) return fail("header is cut short");
  uint32_t fileOffset = Rd32(b + 8);
  uint32_t infoSize = Rd32(b + 12);
  int32_t w = int32_t(Rd32(b + 16));
  int32_t h = int32_t(Rd32(b + 20));
  int bits = Rd16(b + 26);
  // At least 52 bytes are present by now, so n - 12 cannot wrap.
  if (infoSize < 40 || infoSize > n - 12) return fail("unsupported information header");
  bool topDown = h < 0;
  // A negative height means the top row comes first. INT32_MIN has no positive counterpart, so it
  // becomes 0 and is refused by the size check.
  if (topDown) h = h == INT32_MIN ? 0 : -h;
  if (w <= 0 || h <= 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) return fail("bad size");
  if (fileOffset < 2 || fileOffset - 2 > n) return fail("pixel offset outside the file");
  // The file counts the offset from the letter B: a file offset of 54 is position 52 in b.
  size_t pixelPos = fileOffset - 2;
  int fmt = FormatFromBits(bits);
  int rowBytes = PitchFor(fmt, w);
  // Uses padded rows: a 24-bit image of 5x2 pixels needs 2 * 16 = 32 bytes after the pixel offset.
  if (uint64_t(rowBytes) * uint64_t(h) > n - pixelPos) return fail("pixels are cut short");

  if (fmt == BITMAP_8BIT) {
    // Palette images become 32-bit blue, green, red, opaque alpha.
    size_t paletteAt = 12 + size_t(infoSize);
    uint32_t count = Rd32(b + 44);
    // A stored count of 0 means the full 256 colours, and an 8-bit index cannot reach beyond that.
    if (count == 0 || count > 256) count = 256;
    if (paletteAt > n || (n - paletteAt) / 4 < count) {
      // A palette cut off by the end of the data keeps its whole entries. The image still loads if
      // no pixel uses an index past them.
      count = uint32_t(paletteAt > n ? 0 : (n - paletteAt) / 4);
    }
    size_t outSize = kBitmapHeaderBytes + size_t(w) * size_t(h) * 4;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(outSize));
    if (!out) return fail("out of memory");
    WriteMemoryHeader(out, outSize, w, h, 32);
    uint32_t* dst = reinterpret_cast<uint32_t*>(out + kBitmapHeaderBytes);
    for (int y = 0; y < h; ++y) {
      // The output has its top row first. For a bottom-up image of height 3, y = 0 reads stored
      // row 2.
      const uint8_t* src = b + pixelPos + size_t(topDown ? y : h - 1 - y) * size_t(rowBytes);
      for (int x = 0; x < w; ++x) {
        uint32_t idx = src[x];
        if (idx >= count) {
          std::free(out);
          return fail("palette index outside the palette");
        }
        const uint8_t* e = b + paletteAt + idx * 4;
        // Palette entries are stored blue, green, red; their fourth byte is ignored. The bytes 10
        // 20 30 00 (hex) become 0xFF302010.
        uint32_t word = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        std::memcpy(dst + size_t(y) * size_t(w) + x, &word, 4);
      }
    }
    Adopt(out, outSize, kBitmapHeaderBytes, w, h, BITMAP_32BIT, w * 4);
    return true;
  }

  // The other depths keep their own format, and the block keeps the file's headers in front of the
  // pixels; pixelPos says where those begin.
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(n));
  if (!copy) return fail("out of memory");
  std::memcpy(copy, b, n);
  Adopt(copy, n, pixelPos, w, h, fmt, rowBytes);
  if (!topDown) {
    // BMP stores the bottom row first.
    uint8_t* tmp = static_cast<uint8_t*>(std::malloc(size_t(rowBytes)));
    if (tmp) {
      // Swaps rows from both ends towards the middle. With h = 5, rows 0 and 4 and rows 1 and 3
      // change places, and row 2 stays.
      for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = pixels + size_t(y) * rowBytes;
        uint8_t* z = pixels + size_t(h - 1 - y) * rowBytes;
        std::memcpy(tmp, a, rowBytes);
        std::memcpy(a, z, rowBytes);
        std::memcpy(z, tmp, rowBytes);
      }
      std::free(tmp);
    }
  }
  return true;
}

// ---- BitmapLoader ----------------------------------------------------------------------------

BitmapLoader* BitmapLoader::Create(const void* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
    return nullptr;
  size_t bytes = size_t(width) * size_t(height) * 4;
  size_t size = kBitmapHeaderBytes + bytes;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(size));
  if (!block) return nullptr;
  WriteMemoryHeader(block, size, width, height, 32);
  // The loader keeps its own copy, packed at 4 bytes a pixel, so the caller's pixels may go once
  // this returns.
  std::memcpy(block + kBitmapHeaderBytes, pixels, bytes);
  BitmapLoader* loader = new BitmapLoader();
  loader->block = block;
  loader->blockSize = size;
  return loader;
}

BitmapLoader::~BitmapLoader() { std::free(block); }

TBitmap* Bitmap_New32(const uint8_t* pixels, int w, int h) {
  auto* bmp = new TBitmap;
  // Size and format are set before the first Lock, which allocates from them. At 32 bits the pitch
  // is exactly w * 4, so source and target rows have the same length.
  bmp->SetWidth(w);
  bmp->SetHeight(h);
  bmp->SetFormat(BITMAP_32BIT);
  for (int r = 0; r < h; ++r) {
    uint8_t* row = nullptr;
    int pitch = 0;
    bmp->Lock(r, &row, &pitch);
    // Without memory Lock gives no row, and the caller then gets a bitmap that has a size but no
    // pixels.
    if (row) {
      if (pixels) std::memcpy(row, pixels + size_t(r) * size_t(w) * 4, size_t(w) * 4);
      else std::memset(row, 0, size_t(w) * 4);
    }
    bmp->Unlock(0);
  }
  return bmp;
}

TBitmap* BitmapLoader::CreateBitmap(int index) {
  if (index < 0 || index >= imageCount || !block) return nullptr;
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(blockSize));
  if (!copy) return nullptr;
  // Each bitmap gets its own block, so changing or deleting one affects neither the loader nor the
  // others.
  std::memcpy(copy, block, blockSize);
  TBitmap* bitmap = new TBitmap();
  if (!bitmap->Attach(copy, blockSize)) {
    // Attach has already freed the copy, so only the bitmap object is left to delete.
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}
