#include "core/resource_builtins.h"

#include <algorithm>

#include "core/builtins.h"
#include "core/console.h"

namespace resource {

bool Flag(RValue* arg, int index) { return VXGI32(arg, index) > 0; }

FormArgs::FormArgs(int argc, RValue* arg, int count) {
  const int n = std::clamp(std::min(argc, count), 0, kMax);
  for (int i = 0; i < kMax; ++i) {
    // Copies of the caller's values without references of their own: never released.
    if (i < n) values_[i] = arg[i];
    else RValue_MakeReal(&values_[i], 0.0);
  }
}

void Unsupported(RValue& result) {
  DebugConsole->Output("unsupported function");
  Real(result, -1.0);
}

void Deprecated(const char* name) { DebugConsole->Output("%s :: deprecated function\n", name); }

}  // namespace resource
