#include "draw/draw_services.h"

#include "core/builtins.h"
#include "visual/sprite.h"

#include <cmath>

#include "core/service_table.h"
#include "gfx/gr_device.h"

namespace {

// Vector sprites are a layer below: their rows answer from the sprite itself.
bool VectorCollisionRow(int32_t sprite, int32_t shape, float x, float y, float angle, float xscale, float yscale,
                        float px, float py) {
  CSprite* s = Sprite_Get(sprite);
  return s && s->kind == SPRITE_VECTOR && s->VectorCollision(shape, x, y, angle, xscale, yscale, px, py);
}

// draw_shape's arguments 1 to 11: the shape id, two words the shape draw does not read,
// x, y, xscale, yscale, angle, the colour, a word it does not read, and the alpha.
void VectorDrawShapeRow(int32_t sprite, RValue* arg) {
  CSprite* s = Sprite_Get(sprite);
  if (!s || s->kind != SPRITE_VECTOR) return;
  s->DrawShape(VXGI32(arg, 1), VXGF(arg, 4), VXGF(arg, 5), VXGF(arg, 6), VXGF(arg, 7), VXGF(arg, 8),
               uint32_t(VXGI32(arg, 9)), VXGF(arg, 11));
}

constexpr const char* kRoomDraw = "room draw stage";

constexpr DrawServices kDefault = {
    .roomToWindow =
        [](float x, float y, int* px, int* py) {
          Service_Unsupported(kRoomDraw);
          *px = static_cast<int>(std::lround(x));
          *py = static_cast<int>(std::lround(y));
        },
    .drawPath =
        [](int32_t, float, float, bool) {
          Service_Unsupported("paths");
          return false;
        },
    .appSurfaceResize = [](int32_t, int32_t) { Service_Unsupported(kRoomDraw); },
    .appSurfaceWindowRect =
        [](int32_t rect[4]) {
          Service_Unsupported(kRoomDraw);
          rect[0] = rect[1] = 0;
          rect[2] = GR_Window_GetWidth();
          rect[3] = GR_Window_GetHeight();
        },
    .vectorCollision = VectorCollisionRow,
    .vectorDrawShape = VectorDrawShapeRow,
};

DrawServices g_live = kDefault;

}  // namespace

const DrawServices& DrawServices_Default() { return kDefault; }
const DrawServices& Draw_GetServices() { return g_live; }
void Draw_SetServices(const DrawServices& services) { g_live = services; }
