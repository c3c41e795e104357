// Every builtin the game's code calls by index, one line each: GAME_BUILTIN(name) declares
// `GameBuiltinRef b_<name>`; GAME_BUILTIN_NAMED(id, "text") one whose name is no C++ name.
// The loader binds them when the data file is read; call them with kit::call (kit/calls.h).
// Builtins with a C++ entry point of the runner are called directly instead (kit/draw.h,
// kit/instances.h, ...). A test checks that the runner has every name listed here.
//
// No include guard: kit/builtins.h and kit/builtins.cpp expand this list with their own macros.

GAME_BUILTIN_NAMED(NewTWLArray, "@@NewTWLArray@@")
GAME_BUILTIN(layer_force_draw_depth)
GAME_BUILTIN(layer_get_id)
GAME_BUILTIN(layer_background_get_id)
GAME_BUILTIN(layer_background_blend)
GAME_BUILTIN(layer_background_get_blend)
GAME_BUILTIN(shader_set)
GAME_BUILTIN(shader_reset)
GAME_BUILTIN(shader_get_uniform)
GAME_BUILTIN(shader_set_uniform_f)
