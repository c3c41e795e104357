/*
 * Forwards plain-typed drawing calls to the runner's entry points. No drawing state is kept here:
 * colour, alpha, font and alignment live in the runner, so a setter has to run before the draw it
 * is meant for. The text functions add a little of their own, turning a null string into an empty
 * one and passing -1 for a separation or width the caller cannot give.
 */
#include "kit/draw.h"

#include "draw/draw_state.h"
#include "draw/graphic_functions.h"
#include "gfx/draw_colour.h"
#include "kit/value.h"
#include "visual/text.h"

namespace kit {

void draw_set_colour(int32_t colour) { GR_Draw_SetColour(colour); }
// The mask keeps the low 24 bits: 0xFF0000FF comes back as 0x0000FF, equal to c_red, where the
// bare cast would give a negative number.
int32_t draw_get_colour() { return int32_t(GR_Draw_GetColour() & 0xFFFFFFu); }
void draw_set_alpha(float alpha) { GR_Draw_SetAlpha(alpha); }
float draw_get_alpha() { return GR_Draw_GetAlpha(); }
void draw_set_font(int32_t font) { DrawSetFont(font); }
void draw_set_halign(int32_t align) { DrawSetHAlign(align); }
void draw_set_valign(int32_t align) { DrawSetVAlign(align); }
void draw_set_circle_precision(int32_t segments) { GR_Draw_SetCirclePrecision(segments); }

void draw_sprite(CInstance* self, int32_t sprite, int32_t frame, float x, float y) {
  DrawSprite(self, sprite, frame, x, y);
}
void draw_sprite_ext(CInstance* self, int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale,
                     float angle, int32_t colour, float alpha) {
  DrawSpriteExt(self, sprite, frame, x, y, xscale, yscale, angle, colour, alpha);
}
void draw_self(CInstance* self) { DrawSelf(self); }

void draw_rectangle(float x1, float y1, float x2, float y2, bool outline) { GR_Draw_Rectangle(x1, y1, x2, y2, outline); }
void draw_circle(float x, float y, float r, bool outline) { GR_Draw_Circle(x, y, r, outline); }
void draw_circle_colour(float x, float y, float r, int32_t centre, int32_t edge, bool outline) {
  // The casts keep the bit pattern, so a colour of -1 arrives as 0xFFFFFFFF.
  GR_Draw_CircleColour(x, y, r, uint32_t(centre), uint32_t(edge), outline);
}
void draw_triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
  GR_Draw_Triangle(x1, y1, x2, y2, x3, y3, outline);
}
void draw_line(float x1, float y1, float x2, float y2) { GR_Draw_Line(x1, y1, x2, y2); }
void draw_line_width(float x1, float y1, float x2, float y2, float width) { GR_Draw_LineWidth(x1, y1, x2, y2, width); }
void draw_line_width_colour(float x1, float y1, float x2, float y2, float width, int32_t c1, int32_t c2) {
  GR_Draw_LineWidthColour(x1, y1, x2, y2, width, uint32_t(c1), uint32_t(c2));
}

void draw_text(float x, float y, const char* text) { GR_Text_Draw(x, y, text ? text : "", -1, -1); }
// The string from text() lives until the call returns, which keeps its c_str() valid that long. A
// parameter named text, as in the overload above, would hide that function.
void draw_text(float x, float y, const RValue& value) { GR_Text_Draw(x, y, text(value).c_str(), -1, -1); }
void draw_text_ext(float x, float y, const char* text, int32_t separation, int32_t width) {
  GR_Text_Draw(x, y, text ? text : "", separation, width);
}
void draw_text_transformed(float x, float y, const char* text, float xscale, float yscale, float angle) {
  GR_Text_DrawTransformed(x, y, text ? text : "", -1, -1, xscale, yscale, angle);
}
// Measured with the same -1 pair as draw_text, so the result does not reflect a separation or wrap
// width later given to draw_text_ext.
int32_t string_width(const char* text) { return GR_Text_Width(text ? text : "", -1, -1); }
int32_t string_height(const char* text) { return GR_Text_Height(text ? text : "", -1, -1); }

// Vertices belong between this call and draw_primitive_end, in the order the kind joins them.
void draw_primitive_begin(int32_t kind) { GR_Primitive_Begin(kind, -1); }
void draw_vertex(float x, float y) { GR_Primitive_Vertex(x, y); }
void draw_vertex_colour(float x, float y, int32_t colour, float alpha) {
  GR_Primitive_VertexColour(x, y, uint32_t(colour), alpha);
}
void draw_primitive_end() { GR_Primitive_End(); }

}  // namespace kit
