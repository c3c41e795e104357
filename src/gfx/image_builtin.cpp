// The runner's built-in images, drawn by code the first time the table is asked for:
// particle shapes, the overlay font and two PNG pictures, laid out as the table the
// texture code reads (count, then {size, offset} pairs, images from offset 256 on
// 128-byte boundaries).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/console.h"
#include "gfx/image.h"

namespace {

constexpr int kShapeSize = 64;
constexpr int kFontWidth = 256;
constexpr int kFontHeight = 128;
constexpr int kFirstChar = 32;
constexpr int kLastChar = 136;
// Glyph cells in the font image: 32 per row, 8 by 10 texels, the glyph drawn at the
// cell's top-left plus (0, 1).
constexpr int kCellW = 8;
constexpr int kCellH = 10;
constexpr int kGlyphAdvance = 6;
constexpr int kGlyphHeight = 8;

// 5 by 8 glyphs for characters 32..136, one byte per row, bit 4 the leftmost column.
// 127..136 are never printed by the overlay and show a hollow box.
const uint8_t kGlyphRows[kLastChar - kFirstChar + 1][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // ' '
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04, 0x00},  // '!'
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00},  // '"'
    {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A, 0x00},  // '#'
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04, 0x00},  // '$'
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03, 0x00},  // '%'
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D, 0x00},  // '&'
    {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00},  // "'"
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02, 0x00},  // '('
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08, 0x00},  // ')'
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00, 0x00},  // '*'
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00, 0x00},  // '+'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x08},  // ','
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00},  // '-'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x00},  // '.'
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00, 0x00},  // '/'
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E, 0x00},  // '0'
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00},  // '1'
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F, 0x00},  // '2'
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E, 0x00},  // '3'
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02, 0x00},  // '4'
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E, 0x00},  // '5'
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E, 0x00},  // '6'
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08, 0x00},  // '7'
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E, 0x00},  // '8'
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C, 0x00},  // '9'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00, 0x00},  // ':'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x04, 0x08},  // ';'
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02, 0x00},  // '<'
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00, 0x00},  // '='
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08, 0x00},  // '>'
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04, 0x00},  // '?'
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E, 0x00},  // '@'
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x00},  // 'A'
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E, 0x00},  // 'B'
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E, 0x00},  // 'C'
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C, 0x00},  // 'D'
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F, 0x00},  // 'E'
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10, 0x00},  // 'F'
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F, 0x00},  // 'G'
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x00},  // 'H'
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00},  // 'I'
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C, 0x00},  // 'J'
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11, 0x00},  // 'K'
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F, 0x00},  // 'L'
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11, 0x00},  // 'M'
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x00},  // 'N'
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E, 0x00},  // 'O'
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10, 0x00},  // 'P'
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D, 0x00},  // 'Q'
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11, 0x00},  // 'R'
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E, 0x00},  // 'S'
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00},  // 'T'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E, 0x00},  // 'U'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04, 0x00},  // 'V'
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A, 0x00},  // 'W'
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11, 0x00},  // 'X'
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04, 0x00},  // 'Y'
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F, 0x00},  // 'Z'
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E, 0x00},  // '['
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x00},  // 'backslash'
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E, 0x00},  // ']'
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00},  // '^'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},  // '_'
    {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00},  // '`'
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F, 0x00},  // 'a'
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E, 0x00},  // 'b'
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E, 0x00},  // 'c'
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F, 0x00},  // 'd'
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E, 0x00},  // 'e'
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08, 0x00},  // 'f'
    {0x00, 0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // 'g'
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11, 0x00},  // 'h'
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E, 0x00},  // 'i'
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x02, 0x12, 0x0C},  // 'j'
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12, 0x00},  // 'k'
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00},  // 'l'
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11, 0x00},  // 'm'
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11, 0x00},  // 'n'
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E, 0x00},  // 'o'
    {0x00, 0x00, 0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10},  // 'p'
    {0x00, 0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x01},  // 'q'
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10, 0x00},  // 'r'
    {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E, 0x00},  // 's'
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06, 0x00},  // 't'
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D, 0x00},  // 'u'
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04, 0x00},  // 'v'
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A, 0x00},  // 'w'
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x00},  // 'x'
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // 'y'
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F, 0x00},  // 'z'
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02, 0x00},  // '{'
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00},  // '|'
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08, 0x00},  // '}'
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00, 0x00},  // '~'
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 127
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 128
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 129
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 130
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 131
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 132
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 133
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 134
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 135
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00},  // 136
};

