// Tilemap layer elements and tile data words: the builtins whose names begin with
// layer_tilemap_, tilemap_ and tile_set_ / tile_get_, and draw_tilemap and draw_tile.
// A cell holds its word exactly as given; the tilemap's mask and the global mask apply
// only when the map draws and in the tile-index checks of the setters.
#include <cmath>
#include <cstdio>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "gfx/gr_frame.h"
#include "scene/layer.h"
#include "scene/layer_builtins.h"
#include "scene/room.h"
#include "visual/background.h"
#include "visual/tilemap_draw.h"

namespace {

// Also used with unsigned 32-bit words. A double holds each of them exactly, so no bit of a cell
// is lost on the way to the script.
void Result(RValue& r, double v) { RValue_SetReal(&r, v); }

// The optional end is added to the message text; tilemap_set passes a line break there.
bool CountIs(int argc, int want, const char* builtin, const char* end = "") {
  if (argc == want) return true;
  char text[160];
  std::snprintf(text, sizeof text, "%s() - wrong number of arguments%s", builtin, end);
  Error_Show(text, false);
  return false;
}

// Writes to the console only, while CountIs, Corrupted and NoTileset go through Error_Show.
// Returning void lets a handler write "return Missing(...)" after it has set its default result.
void Missing(const char* builtin) { DebugConsole->Output("%s() - couldn't find specified tilemap\n", builtin); }

// The tilemap named by argument 0 (with its layer when asked for): null when the element
// is missing, of another kind, or (with `layerOut`) on no layer.
CLayerTilemapElement* Find(RValue* args, CLayer** layerOut = nullptr) {
  CLayer* l = nullptr;
  CLayerElementBase* e = Layer_FindElement(Layer_GetTargetRoom(), VXGI32(args, 0), &l);
  if (!e || e->type != LAYER_ELEMENT_TILEMAP) return nullptr;
  if (layerOut) {
    // A caller that asks for the layer will add or subtract the layer's offset, so an element
    // without one counts as not found. Callers that pass no layerOut still get such an element.
    if (!l) return nullptr;
    *layerOut = l;
  }
  return static_cast<CLayerTilemapElement*>(e);
}

// Cells lie row by row: in a map 10 wide, column 3 of row 2 is entry 2 * 10 + 3 = 23. There is no
// bounds check, so callers must first make sure that data is not null and both coordinates are
// inside the map. The size_t casts keep the product out of 32-bit arithmetic.
uint32_t& Cell(CLayerTilemapElement* t, int32_t cx, int32_t cy) {
  return t->data[size_t(cy) * size_t(t->width) + size_t(cx)];
}

// For a map whose data pointer is null. It only reports; the caller still has to return.
void Corrupted(const char* builtin, const char* end = "") {
  char text[160];
  std::snprintf(text, sizeof text, "%s() - tilemap element corrupted%s", builtin, end);
  Error_Show(text, false);
}

void NoTileset(const char* builtin, const char* end = "") {
  char text[160];
  std::snprintf(text, sizeof text, "%s() - could not find tileset for this map%s", builtin, end);
  Error_Show(text, false);
}

// The cell under a room position, for the four pixel builtins: false (default result, no
// message) outside the map. Reports a map without cells or without its tileset.
struct PixelCell {
  // These are filled in only when CellAtPixel returns true. Neither pointer is owned here.
  CLayerTilemapElement* map = nullptr;
  const CBackground* set = nullptr;
  int32_t column = 0, row = 0;
};
// xArg is the index of the x argument, with y right after it: 1 for the getters, 2 for
// tilemap_set_at_pixel, whose argument 1 is the data word. The checks run from map to cells to
// tileset, so a call reports only the first problem it meets.
bool CellAtPixel(const char* builtin, RValue* args, int xArg, PixelCell* out, const char* end = "") {
  CLayer* l = nullptr;
  CLayerTilemapElement* t = Find(args, &l);
  if (!t) {
    Missing(builtin);
    return false;
  }
  if (!t->data) {
    Corrupted(builtin, end);
    return false;
  }
  const CBackground* b = Background_Get(t->tileset);
  if (!b) {
    NoTileset(builtin, end);
    return false;
  }
  // Turns the room position into one relative to the map's top left corner, whose place is the
  // element's offset plus its layer's. With the layer at 100 and the map at 20, room x 155 becomes
  // 35.
  const float px = VXGF(args, xArg) - (t->x + l->x), py = VXGF(args, xArg + 1) - (t->y + l->y);
  const int32_t tw = int32_t(b->tileWidth), th = int32_t(b->tileHeight);
  // The map's extent in double: cells times tile side can pass 32 bits.
  if (!(px >= 0.0f && py >= 0.0f && double(px) < double(t->width) * tw && double(py) < double(t->height) * th))
    return false;
  // The reciprocal in single precision: a width of 41 at 41 pixels is still cell 0.
  const float rx = 1.0f / float(tw), ry = 1.0f / float(th);
  // At 35 pixels with tiles 16 wide, 35 * 0.0625 is 2.1875, so the column is 2. A tile side of 0
  // never gets this far: the extent is then 0 and the test above rejects it, as it does NaN.
  out->map = t;
  out->set = b;
  out->column = int32_t(std::floor(double(px * rx)));
  out->row = int32_t(std::floor(double(py * ry)));
  return true;
}

// Limits v to 0..hi. The pixel builtins use it because the rounded product in CellAtPixel could
// reach the map's width or height for a position just inside the far edge, and Cell would then
// index outside its row or the array.
int32_t Clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// The index check of the setters: the masked index must lie inside the tileset.
bool IndexFits(const CLayerTilemapElement* t, const CBackground* b, uint32_t data) {
  // The parentheses matter, since < binds tighter than &. Only the test is masked: with 64 tiles
  // and a tilemap mask that clears bit 6, the word 70 is judged as index 6 and accepted, yet the
  // setters store 70.
  return (data & t->mask & Tilemap_GlobalMask & TILE_INDEX_MASK) < b->tileCount;
}

}  // namespace

