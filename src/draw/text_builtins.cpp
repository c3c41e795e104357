// The text and font builtins of the graphics family (its order: draw/graphic_builtins.cpp).
#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "core/string_builder.h"
#include "draw/graphic_functions.h"
#include "gfx/texture.h"
#include "visual/font.h"
#include "visual/font_texture.h"
#include "visual/text.h"

namespace {

// The draw builtins accept any value as their text.
struct ArgText {
  // The builder owns the characters, so a pointer from c_str() is good only while the ArgText
  // lives. Each draw builtin keeps it as a local, which outlasts the GR_Text call that reads it.
  StringBuilder sb;
  explicit ArgText(const RValue* v) {
    sb.Grow(1024);
    // Converting through RValue_ToString rather than reading a string argument is what lets a
    // script pass a number or another value as the text.
    RValue_ToString(&sb, v);
  }
  ~ArgText() { StringBuilder_Free(&sb); }
  const char* c_str() const { return sb.c_str(); }
};

// Reads the argument as a signed 32-bit integer and reinterprets the bits, so the colour builtins
// can hand on full 32-bit words: -1 becomes 0xFFFFFFFF.
uint32_t U(RValue* arg, int i) { return static_cast<uint32_t>(VXGI32(arg, i)); }

BUILTIN(F_DrawText) {
  ArgText s(&arg[2]);
  // The two -1 values fill the places where the Ext form passes its arguments 3 and 4; here the
  // script has no say in them.
  GR_Text_Draw(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), -1, -1);
}

BUILTIN(F_DrawTextExt) {
  ArgText s(&arg[2]);
  GR_Text_Draw(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), VXGI32(arg, 3), VXGI32(arg, 4));
}

BUILTIN(F_DrawTextColour) {
  ArgText s(&arg[2]);
  // Without the two layout integers, the four colour words sit at arguments 3 to 6 and the closing
  // float at 7.
  GR_Text_DrawColour(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), -1, -1, U(arg, 3), U(arg, 4), U(arg, 5), U(arg, 6),
                     VXGF(arg, 7));
}

BUILTIN(F_DrawTextExtColour) {
  ArgText s(&arg[2]);
  // The two layout integers take places 3 and 4, which moves the colours to 5 to 8 and the closing
  // float to 9.
  GR_Text_DrawColour(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), VXGI32(arg, 3), VXGI32(arg, 4), U(arg, 5), U(arg, 6),
                     U(arg, 7), U(arg, 8), VXGF(arg, 9));
}

BUILTIN(F_DrawTextTransformed) {
  ArgText s(&arg[2]);
  GR_Text_DrawTransformed(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), -1, -1, VXGF(arg, 3), VXGF(arg, 4), VXGF(arg, 5));
}

BUILTIN(F_DrawTextExtTransformed) {
  ArgText s(&arg[2]);
  GR_Text_DrawTransformed(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), VXGI32(arg, 3), VXGI32(arg, 4), VXGF(arg, 5),
                          VXGF(arg, 6), VXGF(arg, 7));
}

BUILTIN(F_DrawTextTransformedColour) {
  ArgText s(&arg[2]);
  GR_Text_DrawTransformedColour(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), -1, -1, VXGF(arg, 3), VXGF(arg, 4),
                                VXGF(arg, 5), U(arg, 6), U(arg, 7), U(arg, 8), U(arg, 9), VXGF(arg, 10));
}

BUILTIN(F_DrawTextExtTransformedColour) {
  ArgText s(&arg[2]);
  // The longest form: layout at 3 and 4, transform floats at 5 to 7, colours at 8 to 11 and the
  // closing float at 12, hence 13 registered arguments.
  GR_Text_DrawTransformedColour(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), VXGI32(arg, 3), VXGI32(arg, 4),
                                VXGF(arg, 5), VXGF(arg, 6), VXGF(arg, 7), U(arg, 8), U(arg, 9), U(arg, 10),
                                U(arg, 11), VXGF(arg, 12));
}

BUILTIN(F_DrawSetFont) { GR_Text_SetFont(VXGI32(arg, 0)); }
BUILTIN(F_DrawSetHalign) { GR_Text_SetHAlign(VXGI32(arg, 0)); }
BUILTIN(F_DrawSetValign) { GR_Text_SetVAlign(VXGI32(arg, 0)); }
BUILTIN(F_DrawGetFont) { RValue_MakeReal(&result, GR_Text_GetFont()); }
BUILTIN(F_DrawGetHalign) { RValue_MakeReal(&result, GR_Text_GetHAlign()); }
BUILTIN(F_DrawGetValign) { RValue_MakeReal(&result, GR_Text_GetVAlign()); }

// Measuring reads its string with VXGS, without the ArgText conversion. The -1 pair matches the
// one F_DrawText passes, so both use the same layout settings.
BUILTIN(F_StringWidth) { RValue_MakeReal(&result, GR_Text_Width(VXGS(arg, 0), -1, -1)); }
BUILTIN(F_StringHeight) { RValue_MakeReal(&result, GR_Text_Height(VXGS(arg, 0), -1, -1)); }
BUILTIN(F_StringWidthExt) {
  RValue_MakeReal(&result, GR_Text_Width(VXGS(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2)));
}
BUILTIN(F_StringHeightExt) {
  RValue_MakeReal(&result, GR_Text_Height(VXGS(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2)));
}

}  // namespace

// The handlers do not look at argc, so each registered count must cover the highest argument index
// its handler reads. The color and colour spellings share one function.
void Text_RegisterBuiltins() {
  Function_Add("draw_get_font", F_DrawGetFont, 0);
  Function_Add("draw_set_font", F_DrawSetFont, 1);
  Function_Add("draw_get_halign", F_DrawGetHalign, 0);
  Function_Add("draw_set_halign", F_DrawSetHalign, 1);
  Function_Add("draw_get_valign", F_DrawGetValign, 0);
  Function_Add("draw_set_valign", F_DrawSetValign, 1);
  Function_Add("string_width", F_StringWidth, 1);
  Function_Add("string_height", F_StringHeight, 1);
  Function_Add("string_width_ext", F_StringWidthExt, 3);
  Function_Add("string_height_ext", F_StringHeightExt, 3);
  Function_Add("draw_text", F_DrawText, 3);
  Function_Add("draw_text_ext", F_DrawTextExt, 5);
  Function_Add("draw_text_transformed", F_DrawTextTransformed, 6);
  Function_Add("draw_text_ext_transformed", F_DrawTextExtTransformed, 8);
  Function_Add("draw_text_color", F_DrawTextColour, 8);
  Function_Add("draw_text_colour", F_DrawTextColour, 8);
  Function_Add("draw_text_transformed_color", F_DrawTextTransformedColour, 11);
  Function_Add("draw_text_transformed_colour", F_DrawTextTransformedColour, 11);
  Function_Add("draw_text_ext_color", F_DrawTextExtColour, 10);
  Function_Add("draw_text_ext_colour", F_DrawTextExtColour, 10);
  Function_Add("draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13);
  Function_Add("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13);
}
