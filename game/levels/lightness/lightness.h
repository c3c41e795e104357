// What the lightness and colour levels share: the colour arithmetic on the 0..255 hue,
// saturation and value scales, and their controllers.
#pragma once
#include <cstdint>

class CInstance;
struct GameVarRef;

namespace lightness {

// make_colour_hsv, which clamps each component to 0..255.
int32_t Hsv(CInstance* self, CInstance* other, double hue, double saturation, double value);
double HueOf(CInstance* self, CInstance* other, int32_t colour);
double SaturationOf(CInstance* self, CInstance* other, int32_t colour);
double ValueOf(CInstance* self, CInstance* other, int32_t colour);
// The colour with its hue and saturation, its value moved by `delta`.
int32_t ValueShifted(CInstance* self, CInstance* other, int32_t colour, double delta);
// merge_colour: `amount` of the way from a to b.
int32_t Merge(CInstance* self, CInstance* other, int32_t a, int32_t b, double amount);

// The live controller of a level (the first instance of the object), or null.
CInstance* Controller(int32_t object);
// A number-valued variable of a level's controller (0 when there is none).
double ControllerReal(int32_t object, const GameVarRef& v);

// At the start of every frame's draw, blending off: the checker shadow's board with its
// moving stripes over it as one pass when that shows the same pixels (both layers are
// hidden for the frame), else the layers as they are.
void DrawCheckerBoard(CInstance* self, CInstance* other);

// At the start of every frame's draw, blending off: the Hermann grid's pictures as a clear,
// their streets as rectangles and copies of the picture's parts where it is not flat (the
// layer is hidden for the frame), else the layer as it is.
void DrawHermannStreets(CInstance* self, CInstance* other);

// Where the translucent layers begin, blending off on entry and on return: the Munker
// room's window-wide stripes as a clear and their red rows as rectangles, its tiled stripes
// as copies of one band of their rows kept in a surface (the layer is hidden for the
// frame), else the layer as it is. In any other room it frees the band.
void DrawMunkerStripes(CInstance* self, CInstance* other);

}  // namespace lightness
