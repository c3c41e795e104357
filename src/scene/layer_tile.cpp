// Tile layer elements: the builtins whose names begin with layer_tile_. A tile element is a
// rectangle of frame 0 of a sprite, drawn in the layer draw pass (layer_draw.cpp).
#include <cmath>
#include <cstdio>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "scene/layer.h"
#include "scene/layer_builtins.h"
#include "scene/layer_internal.h"
#include "scene/room.h"

namespace {

// Called with the failure value at the top of each handler, so the early returns below need not
// set a result themselves.
void Result(RValue& r, double v) { RValue_SetReal(&r, v); }

// The count texts: plain names for four builtins, quoted names for the others.
bool CountIs(int argc, int want, const char* builtin, bool quoted) {
  // The matching count leaves before any text is built, so the formatting costs nothing on the
  // normal path.
  if (argc == want) return true;
  char text[160];
  // The buffer bounds the text: snprintf cuts a longer message and still ends it with a null. With
  // quoted set, layer_tile_x is reported as "layer_tile_x"() and without it as layer_tile_x().
  std::snprintf(text, sizeof text, quoted ? "\"%s\"() - wrong number of arguments" : "%s() - wrong number of arguments",
                builtin);
  Error_Show(text, false);
  return false;
}

// Null covers both an unknown id and an element that is not a tile. Testing the type first is what
// makes the static_cast valid.
CLayerTileElement* Find(RValue* args) {
  CLayerElementBase* e = Layer_FindElement(Layer_GetTargetRoom(), VXGI32(args, 0));
  return e && e->type == LAYER_ELEMENT_TILE ? static_cast<CLayerTileElement*>(e) : nullptr;
}

bool ReadVisible(RValue* args, int index) { return VXGF(args, index) != 0.0f; }  // NaN counts as not 0
// Reads the value as a double and wraps it modulo 2^32, so fractions and large numbers have a
// defined outcome: 255.9 gives 255, -1 gives 4294967295 and 4294967296 gives 0.
uint32_t ReadBlend(RValue* args, int index) {
  const double v = std::trunc(VXGR(args, index));
  // Converting a double outside the int64 range is undefined behaviour, so such values become 0
  // first. The test is written as a negated range so that NaN, which fails both comparisons, ends
  // here too.
  if (!(v > -9.2e18 && v < 9.2e18)) return 0;
  // The step through uint64 makes the wrap of negative numbers explicit; the last cast keeps the
  // low 32 bits.
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
}

}  // namespace

// A success and an unknown id both leave -1. Argument 1 is read only once the tile has been found.
#define TL_SETTER(fn, builtin, field, read)                        \
  BUILTIN(fn) {                                                    \
    Result(result, -1);                                            \
    if (!CountIs(argc, 2, builtin, true)) return;                  \
    if (CLayerTileElement* t = Find(arg)) t->field = read(arg, 1); \
  }
// A wrong count gives -1, a missing tile gives the fallback, and a found tile gives the
// expression, which must refer to the tile as t.
#define TL_GETTER(fn, builtin, expr, missing)           \
  BUILTIN(fn) {                                         \
    Result(result, -1);                                 \
    if (!CountIs(argc, 1, builtin, true)) return;       \
    Result(result, missing);                            \
    if (CLayerTileElement* t = Find(arg)) Result(result, expr); \
  }

BUILTIN(F_LayerTileExists) {
  Result(result, 0);
  CRoom* room = Layer_GetTargetRoom();
  // The meaning of argument 0 depends on the count: alone it is an element id looked up in the
  // whole room, while with two arguments it is the layer and the id moves to argument 1.
  if (argc == 1) {
    if (Layer_FindElement(room, VXGI32(arg, 0))) Result(result, 1);
    return;
  }
  // This builtin takes two different counts, so it does its own check instead of using CountIs.
  // The result is still 0 after the error.
  if (argc != 2) {
    Error_Show("layer_tile_exists() - takes one or two parameters", false);
    return;
  }
  CLayer* l = Layer_FromArgument(room, arg, 0);
  CLayerElementBase* e = l ? Layer_FindElementInLayer(l, VXGI32(arg, 1)) : nullptr;
  if (e && e->type == LAYER_ELEMENT_TILE) Result(result, 1);
}

// Argument 0 is the layer, 1 and 2 the position, 3 the sprite, and 4 to 7 the rectangle as left,
// top, width and height. The layer is resolved before the element is made, so a bad layer leaves
// nothing to release.
BUILTIN(F_LayerTileCreate) {
  Result(result, -1);
  if (!CountIs(argc, 8, "layer_tile_create", false)) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* l = Layer_FromArgument(room, arg, 0);
  if (!l) {
    DebugConsole->Output("layer_tile_create() - could not find specified layer in current room\n");
    return;
  }
  auto* t = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
  t->x = VXGF(arg, 1);
  t->y = VXGF(arg, 2);
  t->sprite = VXGI32(arg, 3);
  t->left = VXGI32(arg, 4);
  t->top = VXGI32(arg, 5);
  t->width = VXGI32(arg, 6);
  t->height = VXGI32(arg, 7);
  t->visible = true;
  // The tile is complete by the time it joins the layer. The flag tells Layer_AddElement whether
  // the target room is the current one.
  Result(result, Layer_AddElement(room, l, t, room == Room_Current()));
}

