// Recurring shapes of the art: hexagons, stars, arrows and the small pictograms of the
// icons, as paths in the caller's coordinates.
#pragma once
#include <vector>

#include "canvas.h"

namespace gameart {

// The level button's window: a pointy-top hexagon `w` wide and `h` high whose slanted
// edges rise `slant` from the side corners to the top and bottom points.
std::vector<Point> ButtonHexagon(double cx, double cy, double w, double h, double slant);
// A convex polygon grown outwards by d (negative shrinks), edges kept parallel.
std::vector<Point> OffsetPolygon(const std::vector<Point>& pts, double d);
// A regular polygon of n corners, the first at angle `startDeg`.
std::vector<Point> RegularPolygon(double cx, double cy, double r, int n, double startDeg);
// A star of n points.
std::vector<Point> Star(double cx, double cy, double outer, double inner, int n,
                        double startDeg = -90);

// Pictograms, each fitting a box of side `s` centred on (cx, cy).
Path ArrowGlyph(double cx, double cy, double s, double angleDeg);  // filled arrow
Path Chevron(double cx, double cy, double s, double angleDeg);     // open, to stroke
Path GearGlyph(double cx, double cy, double s);
Path SpeakerGlyph(double cx, double cy, double s);  // body only
Path PadlockBody(double cx, double cy, double s);
Path PadlockShackle(double cx, double cy, double s, bool open);  // to stroke
Path TickGlyph(double cx, double cy, double s);                  // to stroke
Path CrossGlyph(double cx, double cy, double s);                 // to stroke
Path PointerArrow(double tipX, double tipY, double s);           // the game's cursor
Path HandPointer(double tipX, double tipY, double s);            // the hand cursor
Path ShuffleArrows(double cx, double cy, double s);              // to stroke
Path InfinityGlyph(double cx, double cy, double s);              // to stroke
Path RefreshGlyph(double cx, double cy, double s);               // to stroke (arc)
Path RefreshHead(double cx, double cy, double s);                // its arrow head, filled

}  // namespace gameart
