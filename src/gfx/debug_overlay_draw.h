// The debug overlay's drawing helpers: rectangles and text in the built-in font, drawn
// through the vertex batch. The overlay (debug_overlay.h) and its audio panels
// (debug_overlay_audio.h) draw with them. Main thread only.
#pragma once
#include <cstdint>

// Makes the font texture for the current device when it has none (nothing without a device).
void DebugOverlay_EnsureFont();
// A filled rectangle from (x0, y0) to (x1, y1) at depth z.
void DebugOverlay_Quad(float x0, float y0, float x1, float y1, float z, uint32_t colour);
// Drawing helpers in the overlay's 2D projection (window pixels), colours 0xAARRGGBB.
void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t colour);
// Glyphs of `length` characters; a tab moves the pen to the next multiple of 64. Answers
// the pen's travel.
float DebugOverlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                            int length);
float DebugOverlay_TextWidth(const char* text, int length);
float DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
float DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int DebugOverlay_LineHeight();   // pixels from one text line to the next