// ---- creation and identity ----------------------------------------------------------------------------------
BUILTIN(F_LayerTilemapCreate) {
  Result(result, -1);
  if (!CountIs(argc, 6, "layer_tilemap_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* l = Layer_FromArgument(room, arg, 0);
  if (!l) {
    DebugConsole->Output("layer_tilemap_create() - could not find specified layer in current room\n");
    return;
  }
  // All arguments are read and the size is checked before an element is made, so the refusals have
  // nothing to undo.
  const float x = VXGF(arg, 1), y = VXGF(arg, 2);
  const int32_t tileset = VXGI32(arg, 3), w = VXGI32(arg, 4), h = VXGI32(arg, 5);
  // A map of no cells (or a negative count) has nothing to hold or draw: refused.
  if (w <= 0 || h <= 0) {
    DebugConsole->Output("layer_tilemap_create() - width and height must be greater than 0\n");
    return;
  }
  auto* t = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
  t->tileset = tileset;
  t->x = x, t->y = y;
  t->width = w, t->height = h;
  // The empty parentheses set every cell to 0, a word that tile_get_empty reports as empty. The
  // size is multiplied as size_t because 70000 by 70000 cells would overflow a 32-bit int.
  t->data = new uint32_t[size_t(w) * size_t(h)]();
  // Marks the array as belonging to this element, since it was allocated just above for it alone.
  t->ownsData = true;
  Result(result, Layer_AddElement(room, l, t, room == Room_Current()));
}

BUILTIN(F_LayerTilemapDestroy) {
  Result(result, -1);
  if (!CountIs(argc, 1, "layer_tilemap_destroy")) return;
  Layer_DestroyElementById(Layer_GetTargetRoom(), VXGI32(arg, 0), true, false);
}

BUILTIN(F_LayerTilemapExists) {
  Result(result, -1);
  if (!CountIs(argc, 2, "layer_tilemap_exists")) return;
  // From here on the answer is 0 or 1; -1 is left to mean a wrong count.
  Result(result, 0);
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), arg, 0);
  if (!l) {
    DebugConsole->Output("layer_tilemap_exists() - specified tilemap not found\n");
    return;
  }
  CLayerElementBase* e = Layer_FindElementInLayer(l, VXGI32(arg, 1));
  if (e && e->type == LAYER_ELEMENT_TILEMAP) Result(result, 1);
}

