// Legacy room tiles (version-1 rooms): the tile_* builtins and the drawing of one tile.
#pragma once
#include <cstdint>

struct RoomTile;

// Binds the legacy tile_* builtins.
void Tiles_RegisterBuiltins();
// Draws the tile when it is visible, its background exists and its box meets `rect`
// (left, top, right, bottom; edges included).
void Tiles_Draw(const RoomTile& tile, const int32_t rect[4]);
