// Legacy room tiles: the tile_* builtins of the graphic family that add, find, query,
// change and delete the current room's tiles singly or by depth, and their drawing in the
// version-1 room pass, merged by depth with the instances. The graphic family registers
// the rows in its order; the functions here take them over (Tiles_RegisterBuiltins).
#include <utility>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "scene/legacy_tiles.h"
#include "scene/room.h"
#include "visual/background.h"

namespace {

// Lets scripts read and edit the tile list of the current room, and paints a single tile. The
// builtins start from the current room and silently do little or nothing when there is none,
// except where Tile or F_TileDelete reports a missing tile. Scripts hold tile ids, while the
// room's find and add calls return positions in `tiles`, so the code keeps translating between the
// two. Setters write straight into the room's tile, and Tiles_Draw reads those same fields when it
// places, culls and paints. Operations on a whole depth are handed to the room.
void Result(RValue& r, double v) { RValue_SetReal(&r, v); }

// The tile of argument 0 in the current room; null (after the report) when missing.
RoomTile* Tile(RValue* arg) {
  // A position in `tiles`, not an id. No room and no such id both end as -1 and give the same
  // report.
  CRoom* room = Room_Current();
  const int32_t k = room ? room->FindTile(VXGI32(arg, 0)) : -1;
  if (k < 0) {
    Error_Report("Tile does not exist.", false);
    return nullptr;
  }
  // Points into the room's own storage, so the setters change the real tile. Use it before tiles
  // are added or deleted.
  return &room->tiles[size_t(k)];
}

// Releases the old value first, then resets the result and builds the array, so that nothing the
// result still held is simply overwritten.
void Array(RValue& r, const std::vector<double>& values) {
  RValue_Free(&r);
  RValue_MakeUndefined(&r);
  RValue_MakeRealArray(&r, int(values.size()), values.data());
}

}  // namespace

// ---- single tiles ------------------------------------------------------------------------------------------
BUILTIN(F_TileAdd) {
  // The failure value goes in first, so both early returns below leave -1. A missing background is
  // reported, a missing room is not.
  Result(result, -1);
  const int32_t background = VXGI32(arg, 0);
  if (!Background_Exists(background)) {
    Error_Report("Background does not exist.", false);
    return;
  }
  CRoom* room = Room_Current();
  if (!room) return;
  // Visibility, scales, blend and alpha are not set here and keep what RoomTile starts them with.
  RoomTile t;
  t.background = background;
  t.left = VXGI32(arg, 1);
  t.top = VXGI32(arg, 2);
  t.width = VXGI32(arg, 3);
  t.height = VXGI32(arg, 4);
  t.x = VXGF(arg, 5);
  t.y = VXGF(arg, 6);
  t.depth = VXGF(arg, 7);
  // AddTile returns a position, and the id for the script is read back from the stored tile, not
  // from the local `t`.
  const int32_t k = room->AddTile(t);
  Result(result, room->tiles[size_t(k)].id);
}

BUILTIN(F_TileDelete) {
  CRoom* room = Room_Current();
  const int32_t k = room ? room->FindTile(VXGI32(arg, 0)) : -1;
  if (k < 0) return Error_Report("Tile does not exist.", false);
  room->DeleteTile(k);
}

BUILTIN(F_TileExists) {
  CRoom* room = Room_Current();
  // An unknown id is a normal answer here, so this does not go through Tile, which would report
  // it.
  Result(result, room && room->FindTile(VXGI32(arg, 0)) >= 0 ? 1 : 0);
}

BUILTIN(F_TileGetCount) {
  CRoom* room = Room_Current();
  Result(result, room ? double(room->tiles.size()) : 0);
}

BUILTIN(F_TileGetId) {
  Result(result, -1);
  CRoom* room = Room_Current();
  // Counts from 0 through the list and is not an id. With 3 tiles, 0 to 2 give ids, while 3 and -1
  // leave the result at -1.
  const int32_t k = VXGI32(arg, 0);
  if (room && k >= 0 && size_t(k) < room->tiles.size()) Result(result, room->tiles[size_t(k)].id);
}

