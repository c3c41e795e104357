// The graphics family's order, its shape, primitive, colour, draw-state and read-back
// builtins, and the family's shared helpers. Each builtin reads its arguments with the VXG*
// getters and forwards to the draw state, the shapes or the GPU state record.
#include <cmath>
#include <cstdlib>

#include "core/builtins.h"
#include "core/error.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "data/data_services.h"
#include "draw/draw_services.h"
#include "draw/draw_state.h"
#include "draw/graphic_functions.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_frame.h"
#include "gfx/matrix_transform.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "visual/background.h"
#include "visual/sprite.h"
#include "visual/text.h"

namespace {
// Short forms of the VXG* getters that keep the forwarding builtins on one line. The index is the
// zero-based position of the script argument.
inline float F(RValue* a, int i) { return VXGF(a, i); }
inline int32_t I(RValue* a, int i) { return VXGI32(a, i); }
inline bool B(RValue* a, int i) { return VXGB(a, i); }
// Goes through the signed 32-bit getter and reinterprets the bits, so an argument read as -1
// arrives as 0xffffffff. The colour arguments use this form so that later masks and shifts work on
// unsigned values.
inline uint32_t U(RValue* a, int i) { return static_cast<uint32_t>(VXGI32(a, i)); }
}  // namespace

// ---- shared helpers ---------------------------------------------------------------------------
void RValue_MakeRealArray(RValue* result, int count, const double* values) {
  // With a null text table the mixed builder takes its real branch for each element, so `values`
  // must hold at least `count` entries.
  RValue_MakeMixedArray(result, count, values, nullptr);
}

// Turns `result` into an array of `count` elements. Element i is a string where `texts[i]` is
// non-null and the real `values[i]` otherwise, so a caller can leave holes in `texts` for the
// numeric slots.
void RValue_MakeMixedArray(RValue* result, int count, const double* values, const char* const* texts) {
  RValue_MakeArray(result);
  if (count <= 0) {
    // One empty row, so the value still reads as a one-dimensional array.
    RefArray* a = result->arr;
    // calloc leaves the row zeroed, which stands for a row with no elements. The row count is set
    // only after the allocation has succeeded, and running out of memory ends the process.
    a->rows = static_cast<RefArrayRow*>(std::calloc(1, sizeof(RefArrayRow)));
    if (!a->rows) std::abort();
    a->rowCount = 1;
    return;
  }
  for (int i = count - 1; i >= 0; --i) {  // the last first: the row grows once
    RValue* e = RValue_ElementPtrForWrite(result, i);
    // `values[i]` is read only when there is no text for the slot, so the number beside a text
    // entry is ignored.
    if (texts && texts[i]) RValue_MakeString(e, texts[i]);
    else RValue_MakeReal(e, values[i]);
  }
}

// Builds the eight-element array that describes where an image sits on its texture: left, top,
// right and bottom as texture fractions, then the x and y offsets in pixels, then the stored width
// and height as shares of the full frame. Without an entry or a texture it reports the whole
// texture with no offset and full shares.
void RValue_MakeTextureUVs(RValue* result, const TexturePageEntry* e, const GRTexture* t) {
  if (!e || !t) {
    const double whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    RValue_MakeRealArray(result, 8, whole);
    return;
  }
  // Multiplying a pixel position by the texel size gives a texture fraction. With a texelWidth of
  // 1/1024, an x of 256 and a cropWidth of 128, the left edge is 0.25 and the right edge is
  // 384/1024 = 0.375.
  const float tw = t->texelWidth, th = t->texelHeight;
  // The right and bottom edges use the crop size, while the last two elements use w and h against
  // the frame size. A w of 48 in a frame of 64 gives 0.75, and a zero frame dimension gives 0
  // instead of a division by zero.
  const double uvs[8] = {
      float(e->x) * tw,
      float(e->y) * th,
      float(e->x + e->cropWidth) * tw,
      float(e->y + e->cropHeight) * th,
      double(e->xOffset),
      double(e->yOffset),
      e->frameWidth ? double(e->w) / double(e->frameWidth) : 0.0,
      e->frameHeight ? double(e->h) / double(e->frameHeight) : 0.0,
  };
  // The count must match the length of `uvs`, since the array builder has no other way to know it.
  RValue_MakeRealArray(result, 8, uvs);
}

