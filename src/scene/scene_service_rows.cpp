#include "scene/scene_service_rows.h"

#include <cmath>

#include "core/instance.h"
#include "core/instance_collision.h"
#include "draw/draw_services.h"
#include "draw/draw_state.h"
#include "gfx/gfx_services.h"
#include "gfx/gr_batch.h"
#include "scene/camera.h"
#include "scene/event.h"
#include "scene/room.h"
#include "scene/draw_room.h"
#include "scene/path.h"
#include "scene/view_mouse.h"
#include "scene/draw_room_instances.h"
#include "scene/current_room.h"
#include "visual/visual_services.h"

namespace {

// ---- cameras and the GUI pass (graphics back end) ------------------------------------------------
bool CameraViewRect(float x, float y, float width, float height, float angle) {
  CCamera* camera = g_CM.GetActiveCamera();
  if (!camera) camera = g_CM.GetCamera(g_CM.defaultCameraId);
  if (!camera) return false;
  Render_SetCameraView(x, y, width, height, angle, camera);
  return true;
}

bool CameraSave(GfxCameraView* out) {
  const CCamera* camera = g_CM.GetActiveCamera();
  if (!camera) return false;
  out->rect[0] = camera->GetX();
  out->rect[1] = camera->GetY();
  out->rect[2] = camera->GetWidth();
  out->rect[3] = camera->GetHeight();
  out->rect[4] = camera->GetAngle();
  out->viewMatrix = camera->ViewMatrix();
  out->projMatrix = camera->ProjMatrix();
  return true;
}

bool CameraRestore(const GfxCameraView& view) {
  CCamera* camera = g_CM.GetActiveCamera();
  if (!camera) return false;
  const float* r = view.rect;
  Render_SetCameraView(r[0], r[1], r[2], r[3], r[4], camera);
  camera->SetProjMatrix(view.projMatrix);
  camera->SetViewMatrix(view.viewMatrix);
  camera->Apply();
  return true;
}

bool PerspectiveCameraActive() {
  const CCamera* camera = g_CM.GetActiveCamera();
  return camera && !camera->Is2D();
}

bool GuiViewRestore() {
  if (!g_Render.inGUI) return false;
  Render_BeginGUI();
  return true;
}

void InstallGfxRows() {
  GfxServices s = Gfx_GetServices();
  s.cameraViewRect = CameraViewRect;
  s.cameraSave = CameraSave;
  s.cameraRestore = CameraRestore;
  s.perspectiveCameraActive = PerspectiveCameraActive;
  s.guiViewRestore = GuiViewRestore;
  Gfx_SetServices(s);
}

// ---- the current room (visual resources) --------------------------------------------------------
void InstallVisualRows() {
  VisualServices s = Visual_GetServices();
  s.roomWidth = Room_Width;
  s.roomHeight = Room_Height;
  s.refreshInstanceBoxes = Sprite_RefreshInstanceBBoxes;
  s.roomSpeed = [] {
    const CRoom* room = Room_Current();
    return room ? float(room->speed) : 30.0f;
  };
  s.skeletonEvent = [](CInstance* instance, int32_t number, int32_t map) {
    const int32_t saved = g_Event.dataMap;
    g_Event.dataMap = map;
    Event_Perform(instance, instance, EVENT_OTHER, number);
    g_Event.dataMap = saved;
  };
  Visual_SetServices(s);
}

// ---- paths and the application surface (drawing builtins) -------------------------------------------
// The path as a line strip in the colour word: one point per 4 pixels of its length, from
// its start to its end (a closed path returns to its start, one point more). Unless
// absolute, the path is moved so that it starts at (x, y).
bool DrawPath(int32_t index, float x, float y, bool absolute) {
  const CPath* path = Path_Find(index);
  if (!path) return false;
  const int n = static_cast<int>(std::lround(path->GetLength() / 4.0f));
  const int points = path->Closed() ? n + 1 : n;
  if (n < 1 || points < 2) return true;
  const PathPoint start = path->GetPosition(0.0f);
  const float dx = absolute ? 0.0f : x - start.x, dy = absolute ? 0.0f : y - start.y;
  const float steps = static_cast<float>(path->Closed() ? n : n - 1);
  const uint32_t c = GR_Draw_GetColour();
  const float z = GR_DrawDepth();
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_LINESTRIP, nullptr, 16, points));
  for (int i = 0; i < points; ++i) {
    const PathPoint p = path->GetPosition(static_cast<float>(i) / steps);
    v[i] = {p.x + dx, p.y + dy, z, c};
  }
  return true;
}

// The draw stage re-creates the application surface at the start of its next frame.
void AppSurfaceResize(int32_t width, int32_t height) {
  RenderState& R = g_Render;
  R.requestedWidth = R.pendingWidth = width;
  R.requestedHeight = R.pendingHeight = height;
  R.pendingResize = true;
}

void InstallDrawRows() {
  DrawServices s = Draw_GetServices();
  // draw_getpixel reads the pixel the room point lands on in the view being drawn.
  s.roomToWindow = [](float x, float y, int* px, int* py) {
    int32_t a = 0, b = 0;
    View_RoomToPortInView(g_Render.viewCurrent, x, y, &a, &b);
    *px = a;
    *py = b;
  };
  s.drawPath = DrawPath;
  s.appSurfaceResize = AppSurfaceResize;
  s.appSurfaceWindowRect = AppSurface_GetWindowRect;
  Draw_SetServices(s);
}

}  // namespace

void Scene_InstallServices() {
  InstallGfxRows();
  InstallVisualRows();
  InstallDrawRows();
}
