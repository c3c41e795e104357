// Vertex buffers: growable blocks of vertex memory that game code fills one element at a
// time in a vertex format (vertex_begin .. vertex_end) and submits as a primitive run
// through the vertex batch, or freezes into a device vertex buffer that is filled once
// and then only drawn. Indices are slots of one table; a deleted slot is reused.
//
// The element writers come in two sets: the checked set (start-up; argument count,
// buffer, open builder, element search by usage or type, out-of-order warnings) and the
// fast set of release mode (elements in strict sequence, no checks). Main thread only.
#pragma once
#include <cstdint>

class VertexFormat;
struct GRVertexBuffer;

struct VertexBuffer {
  uint8_t* data = nullptr;      // the vertex bytes; null once frozen
  uint32_t capacity = 0;        // bytes allocated for data
  uint32_t reserved = 0;
  uint32_t used = 0;            // checked: start of the vertex being written; fast: write position
  int32_t elementIndex = 0;     // fast writers: elements written of the current vertex
  int32_t elementCount = 0;     // fast writers: elements per vertex
  uint32_t writtenMask = 0;     // checked writers: elements written of the current vertex
  int32_t vertexCount = 0;      // complete vertices
  bool frozen = false;
  int32_t buildingFormat = -1;  // the format of an open vertex_begin, -1 when none is open
  int32_t format = -1;          // the format of the finished contents, -1 before
  int32_t buildingStride = 0;   // bytes per vertex of the building format
  GRVertexBuffer* device = nullptr;  // a frozen buffer's device buffer

  // Vertices of the finished contents that lie wholly in the bytes written.
  int32_t DrawableCount(int32_t stride) const;
};

// The record of slot `index`, or null.
VertexBuffer* VertexBuffer_Get(int32_t index);
// A new empty buffer with `capacity` bytes; its slot.
int32_t VertexBuffer_Create(uint32_t capacity);
// Draws the finished contents as primitive `kind` (1..6) with the texture value `texture`
// (a texture id, -1, or a texture-page entry handle; an unknown one is the fatal "Illegal
// texture supplied." and draws nothing). No checks of the buffer's state.
void VertexBuffer_Submit(VertexBuffer* vb, int32_t kind, intptr_t texture);
// Moves the finished contents into a device buffer and drops the CPU copy.
void VertexBuffer_Freeze(VertexBuffer* vb);

// Registers the vertex_* builtins (the end of the "Buffers.." step), writers checked.
void InitVertexBufferFunctions();
// The writers, vertex_submit and vertex_freeze run checked or fast from their next call.
void SetVertexWriterFunctions(bool checked);
// Shutdown: the device buffers of frozen vertex buffers go with the device.
void VertexBuffer_FreeDeviceBuffers();
// Shutdown: every vertex buffer.
void VertexBuffer_FreeAll();
