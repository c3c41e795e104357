// CBitmap32: a plain 32-bit image (u32 words, rows from the top, no padding) with the
// editing operations the resource code needs. Made from a `TBitmap` it keeps that
// bitmap's byte order (decoded images: bytes red, green, blue, alpha, which is what a
// texture upload takes as RGBA8); the colour and gradient makers write 0xAARRGGBB words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class TBitmap;

class CBitmap32 {
public:
  struct Rect {
    int left, top, right, bottom;
  };
  struct Data {
    int byteSize;
    const uint32_t* pixels;
  };

  CBitmap32() = default;  // invalid, empty
  virtual ~CBitmap32() = default;
  CBitmap32(const CBitmap32&) = default;             // CBitmap32_Copy
  CBitmap32& operator=(const CBitmap32&) = default;
  CBitmap32(CBitmap32&&) = default;
  CBitmap32& operator=(CBitmap32&&) = default;

  // Every pixel 0xFF000000 | the colour's red, green, blue (0x00BBGGRR -> 0xFFRRGGBB);
  // sizes below 1 become 1.
  static CBitmap32 CBitmap32_Colour(int width, int height, uint32_t colour);
  // Kinds: 0 horizontal, 1 vertical, 2 rectangle, 3 ellipse, 4 double horizontal,
  // 5 double vertical; any other kind leaves opaque black.
  static CBitmap32 CBitmap32_Gradient(int width, int height, uint32_t colour1, uint32_t colour2, int kind);
  // From a 24- or 32-bit TBitmap, alpha forced to 255; invalid for other formats.
  static CBitmap32 CBitmap32_Opaque(const TBitmap* bitmap, bool removeBackground, bool smooth);
  // From a 32-bit TBitmap, alpha kept; invalid otherwise.
  static CBitmap32 CBitmap32_Alpha(const TBitmap* bitmap, bool removeBackground, bool smooth);
  static CBitmap32 CBitmap32_FromBitmap(const TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
  // Invalid unless `other` is valid and holds the whole rectangle.
  static CBitmap32 CBitmap32_Crop(const CBitmap32& other, int x, int y, int width, int height);
  // Wraps a copy of width * height words (for decoded images: bytes R, G, B, A).
  static CBitmap32 CBitmap32_Pixels(const void* pixels, int width, int height);

  void Assign(const CBitmap32& other) { *this = other; }

  bool IsValid() const { return valid; }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  Data GetData() const { return {byteSize, pixels.empty() ? nullptr : pixels.data()}; }
  // The pixels as bytes, row by row, 4 per pixel (null when invalid).
  const uint8_t* Bytes() const { return pixels.empty() ? nullptr : reinterpret_cast<const uint8_t*>(pixels.data()); }
  uint32_t GetPixel(int x, int y) const { return pixels[size_t(y) * width + x]; }
  void SetPixel(int x, int y, uint32_t word) { pixels[size_t(y) * width + x] = word; }

  // {left, top, right, bottom} of the pixels whose alpha is not 0; {w-1, h-1, 0, 0}
  // when there are none; all 0 for an invalid bitmap.
  Rect GetOpaqueBounds() const;
  // A new 32-bit TBitmap of the same pixels (the caller deletes it); null when invalid.
  TBitmap* CreateTBitmap() const;
  // Over the common area: alpha := min(alpha, (sum of the other's three colour bytes) / 3).
  void SetAlphaFrom(const CBitmap32& other);
  // Nearest-pixel resampling.
  void Stretch(int newWidth, int newHeight);
  // The bottom-left pixel's colour becomes transparent everywhere, then BleedTransparent.
  void RemoveBackground();
  // Transparent pixels take the colour of their first opaque neighbour (left, right,
  // up, down) so filtering at the edges does not pull in the key colour.
  void BleedTransparent();
  // Every opaque-enough neighbour of a transparent pixel loses 0x20 of alpha per
  // transparent neighbour.
  void SmoothEdges();

private:
  void Init(int w, int h, uint32_t fill);
  void ApplyOptions(bool removeBackground, bool smooth);

  bool valid = false;
  int width = 0;
  int height = 0;
  int byteSize = 0;
  std::vector<uint32_t> pixels;
};
