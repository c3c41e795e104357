// The layer builtins: layers themselves, the instances on a layer, elements in general,
// the (de)activation of a layer's instances, and InitLayerFunctions, which registers them
// with the background-element builtins and the tileset builtins.
#include <cstdio>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "scene/object.h"
#include "scene/pending.h"
#include "scene/room.h"
#include "visual/background.h"
#include "scene/layer.h"
#include "scene/layer_builtins.h"
#include "scene/layer_internal.h"

namespace {

// Implements the script builtins for layers, the instances on them and elements in general, and
// registers them together with the background, tilemap, sprite, tile and tileset builtins. A
// typical call stores its failure answer, checks the argument count, takes the room from
// Layer_GetTargetRoom, resolves the layer with Layer_FromArgument and then calls the layer
// operations or sets a field. The target room is shared global state: once a script sets it, later
// calls work on that room until it is set again or reset. Changes to instance depth and activation
// are also queued through the Pending functions. InitLayerFunctions has to run before scripts can
// reach any of this.
void Result(RValue& r, double v) { RValue_SetReal(&r, v); }

// The count check every layer builtin makes: false (after the error) when it is wrong.
bool CountIs(int argc, int want, const char* builtin, const char* text = nullptr) {
  // A caller's own text replaces the generated message. The generated one is cut to fit the buffer
  // by snprintf, and the buffer is declared outside the inner block because text still points into
  // it when the error is shown.
  if (argc == want) return true;
  char buffer[160];
  if (!text) {
    std::snprintf(buffer, sizeof buffer, "%s() - wrong number of arguments", builtin);
    text = buffer;
  }
  Error_Show(text, false);
  return false;
}

void Array(RValue& r, const std::vector<double>& values) {
  // The result usually holds the -1 stored at the start of the builtin, so the old value is
  // released and reset before the array is made in its place. An empty vector gives an array of
  // length 0.
  RValue_Free(&r);
  RValue_MakeUndefined(&r);
  RValue_MakeRealArray(&r, static_cast<int>(values.size()), values.data());
}

}  // namespace

// Gives the other builtin files the file-local check with its standard message; the background
// builtins use it through their own CountIs.
bool Layer_CountIs(int argc, int want, const char* builtin) { return CountIs(argc, want, builtin); }

CLayer* Layer_FromArgument(CRoom* room, RValue* args, int index) {
  // Only the argument's kind decides: a string is always taken as a name, so "12" looks for a
  // layer called 12, while the number 12 looks for the layer with id 12. Both searches answer null
  // on a miss, and the callers rely on that.
  if (args[index].Kind() == VALUE_STRING) return Layer_FindByName(room, VXGS(args, index));
  return Layer_FindById(room, VXGI32(args, index));
}

// ---- layers --------------------------------------------------------------------------------------------
void F_LayerGetId(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 1, "layer_get_id")) return;
  CRoom* room = Layer_GetTargetRoom();
  const char* name = VXGS(args, 0);
  if (!room) return;
  if (CLayer* l = Layer_FindByName(room, name)) Result(r, l->id);
}

void F_LayerGetIdAtDepth(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  // This builtin answers an array on every path, including a wrong count. With layers 3 and 7 both
  // at depth 100, asking for 100 gives [3, 7] in the room's layer order; automatic layers are
  // passed over.
  std::vector<double> ids;
  if (argc != 1) {
    Error_Show("layer_get_id_at_depth() - takes a single argument", false);
  } else if (CRoom* room = Layer_GetTargetRoom()) {
    const int32_t depth = VXGI32(args, 0);
    if (LayerRoom* lr = Layer_RoomOf(room))
      for (CLayer* l = lr->first; l; l = l->next)
        if (!l->automatic && l->depth == depth) ids.push_back(l->id);
  }
  // No match, no room and a wrong count all end up as the one-element array [-1], so a script can
  // read index 0 without checking the length.
  if (ids.empty()) ids.push_back(-1);
  Array(r, ids);
}

