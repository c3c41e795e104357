// The scene's rows in the lower layers' tables: the graphics back end's camera rows act on
// the active camera (else the default one), the drawing builtins' application-surface rows
// on the room's draw stage.
#include <gtest/gtest.h>

#include "draw/draw_services.h"
#include "gfx/gfx_services.h"
#include "scene/camera.h"
#include "scene/draw_room.h"
#include "scene/scene_service_rows.h"

namespace {

class SceneRows : public ::testing::Test {
protected:
  void SetUp() override {
    savedGfx_ = Gfx_GetServices();
    savedDraw_ = Draw_GetServices();
    Scene_InstallServices();
  }
  void TearDown() override {
    g_CM.FreeAll();
    g_CM.defaultCameraId = -1;
    g_Render = RenderState{};
    Gfx_SetServices(savedGfx_);
    Draw_SetServices(savedDraw_);
  }
  static CCamera* Camera(float x, float width) {
    CCamera* c = g_CM.CreateCamera();
    c->SetX(x);
    c->SetY(0);
    c->SetWidth(width);
    c->SetHeight(100);
    c->Rebuild();
    return c;
  }
  GfxServices savedGfx_;
  DrawServices savedDraw_;
};

TEST_F(SceneRows, SurfaceTargetsSaveRestoreAndPointTheActiveCamera) {
  const GfxServices& g = Gfx_GetServices();
  GfxCameraView view;
  EXPECT_FALSE(g.cameraSave(&view));                    // no camera at all
  EXPECT_FALSE(g.cameraViewRect(0, 0, 16, 8, 0));
  EXPECT_FALSE(g.cameraRestore(view));

  CCamera* fallback = Camera(5, 50);
  g_CM.defaultCameraId = fallback->GetID();
  EXPECT_TRUE(g.cameraViewRect(0, 0, 16, 8, 0));        // no active one: the default camera
  EXPECT_EQ(16.0f, fallback->GetWidth());

  CCamera* active = Camera(30, 200);
  g_CM.SetActiveCamera(active->GetID());
  ASSERT_TRUE(g.cameraSave(&view));
  EXPECT_EQ(30.0f, view.rect[0]);
  EXPECT_EQ(200.0f, view.rect[2]);
  EXPECT_TRUE(g.cameraViewRect(0, 0, 16, 8, 0));
  EXPECT_EQ(0.0f, active->GetX());
  EXPECT_EQ(16.0f, active->GetWidth());
  EXPECT_TRUE(g.cameraRestore(view));
  EXPECT_EQ(30.0f, active->GetX());
  EXPECT_EQ(200.0f, active->GetWidth());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(view.viewMatrix.m[i], active->ViewMatrix().m[i]) << i;
  EXPECT_FALSE(g.perspectiveCameraActive());             // a 2D camera

  EXPECT_FALSE(g.guiViewRestore());                      // not in the GUI pass
}

TEST_F(SceneRows, TheApplicationSurfaceResizeWaitsForTheDrawStage) {
  Draw_GetServices().appSurfaceResize(320, 200);
  EXPECT_TRUE(g_Render.pendingResize);
  EXPECT_EQ(320, g_Render.pendingWidth);
  EXPECT_EQ(200, g_Render.requestedHeight);
  int32_t fromRow[4], fromStage[4];
  Draw_GetServices().appSurfaceWindowRect(fromRow);
  AppSurface_GetWindowRect(fromStage);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fromStage[i], fromRow[i]) << i;
}

}  // namespace