BUILTIN(F_LayerTilemapGetId) {
  Result(result, -1);
  if (!CountIs(argc, 1, "layer_tilemap_get_id")) return;
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), arg, 0);
  if (!l) {
    DebugConsole->Output("layer_tilemap_get_id() - specified tilemap not found\n");
    return;
  }
  // No name is passed in: the map is found by having the same name as its layer. A layer without a
  // name, or whose element of that name is of another kind, gives -1.
  CLayerElementBase* e = l->name ? Layer_FindElementByName(l, l->name) : nullptr;
  if (e && e->type == LAYER_ELEMENT_TILEMAP) Result(result, e->id);
}

// ---- properties ----------------------------------------------------------------------------------------------
#define TM_SETTER(fn, builtin, field, read)                        \
  BUILTIN(fn) {                                                    \
    Result(result, -1);                                            \
    if (!CountIs(argc, 2, builtin)) return;                        \
    if (CLayerTilemapElement* t = Find(arg)) t->field = read(arg, 1); \
  }
// There is no separate fallback here as there is for sprites and tiles: a wrong count and a
// missing map both give -1. For the x and y getters that is also a possible position.
#define TM_GETTER(fn, builtin, expr)                  \
  BUILTIN(fn) {                                       \
    Result(result, -1);                               \
    if (!CountIs(argc, 1, builtin)) return;           \
    if (CLayerTilemapElement* t = Find(arg)) Result(result, expr); \
  }

// The new tileset number is stored unchecked and the cells are left alone. Whether it exists comes
// up later, when a builtin asks Background_Get for it.
TM_SETTER(F_TilemapTileset, "tilemap_tileset", tileset, VXGI32)
TM_SETTER(F_TilemapX, "tilemap_x", x, VXGF)
TM_SETTER(F_TilemapY, "tilemap_y", y, VXGF)
TM_GETTER(F_TilemapGetTileset, "tilemap_get_tileset", t->tileset)
TM_GETTER(F_TilemapGetX, "tilemap_get_x", t->x)
TM_GETTER(F_TilemapGetY, "tilemap_get_y", t->y)
TM_GETTER(F_TilemapGetWidth, "tilemap_get_width", t->width)
TM_GETTER(F_TilemapGetHeight, "tilemap_get_height", t->height)

namespace {
// Serves both tile size builtins; wide picks width over height. The size belongs to the tileset,
// not the map, so a map whose tileset is missing gives an error and -1.
void TileSize(RValue& result, int argc, RValue* arg, const char* builtin, bool wide) {
  Result(result, -1);
  if (!CountIs(argc, 1, builtin)) return;
  CLayerTilemapElement* t = Find(arg);
  if (!t) return;
  const CBackground* b = Background_Get(t->tileset);
  if (!b) {
    NoTileset(builtin);
    return;
  }
  Result(result, wide ? b->tileWidth : b->tileHeight);
}
void Resize(RValue& result, int argc, RValue* arg, const char* builtin, bool wide) {
  Result(result, -1);
  if (!CountIs(argc, 2, builtin)) return;
  // Only one side changes; the other is passed back at its current value. The result stays -1
  // whether or not a map was found.
  if (CLayerTilemapElement* t = Find(arg))
    Layer_ResizeTilemap(t, wide ? VXGI32(arg, 1) : t->width, wide ? t->height : VXGI32(arg, 1));
}
}  // namespace

