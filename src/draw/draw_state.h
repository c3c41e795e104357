// The 2D draw state of the shapes (circle precision), the immediate-mode shapes and the
// primitive runs of draw_primitive_begin .. draw_primitive_end. The draw colour, alpha and
// the colour helpers are the graphics back end's (gfx/draw_colour.h), shared with sprites,
// backgrounds and text.
//
// Shapes write straight into the vertex batch with the white texture; everything here
// runs on the main thread.
#pragma once
#include <cstdint>

#include "gfx/draw_colour.h"

// ---- draw state ------------------------------------------------------------------------------
void GR_Draw_SetCirclePrecision(int32_t segments);
int32_t GR_Draw_GetCirclePrecision();
void GR_Draw_InitCirclePrecision();
const float* GR_Draw_CosTable();             // precision + 1 entries
const float* GR_Draw_SinTable();


// The z of every 2D vertex (the back end's draw depth, gfx/matrix_transform.h).
float GR_DrawDepth();

// ---- shapes -------------------------------------------------------------------------------------
void GR_Draw_Clear(uint32_t word);
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);
void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float xr, float yr, bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float xr, float yr, uint32_t centre,
                             uint32_t edge, bool outline);
void GR_Draw_RoundRectImpl(float left, float top, float right, float bottom, float xr, float yr,
                           uint32_t centreWord, uint32_t edgeWord, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_EllipseImpl(float x1, float y1, float x2, float y2, uint32_t centreWord, uint32_t edgeWord,
                         bool outline);
// A filled ellipse of one colour is cut into fewer triangles where no pixel needs the
// rest; the cut is remembered for where the ellipse falls on the target (its numbers, the
// matrix and the viewport), so one that stands still is cut once. Forgets every cut.
void GR_Draw_ForgetEllipseCuts();
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                            uint32_t c2, uint32_t c3, bool outline);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);

// ---- primitive runs ------------------------------------------------------------------------------
constexpr int GR_PRIMITIVE_MAX_VERTICES = 1001;
// `texture`: a texture id, -1 for none, or a texture-page entry handle. An unusable value
// raises the fatal "Illegal texture supplied." and leaves the run empty.
void GR_Primitive_Begin(int32_t kind, intptr_t texture);
void GR_Primitive_Vertex(float x, float y);
void GR_Primitive_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Primitive_VertexTexture(float x, float y, float u, float v);
void GR_Primitive_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Primitive_End();
int GR_Primitive_Count();
