// The builtin-variable table: its fill at start-up.
#pragma once

// Fills the builtin-variable registry: the instance list, then the global list and the
// platform variables, in the order that fixes every builtin variable's id.
void Variable_BuiltIn_Init();