void F_LayerGetDepth(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 1, "layer_get_depth")) return;
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0);
  if (!l) {
    DebugConsole->Output("layer_get_depth() - layer not found in current room\n");
    return;
  }
  Result(r, l->depth);
}

void F_LayerCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  // Only the depth is required; the name may be left out, so this is a minimum check instead of
  // the exact one used elsewhere.
  if (argc < 1) {
    Error_Show("layer_create() - must have at least 1 argument", false);
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  const int32_t depth = VXGI32(args, 0);
  const char* name = argc > 1 ? VXGS(args, 1) : nullptr;
  CLayer* l = Layer_Create(room, depth, name);
  if (!l) {
    Error_Show("layer_create() - can't create layer", false);
    return;
  }
  // The generated name contains the layer's id, so it can only be made after the layer exists. Id
  // 26 gives "_layer_1a". The longest case is seven characters plus eight hex digits and the
  // terminator, 16 bytes in all, which fits the buffer.
  if (!name) {
    char generated[32];
    std::snprintf(generated, sizeof generated, "%s_%x", "_layer", static_cast<uint32_t>(l->id));
    Layer_SetName(l, generated);
  }
  Result(r, l->id);
}

void F_LayerDestroy(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 1, "layer_destroy")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* l = Layer_FromArgument(room, args, 0);
  if (!l) {
    DebugConsole->Output("layer_destroy() - layer not found in current room\n");
    return;
  }
  // The argument may have been a name, so the id is taken from the layer that was found.
  Layer_Destroy(room, l->id);
}

void F_LayerDestroyInstances(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 1, "layer_destroy_instances", "layer_destroy_instances() - takes one argument")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  CLayer* l = Layer_FromArgument(room, args, 0);
  if (!l) {
    DebugConsole->Output("layer_destroy_instances() - can't find specified layer\n");
    return;
  }
  for (CLayerElementBase* e = l->elements.first; e;) {
    // The next pointer is read first because destroying the element unlinks it and gives its
    // record up. Elements of other kinds stay on the layer, and the layer itself is kept even if
    // nothing is left on it.
    CLayerElementBase* next = e->next;
    if (e->type == LAYER_ELEMENT_INSTANCE) Layer_DestroyElement(room, l, e, true);
    e = next;
  }
}

void F_LayerAddInstance(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 2, "layer_add_instance")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* l = Layer_FromArgument(room, args, 0);
  if (!l) {
    Error_Show("layer_add_instance() - could not find specified layer in current room", false);
    return;
  }
  const int32_t id = VXGI32(args, 1);
  // In the running room the instance must be live and is moved itself. In any other room there is
  // no live instance to find, so only a record of the id is placed on the layer.
  if (room == Room_Current()) {
    CInstance* i = Instance_Find(id);
    if (!i) {
      Error_Show("layer_add_instance() - could not find specified instance", false);
      return;
    }
    // Taken off its old layer before it joins the new one. In the opposite order the removal could
    // act on the new placement, and without it the instance could be listed on two layers.
    Layer_RemoveInstance(room, i);
    Layer_AddInstanceToLayer(room, l, i);
    return;
  }
  // A stored room: its instances are not live, so only the element records the id.
  const int32_t on = Layer_FindInstanceLayerId(room, id);
  // Drops the earlier record of the same id, so that the stored room keeps the instance on one
  // layer only.
  if (on != -1) Layer_RemoveInstanceIdFromLayer(room, Layer_FindById(room, on), id);
  auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
  e->instanceId = id;
  // This path links the element directly instead of going through Layer_AddElement, so it has to
  // draw the next element id itself, and does so before linking. The instance pointer stays null
  // because nothing is bound here.
  e->id = Layer_NextElementId++;
  Layer_LinkElement(room, l, e, false);
}

