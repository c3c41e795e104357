// The coloured-shadows piece, one description for the painter that makes its sprite and
// for the level, which draws an upright, unscaled piece at one room pixel a pixel mostly
// from flat rectangles: a white rounded square (frame 0, the surround) and a smaller one in
// its middle (frame 1, the patch), both tinted by the level.
#pragma once

namespace colour_piece {

constexpr int kSize = 200;  // the sprite's width and height; its origin is the middle

struct Square {
  int left, size, radius;  // from the sprite's top-left corner, in both directions
};
constexpr Square kSurround{0, 200, 10};
constexpr Square kPatch{60, 80, 4};

}  // namespace colour_piece
