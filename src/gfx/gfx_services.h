// The graphics back end's service table (see core/service_table.h): what the device, the
// surfaces and the quads need of the layers above them. The back end draws what it is
// told and runs no game code: the application shell fills the loop and window rows at
// start-up (Shell_InstallServices), the scene its camera rows (Scene_InstallServices), the
// drawing builtins their light and vertex-format rows (Draw_InstallServices), the sprite
// table its skeleton rows. Without them every row gives the answer noted beside it.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"

struct GRLightingSource;
struct GRLightingState;
struct GRVertexFormatInfo;

// A camera's view as the surface target stack keeps it across a target change.
struct GfxCameraView {
  float rect[5] = {0, 0, 0, 0, 0};  // x, y, width, height, angle
  Matrix viewMatrix{};
  Matrix projMatrix{};
};

struct GfxServices {
  // ---- the run loop and the main window (application shell) ----
  void (*pumpMessages)();                    // hands the window's waiting messages on; nothing
  void (*waitMicroseconds)(int64_t micros);  // the loop's wait (pumping messages); returns at once
  uint32_t (*windowedStyle)();               // the main window's style when not fullscreen; 0
  // The window asked for a display reset this frame (the present and its wait are then
  // skipped); false.
  bool (*displayResetDue)();
  // ---- cameras and the GUI pass (scene) ----
  // Points the active camera (else the default one) at the rectangle; false when there is
  // no camera (the plain 2D view is then set).
  bool (*cameraViewRect)(float x, float y, float width, float height, float angle);
  bool (*cameraSave)(GfxCameraView* out);         // the active camera's view; false without one
  // Gives the active camera the saved view again and applies it; false without one.
  bool (*cameraRestore)(const GfxCameraView& view);
  bool (*perspectiveCameraActive)();              // an active camera that is not 2D; false
  // While the room's GUI pass draws: sets its view again and answers true; false.
  bool (*guiViewRestore)();
  // ---- the output ----
  // Waits for the output's next vertical blank; false when no output can (there is no
  // such call on this platform, so the pacing falls back to sleep timing). Tests install one.
  bool (*waitForVBlank)();
  // ---- the debug overlay (its own calls, which the device start installs; tests put
  // theirs in) ----
  void (*overlayFrameStart)();
  void (*overlayFrameEnd)();
  // A left-button press this frame and where, in drawing-size pixels (input); false.
  bool (*overlayClick)(int* x, int* y);
  // The objects' overlay marker, shown as "*" on the banner (scene); false.
  bool (*overlayMarker)();
  // ---- the drawing builtins' lights (draw/lights.h) ----
  const GRLightingState* (*lightingState)();          // the lights game shaders receive; null (all off)
  const GRLightingSource* (*lightingSource)();        // the same for the built-in shaders; null
  // ---- the drawing builtins' vertex formats and the skeleton sprites ----
  // The game's vertex format `id` (bit 0x1000000 set); false when none is registered.
  bool (*vertexFormat)(int id, GRVertexFormatInfo* out);
  int (*skeletonPageCount)(int sprite);               // atlas pages of a skeleton sprite; 0
  int (*skeletonPageTexture)(int sprite, int page);   // their texture ids; -1
};
const GfxServices& GfxServices_Default();
const GfxServices& Gfx_GetServices();
void Gfx_SetServices(const GfxServices& services);
