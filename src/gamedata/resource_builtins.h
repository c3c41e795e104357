// The script resource builtins: querying scripts and calling one by its index. Binds the
// family's rows once per run.
#pragma once

void Script_RegisterBuiltins();  // script_* (gamedata/script_builtins.cpp)
