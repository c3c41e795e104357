// Writing pictures as PNG files (libpng), for the contact sheet and its tool.
#pragma once
#include <functional>
#include <string>

#include "art.h"

namespace gameart {

// Writes an RGB (alpha = false) or RGBA image of w x h whose rows come from `row`, which
// fills the 4-byte pixels of row y (R, G, B, A in memory). False when it fails.
bool WritePng(const std::string& path, int w, int h, bool alpha,
              const std::function<void(int y, uint32_t* pixels)>& row);

// One frame, straight alpha.
bool WriteFramePng(const std::string& path, const Frame& f, int w, int h);

}  // namespace gameart
