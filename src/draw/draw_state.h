// The 2D draw state (colour word, alpha, circle precision, corner-id mode), the colour
// helpers every 2D drawer shares, the immediate-mode shapes and the primitive runs of
// draw_primitive_begin .. draw_primitive_end.
//
// Colours are 0xBBGGRR (red in the low byte); a colour word adds the alpha byte on top
// (0xAABBGGRR), which is the byte order red, green, blue, alpha the vertex layouts read.
// Shapes write straight into the vertex batch with the white texture; everything here
// runs on the main thread.
#pragma once
#include <cstdint>

// ---- draw state ------------------------------------------------------------------------------
void GR_Draw_SetColour(int32_t colour);
uint32_t GR_Draw_GetColour();          // alpha byte included
void GR_Draw_SetAlpha(float alpha);
float GR_Draw_GetAlpha();
uint32_t GR_Draw_GetAlphaByte();        // 0..255
// Game start and the options: the colour word alone (its top byte is the alpha as given).
void GR_Draw_SetColourWord(uint32_t word);
void GR_Draw_SetStartColour(uint32_t word);  // "@@DrawColour": word and start colour
uint32_t GR_Draw_GetStartColour();
void GR_Draw_ResetColour();                  // 0xff000000 with alpha byte 255
void GR_Draw_SetCirclePrecision(int32_t segments);
int32_t GR_Draw_GetCirclePrecision();
void GR_Draw_InitCirclePrecision();
const float* GR_Draw_CosTable();             // precision + 1 entries
const float* GR_Draw_SinTable();
void GR_Draw_SetCornerIdMode(bool on);
bool GR_Draw_GetCornerIdMode();

// Flags of the drawing builtins that vector and skeleton sprites read.
extern bool g_VectorAAEnabled;
extern float g_VectorAALevel;
extern bool g_SkeletonBlendModes;

// The z of every 2D vertex (the back end's draw depth, gfx/matrix_transform.h).
float GR_DrawDepth();

// ---- colours ----------------------------------------------------------------------------------
uint32_t Colour_WithAlpha(uint32_t colour, float alpha);
uint32_t Colour_FloatToByte(float x);
uint32_t Colour_PackAlpha(uint32_t colour, uint32_t alphaByte);
uint32_t Colour_Merge(uint32_t colour1, uint32_t colour2, float amount);
// Four corner words (top-left, top-right, bottom-right, bottom-left) of a textured quad;
// valid until the next call.
const uint32_t* Colour_QuadCorners(uint32_t colour, float alpha);
struct ColourHSV { float h, s, v; };
ColourHSV Colour_MakeHSVTriple(float hue, float saturation, float value);  // clamped 0..255
uint32_t Colour_FromHSVTriple(const ColourHSV& hsv);
ColourHSV Colour_ToHSVTriple(uint32_t colour);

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