void F_LayerHasInstance(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 2, "layer_has_instance")) return;
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0);
  if (!l) {
    DebugConsole->Output("layer_has_instance() - could not find specified layer in current room\n");
    return;
  }
  const int32_t value = VXGI32(args, 1);
  // Argument 1 has two meanings, split by value: from 100000 up it is an instance id, below that
  // an object index. So 100005 asks about one instance, while 12 asks whether any instance of
  // object 12 or of its descendants is on the layer.
  if (value >= 100000) {
    CInstance* i = Instance_Find(value);
    if (!i) {
      DebugConsole->Output("layer_has_instance() - could not find specified instance\n");
      return;
    }
    // The instance records its own layer, so no walk is needed. The flag is tested as well because
    // the layer id only counts while the instance is marked as being on a layer. A mismatch leaves
    // the answer at -1.
    if ((i->instanceFlags & INSTANCE_ON_LAYER) && i->layer == l->id) Result(r, 1);
    return;
  }
  for (CLayerElementBase* e = l->elements.first; e; e = e->next) {
    if (e->type != LAYER_ELEMENT_INSTANCE) continue;
    CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
    // An element has its instance pointer only while bound, so the records of a stored room are
    // skipped and an object search there finds nothing.
    if (!i) continue;
    if (i->objectIndex == value) {
      Result(r, 1);
      return;
    }
    // Descendants count too: if object 20 has object 12 among its ancestors, an instance of 20
    // answers a search for 12. When no element matches, the -1 from the start remains.
    if (CObject* o = Object_Find(i->objectIndex); o && o->HasAncestor(value)) {
      Result(r, 1);
      return;
    }
  }
}

void F_LayerSetVisible(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 2, "layer_set_visible")) return;
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0);
  if (!l) {
    DebugConsole->Output("layer_set_visible() - could not find specified layer in current room\n");
    return;
  }
  l->visible = VXGB(args, 1);
}

void F_LayerGetVisible(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  // Starts at 0, not -1, so a missing layer or a wrong count reads as not visible.
  Result(r, 0);
  if (!CountIs(argc, 1, "layer_get_visible")) return;
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0);
  if (!l) {
    DebugConsole->Output("layer_get_visible() - could not find specified layer in current room\n");
    return;
  }
  Result(r, l->visible ? 1 : 0);
}

void F_LayerExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  // A wrong count also answers 0 here, after showing the error.
  Result(r, 0);
  if (!CountIs(argc, 1, "layer_exists")) return;
  if (Layer_FromArgument(Layer_GetTargetRoom(), args, 0)) Result(r, 1);
}

// The float field setters and getters share their shape.
#define LAYER_FLOAT_SETTER(fn, builtin, field)                                  \
  void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {          \
    Result(r, -1);                                                              \
    if (!CountIs(argc, 2, builtin)) return;                                     \
    if (CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0))         \
      l->field = VXGF(args, 1);                                                 \
  }
// The missing value covers both a wrong count and an unknown layer, so it is stored once, before
// the check. The background getters differ in answering -1 for a wrong count.
#define LAYER_GETTER(fn, builtin, field, missing)                               \
  void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {          \
    Result(r, missing);                                                         \
    if (!CountIs(argc, 1, builtin)) return;                                     \
    if (CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0))         \
      Result(r, l->field);                                                      \
  }

// The last argument of each getter is its answer for an unknown layer: 0 for offsets and speeds,
// -1 for scripts and the shader. These equal the defaults of the CLayer fields, so an unknown
// layer reads like one that was never changed. The setters leave -1 as their answer even on
// success.
LAYER_FLOAT_SETTER(F_LayerX, "layer_x", x)
LAYER_FLOAT_SETTER(F_LayerY, "layer_y", y)
LAYER_FLOAT_SETTER(F_LayerHSpeed, "layer_hspeed", hspeed)
LAYER_FLOAT_SETTER(F_LayerVSpeed, "layer_vspeed", vspeed)
LAYER_GETTER(F_LayerGetX, "layer_get_x", x, 0)
LAYER_GETTER(F_LayerGetY, "layer_get_y", y, 0)
LAYER_GETTER(F_LayerGetHSpeed, "layer_get_hspeed", hspeed, 0)
LAYER_GETTER(F_LayerGetVSpeed, "layer_get_vspeed", vspeed, 0)
LAYER_GETTER(F_LayerGetScriptBegin, "layer_get_script_begin", beginScript, -1)
LAYER_GETTER(F_LayerGetScriptEnd, "layer_get_script_end", endScript, -1)
LAYER_GETTER(F_LayerGetShader, "layer_get_shader", shader, -1)

