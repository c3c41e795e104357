// Window positions to room positions through the views drawn in the last frame. See
// view_mouse.h.
#include "scene/view_mouse.h"

#include <cmath>

#include "scene/camera.h"
#include "scene/render_state.h"
#include "gfx/gr_device.h"
#include "gfx/surface.h"
#include "scene/scene_services.h"
#include "scene/view_source.h"

namespace {

struct DrawnView {
  bool inUse = false;
  float viewX = 0, viewY = 0, viewW = 0, viewH = 0;
  float portX = 0, portY = 0, portW = 0, portH = 0;
  float angle = 0;
  int32_t surface = -1;
  int32_t camera = -1;
};

DrawnView g_drawn[VIEW_DRAWN_RECORDS];

// Nearest integer, halves to even, as the rest of the engine's rounding.
int32_t Round(double v) { return int32_t(std::nearbyint(v)); }

// Where the application surface lies in the window, and the window's client size.
struct WindowFrame {
  float ox = 0, oy = 0;
  float clientW = 0, clientH = 0;
};

WindowFrame Frame() {
  int32_t rect[4];
  AppSurface_GetWindowRect(rect);
  WindowFrame f;
  f.ox = float(rect[0]);
  f.oy = float(rect[1]);
  f.clientW = float(GR_Window_GetWidth());
  f.clientH = float(GR_Window_GetHeight());
  return f;
}

// The window point in application-surface pixels of the view ports.
void PortPoint(const WindowFrame& f, int32_t wx, int32_t wy, float* px, float* py) {
  const float spanW = f.clientW - 2 * f.ox, spanH = f.clientH - 2 * f.oy;
  const float appW = g_Surfaces.applicationWidth > 0 ? float(g_Surfaces.applicationWidth) : spanW;
  const float appH = g_Surfaces.applicationHeight > 0 ? float(g_Surfaces.applicationHeight) : spanH;
  const float sx = g_Render.portScaleX, sy = g_Render.portScaleY;
  // A window or scale of no size leaves the point unscaled rather than dividing by zero.
  *px = spanW > 0 && sx != 0 ? std::trunc(appW / spanW / sx * (float(wx) - f.ox)) : float(wx) - f.ox;
  *py = spanH > 0 && sy != 0 ? std::trunc((float(wy) - f.oy) * (appH / spanH / sy)) : float(wy) - f.oy;
}

// The room point of the window point through one drawn view; false, with the outputs
// untouched, when the record is not in use or its port is empty.
bool MapInView(const DrawnView& d, const WindowFrame& f, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) {
  if (!d.inUse || d.portW == 0 || d.portH == 0) return false;
  float px, py;
  PortPoint(f, wx, wy, &px, &py);
  px -= std::trunc(d.portX);
  py -= std::trunc(d.portY);
  if (g_GRDevice.version2) {
    CCamera* camera = g_CM.GetCamera(d.camera);
    if (!camera) {
      *rx = int32_t(px);
      *ry = int32_t(py);
      return true;
    }
    if (camera->NeedsRebuild()) camera->Rebuild();
    const float nx = px / d.portW * 2 - 1, ny = py / d.portH * 2 - 1;
    const Matrix& m = camera->InvViewProjMatrix();
    *rx = int32_t(std::trunc(m[0] * nx + m[4] * ny + m[12] + 0.5f));
    *ry = int32_t(std::trunc(m[1] * nx + m[5] * ny + m[13] + 0.5f));
    return true;
  }
  const double dx = double(px) * d.viewW / d.portW, dy = double(py) * d.viewH / d.portH;
  if (std::fabs(d.angle) < 0.0001f) {
    *rx = Round(d.viewX + dx);
    *ry = Round(d.viewY + dy);
    return true;
  }
  const double r = double(d.angle) * -3.1415927 / 180.0;
  const double u = dx - d.viewW / 2.0, v = dy - d.viewH / 2.0;
  *rx = Round(d.viewX + d.viewW / 2.0 + std::cos(r) * u + std::sin(r) * v);
  *ry = Round(d.viewY + d.viewH / 2.0 - std::sin(r) * u + std::cos(r) * v);
  return true;
}

// Whether the view shows the window point: its port holds it (version-2 games), or its
// room rectangle holds the mapped point.
bool Contains(const DrawnView& d, const WindowFrame& f, int32_t wx, int32_t wy, int32_t rx, int32_t ry) {
  if (g_GRDevice.version2) {
    float px, py;
    PortPoint(f, wx, wy, &px, &py);
    return px >= d.portX && px < d.portX + d.portW && py >= d.portY && py < d.portY + d.portH;
  }
  return float(rx) >= d.viewX && float(rx) < d.viewX + d.viewW && float(ry) >= d.viewY &&
         float(ry) < d.viewY + d.viewH;
}

// Screen views: drawn this frame, visible, not into a surface. The highest one that shows
// the point is answered with its room point; when none does, the room point is the one
// the lowest visited view gives, and the answer is -1. `any` tells whether there was a
// screen view at all.
int32_t FindScreenView(const RenderRoom& room, const WindowFrame& f, int32_t wx, int32_t wy, int32_t* rx,
                       int32_t* ry, bool* any) {
  *any = false;
  *rx = 0;
  *ry = 0;
  for (int32_t k = 7; k >= 0; --k) {
    const DrawnView& d = g_drawn[k];
    if (!d.inUse || d.surface != -1 || !room.views[k].visible) continue;
    *any = true;
    if (MapInView(d, f, wx, wy, rx, ry) && Contains(d, f, wx, wy, *rx, *ry)) return k;
  }
  return -1;
}

void WindowToRoom(const RenderRoom& room, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) {
  const WindowFrame f = Frame();
  bool any = false;
  FindScreenView(room, f, wx, wy, rx, ry, &any);
  if (any) return;
  const float spanW = f.clientW - 2 * f.ox, spanH = f.clientH - 2 * f.oy;
  if (spanW > 0) *rx = int32_t(std::trunc((float(wx) - f.ox) * float(room.width) / spanW));
  if (spanH > 0) *ry = int32_t(std::trunc((float(wy) - f.oy) * float(room.height) / spanH));
}

void MouseInView(int32_t view, int32_t* x, int32_t* y) {
  int32_t wx = 0, wy = 0;
  Scene_GetServices().mouseWindowPosition(&wx, &wy);
  if (!View_WindowToRoomInView(view, wx, wy, x, y)) View_WindowToRoom(wx, wy, x, y);
}

}  // namespace

