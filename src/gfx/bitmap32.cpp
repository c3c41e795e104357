// CBitmap32: 32-bit CPU images and their editing operations.
#include "gfx/bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/bitmap.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;
constexpr uint32_t kColourMask = 0x00FFFFFFu;

// Reads the top byte, where alpha sits whichever of the two colour orders the lower three bytes
// use.
uint32_t Alpha(uint32_t p) { return p >> 24; }

// Colour 0x00BBGGRR at parameter t between c1 and c2, as an opaque 0xFFRRGGBB word.
uint32_t Blend(uint32_t c1, uint32_t c2, double t) {
  // Mixes one channel and rounds to the nearest integer. From black to red (0x000000FF) at t =
  // 0.5, the red byte is 127.5, rounds to 128, and the result is 0xFF800000.
  auto ch = [&](int shift) {
    double a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
    long v = std::lround(a * (1.0 - t) + b * t);
    return uint32_t(std::clamp(v, 0L, 255L));
  };
  uint32_t r = ch(0), g = ch(8), b = ch(16);
  return kAlphaMask | r << 16 | g << 8 | b;
}

// t of the "distance from the nearest edge" kinds; a divisor of 0 (a 1-pixel image)
// keeps the first colour.
double Ratio(int num, int div) { return div > 0 ? double(num) / double(div) : 0.0; }

// Is the centre of pixel (x, y) inside the ellipse inscribed in the image shrunk by k
// pixels on every side?
bool InEllipse(int x, int y, int w, int h, int k) {
  // A 4 x 4 image with k = 0 has radii of 2. Pixel (0, 0) gives 0.5625 + 0.5625 = 1.125 and is
  // outside, while (1, 0) gives 0.0625 + 0.5625 = 0.625 and is inside.
  double rx = (w - 2.0 * k) / 2.0, ry = (h - 2.0 * k) / 2.0;
  if (rx <= 0 || ry <= 0) return false;
  double dx = (x + 0.5 - w / 2.0) / rx, dy = (y + 0.5 - h / 2.0) / ry;
  return dx * dx + dy * dy <= 1.0;
}

}  // namespace

// A size that is not positive or is over the limit resets the object to the invalid, empty state,
// so callers test `valid` before touching pixels.
void CBitmap32::Init(int w, int h, uint32_t fill) {
  if (w <= 0 || h <= 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) {
    *this = CBitmap32();
    return;
  }
  valid = true;
  width = w;
  height = h;
  // The side limit keeps this within an int: 16384 * 16384 * 4 is 2^30.
  byteSize = w * h * 4;
  pixels.assign(size_t(w) * size_t(h), fill);
}

// Background removal has to come first. SmoothEdges works outwards from pixels with alpha 0, and
// an image just made opaque has none until the key colour is cleared.
void CBitmap32::ApplyOptions(bool removeBackground, bool smooth) {
  if (!valid) return;
  if (removeBackground) RemoveBackground();
  if (smooth) SmoothEdges();
}

CBitmap32 CBitmap32::CBitmap32_Colour(int w, int h, uint32_t colour) {
  CBitmap32 b;
  // Red and blue trade places while green stays put: 0x00112233 becomes 0xFF332211.
  uint32_t word = kAlphaMask | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
  b.Init(std::max(w, 1), std::max(h, 1), word);
  return b;
}

CBitmap32 CBitmap32::CBitmap32_Gradient(int w, int h, uint32_t c1, uint32_t c2, int kind) {
  CBitmap32 b;
  w = std::max(w, 1);
  h = std::max(h, 1);
  // The opaque black fill is what remains for an unknown kind, whose pixels the loop skips.
  b.Init(w, h, kAlphaMask);
  if (!b.valid) return b;
  int half = std::min(w, h) / 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double t;
      switch (kind) {
        // The far edge stops just short of the second colour: at w = 4 the columns get t = 0,
        // 0.25, 0.5 and 0.75.
        case 0: t = double(x) / w; break;
        case 1: t = double(y) / h; break;
        // A 5 x 5 image has half = 2 and its centre is 2 pixels from the edge, so t reaches 1. In
        // a 4 x 4 image the largest distance is 1 and t ends at 0.5.
        case 2: t = Ratio(std::min({x, w - 1 - x, y, h - 1 - y}), half); break;
        case 3: {
          // The rings are nested, so a pixel ends with the colour of the innermost ring
          // that holds it: the largest k found by bisection instead of repainting the
          // whole image once per ring.
          if (half == 0 || !InEllipse(x, y, w, h, 0)) {
            t = 0.0;
            break;
          }
          int lo = 0, hi = half - 1;
          while (lo < hi) {
            // Ring `lo` is known to hold the pixel throughout. Rounding up matters: with lo = 0
            // and hi = 1, rounding down would give mid = 0 and the loop would never end.
            int mid = (lo + hi + 1) / 2;
            if (InEllipse(x, y, w, h, mid)) lo = mid; else hi = mid - 1;
          }
          t = Ratio(lo, half);
          break;
        }
        case 4: t = Ratio(std::min(x, w - 1 - x), w / 2); break;
        case 5: t = Ratio(std::min(y, h - 1 - y), h / 2); break;
        default: continue;
      }
      b.pixels[size_t(y) * w + x] = Blend(c1, c2, t);
    }
  }
  return b;
}