// Exchanges bytes 0 and 2 of each four-byte pixel in place, leaving bytes 1 and 3 alone. Running
// it twice restores the input. The rows must be tightly packed, because the buffer is walked as
// one run of width * height pixels with no stride.
void Pixels_SwapRedBlue(uint8_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return;
  // Both factors are widened before multiplying, so a product beyond the int range, such as 50000
  // by 50000, does not overflow where size_t is 64 bits.
  const size_t n = size_t(width) * size_t(height);
  for (size_t i = 0; i < n; ++i) std::swap(pixels[4 * i], pixels[4 * i + 2]);
}

// Writes 255 into byte 3 of each pixel and keeps the three colour bytes. It touches none of the
// bytes Pixels_SwapRedBlue moves, so the two can run in either order. It expects the same packed
// four-byte layout.
void Pixels_SetOpaque(uint8_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t n = size_t(width) * size_t(height);
  for (size_t i = 0; i < n; ++i) pixels[4 * i + 3] = 255;
}

// Asks the debugger service first and queues the text only when messages are wanted, so otherwise
// the call has no further effect.
void Draw_DebugLog(const char* text) {
  constexpr int32_t kDrawingMessages = 4;
  const DataServices& s = Data_GetServices();
  if (s.debuggerWantsMessages()) s.debuggerQueueMessage(kDrawingMessages, text);
}

// Packs red into the low byte, green into the next and blue into the third. For (255, 128, 0) the
// shifted part is 128 * 256 = 32768, and adding red gives 33023, or 0x0080ff.
int32_t MakeColourRGB(int32_t red, int32_t green, int32_t blue) {
  // Wrapping 32-bit arithmetic, no masking: out-of-range channels spill into the next.
  const uint32_t c = ((static_cast<uint32_t>(blue) << 8) + static_cast<uint32_t>(green)) << 8;
  // Red is added, not or-ed, so a red of 256 with green and blue at 0 gives 256, which reads back
  // as green 1 and red 0. The unsigned sum keeps this wrapping well defined.
  return static_cast<int32_t>(c + static_cast<uint32_t>(red));
}

