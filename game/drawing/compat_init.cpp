// The two drawing defaults and the legacy action globals the game sets once at start, and
// the compatibility backgrounds: eight numbered background slots and a background colour
// kept on specially named room layers, stacked behind (or, for foregrounds, in front of)
// the room's own layers.
#include <algorithm>
#include <cstring>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

// Layers draw at their own depths (the room's layers are what the game draws), and the
// draw colour starts black.
RValue& twl_Script___init_global(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  call(b_layer_force_draw_depth, self, other, true, 0);
  draw_set_colour(c_black);
  return ret(result, 0);
}

// The globals of the legacy particle and relative-action layer: no particle system, no
// types or emitters in any of the 16 slots, absolute actions.
RValue& twl_Script___init_action(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  global(v___part_syst) = -1;
  global(v___part_emit) = call(b_NewTWLArray, self, other);
  global(v___argument_relative) = 0;
  global(v___part_type) = call(b_NewTWLArray, self, other);
  for (int i = 0; i <= 15; ++i) {
    global(v___part_type).Elem(i) = -1;
    global(v___part_emit).Elem(i) = -1;
  }
  return ret(result, 0);
}

RValue& twl_Script___init_background(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return ret(result, 0);
}

namespace {

constexpr const char* kForegroundPrefix = "Compatibility_Foreground_";
constexpr const char* kBackgroundPrefix = "Compatibility_Background_";
constexpr const char* kColourLayer = "Compatibility_Colour";
constexpr int kSlots = 8;
constexpr int kBackgroundElement = 1;  // layer_get_element_type of a background

bool NameHas(CInstance* self, CInstance* other, const Value& name, const char* part) {
  return gt(call(b_string_pos, self, other, part, name), 0);
}

// The slot digit right after a prefix; undefined when the name ends there.
Value SlotAfter(CInstance* self, CInstance* other, const Value& name, const char* prefix) {
  const Value c = call(b_string_char_at, self, other, name, double(std::strlen(prefix) + 1));
  if (std::strlen(c.Text()) == 0) return Value();
  return call(b_real, self, other, c);
}

// [background element, layer] of the compatibility colour layer, made (invisible, black)
// when the room has none.
Value ColourElement(CInstance* self, CInstance* other) {
  Value element = array_of(-1, -1);
  const Value layers = call(b_layer_get_all, self, other);
  Value colourLayer = -1;
  for (int32_t k = 0; k < layers.Length(); ++k) {
    const Value layer = layers.At(k);
    if (NameHas(self, other, call(b_layer_get_name, self, other, layer), kColourLayer)) {
      colourLayer = layer;
      break;
    }
  }
  if (ne(colourLayer, -1.0)) {
    const Value elements = call(b_layer_get_all_elements, self, other, colourLayer);
    for (int32_t k = 0; k < elements.Length(); ++k) {
      const Value el = elements.At(k);
      if (eq(call(b_layer_get_element_type, self, other, el), kBackgroundElement))
        element = array_of(el, colourLayer);
    }
  } else {
    element = call(twl_Script___background_set_element, self, other, -1, 0, 0, -1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1);
  }
  return element;
}

// Sets one property of the colour layer's background element: the value, or 0 when there
// is no element to set it on.
Value SetOnColourElement(CInstance* self, CInstance* other, const GameBuiltinRef& setter, const RValue& value) {
  const Value el = ColourElement(self, other);
  if (eq(el.At(0), -1.0)) return Value(0);
  call(setter, self, other, el.At(0), value);
  return Value(value);
}

}  // namespace

RValue& twl_Script___background_get_colour_element(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return ret(result, ColourElement(self, other));
}

RValue& twl_Script___background_get_colour(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  const Value el = ColourElement(self, other);
  if (ne(el.At(0), -1.0)) return ret(result, call(b_layer_background_get_blend, self, other, el.At(0)));
  return ret(result, 0);
}

RValue& twl_Script___background_set_colour(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return ret(result, SetOnColourElement(self, other, b_layer_background_blend, Args(argc, args)[0]));
}

