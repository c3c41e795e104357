// The text state, line splitting and the text draws. See text.h.
#include "visual/text.h"
#include "data/string_ops.h"

#include <cmath>
#include <string>

#include "data/utf8.h"
#include "gamedata/game_data.h"
#include "gfx/draw_colour.h"
#include "visual/font.h"
#include "visual/visual_services.h"

namespace {

// Keeps one global text state and turns UTF-8 strings into positioned single-line draws or
// measurements. Each draw and measurement first picks a font, then decodes the text into one
// UTF-32 buffer and cuts it in place into zero-terminated lines. The draws then shift the block by
// the vertical alignment and each line by the horizontal one before handing lines to the font. The
// state lasts between calls, so a font or alignment set earlier governs later draws.
struct TextState {
  int font = -1;
  int halign = 0;
  int valign = 0;
  CFontTW* builtin = nullptr;
  int hashMode = -1;
};
TextState g_text;

bool HashNewlines() {
  if (g_text.hashMode >= 0) return g_text.hashMode != 0;
  return !Game_IsVersion2();
}

// Legacy text: "#" breaks the line and "\#" stands for a literal "#".
std::string HashToNewline(const char* text) { return String_LegacyLineBreaks(text); }

constexpr int kNoWrap = 10000000;

// Cuts at CR, LF or a pair of them by writing a zero over the break. A break at the very end adds
// no empty line: "a\n" gives one line, while "a\n\nb" gives three, the middle one empty.
void SplitNoWrap(TStringList& list, int n) {
  uint32_t* buf = list.buffer.data();
  int start = 0;
  uint32_t remembered = buf[0];
  while (start < n) {
    int i = start;
    while (i < n && buf[i] != 13 && buf[i] != 10) ++i;
    if (i > start) {
      remembered = buf[i];
    } else if ((remembered == 13 && buf[i] == 10) || (remembered == 10 && buf[i] == 13)) {
      // The second half of a CR LF (or LF CR) pair ends no line of its own.
      start = i + 1;
      continue;
    }
    remembered = buf[i];
    // At the last line i can equal n, and this then rewrites the terminator that
    // GR_Text_SplitLines appended.
    buf[i] = 0;
    list.starts.push_back(static_cast<uint32_t>(start));
    start = i + 1;
  }
}

// Takes glyphs until their advances reach the width, then moves the cut back to a space. With
// advances of 10 and width 80, "hello world" stops at index 8 inside "world", goes back to the
// space at 5 and yields "hello" and "world". Only LF forces a break here; CR is measured like
// other characters.
void SplitWrap(TStringList& list, int n, int width, CFontTW* font) {
  uint32_t* buf = list.buffer.data();
  int s = 0;
  while (s < n) {
    int i = s;
    while (i < n && buf[i] == 32) ++i;
    int sum = 0;
    while (i < n && sum < width) {
      if (buf[i] == 10) break;
      sum += font ? font->GetCharShift(buf[i]) : 0;
      ++i;
    }
    // The last glyph overshot, so the cut moves in front of it; a sum equal to the width still
    // fits.
    if (sum > width) --i;
    const uint32_t c = buf[i];
    const bool atLineFeed = c == 10;
    if (!atLineFeed) {
      if (i == s) return;  // not even one character fits
      if (i < n && c != 32) {
        // The cut falls inside a word: back to the space before it.
        int j = i;
        while (j > s && buf[j] != 32) --j;
        if (j > s) {
          while (j > s && buf[j - 1] == 32) --j;
          i = j;
        } else {
          // A word wider than the width stays whole on its line.
          i = s;
          while (i < n && buf[i] != 32) ++i;
        }
      } else {
        while (i > s && buf[i - 1] == 32) --i;
      }
    }
    // A line feed counts even with nothing before it, which keeps blank lines; bare spaces left at
    // the end of the text give no line.
    if (atLineFeed || i > s) {
      buf[i] = 0;
      list.starts.push_back(static_cast<uint32_t>(s));
    }
    s = i + 1;
  }
}

}  // namespace

// ---- state ------------------------------------------------------------------------------------

void GR_Text_CreateDefaultFont() {
  if (g_text.builtin) return;
  g_text.builtin = Game_IsVersion2() ? CFontTW::CFontTW_Builtin() : CFontTW::CFontTW_BuiltinLegacy();
}

// Looks the index up on every call, so a font deleted after GR_Text_SetFont falls back to the
// built-in without changing the stored index.
CFontTW* GR_Text_PickFont() {
  if (CFontTW* f = Font_Get(g_text.font)) return f;
  GR_Text_CreateDefaultFont();
  return g_text.builtin;
}