namespace {

// ---- shapes -------------------------------------------------------------------------------------
BUILTIN(F_DrawPoint) { GR_Draw_Point(F(arg, 0), F(arg, 1)); }
BUILTIN(F_DrawPointColour) { GR_Draw_PointColour(F(arg, 0), F(arg, 1), U(arg, 2)); }
BUILTIN(F_DrawLine) { GR_Draw_Line(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3)); }
// The two colours follow the four coordinates; the width variant below has its width in between,
// so its colours start at argument 5.
BUILTIN(F_DrawLineColour) {
  GR_Draw_LineColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), U(arg, 4), U(arg, 5));
}
BUILTIN(F_DrawLineWidth) { GR_Draw_LineWidth(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4)); }
BUILTIN(F_DrawLineWidthColour) {
  GR_Draw_LineWidthColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), U(arg, 5), U(arg, 6));
}
BUILTIN(F_DrawArrow) { GR_Draw_Arrow(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4)); }
BUILTIN(F_DrawRectangle) { GR_Draw_Rectangle(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), B(arg, 4)); }
BUILTIN(F_DrawRectangleColour) {
  GR_Draw_RectangleColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), U(arg, 4), U(arg, 5), U(arg, 6), U(arg, 7),
                          B(arg, 8));
}
// The script gives no corner size here, so both radii are fixed at 10. The _ext builtins take them
// from arguments 4 and 5.
BUILTIN(F_DrawRoundRect) { GR_Draw_RoundRect(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), 10.0f, 10.0f, B(arg, 4)); }
BUILTIN(F_DrawRoundRectColour) {
  GR_Draw_RoundRectColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), 10.0f, 10.0f, U(arg, 4), U(arg, 5), B(arg, 6));
}
// The last argument is read as a real and tested against zero, so 0.25 turns the flag on while 0
// and negative values turn it off. The coloured variant below reads its flag through VXGB.
BUILTIN(F_DrawRoundRectExt) {
  GR_Draw_RoundRect(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6) > 0.0f);
}
BUILTIN(F_DrawRoundRectColourExt) {
  GR_Draw_RoundRectColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), U(arg, 6), U(arg, 7),
                          B(arg, 8));
}
BUILTIN(F_DrawCircle) { GR_Draw_Circle(F(arg, 0), F(arg, 1), F(arg, 2), B(arg, 3)); }
BUILTIN(F_DrawCircleColour) {
  GR_Draw_CircleColour(F(arg, 0), F(arg, 1), F(arg, 2), U(arg, 3), U(arg, 4), B(arg, 5));
}
BUILTIN(F_DrawEllipse) { GR_Draw_Ellipse(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), B(arg, 4)); }
BUILTIN(F_DrawEllipseColour) {
  GR_Draw_EllipseColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), U(arg, 4), U(arg, 5), B(arg, 6));
}
// The flag after the three corner points follows the same greater-than-zero test as
// F_DrawRoundRectExt, while the coloured triangle uses VXGB.
BUILTIN(F_DrawTriangle) {
  GR_Draw_Triangle(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), F(arg, 6) > 0.0f);
}
BUILTIN(F_DrawTriangleColour) {
  GR_Draw_TriangleColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), U(arg, 6), U(arg, 7),
                         U(arg, 8), B(arg, 9));
}
BUILTIN(F_DrawButton) { GR_Draw_Button(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), B(arg, 4)); }
// Scripts supply only the colours for the two ends of the bar. The middle one is derived here by
// merging them with a weight of 0.5, and it is passed between the minimum and maximum colours.
BUILTIN(F_DrawHealthBar) {
  const float x1 = F(arg, 0), y1 = F(arg, 1), x2 = F(arg, 2), y2 = F(arg, 3), amount = F(arg, 4);
  const uint32_t back = U(arg, 5), minC = U(arg, 6), maxC = U(arg, 7);
  const int32_t direction = I(arg, 8);
  const bool showBack = B(arg, 9), showBorder = B(arg, 10);
  GR_Draw_Healthbar(x1, y1, x2, y2, amount, back, minC, Colour_Merge(minC, maxC, 0.5f), maxC, direction, showBack,
                    showBorder);
}
// Forces the top byte to 255, so a plain script colour such as 0x0000ff is passed on as
// 0xff0000ff. The alpha variant below passes the colour unchanged and hands its alpha over
// separately.
BUILTIN(F_DrawClear) { GR_Draw_Clear(U(arg, 0) | 0xff000000u); }
BUILTIN(F_DrawClearAlpha) { GR_Draw_ClearAlpha(U(arg, 0), F(arg, 1)); }

// ---- primitive runs ----------------------------------------------------------------------------
BUILTIN(F_DrawPrimitiveBegin) { GR_Primitive_Begin(I(arg, 0), -1); }
// Takes the texture handle through the pointer getter, whereas the untextured form passes -1 in
// its place. Either one opens the run that the vertex builtins add to and draw_primitive_end
// closes.
BUILTIN(F_DrawPrimitiveBeginTexture) { GR_Primitive_Begin(I(arg, 0), VXGPtr(arg, 1)); }
BUILTIN(F_DrawVertex) { GR_Primitive_Vertex(F(arg, 0), F(arg, 1)); }
// Colour and alpha are given for this vertex alone. The textured variant has its two texture
// coordinates before them, which moves the colour to argument 4 and the alpha to argument 5.
BUILTIN(F_DrawVertexColour) { GR_Primitive_VertexColour(F(arg, 0), F(arg, 1), U(arg, 2), F(arg, 3)); }
BUILTIN(F_DrawVertexTexture) { GR_Primitive_VertexTexture(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3)); }
BUILTIN(F_DrawVertexTextureColour) {
  GR_Primitive_VertexTextureColour(F(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), U(arg, 4), F(arg, 5));
}
BUILTIN(F_DrawPrimitiveEnd) { GR_Primitive_End(); }

