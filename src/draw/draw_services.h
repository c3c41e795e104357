// The draw layer's service table (see core/service_table.h): calls its builtins make into
// subsystems not part of this build yet. Their owners fill the rows at start-up.
#pragma once
#include <cstdint>

struct RValue;

struct DrawServices {
  // Room (x, y) to window pixels through view `view`'s drawn mapping (draw_getpixel);
  // the rounded room point itself when there is none.
  void (*roomToWindow)(int view, float x, float y, int* px, int* py);
  // Whether (px, py) lies in shape `shape` of vector sprite `sprite` placed as given; false.
  bool (*vectorCollision)(int32_t sprite, int32_t shape, float x, float y, float angle, float xscale, float yscale,
                          float px, float py);
  // draw_shape with its twelve arguments; draws nothing.
  void (*vectorDrawShape)(int32_t sprite, RValue* args);
};
const DrawServices& DrawServices_Default();
const DrawServices& Draw_GetServices();
void Draw_SetServices(const DrawServices& services);
