// GPU layer core: back-end choice and the format helpers every back end shares.
#include "platform/gpu.h"

#include "platform/gpu_sys.h"
#include "platform/os.h"

namespace gpu {
namespace {

// The real device first; the null device always starts, so it ends the list.
const sys::BackEnd* const kBootstrap[] = {&sys::kGlBackEnd, &sys::kNullBackEnd};
int g_captureOverride = -1;   // -1: follow VX_GPU_CAPTURE

}  // namespace

bool IsCompressed(Format f) { return f == Format::BC1 || f == Format::BC2 || f == Format::BC3; }

size_t ImageBytes(Format f, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  size_t w = size_t(width), h = size_t(height);
  switch (f) {
    case Format::BC1: return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case Format::BC2:
    case Format::BC3: return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    case Format::R16F:
    case Format::RGB565: return w * h * 2;
    default: return w * h * 4;
  }
}

std::string AttributeName(Semantic s, int index) {
  static const char* const kNames[] = {"POSITION", "NORMAL", "COLOR", "TEXCOORD",
                                       "BLENDWEIGHT", "BLENDINDICES", "TANGENT", "BINORMAL"};
  int max = s == Semantic::TexCoord ? 7 : s == Semantic::Color ? 1 : 0;
  if (index < 0 || index > max) return std::string();
  return std::string("in_") + kNames[int(s)] + char('0' + index);
}

void SetCaptureMode(bool on) { g_captureOverride = on ? 1 : 0; }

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
  bool capture = g_captureOverride >= 0 ? g_captureOverride == 1 : os::GetEnv("VX_GPU_CAPTURE") == "1";
  if (capture) dev = WrapWithCapture(std::move(dev));
  return dev;
}

}  // namespace gpu