BUILTIN(F_TilemapGetTileWidth) { TileSize(result, argc, arg, "tilemap_get_tile_width", true); }
BUILTIN(F_TilemapGetTileHeight) { TileSize(result, argc, arg, "tilemap_get_tile_height", false); }
BUILTIN(F_TilemapSetWidth) { Resize(result, argc, arg, "tilemap_set_width", true); }
BUILTIN(F_TilemapSetHeight) { Resize(result, argc, arg, "tilemap_set_height", false); }

BUILTIN(F_TilemapGetFrame) {
  Result(result, -1);
  if (!CountIs(argc, 1, "tilemap_get_frame")) return;
  if (CLayerTilemapElement* t = Find(arg)) Result(result, t->frame);
  else Missing("tilemap_get_frame");
}

// ---- cells ---------------------------------------------------------------------------------------------------
BUILTIN(F_TilemapGet) {
  Result(result, -1);
  if (!CountIs(argc, 3, "tilemap_get")) return;
  CLayerTilemapElement* t = Find(arg);
  if (!t) return Missing("tilemap_get");
  if (!t->data) return Corrupted("tilemap_get");
  const int32_t cx = VXGI32(arg, 1), cy = VXGI32(arg, 2);
  // Outside the map the answer is -1 without a message. It cannot be mistaken for a cell, because
  // words are returned as unsigned numbers from 0 up.
  if (cx < 0 || cy < 0 || cx >= t->width || cy >= t->height) return;
  Result(result, Cell(t, cx, cy));
}

BUILTIN(F_TilemapSet) {
  // The two cell setters answer with a boolean: true only after the word has been stored, false on
  // each path that returns early.
  RValue_SetBool(&result, false);
  if (!CountIs(argc, 4, "tilemap_set", "\n")) return;
  CLayerTilemapElement* t = Find(arg);
  if (!t) return Missing("tilemap_set");
  // A map without cells is only noted on the console here, whereas tilemap_get reports it as an
  // error.
  if (!t->data) {
    DebugConsole->Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    return;
  }
  const uint32_t data = uint32_t(VXGI32(arg, 1));
  const int32_t cx = VXGI32(arg, 2), cy = VXGI32(arg, 3);
  if (cx < 0 || cy < 0 || cx >= t->width || cy >= t->height) return;
  // A map whose tileset cannot be found skips the index check and still takes the word. With a
  // tileset of 100 tiles, and masks that leave the index alone, 99 is accepted and 100 is refused.
  if (const CBackground* b = Background_Get(t->tileset); b && !IndexFits(t, b, data)) {
    DebugConsole->Output("tilemap_set() - tile index outside tile set size\n");
    return;
  }
  Cell(t, cx, cy) = data;
  RValue_SetBool(&result, true);
}

BUILTIN(F_TilemapGetAtPixel) {
  Result(result, -1);
  if (!CountIs(argc, 3, "tilemap_get_at_pixel")) return;
  PixelCell c;
  if (!CellAtPixel("tilemap_get_at_pixel", arg, 1, &c)) return;
  // The row and column are limited to the last valid ones before the read, which keeps Cell inside
  // the array when rounding lands one past the edge.
  Result(result, Cell(c.map, Clamp(c.column, c.map->width - 1), Clamp(c.row, c.map->height - 1)));
}

BUILTIN(F_TilemapSetAtPixel) {
  RValue_SetBool(&result, false);
  if (!CountIs(argc, 4, "tilemap_set_at_pixel")) return;
  PixelCell c;
  // The position starts at argument 2 because argument 1 carries the word. A failure here leaves
  // the result false.
  if (!CellAtPixel("tilemap_set_at_pixel", arg, 2, &c, "\n")) return;
  const uint32_t data = uint32_t(VXGI32(arg, 1));
  // Unlike tilemap_set, this always has a tileset to check against: CellAtPixel has already
  // refused a map without one.
  if (!IndexFits(c.map, c.set, data)) {
    DebugConsole->Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
    return;
  }
  Cell(c.map, Clamp(c.column, c.map->width - 1), Clamp(c.row, c.map->height - 1)) = data;
  RValue_SetBool(&result, true);
}

