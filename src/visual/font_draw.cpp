// Drawing one line of text with a font: glyph quads into the vertex batch (texture
// fonts) or sprite frames (sprite fonts).
#include <algorithm>
#include <cmath>

#include "gfx/draw_colour.h"
#include "gfx/quad.h"
#include "gfx/tpage.h"
#include "visual/font.h"
#include "visual/font_texture.h"
#include "visual/visual_services.h"

namespace {

// Where a font's glyph images are: the device texture, its texel size, and the page
// entry's place on it (0, 0 without an entry).
struct GlyphSource {
  D3DTexture* texture = nullptr;
  float texelW = 1.0f, texelH = 1.0f;
  float pageX = 0.0f, pageY = 0.0f;
  // Set by Resolve when the font has a page entry; DrawTextColour uses it to choose the glyph
  // scale.
  bool entry = false;
};

// A page entry takes precedence over the font's own texture, and its x and y become the origin
// that glyph positions are added to. False means there is no device texture, in which case the
// callers draw nothing of the line.
bool Resolve(const CFontTW& font, GlyphSource* out) {
  FontPageEntry e;
  int id = font.texture;
  if (font.PageEntry(&e)) {
    id = e.page;
    out->pageX = e.x;
    out->pageY = e.y;
    out->entry = true;
  }
  out->texture = FontTex_Device(id);
  if (!out->texture) return false;
  out->texelW = FontTex_TexelWidth(id);
  out->texelH = FontTex_TexelHeight(id);
  return true;
}

struct Pt {
  float x, y;
};

// One textured quad, corners and colours in the order top-left, top-right, bottom-right,
// bottom-left.
bool Quad(const GlyphSource& src, const Pt (&p)[4], float u0, float v0, float u1, float v1,
          const uint32_t (&col)[4]) {
  GR_Texture_EmitQuad(src.texture, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, u0, v0, u1, v1,
                      col[0], col[1], col[2], col[3]);
  return true;
}

void CornerWords(uint32_t colour, float alpha, uint32_t (&out)[4]) {
  // The mask drops the top byte, so the opacity comes from the alpha argument alone.
  const uint32_t* c = Colour_QuadCorners(colour & 0xFFFFFFu, alpha);
  std::copy(c, c + 4, out);
}

// The per-glyph corner colours (0xBBGGRR) of the coloured draws: blends across the line.
void BlendCorners(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float s, float advance, float width,
                  uint32_t (&out)[4]) {
  // A line of no width has nowhere to blend: it takes the left colours.
  const float a0 = width > 0.0f ? s / width : 0.0f;
  // Blend positions run from 0 at the line's left end to 1 at its right. With width 100, s 20 and
  // advance 10 the glyph spans 0.2 to 0.3. The next glyph starts at the same 0.3, so the gradient
  // has no step between glyphs. c1 to c2 runs along the top, c4 to c3 along the bottom.
  const float a1 = width > 0.0f ? (s + advance) / width : 0.0f;
  out[0] = Colour_Merge(c1, c2, a0) & 0xFFFFFFu;
  out[1] = Colour_Merge(c1, c2, a1) & 0xFFFFFFu;
  out[2] = Colour_Merge(c4, c3, a1) & 0xFFFFFFu;
  out[3] = Colour_Merge(c4, c3, a0) & 0xFFFFFFu;
}

// The general draw of the glyph's source rectangle (with its 1-texel border) at (px, py),
// scaled and rotated by `radians` about that point.
bool GeneralQuad(const CFontTW& font, const FontGlyph& g, float px, float py, float sx, float sy, float radians,
                 const uint32_t (&col)[4], float alpha) {
  // A glyph at (10, 20) of 5 by 9 texels reads the rectangle from (9, 19), 7 by 11 texels. Cache
  // cells start at 2 and lie 2 texels apart, so this border stays on the page.
  const float left = static_cast<float>(g.x - 1), top = static_cast<float>(g.y - 1);
  const float w = static_cast<float>(g.w + 2), h = static_cast<float>(g.h + 2);
  // With a page entry the rectangle is relative to that entry, so no page offset is added here,
  // unlike in TexRect.
  if (TexturePageEntry* e = TPE_FromFileOffset(font.pageEntryOffset))
    return GR_TPE_DrawGeneral(e, left, top, w, h, px, py, sx, sy, radians, col[0], col[1], col[2], col[3], alpha);
  return GR_Texture_DrawGeneral(font.texture, left, top, w, h, px, py, sx, sy, radians, col[0], col[1], col[2], col[3],
                                alpha);
}

// Turns the bordered glyph rectangle into texture coordinates, widened by e texels on each side.
// With pageX 100, g.x 10, g.w 5, e 0 and a 256-texel page, u runs from 109/256 to 116/256.
void TexRect(const GlyphSource& src, const FontGlyph& g, float e, float* u0, float* v0, float* u1, float* v1) {
  *u0 = (src.pageX + g.x - 1 - e) * src.texelW;
  *u1 = (src.pageX + g.x - 1 + g.w + 2 + e) * src.texelW;
  *v0 = (src.pageY + g.y - 1 - e) * src.texelH;
  *v1 = (src.pageY + g.y - 1 + g.h + 2 + e) * src.texelH;
}

}  // namespace

