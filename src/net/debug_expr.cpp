// Debugger expressions: watches and breakpoint conditions arrive compiled, with tables of
// the places that name variables, functions and strings; the link patches our own ids in
// and has the interpreter run them. An expression only looks: it runs on the main thread,
// stores into nothing and calls only builtins that change nothing.
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "net/debug_internal.h"
#include "vm/vm.h"
#include "vm/vm_debug.h"

namespace {

// Builtins that read and compute only: no game state, random seed, file, buffer position
// or drawing state changes when they run.
const char* const kPureBuiltins[] = {
    // numbers
    "abs", "sign", "round", "floor", "ceil", "frac", "sqrt", "sqr", "power", "exp", "ln", "log2", "log10", "logn",
    "sin", "cos", "tan", "arcsin", "arccos", "arctan", "arctan2", "dsin", "dcos", "dtan", "darcsin", "darccos",
    "darctan", "darctan2", "degtorad", "radtodeg", "min", "max", "mean", "median", "clamp", "lerp", "dot_product",
    "dot_product_3d", "dot_product_normalised", "point_distance", "point_distance_3d", "point_direction",
    "lengthdir_x", "lengthdir_y", "angle_difference", "is_real", "is_string", "is_array", "is_undefined",
    "is_int32", "is_int64", "is_ptr", "is_bool", "is_method", "is_struct", "is_numeric", "is_nan", "is_infinity",
    "real", "string", "int64", "bool", "ptr", "typeof", "instanceof", "string_format", "chr", "ansi_char", "ord",
    // texts
    "string_length", "string_char_at", "string_ord_at", "string_byte_at", "string_byte_length", "string_pos",
    "string_copy", "string_delete", "string_insert", "string_replace", "string_replace_all", "string_count",
    "string_lower", "string_upper", "string_repeat", "string_letters", "string_digits", "string_lettersdigits",
    // arrays and containers (reads)
    "array_length", "array_length_1d", "array_length_2d", "array_height_2d", "array_get", "array_equals",
    "ds_exists", "ds_list_size", "ds_list_empty", "ds_list_find_value", "ds_list_find_index", "ds_map_size",
    "ds_map_empty", "ds_map_exists", "ds_map_find_value", "ds_map_find_first", "ds_map_find_last",
    "ds_map_find_next", "ds_map_find_previous", "ds_grid_width", "ds_grid_height", "ds_grid_get",
    "ds_stack_size", "ds_stack_empty", "ds_stack_top", "ds_queue_size", "ds_queue_empty", "ds_queue_head",
    "ds_queue_tail", "ds_priority_size", "ds_priority_empty", "ds_priority_find_priority",
    "ds_priority_find_min", "ds_priority_find_max",
    // variables, instances and resources (reads)
    "variable_instance_exists", "variable_instance_get", "variable_global_exists", "variable_global_get",
    "variable_struct_exists", "variable_struct_get", "instance_exists", "instance_number", "instance_find",
    "instance_nearest", "instance_furthest", "instance_position", "object_exists", "object_get_name",
    "object_get_parent", "object_is_ancestor", "object_get_sprite", "object_get_depth", "sprite_exists",
    "sprite_get_name", "sprite_get_number", "sprite_get_width", "sprite_get_height", "room_exists",
    "room_get_name", "script_exists", "script_get_name", "place_free", "place_empty", "place_meeting",
    "position_empty", "position_meeting", "collision_point", "collision_rectangle", "collision_circle",
    "collision_ellipse", "collision_line", "distance_to_point", "distance_to_object", "point_in_rectangle",
    "point_in_circle", "point_in_triangle", "rectangle_in_rectangle", "buffer_exists", "buffer_get_size",
    "surface_exists", "surface_get_width", "surface_get_height", "keyboard_check", "keyboard_check_pressed",
    "keyboard_check_released", "mouse_check_button", "color_get_red", "color_get_green", "color_get_blue",
    "colour_get_red", "colour_get_green", "colour_get_blue", "make_color_rgb", "make_colour_rgb",
};

// The expression runner's state, main thread only: one instance.
struct DebugExpressionState {
  // One byte per builtin id, 1: an expression may call it; made once the registry is complete.
  std::vector<uint8_t> pure;
};
DebugExpressionState g_expressions;

bool IsPure(int32_t id) {
  if (g_expressions.pure.size() != static_cast<size_t>(Function_Count())) {
    g_expressions.pure.assign(static_cast<size_t>(Function_Count()), 0);
    for (const char* name : kPureBuiltins) {
      int32_t found = -1;
      if (Function_Find(name, &found) && found >= 0 && found < FUNCTION_ID_SCRIPT_BASE &&
          static_cast<size_t>(found) < g_expressions.pure.size())
        g_expressions.pure[static_cast<size_t>(found)] = 1;
    }
  }
  return id >= 0 && static_cast<size_t>(id) < g_expressions.pure.size() && g_expressions.pure[static_cast<size_t>(id)] != 0;
}

uint32_t WordAt(const std::vector<uint8_t>& code, uint32_t at) {
  uint32_t w;
  std::memcpy(&w, code.data() + at, 4);
  return w;
}
void PutWord(std::vector<uint8_t>& code, uint32_t at, uint32_t w) { std::memcpy(code.data() + at, &w, 4); }

// A whole word inside the code at `at`.
bool WordInside(const std::vector<uint8_t>& code, uint64_t at) { return (at & 3) == 0 && at + 4 <= code.size(); }

// The run's instance when no bytecode runs: never in a room, never freed.
CInstance* ScratchInstance() {
  static CInstance* scratch = new CInstance(0.0f, 0.0f, 0, 0, false);
  return scratch;
}

}  // namespace

