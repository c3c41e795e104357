// GPU layer core: the format helpers every back end shares.
#include "platform/gpu.h"

namespace gpu {

bool IsCompressed(Format f) { return f == Format::BC1 || f == Format::BC2 || f == Format::BC3; }

size_t ImageBytes(Format f, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  size_t w = size_t(width), h = size_t(height);
  switch (f) {
    // Rounds up to whole 4x4 blocks: a 5x5 BC1 image takes 2 * 2 * 8 = 32 bytes.
    case Format::BC1: return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case Format::BC2:
    case Format::BC3: return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    case Format::R8:
    case Format::A8: return w * h;
    case Format::R16F:
    case Format::RG8:
    case Format::RGB565: return w * h * 2;
    // RGBA8, R32F and D24S8 end here; a format of another size needs its own case.
    default: return w * h * 4;
  }
}

std::string AttributeName(Semantic s, int index) {
  // Indexed by the Semantic value, so the order must follow the enum.
  static const char* const kNames[] = {"POSITION", "NORMAL", "COLOR", "TEXCOORD",
                                       "BLENDWEIGHT", "BLENDINDICES", "TANGENT", "BINORMAL"};
  // The limit must stay below 10, since the name gets a single digit.
  int max = s == Semantic::TexCoord ? 7 : s == Semantic::Color ? 1 : 0;
  if (index < 0 || index > max) return std::string();
  return std::string("in_") + kNames[int(s)] + char('0' + index);
}

}  // namespace gpu
