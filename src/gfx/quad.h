// Textured quad drawing: an image (a whole texture by id, or a texture-page entry with
// its trimming inside the full frame) plus position, origin, scale, rotation, colour and
// alpha becomes textured vertices in the vertex batch. Consecutive images on one page
// share one draw.
//
// Angles are radians, positive turning counter-clockwise on screen (y grows downward).
// Colours are 0x00BBGGRR; the alpha byte goes on top. Every routine answers false when
// the texture id or entry is refused (out of range, not in use, null, or an entry whose
// page is refused), true otherwise.
#pragma once
#include <cstdint>

struct D3DTexture;
struct TexturePageEntry;

bool GR_Texture_Draw(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour, float alpha);
bool GR_TPE_Draw(TexturePageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                 float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t colour, float alpha);
// The rectangle is in frame pixels; the trimmed-away margins draw nothing.
bool GR_TPE_DrawPart(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                     float xScale, float yScale, float angle, uint32_t colour, float alpha);
// Colours 1..4: top-left, top-right, bottom-right, bottom-left.
bool GR_Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y,
                            float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);
bool GR_TPE_DrawGeneral(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                        float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
// The stored image stretched over four points: top-left, top-right, bottom-right,
// bottom-left.
bool GR_TPE_DrawPos(TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, uint32_t colour, float alpha);
// Unscaled, white, in the current draw alpha.
bool GR_Texture_DrawSimple(int id, float x, float y);
bool GR_TPE_DrawSimple(TexturePageEntry* e, float x, float y);
// Copies of a texture over an area (each tile its own fan).
bool GR_Texture_DrawTiled(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                          bool tileH, bool tileV, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha);
// Copies of a frame over the visible area (the culling rectangle).
bool GR_TPE_DrawTiled(TexturePageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale,
                      float yScale, bool tileH, bool tileV, uint32_t colour, float alpha);
// Two triangles over four points (top-left, top-right, bottom-right, bottom-left) with
// the four colour words as given. `opaqueTexels`: every texel the quad can sample is
// opaque (see GR_Batch_Alloc).
void GR_Texture_EmitQuad(D3DTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, float uLeft, float vTop, float uRight, float vBottom, uint32_t c1, uint32_t c2,
                         uint32_t c3, uint32_t c4, bool opaqueTexels = false);

