// The room's draw stage: the application surface, Pre-Draw, the room once per visible
// view (Draw Begin, Draw, Draw End), Post-Draw, the application surface onto the window,
// the GUI passes and the cursor. Also the GUI transform, per-view camera set-up and the
// screen-size update at room start.
#pragma once
#include <cstdint>

class CCamera;
class CInstance;

struct RenderState {
  bool appSurfaceEnabled = true;
  bool enabledLastFrame = true;
  int32_t requestedWidth = -1, requestedHeight = -1;
  bool pendingResize = false;
  int32_t pendingWidth = 0, pendingHeight = 0;
  int32_t createdWidth = 0, createdHeight = 0;
  bool drawAutomatically = true;
  float portScaleX = 1, portScaleY = 1;
  int32_t viewCurrent = 0;
  int32_t visible[4] = {0, 0, 0, 0};   // left, top, right, bottom
  int32_t guiWidth = -1, guiHeight = -1;
  bool guiMaximise = false;
  float guiOffsetX = 2147483648.0f, guiOffsetY = 2147483648.0f;
  float guiScaleX = 1, guiScaleY = 1;
  bool inGUI = false;
  bool drawDepthForced = false;
  float forcedDepth = 0;
  uint32_t windowColour = 0;           // the window's clear colour (0x00BBGGRR)
  bool keepAspect = false;
};
extern RenderState g_Render;

void DrawRoom();
void DrawTheRoom(const int32_t rect[4]);
void Render_UpdateScreenSize();
// Where the application surface lands in the window: left, top, right, bottom.
void AppSurface_GetWindowRect(int32_t rect[4]);
void Render_BuildGUIView(float view[16], float inverse[16], float* sx, float* sy, float* ox, float* oy);
void Render_SetGUIView();
// The window-to-GUI transform (the GUI view's inverse), for mouse positions in the GUI.
void Render_GetWindowToGUI(float m[16]);
void Render_BeginGUI();
// A view rectangle onto `camera` (cached set-ups for 2D cameras); nothing without one.
void Render_SetCameraView(float x, float y, float w, float h, float angle, CCamera* camera);
void Render_SetDefaultCameraView(float x, float y, float w, float h, float angle);
void Render_RememberDefaultCamera();
// Forgets the per-game state (tests, game restart).
void Render_Reset();

// The room's content between Draw Begin and Draw End is its layers (Layer_DrawRoom,
// scene/layer.h), or in a room without layers its instances: each visible one, deepest
// first, through its Draw event or, without one, drawing its own sprite.
void Room_DrawInstances(const int32_t rect[4]);
// The cursor sprite (`cursor_sprite`) at the mouse's window position; nothing without one.
void Room_DrawCursor();
