// The legacy 3D immediate mode: one accumulator of up to 1000 36-byte vertices (position,
// normal, colour, texture coordinates) that the d3d_primitive_* and d3d_vertex_* builtins
// fill, and the ready-made shapes (block, cylinder, cone, ellipsoid, wall, floor) built
// through it. A full store is drawn and continued, so strips and fans of any length keep
// going. While a recorder is set (a 3D model being cached) primitives go into it instead
// of the batch.
//
// Colour mark: a vertex that takes the draw colour carries it with bit 0 cleared; a vertex
// given its own colour carries it with bit 0 set. A model's cache re-colours only the former.
// Main thread only.
#pragma once
#include <cstdint>

class RecordedBatch;
struct GRVertex3D;

constexpr int GR_3D_MAX_VERTICES = 1000;

// `kind`: 1 point list .. 6 triangle fan (pr_*); anything else draws nothing. `texture`: a
// texture id, -1 for none, or a texture-page entry handle; an unusable value raises the
// fatal "Illegal texture supplied." and the primitive draws nothing.
void GR_3D_PrimitiveBegin(int32_t kind, intptr_t texture);
// Submits the stored vertices (whole primitives only); the store keeps them.
void GR_3D_PrimitiveEnd();
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_VertexColour(float x, float y, float z, int32_t colour, float alpha);
void GR_3D_VertexTexture(float x, float y, float z, float u, float v);
void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha);
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha);
void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha);

// Shapes between two corners; `hrepeat` and `vrepeat` repeat the texture across and along.
// Each flushes the batch before and after and draws with texture repeat on, restoring the
// repeat setting afterwards. `steps` is clamped to 3..128.
struct GR3DBox { float x1, y1, z1, x2, y2, z2; };
void GR_3D_DrawBlock(const GR3DBox& box, intptr_t texture, float hrepeat, float vrepeat);
void GR_3D_DrawCylinder(const GR3DBox& box, intptr_t texture, float hrepeat, float vrepeat, bool closed, int32_t steps);
void GR_3D_DrawCone(const GR3DBox& box, intptr_t texture, float hrepeat, float vrepeat, bool closed, int32_t steps);
void GR_3D_DrawEllipsoid(const GR3DBox& box, intptr_t texture, float hrepeat, float vrepeat, int32_t steps);
void GR_3D_DrawWall(const GR3DBox& box, intptr_t texture, float hrepeat, float vrepeat);
void GR_3D_DrawFloor(const GR3DBox& box, intptr_t texture, float hrepeat, float vrepeat);

// While set, primitive ends hand their vertices to `batch` instead of drawing.
void GR_3D_SetRecorder(RecordedBatch* batch);
// The store as it is (tests).
int GR_3D_PrimitiveCount();
const GRVertex3D* GR_3D_PrimitiveVertices();
