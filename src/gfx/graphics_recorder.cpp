// Recorded batches of 3D primitives. See graphics_recorder.h.
#include "gfx/graphics_recorder.h"

#include <cstring>

#include "core/memory.h"
#include "gfx/gr_batch.h"

namespace {

// Records primitives into three growable CPU lists and draws each from a device buffer built on
// demand. Add expands strips and fans through Grow and drops the buffer of the list it changed;
// DrawList uploads again when it finds none. The CPU vertices therefore stay the master copy, and
// whatever edits them must release the buffer.
constexpr int kVertexBytes = int(sizeof(GRVertex3D));

void Release(RecordedBatch::List& list) {
  if (!list.buffer) return;
  list.buffer->Release();
  delete list.buffer;
  list.buffer = nullptr;
}

void Recolour(RecordedBatch::List& list, uint32_t from, uint32_t to) {
  for (int32_t i = 0; i < list.count; ++i)
    if (list.vertices[i].colour == from) list.vertices[i].colour = to;
}

void DrawList(RecordedBatch::List& list, int primitive, D3DTexture* texture) {
  if (list.count <= 0) return;
  if (!list.buffer) {
    auto* vb = new GRVertexBuffer;
    if (!vb->Create(kVertexBytes, list.count, 0)) {
      // The list keeps a null buffer, so the next draw tries again.
      delete vb;
      return;
    }
    vb->Update(list.vertices, list.count * kVertexBytes);
    list.buffer = vb;
  }
  GR_DrawVertexBuffer(primitive, list.count, 0, kVertexBytes, texture, list.buffer);
}

}  // namespace

GRVertex3D* RecordedBatch::Grow(List& list, int32_t k) {
  if (k == -1) {
    if (list.capacity != list.count) {
      list.vertices = static_cast<GRVertex3D*>(VX_REALLOC(list.vertices, size_t(list.count) * kVertexBytes));
      list.capacity = list.count;
    }
    return nullptr;
  }
  if (k < 0) return nullptr;
  // Summed in 64 bits so that count + k cannot wrap. Capacity starts at the first k and then
  // doubles: 6 full vertices plus 3 more give 12.
  if (int64_t(list.count) + k > list.capacity) {
    int64_t capacity = list.capacity == 0 ? k : list.capacity;
    while (capacity < int64_t(list.count) + k) capacity *= 2;
    list.vertices = static_cast<GRVertex3D*>(VX_REALLOC(list.vertices, size_t(capacity) * kVertexBytes));
    list.capacity = int32_t(capacity);
  }
  // Valid only until the next Grow, whose reallocation may move the list.
  GRVertex3D* at = list.vertices + list.count;
  list.count += k;
  return at;
}

void RecordedBatch::Add(int primitive, int32_t n, const GRVertex3D* v) {
  if (n <= 0 || !v) return;
  // New vertices invalidate what the device buffers hold.
  switch (primitive) {
    case 2:
      std::memcpy(Grow(lines, n), v, size_t(n) * kVertexBytes);
      Release(lines);
      break;
    case 3: {
      if (n < 2) return;
      // Each neighbouring pair becomes a line: 5 vertices give 4 lines, 8 list vertices.
      GRVertex3D* out = Grow(lines, 2 * (n - 1));
      for (int32_t i = 0; i + 1 < n; ++i) {
        *out++ = v[i];
        *out++ = v[i + 1];
      }
      Release(lines);
      break;
    }
    case 4:
      std::memcpy(Grow(triangles, n), v, size_t(n) * kVertexBytes);
      Release(triangles);
      break;
    case 5: {
      if (n < 3) return;
      GRVertex3D* out = Grow(triangles, 3 * (n - 2));
      // Every odd triangle is turned round so all keep the winding of the first.
      for (int32_t i = 0; i + 2 < n; ++i) {
        // For i = 1 the order is v3, v2, v1.
        const bool odd = (i & 1) != 0;
        *out++ = v[odd ? i + 2 : i];
        *out++ = v[i + 1];
        *out++ = v[odd ? i : i + 2];
      }
      Release(triangles);
      break;
    }
    case 6: {
      if (n < 3) return;
      // Every triangle shares v[0]: 5 vertices give 3 triangles, 9 list vertices.
      GRVertex3D* out = Grow(triangles, 3 * (n - 2));
      for (int32_t i = 1; i + 1 < n; ++i) {
        *out++ = v[0];
        *out++ = v[i];
        *out++ = v[i + 1];
      }
      Release(triangles);
      break;
    }
    default:
      std::memcpy(Grow(points, n), v, size_t(n) * kVertexBytes);
      Release(points);
      break;
  }
}

void RecordedBatch::SetColour(uint32_t c) {
  if (colour & 1u) return;
  // Bit 0 marks kOwnColours; left set, it would block every later recolour.
  c &= ~1u;
  // Matches against the old batch colour, so the field is updated last. Vertices recorded in
  // another colour stay as they are.
  for (List* list : {&triangles, &lines, &points}) Recolour(*list, colour, c);
  FreeBuffers();
  colour = c;
}

void RecordedBatch::FreeBuffers() {
  Release(triangles);
  Release(lines);
  Release(points);
}

// Resetting each list to List{} clears the freed pointers, so the destructor can follow an
// explicit call. Colour, texture and links are kept.
void RecordedBatch::Destroy() {
  FreeBuffers();
  for (List* list : {&triangles, &lines, &points}) {
    VX_FREE(list->vertices);
    *list = List{};
  }
}

void RecordedBatch::Draw() {
  DrawList(triangles, PR_TRIANGLELIST, texture);
  DrawList(lines, PR_LINELIST, texture);
  DrawList(points, PR_POINTLIST, texture);
}