BUILTIN(F_TileGetIds) {
  CRoom* room = Room_Current();
  // Without tiles the result is left as the caller set it, and no array is made.
  if (!room || room->tiles.empty()) return;
  if (argc != 0) return Error_Report("Incorrect argument count", false);
  std::vector<double> ids;
  for (const RoomTile& t : room->tiles) ids.push_back(t.id);
  Array(result, ids);
}

BUILTIN(F_TileGetIdsAtDepth) {
  CRoom* room = Room_Current();
  if (!room || room->tiles.empty()) return;
  const float depth = VXGF(arg, 0);
  std::vector<double> ids;
  // The depths are compared exactly as floats: 10.5 does not match a tile at 10.25.
  for (const RoomTile& t : room->tiles)
    if (t.depth == depth) ids.push_back(t.id);
  // When no tile matches, the script gets an array with the single element 0 and not an empty one.
  if (ids.empty()) ids.push_back(0);
  Array(result, ids);
}

// ---- getters and setters ------------------------------------------------------------------------------------
#define TILE_GETTER(fn, expr)                    \
  BUILTIN(fn) {                                  \
    if (RoomTile* t = Tile(arg)) Result(result, expr); \
    else Result(result, 0);                      \
  }

// In each row `t` is the tile that argument 0 names. For a missing tile, Tile reports and the
// getter returns 0.
TILE_GETTER(F_TileGetX, t->x)
TILE_GETTER(F_TileGetY, t->y)
TILE_GETTER(F_TileGetLeft, t->left)
TILE_GETTER(F_TileGetTop, t->top)
TILE_GETTER(F_TileGetWidth, t->width)
TILE_GETTER(F_TileGetHeight, t->height)
TILE_GETTER(F_TileGetDepth, t->depth)
TILE_GETTER(F_TileGetVisible, t->visible ? 1 : 0)
TILE_GETTER(F_TileGetXScale, t->xscale)
TILE_GETTER(F_TileGetYScale, t->yscale)
TILE_GETTER(F_TileGetBlend, t->blend)
TILE_GETTER(F_TileGetAlpha, t->alpha)
TILE_GETTER(F_TileGetBackground, t->background)

BUILTIN(F_TileSetVisible) {
  if (RoomTile* t = Tile(arg)) t->visible = VXGB(arg, 1);
}
BUILTIN(F_TileSetBackground) {
  // The index is stored without a check. Tiles_Draw skips a tile whose background it can't find.
  if (RoomTile* t = Tile(arg)) t->background = VXGI32(arg, 1);
}
BUILTIN(F_TileSetRegion) {
  // Selects the part of the background to paint. Width and height also set the size of the box
  // that Tiles_Draw culls with.
  if (RoomTile* t = Tile(arg)) {
    t->left = VXGI32(arg, 1);
    t->top = VXGI32(arg, 2);
    t->width = VXGI32(arg, 3);
    t->height = VXGI32(arg, 4);
  }
}
BUILTIN(F_TileSetPosition) {
  // The comma keeps both writes under the `if`; a semicolon there would leave the second one
  // outside it.
  if (RoomTile* t = Tile(arg)) t->x = VXGF(arg, 1), t->y = VXGF(arg, 2);
}
BUILTIN(F_TileSetDepth) {
  if (RoomTile* t = Tile(arg)) t->depth = VXGF(arg, 1);
}
BUILTIN(F_TileSetScale) {
  if (RoomTile* t = Tile(arg)) t->xscale = VXGF(arg, 1), t->yscale = VXGF(arg, 2);
}
BUILTIN(F_TileSetBlend) {
  if (RoomTile* t = Tile(arg)) t->blend = VXGI32(arg, 1);
}
BUILTIN(F_TileSetAlpha) {
  if (RoomTile* t = Tile(arg)) t->alpha = VXGF(arg, 1);
}