// ---- draw state ----------------------------------------------------------------------------------
BUILTIN(F_DrawSetColour) { GR_Draw_SetColour(I(arg, 0)); }
// Masks off the top byte, so scripts get a number from 0 to 16777215 whatever the draw state keeps
// there.
BUILTIN(F_DrawGetColour) { RValue_MakeReal(&result, GR_Draw_GetColour() & 0xffffffu); }
BUILTIN(F_DrawSetAlpha) { GR_Draw_SetAlpha(F(arg, 0)); }
BUILTIN(F_DrawGetAlpha) { RValue_MakeReal(&result, GR_Draw_GetAlpha()); }
BUILTIN(F_DrawSetCirclePrecision) { GR_Draw_SetCirclePrecision(I(arg, 0)); }
BUILTIN(F_DrawGetCirclePrecision) { RValue_MakeReal(&result, GR_Draw_GetCirclePrecision()); }
BUILTIN(F_DrawSetBlendMode) { GR_State_SetBlendMode(I(arg, 0)); }
BUILTIN(F_DrawSetBlendModeExt) { GR_State_SetBlendModeExt(I(arg, 0), I(arg, 1)); }
BUILTIN(F_DrawSetColourWriteEnable) { GR_State_SetColourWrite(B(arg, 0), B(arg, 1), B(arg, 2), B(arg, 3)); }
BUILTIN(F_DrawSetAlphaTest) { GR_State_SetAlphaTest(B(arg, 0)); }
BUILTIN(F_DrawSetAlphaTestRefValue) { GR_State_SetAlphaRef(I(arg, 0)); }
BUILTIN(F_DrawGetAlphaTest) { RValue_MakeReal(&result, GR_State_GetAlphaTest() ? 1.0 : 0.0); }
BUILTIN(F_DrawGetAlphaTestRefValue) {
  // The step through uint32_t makes a negative stored reference read as a large positive number:
  // -1 would be reported as 4294967295.
  RValue_MakeReal(&result, static_cast<double>(static_cast<uint32_t>(GR_State_GetAlphaRef())));
}
// The frame loop skips its draw stage while this is off (and a game save keeps it).
BUILTIN(F_DrawEnableDrawEvent) { g_Frame.drawEnabled = B(arg, 0); }
BUILTIN(F_DrawEnableSwfAA) { g_DrawSwitches.vectorAA = B(arg, 0); }
BUILTIN(F_DrawSetSwfAALevel) {
  const float level = F(arg, 0);
  // Limits the level to the range 0 to 1 before storing it, so -0.5 becomes 0 and 3 becomes 1. The
  // getter returns this limited value, not the one the script passed.
  g_DrawSwitches.vectorAALevel = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
}
BUILTIN(F_DrawGetSwfAALevel) { RValue_MakeReal(&result, g_DrawSwitches.vectorAALevel); }
// Unlike the other switches here, this setter also gives the script a result, which is -1 whatever
// value was set. The current state comes from the getter below.
BUILTIN(F_DrawEnableSkeletonBlendModes) {
  g_DrawSwitches.skeletonBlendModes = B(arg, 0);
  RValue_MakeReal(&result, -1.0);
}
BUILTIN(F_DrawGetEnableSkeletonBlendModes) { RValue_MakeReal(&result, g_DrawSwitches.skeletonBlendModes ? 1.0 : 0.0); }
BUILTIN(F_ShaderEnableCornerId) { GR_Draw_SetCornerIdMode(B(arg, 0)); }

