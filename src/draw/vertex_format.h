// Vertex formats: the layout of one vertex of a game's vertex buffers as an ordered list of
// elements (type and usage). Game code builds them with the vertex_format_* builtins; the
// vertex batch of the back end takes a format id in place of a stride and draws through
// the format's input layout (GfxServices.vertexFormat). Ids are the registry counter with
// bit 0x1000000 and are never handed out twice in a run. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

struct GRVertexFormatInfo;

// Element types: 1..4 one to four floats, 5 a colour (4 normalised bytes), 6 four bytes.
enum VertexElementType { VET_FLOAT1 = 1, VET_FLOAT2, VET_FLOAT3, VET_FLOAT4, VET_COLOUR, VET_UBYTE4 };
// Element usages of the fixed builders (vertex_format_add_custom accepts 1..14).
enum VertexElementUsage { VEU_POSITION = 1, VEU_COLOUR = 2, VEU_NORMAL = 3, VEU_TEXCOORD = 4 };

// Bytes of an element type; 0 for a type outside 1..6.
int32_t VertexElement_Size(int32_t type);

struct VertexElement {
  int32_t offset;  // bytes from the start of the vertex
  int32_t type;
  int32_t usage;
  uint32_t bit;    // the element's bit in the format's mask; 0 past 32 elements
};

class VertexFormat {
public:
  // Appends an element after the existing ones.
  void AddElement(int32_t type, int32_t usage, uint32_t bit);
  // Reverses the byte order of every 4-byte component of `n` vertices starting at `start`
  // of `data` (`size` bytes, negative: no limit). With `wrap` the vertices run on from the
  // start of the data past its end; nothing for a negative size then.
  void SwapEndian(uint8_t* data, int32_t n, int32_t start, int32_t size, bool wrap) const;
  int32_t ElementCount() const { return int32_t(elements.size()); }

  int32_t id = 0;            // 0 until vertex_format_end
  std::vector<VertexElement> elements;
  uint32_t bitMask = 0;      // the bits of all elements
  int32_t stride = 0;        // bytes per vertex
  uint32_t usageMask = 0;    // 1 << usage of all elements
};

// The format registered under `id`, or null.
VertexFormat* VertexFormat_Get(int32_t id);
// The back end's view of format `id` (at most 16 elements); false when none is registered.
bool VertexFormat_Describe(int32_t id, GRVertexFormatInfo* out);

// Registers the vertex_format_* builtins (the end of the "Shaders.." step).
void InitVertexFormatFunctions();
// Shutdown: the device side of every format (the frozen vertex buffers' device side goes
// with VertexBuffer_FreeDeviceBuffers, right after).
void VertexFormats_Free();
// Shutdown: every format, the format under construction and the id counter (a new run of
// the runner in the same process starts again from the first id).
void VertexFormatTable_Free();