RValue& twl_Script___background_set_showcolour(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  return ret(result, SetOnColourElement(self, other, b_layer_background_visible, Args(argc, args)[0]));
}

// (slot or -1 for the colour, visible, foreground, sprite, x, y, htiled, vtiled, xscale,
// yscale, stretch, hspeed, vspeed, blend, alpha) -> [element, layer]. Replaces the slot's
// layer with a new one and re-stacks every compatibility layer: backgrounds far behind the
// room's deepest layer, foregrounds far in front of its nearest, 100 apart by slot.
RValue& twl_Script___background_set_element(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  constexpr double kInc = 100;
  double nearest = 1000000000, farthest = -1000000000;
  Value layers = array_of(-1, -1, -1, -1, -1, -1, -1, -1);
  Value isFore = array_of(0, 0, 0, 0, 0, 0, 0, 0);
  Value colour = -1;
  const Value all = call(b_layer_get_all, self, other);
  for (int32_t k = 0; k < all.Length(); ++k) {
    const Value layer = all.At(k);
    const Value name = call(b_layer_get_name, self, other, layer);
    const char* prefix = NameHas(self, other, name, kForegroundPrefix)   ? kForegroundPrefix
                         : NameHas(self, other, name, kBackgroundPrefix) ? kBackgroundPrefix
                                                                         : nullptr;
    if (prefix) {
      const Value slot = SlotAfter(self, other, name, prefix);
      if (slot.IsUndefined()) continue;
      layers.Elem(slot.I32()) = layer;
      isFore.Elem(slot.I32()) = prefix == kForegroundPrefix ? 1 : 0;
    } else if (NameHas(self, other, name, kColourLayer)) {
      colour = layer;
    } else {
      const double d = call(b_layer_get_depth, self, other, layer).Real();
      if (d < nearest) nearest = d;
      if (d > farthest) farthest = d;
    }
  }
  farthest = std::max(farthest + kInc + 1000, 2147483600.0);
  nearest = std::min(nearest - kInc, -2147482000.0);
  for (int k = 0; k < kSlots; ++k) {
    const Value layer = layers.At(k);
    if (eq(layer, -1.0)) continue;
    const double depth = eq(isFore.At(k), 1.0) ? nearest - k * kInc : (farthest - kInc) - k * kInc;
    call(b_layer_depth, self, other, layer, depth);
  }
  if (ne(colour, -1.0)) call(b_layer_depth, self, other, colour, farthest);

  const Value bind = arg[0];
  const bool slotted = ne(bind, -1.0);
  const bool foreground = eq(arg[2], 1.0);
  Value name;
  double depth = farthest;
  if (slotted && foreground) {
    name = join(kForegroundPrefix, bind);
    depth = nearest - bind.Real() * kInc;
  } else if (slotted) {
    name = join(kBackgroundPrefix, bind);
    depth = (farthest - kInc) - bind.Real() * kInc;
  } else {
    name = kColourLayer;
  }
  const Value old = slotted ? layers.At(bind.I32()) : colour;
  if (ne(old, -1.0)) call(b_layer_destroy, self, other, old);

  const Value lay = call(b_layer_create, self, other, depth, name);
  call(b_layer_x, self, other, lay, arg[4]);
  call(b_layer_y, self, other, lay, arg[5]);
  call(b_layer_hspeed, self, other, lay, arg[11]);
  call(b_layer_vspeed, self, other, lay, arg[12]);
  const Value el = call(b_layer_background_create, self, other, lay, arg[3]);
  call(b_layer_background_visible, self, other, el, arg[1]);
  call(b_layer_background_htiled, self, other, el, arg[6]);
  call(b_layer_background_vtiled, self, other, el, arg[7]);
  call(b_layer_background_xscale, self, other, el, arg[8]);
  call(b_layer_background_yscale, self, other, el, arg[9]);
  call(b_layer_background_stretch, self, other, el, arg[10]);
  call(b_layer_background_blend, self, other, el, arg[13]);
  call(b_layer_background_alpha, self, other, el, arg[14]);
  return ret(result, array_of(el, lay));
}
