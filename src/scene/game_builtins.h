// The game builtins: instances, rooms, the game, movement, collision and placement
// queries and plane geometry, over the command layer (scene/instance_commands.h).
#pragma once
#include <cstdint>

// Registers the family at start-up, in its fixed order (instance_create only in games
// that are not version-2 games).
void InitGameFunctions();

// The geometry tests, shared with the action builtins.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
int32_t RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2);
int32_t RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                            float x3, float y3);
int32_t RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r);
