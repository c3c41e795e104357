// The draw layer's service table (see core/service_table.h): what its builtins need of the
// scene above them (paths, the application surface, views), and the vector sprites' shape
// test and draw. The scene fills its rows at start-up (Scene_InstallServices); without
// them every row gives the answer noted beside it.
#pragma once
#include <cstdint>

struct RValue;

struct DrawServices {
  // ---- the scene ----
  // Room (x, y) to the pixel it lands on through the view being drawn (draw_getpixel); the
  // rounded room point itself when there is none.
  void (*roomToWindow)(float x, float y, int* px, int* py);
  // Draws path `path` as a line strip in the draw colour (draw_path): one point per 4 pixels
  // of its length, moved to start at (x, y) unless absolute; false when there is no such path.
  bool (*drawPath)(int32_t path, float x, float y, bool absolute);
  // The application surface gets this size when the room's draw stage next starts a frame;
  // nothing.
  void (*appSurfaceResize)(int32_t width, int32_t height);
  // Where the application surface lands in the window: left, top, right, bottom; the whole
  // window.
  void (*appSurfaceWindowRect)(int32_t rect[4]);
  // ---- vector sprites ----
  // Whether (px, py) lies in shape `shape` of vector sprite `sprite` placed as given (the
  // sprite's own answer).
  bool (*vectorCollision)(int32_t sprite, int32_t shape, float x, float y, float angle, float xscale, float yscale,
                          float px, float py);
  // draw_shape with its twelve arguments (the sprite's shape draw).
  void (*vectorDrawShape)(int32_t sprite, RValue* args);
};
const DrawServices& DrawServices_Default();
const DrawServices& Draw_GetServices();
void Draw_SetServices(const DrawServices& services);