BUILTIN(F_LayerTileDestroy) {
  Result(result, -1);
  if (!CountIs(argc, 1, "layer_tile_destroy", false)) return;
  Layer_DestroyElementById(Layer_GetTargetRoom(), VXGI32(arg, 0), true, false);
}

// Replaces all four rectangle values together. They are stored as given, with no comparison
// against the size of the sprite, and the result is -1 even on success.
BUILTIN(F_LayerTileRegion) {
  Result(result, -1);
  if (!CountIs(argc, 5, "layer_tile_region", false)) return;
  if (CLayerTileElement* t = Find(arg)) {
    t->left = VXGI32(arg, 1);
    t->top = VXGI32(arg, 2);
    t->width = VXGI32(arg, 3);
    t->height = VXGI32(arg, 4);
  }
}

// Returns an array in the order left, top, width, height, the same order layer_tile_region takes.
// Without a matching tile the result is the plain number -1, so scripts must be ready for either
// type.
BUILTIN(F_LayerTileGetRegion) {
  Result(result, -1);
  if (!CountIs(argc, 1, "layer_tile_get_region", false)) return;
  if (CLayerTileElement* t = Find(arg)) {
    // The values are copied out of the tile first, because the array builder takes doubles.
    const double values[4] = {double(t->left), double(t->top), double(t->width), double(t->height)};
    // The result already holds the -1 from above. It is released and set to undefined before the
    // array is built in its place.
    RValue_Free(&result);
    RValue_MakeUndefined(&result);
    RValue_MakeRealArray(&result, 4, values);
  }
}

// ReadVisible makes any nonzero number count as visible, so 0.5 shows the tile and 0 hides it.
TL_SETTER(F_LayerTileChange, "layer_tile_change", sprite, VXGI32)
TL_SETTER(F_LayerTileXScale, "layer_tile_xscale", xscale, VXGF)
TL_SETTER(F_LayerTileYScale, "layer_tile_yscale", yscale, VXGF)
TL_SETTER(F_LayerTileBlend, "layer_tile_blend", blend, ReadBlend)
TL_SETTER(F_LayerTileAlpha, "layer_tile_alpha", alpha, VXGF)
TL_SETTER(F_LayerTileX, "layer_tile_x", x, VXGF)
TL_SETTER(F_LayerTileY, "layer_tile_y", y, VXGF)
TL_SETTER(F_LayerTileVisible, "layer_tile_visible", visible, ReadVisible)

TL_GETTER(F_LayerTileGetSprite, "layer_tile_get_sprite", t->sprite, -1)
TL_GETTER(F_LayerTileGetXScale, "layer_tile_get_xscale", t->xscale, 1)
TL_GETTER(F_LayerTileGetYScale, "layer_tile_get_yscale", t->yscale, 1)
TL_GETTER(F_LayerTileGetBlend, "layer_tile_get_blend", t->blend, 0)
TL_GETTER(F_LayerTileGetAlpha, "layer_tile_get_alpha", t->alpha, 0)
TL_GETTER(F_LayerTileGetX, "layer_tile_get_x", t->x, 0)
TL_GETTER(F_LayerTileGetY, "layer_tile_get_y", t->y, 0)
TL_GETTER(F_LayerTileGetVisible, "layer_tile_get_visible", t->visible ? 1 : 0, 0)

void Layer_RegisterTileFunctions() {
  struct Row {
    const char* name;
    BuiltinFunction fn;
    int argc;
  };
  static const Row kRows[] = {
      {"layer_tile_exists", F_LayerTileExists, 2},
      {"layer_tile_create", F_LayerTileCreate, 8},
      {"layer_tile_destroy", F_LayerTileDestroy, 1},
      {"layer_tile_change", F_LayerTileChange, 2},
      {"layer_tile_xscale", F_LayerTileXScale, 2},
      {"layer_tile_yscale", F_LayerTileYScale, 2},
      {"layer_tile_blend", F_LayerTileBlend, 2},
      {"layer_tile_alpha", F_LayerTileAlpha, 2},
      {"layer_tile_x", F_LayerTileX, 2},
      {"layer_tile_y", F_LayerTileY, 2},
      {"layer_tile_region", F_LayerTileRegion, 5},
      {"layer_tile_visible", F_LayerTileVisible, 2},
      {"layer_tile_get_sprite", F_LayerTileGetSprite, 1},
      {"layer_tile_get_xscale", F_LayerTileGetXScale, 1},
      {"layer_tile_get_yscale", F_LayerTileGetYScale, 1},
      {"layer_tile_get_blend", F_LayerTileGetBlend, 1},
      {"layer_tile_get_alpha", F_LayerTileGetAlpha, 1},
      {"layer_tile_get_x", F_LayerTileGetX, 1},
      {"layer_tile_get_y", F_LayerTileGetY, 1},
      {"layer_tile_get_region", F_LayerTileGetRegion, 1},
      {"layer_tile_get_visible", F_LayerTileGetVisible, 1},
  };
  // The scripts reach the handlers only by the names in this table, so a new handler needs a row
  // as well as a body.
  for (const Row& row : kRows) Function_Add(row.name, row.fn, row.argc);
}
