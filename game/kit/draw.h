// Drawing for the game's native code: the runner's own entry points behind the drawing
// builtins, called directly with plain arguments (no value array, no table lookup).
// Colours are 0xBBGGRR; the draw colour, alpha, font and alignment stay set until changed.
// A drawing builtin missing here is reached by index: add it to kit/builtin_list.h and use
// kit::call, or add its entry point here when the runner has one.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

namespace kit {

constexpr int32_t c_black = 0x000000;
constexpr int32_t c_white = 0xFFFFFF;
constexpr int32_t c_gray = 0x808080;
constexpr int32_t c_red = 0x0000FF;

constexpr int32_t fa_left = 0, fa_center = 1, fa_right = 2;
constexpr int32_t fa_top = 0, fa_middle = 1, fa_bottom = 2;

void draw_set_colour(int32_t colour);
int32_t draw_get_colour();
void draw_set_alpha(float alpha);
float draw_get_alpha();
void draw_set_font(int32_t font);
void draw_set_halign(int32_t align);
void draw_set_valign(int32_t align);
void draw_set_circle_precision(int32_t segments);

// A frame of a sprite; a negative frame takes self's image_index. colour -1: no tint.
void draw_sprite(CInstance* self, int32_t sprite, int32_t frame, float x, float y);
void draw_sprite_ext(CInstance* self, int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale,
                     float angle, int32_t colour, float alpha);
// The instance as the runner draws it without a Draw event.
void draw_self(CInstance* self);

void draw_rectangle(float x1, float y1, float x2, float y2, bool outline);
void draw_circle(float x, float y, float r, bool outline);
void draw_circle_colour(float x, float y, float r, int32_t centre, int32_t edge, bool outline);
void draw_triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void draw_line(float x1, float y1, float x2, float y2);
void draw_line_width(float x1, float y1, float x2, float y2, float width);
void draw_line_width_colour(float x1, float y1, float x2, float y2, float width, int32_t c1, int32_t c2);

// Text: any value is drawn as its text form.
void draw_text(float x, float y, const char* text);
void draw_text(float x, float y, const RValue& value);
void draw_text_ext(float x, float y, const char* text, int32_t separation, int32_t width);
void draw_text_transformed(float x, float y, const char* text, float xscale, float yscale, float angle);
int32_t string_width(const char* text);
int32_t string_height(const char* text);

// Primitives (kinds: 5 triangle strip, 6 triangle fan, ...), in the draw colour and alpha.
void draw_primitive_begin(int32_t kind);
void draw_vertex(float x, float y);
void draw_vertex_colour(float x, float y, int32_t colour, float alpha);
void draw_primitive_end();

}  // namespace kit