// ---- drawing helpers --------------------------------------------------------------------------

// An RGBA image being drawn (white by default; shapes carry their form in alpha).
struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0) {}
  uint8_t* at(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
};

// A white shape whose coverage at (x, y) (pixel-centre coordinates relative to the
// image centre, in pixels) is f; 4 x 4 samples per pixel smooth the edges.
void DrawShape(Canvas& c, const std::function<float(float, float)>& f) {
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      float sum = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          sum += std::clamp(f(x + (sx + 0.5f) / 4 - c.w / 2.0f, y + (sy + 0.5f) / 4 - c.h / 2.0f), 0.0f, 1.0f);
      uint8_t* p = c.at(x, y);
      p[0] = p[1] = p[2] = 0xFF;
      p[3] = uint8_t(std::lround(sum / 16 * 255));
    }
  }
}

// Smooth value noise on an integer lattice: the same numbers on every machine.
float Hash(int x, int y, int seed) {
  uint32_t n = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  n = (n ^ (n >> 13)) * 1274126177u;
  return float((n ^ (n >> 16)) & 0xFFFF) / 65535.0f;
}

float Noise(float x, float y, int seed) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float Fractal(float x, float y, int seed) {
  return 0.5f * Noise(x / 16, y / 16, seed) + 0.3f * Noise(x / 8, y / 8, seed + 1) + 0.2f * Noise(x / 4, y / 4, seed + 2);
}

float Len(float x, float y) { return std::sqrt(x * x + y * y); }

// Distance from (x, y) to the segment from the origin to (ex, ey).
float SegmentDistance(float x, float y, float ex, float ey) {
  float t = std::clamp((x * ex + y * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
  return Len(x - ex * t, y - ey * t);
}

// Inside a regular star polygon with `points` tips of radius outer and valleys of
// radius inner (even-odd rule over its 2 * points edges).
bool InStar(float x, float y, int points, float outer, float inner, float turn) {
  float vx[32], vy[32];
  int n = std::min(points * 2, 32);
  for (int k = 0; k < n; ++k) {
    float a = turn + k * 3.1415927f / points, r = (k % 2) ? inner : outer;
    vx[k] = r * std::cos(a);
    vy[k] = r * std::sin(a);
  }
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    if ((vy[i] > y) != (vy[j] > y) && x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i]) inside = !inside;
  }
  return inside;
}

// The particle shapes, in shape order (pixel, disk, square, line, star, circle, ring,
// sphere, flare, spark, explosion, cloud, smoke, snow).
float ShapeCoverage(int shape, float x, float y) {
  float r = Len(x, y);
  switch (shape) {
    case 0: return std::max(std::fabs(x), std::fabs(y)) <= 2.0f ? 1.0f : 0.0f;  // pixel
    case 1: return r <= 30.0f ? 1.0f : 0.0f;                                     // disk
    case 2: return std::max(std::fabs(x), std::fabs(y)) <= 24.0f ? 1.0f : 0.0f;  // square
    case 3: return std::fabs(y) <= 2.0f && std::fabs(x) <= 30.0f ? 1.0f : 0.0f;  // line
    case 4: return InStar(x, y, 5, 30.0f, 12.0f, -1.5707963f) ? 1.0f : 0.0f;     // star
    case 5: return std::fabs(r - 27.0f) <= 2.0f ? 1.0f : 0.0f;                   // circle
    case 6: return std::exp(-(r - 22.0f) * (r - 22.0f) / 18.0f);                 // ring
    case 7: return r < 31.0f ? std::sqrt(1.0f - r * r / (31.0f * 31.0f)) : 0.0f; // sphere
    case 8: {                                                                    // flare
      float core = std::exp(-r * r / 60.0f);
      float rays = std::max(std::exp(-y * y / 1.5f), std::exp(-x * x / 1.5f)) * std::max(0.0f, 1.0f - r / 31.0f);
      return std::max(core, rays);
    }
    case 9: return InStar(x, y, 4, 30.0f, 4.0f, 0.0f) ? std::max(0.25f, 1.0f - r / 30.0f) : 0.0f;  // spark
    case 10: {                                                                   // explosion
      float edge = 18.0f + 14.0f * Fractal(std::atan2(y, x) * 20.0f, 0, 7);
      return r <= edge ? std::min(1.0f, 0.35f + 0.65f * Fractal(x + 32, y + 32, 11)) : 0.0f;
    }
    case 11: {                                                                   // cloud
      float fall = std::max(0.0f, 1.0f - r / 31.0f);
      return std::min(1.0f, fall * 1.6f * Fractal(x + 32, y + 32, 23));
    }
    case 12: {                                                                   // smoke
      float fall = std::exp(-r * r / 300.0f);
      return fall * (0.4f + 0.6f * Fractal(x + 32, y + 32, 37));
    }
    case 13: {                                                                   // snow
      float d = 1e9f;
      for (int k = 0; k < 6; ++k) {
        float a = k * 1.0471976f, ca = std::cos(a), sa = std::sin(a);
        d = std::min(d, SegmentDistance(x, y, 28 * ca, 28 * sa));
        // A pair of short barbs on each arm.
        float bx = 16 * ca, by = 16 * sa;
        for (int s = -1; s <= 1; s += 2) {
          float b = a + s * 0.785398f;
          d = std::min(d, SegmentDistance(x - bx, y - by, 8 * std::cos(b), 8 * std::sin(b)));
        }
      }
      return d <= 1.6f ? 1.0f : 0.0f;
    }
  }
  return 1.0f;
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> RawBlock(const Canvas& c) {
  std::vector<uint8_t> out(16 + c.px.size());
  const uint32_t head[4] = {0x20574152u /* "RAW " */, uint32_t(c.w), uint32_t(c.h), 0 /* 32-bit pixels */};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) out[size_t(i) * 4 + b] = uint8_t(head[i] >> (8 * b));
  std::memcpy(out.data() + 16, c.px.data(), c.px.size());
  return out;
}

