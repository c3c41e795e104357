#include "draw/draw_services.h"

#include <cmath>

#include "core/service_table.h"
#include "gfx/gr_device.h"

namespace {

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
    .vectorCollision =
        [](int32_t, int32_t, float, float, float, float, float, float, float) {
          Service_Unsupported("vector sprites");
          return false;
        },
    .vectorDrawShape = [](int32_t, RValue*) { Service_Unsupported("vector sprites"); },
};

DrawServices g_live = kDefault;

}  // namespace

const DrawServices& DrawServices_Default() { return kDefault; }
const DrawServices& Draw_GetServices() { return g_live; }
void Draw_SetServices(const DrawServices& services) { g_live = services; }