void F_LayerScriptBegin(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 2, "layer_script_begin")) return;
  if (CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0)) {
    l->beginScript = VXGI32(args, 1);
    // Storing -1 clears the script and needs no script instance. Any other value calls
    // Layer_MakeScriptInstance right away; clearing the script later does not remove that instance
    // here.
    if (l->beginScript != -1) Layer_MakeScriptInstance();
  }
}

void F_LayerScriptEnd(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 2, "layer_script_end")) return;
  if (CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0)) {
    l->endScript = VXGI32(args, 1);
    // The same rule as for the begin script: either of the two can be the one that asks for the
    // script instance, so both setters make the call.
    if (l->endScript != -1) Layer_MakeScriptInstance();
  }
}

void F_LayerShader(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 2, "layer_shader")) return;
  // The number is stored as given, without looking up a shader; -1 is the value a layer starts
  // with.
  if (CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0)) l->shader = VXGI32(args, 1);
}

void F_LayerSetTargetRoom(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  // Only the number is kept here; the room is looked up when a later builtin calls
  // Layer_GetTargetRoom. With no argument the setting is left unchanged, and the result value is
  // not written in either case.
  if (argc >= 1) Layer_TargetRoom = VXGI32(args, 0);
}

// Answers the raw setting, which is -1 after a reset, and not the id of the room that
// Layer_GetTargetRoom would pick.
void F_LayerGetTargetRoom(RValue& r, CInstance*, CInstance*, int, RValue*) { Result(r, Layer_TargetRoom); }

void F_LayerResetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue*) { Layer_TargetRoom = -1; }

void F_LayerGetAll(RValue& r, CInstance*, CInstance*, int argc, RValue*) {
  Result(r, -1);
  if (argc != 0) {
    Error_Show("layer_get_all() - doesn't take any arguments", false);
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  std::vector<double> ids;
  // Automatic layers are hidden from scripts here, as in layer_get_id_at_depth. A room without a
  // layer part, or with only automatic layers, gives an empty array, where that builtin would give
  // [-1].
  if (LayerRoom* lr = Layer_RoomOf(room))
    for (CLayer* l = lr->first; l; l = l->next)
      if (!l->automatic) ids.push_back(l->id);
  Array(r, ids);
}

void F_LayerGetAllElements(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 1, "layer_get_all_elements", "layer_get_all_elements() - takes one argument")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  CLayer* l = Layer_FromArgument(room, args, 0);
  if (!l) {
    DebugConsole->Output("layer_get_all_elements() - can't find specified layer\n");
    return;
  }
  std::vector<double> ids;
  // Ids of every kind of element are listed in the layer's own order, so the elements of bound,
  // active instances come first and those of deactivated instances last.
  for (CLayerElementBase* e = l->elements.first; e; e = e->next) ids.push_back(e->id);
  Array(r, ids);
}

void F_LayerGetName(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 1, "layer_get_name", "layer_get_name() - takes a layer name or ID")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  // An unnamed layer answers an empty string, while an unknown layer keeps the number -1, so a
  // script can tell the two apart.
  if (CLayer* l = Layer_FromArgument(room, args, 0)) RValue_SetString(&r, l->name ? l->name : "");
}

void F_LayerDepth(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 2, "layer_depth", "layer_depth() - wrong number of parameters")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  CLayer* l = Layer_FromArgument(room, args, 0);
  if (!l) {
    DebugConsole->Output("layer_depth() - can't find specified layer\n");
    return;
  }
  const int32_t depth = VXGI32(args, 1);
  // An unchanged depth ends the call early, which spares moving the layer and queueing a depth
  // change for each of its instances.
  if (depth == l->depth) return;
  // The room keeps its layers in ascending depth, so the change goes through Layer_SetDepth
  // instead of a plain assignment to the field.
  Layer_SetDepth(room, l, depth, false);
  for (CLayerElementBase* e = l->elements.first; e; e = e->next) {
    if (e->type != LAYER_ELEMENT_INSTANCE) continue;
    // Instances carry a depth of their own, which has to follow the layer's. The new value is
    // written at once and the instance is then queued with Pending_AddDepthChange. Elements that
    // are not bound have no instance to update.
    if (CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance) {
      i->depth = static_cast<float>(depth);
      Pending_AddDepthChange(i);
    }
  }
}

