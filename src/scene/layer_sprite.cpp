// Sprite layer elements: the builtins whose names begin with layer_sprite_. The elements
// animate in the layer update stage and draw in the layer draw pass (layer_draw.cpp).
#include <cstdio>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "scene/layer.h"
#include "scene/layer_builtins.h"
#include "scene/layer_internal.h"
#include "scene/room.h"

namespace {

// The handlers call this first with their failure value, so every early return leaves a defined
// result behind. A second call replaces that value where a lookup succeeds and there is something
// to report.
void Result(RValue& r, double v) { RValue_SetReal(&r, v); }

// The handlers return at once when this is false, before they read arg, so no handler reads an
// argument that was not passed.
bool CountIs(int argc, int want, const char* builtin) { return Layer_CountIs(argc, want, builtin); }

// The id is searched in the whole target room, not in one layer. The type test has to come before
// the static_cast, which checks nothing itself. An id that belongs to another kind of element
// gives null just as an unknown id does, so callers need a single test.
CLayerSpriteElement* Find(RValue* args) {
  CLayerElementBase* e = Layer_FindElement(Layer_GetTargetRoom(), VXGI32(args, 0));
  return e && e->type == LAYER_ELEMENT_SPRITE ? static_cast<CLayerSpriteElement*>(e) : nullptr;
}

// The signed value is taken modulo 2^32, so -1 becomes 4294967295.
uint32_t ReadBlend(RValue* args, int index) { return static_cast<uint32_t>(VXGI32(args, index)); }

}  // namespace

// Expands to a whole handler that reads argument 1 with the given reader and stores it in one
// field. The result stays -1 even when the store succeeds, and an id that names no sprite element
// changes nothing and prints nothing.
#define SP_SETTER(fn, builtin, field, read)                          \
  BUILTIN(fn) {                                                      \
    Result(result, -1);                                              \
    if (!CountIs(argc, 2, builtin)) return;                          \
    if (CLayerSpriteElement* s = Find(arg)) s->field = read(arg, 1); \
  }
// The result goes through up to three stages: -1 for a wrong count, then the given fallback, then
// the real value if the element is found. So layer_sprite_get_xscale gives 1 for an unknown id but
// -1 when called with two arguments. The expression must use the name s, which the macro declares.
#define SP_GETTER(fn, builtin, expr, missing)           \
  BUILTIN(fn) {                                         \
    Result(result, -1);                                 \
    if (!CountIs(argc, 1, builtin)) return;             \
    Result(result, missing);                            \
    if (CLayerSpriteElement* s = Find(arg)) Result(result, expr); \
  }

// Unlike the getters below, this searches by name and inside one layer only. A missing layer, an
// unknown name and an element of another kind all end in -1.
BUILTIN(F_LayerSpriteGetId) {
  Result(result, -1);
  if (!CountIs(argc, 2, "layer_sprite_get_id")) return;
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), arg, 0);
  const char* name = VXGS(arg, 1);
  CLayerElementBase* e = l ? Layer_FindElementByName(l, name) : nullptr;
  if (e && e->type == LAYER_ELEMENT_SPRITE) Result(result, e->id);
}

// The failure value is 0 rather than -1, so a wrong count also reads as "does not exist".
BUILTIN(F_LayerSpriteExists) {
  Result(result, 0);
  if (!CountIs(argc, 2, "layer_sprite_exists")) return;
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), arg, 0);
  CLayerElementBase* e = Layer_FindElementInLayer(l, VXGI32(arg, 1));
  if (e && e->type == LAYER_ELEMENT_SPRITE) Result(result, 1);
}