void GR_Text_SetFont(int font) {
  // An unknown index is not kept: it becomes -1, and the built-in font is made ready at once.
  if (Font_Exists(font)) {
    g_text.font = font;
    return;
  }
  GR_Text_CreateDefaultFont();
  g_text.font = -1;
}

// Values outside 0..2 become 0 rather than the nearest limit, so 3 gives 0, not 2.
void GR_Text_SetHAlign(int align) { g_text.halign = (align >= 0 && align <= 2) ? align : 0; }
void GR_Text_SetVAlign(int align) { g_text.valign = (align >= 0 && align <= 2) ? align : 0; }
int GR_Text_GetFont() { return g_text.font; }
int GR_Text_GetHAlign() { return g_text.halign; }
int GR_Text_GetVAlign() { return g_text.valign; }
void GR_Text_SetHashNewlines(int mode) { g_text.hashMode = mode; }

// Restores font, alignments and drawing colour, but leaves the hash mode and the built-in font
// alone.
void GR_Text_ResetState() {
  g_text.font = -1;
  g_text.halign = 0;
  g_text.valign = 0;
  GR_Draw_ResetColour();
}

void GR_Text_Free() {
  delete g_text.builtin;
  g_text.builtin = nullptr;
  GR_Text_ResetState();
}

void DrawSetFont(int font) { GR_Text_SetFont(font); }
void DrawSetHAlign(int align) { GR_Text_SetHAlign(align); }
void DrawSetVAlign(int align) { GR_Text_SetVAlign(align); }

// ---- layout ------------------------------------------------------------------------------------

