/*
 * Connects vertex formats, lights and vertex buffers to the tables through which the graphics and
 * file layers call up into this one.
 */
#include "draw/draw_service_rows.h"

#include "draw/lights.h"
#include "draw/vertex_buffer.h"
#include "draw/vertex_format.h"
#include "files/files_services.h"
#include "gfx/gfx_services.h"

namespace {

bool DescribeVertexBuffer(int32_t index, FilesVertexBuffer* out) {
  const VertexBuffer* vb = VertexBuffer_Get(index);
  if (!vb) return false;
  const VertexFormat* f = VertexFormat_Get(vb->format);
  *out = FilesVertexBuffer{};
  out->data = vb->data;
  out->frozen = vb->frozen;
  out->finished = vb->format != -1;
  out->vertexSize = f ? f->stride : 0;
  // Without a format there is no stride to count by, so the buffer's stored count is given.
  out->vertexCount = f ? vb->DrawableCount(f->stride) : vb->vertexCount;
  return true;
}

}  // namespace

void Draw_InstallServices() {
  // Each table is copied, changed and set back whole, which keeps the rows filled elsewhere.
  GfxServices g = Gfx_GetServices();
  g.vertexFormat = [](int id, GRVertexFormatInfo* out) { return VertexFormat_Describe(id, out); };
  g.lightingState = Lights_ShaderState;
  g.lightingSource = Lights_Source;
  Gfx_SetServices(g);
  FilesServices f = Files_GetServices();
  f.vertexBuffer = DescribeVertexBuffer;
  Files_SetServices(f);
}
