// The GPU layer's back-end contract (internal to src/platform).
#pragma once
#include <memory>
#include <string>

#include "platform/gpu.h"

namespace gpu::sys {

struct BackEnd {
  const char* name;
  // The device for the window, or null with the reason in `why`.
  std::unique_ptr<Device> (*create)(win::Handle window, std::string* why);
};

extern const BackEnd kGlBackEnd;
extern const BackEnd kNullBackEnd;

}  // namespace gpu::sys