BUILTIN(F_LayerSpriteCreate) {
  Result(result, -1);
  if (!CountIs(argc, 4, "layer_sprite_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* l = Layer_FromArgument(room, arg, 0);
  if (!l) {
    DebugConsole->Output("layer_sprite_create() - could not find specified layer in current room\n");
    return;
  }
  // The fields are filled in before Layer_AddElement puts the element on its layer. Those not
  // assigned here, such as the scales and the alpha, keep whatever Layer_NewElement gave them.
  auto* s = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
  s->x = VXGF(arg, 1);
  s->y = VXGF(arg, 2);
  s->sprite = VXGI32(arg, 3);
  // The last argument is true only when the target room is also the room now current. The value
  // Layer_AddElement returns becomes the script's result.
  Result(result, Layer_AddElement(room, l, s, room == Room_Current()));
}

// The result is -1 whether or not an element was destroyed, so a script cannot tell from it.
BUILTIN(F_LayerSpriteDestroy) {
  Result(result, -1);
  if (!CountIs(argc, 1, "layer_sprite_destroy")) return;
  Layer_DestroyElementById(Layer_GetTargetRoom(), VXGI32(arg, 0), true, false);
}

// Each line pairs a field with its reader: VXGI32 for the sprite number, ReadBlend for the blend
// and VXGF for the others.
SP_SETTER(F_LayerSpriteChange, "layer_sprite_change", sprite, VXGI32)
SP_SETTER(F_LayerSpriteIndex, "layer_sprite_index", imageIndex, VXGF)
SP_SETTER(F_LayerSpriteSpeed, "layer_sprite_speed", imageSpeed, VXGF)
SP_SETTER(F_LayerSpriteXScale, "layer_sprite_xscale", xscale, VXGF)
SP_SETTER(F_LayerSpriteYScale, "layer_sprite_yscale", yscale, VXGF)
SP_SETTER(F_LayerSpriteAngle, "layer_sprite_angle", angle, VXGF)
SP_SETTER(F_LayerSpriteBlend, "layer_sprite_blend", blend, ReadBlend)
SP_SETTER(F_LayerSpriteAlpha, "layer_sprite_alpha", alpha, VXGF)
SP_SETTER(F_LayerSpriteX, "layer_sprite_x", x, VXGF)
SP_SETTER(F_LayerSpriteY, "layer_sprite_y", y, VXGF)

SP_GETTER(F_LayerSpriteGetSprite, "layer_sprite_get_sprite", s->sprite, -1)
SP_GETTER(F_LayerSpriteGetIndex, "layer_sprite_get_index", s->imageIndex, -1)
SP_GETTER(F_LayerSpriteGetSpeed, "layer_sprite_get_speed", s->imageSpeed, 0)
SP_GETTER(F_LayerSpriteGetXScale, "layer_sprite_get_xscale", s->xscale, 1)
SP_GETTER(F_LayerSpriteGetYScale, "layer_sprite_get_yscale", s->yscale, 1)
SP_GETTER(F_LayerSpriteGetAngle, "layer_sprite_get_angle", s->angle, 0)
SP_GETTER(F_LayerSpriteGetBlend, "layer_sprite_get_blend", s->blend, 0)
SP_GETTER(F_LayerSpriteGetAlpha, "layer_sprite_get_alpha", s->alpha, 0)
SP_GETTER(F_LayerSpriteGetX, "layer_sprite_get_x", s->x, 0)
SP_GETTER(F_LayerSpriteGetY, "layer_sprite_get_y", s->y, 0)

void Layer_RegisterSpriteFunctions() {
  struct Row {
    const char* name;
    BuiltinFunction fn;
    int argc;
  };
  // The count in each row repeats the one its handler passes to CountIs, so a changed signature
  // must be edited in both places.
  static const Row kRows[] = {
      {"layer_sprite_get_id", F_LayerSpriteGetId, 2},
      {"layer_sprite_exists", F_LayerSpriteExists, 2},
      {"layer_sprite_create", F_LayerSpriteCreate, 4},
      {"layer_sprite_destroy", F_LayerSpriteDestroy, 1},
      {"layer_sprite_change", F_LayerSpriteChange, 2},
      {"layer_sprite_index", F_LayerSpriteIndex, 2},
      {"layer_sprite_speed", F_LayerSpriteSpeed, 2},
      {"layer_sprite_xscale", F_LayerSpriteXScale, 2},
      {"layer_sprite_yscale", F_LayerSpriteYScale, 2},
      {"layer_sprite_angle", F_LayerSpriteAngle, 2},
      {"layer_sprite_blend", F_LayerSpriteBlend, 2},
      {"layer_sprite_alpha", F_LayerSpriteAlpha, 2},
      {"layer_sprite_x", F_LayerSpriteX, 2},
      {"layer_sprite_y", F_LayerSpriteY, 2},
      {"layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1},
      {"layer_sprite_get_index", F_LayerSpriteGetIndex, 1},
      {"layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1},
      {"layer_sprite_get_xscale", F_LayerSpriteGetXScale, 1},
      {"layer_sprite_get_yscale", F_LayerSpriteGetYScale, 1},
      {"layer_sprite_get_angle", F_LayerSpriteGetAngle, 1},
      {"layer_sprite_get_blend", F_LayerSpriteGetBlend, 1},
      {"layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1},
      {"layer_sprite_get_x", F_LayerSpriteGetX, 1},
      {"layer_sprite_get_y", F_LayerSpriteGetY, 1},
  };
  for (const Row& row : kRows) Function_Add(row.name, row.fn, row.argc);
}