void F_LayerGetElementLayer(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 1, "layer_get_element_layer", "layer_get_element_layer() - takes a single parameter")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) {
    DebugConsole->Output("layer_get_element_layer() - room is invalid\n");
    return;
  }
  CLayer* l = nullptr;
  // The one lookup yields both the element and its layer. They are tested apart so that an unknown
  // id and an element without a layer give different messages.
  if (!Layer_FindElement(room, VXGI32(args, 0), &l)) {
    DebugConsole->Output("layer_get_element_layer() - can't find specified element\n");
    return;
  }
  if (!l) {
    DebugConsole->Output("layer_get_element_layer() - element is not on a valid layer\n");
    return;
  }
  Result(r, l->id);
}

void F_LayerGetElementType(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 1, "layer_get_element_type", "layer_get_element_type() - takes a single parameter")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) {
    DebugConsole->Output("layer_get_element_type() - room is invalid\n");
    return;
  }
  CLayerElementBase* e = Layer_FindElement(room, VXGI32(args, 0));
  if (!e) {
    DebugConsole->Output("layer_get_element_type() - can't find specified element\n");
    return;
  }
  // The answer is the number of a LayerElementKind, from 1 for a background to 7 for a tile; a
  // sprite element, for example, gives 4.
  Result(r, e->type);
}

void F_LayerElementMove(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, -1);
  if (!CountIs(argc, 2, "layer_element_move", "layer_element_move() - takes two parameters")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) {
    DebugConsole->Output("layer_element_move() - room is invalid\n");
    return;
  }
  const int32_t elementId = VXGI32(args, 0);
  // The target layer is taken by id only; a layer name is not looked up here, unlike in the
  // builtins that use Layer_FromArgument.
  const int32_t layerId = VXGI32(args, 1);
  CLayerElementBase* e = Layer_FindElement(room, elementId);
  if (!e) {
    DebugConsole->Output("layer_element_move() - can't find specified element\n");
    return;
  }
  CLayer* target = Layer_FindById(room, layerId);
  if (!target) {
    DebugConsole->Output("layer_element_move() - can't find target layer\n");
    return;
  }
  // Both ends were found in the same target room, so an element cannot be moved to another room
  // this way. The answer stays -1 after a successful move.
  Layer_MoveElement(room, e, target);
}

void F_LayerForceDrawDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc != 2) {
    Error_Show("layer_force_draw_depth() - takes two parameters", false);
    return;
  }
  Layer_ForceDrawDepth = VXGB(args, 0);
  // The depth is read as a whole number and then limited to the range -16000 to 16000, so 20000 is
  // stored as 16000 and -20000 as -16000. It is stored even when argument 0 turns forcing off.
  float depth = static_cast<float>(VXGI32(args, 1));
  if (depth < -16000.0f) depth = -16000.0f;
  if (depth > 16000.0f) depth = 16000.0f;
  Layer_ForcedDepth = depth;
}

void F_LayerIsDrawDepthForced(RValue& r, CInstance*, CInstance*, int, RValue*) {
  Result(r, Layer_ForceDrawDepth ? 1 : 0);
}

void F_LayerGetForcedDepth(RValue& r, CInstance*, CInstance*, int, RValue*) { Result(r, Layer_ForcedDepth); }

void F_LayerInstanceGetInstance(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  // This builtin's failure answer is -4, not -1. It stands for a wrong count, an unknown element
  // and an element of another kind alike.
  Result(r, -4);
  if (!CountIs(argc, 1, "layer_instance_get_instance")) return;
  CLayerElementBase* e = Layer_FindElement(Layer_GetTargetRoom(), VXGI32(args, 0));
  // Answers the id recorded in the element instead of going through the instance pointer, so it
  // also works for unbound elements, such as those of a stored room.
  if (e && e->type == LAYER_ELEMENT_INSTANCE) Result(r, static_cast<CLayerInstanceElement*>(e)->instanceId);
}

