// The circle precision of the shapes and the flags of the drawing builtins.
#include "draw/draw_state.h"

#include <algorithm>
#include <cmath>

#include "gfx/matrix_transform.h"

namespace {

// The tables have room for the largest precision plus its closing entry: at 64 segments, indices 0
// to 64 are filled.
struct CircleTables {
  int32_t precision = 24;
  float cosTable[66] = {};
  float sinTable[66] = {};
};
CircleTables S;

struct TablesAtStart {
  TablesAtStart() { GR_Draw_SetCirclePrecision(24); }
};
TablesAtStart g_tablesAtStart;

}  // namespace


void GR_Draw_SetCirclePrecision(int32_t n) {
  n = std::max(n, 4);
  n = std::min(n, 64);
  // Rounding down to a multiple of 4 comes after the clamp and stays within 4..64, since both
  // limits are multiples of 4: 30 becomes 28, 3 becomes 4.
  n &= ~3;
  S.precision = n;
  const float pi = 3.14159265358979323846f;
  // Entry n is filled too, a full turn after entry 0, so a shape can close without wrapping its
  // index.
  for (int i = 0; i <= n; ++i) {
    const float angle = static_cast<float>(2 * i) * pi / static_cast<float>(n);
    S.cosTable[i] = static_cast<float>(std::cos(static_cast<double>(angle)));
    S.sinTable[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
  }
}
int32_t GR_Draw_GetCirclePrecision() { return S.precision; }
void GR_Draw_InitCirclePrecision() { GR_Draw_SetCirclePrecision(24); }
const float* GR_Draw_CosTable() { return S.cosTable; }
const float* GR_Draw_SinTable() { return S.sinTable; }

float GR_DrawDepth() { return GR_GetDepth(); }
