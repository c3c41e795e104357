// The two drawing defaults and the legacy action globals the game sets once at start, and
// the compatibility backgrounds: eight numbered background slots and a background colour
// kept on specially named room layers, stacked behind (or, for foregrounds, in front of)
// the room's own layers.
#include <algorithm>
#include <cstring>

#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace drawing {

// Layers draw at their own depths (the room's layers are what the game draws), and the
// draw colour starts black.
void InitDrawDefaults(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script___init_global);
  call(b_layer_force_draw_depth, self, other, true, 0);
  draw_set_colour(c_black);
}

// The globals of the legacy particle and relative-action layer: no particle system, no
// types or emitters in any of the 16 slots, absolute actions.
void InitActionGlobals(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script___init_action);
  global(v___part_syst) = -1;
  global(v___part_emit) = call(b_NewTWLArray, self, other);
  global(v___argument_relative) = 0;
  global(v___part_type) = call(b_NewTWLArray, self, other);
  for (int i = 0; i <= 15; ++i) {
    global(v___part_type).Elem(i) = -1;
    global(v___part_emit).Elem(i) = -1;
  }
}

// The compatibility backgrounds need no set-up: their layers are made when first set.
void InitCompatBackgrounds() { GAME_FUNCTION_AS(twl_Script___init_background); }

}  // namespace drawing

RValue& twl_Script___init_global(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  drawing::InitDrawDefaults(self, other);
  return ret(result, 0);
}

RValue& twl_Script___init_action(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  drawing::InitActionGlobals(self, other);
  return ret(result, 0);
}

RValue& twl_Script___init_background(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  drawing::InitCompatBackgrounds();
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
    element = drawing::SetCompatBackground(self, other, -1, 0, 0, -1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1);
  }
  return element;
}

// Sets one property of the colour layer's background element: the value, or 0 when there
// is no element to set it on.
double SetOnColourElement(CInstance* self, CInstance* other, const GameBuiltinRef& setter, double value) {
  const Value el = ColourElement(self, other);
  if (eq(el.At(0), -1.0)) return 0;
  call(setter, self, other, el.At(0), value);
  return value;
}

}  // namespace

namespace drawing {

Value CompatColourElement(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script___background_get_colour_element);
  return ColourElement(self, other);
}

double CompatColour(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script___background_get_colour);
  const Value el = ColourElement(self, other);
  if (ne(el.At(0), -1.0)) return call(b_layer_background_get_blend, self, other, el.At(0)).Real();
  return 0;
}

double SetCompatColour(CInstance* self, CInstance* other, double colour) {
  GAME_FUNCTION_AS(twl_Script___background_set_colour);
  return SetOnColourElement(self, other, b_layer_background_blend, colour);
}

double SetCompatColourShown(CInstance* self, CInstance* other, double shown) {
  GAME_FUNCTION_AS(twl_Script___background_set_showcolour);
  return SetOnColourElement(self, other, b_layer_background_visible, shown);
}

// (slot or -1 for the colour, visible, foreground, sprite, x, y, htiled, vtiled, xscale,
// yscale, stretch, hspeed, vspeed, blend, alpha) -> [element, layer]. Replaces the slot's
// layer with a new one and re-stacks every compatibility layer: backgrounds far behind the
// room's deepest layer, foregrounds far in front of its nearest, 100 apart by slot.
Value SetCompatBackground(CInstance* self, CInstance* other, double slot, double visible, double foreground,
                          double sprite, double x, double y, double htiled, double vtiled, double xscale,
                          double yscale, double stretch, double hspeed, double vspeed, double blend, double alpha) {
  GAME_FUNCTION_AS(twl_Script___background_set_element);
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
      const Value index = SlotAfter(self, other, name, prefix);
      if (index.IsUndefined()) continue;
      layers.Elem(index.I32()) = layer;
      isFore.Elem(index.I32()) = prefix == kForegroundPrefix ? 1 : 0;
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

  const bool slotted = ne(slot, -1.0);
  const bool inFront = eq(foreground, 1.0);
  Value name;
  double depth = farthest;
  if (slotted && inFront) {
    name = join(kForegroundPrefix, slot);
    depth = nearest - slot * kInc;
  } else if (slotted) {
    name = join(kBackgroundPrefix, slot);
    depth = (farthest - kInc) - slot * kInc;
  } else {
    name = kColourLayer;
  }
  const Value old = slotted ? layers.At(int32_t(slot)) : colour;
  if (ne(old, -1.0)) call(b_layer_destroy, self, other, old);

  const Value lay = call(b_layer_create, self, other, depth, name);
  call(b_layer_x, self, other, lay, x);
  call(b_layer_y, self, other, lay, y);
  call(b_layer_hspeed, self, other, lay, hspeed);
  call(b_layer_vspeed, self, other, lay, vspeed);
  const Value el = call(b_layer_background_create, self, other, lay, sprite);
  call(b_layer_background_visible, self, other, el, visible);
  call(b_layer_background_htiled, self, other, el, htiled);
  call(b_layer_background_vtiled, self, other, el, vtiled);
  call(b_layer_background_xscale, self, other, el, xscale);
  call(b_layer_background_yscale, self, other, el, yscale);
  call(b_layer_background_stretch, self, other, el, stretch);
  call(b_layer_background_blend, self, other, el, blend);
  call(b_layer_background_alpha, self, other, el, alpha);
  return array_of(el, lay);
}

}  // namespace drawing

RValue& twl_Script___background_get_colour_element(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, drawing::CompatColourElement(self, other));
}

RValue& twl_Script___background_get_colour(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, drawing::CompatColour(self, other));
}

// (colour)
RValue& twl_Script___background_set_colour(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, drawing::SetCompatColour(self, other, Args(argc, args).Real(0)));
}

// (shown)
RValue& twl_Script___background_set_showcolour(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, drawing::SetCompatColourShown(self, other, Args(argc, args).Real(0)));
}

RValue& twl_Script___background_set_element(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, drawing::SetCompatBackground(self, other, arg.Real(0), arg.Real(1), arg.Real(2), arg.Real(3),
                                                  arg.Real(4), arg.Real(5), arg.Real(6), arg.Real(7), arg.Real(8),
                                                  arg.Real(9), arg.Real(10), arg.Real(11), arg.Real(12), arg.Real(13),
                                                  arg.Real(14)));
}
