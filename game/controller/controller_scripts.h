// The scripts of the controller as typed C++ functions: what other game code calls. The
// function table's twl_Script_... entries unbox their arguments and call these.
#pragma once
#include <cstdint>

#include "kit/kit.h"

namespace controller {

}  // namespace controller