int UTF32_Length(const uint32_t* text) {
  int n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

void GR_Text_SplitLines(const char* text, int width, TStringList& list, CFontTW* font) {
  // Cleared before the null check, so null text leaves an empty list instead of the previous
  // lines.
  list.Clear();
  if (!text) return;
  const int w = width < 0 ? kNoWrap : width;
  // Declared outside the branch because text points into it until decoding ends.
  std::string legacy;
  if (HashNewlines()) {
    legacy = HashToNewline(text);
    text = legacy.c_str();
  }
  const char* p = text;
  for (int c; (c = Utf8_ReadChar(&p)) != 0;) list.buffer.push_back(static_cast<uint32_t>(c));
  const int n = static_cast<int>(list.buffer.size());
  // Appended after n is taken: the splitters read and overwrite buf[n], which must exist.
  list.buffer.push_back(0);
  if (n == 0) return;
  if (w == kNoWrap) SplitNoWrap(list, n);
  else SplitWrap(list, n, w, font);
}

// ---- drawing --------------------------------------------------------------------------------------

namespace {

// The layout every draw shares: font, lines and the line step.
struct Layout {
  CFontTW* font = nullptr;
  TStringList lines;
  int sep = 0;
};

bool Prepare(Layout& l, const char* text, int sep, int width) {
  l.font = GR_Text_PickFont();
  if (!l.font) return false;
  GR_Text_SplitLines(text, width, l.lines, l.font);
  // Only a negative sep selects the font's line height; 0 is kept and puts all rows on one
  // another.
  l.sep = sep < 0 ? l.font->GetLineHeight() : sep;
  return l.lines.Count() > 0;
}

float AlignedTop(float y, const Layout& l) {
  const int n = l.lines.Count();
  if (g_text.valign == 1) return y - static_cast<float>((l.sep * n) / 2);
  if (g_text.valign == 2) return y - static_cast<float>(l.sep * n);
  return y;
}

int LineDx(CFontTW* font, const uint32_t* line) {
  if (g_text.halign == 0) return 0;
  const int w = font->TextWidth(line);
  return g_text.halign == 1 ? -(w / 2) : -w;
}

// Row-by-row draw shared by the plain and coloured forms.
template <class DrawLine>
void DrawRows(float x, float y, const char* text, int sep, int width, DrawLine draw) {
  Layout l;
  if (!Prepare(l, text, sep, width)) return;
  const float top = AlignedTop(y, l);
  for (int k = 0; k < l.lines.Count(); ++k) {
    const uint32_t* line = l.lines.Line(k);
    if (!line[0]) continue;  // an empty line keeps its row
    draw(l.font, x + static_cast<float>(LineDx(l.font, line)), top + static_cast<float>(k * l.sep), line);
  }
}

// Walks the start point from row to row along the turned downward direction instead of computing
// each from k. At angle 90, yscale 1 and sep 20 the step is (20, 0): rows follow one another to
// the right.
template <class DrawLine>
void DrawRowsTransformed(float x, float y, const char* text, int sep, int width, float xscale, float yscale,
                         float angle, DrawLine draw) {
  Layout l;
  if (!Prepare(l, text, sep, width)) return;
  const float r = angle * 3.1415927f / 180.0f;
  const float s = std::sin(r), c = std::cos(r);
  const float stepX = s * yscale * static_cast<float>(l.sep), stepY = c * yscale * static_cast<float>(l.sep);
  const float n = static_cast<float>(l.lines.Count());
  if (g_text.valign == 1) {
    x -= n * stepX * 0.5f;
    y -= n * stepY * 0.5f;
  } else if (g_text.valign == 2) {
    x -= n * stepX;
    y -= n * stepY;
  }
  const float sx = l.font->xScale * xscale, sy = l.font->yScale * yscale;
  for (int k = 0; k < l.lines.Count(); ++k) {
    const uint32_t* line = l.lines.Line(k);
    if (line[0]) {
      float a = 0.0f;
      if (g_text.halign != 0) {
        const float w = static_cast<float>(l.font->TextWidth(line));
        // Offset along the baseline. Width 100, xscale 2 and centred give -100: at angle 0 the
        // line starts at x - 100, at angle 90 at y + 100.
        a = g_text.halign == 1 ? -(w * xscale * 0.5f) : -(w * xscale);
      }
      draw(l.font, x + a * c, y - a * s, line, sx, sy);
    }
    x += stepX;
    y += stepY;
  }
}

uint32_t DrawColourRGB() { return GR_Draw_GetColour() & 0xFFFFFFu; }

}  // namespace

void GR_Text_Draw(float x, float y, const char* text, int sep, int width) {
  Visual_GetServices().overlayBeginTimer("Text", 0xFFFF00);
  const uint32_t colour = DrawColourRGB();
  const float alpha = GR_Draw_GetAlpha();
  DrawRows(x, y, text, sep, width, [&](CFontTW* f, float lx, float ly, const uint32_t* line) {
    f->DrawText(lx, ly, line, colour, alpha);
  });
  Visual_GetServices().overlayEndTimer();
}

// Takes colours and alpha from the caller, leaving the drawing state's own out; font and
// alignments still come from the text state.
void GR_Text_DrawColour(float x, float y, const char* text, int sep, int width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha) {
  DrawRows(x, y, text, sep, width, [&](CFontTW* f, float lx, float ly, const uint32_t* line) {
    f->DrawTextColour(lx, ly, line, c1, c2, c3, c4, alpha);
  });
}

void GR_Text_DrawTransformed(float x, float y, const char* text, int sep, int width, float xscale,
                             float yscale, float angle) {
  Visual_GetServices().overlayBeginTimer("Text", 0xFFFF00);
  const uint32_t colour = DrawColourRGB();
  const float alpha = GR_Draw_GetAlpha();
  DrawRowsTransformed(x, y, text, sep, width, xscale, yscale, angle,
                      [&](CFontTW* f, float lx, float ly, const uint32_t* line, float sx, float sy) {
                        f->DrawTextTransformed(lx, ly, line, sx, sy, angle, colour, alpha);
                      });
  Visual_GetServices().overlayEndTimer();
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, int sep, int width, float xscale,
                                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint32_t c4, float alpha) {
  DrawRowsTransformed(x, y, text, sep, width, xscale, yscale, angle,
                      [&](CFontTW* f, float lx, float ly, const uint32_t* line, float sx, float sy) {
                        f->DrawTextTransformedColour(lx, ly, line, sx, sy, angle, c1, c2, c3, c4, alpha);
                      });
}

int GR_Text_Width(const char* text, int /*sep*/, int width) {
  CFontTW* font = GR_Text_PickFont();
  if (!font) return 0;
  TStringList lines;
  GR_Text_SplitLines(text, width, lines, font);
  int widest = 0;
  for (int k = 0; k < lines.Count(); ++k) {
    const int w = font->TextWidth(lines.Line(k));
    if (w > widest) widest = w;
  }
  return widest;
}

int GR_Text_Height(const char* text, int sep, int width) {
  CFontTW* font = GR_Text_PickFont();
  if (!font) return 0;
  TStringList lines;
  GR_Text_SplitLines(text, width, lines, font);
  if (lines.Count() == 0) return 0;
  const int lh = font->GetLineHeight();
  // The last row counts its full line height and sep applies only between rows: line height 20,
  // sep 30 and 3 lines give 20 + 2 * 30 = 80.
  return lh + (sep < 0 ? lh : sep) * (lines.Count() - 1);
}