void CFontTW::DrawText(float x, float y, const uint32_t* line, uint32_t colour, float alpha) {
  if (!line) return;
  float pen = x;
  // In a sprite font the glyph's w holds the frame number to draw, not a width.
  if (sprite >= 0) {
    for (; *line; ++line) {
      const FontGlyph* g = FindGlyph(*line);
      // A character without a glyph is skipped and does not move the pen.
      if (!g) continue;
      // A space draws no frame but still advances the pen below.
      if (g->ch != 32)
        Visual_GetServices().fontSpriteDraw(sprite, g->w, pen + g->offset * xScale, y, xScale, yScale, 0.0f, colour,
                                            alpha);
      pen += g->shift * xScale;
    }
    return;
  }
  y -= static_cast<float>(ascenderOffset) * yScale;
  GlyphSource src;
  // Resolving once per line is enough: a glyph lookup may refill a cell of the cache page, but
  // GlyphCache::Assign keeps the same texture.
  if (!Resolve(*this, &src)) return;
  uint32_t col[4];
  CornerWords(colour, alpha, col);
  const float e = edge;
  for (; *line; ++line) {
    // Looking a glyph up may render it into the cache, which may flush the batch: always
    // before reserving the glyph's vertices.
    const FontGlyph* g = FindGlyph(*line);
    if (!g) continue;
    // The quad starts one pixel up and left to make room for the glyph's border. With pen 50,
    // offset 1, w 5, scale 1 and e 0 it spans x 50 to 57, the same 7 units that TexRect reads.
    const float left = pen + g->offset * xScale - 1.0f, top = y - 1.0f;
    const float right = left + (g->w + 2) * xScale + e, bottom = top + (g->h + 2) * yScale + e;
    const Pt p[4] = {{left - e, top - e}, {right, top - e}, {right, bottom}, {left - e, bottom}};
    float u0, v0, u1, v1;
    TexRect(src, *g, e, &u0, &v0, &u1, &v1);
    if (!Quad(src, p, u0, v0, u1, v1, col)) return;
    pen += g->shift * xScale;
  }
}

void CFontTW::DrawTextColour(float x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha) {
  if (!line) return;
  // Measured before drawing, because each glyph's colours depend on its share of the whole line.
  const float width = static_cast<float>(TextWidth(line));
  float s = 0.0f;
  if (sprite >= 0) {
    for (; *line; ++line) {
      const FontGlyph* g = FindGlyph(*line);
      if (!g) continue;
      const float adv = g->shift * xScale;
      if (g->ch != 32) {
        uint32_t col[4];
        BlendCorners(c1, c2, c3, c4, s, adv, width, col);
        Visual_GetServices().fontSpriteDrawGeneral(sprite, g->w, x + s + g->offset * xScale, y, xScale, yScale, 0.0f,
                                                   col[0], col[1], col[2], col[3], alpha);
      }
      s += adv;
    }
    return;
  }
  y -= static_cast<float>(ascenderOffset) * yScale;
  GlyphSource src;
  if (!Resolve(*this, &src)) return;
  // Without a page entry the glyph images keep their own size here, while the advance below still
  // uses xScale.
  const float sx = src.entry ? xScale : 1.0f, sy = src.entry ? yScale : 1.0f;
  for (; *line; ++line) {
    const FontGlyph* g = FindGlyph(*line);
    if (!g) continue;
    const float adv = g->shift * xScale;
    uint32_t col[4];
    BlendCorners(c1, c2, c3, c4, s, adv, width, col);
    if (!GeneralQuad(*this, *g, g->offset + x + s - 1.0f, y - 1.0f, sx, sy, 0.0f, col, alpha)) return;
    s += adv;
  }
}

