// The café wall's row picture, one description for the painter that makes the row sprites
// and for the level, which draws an upright row at one room pixel a pixel from flat
// rectangles instead: 72-px bricks, dark and light by turns (period 144), mortar along the
// top and bottom edges; frame 1 is shifted by half a brick.
#pragma once
#include <algorithm>
#include <cstdint>

namespace cafe_row {

constexpr int kWidth = 1584, kHeight = 72, kBrick = 72, kPeriod = 144;

struct Look {
  int mortar;          // px of mortar at the top and at the bottom
  uint32_t mortarRgb;  // 0xRRGGBB
};
constexpr Look kNormal{2, 0x808080};
constexpr Look kFine{1, 0x9A9A9A};  // the harder step: thin, light mortar

// Every brick of the frame's row, left to right, cut to the row: fill(x, width, dark).
// Brick edges sit at the row's middle + shift + 72 k; even k are the dark bricks.
template <class Fill>
void ForEachBrick(int frame, Fill fill) {
  const int first = kWidth / 2 + (frame % 2) * (kBrick / 2);
  for (int bx = first - 6 * kPeriod; bx < kWidth; bx += kBrick) {
    const int k = (bx - first) / kBrick;
    const int left = std::max(bx, 0), right = std::min(bx + kBrick, kWidth);
    fill(left, right - left, (k % 2 + 2) % 2 == 0);
  }
}

}  // namespace cafe_row
