// Vector sprites: pre-tessellated shapes (solid, gradient and bitmap fills, line meshes,
// anti-aliasing fringes) and a timeline whose frames place shapes with a matrix, a colour
// transform, a depth and a clip depth (a shape that masks the objects above it up to that
// depth). Coordinates are stored in twentieths of a pixel. The data block is read with
// every count, length and run checked against the bytes present and the mask size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr float kVectorScale = 0.05f;  // twentieths of a pixel to pixels

struct VectorFillStyle {
  int32_t type = 0;  // 1 solid, 2 gradient, 3 bitmap; else empty
  uint32_t colour = 0;
  int32_t gradientKind = 0;  // 0 linear, 1 radial
  int32_t pageEntry = -1;    // gradient drawn from a page entry of the sprite (version 8 on)
  float matrix[6] = {1, 0, 0, 0, 1, 0};  // a, c, tx, b, d, ty
  std::vector<uint8_t> ratios;
  std::vector<uint32_t> stopColours;
  int32_t texture = -1;  // the gradient's own texture
  int32_t bitmapSubKind = 0;
  int32_t bitmapItem = -1;  // item index of the bitmap, -1 none
};

struct VectorMesh {
  int32_t fill = -1, line = -1;
  std::vector<float> points;           // x, y pairs
  std::vector<uint16_t> triangles;
  std::vector<float> linePoints;
  std::vector<uint16_t> lineTriangles;
  std::vector<uint16_t> fillEdges;     // (inner vertex, fringe vertex) pairs
  std::vector<float> fringe;           // fringe offsets, x, y pairs
  std::vector<uint16_t> lineEdges;
  std::vector<float> lineFringe;
};

struct VectorSubshape {
  std::vector<VectorFillStyle> fills;
  std::vector<uint32_t> lineColours;
  std::vector<VectorMesh> meshes;
};

struct VectorItem {
  int32_t type = 0;  // 1 shape, 2 bitmap
  int32_t id = 0;
  std::vector<VectorSubshape> subshapes;
  int32_t bitmapKind = 0, width = 0, height = 0, pageEntry = -1;
  int32_t texture = -1;
  // Before format version 8 a bitmap carries its own data in three blocks (kept until
  // its texture is made).
  std::vector<uint8_t> blocks[3];
};

struct VectorObject {
  bool shown = false;
  int32_t item = 0, depth = 0, clipDepth = 0;
  int32_t multiply[4] = {256, 256, 256, 256};  // red, green, blue, alpha
  int32_t add[4] = {0, 0, 0, 0};
  float matrix[6] = {1, 0, 0, 0, 1, 0};
};

struct VectorFrame {
  float left = 0, right = 0, top = 0, bottom = 0;
  std::vector<VectorObject> objects;
};

struct VectorTimeline {
  int32_t frameCount = 0;
  float left = 0, right = 0, top = 0, bottom = 0;
  int32_t maskCount = 0, maskWidth = 0, maskHeight = 0;
  std::vector<VectorFrame> frames;
  std::vector<std::vector<uint8_t>> masks;  // unpacked, maskWidth x maskHeight bytes, 1 solid
};

struct VectorData {
  int32_t version = 4;
  std::vector<VectorItem> items;
  VectorTimeline timeline;
  bool hasTimeline = false;
  std::vector<uint8_t> jpegTables;
};

// Reads the block (size bytes); false with `why` when any count or length overruns the
// bytes or a mask's runs overrun its size.
bool Vector_Read(const uint8_t* block, size_t size, VectorData* out, const char** why);
// The gradient's colour word at ratio 0..255 (clamped).
uint32_t VectorGradient_Sample(const VectorFillStyle& gradient, int32_t ratio);
// Unpacks run-length mask data into width x height bytes; false when the runs overrun.
bool Vector_UnpackMask(const uint8_t* runs, size_t length, int32_t width, int32_t height, std::vector<uint8_t>* out);
// A bitmap's pixels (bytes red, green, blue, alpha, rows top to bottom) from its kind:
// 0 JPEG after the shared tables (as 1 without tables), 1 JPEG, 2 JPEG with a zlib alpha
// plane in the second block, 3 PNG, 4 GIF, 5 and 8 palette images (first block: byte
// indices, rows padded to 4 bytes; second: the 4-byte colours), 6, 7 and 9 raw pixels.
// *w, *h become the decoded size. False (no pixels) for other kinds, for a decoder
// failure and for blocks shorter than the size needs.
bool Vector_DecodeBitmap(int32_t kind, int32_t width, int32_t height, const std::vector<uint8_t> blocks[3],
                         const std::vector<uint8_t>& jpegTables, std::vector<uint8_t>* rgba, int32_t* w, int32_t* h);
// Makes the gradient and bitmap textures of the data.
void Vector_MakeTextures(VectorData* data);
void Vector_FreeTextures(VectorData* data);
// Whether (px, py) lies in a filled triangle of shape `id` placed by scale (k * xscale,
// k * yscale), rotation `angle` (degrees) and translation (x, y).
bool Vector_Collision(const VectorData& data, int32_t id, float x, float y, float angle, float xscale, float yscale,
                      float px, float py);
