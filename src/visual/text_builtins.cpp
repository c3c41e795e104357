// The text and font builtins of the graphics table (draw/graphic_registration.cpp).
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
  // Backs the pointer from c_str(), so an ArgText has to stay alive until the draw call returns;
  // the draw builtins keep it as a local.
  StringBuilder sb;
  explicit ArgText(const RValue* v) {
    sb.Grow(1024);
    RValue_ToString(&sb, v);
  }
  ~ArgText() { StringBuilder_Free(&sb); }
  const char* c_str() const { return sb.c_str(); }
};

// The cast keeps the bits of a negative argument: -1 arrives as 0xFFFFFFFF.
uint32_t U(RValue* arg, int i) { return static_cast<uint32_t>(VXGI32(arg, i)); }

}  // namespace

// The two -1 arguments mean the font's own line height as row step and no wrapping.
BUILTIN(F_DrawText) {
  ArgText s(&arg[2]);
  GR_Text_Draw(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), -1, -1);
}

BUILTIN(F_DrawTextExt) {
  ArgText s(&arg[2]);
  GR_Text_Draw(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), VXGI32(arg, 3), VXGI32(arg, 4));
}

// Colours and alpha come from the arguments, so the current draw colour and alpha play no part.
BUILTIN(F_DrawTextColour) {
  ArgText s(&arg[2]);
  GR_Text_DrawColour(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), -1, -1, U(arg, 3), U(arg, 4), U(arg, 5), U(arg, 6),
                     VXGF(arg, 7));
}

// sep and width take arguments 3 and 4, which moves the colours and alpha two places on from
// F_DrawTextColour.
BUILTIN(F_DrawTextExtColour) {
  ArgText s(&arg[2]);
  GR_Text_DrawColour(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), VXGI32(arg, 3), VXGI32(arg, 4), U(arg, 5), U(arg, 6),
                     U(arg, 7), U(arg, 8), VXGF(arg, 9));
}

// Arguments 3 and 4 are the x and y scales, 5 the angle in degrees.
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
  GR_Text_DrawTransformedColour(VXGF(arg, 0), VXGF(arg, 1), s.c_str(), VXGI32(arg, 3), VXGI32(arg, 4),
                                VXGF(arg, 5), VXGF(arg, 6), VXGF(arg, 7), U(arg, 8), U(arg, 9), U(arg, 10),
                                U(arg, 11), VXGF(arg, 12));
}

BUILTIN(F_DrawSetFont) { GR_Text_SetFont(VXGI32(arg, 0)); }
BUILTIN(F_DrawSetHalign) { GR_Text_SetHAlign(VXGI32(arg, 0)); }
BUILTIN(F_DrawSetValign) { GR_Text_SetVAlign(VXGI32(arg, 0)); }
// Gives -1 while the built-in font is selected; an index whose font has since gone is still
// returned as it was set.
BUILTIN(F_DrawGetFont) { RValue_MakeReal(&result, GR_Text_GetFont()); }
BUILTIN(F_DrawGetHalign) { RValue_MakeReal(&result, GR_Text_GetHAlign()); }
BUILTIN(F_DrawGetValign) { RValue_MakeReal(&result, GR_Text_GetVAlign()); }

BUILTIN(F_StringWidth) { RValue_MakeReal(&result, GR_Text_Width(VXGS(arg, 0), -1, -1)); }
BUILTIN(F_StringHeight) { RValue_MakeReal(&result, GR_Text_Height(VXGS(arg, 0), -1, -1)); }
// Argument 1, the row step, has no effect on the width; argument 2 sets where lines wrap.
BUILTIN(F_StringWidthExt) {
  RValue_MakeReal(&result, GR_Text_Width(VXGS(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2)));
}
BUILTIN(F_StringHeightExt) {
  RValue_MakeReal(&result, GR_Text_Height(VXGS(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2)));
}

BUILTIN(F_FontGetTexture) {
  CFontTW* font = Font_Get(VXGI32(arg, 0));
  // Without a font the builtin leaves before writing result.
  if (!font) {
    Error_Report("trying to get texture from non-existing font", false);
    return;
  }
  RValue_MakePtr(&result, reinterpret_cast<void*>(font->GetTexture()));
}

BUILTIN(F_FontGetUVs) {
  CFontTW* font = Font_Get(VXGI32(arg, 0));
  if (!font) {
    Error_Report("trying to get texture from non-existing font", false);
    return;
  }
  // Whole-texture coordinates, returned as they stand when the font has no page entry or its
  // texture is missing or has no size.
  double uv[4] = {0.0, 0.0, 1.0, 1.0};
  FontPageEntry e;
  if (font->PageEntry(&e)) {
    // Single precision, as texture coordinates are.
    const GRTexture* t = GR_Texture_Get(e.page);
    const float w = t ? static_cast<float>(t->width) : 0.0f, h = t ? static_cast<float>(t->height) : 0.0f;
    if (w > 0.0f && h > 0.0f) {
      // Texels over texture size, in the order left, top, right, bottom: x 64 and cropWidth 128 on
      // a texture 512 wide give 0.125 and 0.375.
      uv[0] = static_cast<float>(e.x) / w;
      uv[1] = static_cast<float>(e.y) / h;
      uv[2] = static_cast<float>(e.x + e.cropWidth) / w;
      uv[3] = static_cast<float>(e.y + e.cropHeight) / h;
    }
  }
  RValue_MakeRealArray(&result, 4, uv);
}