// ---- colours --------------------------------------------------------------------------------------
BUILTIN(F_MakeColourRGB) { RValue_MakeReal(&result, MakeColourRGB(I(arg, 0), I(arg, 1), I(arg, 2))); }
// Packs the three channels into a triple first and then converts that to a colour. The hue,
// saturation and value getters below go the other way through Colour_ToHSVTriple.
BUILTIN(F_MakeColourHSV) {
  const float h = F(arg, 0), s = F(arg, 1), v = F(arg, 2);
  RValue_MakeReal(&result, Colour_FromHSVTriple(Colour_MakeHSVTriple(h, s, v)));
}
BUILTIN(F_MergeColour) { RValue_MakeReal(&result, Colour_Merge(U(arg, 0), U(arg, 1), F(arg, 2))); }
// The three channel getters undo the packing of MakeColourRGB: 33023 gives red 255, green 128 and
// blue 0. Bits above the low 24 are ignored.
BUILTIN(F_ColourGetRed) { RValue_MakeReal(&result, U(arg, 0) & 0xff); }
BUILTIN(F_ColourGetGreen) { RValue_MakeReal(&result, (U(arg, 0) >> 8) & 0xff); }
BUILTIN(F_ColourGetBlue) { RValue_MakeReal(&result, (U(arg, 0) >> 16) & 0xff); }
// Each of these three getters converts the whole colour and keeps one component, so a script that
// reads all three pays for three conversions.
BUILTIN(F_ColourGetHue) { RValue_MakeReal(&result, Colour_ToHSVTriple(U(arg, 0)).h); }
BUILTIN(F_ColourGetSaturation) { RValue_MakeReal(&result, Colour_ToHSVTriple(U(arg, 0)).s); }
BUILTIN(F_ColourGetValue) { RValue_MakeReal(&result, Colour_ToHSVTriple(U(arg, 0)).v); }

// ---- read-back and paths ---------------------------------------------------------------------------
uint32_t PixelAtRoom(float x, float y) {
  // The room's views draw into the application surface (or a view's own surface) while
  // the screen still holds the last frame: the pixel is read where it is being drawn.
  uint32_t drawn = 0;
  // Room coordinates are tried as they are against the surface being drawn. Only when that yields
  // no pixel are they mapped to window coordinates for the screen read below.
  if (GR_GetDrawnPixel(x, y, &drawn)) return drawn;
  int px = 0, py = 0;
  Draw_GetServices().roomToWindow(x, y, &px, &py);
  return GR_GetPixelExt(px, py);
}

// Returns all 32 bits of the pixel, including the top byte that draw_getpixel masks away. A double
// holds any 32-bit value exactly, so nothing is lost.
BUILTIN(F_DrawGetPixelExt) { RValue_MakeReal(&result, PixelAtRoom(F(arg, 0), F(arg, 1))); }
BUILTIN(F_DrawGetPixel) { RValue_MakeReal(&result, PixelAtRoom(F(arg, 0), F(arg, 1)) & 0xffffffu); }

// The draw service looks the path up by its index and reports success. A false result becomes an
// error report here, and the builtin sets no result of its own.
BUILTIN(F_DrawPath) {
  const int32_t index = I(arg, 0);
  const float x = F(arg, 1), y = F(arg, 2);
  const bool absolute = B(arg, 3);
  if (!Draw_GetServices().drawPath(index, x, y, absolute)) Error_Report("Trying to drawn non-existing path.", false);
}

