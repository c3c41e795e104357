// The game's scripts as typed C++ functions, which game code calls: one header per
// subsystem that writes scripts. The function table binds each script's twl_Script_...
// entry (script_entries.h), which unboxes its arguments and calls the typed function.
#pragma once

#include "autoplay/autoplay_scripts.h"
#include "controller/controller_scripts.h"
#include "drawing/drawing_scripts.h"
#include "input/input_scripts.h"
#include "menus/menu_scripts.h"
#include "puzzle/puzzle_scripts.h"
#include "settings/settings_scripts.h"
