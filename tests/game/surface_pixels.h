// Pictures read back from the device for pixel-for-pixel comparisons: a surface's pixels
// (the game's application surface's among them), rows top-down, four bytes a pixel, and
// how many pixels two such reads differ in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/gr_frame.h"
#include "gfx/gr_targets.h"
#include "gfx/surface.h"
#include "kit/kit.h"
#include "scripts.h"

namespace gametest {

// Empty when the surface or its texture is missing.
inline std::vector<uint8_t> SurfacePixels(int32_t surface) {
  D3DTexture* t = Surface_GetDeviceTexture(surface);
  if (!t) return {};
  uint8_t* p = GR_D3D_ReadPixels(t, 0, 0, t->width, t->height);
  std::vector<uint8_t> out(p, p ? p + size_t(t->width) * size_t(t->height) * 4 : p);
  delete[] p;
  return out;
}

// The running game's application surface (its controller's), rows top-down.
inline std::vector<uint8_t> ApplicationSurfacePixels() {
  CInstance* controller = kit::instance_find(o_KORVATEL, 0);
  return controller ? SurfacePixels(kit::get(controller, v_application_surface).I32()) : std::vector<uint8_t>{};
}

// size_t(-1) when the reads differ in size or either is empty: nothing to compare is no
// match.
inline size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return size_t(-1);
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i += 4) n += std::memcmp(&a[i], &b[i], 4) != 0;
  return n;
}

}  // namespace gametest
