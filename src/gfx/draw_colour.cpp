// The draw colour and the colour arithmetic shared by every 2D drawer.
#include "gfx/draw_colour.h"

#include <algorithm>
#include <cmath>

namespace {

// The alpha is held twice, as alphaByte and as the top byte of colourWord. SetColourWord and
// SetStartColour change the word alone, so the two can differ until the next SetColour or SetAlpha
// puts alphaByte back on top.
struct ColourState {
  uint32_t colourWord = 0xff000000u;
  uint32_t alphaByte = 255;
  uint32_t startColour = 0xffffffffu;
  bool cornerId = false;
};
ColourState S;

// White corners are by far the most common (every untinted sprite): keep them per alpha.
struct WhiteCorners {
  // The alpha both tables were last filled for. The initial values are those for 1.0, so opaque
  // white needs no filling.
  float alpha = 1.0f;
  uint32_t plain[4] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
  uint32_t cornerId[4] = {0xfffefffeu, 0xfffeffffu, 0xfffffffeu, 0xffffffffu};
};
WhiteCorners g_white;
uint32_t g_corners[4];

// The id takes bit 0 (lowest of red) and bit 16 (lowest of blue), which are cleared first so the
// colour's own bits cannot alter it. White 0xffffffff becomes 0xfffefffe, 0xfffeffff, 0xfffffffe
// and 0xffffffff for corners 0 to 3.
void FillCornerIds(uint32_t* out, uint32_t w) {
  const uint32_t c = w & ~0x10001u;
  out[0] = c;
  out[1] = c | 0x1u;
  out[2] = c | 0x10000u;
  out[3] = c | 0x10001u;
}

}  // namespace

// The top byte of `colour` is ignored; the alpha set earlier is kept.
void GR_Draw_SetColour(int32_t colour) {
  S.colourWord = (static_cast<uint32_t>(colour) & 0xffffffu) | (S.alphaByte << 24);
}
uint32_t GR_Draw_GetColour() { return S.colourWord; }

void GR_Draw_SetAlpha(float alpha) {
  alpha = std::clamp(alpha, 0.0f, 1.0f);
  // NaN passes through std::clamp, because its comparisons are all false, and must not reach the
  // integer conversion below.
  if (std::isnan(alpha)) alpha = 0.0f;
  // The fraction is dropped, so 0.5 is stored as 127 and GR_Draw_GetAlpha then answers about
  // 0.498.
  S.alphaByte = static_cast<uint32_t>(alpha * 255.0f);
  S.colourWord = (S.colourWord & 0xffffffu) | (S.alphaByte << 24);
}
float GR_Draw_GetAlpha() { return static_cast<float>(S.alphaByte) / 255.0f; }
uint32_t GR_Draw_GetAlphaByte() { return S.alphaByte; }

void GR_Draw_SetColourWord(uint32_t word) { S.colourWord = word; }
void GR_Draw_SetStartColour(uint32_t word) {
  S.colourWord = word;
  S.startColour = word;
}
uint32_t GR_Draw_GetStartColour() { return S.startColour; }
// The start colour and the corner-id mode are left as they are.
void GR_Draw_ResetColour() {
  S.colourWord = 0xff000000u;
  S.alphaByte = 255;
}

void GR_Draw_SetCornerIdMode(bool on) { S.cornerId = on; }
bool GR_Draw_GetCornerIdMode() { return S.cornerId; }

// ---- colours ----------------------------------------------------------------------------------
uint32_t Colour_WithAlpha(uint32_t colour, float alpha) {
  // Compare in float first: a huge or NaN alpha must not reach an int conversion.
  const float scaled = alpha * 255.0f;
  int32_t n;
  // Written as a negated test so that NaN gives 0 along with zero and negative values.
  if (!(scaled > 0.0f)) n = 0;
  else if (scaled >= 255.0f) n = 255;
  else n = static_cast<int32_t>(scaled);
  return (colour & 0xffffffu) | (static_cast<uint32_t>(n) << 24);
}

uint32_t Colour_FloatToByte(float x) {
  if (!(x > 0.0f)) return 0;
  if (x > 1.0f) x = 1.0f;
  return static_cast<uint32_t>(x * 255.0f);
}

// An alpha above 255 is not clamped: its higher bits are shifted out, so 256 packs as 0.
uint32_t Colour_PackAlpha(uint32_t colour, uint32_t alphaByte) {
  return (colour & 0xffffffu) | (alphaByte << 24);
}

