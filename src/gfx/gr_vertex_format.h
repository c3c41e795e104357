// The game's vertex formats as the device sees them: the description the drawing builtins
// give of a format, and its device input elements. The batch and the device shaders both
// build input layouts from these.
#pragma once
#include "platform/gpu.h"

// A layout number with this bit set names one of the game's vertex formats.
constexpr int GR_VERTEX_FORMAT_BIT = 0x1000000;

// Vertex formats of the game, as the drawing builtins describe them.
struct GRVertexFormatInfo {
  int byteSize = 0;
  int elementMask = 0;        // 2 position, 4 colour, 8 normal, 16 texture coordinates
  int count = 0;
  struct Element { int offset, type, usage, usageIndex; } elements[16];
};
// Device element descriptions of a format; the count written (at most 16).
int GR_VertexFormat_BuildElements(const GRVertexFormatInfo& f, gpu::InputElement* out);
bool GR_VertexFormat_FixedFunctionOK(int elementMask);