void CFontTW::DrawTextTransformed(float x, float y, const uint32_t* line, float sx, float sy, float angle,
                                  uint32_t colour, float alpha) {
  if (!line) return;
  const float e = edge;
  // Angles below a thousandth of a degree count as level. They get an exact sine of 0 and cosine
  // of 1, and texture fonts take the simpler upright path below.
  const bool straight = std::fabs(angle) < 0.001f;
  // Degrees to radians: 90 becomes about 1.5708.
  const float r = angle * 0.017453292f;
  const float s = straight ? 0.0f : std::sin(r), c = straight ? 1.0f : std::cos(r);
  if (sprite >= 0) {
    for (; *line; ++line) {
      const FontGlyph* g = FindGlyph(*line);
      if (!g) continue;
      if (g->ch != 32)
        Visual_GetServices().fontSpriteDraw(sprite, g->w, x + g->offset * c * sx, y - g->offset * s * sx, sx, sy, angle,
                                            colour, alpha);
      // The pen moves along the rotated baseline. Screen y grows downwards, so a positive angle
      // climbs: at 90 degrees a shift of 10 with sx 1 leaves x alone and lowers y by 10.
      x += g->shift * c * sx;
      y -= g->shift * s * sx;
    }
    return;
  }
  GlyphSource src;
  if (!Resolve(*this, &src)) return;
  uint32_t col[4];
  CornerWords(colour, alpha, col);
  if (straight) {
    y -= static_cast<float>(ascenderOffset) * sy;
    float pen = x;
    for (; *line; ++line) {
      const FontGlyph* g = FindGlyph(*line);
      if (!g) continue;
      // Here the border offset is scaled along with the glyph: with sx and sy 2 and offset 1, left
      // equals the pen and top is y - 2.
      const float left = pen + (g->offset - 1) * sx, top = y - sy;
      const float right = left + (g->w + 2) * sx + e, bottom = top + (g->h + 2) * sy + e;
      const Pt p[4] = {{left - e, top - e}, {right, top - e}, {right, bottom}, {left - e, bottom}};
      float u0, v0, u1, v1;
      TexRect(src, *g, e, &u0, &v0, &u1, &v1);
      if (!Quad(src, p, u0, v0, u1, v1, col)) return;
      pen += g->shift * sx;
    }
    return;
  }
  x -= s * sy * static_cast<float>(ascenderOffset);
  y -= c * sy * static_cast<float>(ascenderOffset);
  for (; *line; ++line) {
    const FontGlyph* g = FindGlyph(*line);
    if (!g) continue;
    const float tlx = x + g->offset * c * sx - 1.0f, tly = y - g->offset * s * sx - 1.0f;
    const float w = (g->w + 2) * sx, h = (g->h + 2) * sy;
    // The width runs along (c, -s) and the height along (s, c). At 90 degrees with w 10, h 20 and
    // e 0, the corners lie at (0, 0), (0, -10), (20, -10) and (20, 0) from the top left.
    const Pt p[4] = {{tlx - e, tly - e},
                     {tlx + w * c - e, tly - w * s - e},
                     {tlx + w * c + h * s + e, tly - w * s + h * c + e},
                     {tlx + h * s + e, tly + h * c + e}};
    float u0, v0, u1, v1;
    TexRect(src, *g, e, &u0, &v0, &u1, &v1);
    if (!Quad(src, p, u0, v0, u1, v1, col)) return;
    x += g->shift * c * sx;
    y -= g->shift * s * sx;
  }
}

void CFontTW::DrawTextTransformedColour(float x, float y, const uint32_t* line, float sx, float sy, float angle,
                                        uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  if (!line) return;
  const float r = angle * 0.017453292f;
  const float s = std::sin(r), c = std::cos(r);
  const float width = static_cast<float>(TextWidth(line));
  x -= s * sy * static_cast<float>(ascenderOffset);
  y -= c * sy * static_cast<float>(ascenderOffset);
  float dist = 0.0f;
  GlyphSource src;
  // Sprite fonts need no texture. For the others this only confirms that one exists, since
  // GeneralQuad finds the texture by itself.
  if (sprite < 0 && !Resolve(*this, &src)) return;
  for (; *line; ++line) {
    const FontGlyph* g = FindGlyph(*line);
    if (!g) continue;
    // dist and width are both in TextWidth's units, without sx, while the pen below moves by sx.
    // The gradient therefore does not depend on the scale or angle of the draw.
    const float adv = g->shift * xScale;
    uint32_t col[4];
    BlendCorners(c1, c2, c3, c4, dist, adv, width, col);
    // The sprite service takes the angle in degrees, GeneralQuad takes it in radians as r.
    if (sprite >= 0) {
      if (g->ch != 32)
        Visual_GetServices().fontSpriteDrawGeneral(sprite, g->w, x + g->offset * c * sx, y - g->offset * s * sx, sx, sy,
                                                   angle, col[0], col[1], col[2], col[3], alpha);
    } else if (!GeneralQuad(*this, *g, x + (g->offset - 1) * c * sx, y - (g->offset - 1) * s * sx, sx, sy, r, col,
                            alpha)) {
      return;
    }
    dist += adv;
    x += g->shift * c * sx;
    y -= g->shift * s * sx;
  }
}
