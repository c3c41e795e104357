// The graphics builtin family: its registration, the helpers its builtins (and a few other
// families) share, and the plain-argument entry points game code calls directly.
#pragma once
#include <cstdint>

#include "core/builtins.h"

struct RValue;
class CInstance;
struct GRTexture;
struct TexturePageEntry;

// Binds the family's rows in the "Graphic.." step: each topic file binds its own run
// (draw/graphic_builtins.cpp calls them). The window, display and tile rows are the
// shell's and the room's.
void InitGraphicFunctions();
// The rows the last InitGraphicFunctions bound.
int InitGraphicFunctions_RowCount();
// The family's topic runs.
void Surface_RegisterScreenshotBuiltins();  // screen_save, screen_save_part
void Surface_RegisterBuiltins();            // surface_* and draw_surface*
void Texture_RegisterBuiltins();            // resource textures and UVs, texture_*
void Sprite_RegisterDrawBuiltins();         // draw_self, draw_sprite*, vector shapes
void Text_RegisterBuiltins();               // draw_text*, the text alignment and font, string_width*
void Background_RegisterDrawBuiltins();     // draw_background*

// Texture builtins other families and game code call directly (the layer family registers
// the background ones again for tilesets).
// The skeleton family (skeleton_builtins.cpp): its instance and draw rows, then, after the
// blend-mode switches, its list, slot, frame and bounds rows.
void Skeleton_RegisterBuiltins();
void Skeleton_RegisterListBuiltins();

BUILTIN(F_BackgroundGetTexture);
BUILTIN(F_BackgroundGetUVs);
BUILTIN(F_FontGetTexture);
BUILTIN(F_FontGetUVs);
// The draw_background rows are called directly too; tileset_get_name is the layer family's.
BUILTIN(F_DrawBackground);
BUILTIN(F_DrawBackgroundExt);
BUILTIN(F_DrawBackgroundStretched);
BUILTIN(F_DrawBackgroundStretchedExt);
BUILTIN(F_DrawBackgroundPart);
BUILTIN(F_DrawBackgroundPartExt);
BUILTIN(F_DrawBackgroundGeneral);
BUILTIN(F_DrawBackgroundTiled);
BUILTIN(F_DrawBackgroundTiledExt);
BUILTIN(F_TilesetGetName);

// `result` becomes a one-row array of `count` reals (count 0: one empty row). The old
// payload is not released: pass a fresh or undefined value.
void RValue_MakeRealArray(RValue* result, int count, const double* values);
// As RValue_MakeRealArray, element i a string copy of texts[i] when set, else values[i].
void RValue_MakeMixedArray(RValue* result, int count, const double* values, const char* const* texts);
// `result` becomes the eight-real UV array of a texture-page entry on texture `t`: left, top,
// right, bottom in texels scaled to 0..1, the crop offset, and the kept share of the frame.
// The whole texture (0,0,1,1,0,0,1,1) when either is missing. Same payload rule as above.
void RValue_MakeTextureUVs(RValue* result, const TexturePageEntry* e, const GRTexture* t);
// A line of the drawing builtins (surface life cycle, texture flushes) for the remote
// debugger, queued only while it listens.
void Draw_DebugLog(const char* text);
void Pixels_SwapRedBlue(uint8_t* pixels, int width, int height);
void Pixels_SetOpaque(uint8_t* pixels, int width, int height);
// Self's image index rounded down; 0 without self or out of range.
int32_t SelfImageIndex(CInstance* self);
// The sprite argument rule of the sprite builtins: argument 1 is the sub-image (negative:
// floor of self's image index), argument 0 the sprite. False, after "Trying to draw
// non-existing sprite.", when the sprite does not exist.
bool Sprite_ReadDrawArguments(CInstance* self, RValue* args, int32_t* sprite, int32_t* subimage);

int32_t MakeColourRGB(int32_t red, int32_t green, int32_t blue);
void DrawSelf(CInstance* self);
// surface_set_target as game code calls it directly: true when the surface became the target.
bool SurfaceSetTarget(int32_t id);
void DrawSprite(CInstance* self, int32_t sprite, int32_t subimage, float x, float y);
void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale, float yscale,
                   float angle, int32_t colour, float alpha);