// Builds each word from bytes p[0] to p[2] in place, so the source's colour order is kept and only
// alpha is replaced.
CBitmap32 CBitmap32::CBitmap32_Opaque(const TBitmap* src, bool removeBackground, bool smooth) {
  CBitmap32 b;
  if (!src || !src->Pixels()) return b;
  int fmt = src->GetFormat();
  if (fmt != BITMAP_24BIT && fmt != BITMAP_32BIT) return b;
  b.Init(src->GetWidth(), src->GetHeight(), 0);
  if (!b.valid) return b;
  int step = fmt == BITMAP_24BIT ? 3 : 4;
  for (int y = 0; y < b.height; ++y) {
    // Rows are found by the source's pitch, since 24-bit rows are padded: 3 pixels take 9 bytes
    // but the next row starts 12 bytes on.
    const uint8_t* row = src->Pixels() + size_t(y) * src->Pitch();
    uint32_t* out = &b.pixels[size_t(y) * b.width];
    for (int x = 0; x < b.width; ++x) {
      const uint8_t* p = row + size_t(x) * step;
      out[x] = kAlphaMask | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  }
  b.ApplyOptions(removeBackground, smooth);
  return b;
}

CBitmap32 CBitmap32::CBitmap32_Alpha(const TBitmap* src, bool removeBackground, bool smooth) {
  CBitmap32 b;
  if (!src || !src->Pixels() || src->GetFormat() != BITMAP_32BIT) return b;
  b.Init(src->GetWidth(), src->GetHeight(), 0);
  if (!b.valid) return b;
  // Copying row by row drops the source's pitch; the rows here are packed.
  for (int y = 0; y < b.height; ++y)
    std::memcpy(&b.pixels[size_t(y) * b.width], src->Pixels() + size_t(y) * src->Pitch(), size_t(b.width) * 4);
  b.ApplyOptions(removeBackground, smooth);
  return b;
}

CBitmap32 CBitmap32::CBitmap32_FromBitmap(const TBitmap* src, bool removeBackground, bool smooth, bool keepAlpha) {
  return keepAlpha ? CBitmap32_Alpha(src, removeBackground, smooth) : CBitmap32_Opaque(src, removeBackground, smooth);
}

CBitmap32 CBitmap32::CBitmap32_Crop(const CBitmap32& other, int x, int y, int w, int h) {
  CBitmap32 b;
  // The sums are made in 64 bits so that a huge x or y cannot overflow and pass the test. A
  // rectangle that passes lies within a valid image, so Init below cannot reject its size.
  if (!other.valid || x < 0 || y < 0 || w <= 0 || h <= 0 || int64_t(x) + w > other.width ||
      int64_t(y) + h > other.height)
    return b;
  b.Init(w, h, 0);
  for (int row = 0; row < h; ++row)
    std::memcpy(&b.pixels[size_t(row) * w], &other.pixels[size_t(y + row) * other.width + x], size_t(w) * 4);
  return b;
}

// The caller must supply w * h * 4 readable bytes, as the length of `src` cannot be checked here.
CBitmap32 CBitmap32::CBitmap32_Pixels(const void* src, int w, int h) {
  CBitmap32 b;
  if (!src) return b;
  b.Init(w, h, 0);
  if (b.valid) std::memcpy(b.pixels.data(), src, size_t(b.byteSize));
  return b;
}

CBitmap32::Rect CBitmap32::GetOpaqueBounds() const {
  if (!valid) return {0, 0, 0, 0};
  // Starts inside out so that the first visible pixel sets all four sides. Right and bottom are
  // inclusive: a lone pixel at (2, 3) gives {2, 3, 2, 3}.
  Rect r{width - 1, height - 1, 0, 0};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (Alpha(pixels[size_t(y) * width + x]) == 0) continue;
      r.left = std::min(r.left, x);
      r.top = std::min(r.top, y);
      r.right = std::max(r.right, x);
      r.bottom = std::max(r.bottom, y);
    }
  }
  return r;
}

