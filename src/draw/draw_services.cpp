#include "draw/draw_services.h"

#include <cmath>

#include "core/service_table.h"

namespace {

constexpr DrawServices kDefault = {
    .roomToWindow =
        [](int, float x, float y, int* px, int* py) {
          Service_Unsupported("camera and view builtins");
          *px = static_cast<int>(std::lround(x));
          *py = static_cast<int>(std::lround(y));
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