void View_SetDrawnRecord(int32_t index, float portX, float portY, float portW, float portH, float viewX,
                         float viewY, float viewW, float viewH, float angle, int32_t surface, int32_t camera) {
  if (index < 0 || index >= VIEW_DRAWN_RECORDS) return;
  g_drawn[index] = DrawnView{true, viewX, viewY, viewW, viewH, portX, portY, portW, portH, angle, surface, camera};
}

void View_ResetDrawn() {
  for (DrawnView& d : g_drawn) d.inUse = false;
}

void View_ClearDrawnRecord(int32_t index) {
  if (index >= 0 && index < VIEW_DRAWN_RECORDS) g_drawn[index].inUse = false;
}

void View_WindowToRoomThrough(int32_t view, int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
  const bool toScreen = view >= 0 && view < 8 && g_drawn[view].surface == -1;
  if (toScreen && View_WindowToRoomInView(view, wx, wy, x, y)) return;
  View_WindowToRoom(wx, wy, x, y);
}

void View_WindowToRoom(int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
  RenderRoom room;
  if (View_ReadCurrentRoom(&room)) {
    WindowToRoom(room, wx, wy, x, y);
  } else {
    *x = wx;
    *y = wy;
  }
}

bool View_WindowToRoomInView(int32_t view, int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
  if (view < 0 || view >= VIEW_DRAWN_RECORDS) return false;
  return MapInView(g_drawn[view], Frame(), wx, wy, x, y);
}

void View_RoomToPortInView(int32_t view, float x, float y, int32_t* px, int32_t* py) {
  *px = Round(x);
  *py = Round(y);
  if (view < 0 || view >= VIEW_DRAWN_RECORDS) return;
  const DrawnView& d = g_drawn[view];
  if (!d.inUse || d.viewW == 0 || d.viewH == 0) return;
  if (g_GRDevice.version2) {
    CCamera* camera = g_CM.GetCamera(d.camera);
    if (!camera) return;
    if (camera->NeedsRebuild()) camera->Rebuild();
    const Matrix& v = camera->ViewProjMatrix();
    const float w = v[3] * x + v[7] * y + v[15];
    *px = int32_t(std::trunc(((v[0] * x + v[4] * y + v[12]) / w * 0.5f + 0.5f) * d.portW + d.portX));
    *py = int32_t(std::trunc(((v[1] * x + v[5] * y + v[13]) / w * 0.5f + 0.5f) * d.portH + d.portY));
    return;
  }
  const double a = (double(x) - d.viewX) * d.portW / d.viewW, b = (double(y) - d.viewY) * d.portH / d.viewH;
  if (std::fabs(d.angle) < 0.01f) {
    *px = Round(d.portX + a);
    *py = Round(d.portY + b);
    return;
  }
  const double r = double(d.angle) * 3.1415927 / 180.0;
  const double hw = d.portW / 2.0, hh = d.portH / 2.0;
  *px = Round(std::cos(r) * (a - hw) + d.portX + hw + std::sin(r) * (b - hh));
  *py = Round(d.portY + hh - std::sin(r) * (a - hw) + std::cos(r) * (b - hh));
}

int32_t View_FindAtPoint(int32_t wx, int32_t wy) {
  RenderRoom room;
  if (!View_ReadCurrentRoom(&room)) return -1;
  int32_t rx, ry;
  bool any = false;
  return FindScreenView(room, Frame(), wx, wy, &rx, &ry, &any);
}

int32_t View_MouseGetX(int32_t view) {
  int32_t x = 0, y = 0;
  MouseInView(view, &x, &y);
  return x;
}

int32_t View_MouseGetY(int32_t view) {
  int32_t x = 0, y = 0;
  MouseInView(view, &x, &y);
  return y;
}