// ---- (de)activating a layer's instances ---------------------------------------------------------------
void F_InstanceActivateLayer(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, 0);
  if (!CountIs(argc, 1, "instance_activate_layer")) return;
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0);
  if (!l) return;
  // Walks from the end because the elements of deactivated instances are kept last. With the order
  // A, B, background, C, D, where C and D are deactivated, it activates D and C, passes over the
  // background and stops at B.
  for (CLayerElementBase* e = l->elements.last; e; e = e->prev) {
    if (e->type != LAYER_ELEMENT_INSTANCE) continue;
    CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
    if (!i) continue;
    // The first active instance ends the walk, since the grouping leaves no deactivated one before
    // it. Starting from the front would stop at once on a layer that has any active instance.
    if (!(i->instanceFlags & INSTANCE_DEACTIVATED)) break;
    i->SetDeactivated(false);
    // Activation and deactivation are queued by the same call, which receives only the instance,
    // so the flag has to be changed before this line to tell the two apart.
    Pending_AddActivation(i);
  }
}

void F_InstanceDeactivateLayer(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result(r, 0);
  if (!CountIs(argc, 1, "instance_deactivate_layer")) return;
  CLayer* l = Layer_FromArgument(Layer_GetTargetRoom(), args, 0);
  if (!l) return;
  // The mirror of the activating walk: active instances come first, so it runs forward. With A, B,
  // background, C, where C is already deactivated, it deactivates A and B and stops at C.
  for (CLayerElementBase* e = l->elements.first; e; e = e->next) {
    if (e->type != LAYER_ELEMENT_INSTANCE) continue;
    CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
    if (!i) continue;
    // Everything after the first deactivated instance is either deactivated too or not an
    // instance, so nothing is missed by stopping here.
    if (i->instanceFlags & INSTANCE_DEACTIVATED) break;
    i->SetDeactivated(true);
    Pending_AddActivation(i);
  }
}

