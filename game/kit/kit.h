// The game kit: everything the game's native functions are written with. Include this and
// write `using namespace kit;` in a game source file.
//
//   kit/trace.h      GAME_FUNCTION: the stack-trace scope every game function opens
//   kit/value.h      Value, Ref, truthy, cmp/eq/lt/..., mod, join, text, arrays, Args, ret
//   kit/vars.h       v_<name> variables (kit/var_list.h); var, global, get, set, get_on, set_on
//   kit/builtins.h   b_<name> builtins (kit/builtin_list.h); call for builtins and scripts
//   kit/instances.h  instance_exists/number/find/create/destroy, with, event_inherited/user
//   kit/draw.h       the drawing entry points
//   kit/misc.h       random, irandom, choose, show_debug_message, room_goto, lengthdir_x/y, round,
//                    the mouse in GUI coordinates
//
// Every asset has one name, in tables/asset_names.h (Spr::, Snd::, o_, rm_, pth_, fnt_,
// shd_); the scripts are in scripts.h.
#pragma once

#include "kit/builtins.h"
#include "kit/draw.h"
#include "kit/instances.h"
#include "kit/misc.h"
#include "kit/trace.h"
#include "kit/value.h"
#include "kit/vars.h"
#include "tables/asset_names.h"
