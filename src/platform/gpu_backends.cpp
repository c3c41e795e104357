// The GPU layer's back-end choice. See gpu_backends.h.
#include "platform/gpu_backends.h"

#include "platform/gpu_sys.h"
#include "platform/os.h"

namespace gpu {
namespace {

// The real device first; the null device always starts, so it ends the list.
const sys::BackEnd* const kBootstrap[] = {&sys::kGlBackEnd, &sys::kNullBackEnd};

// The back-end choice's own state.
struct BackEndChoiceState {
  // Capture for devices created from now on: 1 on, 0 off (SetCaptureMode), -1 follow
  // VX_GPU_CAPTURE.
  int captureOverride = -1;
  // Keeping of still pictures likewise: 1 on, 0 off (SetKeepMode), -1 on unless
  // VX_GPU_KEEP=0.
  int keepOverride = -1;
};
BackEndChoiceState g_Choice;

}  // namespace

void SetCaptureMode(bool on) { g_Choice.captureOverride = on ? 1 : 0; }
void SetKeepMode(int mode) { g_Choice.keepOverride = mode < 0 ? -1 : mode ? 1 : 0; }

std::unique_ptr<Device> CreateDevice(win::Handle window, std::string* why) {
  std::string wanted = os::GetEnv("VX_GPU_DRIVER");
  std::string reasons;
  std::unique_ptr<Device> dev;
  auto tryBackEnd = [&](const sys::BackEnd* b) {
    std::string r;
    dev = b->create(window, &r);
    if (!dev) reasons += std::string(b->name) + ": " + r + "\n";
    return dev != nullptr;
  };
  if (!wanted.empty()) {
    size_t start = 0;
    while (!dev) {
      size_t comma = wanted.find(',', start);
      std::string name = wanted.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      for (const sys::BackEnd* b : kBootstrap)
        if (name == b->name && tryBackEnd(b)) break;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  if (!dev)
    for (const sys::BackEnd* b : kBootstrap)
      if (tryBackEnd(b)) break;
  if (!reasons.empty()) os::Log("GPU: using the %s device\n%s", dev->Name(), reasons.c_str());
  if (why) *why = reasons;
  bool capture = g_Choice.captureOverride >= 0 ? g_Choice.captureOverride == 1 : os::GetEnv("VX_GPU_CAPTURE") == "1";
  if (capture) dev = WrapWithCapture(std::move(dev));
  // Outside the recorder, so that what it records is what reached the device.
  bool keep = g_Choice.keepOverride >= 0 ? g_Choice.keepOverride == 1 : os::GetEnv("VX_GPU_KEEP") != "0";
  if (keep && dev->IsReal()) dev = WrapWithKeeping(std::move(dev));
  return dev;
}

}  // namespace gpu