// Mixes blue, green and red separately; the result's alpha byte is 0 whatever the inputs hold. The
// amount is not clamped, and a channel outside 0..255 wraps: 0 and 255 at amount 2 give 510, which
// packs as 254.
uint32_t Colour_Merge(uint32_t colour1, uint32_t colour2, float amount) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const float a = static_cast<float>((colour1 >> shift) & 0xff);
    const float b = static_cast<float>((colour2 >> shift) & 0xff);
    const float mixed = a * (1.0f - amount) + b * amount;
    // Ties go to even (127.5 -> 128); only the low byte survives, as the channel packs.
    const long long r = std::llrintf(mixed);
    out |= (static_cast<uint32_t>(r) & 0xffu) << shift;
  }
  return out;
}

const uint32_t* Colour_QuadCorners(uint32_t colour, float alpha) {
  if ((colour & 0xffffffu) == 0xffffffu) {
    // The tolerance is far below one alpha step (1/255, about 0.0039), so near-equal alphas reuse
    // the tables. Both tables are refilled together, which lets the corner-id mode change without
    // a refill.
    if (std::fabs(static_cast<double>(alpha) - static_cast<double>(g_white.alpha)) > 0.0001) {
      g_white.alpha = alpha;
      const uint32_t w = Colour_WithAlpha(colour, alpha);
      for (uint32_t& c : g_white.plain) c = w;
      FillCornerIds(g_white.cornerId, w);
    }
    return S.cornerId ? g_white.cornerId : g_white.plain;
  }
  const uint32_t w = Colour_WithAlpha(colour, alpha);
  if (S.cornerId) {
    FillCornerIds(g_corners, w);
  } else {
    for (uint32_t& c : g_corners) c = w;
  }
  return g_corners;
}

ColourHSV Colour_MakeHSVTriple(float hue, float saturation, float value) {
  return {std::clamp(hue, 0.0f, 255.0f), std::clamp(saturation, 0.0f, 255.0f), std::clamp(value, 0.0f, 255.0f)};
}

// Hue, saturation and value all run 0..255, with hue spanning the whole circle. Hue 85 at full
// saturation and value is 120 degrees, so i = 2 and f = 0, p and t are 0, and the result is
// 0x00ff00.
uint32_t Colour_FromHSVTriple(const ColourHSV& in) {
  const ColourHSV hsv = Colour_MakeHSVTriple(in.h, in.s, in.v);
  const float s = hsv.s / 255.0f;
  const float v = hsv.v / 255.0f;
  float r, g, b;
  if (s == 0.0f) {
    r = g = b = v;
  } else {
    float h = hsv.h * 360.0f / 255.0f;
    // Hue 255 is the same angle as 0. Without the wrap it would reach sector 6, fall into the
    // default case with f = 0 and come out magenta instead of red.
    if (h == 360.0f) h = 0.0f;
    h /= 60.0f;
    const int i = static_cast<int>(h);
    const float f = h - static_cast<float>(i);
    const float p = (1.0f - s) * v;
    const float q = (1.0f - f * s) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    switch (i) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  // Rounds to nearest, unlike the alpha conversions above, which drop the fraction: 0.5 gives 128
  // here.
  auto byte = [](float c) -> uint32_t {
    const float x = c * 255.0f + 0.5f;
    if (x >= 255.0f) return 255;
    if (x < 0.0f) return 0;
    return static_cast<uint32_t>(x);
  };
  return byte(b) << 16 | byte(g) << 8 | byte(r);
}

ColourHSV Colour_ToHSVTriple(uint32_t colour) {
  const float r = static_cast<float>(colour & 0xff) / 255.0f;
  const float g = static_cast<float>((colour >> 8) & 0xff) / 255.0f;
  const float b = static_cast<float>((colour >> 16) & 0xff) / 255.0f;
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  const float delta = mx - mn;
  float h = 0.0f, s = 0.0f;
  // Black and greys skip the hue, which stays 0; this also keeps both divisions away from zero.
  if (mx != 0.0f) {
    s = delta / mx;
    if (s != 0.0f) {
      if (r == mx) h = (g - b) * 60.0f / delta;
      else if (g == mx) h = (b - r) * 60.0f / delta + 120.0f;
      else h = (r - g) * 60.0f / delta + 240.0f;
      // Red at maximum with blue above green gives a negative angle: magenta starts as -60,
      // becomes 300 degrees and is returned as 212.5. The results are not rounded to whole
      // numbers.
      if (h < 0.0f) h += 360.0f;
    }
  }
  return {std::clamp(h * 255.0f / 360.0f, 0.0f, 255.0f), std::clamp(s * 255.0f, 0.0f, 255.0f),
          std::clamp(mx * 255.0f, 0.0f, 255.0f)};
}

DrawSwitches g_DrawSwitches;
