// Device input elements of the game's vertex formats. See gr_vertex_format.h.
#include "gfx/gr_vertex_format.h"

// Turns a format's element list into device input elements: each usage code picks a semantic, each
// type code a device format, and byte offsets pass through unchanged.
int GR_VertexFormat_BuildElements(const GRVertexFormatInfo& f, gpu::InputElement* out) {
  static const gpu::AttribFormat kType[] = {gpu::AttribFormat::Float1, gpu::AttribFormat::Float1, gpu::AttribFormat::Float2,
                                            gpu::AttribFormat::Float3, gpu::AttribFormat::Float4, gpu::AttribFormat::UNorm8x4,
                                            gpu::AttribFormat::UInt8x4};
  // Counted per semantic, not per usage code: usages 1 and 11 share Position, so a format holding
  // both gets Position 0 and Position 1. The element's own usageIndex is not read.
  int usageCount[16] = {};
  int n = 0;
  for (int i = 0; i < f.count && i < 16; ++i) {
    const auto& e = f.elements[i];
    gpu::Semantic sem;
    switch (e.usage) {
      case 1: case 11: sem = gpu::Semantic::Position; break;
      case 2: sem = gpu::Semantic::Color; break;
      case 3: sem = gpu::Semantic::Normal; break;
      case 4: sem = gpu::Semantic::TexCoord; break;
      case 5: sem = gpu::Semantic::BlendWeight; break;
      case 6: sem = gpu::Semantic::BlendIndices; break;
      case 8: sem = gpu::Semantic::Tangent; break;
      case 9: sem = gpu::Semantic::Binormal; break;
      default: continue;   // no attribute of the layer carries it
    }
    // Skipped before the count below, so a dropped element uses up no index.
    if (e.type < 1 || e.type > 6) continue;
    // The index runs per usage, in element order.
    int index = usageCount[int(sem)]++;
    out[n++] = {sem, uint8_t(index), kType[e.type], uint32_t(e.offset)};
  }
  return n;
}

// Needs both position (2) and colour (4): mask 22 passes, 18 fails.
bool GR_VertexFormat_FixedFunctionOK(int elementMask) { return (elementMask & 6) == 6; }
