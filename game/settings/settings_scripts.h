// The scripts of the settings screen as typed C++ functions: what other game code calls. The
// function table's twl_Script_... entries unbox their arguments and call these.
#pragma once
#include <cstdint>

#include "kit/kit.h"

namespace settings {

}  // namespace settings