// ---- binding the family --------------------------------------------------------------------------------
void AddStateAndShapeRows() {
  // The number in each row is the argument count, and it must cover the highest index the handler
  // reads: F_DrawHealthBar reads up to argument 10, so its row says 11. Change both together. The
  // color and colour spellings share one handler, so a change to a handler reaches both names, but
  // a changed count has to be edited in both rows.
  Function_Add("draw_getpixel", F_DrawGetPixel, 2);
  Function_Add("draw_getpixel_ext", F_DrawGetPixelExt, 2);
  Function_Add("draw_set_color", F_DrawSetColour, 1);
  Function_Add("draw_set_colour", F_DrawSetColour, 1);
  Function_Add("draw_set_alpha", F_DrawSetAlpha, 1);
  Function_Add("draw_get_color", F_DrawGetColour, 0);
  Function_Add("draw_get_colour", F_DrawGetColour, 0);
  Function_Add("draw_get_alpha", F_DrawGetAlpha, 0);
  // Four names lead to the same handler, with and without the _rgb suffix and in both spellings.
  Function_Add("make_color", F_MakeColourRGB, 3);
  Function_Add("make_colour", F_MakeColourRGB, 3);
  Function_Add("make_color_rgb", F_MakeColourRGB, 3);
  Function_Add("make_colour_rgb", F_MakeColourRGB, 3);
  Function_Add("make_color_hsv", F_MakeColourHSV, 3);
  Function_Add("make_colour_hsv", F_MakeColourHSV, 3);
  Function_Add("color_get_red", F_ColourGetRed, 1);
  Function_Add("colour_get_red", F_ColourGetRed, 1);
  Function_Add("color_get_green", F_ColourGetGreen, 1);
  Function_Add("colour_get_green", F_ColourGetGreen, 1);
  Function_Add("color_get_blue", F_ColourGetBlue, 1);
  Function_Add("colour_get_blue", F_ColourGetBlue, 1);
  Function_Add("color_get_hue", F_ColourGetHue, 1);
  Function_Add("colour_get_hue", F_ColourGetHue, 1);
  Function_Add("color_get_saturation", F_ColourGetSaturation, 1);
  Function_Add("colour_get_saturation", F_ColourGetSaturation, 1);
  Function_Add("color_get_value", F_ColourGetValue, 1);
  Function_Add("colour_get_value", F_ColourGetValue, 1);
  Function_Add("merge_color", F_MergeColour, 3);
  Function_Add("merge_colour", F_MergeColour, 3);
  Function_Add("draw_set_blend_mode", F_DrawSetBlendMode, 1);
  Function_Add("draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2);
  Function_Add("draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4);
  Function_Add("draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4);
  Function_Add("draw_set_alpha_test", F_DrawSetAlphaTest, 1);
  Function_Add("draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRefValue, 1);
  Function_Add("draw_get_alpha_test", F_DrawGetAlphaTest, 0);
  Function_Add("draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRefValue, 0);
  Function_Add("draw_clear", F_DrawClear, 1);
  Function_Add("draw_clear_alpha", F_DrawClearAlpha, 2);
  Function_Add("draw_point", F_DrawPoint, 2);
  Function_Add("draw_line", F_DrawLine, 4);
  Function_Add("draw_line_width", F_DrawLineWidth, 5);
  Function_Add("draw_rectangle", F_DrawRectangle, 5);
  Function_Add("draw_roundrect", F_DrawRoundRect, 5);
  Function_Add("draw_roundrect_ext", F_DrawRoundRectExt, 7);
  Function_Add("draw_triangle", F_DrawTriangle, 7);
  Function_Add("draw_circle", F_DrawCircle, 4);
  Function_Add("draw_ellipse", F_DrawEllipse, 5);
  Function_Add("draw_arrow", F_DrawArrow, 5);
  Function_Add("draw_button", F_DrawButton, 5);
  Function_Add("draw_healthbar", F_DrawHealthBar, 11);
  Function_Add("draw_path", F_DrawPath, 4);
  Function_Add("draw_point_color", F_DrawPointColour, 3);
  Function_Add("draw_point_colour", F_DrawPointColour, 3);
  Function_Add("draw_line_color", F_DrawLineColour, 6);
  Function_Add("draw_line_colour", F_DrawLineColour, 6);
  Function_Add("draw_line_width_color", F_DrawLineWidthColour, 7);
  Function_Add("draw_line_width_colour", F_DrawLineWidthColour, 7);
  Function_Add("draw_rectangle_color", F_DrawRectangleColour, 9);
  Function_Add("draw_rectangle_colour", F_DrawRectangleColour, 9);
  Function_Add("draw_roundrect_color", F_DrawRoundRectColour, 7);
  Function_Add("draw_roundrect_colour", F_DrawRoundRectColour, 7);
  Function_Add("draw_roundrect_color_ext", F_DrawRoundRectColourExt, 9);
  Function_Add("draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 9);
  Function_Add("draw_triangle_color", F_DrawTriangleColour, 10);
  Function_Add("draw_triangle_colour", F_DrawTriangleColour, 10);
  Function_Add("draw_circle_color", F_DrawCircleColour, 6);
  Function_Add("draw_circle_colour", F_DrawCircleColour, 6);
  Function_Add("draw_ellipse_color", F_DrawEllipseColour, 7);
  Function_Add("draw_ellipse_colour", F_DrawEllipseColour, 7);
  Function_Add("draw_get_circle_precision", F_DrawGetCirclePrecision, 0);
  Function_Add("draw_set_circle_precision", F_DrawSetCirclePrecision, 1);
  Function_Add("draw_primitive_begin", F_DrawPrimitiveBegin, 1);
  Function_Add("draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2);
  Function_Add("draw_primitive_end", F_DrawPrimitiveEnd, 0);
  Function_Add("draw_vertex", F_DrawVertex, 2);
  Function_Add("draw_vertex_color", F_DrawVertexColour, 4);
  Function_Add("draw_vertex_colour", F_DrawVertexColour, 4);
  Function_Add("draw_vertex_texture", F_DrawVertexTexture, 4);
  Function_Add("draw_vertex_texture_color", F_DrawVertexTextureColour, 6);
  Function_Add("draw_vertex_texture_colour", F_DrawVertexTextureColour, 6);
}

// Stays 0 until InitGraphicFunctions has run, and each later run overwrites it.
int g_rowCount = 0;

}  // namespace

// Registers the whole family by mixing its own rows with the runs defined by the text, sprite,
// background, surface and skeleton code. The sequence of calls sets the order in which the rows
// are added, so a new row placed in the middle shifts the ones after it.
void InitGraphicFunctions() {
  // Must be read before the first row is added, because the family's size is worked out as the
  // growth of the bound count from here.
  const int32_t first = Function_BoundCount();
  Function_Add("draw_enable_drawevent", F_DrawEnableDrawEvent, 1);
  Surface_RegisterScreenshotBuiltins();
  AddStateAndShapeRows();
  Texture_RegisterBuiltins();
  Text_RegisterBuiltins();
  Sprite_RegisterDrawBuiltins();
  Background_RegisterDrawBuiltins();
  Function_Add("shader_enable_corner_id", F_ShaderEnableCornerId, 1);
  Surface_RegisterBuiltins();
  Skeleton_RegisterBuiltins();
  Function_Add("draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendModes, 1);
  Function_Add("draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendModes, 0);
  Skeleton_RegisterListBuiltins();
  Function_Add("draw_enable_swf_aa", F_DrawEnableSwfAA, 1);
  Function_Add("draw_set_swf_aa_level", F_DrawSetSwfAALevel, 1);
  Function_Add("draw_get_swf_aa_level", F_DrawGetSwfAALevel, 0);
  // The difference also covers the rows added inside the *_Register* calls. If the count went from
  // 100 to 350, this would store 250.
  g_rowCount = Function_BoundCount() - first;
}

int InitGraphicFunctions_RowCount() { return g_rowCount; }
