// Every variable name the game's code reaches, one line each: GAME_VAR for the game's own
// variables (instance and global variables share one name table), GAME_BUILTIN_VAR for
// the runner's builtin variables. Each line declares `GameVarRef v_<name>` (kit/vars.h);
// the loader binds them when the data file is read. Add the names your code uses; a test
// checks that every builtin name is one the runner has and no own name is a builtin's.
//
// No include guard: kit/vars.h and kit/vars.cpp expand this list with their own macros.

// ---- the game's own variables -------------------------------------------------------------
// Legacy action globals, set once at game start.
GAME_VAR(__argument_relative)
GAME_VAR(__part_syst)
GAME_VAR(__part_type)
GAME_VAR(__part_emit)

// ---- builtin variables -----------------------------------------------------------------------
GAME_BUILTIN_VAR(x)
GAME_BUILTIN_VAR(y)
GAME_BUILTIN_VAR(xstart)
GAME_BUILTIN_VAR(ystart)
GAME_BUILTIN_VAR(id)
GAME_BUILTIN_VAR(object_index)
GAME_BUILTIN_VAR(depth)
GAME_BUILTIN_VAR(visible)
GAME_BUILTIN_VAR(direction)
GAME_BUILTIN_VAR(speed)
GAME_BUILTIN_VAR(alarm)
GAME_BUILTIN_VAR(sprite_index)
GAME_BUILTIN_VAR(sprite_width)
GAME_BUILTIN_VAR(sprite_height)
GAME_BUILTIN_VAR(mask_index)
GAME_BUILTIN_VAR(image_index)
GAME_BUILTIN_VAR(image_number)
GAME_BUILTIN_VAR(image_speed)
GAME_BUILTIN_VAR(image_xscale)
GAME_BUILTIN_VAR(image_yscale)
GAME_BUILTIN_VAR(image_angle)
GAME_BUILTIN_VAR(image_blend)
GAME_BUILTIN_VAR(image_alpha)
GAME_BUILTIN_VAR(path_position)
GAME_BUILTIN_VAR(path_speed)
GAME_BUILTIN_VAR(layer)
GAME_BUILTIN_VAR(room)
GAME_BUILTIN_VAR(room_width)
GAME_BUILTIN_VAR(room_height)
GAME_BUILTIN_VAR(view_camera)
GAME_BUILTIN_VAR(view_enabled)
GAME_BUILTIN_VAR(mouse_x)
GAME_BUILTIN_VAR(mouse_y)
GAME_BUILTIN_VAR(mouse_button)
GAME_BUILTIN_VAR(cursor_sprite)
GAME_BUILTIN_VAR(application_surface)
GAME_BUILTIN_VAR(async_load)
GAME_BUILTIN_VAR(keyboard_key)
GAME_BUILTIN_VAR(instance_count)
GAME_BUILTIN_VAR(fps)
GAME_BUILTIN_VAR(fps_real)
GAME_BUILTIN_VAR(os_type)
GAME_BUILTIN_VAR(current_year)
GAME_BUILTIN_VAR(current_month)
GAME_BUILTIN_VAR(current_day)
GAME_BUILTIN_VAR(current_hour)
GAME_BUILTIN_VAR(current_minute)
GAME_BUILTIN_VAR(current_second)