void DrawGlyph(Canvas& c, int ch, int x0, int y0, int scale, const uint8_t rgba[4]) {
  if (ch < kFirstChar || ch > kLastChar) return;
  const uint8_t* rows = kGlyphRows[ch - kFirstChar];
  for (int gy = 0; gy < 8; ++gy)
    for (int gx = 0; gx < 5; ++gx) {
      if (!(rows[gy] & (0x10 >> gx))) continue;
      for (int sy = 0; sy < scale; ++sy)
        for (int sx = 0; sx < scale; ++sx) {
          int x = x0 + gx * scale + sx, y = y0 + gy * scale + sy;
          if (x >= 0 && y >= 0 && x < c.w && y < c.h) std::memcpy(c.at(x, y), rgba, 4);
        }
    }
}

Canvas FontImage() {
  Canvas c(kFontWidth, kFontHeight);
  const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  for (int ch = kFirstChar; ch <= kLastChar; ++ch) {
    BuiltinGlyph g = BuiltinImage_FontGlyph(ch);
    DrawGlyph(c, ch, g.u, g.v, 1, white);
  }
  return c;
}

// A soft white glow (entry 16).
Canvas GlowImage() {
  Canvas c(128, 128);
  DrawShape(c, [](float x, float y) { return std::exp(-(x * x + y * y) / 800.0f); });
  return c;
}

// The splash (entry 17): a night-blue field, a folded light in the middle and the
// runner's name under it.
Canvas SplashImage() {
  Canvas c(640, 360);
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      float dx = x + 0.5f - 320, dy = y + 0.5f - 150;
      float glow = std::exp(-(dx * dx + dy * dy) / 9000.0f);
      // Two overlapping diamonds, the "fold".
      float d1 = std::fabs(dx - 18) / 70 + std::fabs(dy) / 90;
      float d2 = std::fabs(dx + 18) / 70 + std::fabs(dy) / 90;
      float fold = (d1 <= 1.0f ? 0.45f : 0.0f) + (d2 <= 1.0f ? 0.45f : 0.0f);
      float v = std::min(1.0f, 0.6f * glow + fold * (1.0f - 0.5f * std::min(d1, d2)));
      uint8_t* p = c.at(x, y);
      p[0] = uint8_t(std::lround(12 + 200 * v));
      p[1] = uint8_t(std::lround(16 + 210 * v));
      p[2] = uint8_t(std::lround(40 + 215 * v));
      p[3] = 0xFF;
    }
  }
  const char* name = "VEXA RUNNER";
  int scale = 4, width = int(std::strlen(name)) * kGlyphAdvance * scale;
  const uint8_t ink[4] = {0xE8, 0xEC, 0xFF, 0xFF};
  for (int i = 0; name[i]; ++i) DrawGlyph(c, name[i], (c.w - width) / 2 + i * kGlyphAdvance * scale, 282, scale, ink);
  return c;
}

