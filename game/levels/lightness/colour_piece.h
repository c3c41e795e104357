// The coloured-shadows pieces, one description for the painter that makes their sprites and
// for the level, which draws an upright, unscaled piece at one room pixel a pixel mostly
// from flat rectangles: a white rounded square (frame 0, the surround) and a smaller one in
// its middle (frame 1, the patch), both tinted by the level; the round piece is the same
// with circles, squares rounded by half their size.
#pragma once

namespace colour_piece {

constexpr int kSize = 200;  // the sprite's width and height; its origin is the middle

struct Square {
  int left, size, radius;  // from the sprite's top-left corner, in both directions
};
constexpr Square kSurround{0, 200, 10};
constexpr Square kPatch{60, 80, 4};
constexpr Square kRoundSurround{0, 200, 100};
constexpr Square kRoundPatch{60, 80, 40};

}  // namespace colour_piece
