// What a tilemap and a single tile show: the tile data word names a tile of a tileset (a
// background with a tile grid) and its orientation; the draw operations turn cells into
// textured quads in the vertex batch, visiting only the cells that meet the view.
#pragma once
#include <cstdint>

// Bits of the tile data word.
constexpr uint32_t TILE_INDEX_MASK = 0x0007FFFFu;
constexpr uint32_t TILE_MIRROR = 0x10000000u;
constexpr uint32_t TILE_FLIP = 0x20000000u;
constexpr uint32_t TILE_ROTATE = 0x40000000u;

// A tilemap of width x height words (rows) with cell (0, 0) at (x, y), every word ANDed
// with `mask` (the tilemap's mask and the global one), at animation frame `frame`.
// `view` is the visible rectangle (left, top, right, bottom). Nothing without the tileset.
void Tilemap_Draw(const int32_t view[4], int32_t tileset, const uint32_t* cells, int32_t width, int32_t height,
                  uint32_t mask, float frame, float x, float y);
// One tile with its top-left at (x, y); `globalMask` applies only on the trimmed-page path.
void Tile_Draw(const int32_t view[4], int32_t tileset, uint32_t data, int32_t frame, float x, float y,
               uint32_t globalMask);