std::vector<uint8_t> PngBlock(const Canvas& c) {
  std::vector<uint8_t> out;
  if (!PNG_Encode(c.px.data(), c.w, c.h, out)) DebugConsole->Output("BuiltinImage :: could not encode an image\n");
  return out;
}

std::vector<uint8_t> BuildRunnerTable() {
  std::vector<std::vector<uint8_t>> images;
  for (int i = 0; i < 15; ++i) {
    Canvas c(kShapeSize, kShapeSize);
    // Entry 0 is a plain opaque square; entries 1..14 are shapes 0..13.
    DrawShape(c, [i](float x, float y) { return i == 0 ? 1.0f : ShapeCoverage(i - 1, x, y); });
    images.push_back(RawBlock(c));
  }
  images.push_back(RawBlock(FontImage()));
  images.push_back(PngBlock(GlowImage()));
  images.push_back(PngBlock(SplashImage()));

  std::vector<uint8_t> table;
  AppendU32(table, uint32_t(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    AppendU32(table, 0);
    AppendU32(table, 0);
  }
  table.resize(256, 0);
  for (size_t i = 0; i < images.size(); ++i) {
    table.resize((table.size() + 127) & ~size_t(127), 0);
    uint32_t at = uint32_t(table.size()), size = uint32_t(images[i].size());
    std::memcpy(&table[4 + 8 * i], &size, 4);
    std::memcpy(&table[8 + 8 * i], &at, 4);
    table.insert(table.end(), images[i].begin(), images[i].end());
  }
  return table;
}

uint32_t Rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Which image table is current (main thread only).
struct ImageTableState {
  const uint8_t* table = nullptr;  // the current table (null: none set, or the runner's still pending)
  size_t end = 0;                  // one past the last image byte, from the table's start
  bool runnerPending = false;      // the runner's table is current but not drawn yet
  bool runnerDrawn = false;        // the runner's table has been drawn (built) at least once
};
ImageTableState g_images;

// The current table, the runner's drawn now when it is current but still pending.
const uint8_t* Table() {
  if (!g_images.table && g_images.runnerPending) {
    size_t size = 0;
    const uint8_t* table = BuiltinImage_RunnerTable(&size);
    BuiltinImage_SetTable(table, size);
  }
  return g_images.table;
}

}  // namespace

const uint8_t* BuiltinImage_RunnerTable(size_t* size) {
  static const std::vector<uint8_t> table = BuildRunnerTable();
  g_images.runnerDrawn = true;
  if (size) *size = table.size();
  return table.data();
}

void BuiltinImage_UseRunnerTable() {
  g_images.table = nullptr;
  g_images.end = 0;
  g_images.runnerPending = true;
}

bool BuiltinImage_RunnerTableDrawn() { return g_images.runnerDrawn; }

bool BuiltinImage_SetTable(const uint8_t* table, size_t size) {
  g_images.runnerPending = false;
  g_images.table = nullptr;
  g_images.end = 0;
  if (!table || size < 4) return false;
  uint32_t count = Rd32(table);
  if (count > (size - 4) / 8) return false;
  size_t end = 4 + size_t(count) * 8;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t bytes = Rd32(table + 4 + 8 * i), at = Rd32(table + 8 + 8 * i);
    if (at > size || bytes > size - at) return false;
    end = std::max(end, size_t(at) + bytes);
  }
  g_images.table = table;
  g_images.end = end;
  return true;
}

bool BuiltinImage_Get(int index, const uint8_t** data, int* size) {
  if (!Table() || index < 0 || uint32_t(index) >= Rd32(g_images.table)) return false;
  *size = int(Rd32(g_images.table + 4 + 8 * index));
  *data = g_images.table + Rd32(g_images.table + 8 + 8 * index);
  return true;
}

bool BuiltinImage_Contains(const void* p) {
  // The whole extent up to the end of the last image: a sum of the sizes alone would
  // stop short of the later images, whose textures would then free memory they do not
  // own.
  // A table not drawn yet holds nothing anything could point into.
  auto* b = static_cast<const uint8_t*>(p);
  return g_images.table && b >= g_images.table && b < g_images.table + g_images.end;
}

BuiltinGlyph BuiltinImage_FontGlyph(int ch) {
  if (ch < kFirstChar || ch > kLastChar) return {0, 0, 0, 0};
  int i = ch - kFirstChar;
  return {uint8_t((i % 32) * kCellW), uint8_t((i / 32) * kCellH + 1), kGlyphAdvance, kGlyphHeight};
}