// ---- registration -------------------------------------------------------------------------------------
void InitLayerFunctions() {
  // One row is one script name, its function and the argument count handed to Function_Add. Most
  // functions also check the count they receive, so a change to a row's count usually needs the
  // same change in its function.
  struct Row {
    const char* name;
    BuiltinFunction fn;
    int32_t argc;
  };
  // Two names may share one function: layer_background_change runs the same code as
  // layer_background_sprite, and its error message therefore names the latter.
  static const Row kRows[] = {
      {"instance_activate_layer", F_InstanceActivateLayer, 1},
      {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1},
      {"layer_get_id", F_LayerGetId, 1},
      {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1},
      {"layer_get_depth", F_LayerGetDepth, 1},
      {"layer_create", F_LayerCreate, 2},
      {"layer_destroy", F_LayerDestroy, 1},
      {"layer_destroy_instances", F_LayerDestroyInstances, 1},
      {"layer_add_instance", F_LayerAddInstance, 2},
      {"layer_has_instance", F_LayerHasInstance, 2},
      {"layer_set_visible", F_LayerSetVisible, 2},
      {"layer_get_visible", F_LayerGetVisible, 1},
      {"layer_exists", F_LayerExists, 1},
      {"layer_x", F_LayerX, 2},
      {"layer_y", F_LayerY, 2},
      {"layer_get_x", F_LayerGetX, 1},
      {"layer_get_y", F_LayerGetY, 1},
      {"layer_hspeed", F_LayerHSpeed, 2},
      {"layer_vspeed", F_LayerVSpeed, 2},
      {"layer_get_hspeed", F_LayerGetHSpeed, 1},
      {"layer_get_vspeed", F_LayerGetVSpeed, 1},
      {"layer_script_begin", F_LayerScriptBegin, 2},
      {"layer_script_end", F_LayerScriptEnd, 2},
      {"layer_shader", F_LayerShader, 2},
      {"layer_get_script_begin", F_LayerGetScriptBegin, 1},
      {"layer_get_script_end", F_LayerGetScriptEnd, 1},
      {"layer_get_shader", F_LayerGetShader, 1},
      {"layer_set_target_room", F_LayerSetTargetRoom, 1},
      {"layer_get_target_room", F_LayerGetTargetRoom, 0},
      {"layer_reset_target_room", F_LayerResetTargetRoom, 0},
      {"layer_get_all", F_LayerGetAll, 0},
      {"layer_get_all_elements", F_LayerGetAllElements, 1},
      {"layer_get_name", F_LayerGetName, 1},
      {"layer_depth", F_LayerDepth, 2},
      {"layer_get_element_layer", F_LayerGetElementLayer, 1},
      {"layer_get_element_type", F_LayerGetElementType, 1},
      {"layer_element_move", F_LayerElementMove, 2},
      {"layer_force_draw_depth", F_LayerForceDrawDepth, 2},
      {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0},
      {"layer_get_forced_depth", F_LayerGetForcedDepth, 0},
      {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1},
      {"layer_background_get_id", F_LayerBackgroundGetId, 1},
      {"layer_background_exists", F_LayerBackgroundExists, 2},
      {"layer_background_create", F_LayerBackgroundCreate, 2},
      {"layer_background_destroy", F_LayerBackgroundDestroy, 1},
      {"layer_background_visible", F_LayerBackgroundVisible, 2},
      {"layer_background_htiled", F_LayerBackgroundHTiled, 2},
      {"layer_background_vtiled", F_LayerBackgroundVTiled, 2},
      {"layer_background_xscale", F_LayerBackgroundXScale, 2},
      {"layer_background_yscale", F_LayerBackgroundYScale, 2},
      {"layer_background_stretch", F_LayerBackgroundStretch, 2},
      {"layer_background_blend", F_LayerBackgroundBlend, 2},
      {"layer_background_alpha", F_LayerBackgroundAlpha, 2},
      {"layer_background_index", F_LayerBackgroundIndex, 2},
      {"layer_background_speed", F_LayerBackgroundSpeed, 2},
      {"layer_background_sprite", F_LayerBackgroundSprite, 2},
      {"layer_background_change", F_LayerBackgroundSprite, 2},
      {"layer_background_get_visible", F_LayerBackgroundGetVisible, 1},
      {"layer_background_get_sprite", F_LayerBackgroundGetSprite, 1},
      {"layer_background_get_htiled", F_LayerBackgroundGetHTiled, 1},
      {"layer_background_get_vtiled", F_LayerBackgroundGetVTiled, 1},
      {"layer_background_get_xscale", F_LayerBackgroundGetXScale, 1},
      {"layer_background_get_yscale", F_LayerBackgroundGetYScale, 1},
      {"layer_background_get_stretch", F_LayerBackgroundGetStretch, 1},
      {"layer_background_get_blend", F_LayerBackgroundGetBlend, 1},
      {"layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1},
      {"layer_background_get_index", F_LayerBackgroundGetIndex, 1},
      {"layer_background_get_speed", F_LayerBackgroundGetSpeed, 1},
  };
  for (const Row& row : kRows) Function_Add(row.name, row.fn, row.argc);
  // The element families follow the background rows, then the tileset rows.
  Layer_RegisterTilemapFunctions();
  Layer_RegisterSpriteFunctions();
  Layer_RegisterTileFunctions();
  // Kept in a table of its own so that these rows can be added after the element families. The
  // texture and UV names map straight to the background functions, so a change to those functions
  // also changes the tileset builtins.
  static const Row kTilesetRows[] = {
      {"tileset_get_texture", F_BackgroundGetTexture, 1},
      {"tileset_get_uvs", F_BackgroundGetUVs, 1},
      {"tileset_get_name", F_TilesetGetName, 1},
  };
  for (const Row& row : kTilesetRows) Function_Add(row.name, row.fn, row.argc);
}