// ---- depth layers ---------------------------------------------------------------------------------------------
BUILTIN(F_TileLayerHide) {
  if (CRoom* room = Room_Current()) room->SetTileLayerVisible(VXGF(arg, 0), false);
}
BUILTIN(F_TileLayerShow) {
  if (CRoom* room = Room_Current()) room->SetTileLayerVisible(VXGF(arg, 0), true);
}
BUILTIN(F_TileLayerDelete) {
  if (CRoom* room = Room_Current()) room->DeleteTileLayer(VXGF(arg, 0));
}
BUILTIN(F_TileLayerShift) {
  if (CRoom* room = Room_Current()) room->ShiftTileLayer(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2));
}
BUILTIN(F_TileLayerDepth) {
  if (CRoom* room = Room_Current()) room->ChangeTileLayerDepth(VXGF(arg, 0), VXGF(arg, 1));
}
BUILTIN(F_TileLayerDeleteAt) {
  if (CRoom* room = Room_Current()) room->DeleteTilesAt(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2));
}
BUILTIN(F_TileLayerFind) {
  Result(result, -1);
  CRoom* room = Room_Current();
  // A result of 0 or more proves that `room` was not null, so the next line may use it without
  // another test.
  const int32_t k = room ? room->FindTileAt(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2)) : -1;
  if (k >= 0) Result(result, room->tiles[size_t(k)].id);
}

void Tiles_RegisterBuiltins() {
  struct Row {
    const char* name;
    BuiltinFunction fn;
    int32_t argc;
  };
  // The last number is the argument count and must cover the highest index the function reads:
  // tile_set_region reads 0 to 4, hence 5.
  static const Row kRows[] = {
      {"tile_get_x", F_TileGetX, 1},
      {"tile_get_y", F_TileGetY, 1},
      {"tile_get_left", F_TileGetLeft, 1},
      {"tile_get_top", F_TileGetTop, 1},
      {"tile_get_width", F_TileGetWidth, 1},
      {"tile_get_height", F_TileGetHeight, 1},
      {"tile_get_depth", F_TileGetDepth, 1},
      {"tile_get_visible", F_TileGetVisible, 1},
      {"tile_get_xscale", F_TileGetXScale, 1},
      {"tile_get_yscale", F_TileGetYScale, 1},
      {"tile_get_blend", F_TileGetBlend, 1},
      {"tile_get_alpha", F_TileGetAlpha, 1},
      {"tile_get_background", F_TileGetBackground, 1},
      {"tile_set_visible", F_TileSetVisible, 2},
      {"tile_set_background", F_TileSetBackground, 2},
      {"tile_set_region", F_TileSetRegion, 5},
      {"tile_set_position", F_TileSetPosition, 3},
      {"tile_set_depth", F_TileSetDepth, 2},
      {"tile_set_scale", F_TileSetScale, 3},
      {"tile_set_blend", F_TileSetBlend, 2},
      {"tile_set_alpha", F_TileSetAlpha, 2},
      {"tile_get_count", F_TileGetCount, 0},
      {"tile_get_id", F_TileGetId, 1},
      {"tile_get_ids", F_TileGetIds, 0},
      {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1},
      {"tile_add", F_TileAdd, 8},
      {"tile_exists", F_TileExists, 1},
      {"tile_delete", F_TileDelete, 1},
      {"tile_layer_hide", F_TileLayerHide, 1},
      {"tile_layer_show", F_TileLayerShow, 1},
      {"tile_layer_delete", F_TileLayerDelete, 1},
      {"tile_layer_shift", F_TileLayerShift, 3},
      {"tile_layer_find", F_TileLayerFind, 3},
      {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
      {"tile_layer_depth", F_TileLayerDepth, 2},
  };
  for (const Row& row : kRows) Function_Add(row.name, row.fn, row.argc);
}

// ---- drawing ---------------------------------------------------------------------------------------------------
void Tiles_Draw(const RoomTile& t, const int32_t rect[4]) {
  if (!t.visible) return;
  CBackground* b = Background_Get(t.background);
  if (!b) return;
  // A negative scale puts the far edge before the near one: x 100, width 16 and xscale -1 give x1
  // = 84. The swaps below turn that into 84 to 100 for the test against `rect`.
  float x0 = t.x, x1 = t.x + float(t.width) * t.xscale, y0 = t.y, y1 = t.y + float(t.height) * t.yscale;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  if (x1 < float(rect[0]) || x0 > float(rect[2]) || y1 < float(rect[1]) || y0 > float(rect[3])) return;
  // Passes the tile's own position and signed scales, not the swapped box, which serves the
  // culling test alone.
  b->DrawPart(float(t.left), float(t.top), float(t.width), float(t.height), t.x, t.y, t.xscale, t.yscale,
              uint32_t(t.blend), t.alpha);
}
