// The 2D draw colour every drawer shares: the colour word and alpha of the draw state, the
// corner-id mode of textured quads, and the colour arithmetic (alpha packing, merging,
// quad corners, HSV).
//
// Colours are 0xBBGGRR (red in the low byte); a colour word adds the alpha byte on top
// (0xAABBGGRR), which is the byte order red, green, blue, alpha the vertex layouts read.
// Main thread only.
#pragma once
#include <cstdint>

// ---- the draw colour -----------------------------------------------------------------------------
void GR_Draw_SetColour(int32_t colour);
uint32_t GR_Draw_GetColour();          // alpha byte included
void GR_Draw_SetAlpha(float alpha);
float GR_Draw_GetAlpha();
uint32_t GR_Draw_GetAlphaByte();        // 0..255
// Game start and the options: the colour word alone (its top byte is the alpha as given).
void GR_Draw_SetColourWord(uint32_t word);
void GR_Draw_SetStartColour(uint32_t word);  // "@@DrawColour": word and start colour
uint32_t GR_Draw_GetStartColour();
void GR_Draw_ResetColour();                  // 0xff000000 with alpha byte 255
// Textured quads carry their corner's id in the colour's low bits (shader_enable_corner_id).
void GR_Draw_SetCornerIdMode(bool on);
bool GR_Draw_GetCornerIdMode();

// ---- colours ----------------------------------------------------------------------------------
uint32_t Colour_WithAlpha(uint32_t colour, float alpha);
uint32_t Colour_FloatToByte(float x);
uint32_t Colour_PackAlpha(uint32_t colour, uint32_t alphaByte);
uint32_t Colour_Merge(uint32_t colour1, uint32_t colour2, float amount);
// Four corner words (top-left, top-right, bottom-right, bottom-left) of a textured quad;
// valid until the next call.
const uint32_t* Colour_QuadCorners(uint32_t colour, float alpha);
struct ColourHSV { float h, s, v; };
ColourHSV Colour_MakeHSVTriple(float hue, float saturation, float value);  // clamped 0..255
uint32_t Colour_FromHSVTriple(const ColourHSV& hsv);
ColourHSV Colour_ToHSVTriple(uint32_t colour);

// Switches of the drawing builtins that the vector and skeleton renderers read (the
// drawing builtins write them).
struct DrawSwitches {
  bool vectorAA = false;           // anti-aliased fringes on vector sprites
  float vectorAALevel = 1.0f;      // the fringes' width level
  bool skeletonBlendModes = false; // skeleton slots draw with their own blend modes
};
extern DrawSwitches g_DrawSwitches;
