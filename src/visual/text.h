// Text drawing: the text state (current font, alignments), splitting UTF-8 text into
// lines at line breaks and, given a width, at spaces, and the four draws and the two
// measurements built on a font's single-line operations (font.h).
#pragma once
#include <cstdint>
#include <vector>

class CFontTW;

// The lines of one operation: zero-terminated runs inside one UTF-32 buffer.
struct TStringList {
  std::vector<uint32_t> buffer;
  std::vector<uint32_t> starts;  // index of each line's first code point
  int Count() const { return static_cast<int>(starts.size()); }
  const uint32_t* Line(int i) const { return buffer.data() + starts[i]; }
  void Clear() {
    buffer.clear();
    starts.clear();
  }
};

// ---- state ----------------------------------------------------------------------------------
void GR_Text_SetFont(int font);
void GR_Text_SetHAlign(int align);
void GR_Text_SetVAlign(int align);
int GR_Text_GetFont();
int GR_Text_GetHAlign();
int GR_Text_GetVAlign();
void GR_Text_ResetState();
void GR_Text_Free();
void GR_Text_CreateDefaultFont();
// The font the next operation uses: the current one when it exists, else the built-in.
CFontTW* GR_Text_PickFont();
// Whether "#" breaks lines (legacy games); follows the game header unless a test set it.
void GR_Text_SetHashNewlines(int mode);  // -1 from the game, 0 off, 1 on

// Entries for the game's native code.
void DrawSetFont(int font);
void DrawSetHAlign(int align);
void DrawSetVAlign(int align);

// ---- layout ------------------------------------------------------------------------------------
// Splits with `font` measuring (wrapping) the glyph advances; width < 0: no wrapping.
void GR_Text_SplitLines(const char* text, int width, TStringList& list, CFontTW* font);
int UTF32_Length(const uint32_t* text);

// ---- drawing and measuring (colours 0xBBGGRR, alpha 0..1) ---------------------------------------
void GR_Text_Draw(float x, float y, const char* text, int sep, int width);
void GR_Text_DrawColour(float x, float y, const char* text, int sep, int width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformed(float x, float y, const char* text, int sep, int width, float xscale,
                             float yscale, float angle);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int sep, int width, float xscale,
                                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint32_t c4, float alpha);
int GR_Text_Width(const char* text, int sep, int width);
int GR_Text_Height(const char* text, int sep, int width);