bool Debug_ReadExpression(DebugReader& r, DebugExpression* e) {
  bool ok = true;
  r.Text();  // the name: only the debugger's
  const uint32_t size = r.U32();
  e->code = r.Block(size);
  if (e->code.size() != size) ok = false;
  const char* running = VM_CurrentCodeName();
  for (uint32_t v = r.U32(); v > 0 && !r.Short(); --v) {
    const std::string name = r.Text();
    const uint32_t k = r.Count(8);
    for (uint32_t i = 0; i < k; ++i) {
      const int32_t scope = r.S32();
      const uint32_t offset = r.U32();
      const int32_t id = Code_Variable_FindScoped(name.c_str(), scope, running);
      if (!WordInside(e->code, uint64_t{offset} + 4)) {
        ok = false;
        continue;
      }
      const uint32_t word = WordAt(e->code, offset + 4);
      PutWord(e->code, offset + 4, (word & 0xf0000000u) | (static_cast<uint32_t>(id) & 0x0fffffffu));
    }
  }
  for (uint32_t f = r.U32(); f > 0 && !r.Short(); --f) {
    const std::string name = r.Text();
    int32_t id = -1;
    if (!Function_Find(name.c_str(), &id)) id = -1;
    const uint32_t k = r.Count(4);
    for (uint32_t i = 0; i < k; ++i) {
      const uint32_t offset = r.U32();
      if (!WordInside(e->code, uint64_t{offset} + 4)) {
        ok = false;
        continue;
      }
      PutWord(e->code, offset + 4, static_cast<uint32_t>(id));
    }
  }
  e->strings.clear();
  for (uint32_t s = r.Count(4); s > 0 && !r.Short(); --s) e->strings.push_back(r.Text());
  for (uint32_t p = r.Count(4); p > 0; --p) {
    const uint32_t offset = r.U32();
    // The push sits in the word before its operand.
    if (offset < 4 || !WordInside(e->code, uint64_t{offset} - 4) || !WordInside(e->code, offset)) {
      ok = false;
      continue;
    }
    PutWord(e->code, offset - 4, 0xc0070000u);
  }
  return ok && !r.Short();
}

bool Debug_RunExpression(const DebugExpression& e, RValue* result) {
  RValue_Free(result);
  RValue_MakeUndefined(result);
  // The "Debugger Thread" serves the link while a dialog holds the main thread; game code
  // runs on the main thread only.
  const bool ran = !Debug_OnServiceThread() && VM_RunExpression(e.code, e.strings, IsPure, ScratchInstance(), result);
  if (!ran) {
    RValue_Free(result);
    RValue_MakeString(result, "Unable to evaluate");
  }
  return ran;
}

bool Debug_ConditionMet(const std::vector<uint8_t>& blob) {
  if (blob.empty()) return true;
  DebugReader r(blob.data(), static_cast<int>(blob.size()));
  DebugExpression e;
  RValue result;
  RValue_MakeUndefined(&result);
  // A condition that cannot be read or run counts as met: the debugger asked to stop here.
  bool stop = true;
  if (Debug_ReadExpression(r, &e) && Debug_RunExpression(e, &result)) {
    switch (result.Kind()) {
      case VALUE_NUMBER:
      case VALUE_BOOL: stop = result.real > 0.5; break;
      case VALUE_INT32: stop = result.v32 > 0; break;
      case VALUE_INT64: stop = result.v64 > 0; break;
      default: stop = false; break;  // no number: not met
    }
  }
  RValue_Free(&result);
  return stop;
}

void Debug_ReadWatches(DebugWriter& w, DebugReader& r) {
  const uint32_t n = r.Count(4);
  const size_t count = w.Placeholder();
  uint32_t written = 0;
  for (; written < n && r.Left() >= 4; ++written) {
    const uint32_t id = r.U32();
    DebugExpression e;
    RValue result;
    RValue_MakeUndefined(&result);
    if (Debug_ReadExpression(r, &e)) {
      Debug_RunExpression(e, &result);
    } else {
      RValue_MakeString(&result, "Unable to evaluate");
    }
    w.U32(id);
    Debug_WriteValue(w, result);
    RValue_Free(&result);
  }
  w.PatchU32(count, written);
}