BUILTIN(F_TilemapGetCellXAtPixel) {
  Result(result, -1);
  if (!CountIs(argc, 3, "tilemap_get_cell_x_at_pixel")) return;
  PixelCell c;
  // No cell is read, so the column goes out as computed. A position outside the map leaves -1.
  if (CellAtPixel("tilemap_get_cell_x_at_pixel", arg, 1, &c)) Result(result, c.column);
}

BUILTIN(F_TilemapGetCellYAtPixel) {
  Result(result, -1);
  if (!CountIs(argc, 3, "tilemap_get_cell_y_at_pixel")) return;
  PixelCell c;
  if (CellAtPixel("tilemap_get_cell_y_at_pixel", arg, 1, &c)) Result(result, c.row);
}

BUILTIN(F_TilemapClear) {
  Result(result, -1);
  if (!CountIs(argc, 2, "tilemap_clear")) return;
  CLayer* l = nullptr;
  // Asking for the layer makes a map that is on no layer count as missing. That case ends silently
  // with -1.
  CLayerTilemapElement* t = Find(arg, &l);
  if (!t) return;
  if (!t->data) return Corrupted("tilemap_clear");
  // The word goes into every cell as it is, with no index check of the kind the cell setters make.
  const uint32_t data = uint32_t(VXGI32(arg, 1));
  // Counted in size_t like the allocation in layer_tilemap_create, so a large map does not
  // overflow the loop bound.
  const size_t n = size_t(t->width) * size_t(t->height);
  for (size_t k = 0; k < n; ++k) t->data[k] = data;
}

// ---- masks ---------------------------------------------------------------------------------------------------
BUILTIN(F_TilemapSetGlobalMask) {
  Result(result, -1);
  if (!CountIs(argc, 1, "tilemap_set_global_mask")) return;
  // One value shared by all tilemaps: it takes part in the setters' index checks and in every draw
  // call below. The cells are not rewritten, so restoring the old mask brings back the old
  // picture.
  Tilemap_GlobalMask = VXGU32(arg, 0);
}

BUILTIN(F_TilemapGetGlobalMask) { Result(result, Tilemap_GlobalMask); }

BUILTIN(F_TilemapSetMask) {
  Result(result, -1);
  if (!CountIs(argc, 2, "tilemap_set_mask")) return;
  // Replaces this map's own mask. A bit of a cell counts only if it is set both here and in the
  // global mask, since the two are always combined with &.
  if (CLayerTilemapElement* t = Find(arg)) t->mask = VXGU32(arg, 1);
  else Missing("tilemap_set_mask");
}

TM_GETTER(F_TilemapGetMask, "tilemap_get_mask", t->mask)

// ---- tile data words -------------------------------------------------------------------------------------------
namespace {
// Works on a plain number and touches no map. The script has to store the returned word itself,
// for example with tilemap_set.
void SetBit(RValue& result, int argc, RValue* arg, const char* builtin, uint32_t bit) {
  Result(result, -1);
  if (!CountIs(argc, 2, builtin)) return;
  uint32_t w = uint32_t(VXGI32(arg, 0));
  // The switch is read as a float and only values above 0.5 set the bit, so 1 sets it, while 0,
  // 0.5 and NaN clear it. The word's other bits are kept either way.
  w = VXGF(arg, 1) > 0.5f ? (w | bit) : (w & ~bit);
  // The word is returned as a signed number, so one with its top bit set comes out negative:
  // 0x80000000 becomes -2147483648. tilemap_get would return the same bits as 2147483648.
  Result(result, int32_t(w));
}
void GetBit(RValue& result, int argc, RValue* arg, const char* countName, uint32_t bit) {
  Result(result, -1);
  if (!CountIs(argc, 1, countName)) return;
  // Reduces the masked bit to 1 or 0, so the script does not see the bit's place value.
  Result(result, (uint32_t(VXGI32(arg, 0)) & bit) ? 1 : 0);
}
}  // namespace

