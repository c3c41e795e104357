// Vertex batching and submission. Callers reserve room for vertices in one CPU batch
// (GR_Batch_Alloc), write them in place, and consecutive requests that share primitive
// type, texture and layout with no state change between them become one draw. Flushing
// copies the vertices into a ring of dynamic device buffers and draws with the built-in
// shader pair of the layout (or the game's current shader). Fans and line strips join the
// batch as the triangle and line lists they draw as; a triangle strip draws alone. Also
// clears, and the world / view / projection matrices.
//
// Drawing a textured quad: t = GR_D3D_CreateTexture(w, h, 1, 0, 6) and
// GR_D3D_UpdateTexture(t, w, h, rgba) (gr_targets.h), then
// GR_Batch_Alloc(PR_TRIANGLELIST, t, 24, 6) and six {u, v, colour, x, y, z} vertices.
#pragma once
#include <cstdint>

#include "gfx/gr_vertex_format.h"
#include "platform/gpu.h"

struct D3DTexture;
struct Matrix;

enum GRPrimitive { PR_POINTLIST = 1, PR_LINELIST, PR_LINESTRIP, PR_TRIANGLELIST, PR_TRIANGLESTRIP, PR_TRIANGLEFAN };

// The three fixed layouts, by size.
struct GRVertexColour { float x, y, z; uint32_t colour; };                               // 16
struct GRVertexTextured { float u, v; uint32_t colour; float x, y, z; };                 // 24
struct GRVertex3D { float x, y, z, nx, ny, nz; uint32_t colour; float u, v; };           // 36

// `opaqueTexels`: the caller promises that every texel the vertices can sample (filtering
// included) has alpha 255. A batch made only of such vertices, whose vertex colours are
// all of alpha 255 too, gives each pixel a source alpha of exactly 1; where the blending
// set up then leaves the source as it is, it is drawn without blending, which a software
// renderer does at a fraction of the cost, to the same pixels.
void* GR_Batch_Alloc(int primitive, D3DTexture* texture, int layout, int count, bool opaqueTexels = false);
// One textured quad: four vertices (top-left, top-right, bottom-right, bottom-left)
// drawn as the triangles (0, 1, 2) and (2, 3, 0) through a shared index buffer; null
// while the device has no such buffer (then six list vertices do the same).
GRVertexTextured* GR_Batch_AllocQuad(D3DTexture* texture, bool opaqueTexels = false);
void GR_Batch_Flush();
// The legacy texture-blending switch: it only flushes the batch.
void GR_State_TextureBlending(bool on);
void GR_Batch_Unreserve(int count);
int GR_Batch_MaxVerts();
void GR_Batch_EndFrame();
void GR_Batch_ForgetTexture(D3DTexture* t);   // a freed texture leaves the batch
uint64_t GR_Batch_FrameCounter();
// A mark between two parts of a frame (the room's layers): draws what the batch holds and
// tells the device, which may keep or show a picture of the current target there.
void GR_Checkpoint();

// One device vertex buffer: a node of the ring, or a buffer of a game vertex buffer.
struct GRVertexBuffer {
  int flags = 0;              // 2: dynamic
  gpu::BufferH buffer;
  int layout = 0;
  int vertexSize = 0;
  int writeOffset = 0;
  int size = 0;
  uint64_t frameStamp = 0;
  GRVertexBuffer* next = nullptr;
  bool Create(int layout, int count, int flags);
  void Update(const void* data, int bytes);
  void Release();
};

void GR_DrawVertexBuffer(int primitive, int count, int offset, int layout, D3DTexture* texture, GRVertexBuffer* vb);
void GR_D3D_Draw(int primitive, int count, int offset, int layout, gpu::BufferH buffer);
// Flags 1 colour, 2 depth and stencil.
void GR_Clear(uint32_t colour, float depth, int stencil, int flags);
// What a clear asks of the game's shader table above the batch: it draws without the game's
// shader, so the pending one is put aside and taken up again after. The shader table fills
// the rows as the program starts; null: no shader table in the program (nothing to put aside).
struct GRBatchHooks {
  void (*suspendShader)();
  void (*resumeShader)();
};
extern GRBatchHooks g_GRBatchHooks;

void GR_GetMatrix(int slot, Matrix* dst);
void GR_SetMatrix(int slot, const Matrix* src);
void GR_SetMatrices(const Matrix* world, const Matrix* view, const Matrix* projection);

// Forgets the input layouts built for format `id` (the format was deleted).
void GR_VertexFormat_FreeNative(int id);
bool GR_Prim_AllowsDeviceBuffer(int primitive);

void GR_VertexBuilder_Init();
void GR_VertexBuilder_Release();

struct GRBatchStats {
  uint64_t allocations = 0, drawCalls = 0, verticesDrawn = 0, clears = 0;
  uint64_t drawnUnblended = 0;   // draws of opaque texels whose blending was left out
  uint64_t pointSampled = 0;     // linearly filtered draws point sampled: texel centres only
  uint64_t coveredWhole = 0;     // flat lists whose whole-target rectangle became one triangle over the earlier ones
  uint64_t leftOut = 0;          // draws of wholly transparent vertices that blending would leave unseen
  uint64_t outside = 0;          // draws whose every pixel would fall outside the viewport
  uint64_t coversMarked = 0;     // draws the device was told cover the target whole, reading none of it
  uint64_t repeatedTiles = 0;    // tiled draws shaded for one period and copied over the rest of the target
  uint64_t joinedApart = 0;      // batches drawn with an earlier one of their kind, past batches whose pixels they miss
  int largestBatch = 0, longestRingSearch = 0;
};
extern GRBatchStats g_GRBatchStats;

// Which kinds of opaque draw leave blending out when it changes no pixel: flat colour
// (no texture sampled) and textured. A software renderer shades one or the other way
// faster depending on the kind; the pixels are the same either way.
struct GRUnblendedKinds { bool flat = true, textured = true; };
extern GRUnblendedKinds g_GRUnblendedKinds;

// Whether draws that blending would leave unseen (every vertex of alpha 0 under a blending
// that then keeps the destination whole), and draws of the built-in programs whose every
// pixel would fall outside the viewport, are left out; off only to compare the pixels.
extern bool g_GRLeaveOutUnseen;

// Whether a flat-coloured list holding an opaque rectangle over the whole target drops
// the triangles before it and draws the rectangle as one triangle past the target's
// edges; off only to compare the pixels.
extern bool g_GRCoverTheTarget;

// Whether a draw proved to write every pixel of its target without reading any (a tiled
// opaque background over the whole view, a whole-target rectangle) is marked so for the
// device, which may then leave out a clear it makes dead; off only to compare the pixels.
extern bool g_GRMarkCovers;

// Whether a batch ended by a request of another texture or kind is held back, so that a
// later batch of its kind whose pixels lie apart from those of every batch between joins
// its draw; off only to compare the pixels.
extern bool g_GRJoinApart;

// Whether a tiled draw proved to write every pixel of its target, whose picture repeats
// every whole number of pixels, is shaded for one period alone and copied over the rest
// of the target; off only to compare the pixels.
extern bool g_GRRepeatTiles;
