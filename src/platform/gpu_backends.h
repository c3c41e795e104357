// The GPU layer's back ends and the choice among them: "gl" (OpenGL 3.3 core through
// libepoxy, on the window layer's SDL window) and "null" (no device: every call does
// nothing, read-back gives zeros). VX_GPU_DRIVER picks by name (comma list, in order); by
// default "gl" then "null". VX_GPU_CAPTURE=1 (or SetCaptureMode) wraps the chosen back end
// in a recorder of every draw; a real device is then wrapped in the keeper of still
// pictures (gpu_keep.cpp) unless VX_GPU_KEEP=0.
#pragma once
#include <memory>
#include <string>

#include "platform/gpu.h"

namespace gpu {

// Creates the device for a window of the window layer; `why` collects each back end's
// failure. Never null: the null device is the last resort.
std::unique_ptr<Device> CreateDevice(win::Handle window, std::string* why = nullptr);
// Capture for devices created from now on (overrides VX_GPU_CAPTURE while set).
void SetCaptureMode(bool on);
// Keeping of still pictures for real devices created from now on: 1 on, 0 off, -1 as
// VX_GPU_KEEP says (on unless it is "0").
void SetKeepMode(int mode);

}  // namespace gpu
