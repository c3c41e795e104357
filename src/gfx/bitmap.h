// CPU bitmaps exchanged between the image decoders, the screen read-back and the
// resource code: `TBitmap` (behind `IBitmap`), a BMP-style block, and `BitmapLoader`
// (behind `IBitmapLoader`), which wraps decoded pixels and hands out `TBitmap`s.
//
// Bitmap block: a BMP file without its two "BM" bytes: a 12-byte file header
// {u32 file size, u32 reserved, u32 pixel offset} and a 40-byte information header
// {u32 40, i32 width, i32 height, u16 planes, u16 bits per pixel, u32 compression, ...}.
// Blocks made in memory are 52 bytes of header with the pixels at offset 52 from the
// block; blocks read from a BMP file keep the file's pixel offset (counted from the
// file's start, two more than the position in the block).
//
// 32-bit pixel byte order depends on the source: BMP data holds blue, green, red,
// alpha; decoded images and the read-back hold red, green, blue, alpha. Nothing here
// converts one into the other.
#pragma once
#include <cstddef>
#include <cstdint>

// Pixel formats by bits per pixel.
enum BitmapFormat {
  BITMAP_1BIT = 1,
  BITMAP_4BIT = 2,
  BITMAP_8BIT = 3,
  BITMAP_15BIT = 4,
  BITMAP_16BIT = 5,
  BITMAP_24BIT = 6,
  BITMAP_32BIT = 7,
};

constexpr int kBitmapHeaderBytes = 52;
// The largest width or height any image may have, the device's texture limit: sizes
// read from files are checked against it before anything is allocated.
constexpr int kMaxBitmapSide = 16384;

class IBitmap {
public:
  virtual ~IBitmap() = default;
  // Loads BMP file data (with its "BM"); anything malformed leaves the bitmap empty.
  virtual bool LoadBMP(const uint8_t* data, size_t size) = 0;
  virtual void SetWidth(int width) = 0;
  virtual int GetWidth() const = 0;
  virtual void SetHeight(int height) = 0;
  virtual int GetHeight() const = 0;
  virtual void SetFormat(int format) = 0;
  virtual int GetFormat() const = 0;
  // Makes sure pixels exist (allocating a zeroed block sized for width, height and
  // format when needed); *rowOut := the start of `row`, *pitchOut := bytes per row.
  // Returns the first row.
  virtual uint8_t* Lock(int row, uint8_t** rowOut, int* pitchOut) = 0;
  virtual void Unlock(int token) = 0;
  virtual void CopyFrom(const IBitmap* other) = 0;
  virtual void FreePixels() = 0;
  virtual uint32_t GetReserved() const = 0;
  // Takes ownership of a malloc'd block made in memory (pixel offset from the block).
  virtual bool Attach(uint8_t* block, size_t size) = 0;
};

class TBitmap : public IBitmap {
public:
  TBitmap() = default;  // TBitmap::Create: no block, format 7, 0 by 0
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  bool LoadBMP(const uint8_t* data, size_t size) override;
  void SetWidth(int width) override;
  int GetWidth() const override { return width; }
  void SetHeight(int height) override;
  int GetHeight() const override { return height; }
  void SetFormat(int format) override;
  int GetFormat() const override { return format; }
  uint8_t* Lock(int row, uint8_t** rowOut, int* pitchOut) override;
  void Unlock(int) override {}
  void CopyFrom(const IBitmap* other) override;
  void FreePixels() override;
  uint32_t GetReserved() const override { return reserved; }
  bool Attach(uint8_t* block, size_t size) override;

  // Read-only views for converters; null / 0 while there are no pixels.
  const uint8_t* Pixels() const { return pixels; }
  int Pitch() const { return pitch; }
  int ChangeCount() const { return changes; }
  const uint8_t* Block() const { return block; }
  size_t BlockSize() const { return blockSize; }

  // Bytes per row of a format at a width, padded to 4 as BMP rows are.
  static int PitchFor(int format, int width);
  // Format from bits per pixel (anything unknown is 32-bit).
  static int FormatFromBits(int bits);

private:
  void RecomputePitch();
  // Takes ownership of a malloc'd block whose pixels start pixelOffset bytes in.
  void Adopt(uint8_t* newBlock, size_t size, size_t pixelOffset, int w, int h, int fmt,
             int rowBytes);

  uint8_t* block = nullptr;   // owned, malloc'd
  uint32_t reserved = 0;
  uint8_t* pixels = nullptr;  // into block
  size_t blockSize = 0;
  int format = BITMAP_32BIT;
  int width = 0;
  int height = 0;
  int pitch = 0;
  int changes = -1;           // every size, format and pixel change adds 1
};

// A new w x h 32-bit bitmap holding `pixels` (rows of w * 4 bytes, no padding); all zero
// when `pixels` is null. The caller deletes it.
TBitmap* Bitmap_New32(const uint8_t* pixels, int w, int h);

class IBitmapLoader {
public:
  virtual ~IBitmapLoader() = default;
  virtual bool IsAnimated() const = 0;
  virtual int GetImageCount() const = 0;
  // A new bitmap the caller deletes; null for an index out of range.
  virtual TBitmap* CreateBitmap(int index) = 0;
};

class BitmapLoader : public IBitmapLoader {
public:
  // Wraps a copy of width * height 32-bit pixels (in the decoders' byte order).
  // Null when the size is not positive or too large.
  static BitmapLoader* Create(const void* pixels, int width, int height);
  ~BitmapLoader() override;

  bool IsAnimated() const override { return false; }
  int GetImageCount() const override { return imageCount; }
  TBitmap* CreateBitmap(int index) override;

private:
  BitmapLoader() = default;
  uint8_t* block = nullptr;
  size_t blockSize = 0;
  int imageCount = 1;
  [[maybe_unused]] int flag = 1;  // kept for the loader record's shape
};