BUILTIN(F_TileSetEmpty) {
  Result(result, -1);
  if (!CountIs(argc, 1, "tile_set_empty")) return;
  // Clears the low 19 bits and keeps the upper 13. For 524293, which is 0x80005, the result is
  // 0x80000 or 524288.
  Result(result, int32_t(uint32_t(VXGI32(arg, 0)) & 0xFFF80000u));
}

// The old low 19 bits must be cleared before the new index is put in with OR, or the two would
// mix: 5 combined with 8 would give 13. Starting from 524293 with index 8, the result is 524288 +
// 8 = 524296.
BUILTIN(F_TileSetIndex) {
  Result(result, -1);
  if (!CountIs(argc, 2, "tile_set_index")) return;
  // The index is not masked: bits above the index field land in the word's upper bits.
  Result(result, int32_t((uint32_t(VXGI32(arg, 0)) & 0xFFF80000u) | uint32_t(VXGI32(arg, 1))));
}

BUILTIN(F_TileSetFlip) { SetBit(result, argc, arg, "tile_set_flip", TILE_FLIP); }
BUILTIN(F_TileSetMirror) { SetBit(result, argc, arg, "tile_set_mirror", TILE_MIRROR); }
BUILTIN(F_TileSetRotate) { SetBit(result, argc, arg, "tile_set_rotate", TILE_ROTATE); }

BUILTIN(F_TileGetEmpty) {
  Result(result, -1);
  if (!CountIs(argc, 1, "tilemap_tile_get_empty")) return;
  // Looks at the index bits alone, so a word with index 0 counts as empty even when its flip,
  // mirror or rotate bit is set.
  Result(result, (uint32_t(VXGI32(arg, 0)) & TILE_INDEX_MASK) == 0 ? 1 : 0);
}

BUILTIN(F_TileGetIndex) {
  Result(result, -1);
  if (!CountIs(argc, 1, "tilemap_tile_get_index")) return;
  // Drops everything outside the index field, so the result is never negative for a correct count.
  Result(result, uint32_t(VXGI32(arg, 0)) & TILE_INDEX_MASK);
}

BUILTIN(F_TileGetFlip) { GetBit(result, argc, arg, "tilemap_tile_get_flip", TILE_FLIP); }
BUILTIN(F_TileGetMirror) { GetBit(result, argc, arg, "tilemap_tile_get_mirror", TILE_MIRROR); }
BUILTIN(F_TileGetRotate) { GetBit(result, argc, arg, "tilemap_tile_get_rotate", TILE_ROTATE); }

// ---- drawing ---------------------------------------------------------------------------------------------------
namespace {
// The bounds are refreshed before the rectangle is read, so that a draw does not use those of an
// earlier state. The pointer leads to the shared frame data, not to a copy.
const int32_t* ViewRect() {
  GR_UpdateCullBounds();
  return g_GRFrame.cullRect;
}
}  // namespace

// Draws a map on request at the position in arguments 1 and 2. The element's own offset and its
// layer's are ignored, unlike in Layer_DrawTilemap.
BUILTIN(F_DrawTilemap) {
  Result(result, -1);
  if (!CountIs(argc, 3, "draw_tilemap")) return;
  CLayerTilemapElement* t = Find(arg);
  if (!t) return Missing("draw_tilemap");
  if (!t->data) return Corrupted("draw_tilemap");
  // The two masks are joined here and handed to the drawing code, so the cell array is passed on
  // unchanged.
  Tilemap_Draw(ViewRect(), t->tileset, t->data, t->width, t->height, t->mask & Tilemap_GlobalMask, t->frame,
               VXGF(arg, 1), VXGF(arg, 2));
}

