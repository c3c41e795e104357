// Recorded batches: primitives kept as plain triangle, line and point lists of 36-byte 3D
// vertices (GRVertex3D, gr_batch.h) instead of being drawn, so that a model can draw them
// again and again. Strips and fans become lists as they are recorded; each list is
// uploaded once into a static device vertex buffer, kept until the batch is recoloured or
// its buffers are freed, and drawn with one call. Main thread only.
#pragma once
#include <cstdint>

struct D3DTexture;
struct GRVertex3D;
struct GRVertexBuffer;

class RecordedBatch {
public:
  // Colour 1: the vertices carry their own colours and are never recoloured.
  static constexpr uint32_t kOwnColours = 1;

  // One primitive list: its vertices and the device buffer made from them.
  struct List {
    GRVertex3D* vertices = nullptr;
    GRVertexBuffer* buffer = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
  };

  RecordedBatch() = default;
  ~RecordedBatch() { Destroy(); }
  RecordedBatch(const RecordedBatch&) = delete;
  RecordedBatch& operator=(const RecordedBatch&) = delete;

  // Appends a primitive (1 point list, 2 line list, 3 line strip, 4 triangle list,
  // 5 triangle strip, 6 triangle fan; anything else counts as points) of `n` vertices.
  void Add(int primitive, int32_t n, const GRVertex3D* vertices);
  // Room for `k` more vertices at the end of the list, which then counts them; -1 shrinks
  // the list's memory to its count. Answers where the k new vertices go.
  static GRVertex3D* Grow(List& list, int32_t k);
  // Vertices recorded in the batch colour take `colour` (bit 0 cleared); the device
  // buffers are dropped. Nothing for a batch of kOwnColours.
  void SetColour(uint32_t colour);
  // Releases the three device buffers; the next Draw makes them again.
  void FreeBuffers();
  // FreeBuffers, then frees the vertex lists.
  void Destroy();
  // Draws the three lists (triangles, lines, points), each through its device buffer.
  void Draw();

  RecordedBatch* next = nullptr;
  RecordedBatch* previous = nullptr;
  uint32_t colour = 0;
  D3DTexture* texture = nullptr;
  List triangles, lines, points;
};
