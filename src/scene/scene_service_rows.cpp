#include "scene/scene_service_rows.h"

#include "gfx/gfx_services.h"
#include "scene/camera.h"
#include "scene/draw_room.h"

namespace {

// ---- cameras and the GUI pass (graphics back end) ------------------------------------------------
bool CameraViewRect(float x, float y, float width, float height, float angle) {
  CCamera* camera = g_CM.GetActiveCamera();
  if (!camera) camera = g_CM.GetCamera(g_DefaultCameraID);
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

}  // namespace

void Scene_InstallServices() { InstallGfxRows(); }