TBitmap* CBitmap32::CreateTBitmap() const {
  if (!valid) return nullptr;
  TBitmap* t = new TBitmap();
  // Format and size go in before Lock, which allocates the block from them.
  t->SetFormat(BITMAP_32BIT);
  t->SetWidth(width);
  t->SetHeight(height);
  uint8_t* row = nullptr;
  int pitch = 0;
  uint8_t* dst = t->Lock(0, &row, &pitch);
  if (!dst) {
    delete t;
    return nullptr;
  }
  // One running index covers the whole image because a 32-bit row of width * 4 bytes needs no
  // padding.
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint32_t v = pixels[i];
    dst[i * 4 + 0] = uint8_t(v);
    dst[i * 4 + 1] = uint8_t(v >> 8);
    dst[i * 4 + 2] = uint8_t(v >> 16);
    dst[i * 4 + 3] = uint8_t(v >> 24);
  }
  t->Unlock(0);
  return t;
}

void CBitmap32::SetAlphaFrom(const CBitmap32& other) {
  if (!valid || !other.valid) return;
  int w = std::min(width, other.width), h = std::min(height, other.height);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t o = other.pixels[size_t(y) * other.width + x];
      // The other image acts as a grey mask and its own alpha is ignored. Colour bytes 30, 60 and
      // 90 give 60, so alpha 255 drops to 60 while alpha 40 stays: a mask never makes a pixel more
      // opaque.
      uint32_t grey = ((o & 0xFF) + (o >> 8 & 0xFF) + (o >> 16 & 0xFF)) / 3;
      uint32_t& p = pixels[size_t(y) * width + x];
      uint32_t a = std::min(Alpha(p), grey);
      p = (p & kColourMask) | a << 24;
    }
  }
}

void CBitmap32::Stretch(int newWidth, int newHeight) {
  if (!valid || (newWidth == width && newHeight == height)) return;
  // An unusable size leaves the image as it was, rather than making it invalid.
  if (newWidth <= 0 || newHeight <= 0 || newWidth > kMaxBitmapSide || newHeight > kMaxBitmapSide) return;
  std::vector<uint32_t> out(size_t(newWidth) * size_t(newHeight));
  for (int y = 0; y < newHeight; ++y) {
    int sy = int(int64_t(y) * height / newHeight);
    for (int x = 0; x < newWidth; ++x) {
      // Rounds down, so sx stays below the old width. Going from 4 to 2 columns picks 0 and 2;
      // going from 2 to 4 picks 0, 0, 1, 1.
      int sx = int(int64_t(x) * width / newWidth);
      out[size_t(y) * newWidth + x] = pixels[size_t(sy) * width + sx];
    }
  }
  pixels.swap(out);
  width = newWidth;
  height = newHeight;
  byteSize = newWidth * newHeight * 4;
}

void CBitmap32::RemoveBackground() {
  if (!valid) return;
  // The key leaves out alpha, and matching pixels are cleared wherever they lie, not just where
  // they touch the border.
  uint32_t key = pixels[size_t(height - 1) * width] & kColourMask;
  for (uint32_t& p : pixels)
    if ((p & kColourMask) == key) p &= kColourMask;
  BleedTransparent();
}

// Colour spreads by one pixel only: a transparent pixel with no visible direct neighbour keeps its
// own colour.
void CBitmap32::BleedTransparent() {
  if (!valid) return;
  // A bled pixel keeps alpha 0, so it never feeds a later one: one pass in place sees
  // the same opaque neighbours as a copy would.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t& p = pixels[size_t(y) * width + x];
      if (Alpha(p) != 0) continue;
      const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
      for (int k = 0; k < 4; ++k) {
        int nx = x + dx[k], ny = y + dy[k];
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        uint32_t n = pixels[size_t(ny) * width + nx];
        if (Alpha(n) != 0) {
          // Masking keeps alpha at 0, so just the hidden colour changes.
          p = n & kColourMask;
          break;
        }
      }
    }
  }
}

// Each transparent pixel lowers the alpha of the 3 x 3 block around it. An opaque pixel on a
// straight edge touches three of them and goes from 255 to 159.
void CBitmap32::SmoothEdges() {
  if (!valid) return;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (Alpha(pixels[size_t(y) * width + x]) != 0) continue;
      for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
          uint32_t& n = pixels[size_t(ny) * width + nx];
          // Without the test, an alpha below 0x20 would wrap round to a high value. It also stops
          // a pixel that began at 255 at 31, so such a pixel never turns transparent during the
          // scan.
          if (Alpha(n) >= 0x20) n -= 0x20u << 24;
        }
      }
    }
  }
}
