// Background layer elements: the builtins whose names begin with layer_background_.
#include <cstdio>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "scene/room.h"
#include "scene/layer.h"
#include "scene/layer_builtins.h"

namespace {

// Script builtins that create, destroy, find, read and change the background elements of a layer.
// The one-field setters and getters take an element id, which Settings resolves in the target room
// to the element's owned settings record, and then touch one field of it. The create, exists and
// get-id builtins start from a layer given by name or id instead. Every builtin stores its failure
// answer in r before doing anything else, so an early return still leaves a defined result.
void Result(RValue& r, double v) { RValue_SetReal(&r, v); }

bool CountIs(int argc, int want, const char* builtin) { return Layer_CountIs(argc, want, builtin); }

// The settings of the background element named by argument 0; null when the element is
// missing, of another kind or without settings.
CLayerBackgroundData* Settings(RValue* args) {
  // The kind test has to come before the cast: the element types have no virtual functions, so the
  // type field is the only sign of which derived struct an id leads to.
  CLayerElementBase* e = Layer_FindElement(Layer_GetTargetRoom(), VXGI32(args, 0));
  if (!e || e->type != LAYER_ELEMENT_BACKGROUND) return nullptr;
  return static_cast<CLayerBackgroundElement*>(e)->data;
}

}  // namespace

// The answer stays -1 even when the field was written. The read parameter is the name of a
// conversion function called on argument 1, so it has to match the field's type, such as VXGB for
// a bool or VXGF for a float. Argument 1 is not converted when the element is not found.
#define BG_SETTER(fn, builtin, field, read)                             \
  void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {  \
    Result(r, -1);                                                      \
    if (!CountIs(argc, 2, builtin)) return;                             \
    if (CLayerBackgroundData* d = Settings(args)) d->field = read(args, 1); \
  }
// Three outcomes: a wrong count leaves -1, a missing element gives the fallback, and a found one
// gives expr, which reads the macro's local d. So layer_background_get_xscale answers 1 for an
// unknown id, but -1 when called with two arguments.
#define BG_GETTER(fn, builtin, expr, fallback)                          \
  void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {  \
    Result(r, -1);                                                      \
    if (!CountIs(argc, 1, builtin)) return;                             \
    Result(r, fallback);                                                \
    if (CLayerBackgroundData* d = Settings(args)) Result(r, expr);      \
  }

// The colour passes through a signed 32-bit integer with its bits kept: -1 is stored as
// 0xFFFFFFFF, and the blend getter casts back, so a script reads -1 again.
static uint32_t ReadBlend(RValue* args, int index) { return static_cast<uint32_t>(VXGI32(args, index)); }

BG_SETTER(F_LayerBackgroundVisible, "layer_background_visible", visible, VXGB)
BG_SETTER(F_LayerBackgroundHTiled, "layer_background_htiled", htiled, VXGB)
BG_SETTER(F_LayerBackgroundVTiled, "layer_background_vtiled", vtiled, VXGB)
BG_SETTER(F_LayerBackgroundStretch, "layer_background_stretch", stretch, VXGB)
BG_SETTER(F_LayerBackgroundXScale, "layer_background_xscale", xscale, VXGF)
BG_SETTER(F_LayerBackgroundYScale, "layer_background_yscale", yscale, VXGF)
BG_SETTER(F_LayerBackgroundBlend, "layer_background_blend", blend, ReadBlend)
BG_SETTER(F_LayerBackgroundAlpha, "layer_background_alpha", alpha, VXGF)
BG_SETTER(F_LayerBackgroundIndex, "layer_background_index", imageIndex, VXGF)
BG_SETTER(F_LayerBackgroundSpeed, "layer_background_speed", imageSpeed, VXGF)
BG_SETTER(F_LayerBackgroundSprite, "layer_background_sprite", sprite, VXGI32)

BG_GETTER(F_LayerBackgroundGetVisible, "layer_background_get_visible", d->visible ? 1 : 0, 1)
BG_GETTER(F_LayerBackgroundGetSprite, "layer_background_get_sprite", d->sprite, -1)
BG_GETTER(F_LayerBackgroundGetHTiled, "layer_background_get_htiled", d->htiled ? 1 : 0, 0)
BG_GETTER(F_LayerBackgroundGetVTiled, "layer_background_get_vtiled", d->vtiled ? 1 : 0, 0)
BG_GETTER(F_LayerBackgroundGetXScale, "layer_background_get_xscale", d->xscale, 1)
BG_GETTER(F_LayerBackgroundGetYScale, "layer_background_get_yscale", d->yscale, 1)
BG_GETTER(F_LayerBackgroundGetStretch, "layer_background_get_stretch", d->stretch ? 1 : 0, 0)
BG_GETTER(F_LayerBackgroundGetBlend, "layer_background_get_blend", static_cast<int32_t>(d->blend), 0)
BG_GETTER(F_LayerBackgroundGetAlpha, "layer_background_get_alpha", d->alpha, 0)
BG_GETTER(F_LayerBackgroundGetIndex, "layer_background_get_index", d->imageIndex, -1)
BG_GETTER(F_LayerBackgroundGetSpeed, "layer_background_get_speed", d->imageSpeed, 0)

void F_LayerBackgroundCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 2, "layer_background_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* l = Layer_FromArgument(room, args, 0);
  if (!l) {
    DebugConsole->Output("layer_background_create() - could not find specified layer in current room");
    return;
  }
  auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
  // The element owns this record. Its member defaults are invisible, zero scale and zero alpha, so
  // the assignments below are what make a new background show; speedType keeps its default of 0.
  e->data = new CLayerBackgroundData();
  CLayerBackgroundData& d = *e->data;
  d.stretch = false;
  d.xscale = d.yscale = 1.0f;
  d.visible = true;
  d.foreground = false;
  d.sprite = VXGI32(args, 1);
  d.htiled = d.vtiled = false;
  d.blend = 0xFFFFFFFFu;
  d.alpha = 1.0f;
  d.imageIndex = 0.0f;
  d.imageSpeed = 1.0f;
  // The element is bound at once only when the target is the running room. In a stored room it
  // stays unbound, since live rooms get copies and bind those at room start.
  Result(r, Layer_AddElement(room, l, e, room == Room_Current()));
}

void F_LayerBackgroundDestroy(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 1, "layer_background_destroy")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* l = nullptr;
  // The lookup also hands back the owning layer, which both the removal and the check for an
  // emptied layer need.
  CLayerElementBase* e = Layer_FindElement(room, VXGI32(args, 0), &l);
  if (!e || !l) return;
  Layer_DestroyElement(room, l, e, false);
  // An automatic layer goes away with its last element, so the count is tested after the element
  // has been destroyed. Layers that are not automatic stay, even when empty.
  if (l->automatic && l->elements.count == 0) Layer_Destroy(room, l->id);
}

void F_LayerBackgroundExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 2, "layer_background_exists")) return;
  // From here on a miss answers 0; -1 is kept for a wrong argument count.
  Result(r, 0);
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0);
  const int32_t id = VXGI32(args, 1);
  CLayerElementBase* e = Layer_FindElementInLayer(l, id);
  if (e && e->type == LAYER_ELEMENT_BACKGROUND) Result(r, 1);
}

void F_LayerBackgroundGetId(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 1, "layer_background_get_id")) return;
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0);
  if (!l || !l->name) return;
  // The search uses the layer's own name as the element name. When the match is an element of
  // another kind, the answer stays -1.
  CLayerElementBase* e = Layer_FindElementByName(l, l->name);
  if (e && e->type == LAYER_ELEMENT_BACKGROUND) Result(r, e->id);
}