BUILTIN(F_DrawTile) {
  Result(result, -1);
  if (!CountIs(argc, 5, "draw_tile")) return;
  // Argument 0 is a tileset number, not an element id, so no map is needed and no tilemap mask
  // applies.
  const CBackground* b = Background_Get(VXGI32(arg, 0));
  if (!b) {
    DebugConsole->Output("draw_tile() - couldn't find specified tilemap\n");
    return;
  }
  const uint32_t data = uint32_t(VXGI32(arg, 1));
  // The index is tested as given, without the global mask, so this check can refuse a word that
  // IndexFits would accept. The global mask is passed on separately to Tile_Draw.
  if ((data & TILE_INDEX_MASK) >= b->tileCount) {
    DebugConsole->Output("draw_tile() - tile index outside tile set count\n");
    return;
  }
  Tile_Draw(ViewRect(), VXGI32(arg, 0), data, VXGI32(arg, 2), VXGF(arg, 3), VXGF(arg, 4), Tilemap_GlobalMask);
}

// The room's own drawing of a tilemap element on its layer.
void Layer_DrawTilemap(const int32_t rect[4], const CLayer* l, const CLayerTilemapElement* t) {
  // The map is placed at its own offset plus the layer's, the same sum CellAtPixel subtracts, so a
  // pixel lookup finds the cell drawn there. Both sides must change together. The rectangle comes
  // from the caller instead of ViewRect.
  Tilemap_Draw(rect, t->tileset, t->data, t->width, t->height, t->mask & Tilemap_GlobalMask, t->frame, t->x + l->x,
               t->y + l->y);
}

void Layer_RegisterTilemapFunctions() {
  struct Row {
    const char* name;
    BuiltinFunction fn;
    int argc;
  };
  static const Row kRows[] = {
      {"layer_tilemap_get_id", F_LayerTilemapGetId, 1},
      {"layer_tilemap_exists", F_LayerTilemapExists, 2},
      {"layer_tilemap_create", F_LayerTilemapCreate, 6},
      {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1},
      {"tilemap_tileset", F_TilemapTileset, 2},
      {"tilemap_x", F_TilemapX, 2},
      {"tilemap_y", F_TilemapY, 2},
      {"tilemap_set", F_TilemapSet, 4},
      {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4},
      {"tilemap_get_tileset", F_TilemapGetTileset, 1},
      {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1},
      {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1},
      {"tilemap_get_width", F_TilemapGetWidth, 1},
      {"tilemap_get_height", F_TilemapGetHeight, 1},
      {"tilemap_set_width", F_TilemapSetWidth, 1},
      {"tilemap_set_height", F_TilemapSetHeight, 1},
      {"tilemap_get_x", F_TilemapGetX, 1},
      {"tilemap_get_y", F_TilemapGetY, 1},
      {"tilemap_get", F_TilemapGet, 3},
      {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3},
      {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3},
      {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3},
      {"tilemap_clear", F_TilemapClear, 2},
      {"draw_tilemap", F_DrawTilemap, 3},
      {"draw_tile", F_DrawTile, 5},
      {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1},
      {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0},
      {"tilemap_set_mask", F_TilemapSetMask, 2},
      {"tilemap_get_mask", F_TilemapGetMask, 1},
      {"tilemap_get_frame", F_TilemapGetFrame, 1},
      {"tile_set_empty", F_TileSetEmpty, 1},
      {"tile_set_index", F_TileSetIndex, 2},
      {"tile_set_flip", F_TileSetFlip, 2},
      {"tile_set_mirror", F_TileSetMirror, 2},
      {"tile_set_rotate", F_TileSetRotate, 2},
      {"tile_get_empty", F_TileGetEmpty, 1},
      {"tile_get_index", F_TileGetIndex, 1},
      {"tile_get_flip", F_TileGetFlip, 1},
      {"tile_get_mirror", F_TileGetMirror, 1},
      {"tile_get_rotate", F_TileGetRotate, 1},
  };
  // Hands each row's name, handler and count to Function_Add. The table is static, so the name
  // pointers stay valid after this returns.
  for (const Row& row : kRows) Function_Add(row.name, row.fn, row.argc);
}
