// The scripts of the drawing helpers as typed C++ functions: what other game code calls. The
// function table's twl_Script_... entries unbox their arguments and call these.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/kit.h"

namespace drawing {

struct Point {
  double x = 0, y = 0;
};
// A line's two end points on the screen.
struct Segment {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// ---- palette (palette.cpp): colours 0xBBGGRR, by the player's dark-mode setting ----------
int32_t BackgroundColour();
int32_t SubtleBackgroundColour();
int32_t MainColour();
int32_t SubtleMainColour();
// Tints the background element of the named room layer.
void SetLayerColour(CInstance* self, CInstance* other, int32_t colour, const char* layer = "Background");
// The blend colour of the named layer's background element; 0 without one.
int32_t LayerColour(CInstance* self, CInstance* other, const char* layer = "Background");

// ---- shaders (shaders.cpp) ---------------------------------------------------------------
// Sets `shader` with its float uniform `uniform` at `value`.
void UseShader(CInstance* self, CInstance* other, double shader, const char* uniform, double value);
// 1: the sprite shader; anything else: the shape shader. Both take the brightness.
void ShaderMode(CInstance* self, CInstance* other, double mode);
// Masks what follows by the global clip mask (plain) or its outline variant.
void ApplyClipShader(CInstance* self, CInstance* other, bool plain = true);
// The same by another mask surface.
void ApplyClipShader(CInstance* self, CInstance* other, bool plain, const RValue& mask);
// Whether what is drawn now lands one room pixel on one pixel of the application surface,
// at a whole-pixel offset of an unturned view, with no game shader set: there a picture
// made of flat rectangles may be drawn as those rectangles, pixel for pixel the same.
bool DrawsPixelForPixel(CInstance* self, CInstance* other);
// Whether the alpha test lets every texel of alpha `leastAlpha` or more through (off, or a
// "greater" test under that): a draw of only such texels may then leave the test out, and
// the runner may copy them as memory. Sets the test off when it may; the caller turns it
// back on (`gpu_set_alphatestenable`) after the draw when this returned true.
bool LeaveOutAlphaTest(CInstance* self, CInstance* other, double leastAlpha);
// Frees the surface a level keeps in `held` (a global holding its id) if it still exists,
// and marks it as none (-1): a kept picture let go at room end or when its shortcut stops.
void FreeKeptSurface(CInstance* self, CInstance* other, kit::Ref held);

// ---- icons and labels (icons.cpp) ----------------------------------------------------------
void DrawSettingIcon(CInstance* self, int32_t frame);
// Frame 0 of the sprite in columns i0..i1 and rows j0..j1, with self's scale, angle, blend
// and alpha.
void DrawSpriteRepeat(CInstance* self, CInstance* other, double x, double y, int32_t sprite, double i0, double i1,
                      double j0, double j1);
// A piece's number label; mode (when given) 1 marks the piece, -1 the answer, 0 a plain one.
void ShowNumber(CInstance* self, CInstance* other, double number, double x, double y,
                std::optional<double> mode = std::nullopt);
void DrawKeyIcon(CInstance* self, double x, double y, int32_t frame);

// ---- shapes (shapes.cpp) ------------------------------------------------------------------
// The line (x1, y1)-(x2, y2) of a frame turned by `angle` about (x, y); alpha, when given, is
// set first. Gives the end points on the screen.
Segment DrawLineRotated(double x, double y, double x1, double y1, double x2, double y2, double width, int32_t colour1,
                        int32_t colour2, double angle, std::optional<double> alpha = std::nullopt);
void DrawRectangleRotated(double x1, double y1, double x2, double y2, double width, double angle);
// The right angle at (x, y), the legs w across and h down.
void DrawRightTriangle(double x, double y, double w, double h, bool outline);
// value / max of a full circle, counter-clockwise from `start`.
void DrawPie(double x, double y, double value, double max, int32_t colour, double radius, double alpha,
             double start = 90);
// The outline around text drawn at (x, y); colour and alpha default to the draw state's.
void DrawTextOutline(CInstance* self, CInstance* other, double x, double y, const kit::Value& text,
                     std::optional<double> colour = std::nullopt, double width = -1,
                     std::optional<double> alpha = std::nullopt, double separation = -1, double distance = 1,
                     double angle = 0);
void DrawRectangleInt(double x1, double y1, double x2, double y2, bool outline);

// ---- curves (curves.cpp) -------------------------------------------------------------------
// The point at t of the cubic through (x0, y0) .. (x3, y3).
Point BezierCurvePoint(double t, double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                       double y3);
// The curve from (x, y): c1 relative to the start, the end d relative to the start, c2
// relative to the end. Gives its points at t = 1/n .. 1.
std::vector<Point> DrawBezier(double x, double y, double c1x, double c1y, double c2x, double c2y, double dx, double dy,
                              double width, double segments);
// The cubic through four local points turned about (ox, oy), in `colour`, with round caps.
std::vector<Point> DrawBezierRotated(double ox, double oy, double x0, double y0, double x1, double y1, double x2,
                                     double y2, double x3, double y3, double width, int32_t colour, double angle,
                                     double segments);
// The calling instance's Jastrow ring segment.
void DrawJastrowShape(CInstance* self, CInstance* other, int32_t colour, double width, double segmentsA,
                      double segmentsB);
// An arc band (band) or a filled sector; the loop counter is self's `i`.
void DrawCircleCurve(CInstance* self, double x, double y, double r, double steps, double start, double span,
                     double width, bool band);

// ---- start-up and compatibility backgrounds (compat_init.cpp) -----------------------------
void InitDrawDefaults(CInstance* self, CInstance* other);
void InitActionGlobals(CInstance* self, CInstance* other);
void InitCompatBackgrounds();
// [background element, layer] of the compatibility colour layer, made when missing.
kit::Value CompatColourElement(CInstance* self, CInstance* other);
// The colour layer's blend colour; 0 without an element.
double CompatColour(CInstance* self, CInstance* other);
// Set on the colour layer's element: the value, or 0 without an element.
double SetCompatColour(CInstance* self, CInstance* other, double colour);
double SetCompatColourShown(CInstance* self, CInstance* other, double shown);
// Replaces a compatibility slot's layer (slot -1: the colour layer) -> [element, layer].
kit::Value SetCompatBackground(CInstance* self, CInstance* other, double slot, double visible, double foreground,
                               double sprite, double x, double y, double htiled, double vtiled, double xscale,
                               double yscale, double stretch, double hspeed, double vspeed, double blend,
                               double alpha);

}  // namespace drawing
