// The debug overlay's rectangles and built-in font text. See debug_overlay_draw.h.
#include "gfx/debug_overlay_draw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gfx/gr_batch.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_targets.h"
#include "gfx/image.h"

namespace {

// The overlay's font: the built-in font image as a texture of the current device.
struct OverlayFont {
  D3DTexture* texture = nullptr;  // made by DebugOverlay_EnsureFont; null before, or when the image is unusable
  int device = -1;                // the device generation the texture belongs to (-1: none yet)
  int lineHeight = 10;            // pixels from one text line to the next: the glyph height + 2
};
OverlayFont g_font;

// Vertex colours are 0xAABBGGRR; the overlay's are 0xAARRGGBB.
uint32_t VertexColour(uint32_t argb) {
  // Alpha and green stay in place while red and blue change places: opaque red 0xFFFF0000 becomes
  // 0xFF0000FF.
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// Shared body of the variadic printers. It uses up `args`, so the caller does va_start before and
// va_end after and must not read the list again. Text past 511 characters is cut.
float VPrint(float x, float y, uint32_t colour, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  return DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, text, int(std::strlen(text)));
}

}  // namespace

// Call this before drawing text: until it has succeeded DrawText moves the pen but draws no
// glyphs, and the line height is the preset 10. Calls after a success return early until the
// device generation changes.
void DebugOverlay_EnsureFont() {
  if (!GR_D3D_Device) return;
  // A new device generation makes the old texture pointer meaningless, so it is forgotten here and
  // made again below.
  if (g_font.device != g_GRDisplay.deviceCount) {
    g_font.texture = nullptr;
    g_font.device = g_GRDisplay.deviceCount;
    g_font.lineHeight = int(BuiltinImage_FontGlyph('A').h) + 2;
  }
  // A failed attempt leaves the pointer null, so the next call tries again.
  if (g_font.texture) return;
  const uint8_t* data = nullptr;
  int size = 0;
  if (!BuiltinImage_Get(BUILTIN_IMAGE_FONT, &data, &size) || size < 16) return;
  uint32_t head[4];
  std::memcpy(head, data, 16);
  const int w = int(head[1]), h = int(head[2]);
  // Sizes above the int range turn negative and are refused. The product is taken in 64 bits, as
  // 65536 x 65536 would wrap to 0 in 32. A 256 x 128 image needs 256 * 128 * 4 + 16 = 131088
  // bytes.
  if (head[0] != 0x20574152u || w <= 0 || h <= 0 || int64_t(w) * h * 4 + 16 > size) return;
  g_font.texture = GR_D3D_CreateTextureFromPixels(data + 16, w, h, nullptr);
}

// Two triangles share the diagonal from (x0, y0) to (x1, y1). The count of 6 and the size of 16
// bytes must match the vertices written below; when the batch gives no room the quad is dropped.
void DebugOverlay_Quad(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, 6));
  if (!v) return;
  const uint32_t c = VertexColour(colour);
  v[0] = {x0, y0, z, c};
  v[1] = {x1, y0, z, c};
  v[2] = {x1, y1, z, c};
  v[3] = {x1, y1, z, c};
  v[4] = {x0, y1, z, c};
  v[5] = {x0, y0, z, c};
}

int DebugOverlay_LineHeight() { return g_font.lineHeight; }

void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t colour) {
  DebugOverlay_Quad(x, y, x + width, y + height, 0.5f, colour);
}

// Measures at scale 1 and counts a tab as its glyph's width, so the result matches DrawText's
// travel for text without tabs.
float DebugOverlay_TextWidth(const char* text, int length) {
  float w = 0.0f;
  for (int k = 0; k < length && text[k]; ++k) w += BuiltinImage_FontGlyph(uint8_t(text[k])).w;
  return w;
}

float DebugOverlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                            int length) {
  // The start is cut to a whole pixel, 10.7 to 10, while y is used as given. The answer is
  // measured from this cut start.
  const float start = float(int(x));
  float pen = start;
  const uint32_t c = VertexColour(colour);
  for (int k = 0; k < length && text[k]; ++k) {
    const int ch = uint8_t(text[k]);
    if (ch == '\t') {
      // Tab stops count from the window's left edge, not from the start of the text: a pen at 70
      // goes to 128, and one already at 64 also goes to 128.
      pen = float((int(pen) / 64 + 1) * 64);
      continue;
    }
    const BuiltinGlyph g = BuiltinImage_FontGlyph(ch);
    const float advance = float(g.w) * xscale;
    // Characters that fail this test still advance the pen, so the layout is the same with or
    // without a font texture.
    if (ch != ' ' && ch <= 136 && g.w > 0 && g_font.texture) {
      auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, g_font.texture, 24, 6));
      if (v) {
        // Glyph positions are pixels in a 256 x 128 sheet: u = 64 with w = 8 spans 0.25 to
        // 0.28125.
        const float u0 = g.u / 256.0f, v0 = g.v / 128.0f, u1 = (g.u + g.w) / 256.0f, v1 = (g.v + g.h) / 128.0f;
        const float x1 = pen + advance, y1 = y + float(g.h) * yscale;
        v[0] = {u0, v0, c, pen, y, 0.7f};
        v[1] = {u1, v0, c, x1, y, 0.7f};
        v[2] = {u1, v1, c, x1, y1, 0.7f};
        v[3] = {u1, v1, c, x1, y1, 0.7f};
        v[4] = {u0, v1, c, pen, y1, 0.7f};
        v[5] = {u0, v0, c, pen, y, 0.7f};
      }
    }
    pen += advance;
  }
  return pen - start;
}

float DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const float advance = VPrint(x, y, colour, format, args);
  va_end(args);
  return advance;
}

// Formats once, then draws the string five times: the outline at the four diagonal neighbours
// first, the text itself last so that it is on top. The extra 2 in the answer covers the outline's
// pixel on either side.
float DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const int n = int(std::strlen(text));
  const float offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (const auto& o : offsets) DebugOverlay_DrawText(x + o[0], y + o[1], 1.0f, 1.0f, outline, text, n);
  return DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, text, n) + 2.0f;
}
